// The card without a mouse: the focus among the controls, Enter and Space, the focus mark,
// and a start that leaves the keyboard with the user's program.

#include "shell/proceso.h"
#include "shell/ventana.h"
#include "support/documento.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// The card as the X server shows it.
QImage vista_de(QWidget& tarjeta) {
    QApplication::processEvents();
    dejar_correr();
    return pantalla().copy(tarjeta.geometry());
}

struct Activa : Ventana {
    explicit Activa(const nlohmann::json& doc = documento(4)) {
        EXPECT_TRUE(responder(doc));
        antes = vista_de(root);
        root.activateWindow();
        if (!QTest::qWaitForWindowActive(&root))
            throw std::runtime_error("the card was never activated");
    }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(ventana(), k, m); }
    QImage antes;
};

// Activated, the card gives the focus to its first row, whose figure a screen reader says
// first; Tab then walks the rows and the controls in the order they are drawn, and the arrow
// keys move between the rows alone.
TEST(Teclado, TabRecorreFilasYControlesEnElOrdenDibujado) {
    Activa v;
    WidgetUso& w = *v.w;
    EXPECT_EQ(QApplication::focusWidget(), fila(w, 0)) << "activated";
    struct Paso {
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        QWidget* foco;
    };
    const Paso pasos[] = {{Qt::Key_Tab, {}, fila(w, 1)},
                          {Qt::Key_Tab, {}, fila(w, 2)},
                          {Qt::Key_Tab, {}, fila(w, 3)},
                          {Qt::Key_Tab, {}, control(w, "pin")},
                          {Qt::Key_Tab, {}, control(w, "token")},
                          {Qt::Key_Tab, {}, control(w, "refrescar")},
                          {Qt::Key_Tab, {}, control(w, "cerrar")},
                          {Qt::Key_Tab, {}, fila(w, 0)},
                          {Qt::Key_Backtab, Qt::ShiftModifier, control(w, "cerrar")},
                          {Qt::Key_Backtab, Qt::ShiftModifier, control(w, "refrescar")},
                          {Qt::Key_Tab, {}, control(w, "cerrar")},
                          {Qt::Key_Tab, {}, fila(w, 0)},
                          {Qt::Key_Up, {}, fila(w, 0)},
                          {Qt::Key_Down, {}, fila(w, 1)},
                          {Qt::Key_Right, {}, fila(w, 2)},
                          {Qt::Key_Down, {}, fila(w, 3)},
                          {Qt::Key_Down, {}, fila(w, 3)},
                          {Qt::Key_Left, {}, fila(w, 2)},
                          {Qt::Key_Up, {}, fila(w, 1)}};
    for (const Paso& p : pasos) {
        v.tecla(p.tecla, p.mod);
        EXPECT_EQ(QApplication::focusWidget(), p.foco) << &p - pasos;
    }
}

// Only the rows that the card draws take the focus, the extra usage's fifth too.
TEST(Teclado, TabSaltaLasFilasQueNoHay) {
    {
        Activa v(documento(2));
        EXPECT_EQ(QApplication::focusWidget(), fila(*v.w, 0));
        v.tecla(Qt::Key_Tab);
        v.tecla(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), control(*v.w, "pin"));
        v.tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        v.tecla(Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), fila(*v.w, 1));
    }
    Activa v(con_extra(documento(4)));
    for (int i = 0; i < 4; ++i)
        v.tecla(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fila(*v.w, 4));
    v.tecla(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control(*v.w, "pin"));
}

