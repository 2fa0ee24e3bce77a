// Cost of the once-a-second redraw of the four-bar card: building the items, painting them,
// and both together, at device pixel ratios 1 and 2; and the idle second as the card runs it,
// repainting only what changed.

#include "render/pintar.h"
#include "render/repintado.h"
#include "render/tarjeta.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace tessaro;
using namespace std::chrono;

namespace {

const Fuentes FUENTES{std::string(FUENTE_UI_ALTERNA), std::string(FUENTE_MONO_ALTERNA)};
const Reloj::time_point AHORA = sys_days{2025y / March / 1} + 12h;

// Transparent corners: the card body is drawn.
const EstadoVentana VENTANA{.rounded = true};

Estado cuatro_barras() {
    Estado e;
    e.usage = nlohmann::json::parse(R"({
        "five_hour": {"utilization": 42.7, "resets_at": "2025-03-01T15:24:10Z"},
        "seven_day": {"utilization": 78.3, "resets_at": "2025-03-04T09:00:00Z"},
        "seven_day_sonnet": {"utilization": 12, "resets_at": "2025-03-04T09:00:00Z"},
        "seven_day_opus": {"utilization": 91.4, "resets_at": "2025-03-01T12:41:00Z"}})");
    e.ultima_actualizacion = "12:00:00";
    e.segundos_para_refrescar = 37;
    return e;
}

// The canvas's backing store: allocated once, cleared and painted at every redraw.
QImage lienzo(double dpr) {
    QImage img(ANCHO * dpr, alto_tarjeta(4) * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    return img;
}

void pintar_en(QImage& img, const Escena& c) {
    img.fill(Qt::transparent);
    QPainter p(&img);
    pintar(c, p);
}

void BM_redibujo_completo(benchmark::State& s) {
    const Estado e = cuatro_barras();
    QImage img = lienzo(s.range(0));
    Escena c;
    c.alto = alto_tarjeta(4);
    for (auto _ : s) {
        redibujar(c, vista(e, VENTANA, AHORA), FUENTES);
        pintar_en(img, c);
    }
    s.counters["items"] = c.items().size();
}
BENCHMARK(BM_redibujo_completo)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The idle second: the items built afresh, compared with the last ones, and only the changed
// pixels cleared and painted again.
void BM_segundo(benchmark::State& s) {
    Estado e = cuatro_barras();
    QImage img = lienzo(s.range(0));
    Escena c;
    c.alto = alto_tarjeta(4);
    Repintado repintado;
    redibujar(c, vista(e, VENTANA, AHORA), FUENTES);
    pintar_en(img, c);
    repintado.tomar(c, &img);
    long pixeles = 0;
    for (auto _ : s) {
        e.segundos_para_refrescar =
            e.segundos_para_refrescar > 1 ? e.segundos_para_refrescar - 1 : 60;
        redibujar(c, vista(e, VENTANA, AHORA), FUENTES);
        const QRegion zona = repintado.tomar(c, &img);
        QPainter p(&img);
        limpiar(p, zona);
        repintado.pintar(p, zona);
        for (const QRect& r : zona)
            pixeles += r.width() * r.height();
    }
    s.counters["pixels"] = benchmark::Counter(pixeles, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_segundo)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole canvas painted again from the list taken last, as when the card is uncovered:
// every item is ready, nothing is laid out or stroked anew.
void BM_repintado_entero(benchmark::State& s) {
    QImage img = lienzo(s.range(0));
    Escena c;
    c.alto = alto_tarjeta(4);
    redibujar(c, vista(cuatro_barras(), VENTANA, AHORA), FUENTES);
    Repintado repintado;
    repintado.tomar(c, &img);
    const QRegion todo(0, 0, ANCHO, c.alto);
    for (auto _ : s) {
        QPainter p(&img);
        limpiar(p, todo);
        repintado.pintar(p, todo);
    }
}
BENCHMARK(BM_repintado_entero)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_solo_items(benchmark::State& s) {
    const Estado e = cuatro_barras();
    Escena c;
    c.alto = alto_tarjeta(4);
    for (auto _ : s) {
        redibujar(c, vista(e, VENTANA, AHORA), FUENTES);
        benchmark::DoNotOptimize(c.items().data());
    }
    s.counters["items"] = c.items().size();
}
BENCHMARK(BM_solo_items)->Unit(benchmark::kMicrosecond);

void BM_solo_pintar(benchmark::State& s) {
    QImage img = lienzo(s.range(0));
    Escena c;
    c.alto = alto_tarjeta(4);
    redibujar(c, vista(cuatro_barras(), VENTANA, AHORA), FUENTES);
    for (auto _ : s)
        pintar_en(img, c);
}
BENCHMARK(BM_solo_pintar)->ArgName("dpr")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
