#include "usage/renovacion.h"

#include "platform/plataforma.h"

namespace tessaro {

bool renovar_token_cmd(const std::string& linea, std::chrono::milliseconds limite) {
    // Nothing may leave the worker that calls this: whatever is thrown is a failed renewal.
    try {
        return plataforma::ejecutar(linea, limite) == 0;
    } catch (...) {
        return false;
    }
}

} // namespace tessaro
