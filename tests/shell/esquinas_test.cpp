/*
 * Checks how the card gets its rounded corners in two settings. While a client owns the compositor
 * selection, the window must be translucent and carry no mask; with no owner, a mask must cut the
 * corners and follow the card's height. The last test needs no window: it compares the mask with
 * the painted body pixel by pixel.
 */
#include "render/formas.h"
#include "render/pintar.h"
#include "render/tarjeta.h"
#include "shell/ventana.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace tessaro {
namespace {

// Stands in for a compositor: another client that owns the _NET_WM_CM_S0 selection.
class Compositor {
public:
    Compositor() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t ventana = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, ventana, pantalla->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char nombre[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atomo =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof nombre - 1, nombre), nullptr);
        // The selection belongs to a window, so the unmapped 1x1 one exists only to own it.
        xcb_set_selection_owner(c_, ventana, atomo->atom, XCB_CURRENT_TIME);
        free(atomo);
        // XCB queues requests; waiting for this reply means the server has handled the ownership
        // before any test goes on.
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); // round trip
    }
    // Disconnecting destroys the window, which frees the selection for later tests.
    ~Compositor() { xcb_disconnect(c_); }

private:
    xcb_connection_t* c_;
};

TEST(Esquinas, ConCompositorLaTarjetaUsaTransparenciaPorPixel) {
    // Declared before the card, so the selection is owned throughout the card's life.
    Compositor compositor;
    Ventana v;
    EXPECT_TRUE(v.w->ventana().rounded);
    EXPECT_TRUE(v.root.testAttribute(Qt::WA_TranslucentBackground));
    // In Qt an empty mask means the window is not clipped at all.
    EXPECT_TRUE(v.root.mask().isEmpty());
    EXPECT_EQ(v.root.palette().color(QPalette::Window).alpha(), 0);
    EXPECT_FALSE(lienzo(*v.w)->autoFillBackground());
}

TEST(Esquinas, SinCompositorLaMascaraSigueLaAlturaDeLaTarjeta) {
    Ventana v;
    EXPECT_TRUE(v.w->ventana().rounded);
    ASSERT_TRUE(v.responder(documento(4)));
    const int alto = alto_tarjeta(4);
    ASSERT_EQ(v.root.height(), alto);
    const QRegion mascara = v.root.mask();
    EXPECT_EQ(mascara.boundingRect(), QRect(0, 0, 360, alto));
    for (QPoint fuera : {QPoint(0, 0), QPoint(359, 0), QPoint(0, alto - 1), QPoint(359, alto - 1)})
        EXPECT_FALSE(mascara.contains(fuera)) << fuera.x() << "," << fuera.y();
    // The point (9, 9) catches a mask that cuts too deep into the corner.
    for (QPoint dentro : {QPoint(180, 0), QPoint(0, alto / 2), QPoint(359, alto / 2),
                          QPoint(180, alto - 1), QPoint(9, 9)})
        EXPECT_TRUE(mascara.contains(dentro)) << dentro.x() << "," << dentro.y();
}

// A mask cut by another curve than the body's leaves slivers of window background showing,
// or hides pixels of the body, along the corner arcs.
TEST(Esquinas, LaMascaraDejaVerJustoLosPixelesDelCuerpo) {
    const int alto = alto_tarjeta(2);
    Escena cuerpo;
    cuerpo.alto = alto;
    _rect_redondeado(cuerpo, 0, 0, ANCHO - 1, alto - 1, RADIO, CARD);
    const QImage pintado = a_imagen(cuerpo);
    const QRegion mascara = forma_tarjeta(alto);
    // An edge pixel of alpha 128 belongs in the mask, one of 127 does not.
    for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ANCHO; ++x)
            ASSERT_EQ(mascara.contains(QPoint(x, y)), qAlpha(pintado.pixel(x, y)) >= 128)
                << x << "," << y;
}

} // namespace
} // namespace tessaro
