#include "usage/renovacion.h"

#include "platform/plataforma.h"

namespace tessaro {

bool renovar_token_cmd(const std::string& linea, std::chrono::milliseconds limite) {
    return plataforma::ejecutar(linea, limite) == 0;
}

} // namespace tessaro
