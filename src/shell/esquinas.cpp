#include "shell/esquinas.h"

#include "render/formas.h"
#include "render/pintar.h"
#include "theme.h"

#include <QBitmap>
#include <QGuiApplication>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tessaro {

namespace {

#if QT_CONFIG(xcb)
// A compositor announces itself by owning the _NET_WM_CM_S0 selection.
bool hay_compositor(xcb_connection_t* c) {
    const char nombre[] = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atomo(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof nombre - 1, nombre), nullptr), &free);
    if (!atomo || atomo->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> dueno(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomo->atom), nullptr), &free);
    return dueno && dueno->owner != XCB_NONE;
}

Esquinas esquinas_x11() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return Esquinas::ninguna;
    return hay_compositor(c) ? Esquinas::translucidas : Esquinas::mascara;
}
#endif

} // namespace

Esquinas esquinas_posibles() {
    const QString plataforma = QGuiApplication::platformName();
    // Windows and Wayland always compose windows, so per-pixel alpha is there.
    if (plataforma == u"windows" || plataforma == u"wayland")
        return Esquinas::translucidas;
#if QT_CONFIG(xcb)
    if (plataforma == u"xcb")
        return esquinas_x11();
#endif
    return Esquinas::ninguna;
}

QRegion forma_tarjeta(int alto) {
    // Cut from the body as it is painted, so that the mask hides exactly what it leaves out.
    Escena cuerpo;
    cuerpo.alto = alto;
    _rect_redondeado(cuerpo, 0, 0, ANCHO - 1, alto - 1, RADIO, CARD);
    return QRegion(QBitmap::fromImage(a_imagen(cuerpo).createAlphaMask()));
}

} // namespace tessaro