TEST(Teclado, EnterYEspacioPulsanElControlConElFoco) {
    Activa v;
    for (int i = 0; i < 4; ++i)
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

// The mark lies on the focused row or control alone, and only once the keyboard is used in
// the card: activated, the card gives its first row the focus unmarked, and after a click not
// one pixel differs from the card before it was activated.
TEST(Teclado, LaMarcaDelFocoSoloConElTeclado) {
    Activa v;
    WidgetUso& w = *v.w;
    ASSERT_EQ(QApplication::focusWidget(), fila(w, 0));
    EXPECT_EQ(diferencia(v.antes, vista_de(v.root)), QRect()) << "activated";
    const QWidget* orden[] = {fila(w, 1),           fila(w, 2),          fila(w, 3),
                              control(w, "pin"),    control(w, "token"), control(w, "refrescar"),
                              control(w, "cerrar"), fila(w, 0)};
    for (const QWidget* b : orden) {
        v.tecla(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), b);
        const QRect marca = diferencia(v.antes, vista_de(v.root));
        EXPECT_FALSE(marca.isEmpty()) << b->geometry().y() << " " << b->geometry().x();
        EXPECT_TRUE(b->geometry().contains(marca)) << b->geometry().y() << " " << b->geometry().x();
    }
    QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, QPoint(180, 150));
    EXPECT_EQ(QApplication::focusWidget(), &v.root);
    EXPECT_EQ(diferencia(v.antes, vista_de(v.root)), QRect()) << "after a click";
    // A click on a control takes no mark there either (its hover look may show).
    v.tecla(Qt::Key_Tab);
    QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, v.centro(control(w, "refrescar")));
    EXPECT_EQ(QApplication::focusWidget(), &v.root);
}

// Every key that moves or presses shows the mark; a click anywhere on the card hides it, and
// it stays hidden while the focus moves by the activation or a row that goes.
TEST(Teclado, QueTeclasMuestranLaMarcaYQueLaEsconde) {
    struct Caso {
        const char* que;
        Qt::Key tecla;
        Qt::KeyboardModifiers mod;
        int pestanas; // Tabs first, each followed by a click, so that the mark is hidden
    };
    const Caso casos[] = {{"Tab", Qt::Key_Tab, {}, 0},
                          {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 0},
                          {"an arrow", Qt::Key_Down, {}, 0},
                          {"an arrow that goes nowhere", Qt::Key_Up, {}, 0},
                          {"Space on a control", Qt::Key_Space, {}, 4},
                          {"Enter on a control", Qt::Key_Return, {}, 4}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Activa v;
        for (int i = 0; i < c.pestanas; ++i)
            v.tecla(Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, QPoint(60, 20));
        foco->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(diferencia(v.antes, vista_de(v.root)), QRect()) << "the focus moved unmarked";
        v.tecla(c.tecla, c.mod);
        const QWidget* marcado = QApplication::focusWidget();
        const QImage despues = vista_de(v.root);
        // The frame's corner; the pin also flips its own look when pressed.
        EXPECT_EQ(color(despues.pixelColor(marcado->geometry().topLeft())), BLANCO);
        if (marcado != control(*v.w, "pin")) {
            EXPECT_TRUE(marcado->geometry().contains(diferencia(v.antes, despues)));
        }
    }
}

// A second copy's knock brings the focus back to the first row, at most once a second, and
// shows the mark there: the desktop's key brought the card forward.
TEST(Teclado, LaLlamadaLlevaElFocoALaPrimeraFila) {
    {
        Activa v;
        QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, QPoint(60, 20));
        v.w->mostrarse(Reloj::now());
        QApplication::processEvents();
        const QRect marca = diferencia(v.antes, vista_de(v.root));
        EXPECT_FALSE(marca.isEmpty());
        EXPECT_TRUE(fila(*v.w, 0)->geometry().contains(marca));
    }
    Activa v;
    v.tecla(Qt::Key_Tab);
    const auto t = Reloj::now();
    const std::pair<Reloj::time_point, QWidget*> llamadas[] = {
        {t, fila(*v.w, 0)}, {t + 900ms, fila(*v.w, 1)}, {t + 1s, fila(*v.w, 0)}};
    for (const auto& [cuando, foco] : llamadas) {
        v.w->mostrarse(cuando);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), foco);
        v.tecla(Qt::Key_Tab);
    }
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
