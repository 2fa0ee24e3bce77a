#pragma once

#include "usage/fallo.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// What one HTTPS GET gave: the status and body that arrived, and the failure on the way.
struct Respuesta {
    long estado = 0; // 0 when no status line arrived, or one below 100
    std::string cuerpo;
    std::optional<Corte> corte;     // how it broke, when it did
    std::string detalle;            // the HTTP client's own words for the failure
    bool sin_conexion = false;      // it broke before the request went out
    std::optional<long> reintentar; // the Retry-After header, in seconds, when it has them
    bool sin_cliente = false;       // the HTTP client could not be started; `detalle` says why
};

// The seconds of a "Retry-After: 150" header line, when it is one.
std::optional<long> reintentar(std::string_view linea);

// The HTTP client of one owner: the connection, the TLS session and the loaded certificate
// store stay in it from one query to the next. One query at a time; callers on other threads
// wait their turn.
class Conexion {
public:
    Conexion();
    ~Conexion();
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // One GET with certificate and host-name checks (against `ca_file` alone when it is set:
    // a file of certificates, or a folder of them named by their hashes).
    // `espera` bounds connecting, TLS included, and each single wait for data; `limite` the
    // whole. A GET that went out on a kept connection and heard nothing within `espera` is
    // sent once more, on a new connection.
    Respuesta pedir(const std::string& url, const std::vector<std::string>& cabeceras,
                    const std::string& ca_file, std::chrono::milliseconds espera,
                    std::chrono::milliseconds limite);

private:
    struct Cliente;
    std::mutex candado_;
    std::unique_ptr<Cliente> cliente_; // made at the first query, on the thread that asks
};

} // namespace tessaro
