/*
 * Raises a window and gets it the keyboard focus, on X11 by talking to the server directly. It
 * asks the window manager when that lists _NET_ACTIVE_WINDOW as supported, and otherwise sets the
 * input focus itself. Without an X11 connection, or on another platform, Qt's own activation is
 * used.
 */
#include "shell/frente.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string_view>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace tessaro {

namespace {

#if QT_CONFIG(xcb)
template <class T> using Respuesta = std::unique_ptr<T, decltype(&free)>;

xcb_atom_t atomo(xcb_connection_t* c, std::string_view nombre) {
    Respuesta<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(nombre.size()), nombre.data()),
            nullptr),
        &free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Whether the window manager says it activates windows on request.
bool activa_a_peticion(xcb_connection_t* c, xcb_window_t raiz, xcb_atom_t activa) {
    // The 4096 counts 32-bit units, so up to that many atoms are read.
    Respuesta<xcb_get_property_reply_t> r(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, raiz, atomo(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
            nullptr),
        &free);
    // A property that does not exist comes back with format 0, which also means no support.
    if (!r || r->format != 32)
        return false;
    const auto* atomos = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes and an atom takes four: 240 bytes hold 60 atoms.
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return std::find(atomos, atomos + n, activa) != atomos + n;
}

bool activar_x11(QWidget& ventana) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const auto propia = static_cast<xcb_window_t>(ventana.winId());
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t activa = atomo(c, "_NET_ACTIVE_WINDOW");
    if (activa_a_peticion(c, raiz, activa)) {
        // Source 2, as a pager asks: the request stands for the user's own action.
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = propia;
        e.type = activa;
        e.data.data32[0] = 2;
        e.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root window with these masks so that the window manager receives it.
        xcb_send_event(c, 0, raiz,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, propia, XCB_CURRENT_TIME);
    }
    // Requests wait in xcb's buffer until flushed. True then means that the request was sent, not
    // that the focus was granted.
    xcb_flush(c);
    return true;
}
#endif

} // namespace

void traer_al_frente(QWidget& ventana) {
    ventana.raise();
#if QT_CONFIG(xcb)
    if (QGuiApplication::platformName() == u"xcb" && activar_x11(ventana))
        return;
#endif
    ventana.activateWindow();
}

} // namespace tessaro
