#include "shell/esquinas.h"

#include <QGuiApplication>

namespace tessaro {

// Windows always composes desktop windows, so per-pixel alpha is there whenever the native
// platform is in use.
Esquinas esquinas_posibles() {
    return QGuiApplication::platformName() == u"windows" ? Esquinas::translucidas
                                                         : Esquinas::ninguna;
}

} // namespace tessaro
