#include "usage/fallo.h"

#include "textos.h"
#include "usage/texto.h"

namespace tessaro {

std::string mensaje(const RegistroError& fallo) {
    switch (fallo.tipo) {
    case Fallo::sin_token:
        return std::string(textos::SIN_TOKEN);
    case Fallo::token_vencido:
        return std::string(textos::TOKEN_VENCIDO);
    case Fallo::limite:
        return std::string(textos::RATE_LIMIT);
    case Fallo::sin_conexion:
        return std::string(textos::SIN_CONEXION);
    case Fallo::http:
        return std::string(textos::HTTP) + std::to_string(fallo.estado);
    case Fallo::credenciales:
    case Fallo::respuesta:
    case Fallo::transporte:
    case Fallo::interno:
        break;
    }
    return cortar(fallo.detalle);
}

} // namespace tessaro
