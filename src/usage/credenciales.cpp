#include "usage/credenciales.h"

namespace tessaro {

const std::string CRED_PATH;

LecturaToken leer_token(const std::string&) {
    return SinToken{};
}

} // namespace tessaro
