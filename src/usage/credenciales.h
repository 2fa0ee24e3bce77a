#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tessaro {

// $CLAUDE_CONFIG_DIR / .credentials.json when that is set and not empty, else home / .claude /
// .credentials.json; computed once at start.
extern const std::string CRED_PATH;

struct SinToken {
    friend bool operator==(const SinToken&, const SinToken&) = default;
};
struct FalloLectura {
    std::string descripcion;
    friend bool operator==(const FalloLectura&, const FalloLectura&) = default;
};
struct Token {
    std::string valor;
    // When the token stops being valid, in milliseconds since the epoch, if the file says.
    std::optional<double> vence_ms;
    friend bool operator==(const Token&, const Token&) = default;
};
using LecturaToken = std::variant<SinToken, Token, FalloLectura>;

// The access token, no token, or a failure with its own description.
LecturaToken leer_token(const std::string& ruta = CRED_PATH);
// The same from the file's text.
LecturaToken extraer_token(const std::string& texto);

} // namespace tessaro
