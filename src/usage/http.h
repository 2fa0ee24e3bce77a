#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// What one HTTPS GET gave: the status and body that arrived, and the failure on the way.
struct Respuesta {
    long estado = 0; // 0 when no status line arrived
    std::string cuerpo;
    std::optional<std::string> fallo; // a short description of what broke
    bool sin_conexion = false;        // it broke before the request went out
    std::optional<long> reintentar;   // the Retry-After header, in seconds, when it has them
};

// The seconds of a "Retry-After: 150" header line, when it is one.
std::optional<long> reintentar(std::string_view linea);

// One GET with certificate and host-name checks (against `ca_file` alone when it is set).
// `espera` bounds connecting, TLS included, and each single wait for data; `limite` the whole.
Respuesta pedir_https(const std::string& url, const std::vector<std::string>& cabeceras,
                      const std::string& ca_file, std::chrono::milliseconds espera,
                      std::chrono::milliseconds limite);

} // namespace tessaro
