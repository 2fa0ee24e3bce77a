#pragma once

#include "usage/credenciales.h"

#include <chrono>
#include <optional>
#include <string>

namespace tessaro {

// A status query: the CLI renews a token near its expiry and sends no prompt.
inline constexpr const char* COMANDO_RENOVAR = "claude auth status";
// For a CLI without the status query; it sends a prompt, which the user pays for.
inline constexpr const char* COMANDO_ANTIGUO = R"(claude -p "test")";
// The CLI renews a token only this close to its stored expiry.
inline constexpr std::chrono::minutes MARGEN_VENCIMIENTO{5};

enum class Renovacion {
    hecha,
    fallida,
    cortada, // failed, killed at its time-out: the CLI's lock may be left behind
};

enum class Desenlace {
    renovado,
    fallido,
    no_entendida, // a CLI without the command: another may do
};

// What one run of a renewal command came to, from the credentials file before and after it
// and its exit status (no value when it was killed or never started). `rechazado`: the
// service refused the token before.
Desenlace juzgar(const LecturaToken& antes, const LecturaToken& despues, std::optional<int> salida,
                 bool rechazado, std::chrono::system_clock::time_point ahora);

struct OpcionesRenovar {
    std::string orden = COMANDO_RENOVAR;
    std::string antigua = COMANDO_ANTIGUO;
    std::string cred_path = CRED_PATH;
    std::chrono::milliseconds limite{std::chrono::seconds(120)}; // for both commands together
};

// Has the CLI renew the token in the credentials file, and reads the file to tell whether it
// did. Blocks; never throws.
Renovacion renovar_token_cmd(bool rechazado, const OpcionesRenovar& opciones = {});

} // namespace tessaro
