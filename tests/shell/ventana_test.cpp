/*
 * Drives a shown card with simulated mouse, keyboard and hover events and checks its geometry,
 * window flags, control looks, dragging and closing. Each test builds its own Ventana, whose
 * constructor parks the pointer at (0, 0) and returns only once the card is exposed, so the tests
 * start from the same place, (1536, 24) at 360 by 228. Gestures go either to the native window,
 * which lets Qt pick the widget under the point, or straight to one widget when the event's
 * details matter. Effects that pass through the X server are polled with esperar. The CONTROLES
 * table feeds both the look test and the no-drag test.
 */
#include "shell/ventana.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(Ventana, EmpiezaArribaALaDerechaSinMarcoYEncima) {
    Ventana v;
    EXPECT_EQ(v.root.geometry(), QRect(1536, 24, 360, 228));
    const Qt::WindowFlags f = v.root.windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    // Window types share bits with one another, so the type is masked out and compared whole
    // instead of tested as a flag.
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool) << "no task-bar entry";
    EXPECT_TRUE(v.ventana()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(lienzo(*v.w)->geometry(), QRect(0, 0, 360, 228));
    EXPECT_EQ(lienzo(*v.w)->cursor().shape(), Qt::ArrowCursor);
}

TEST(Ventana, SinCompositorLasEsquinasSeRecortanConUnaMascara) {
    Ventana v;
    EXPECT_TRUE(v.w->ventana().rounded);
    EXPECT_FALSE(v.root.testAttribute(Qt::WA_TranslucentBackground));
    QImage img;
    // Exposure does not guarantee that the pixels have arrived, so the screen is grabbed until a
    // point one pixel inside the left edge, halfway down, has the card's colour. The last grab
    // stays in img for the checks below.
    ASSERT_TRUE(esperar([&] {
        img = pantalla();
        return color(img.pixelColor(1536 + 1, 24 + 114)) == CARD;
    }));
    struct Caso {
        int x, y;
        bool tarjeta;
    };
    // The last column and row inside the card are 359 and 227. The four corner pixels must show
    // something other than the card, the middles of the top and right edges must show it, and one
    // pixel left of the card must not.
    const Caso casos[] = {{1536, 24, false},          {1536 + 359, 24, false},
                          {1536, 24 + 227, false},    {1536 + 359, 24 + 227, false},
                          {1536 + 180, 24, true},     {1536 + 359, 24 + 114, true},
                          {1536 - 1, 24 + 114, false}};
    for (const Caso& c : casos)
        EXPECT_EQ(color(img.pixelColor(c.x, c.y)) == CARD, c.tarjeta) << c.x << "," << c.y;
}

struct Control {
    const char* nombre;
    QString texto;
    bool mono;
    int puntos;
    Color fondo, letra;
    // The right edge is x plus width, one past the last column. Fixing that edge instead of x
    // keeps the table independent of how wide the font makes the text.
    int derecha, arriba;
};

const Control CONTROLES[] = {
    {"cerrar", QStringLiteral("\u2715"), true, 12, CARD, GRIS, 346, 12},
    {"refrescar", QStringLiteral("\u21BB"), true, 12, CARD, GRIS, 322, 12},
    {"token", " TOKEN ", false, 8, PANEL, BLANCO, 302, 15},
    {"pin", " ENCIMA ", false, 8, NARANJA, NAVY, 244, 15},
};

TEST(Ventana, LosCuatroControles) {
    Ventana v;
    for (const Control& c : CONTROLES) {
        SCOPED_TRACE(c.nombre);
        const Etiqueta* b = control(*v.w, c.nombre);
        EXPECT_EQ(b->text(), c.texto);
        const Fuentes f = v.w->fuentes();
        EXPECT_EQ(b->font().family().toStdString(), c.mono ? f.f_mono : f.f_ui);
        EXPECT_EQ(b->font().pointSize(), c.puntos);
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(color(b->palette().color(QPalette::Window)), c.fondo);
        EXPECT_EQ(color(b->palette().color(QPalette::WindowText)), c.letra);
        EXPECT_EQ(b->x() + b->width(), c.derecha);
        EXPECT_EQ(b->y(), c.arriba);
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(b->isVisible());
        // The canvas fills the whole card, so childAt would return it if a control were stacked
        // underneath.
        EXPECT_EQ(v.root.childAt(v.centro(b)), b) << "above the canvas";
    }
}

