#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace tessaro {

// What kind of failure a query met; the card's message follows from the kind.
enum class Fallo {
    sin_token,     // no credentials file, or no token in it
    token_vencido, // the service refused the token as expired (401)
    limite,        // rate limited (429)
    sin_permiso,   // the token lacks the usage scope (403, permission_error)
    sin_conexion,  // the request was never delivered
    http,          // any other status outside 200 to 299
    credenciales,  // the credentials file exists but cannot be read or understood
    respuesta,     // the answer arrived but is not a usage document
    sin_datos,     // an object, but with none of the members that the card reads figures from
    transporte,    // the answer stalled or broke after the request went out
    interno,       // the card itself could not run the query
};

// How the exchange broke, for `sin_conexion` and `transporte`.
enum class Corte {
    espera,     // a wait for data, or the whole exchange, ran past its bound
    cerrada,    // the server closed the connection without answering
    al_enviar,  // the connection broke while sending
    al_recibir, // the connection broke while receiving
    incompleta, // the body ended short of the length it announced
    tope,       // the body passed TOPE_BYTES
    memoria,    // no memory was left for the body
    no_http,    // what came back is not HTTP: a status below 100, an unknown version...
    otro,       // anything else; the HTTP client's own words tell
};

// The error record of a fetch result: the kind, with its detail.
struct RegistroError {
    Fallo tipo = Fallo::interno;
    std::string detalle;            // the failure's own description, in a few words
    long estado = 0;                // the answer's status
    std::optional<long> reintentar; // seconds the service asks to wait, for `limite`
    std::optional<Corte> corte;     // for `sin_conexion` and `transporte`

    friend bool operator==(const RegistroError&, const RegistroError&) = default;
};

// The usage document or an error record, never both.
using Resultado = std::variant<nlohmann::json, RegistroError>;

// The text that the card shows for a failure.
std::string mensaje(const RegistroError& fallo);
// The text for a rate limit that the card waits out for longer than its back-off: the wait in
// whole minutes, rounded up.
std::string mensaje_limite(int segundos);

} // namespace tessaro
