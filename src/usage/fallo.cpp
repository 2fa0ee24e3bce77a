#include "usage/fallo.h"

#include "textos.h"
#include "usage/texto.h"

namespace tessaro {

namespace {

// The exchange's failures in a few words; the HTTP client's own are kept for the rest.
std::string descripcion(const RegistroError& fallo) {
    switch (fallo.corte.value_or(Corte::otro)) {
    case Corte::espera:
        return "Timed out waiting for the answer";
    case Corte::cerrada:
        return "Server closed without answering";
    case Corte::al_enviar:
        return "Connection broke while sending";
    case Corte::al_recibir:
        return "Connection broke while receiving";
    case Corte::incompleta:
        return "Answer cut short by the server";
    case Corte::tope:
        return "Answer " + mas_que_el_tope();
    case Corte::memoria:
        return "Out of memory";
    case Corte::no_http:
        return "Answer is not valid HTTP";
    case Corte::otro:
        break;
    }
    return fallo.detalle;
}

} // namespace

std::string mensaje(const RegistroError& fallo) {
    switch (fallo.tipo) {
    case Fallo::sin_token:
        return std::string(textos::SIN_TOKEN);
    case Fallo::token_vencido:
        return std::string(textos::TOKEN_VENCIDO);
    case Fallo::limite:
        return std::string(textos::RATE_LIMIT);
    case Fallo::sin_permiso:
        return std::string(textos::SIN_PERMISO);
    case Fallo::sin_conexion:
        return std::string(textos::SIN_CONEXION);
    case Fallo::http:
        return std::string(textos::HTTP) + std::to_string(fallo.estado);
    case Fallo::sin_datos:
        return std::string(textos::SIN_DATOS);
    case Fallo::transporte:
        return cortar(descripcion(fallo));
    case Fallo::credenciales:
    case Fallo::respuesta:
    case Fallo::interno:
        break;
    }
    return cortar(fallo.detalle);
}

std::string mensaje_limite(int segundos) {
    // Adding 59 before the whole division rounds up: 60 seconds give 1 minute, 61 give 2, and 0
    // stays 0.
    return std::string(textos::RATE_LIMIT_ESPERA) + std::to_string((segundos + 59) / 60) +
           std::string(textos::MIN_PUNTO);
}

} // namespace tessaro
