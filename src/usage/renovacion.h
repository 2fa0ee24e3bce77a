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

enum class Paso {
    lista_plugins, // renews on the way, with no prompt
    prompt,        // one short prompt to the smallest model: the user pays for it
};

// The CLI's arguments for a step.
std::vector<std::string> argumentos(Paso p);

// What a renewal runs, in order, for a release (no value: not known) and a token that the
// service refused although its stored expiry is still ahead (`vigente_rechazado`). After a step
// that changed the file no other runs.
std::vector<Paso> pasos(std::optional<Version> v, bool vigente_rechazado);

// Whether a run of the CLI renewed the token, from the credentials file before and after it.
bool juzgar(const LecturaToken& antes, const LecturaToken& despues);

struct OpcionesRenovar {
    std::string cred_path = CRED_PATH;
    std::optional<Lugares> lugares;                              // no value: this system's
    std::chrono::milliseconds limite{std::chrono::seconds(120)}; // for all the runs together
};

// Has the CLI renew the token in the credentials file, and reads the file to tell whether it
// did. `rechazado`: the service refused the token before. Blocks; never throws.
Renovacion renovar_token_cmd(bool rechazado, const OpcionesRenovar& opciones = {});

} // namespace tessaro
