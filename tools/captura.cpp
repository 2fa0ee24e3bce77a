// Writes a picture of the card in a typical state, drawn by the card's own code.
// Usage: tessaro_captura <file.png> [device pixel ratio]

#include "render/pintar.h"
#include "render/tarjeta.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

using namespace tessaro;
using namespace std::chrono;

namespace {

Estado estado_tipico() {
    Estado e;
    e.rounded = true;
    e.usage = nlohmann::json::parse(R"({
        "five_hour": {"utilization": 42.7, "resets_at": "2025-03-01T15:24:10Z"},
        "seven_day": {"utilization": 78.3, "resets_at": "2025-03-04T09:00:00Z"},
        "seven_day_sonnet": {"utilization": 12, "resets_at": "2025-03-04T09:00:00Z"},
        "seven_day_opus": {"utilization": 91.4, "resets_at": "2025-03-01T12:41:00Z"}})");
    e.ultima_actualizacion = "12:00";
    e.segundos_para_refrescar = 37;
    return e;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.png> [device pixel ratio]\n", argv[0]);
        return 2;
    }
    const double dpr = argc > 2 ? std::atof(argv[2]) : 2;
    Escena c;
    c.alto = alto_tarjeta(4);
    const Fuentes fuentes{std::string(FUENTE_UI_ALTERNA), std::string(FUENTE_MONO_ALTERNA)};
    redibujar(c, estado_tipico(), fuentes, sys_days{2025y / March / 1} + 12h);
    if (!a_imagen(c, dpr > 0 ? dpr : 2).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
