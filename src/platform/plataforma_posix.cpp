#include "platform/plataforma.h"

namespace tessaro::plataforma {

bool tomar_candado(std::uint16_t) {
    return true;
}

std::optional<int> ejecutar(const std::string&, std::chrono::milliseconds) {
    return {};
}

std::string carpeta_personal() {
    return {};
}

std::string carpeta_programa() {
    return {};
}

} // namespace tessaro::plataforma
