#pragma once

#include "usage/credenciales.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tessaro {

inline constexpr std::string_view USAGE_HOST = "api.anthropic.com";
inline constexpr std::string_view USAGE_PATH = "/api/oauth/usage";
extern const std::string USAGE_URL;

inline constexpr std::string_view TXT_SIN_TOKEN = "Sin token. Inicia sesion en Claude Code.";
inline constexpr std::string_view TXT_TOKEN_VENCIDO = "Token vencido. Toca el boton TOKEN.";
inline constexpr std::string_view TXT_RATE_LIMIT = "Rate limit (429). Espera 1-2 min.";
inline constexpr std::string_view TXT_SIN_CONEXION = "Sin conexion a internet.";

// The error record of a fetch result.
struct RegistroError {
    std::string error;
    bool token_vencido = false;
};

// The usage document or an error record, never both.
using Resultado = std::variant<nlohmann::json, RegistroError>;

struct OpcionesConsulta {
    std::string url = USAGE_URL;
    std::string ca_file; // empty: the system's store
    std::string cred_path = CRED_PATH;
    // Bounds connecting (TLS included) and each single wait for data.
    std::chrono::milliseconds espera{15000};
    // Bounds the whole query, so that a server that trickles cannot hold it for ever.
    std::chrono::milliseconds limite{60000};
};

// One usage query. Blocks; never throws.
Resultado consultar_uso(const OpcionesConsulta& opciones = {});

} // namespace tessaro
