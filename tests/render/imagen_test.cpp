/*
 * Draws cards off screen and on a real canvas, then reads single pixels back to check colours,
 * corners and sharpness. A usage state and a fixed moment go through `vista`, `redibujar` turns
 * that view into a scene's drawing list, and `a_imagen` or a `Lienzo` paints the list. Pixel
 * positions are written out as numbers, so a change to the card's layout means changing them here
 * too. The off-screen tests share the same builders, and the last test repeats a few of their
 * checks through the window system.
 */
#include "render/lienzo.h"
#include "render/pintar.h"
#include "render/tarjeta.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;

const Fuentes FUENTES{"Segoe UI", "Consolas"};
// Passed to `vista` in place of the real clock, so countdowns come out the same on each run: a
// reset at 15:24:10 is 3 h 24 min 10 s ahead.
const Reloj::time_point AHORA = sys_days{2025y / March / 1} + 12h;

// The first fill ends at 16 + 164.5: half a pixel, which only a full-resolution drawing resolves.
Estado cuatro_barras() {
    Estado e;
    // The figures are picked for their colours: 75 must already give amber and 90 red, while the
    // first bar stays orange. The Sonnet window has no reset, and the Opus one's passed an hour
    // before AHORA, yet its fill must still be drawn.
    e.usage = nlohmann::json::parse(R"({
        "five_hour": {"utilization": 50.152439024390244, "resets_at": "2025-03-01T15:24:10Z"},
        "seven_day": {"utilization": 75, "resets_at": "2025-03-04T12:00:00Z"},
        "seven_day_sonnet": {"utilization": 25},
        "seven_day_opus": {"utilization": 90, "resets_at": "2025-03-01T11:00:00Z"}})");
    return e;
}

// Transparent corners unless told otherwise: the card body is drawn.
Escena tarjeta(const Estado& e, int alto, EstadoVentana ventana = {.rounded = true}) {
    Escena c;
    c.alto = alto;
    redibujar(c, vista(e, ventana, AHORA), FUENTES);
    return c;
}

QRgb rgb(Color c) {
    // `qRgb` sets alpha to 255, so comparing with this value also demands an opaque pixel: the
    // right colour at half transparency fails.
    return qRgb(c.r, c.g, c.b);
}

void color_en(const QImage& img, int x, int y, Color esperado, const char* que) {
    EXPECT_EQ(img.pixel(x, y), rgb(esperado)) << que << " at (" << x << ", " << y << ")";
}

TEST(Imagen, BodyCornersBarsAndDot) {
    const QImage img =
        a_imagen(tarjeta(cuatro_barras(), 340)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(360, 340));
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {359, 0}, {358, 1}, {0, 339}, {359, 339}})
        EXPECT_EQ(qAlpha(img.pixel(x, y)), 0) << "transparent corner (" << x << ", " << y << ")";
    // The edge checks use the middle of a side, away from the rounded corners, where the body must
    // reach the outermost row or column.
    color_en(img, 180, 60, CARD, "body");
    color_en(img, 180, 0, CARD, "top edge covers the first row");
    color_en(img, 359, 170, CARD, "right edge covers the last column");
    color_en(img, 180, 339, CARD, "bottom edge covers the last row");
    color_en(img, 180, 52, TRACK, "header separator");
    // Bars repeat every 56 pixels: the first is read at y 86, the second at 142 and the fourth at
    // 86 + 3 * 56 = 254.
    color_en(img, 180, 51, CARD, "the separator is one pixel");
    color_en(img, 33, 38, VERDE, "status dot");
    color_en(img, 18, 19, NARANJA, "accent mark");
    color_en(img, 100, 86, NARANJA, "first bar's fill");
    color_en(img, 300, 86, TRACK, "first bar's track");
    color_en(img, 100, 142, AMBAR, "second bar's fill");
    color_en(img, 300, 254, ROJO, "fourth bar's fill");
}

