#pragma once

#include "usage/credenciales.h"
#include "usage/fallo.h"
#include "usage/http.h"

#include <chrono>
#include <string>
#include <string_view>

namespace tessaro {

inline constexpr std::string_view USAGE_HOST = "api.anthropic.com";
inline constexpr std::string_view USAGE_PATH = "/api/oauth/usage";
extern const std::string USAGE_URL;

struct OpcionesConsulta {
    std::string url = USAGE_URL;
    std::string ca_file; // empty: the system's store
    std::string cred_path = CRED_PATH;
    // Bounds connecting (TLS included) and each single wait for data.
    std::chrono::milliseconds espera{15000};
    // Bounds the whole query, so that a server that trickles cannot hold it for ever.
    std::chrono::milliseconds limite{60000};
};

// One usage query through `conexion`. Blocks; never throws.
Resultado consultar_uso(Conexion& conexion, const OpcionesConsulta& opciones = {});
// What one answer to `token`, or the failure on its way, gives.
Resultado resultado(const Respuesta& r, const Token& token);

} // namespace tessaro
