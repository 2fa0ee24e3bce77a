#include "platform/escritorio.h"

namespace tessaro::plataforma {

namespace {

// Qt reads an empty QT_QPA_PLATFORM as unset, and an empty DISPLAY names no server.
bool vacia(const char* v) {
    return v == nullptr || *v == '\0';
}

} // namespace

std::optional<std::string> plataforma_qt(const char* qt_qpa_platform, const char* display) {
    if (!vacia(qt_qpa_platform) || vacia(display))
        return std::nullopt;
    return "xcb;wayland";
}

bool hay_escritorio(const char* qt_qpa_platform, const char* display, const char* wayland_display) {
    return !vacia(qt_qpa_platform) || !vacia(display) || !vacia(wayland_display);
}

} // namespace tessaro::plataforma
