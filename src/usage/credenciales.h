#pragma once

#include <string>
#include <variant>

namespace tessaro {

// home / .claude / .credentials.json, computed once at start.
extern const std::string CRED_PATH;

struct SinToken {};
struct FalloLectura {
    std::string descripcion;
};
using LecturaToken = std::variant<SinToken, std::string, FalloLectura>;

// The access token, no token, or a failure with its own description.
LecturaToken leer_token(const std::string& ruta = CRED_PATH);
// The same from the file's text.
LecturaToken extraer_token(const std::string& texto);

} // namespace tessaro
