// The card without a mouse: the focus among the controls, Enter and Space, the focus mark,
// and a start that leaves the keyboard with the user's program.

#include "shell/proceso.h"
#include "shell/ventana.h"
#include "support/documento.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The card as the X server shows it.
QImage vista_de(QWidget& tarjeta) {
    QApplication::processEvents();
    dejar_correr();
    return pantalla().copy(tarjeta.geometry());
}

// The smallest rectangle that holds every pixel in which two pictures differ.
QRect diferencia(const QImage& a, const QImage& b) {
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

struct Activa : Ventana {
    Activa() {
        EXPECT_TRUE(responder(documento(4)));
        antes = vista_de(root);
        root.activateWindow();
        if (!QTest::qWaitForWindowActive(&root))
            throw std::runtime_error("the card was never activated");
    }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(ventana(), k, m); }
    QImage antes;
};

TEST(Teclado, TabRecorreLosControlesEnElOrdenDibujado) {
    Activa v;
    EXPECT_EQ(QApplication::focusWidget(), &v.root) << "no control has the focus at start";
    struct Paso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        Etiqueta* WidgetUso::*foco;
    };
    const Paso pasos[] = {{Qt::Key_Tab, {}, &WidgetUso::btn_pin},
                          {Qt::Key_Tab, {}, &WidgetUso::btn_token},
                          {Qt::Key_Tab, {}, &WidgetUso::btn_refrescar},
                          {Qt::Key_Tab, {}, &WidgetUso::btn_cerrar},
                          {Qt::Key_Tab, {}, &WidgetUso::btn_pin},
                          {Qt::Key_Backtab, Qt::ShiftModifier, &WidgetUso::btn_cerrar},
                          {Qt::Key_Backtab, Qt::ShiftModifier, &WidgetUso::btn_refrescar}};
    for (const Paso& p : pasos) {
        v.tecla(p.tecla, p.mod);
        EXPECT_EQ(QApplication::focusWidget(), (*v.w).*p.foco);
    }
}

TEST(Teclado, EnterYEspacioPulsanElControlConElFoco) {
    Activa v;
    v.tecla(Qt::Key_Tab);
    v.tecla(Qt::Key_Space);
    EXPECT_FALSE(v.root.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the pin pressed";
    v.tecla(Qt::Key_Return);
    EXPECT_TRUE(v.root.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    v.tecla(Qt::Key_Tab);
    v.tecla(Qt::Key_Tab);
    v.tecla(Qt::Key_Enter);
    EXPECT_TRUE(esperar([&] { return v.consultas.llamadas() == 2; })) << "refresh pressed";
    v.tecla(Qt::Key_Escape);
    EXPECT_FALSE(v.root.isVisible()) << "Escape closes the card from a control too";
}

// Not one pixel changes while no control has the keyboard focus: not when the card becomes
// active, not after a click; the mark lies on the focused control alone.
TEST(Teclado, LaMarcaDelFocoSoloConElTeclado) {
    Activa v;
    EXPECT_EQ(diferencia(v.antes, vista_de(v.root)), QRect()) << "activated";
    for (Etiqueta* b : {v.w->btn_pin, v.w->btn_token, v.w->btn_refrescar, v.w->btn_cerrar}) {
        v.tecla(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), b);
        const QRect marca = diferencia(v.antes, vista_de(v.root));
        EXPECT_FALSE(marca.isEmpty()) << b->geometry().x();
        EXPECT_TRUE(b->geometry().contains(marca)) << b->geometry().x();
    }
    QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, QPoint(180, 150));
    EXPECT_EQ(QApplication::focusWidget(), &v.root);
    EXPECT_EQ(diferencia(v.antes, vista_de(v.root)), QRect()) << "after a click";
}

TEST(Teclado, AlArrancarNoQuitaElFocoAlProgramaDelUsuario) {
    QWidget propio;
    propio.setWindowTitle("propio");
    propio.setGeometry(100, 100, 200, 100);
    propio.show();
    propio.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&propio));
    Entorno entorno;
    Copia tarjeta(entorno);
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    dejar_correr();
    EXPECT_EQ(salida_de("xdotool", {"getwindowfocus"}).toULongLong(), propio.winId());
    EXPECT_TRUE(propio.isActiveWindow());
    // A window manager gives no focus to a window first shown at time 0.
    EXPECT_TRUE(salida_de("xprop", {"-id", ventana, "_NET_WM_USER_TIME"}).endsWith("= 0"));
    pulsar_escape(ventana);
    EXPECT_EQ(tarjeta.fin(), 0);
}

} // namespace
} // namespace tessaro
