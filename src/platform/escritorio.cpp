#include "platform/escritorio.h"

namespace tessaro::plataforma {

std::optional<std::string> plataforma_qt(const char* qt_qpa_platform, const char* display) {
    // Qt reads an empty QT_QPA_PLATFORM as unset, and an empty DISPLAY names no server.
    auto vacia = [](const char* v) { return v == nullptr || *v == '\0'; };
    if (!vacia(qt_qpa_platform) || vacia(display))
        return std::nullopt;
    return "xcb;wayland";
}

} // namespace tessaro::plataforma
