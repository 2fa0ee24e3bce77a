#pragma once

// Which windowing system the card asks Qt for, decided before Qt starts.

#include <optional>
#include <string>

namespace tessaro::plataforma {

// From the two variables as the environment holds them (null when unset). A platform that the
// user names in QT_QPA_PLATFORM stands. With an X server named in DISPLAY (XWayland on a
// Wayland desktop), X11 first, where a window places itself and stays on top, then Wayland
// should that server not answer. No value: Qt's own choice.
std::optional<std::string> plataforma_qt(const char* qt_qpa_platform, const char* display);

// Whether Qt has a desktop to show the card on: a platform named in QT_QPA_PLATFORM, or an X
// server or Wayland compositor named in DISPLAY or WAYLAND_DISPLAY. Without any, Qt aborts.
bool hay_escritorio(const char* qt_qpa_platform, const char* display, const char* wayland_display);

} // namespace tessaro::plataforma
