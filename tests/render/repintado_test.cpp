// Repainting only what changed must leave exactly the pixels of a full repaint.

#include "render/lienzo.h"
#include "render/pintar.h"
#include "render/repintado.h"
#include "render/tarjeta.h"
#include "support/documento.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;
using nlohmann::json;

const Fuentes FUENTES{"Segoe UI", "Consolas"};
const Reloj::time_point AHORA = sys_days{2025y / March / 1} + 12h;
const int ALTO_MAXIMO = alto_tarjeta(4);

struct Paso {
    std::string nombre;
    Estado estado;
    EstadoVentana ventana;
    int alto;
    Reloj::time_point ahora;
};

json ventana(double pct, const char* reinicio) {
    return {{"utilization", pct}, {"resets_at", reinicio}};
}

// What the card goes through, each step from the one before: the height, the message, the
// status, the number of bars, percentages, countdowns and the body change on the way.
std::vector<Paso> pasos() {
    std::vector<Paso> lista;
    Estado e;
    EstadoVentana v{.rounded = true};
    e.cargando = true;
    int alto = ALTO_INICIAL;
    Reloj::time_point ahora = AHORA;
    auto paso = [&](std::string nombre) {
        lista.push_back({std::move(nombre), e, v, alto, ahora});
    };
    paso("loading");
    e.cargando = false;
    e.error = "Sin conexion a internet.";
    e.segundos_para_refrescar = 120;
    paso("error before any document");
    e.segundos_para_refrescar = 119;
    ahora += 1s;
    paso("an idle second");
    e.error = "Response: invalid JSON at byte 1 of a long answer that wraps";
    paso("a longer message");
    json doc = {{"five_hour", ventana(42.7, "2025-03-01T15:24:10Z")},
                {"seven_day", ventana(74.6, "2025-03-04T09:00:00Z")},
                {"seven_day_sonnet", ventana(12, "2025-03-01T12:00:40Z")}};
    e.usage = doc;
    e.error.reset();
    e.ultima_actualizacion = "12:00:05";
    e.segundos_para_refrescar = 60;
    alto = alto_tarjeta(3);
    paso("first document fixes the height");
    for (int s = 59; s >= 57; --s) {
        e.segundos_para_refrescar = s;
        ahora += 1s;
        paso("second " + std::to_string(s));
    }
    ahora += 1min;
    paso("countdowns move on");
    e.segundos_para_refrescar = 60;
    paso("a new minute: seconds shown before");
    e.error = "Timed out waiting for the answer";
    paso("warning in the footer, status red");
    e.renovando = true;
    e.nota_renovando = true;
    paso("renewing");
    e.renovando = false;
    e.nota_renovando = false;
    e.error.reset();
    doc["seven_day_opus"] = ventana(91.4, "2025-03-01T12:41:00Z");
    e.usage = doc;
    paso("four bars on a card set for three");
    doc["seven_day"] = ventana(89.5, "2025-03-04T09:00:00Z");
    doc["five_hour"] = ventana(0.4, "2025-03-01T15:24:10Z");
    doc.erase("seven_day_sonnet");
    e.usage = doc;
    paso("a bar goes, fills and colours change");
    e.usage = documento(2);
    paso("two bars");
    alto = ALTO_MAXIMO;
    paso("a taller canvas");
    v.rounded = false;
    paso("no body");
    return lista;
}

Escena escena(const Paso& p) {
    Escena c;
    c.alto = p.alto;
    redibujar(c, vista(p.estado, p.ventana, p.ahora), FUENTES);
    return c;
}

// A canvas as tall as the card can grow, transparent, at 96 dots per inch.
QImage lienzo(double dpr) {
    Escena vacia;
    vacia.alto = ALTO_MAXIMO;
    return a_imagen(vacia, dpr);
}

std::string diferencia(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                std::ostringstream o;
                o << "first difference at device pixel (" << x << ", " << y << "): " << std::hex
                  << a.pixel(x, y) << " against " << b.pixel(x, y);
                return o.str();
            }
    return "";
}

class PorRelacion : public testing::TestWithParam<double> {};