TEST(Imagen, StatusDotColourFollowsTheState) {
    Estado error;
    error.error = "Sin conexion";
    // Live figures alone give green. Renewing turns the same figures amber, and an error turns
    // them red, so an error outranks figures that are still shown.
    Estado renovando = cuatro_barras();
    renovando.renovando = true;
    Estado vivo_con_error = cuatro_barras();
    vivo_con_error.error = "Tiempo agotado";
    const std::pair<Estado, Color> casos[] = {
        {error, ROJO}, {renovando, AMBAR}, {vivo_con_error, ROJO}, {cuatro_barras(), VERDE}};
    for (const auto& [e, color] : casos)
        color_en(a_imagen(tarjeta(e, 228)).convertToFormat(QImage::Format_ARGB32), 33, 38, color,
                 "status dot");
}

TEST(Imagen, SquareCornersWithoutBody) {
    const QImage img = a_imagen(tarjeta(cuatro_barras(), 340, {.rounded = false}));
    // The same point is CARD in the rounded case; here no body is drawn, so it stays fully
    // transparent.
    EXPECT_EQ(qAlpha(img.pixel(180, 60)), 0) << "the canvas background is the body";
}

TEST(Imagen, HighDpiDrawsAtFullResolution) {
    const Escena c = tarjeta(cuatro_barras(), 340);
    const QImage doble = a_imagen(c, 2).convertToFormat(QImage::Format_ARGB32);
    // The size is in device pixels, twice 360 by 340, and positions read from this image double
    // too: the bar at y 86 is read at 172.
    ASSERT_EQ(doble.size(), QSize(720, 680));
    EXPECT_EQ(doble.devicePixelRatio(), 2);
    // The fill's right end, 181.5 px from the left, falls between two device pixels.
    color_en(doble, 362, 172, NARANJA, "last device column of the fill");
    color_en(doble, 363, 172, TRACK, "first device column of the track");
    const QImage simple = a_imagen(c, 1).convertToFormat(QImage::Format_ARGB32);
    // Pixel 181 spans 181 to 182 and the fill ends at 181.5, so it is half covered and matches
    // neither colour. At ratio 2 the same end is 363, a whole column boundary.
    EXPECT_NE(simple.pixel(181, 86), rgb(NARANJA));
    EXPECT_NE(simple.pixel(181, 86), rgb(TRACK)) << "at ratio 1 the edge pixel is a blend";

    // A fractional ratio must still give whole sizes: 360 * 1.5 = 540 and 340 * 1.5 = 510. The
    // point (270, 90) is (180, 60) on the card.
    const QImage uno_y_medio = a_imagen(c, 1.5).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(uno_y_medio.size(), QSize(540, 510));
    color_en(uno_y_medio, 270, 90, CARD, "body");
    EXPECT_EQ(qAlpha(uno_y_medio.pixel(0, 0)), 0);
}

// An amber text's pixels over the card: amber mixed with the body, never the countdown's grey.
bool ambar(QRgb p) {
    // Judged by red against blue, since smoothed letter edges mix amber with the body and seldom
    // match AMBAR exactly. A grey has nearly equal channels and fails the second condition.
    return qRed(p) > 0x60 && qRed(p) > qBlue(p) + 0x30;
}

