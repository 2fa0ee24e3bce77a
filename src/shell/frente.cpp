#include "shell/frente.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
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

xcb_connection_t* conexion_x11() {
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t raiz_x11(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

bool activar_x11(QWidget& ventana) {
    xcb_connection_t* c = conexion_x11();
    if (!c)
        return false;
    const auto propia = static_cast<xcb_window_t>(ventana.winId());
    const xcb_window_t raiz = raiz_x11(c);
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
        xcb_send_event(c, 0, raiz,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&e));
    } else {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, propia, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
}

// In the X server's pixels, which Qt's scaling divides about the screen's top-left corner.
std::optional<QPoint> esquina_x11(const QWidget& ventana) {
    xcb_connection_t* c = conexion_x11();
    if (!c || !ventana.isVisible())
        return std::nullopt;
    const auto propia = static_cast<xcb_window_t>(ventana.winId());
    Respuesta<xcb_translate_coordinates_reply_t> r(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, propia, raiz_x11(c), 0, 0),
                                        nullptr),
        &free);
    if (!r)
        return std::nullopt;
    const QPoint origen = ventana.screen()->geometry().topLeft();
    const QPointF desde_origen = QPointF(r->dst_x, r->dst_y) - origen;
    return origen + (desde_origen / ventana.devicePixelRatioF()).toPoint();
}
#endif

} // namespace

void traer_al_frente(QWidget& ventana) {
    ventana.raise();
#if QT_CONFIG(xcb)
    if (activar_x11(ventana))
        return;
#endif
    ventana.activateWindow();
}

QPoint esquina_en_pantalla(const QWidget& ventana) {
#if QT_CONFIG(xcb)
    if (const auto p = esquina_x11(ventana))
        return *p;
#endif
    return ventana.geometry().topLeft();
}

} // namespace tessaro
