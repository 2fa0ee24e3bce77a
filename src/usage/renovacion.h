#pragma once

#include "usage/busqueda.h"
#include "usage/credenciales.h"

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// The CLI renews a token only this close to its stored expiry.
inline constexpr std::chrono::minutes MARGEN_VENCIMIENTO{5};

enum class Renovacion {
    hecha,
    fallida,
    cortada, // failed, killed at its time-out: the CLI's lock may be left behind
};

struct Version {
    int mayor = 0, menor = 0, parche = 0;
    friend auto operator<=>(const Version&, const Version&) = default;
};

// The release that `claude --version` prints ("2.1.358 (Claude Code)"); no value for
// anything else.
std::optional<Version> leer_version(std::string_view salida);

// The one command a renewal runs: one short prompt to the smallest model, which the user pays
// for. It needs the new token to send the prompt, so it waits for its refresh to be saved, as
// long as the CLI's own time-out lets it; a command that needs no token may end first and leave
// a refresh token in the file that the service has already spent. Flags that the release
// lacks are left out (no value: not known, every flag).
std::vector<std::string> argumentos(std::optional<Version> v);

// A token's stored expiry against now: further ahead than the CLI's margin, within it, or
// passed (or not stored).
enum class Plazo { lejos, cerca, pasado };

Plazo plazo(const LecturaToken& l, std::chrono::system_clock::time_point ahora);

enum class Accion {
    nada,       // nothing is due yet: the renewal is good as it stands
    prompt,     // the prompt
    sin_remedio // the release cannot renew it: failed, with nothing run
};

// What a renewal does for a release (no value: not known), a token with that much time left,
// and whether the service refused it (`rechazado`).
Accion accion(std::optional<Version> v, Plazo p, bool rechazado);

// Whether a run of the CLI renewed the token, from the credentials file before and after it.
bool juzgar(const LecturaToken& antes, const LecturaToken& despues);

struct OpcionesRenovar {
    std::string cred_path = CRED_PATH;
    std::optional<Lugares> lugares; // no value: this system's
    // For the version and the prompt together; the version takes 10 s at most. The CLI ends a
    // refresh that the service has not answered after 30 s by itself: killed sooner, it would
    // leave the file with a refresh token that the answer may already have spent.
    std::chrono::milliseconds limite{std::chrono::seconds(120)};
};

// Has the CLI renew the token in the credentials file, and reads the file to tell whether it
// did. `rechazado`: the service refused the token before. Blocks; never throws.
Renovacion renovar_token_cmd(bool rechazado, const OpcionesRenovar& opciones = {});

} // namespace tessaro
