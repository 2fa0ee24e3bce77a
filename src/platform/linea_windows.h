#pragma once

// How a program's arguments are written into one Windows command line. Plain text work, built
// on every system so that its tables run everywhere.

#include <string>
#include <vector>

namespace tessaro::plataforma {

// One argument as the C runtime's parser (CommandLineToArgvW) reads it back unchanged.
std::string citar_argumento(const std::string& arg);

// The command line that starts `orden[0]`, a full path, with the rest as its arguments. A
// batch file (.cmd, .bat) is run by cmd.exe, whose line this is then; `por_cmd` says so.
struct LineaWindows {
    bool por_cmd;
    std::string linea;
};
LineaWindows linea_windows(const std::vector<std::string>& orden);

} // namespace tessaro::plataforma
