// What the card tells at a glance, on the X server: the pace marks and the extra usage row
// against the local HTTPS server, and a row's tooltip on a card that never takes the focus.

#include "render/pintar.h"
#include "render/tarjeta.h"
#include "shell/ventana.h"
#include "support/carpeta_temporal.h"
#include "support/servidor_https.h"
#include "usage/texto.h"

#include <QDateTime>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// A reset `segundos` from now and half a minute, so that the countdowns hold while the test runs.
std::string dentro_de(int segundos) {
    return QDateTime::currentDateTimeUtc()
        .addSecs(segundos + 30)
        .toString(Qt::ISODate)
        .toStdString();
}

nlohmann::json cuatro_filas() {
    return {{"five_hour", {{"utilization", 42.7}, {"resets_at", dentro_de(3 * 3600 + 24 * 60)}}},
            {"seven_day", {{"utilization", 78.3}, {"resets_at", dentro_de(69 * 3600)}}},
            {"seven_day_sonnet", nullptr},
            {"seven_day_opus", nullptr},
            {"limits",
             {{{"kind", "weekly_scoped"},
               {"percent", 91.4},
               {"resets_at", dentro_de(150 * 3600)},
               {"scope", {{"model", {{"display_name", "Fable"}}}}},
               {"is_active", true}}}},
            {"extra_usage",
             {{"is_enabled", true},
              {"monthly_limit", 20000},
              {"used_credits", 10631},
              {"currency", "USD"},
              {"decimal_places", 2}}}};
}

// The pixels in which two pictures differ, outside the boxes left out.
std::vector<QPoint> diferentes(const QImage& a, const QImage& b, const std::vector<QRect>& fuera) {
    std::vector<QPoint> r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QPoint p(x, y);
            if (std::none_of(fuera.begin(), fuera.end(),
                             [&](const QRect& f) { return f.contains(p); }) &&
                a.pixel(p) != b.pixel(p))
                r.push_back(p);
        }
    return r;
}

TEST(Vistazo, MarcasDeRitmoYUsoExtraSobreLaTarjetaDeSiempre) {
    prueba::CarpetaTemporal casa;
    const std::string credenciales = texto_utf8(casa.escribir(
        ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":"prueba"}})"));
    prueba::ServidorHttps servidor({.cuerpo = cuatro_filas().dump()});
    const OpcionesConsulta opciones{
        .url = servidor.url(), .ca_file = servidor.ca(), .cred_path = credenciales};
    QCursor::setPos(0, 0);
    WidgetUso w(Servicios{[opciones, conexion = std::make_shared<Conexion>()] {
                              return consultar_uso(*conexion, opciones);
                          },
                          [](bool) { return Renovacion::fallida; }, false});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(esperar([&] { return w.estado().usage && !w.estado().cargando; }, 10s));
    ASSERT_EQ(w.height(), alto_tarjeta(4)) << "three limits and the extra usage";
    // A step redraws the card, so that the X server shows the view taken below. At the last
    // step's moment it sees no wake, and starts no query however long the answer took.
    w.tick(*w.estado().ultimo_paso);
    const Vista v = w.vista();
    dejar_correr();
    const QImage img = pantalla().copy(w.geometry()).convertToFormat(QImage::Format_RGB32);

    // The card as it was drawn before: no marks, no extra usage row, at the same height.
    Vista antes = v;
    antes.barras.pop_back();
    for (BarraVista& b : antes.barras)
        b.ritmo.reset();
    Escena c;
    c.alto = w.height();
    redibujar(c, antes, w.fuentes());
    QImage referencia(w.size(), QImage::Format_RGB32);
    referencia.fill(img.pixel(ANCHO / 2, 60));
    {
        QPainter p(&referencia);
        pintar(c, p);
    }

    ASSERT_EQ(v.barras.size(), 4u);
    std::vector<QRect> fuera;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(v.barras[i].ritmo) << i;
        const int y = metricas::PRIMERA_FILA + metricas::PASO_FILA * static_cast<int>(i);
        const double x = metricas::MARGEN + *v.barras[i].ritmo * (ANCHO - 2 * metricas::MARGEN);
        int blancas = 0;
        for (int dx = -2; dx <= 2; ++dx)
            blancas +=
                img.pixel(static_cast<int>(x) + dx, y + 15) == qRgb(BLANCO.r, BLANCO.g, BLANCO.b);
        EXPECT_GE(blancas, 1) << "a mark near x " << x << " on row " << i;
        EXPECT_EQ(img.pixel(static_cast<int>(x), y + 10), qRgb(BLANCO.r, BLANCO.g, BLANCO.b))
            << "above the bar";
        fuera.push_back(QRect(static_cast<int>(x) - 3, y + 7, 7, 18));
    }
    const metricas::Caja extra = metricas::caja_fila(3);
    // The bar's outline reaches a pixel past its box.
    fuera.push_back(QRectF(extra.x - 1, extra.y, extra.ancho + 2, extra.alto).toAlignedRect());
    EXPECT_TRUE(v.barras[3].extra);
    EXPECT_EQ(v.barras[3].reinicio, "106,31 USD de 200,00 USD");
    EXPECT_NE(img.copy(fuera.back()), referencia.copy(fuera.back())) << "the extra row is drawn";
    // The controls lie over the canvas; the corners depend on how the system cuts them.
    for (const char* nombre : {"pin", "token", "refrescar", "cerrar"})
        fuera.push_back(control(w, nombre)->geometry());
    const int r = RADIO;
    for (QRect esquina : {QRect(0, 0, r, r), QRect(ANCHO - r, 0, r, r),
                          QRect(0, w.height() - r, r, r), QRect(ANCHO - r, w.height() - r, r, r)})
        fuera.push_back(esquina);
    const auto cambiados = diferentes(img, referencia, fuera);
    EXPECT_TRUE(cambiados.empty()) << cambiados.size() << " pixels differ, the first at ("
                                   << cambiados.front().x() << ", " << cambiados.front().y() << ")";
}

// The pointer over a row: its reset's day and time, though the card is not the active window.
TEST(Vistazo, UnaFilaDiceCuandoSeReiniciaSinElFoco) {
    Ventana v;
    nlohmann::json doc = documento(2);
    doc["seven_day"]["resets_at"] = dentro_de(69 * 3600);
    ASSERT_TRUE(v.responder(doc));
    dejar_correr();
    ASSERT_FALSE(v.root.isActiveWindow());
    const metricas::Caja fila = metricas::caja_fila(1);
    QCursor::setPos(
        v.root.mapToGlobal(QPoint(static_cast<int>(fila.x + 40), static_cast<int>(fila.y + 20))));
    ASSERT_TRUE(esperar([] { return QToolTip::isVisible(); }, 5s)) << "no tooltip";
    EXPECT_FALSE(v.root.isActiveWindow());
    const QString texto = QToolTip::text();
    EXPECT_EQ(texto.toStdString(), v.w->vista().barras[1].detalle);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^Se reinicia el (lunes|martes|miércoles|jueves|viernes|sábado|domingo) "
                "\\d{1,2} a las \\d\\d:\\d\\d\\n\\d+ puntos por (encima|debajo) del ritmo"
                "(\\na este ritmo (se agota .+|llega al reinicio)|\\nagotado hasta el reinicio)?$"))
            .match(texto)
            .hasMatch())
        << texto.toStdString();
    QCursor::setPos(0, 0);
    EXPECT_TRUE(esperar([] { return !QToolTip::isVisible(); }, 5s)) << "it goes with the pointer";
}

} // namespace
} // namespace tessaro