TEST(Ventana, LosGlifosCambianDeColorBajoElPuntero) {
    Ventana v;
    const std::pair<Etiqueta*, Color> glifos[] = {{control(*v.w, "cerrar"), ROJO},
                                                  {control(*v.w, "refrescar"), NARANJA}};
    for (auto [b, hover] : glifos) {
        // Sent straight to the label, so the real pointer stays where it is and cannot add hover
        // events of its own.
        QEnterEvent entra(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(b, &entra);
        EXPECT_EQ(color(b->palette().color(QPalette::WindowText)), hover);
        EXPECT_EQ(color(b->palette().color(QPalette::Window)), CARD);
        QEvent sale(QEvent::Leave);
        QApplication::sendEvent(b, &sale);
        EXPECT_EQ(color(b->palette().color(QPalette::WindowText)), GRIS);
    }
}

TEST(Ventana, DosPulsacionesDelPinDevuelvenElPrincipio) {
    Ventana v;
    const Etiqueta* pin = control(*v.w, "pin");
    QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, v.centro(pin));
    EXPECT_FALSE(v.w->ventana().encima);
    EXPECT_FALSE(v.root.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The widget and its native window each hold flags, so both are checked. The handle is asked
    // for anew each time, because a change of flags may replace the native window.
    EXPECT_FALSE(v.ventana()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(pin->text(), " DETRAS ");
    EXPECT_EQ(color(pin->palette().color(QPalette::Window)), PANEL);
    EXPECT_EQ(color(pin->palette().color(QPalette::WindowText)), GRIS);
    // The text has changed length, yet the right edge must stay put.
    EXPECT_EQ(pin->x() + pin->width(), 244);
    EXPECT_TRUE(v.root.isVisible());

    QTest::mouseClick(v.ventana(), Qt::LeftButton, {}, v.centro(pin));
    EXPECT_TRUE(v.w->ventana().encima);
    EXPECT_TRUE(v.root.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(v.ventana()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(pin->text(), " ENCIMA ");
    EXPECT_EQ(color(pin->palette().color(QPalette::Window)), NARANJA);
    EXPECT_EQ(color(pin->palette().color(QPalette::WindowText)), NAVY);
    EXPECT_EQ(pin->x() + pin->width(), 244);
    EXPECT_EQ(v.root.geometry(), QRect(1536, 24, 360, 228));
}

TEST(Ventana, ArrastrarMueveLaTarjetaLoMismoQueElPuntero) {
    Ventana v;
    QTest::mousePress(v.ventana(), Qt::LeftButton, {}, QPoint(50, 100));
    QTest::mouseMove(v.ventana(), QPoint(150, 150));
    // The drag is (150, 150) - (50, 100) = (100, 50), which takes the card from (1536, 24) to
    // (1636, 74).
    EXPECT_TRUE(esperar([&] { return v.ventana()->position() == QPoint(1636, 74); }))
        << v.root.pos().x() << "," << v.root.pos().y();
    // The pointer now rests over the point it pressed.
    QTest::mouseRelease(v.ventana(), Qt::LeftButton, {}, QPoint(50, 100));
    dejar_correr();
    EXPECT_EQ(v.root.geometry(), QRect(1636, 74, 360, 228));
}

TEST(Ventana, ArrastrarEsExactoConMovimientosRapidos) {
    Ventana v;
    // A burst of motion reported before the window has moved: the positions inside the
    // canvas lag behind, the pointer's global position does not.
    const QPoint origen = v.root.pos();
    // Local and global positions are given separately, which QTest's mouse calls do not allow. A
    // release reports no button still held.
    auto enviar = [&](QEvent::Type tipo, QPoint local, QPoint global) {
        QMouseEvent e(tipo, local, global, Qt::LeftButton,
                      tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(lienzo(*v.w), &e);
    };
    enviar(QEvent::MouseButtonPress, {50, 100}, origen + QPoint(50, 100));
    // No events are processed between the ten moves. The last is (100, 50) from the press; a drag
    // that added up each local offset would go 10 + 20 + ... + 100 = 550 across.
    for (int i = 1; i <= 10; ++i)
        enviar(QEvent::MouseMove, QPoint(50 + 10 * i, 100 + 5 * i),
               origen + QPoint(50 + 10 * i, 100 + 5 * i));
    enviar(QEvent::MouseButtonRelease, {150, 150}, origen + QPoint(150, 150));
    EXPECT_TRUE(esperar([&] { return v.root.pos() == origen + QPoint(100, 50); }))
        << v.root.pos().x() << "," << v.root.pos().y();
}

TEST(Ventana, ArrastrarNoTieneLimitePeroUnCambioDePantallasDevuelveLaTarjeta) {
    Ventana v;
    QTest::mousePress(v.ventana(), Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseMove(v.ventana(), QPoint(50 + 1000, 20 - 500));
    ASSERT_TRUE(esperar([&] { return v.root.pos() == QPoint(2536, -476); }))
        << v.root.pos().x() << "," << v.root.pos().y();
    // The pointer now rests over the point it pressed.
    QTest::mouseRelease(v.ventana(), Qt::LeftButton, {}, QPoint(50, 20));
    dejar_correr();
    EXPECT_EQ(v.root.pos(), QPoint(2536, -476)) << "a drag is not kept on the screen";
    // What a change of the screens runs; the title area is off every screen.
    v.w->_volver_si_perdida();
    EXPECT_TRUE(esperar([&] { return v.root.pos() == QPoint(1536, 24); }));
    // Partly on the screen: it stays.
    v.root.move(1900, 1050);
    v.w->_volver_si_perdida();
    // A move that must not happen cannot be polled for, so events get time to arrive before the
    // position is checked.
    dejar_correr();
    EXPECT_EQ(v.root.pos(), QPoint(1900, 1050));
}

TEST(Ventana, PulsarUnControlNoArrastra) {
    for (const Control& c : CONTROLES) {
        if (std::string_view(c.nombre) == "cerrar")
            continue; // closes the card; see below
        SCOPED_TRACE(c.nombre);
        // A fresh card for each control, so that one press leaves no state for the next.
        Ventana v;
        const QPoint p = v.centro(control(*v.w, c.nombre));
        QTest::mousePress(v.ventana(), Qt::LeftButton, {}, p);
        QTest::mouseMove(v.ventana(), p + QPoint(100, 50));
        QTest::mouseRelease(v.ventana(), Qt::LeftButton, {}, p + QPoint(100, 50));
        dejar_correr();
        EXPECT_EQ(v.root.pos(), QPoint(1536, 24));
    }
}

// Closing ends the event loop: a tool window would not end it by itself.
int cerrar_con(std::function<void()> gesto) {
    // The gesture waits for the loop to run, since an exit requested before exec would be lost. If
    // nothing closes the card, the second timer ends the loop with 1, so a 0 means the card ended
    // it.
    QTimer::singleShot(0, gesto);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    return QApplication::exec();
}

TEST(Ventana, EscapeCierraLaTarjeta) {
    Ventana v;
    EXPECT_EQ(cerrar_con([&] { QTest::keyClick(v.ventana(), Qt::Key_Escape); }), 0);
    EXPECT_FALSE(v.root.isVisible());
}

TEST(Ventana, ElGlifoDeCierreCierraLaTarjetaSinMoverla) {
    Ventana v;
    const QPoint p = v.centro(control(*v.w, "cerrar"));
    // No release is sent, so the card has to close without one, and the motion after the press
    // must not shift it.
    EXPECT_EQ(cerrar_con([&] {
                  QTest::mousePress(v.ventana(), Qt::LeftButton, {}, p);
                  QTest::mouseMove(v.ventana(), p + QPoint(100, 50));
              }),
              0);
    EXPECT_FALSE(v.root.isVisible());
    EXPECT_EQ(v.root.pos(), QPoint(1536, 24));
}

} // namespace
} // namespace tessaro