// The run-out moment is drawn in amber left of the countdown, and nothing else moves: every
// other pixel is the same card's without it.
TEST(Imagen, RunOutMomentLeftOfTheCountdown) {
    Estado e;
    // Two hours into its five at 80 %: it runs out at 10:30 + 2 h, 12:30 local.
    e.usage = nlohmann::json::parse(
        R"({"five_hour": {"utilization": 80, "resets_at": "2025-03-01T15:00:00Z"}})");
    // The last argument gives a zero offset from UTC, so the expected text does not depend on the
    // machine's time zone. 80 % in two hours is 40 % an hour; the remaining 20 % takes 30 minutes,
    // hence 12:30.
    const Vista con = vista(e, {.rounded = true}, AHORA, [](Reloj::time_point) { return 0s; });
    ASSERT_EQ(con.barras[0].agota.size(), 2u) << con.barras[0].descripcion;
    ASSERT_EQ(con.barras[0].agota.front(), "se agota 12:30");
    // A copy that differs in this one field, so a pixel that differs between the two images comes
    // from the run-out text.
    Vista sin = con;
    sin.barras[0].agota.clear();
    for (const double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        auto imagen = [dpr](const Vista& v) {
            Escena c;
            c.alto = 228;
            redibujar(c, v, FUENTES);
            return a_imagen(c, dpr).convertToFormat(QImage::Format_ARGB32);
        };
        const QImage a = imagen(con), b = imagen(sin);
        int distintos = 0, ambares = 0, derecha = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (a.pixel(x, y) == b.pixel(x, y))
                    continue;
                ++distintos;
                ambares += ambar(a.pixel(x, y));
                // Ends as the rightmost changed column, taken as the text's right end in the gap
                // check below.
                derecha = std::max(derecha, x);
                // On the countdown's line, from the left margin.
                EXPECT_TRUE(y >= 92 * dpr && y <= 108 * dpr && x >= 15 * dpr)
                    << "changed at (" << x << ", " << y << ")";
            }
        // The least count grows with the square of the ratio, as the text's area does: 60 pixels
        // at ratio 1, 240 at ratio 2.
        EXPECT_GT(ambares, 60 * dpr * dpr) << "the text is drawn, in amber";
        EXPECT_GT(ambares * 2, distintos) << "most of what changed is amber";
        // Its right end, well left of where the countdown starts.
        int cuenta = a.width();
        // Looks in the image without the run-out text for the leftmost light pixel beyond
        // `derecha`, which is where the countdown begins. The gap must exceed 8 card pixels, so 16
        // device pixels at ratio 2.
        for (int x = 0; x < a.width(); ++x)
            for (int y = int(92 * dpr); y <= int(108 * dpr); ++y)
                if (x > derecha && qBlue(b.pixel(x, y)) > 0x60)
                    cuenta = std::min(cuenta, x);
        EXPECT_LT(derecha + 8 * dpr, cuenta) << "the countdown keeps its room";
    }
}

// The canvas on a real X server: it paints its list and nothing else over its background.
TEST(Lienzo, PaintsExactlyItsListOnScreen) {
    Lienzo lienzo;
    lienzo.setAutoFillBackground(true);
    QPalette paleta = lienzo.palette();
    paleta.setColor(QPalette::Window, QColor(TRANSP.r, TRANSP.g, TRANSP.b));
    lienzo.setPalette(paleta);
    lienzo.resize(ANCHO, 340);
    lienzo.show();
    QElapsedTimer reloj;
    reloj.start();
    // `show` must come first, as `windowHandle` is null until the native window exists. Exposure
    // arrives as an event, so events are pumped for up to 5 s; a grab before that could miss the
    // canvas.
    while (!lienzo.windowHandle()->isExposed() && reloj.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(lienzo.windowHandle()->isExposed());

    auto captura = [&lienzo] {
        lienzo.mostrar();
        // `repaint` paints at once, where `update` would only queue it, and the events are handled
        // before the grab. RGB32 has no alpha, so pixels read back as opaque and compare with
        // `rgb`.
        lienzo.repaint();
        QApplication::processEvents();
        return lienzo.screen()
            ->grabWindow(lienzo.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QImage vacio = captura();
    ASSERT_EQ(vacio.size(), QSize(360, 340));
    // Apart from the corners, these points carry the body, the dot and a fill once the list is
    // filled, so their colour later must come from the list.
    for (auto [x, y] : {std::pair{0, 0}, {180, 60}, {33, 38}, {100, 86}, {359, 339}})
        EXPECT_EQ(vacio.pixel(x, y), rgb(TRANSP)) << "empty list (" << x << ", " << y << ")";

    lienzo.escena().alto = 340;
    redibujar(lienzo.escena(), vista(cuatro_barras(), {.rounded = true}, AHORA), FUENTES);
    const QImage img = captura();
    EXPECT_EQ(img.pixel(0, 0), rgb(TRANSP)) << "corner keeps the colour key";
    color_en(img, 180, 60, CARD, "body");
    color_en(img, 33, 38, VERDE, "status dot");
    color_en(img, 100, 86, NARANJA, "first bar's fill");
    color_en(img, 300, 254, ROJO, "fourth bar's fill");
}

} // namespace
} // namespace tessaro
