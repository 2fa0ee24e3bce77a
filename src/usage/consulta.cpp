#include "usage/consulta.h"

namespace tessaro {

const std::string USAGE_URL = "https://" + std::string(USAGE_HOST) + std::string(USAGE_PATH);

Resultado consultar_uso(const OpcionesConsulta&) {
    return RegistroError{"sin implementar"};
}

} // namespace tessaro