TEST_P(PorRelacion, EachStepEqualsAFullRepaint) {
    const double dpr = GetParam();
    QImage parcial = lienzo(dpr);
    Repintado repintado;
    for (const Paso& paso : pasos()) {
        SCOPED_TRACE(paso.nombre);
        const Escena c = escena(paso);
        const QRegion zona = repintado.tomar(c, &parcial);
        {
            QPainter p(&parcial);
            limpiar(p, zona);
            repintado.pintar(p, zona);
        }
        QImage completo = lienzo(dpr);
        {
            QPainter p(&completo);
            pintar(c, p);
        }
        ASSERT_EQ(parcial, completo) << diferencia(parcial, completo);
    }
}

INSTANTIATE_TEST_SUITE_P(Relaciones, PorRelacion, testing::Values(1.0, 2.0));

// In an idle second only the seconds to the next query change: a small patch at the footer's
// right end, clear of the bars and the header.
TEST(Repintado, AnIdleSecondTouchesOnlyTheCountdown) {
    QImage dispositivo = lienzo(1);
    Paso paso = pasos()[4];
    Repintado repintado;
    repintado.tomar(escena(paso), &dispositivo);
    paso.estado.segundos_para_refrescar = 59;
    const QRegion zona = repintado.tomar(escena(paso), &dispositivo);
    const QRect caja = zona.boundingRect();
    ASSERT_FALSE(zona.isEmpty());
    EXPECT_GT(caja.left(), ANCHO / 2);
    EXPECT_GT(caja.top(), paso.alto - 42);
    EXPECT_LT(caja.width() * caja.height(), 60 * 25) << caja.width() << "x" << caja.height();
    EXPECT_TRUE(repintado.tomar(escena(paso), &dispositivo).isEmpty()) << "nothing changed";
}

// A card moved to a screen of another ratio: nothing made ready for the old one is kept.
TEST(Repintado, AnotherRatioRepaintsEverything) {
    const Escena c = escena(pasos()[4]);
    QImage simple = lienzo(1);
    Repintado repintado;
    repintado.tomar(c, &simple);
    QImage doble = lienzo(2);
    const QRegion zona = repintado.tomar(c, &doble);
    {
        QPainter p(&doble);
        repintado.pintar(p, zona);
    }
    QImage completo = lienzo(2);
    {
        QPainter p(&completo);
        pintar(c, p);
    }
    EXPECT_EQ(doble, completo) << diferencia(doble, completo);
}

// The first painted pixel outside the item's box, as "(x, y)" in device pixels, if any.
std::string fuera_de_su_caja(const Item& item, double dpr) {
    QImage img = lienzo(dpr);
    const Preparado preparado = preparar(item, &img);
    {
        QPainter p(&img);
        ajustar(p);
        pintar(p, preparado);
    }
    const QRect dentro = preparado.caja;
    for (int y = 0; y < img.height(); ++y) {
        const auto* fila = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(fila[x]) != 0 && !dentro.contains(int(x / dpr), int(y / dpr)))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
    return "";
}

// Every pixel that an item paints lies inside its box, at both ratios; a box too small would
// leave a stale edge behind.
TEST(Repintado, EveryItemPaintsInsideItsBox) {
    std::vector<Item> vistos;
    for (const Paso& paso : pasos()) {
        const Escena c = escena(paso);
        for (const Item& item : c.items())
            if (std::find(vistos.begin(), vistos.end(), item) == vistos.end())
                vistos.push_back(item);
    }
    for (double dpr : {1.0, 2.0})
        for (std::size_t i = 0; i < vistos.size(); ++i)
            EXPECT_EQ(fuera_de_su_caja(vistos[i], dpr), "") << "item " << i << ", ratio " << dpr;
}

// The canvas on a real X server, in a window with no background of its own: what is on
// screen after each partial repaint is what a full repaint gives.
TEST(Lienzo, OnScreenEachStepEqualsAFullRepaint) {
    QWidget ventana(nullptr, Qt::FramelessWindowHint);
    ventana.setAttribute(Qt::WA_TranslucentBackground);
    ventana.resize(ANCHO, ALTO_MAXIMO);
    auto* canvas = new Lienzo(&ventana);
    canvas->resize(ventana.size());
    ventana.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    auto captura = [&] {
        QApplication::processEvents();
        return ventana.screen()->grabWindow(ventana.winId()).toImage();
    };
    for (const Paso& paso : pasos()) {
        SCOPED_TRACE(paso.nombre);
        canvas->escena() = escena(paso);
        canvas->mostrar();
        const QImage parcial = captura();
        canvas->repaint();
        const QImage completo = captura();
        ASSERT_EQ(parcial, completo) << diferencia(parcial, completo);
    }
}

} // namespace
} // namespace tessaro
