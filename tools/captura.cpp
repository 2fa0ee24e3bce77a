// Writes a picture of the card in a typical state: the real card with its controls, fed one
// usage document instead of a query, drawn where the system makes its corners transparent.
// Usage: tessaro_captura <file.png> [device pixel ratio, 2 by default]

#include "shell/widget_uso.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

using namespace tessaro;

namespace {

// A reset `segundos` from now, so that the countdowns read the same on every run.
std::string dentro_de(int segundos) {
    return QDateTime::currentDateTimeUtc().addSecs(segundos).toString(Qt::ISODate).toStdString();
}

nlohmann::json documento() {
    const int margen = 30;
    return {{"five_hour",
             {{"utilization", 42.7}, {"resets_at", dentro_de(3 * 3600 + 24 * 60 + margen)}}},
            {"seven_day", {{"utilization", 78.3}, {"resets_at", dentro_de(69 * 3600 + margen)}}},
            {"seven_day_opus", {{"utilization", 91.4}, {"resets_at", dentro_de(41 * 60 + margen)}}},
            {"extra_usage",
             {{"is_enabled", true},
              {"monthly_limit", 20000},
              {"used_credits", 10631},
              {"currency", "USD"},
              {"decimal_places", 2}}}};
}

const Hora mediodia{12, 0, 0};

bool esperar(const WidgetUso& card) {
    QElapsedTimer reloj;
    reloj.start();
    while (!card.estado().usage && reloj.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return card.estado().usage.has_value();
}

QImage retrato(WidgetUso& card, double dpr) {
    // Updated 23 seconds ago.
    for (int i = 0; i < 23; ++i)
        card.tick(Reloj::now());
    QImage img((card.size() * dpr), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    card.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file.png> [device pixel ratio]\n", argv[0]);
        return 2;
    }
    const double dpr = argc > 2 && std::atof(argv[2]) > 0 ? std::atof(argv[2]) : 2;
    const nlohmann::json doc = documento();
    // Updated at noon, with transparent corners as a colour key or a compositor gives them.
    WidgetUso card(Servicios{.consultar = [doc] { return Resultado{doc}; },
                             .renovar = [](bool) { return Renovacion::fallida; },
                             .reloj = false,
                             .hora = [] { return mediodia; },
                             .esquinas = [] { return Esquinas::translucidas; }});
    if (!esperar(card)) {
        std::fprintf(stderr, "the card did not take the document\n");
        return 1;
    }
    if (!retrato(card, dpr).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
