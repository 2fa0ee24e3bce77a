/*
 * Works out how the card's corners can be drawn from the Qt platform name and, on X11, from
 * whether a compositor is running. Each question to the X server blocks until its reply comes, and
 * a missing reply counts as no compositor.
 */
#include "shell/esquinas.h"

#include <QGuiApplication>
#include <memory>
#include <xcb/xcb.h>

namespace tessaro {

namespace {

// A compositor announces itself by owning the _NET_WM_CM_S0 selection.
bool hay_compositor(xcb_connection_t* c) {
    const char nombre[] = "_NET_WM_CM_S0";
    // The 1 asks for the atom only if it already exists, so a name nobody has used yet gives
    // XCB_ATOM_NONE.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atomo(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof nombre - 1, nombre), nullptr), &free);
    if (!atomo || atomo->atom == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> dueno(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomo->atom), nullptr), &free);
    return dueno && dueno->owner != XCB_NONE;
}

} // namespace

Esquinas esquinas_posibles() {
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma == u"wayland")
        return Esquinas::translucidas;
    if (plataforma != u"xcb")
        return Esquinas::ninguna;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return Esquinas::ninguna;
    return hay_compositor(c) ? Esquinas::translucidas : Esquinas::mascara;
}

} // namespace tessaro
