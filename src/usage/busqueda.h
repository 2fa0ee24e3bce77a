#pragma once

// Where the CLI may be: the search path first, then where its installers put it, for a card
// started from a menu or at sign-in, whose search path lacks what a shell's start-up adds.

#include <optional>
#include <string>
#include <vector>

namespace tessaro {

// The environment that the look-up reads, as data, so that both systems' tables run anywhere.
struct Lugares {
    bool windows = false;
    std::string path;                  // the search path as the environment has it
    std::string casa;                  // the home (profile) folder
    std::string appdata, localappdata; // Windows only
    std::string prefijo_npm;           // npm_config_prefix, where npm's global packages go
    std::vector<std::string> nvm;      // the folders in ~/.nvm/versions/node, in any order
};

// Every full path to try, in order; a relative entry of the search path is left out, since
// it would name something in whatever folder the card was started from.
std::vector<std::string> candidatos(const Lugares& l);

// This system's.
Lugares lugares_de_aqui();

// The first candidate that is there and can be started.
std::optional<std::string> buscar_claude(const Lugares& l);

// The search path for the CLI found at `claude`: ours, and first the folder it was found in if
// ours lacks it. A release that is a `#!/usr/bin/env node` script needs the `node` that stands
// there under nvm; a card started from a menu may have neither nvm's nor npm's folder.
std::string path_para(const std::string& claude, const Lugares& l);

} // namespace tessaro
