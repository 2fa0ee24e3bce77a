// The whole card against the local HTTPS server (POSIX: the server is a python3 child), its
// clock stepped by hand: a connection that dies while kept does not reach the card, nor does
// an answer without figures pass for live ones.
#ifndef _WIN32

#include "shell/partes.h"
#include "support/carpeta_temporal.h"
#include "support/guion.h"
#include "support/servidor_https.h"
#include "textos.h"
#include "usage/texto.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// A home with a token, and the card's services in it against the server: the query, no
// renewal, no timer.
struct Casa {
    prueba::CarpetaTemporal carpeta;
    const std::string credenciales = texto_utf8(carpeta.escribir(
        ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":"prueba"}})"));

    Servicios servicios(const prueba::ServidorHttps& servidor) const {
        const OpcionesConsulta opciones{
            .url = servidor.url(), .ca_file = servidor.ca(), .cred_path = credenciales};
        return {[opciones, conexion = std::make_shared<Conexion>()] {
                    return consultar_uso(*conexion, opciones);
                },
                [](bool) { return Renovacion::fallida; }, false};
    }
};

// The second query goes out on the connection the first one kept, and the server, as after a
// network change, never answers it there: within the default wait and one new connection the
// card shows the figures, and no failure.
TEST(Conexion, UnaConexionGuardadaMuertaNoLlegaALaTarjeta) {
    Casa casa;
    prueba::ServidorHttps servidor(
        {.modo = "stall-after-first", .cuerpo = documento(2).dump(), .mantener = 100});
    WidgetUso w(casa.servicios(servidor));
    ASSERT_TRUE(esperar([&] { return w.estado().usage && !w.estado().cargando; }, 10s));
    while (!w.estado().cargando)
        w.tick(Reloj::now());
    ASSERT_TRUE(esperar([&] { return !w.estado().cargando; }, 20s));
    EXPECT_FALSE(w.estado().error) << *w.estado().error;
    EXPECT_EQ(w.estado().fallos, 0u);
    std::vector<int> conexiones;
    for (const auto& p : servidor.peticiones())
        conexiones.push_back(p["connection"]);
    EXPECT_EQ(conexiones, (std::vector<int>{1, 1, 2}));
}

std::vector<std::string> dibujados(const WidgetUso& w) {
    std::vector<std::string> textos;
    for (const Item& item : lienzo(w)->escena().items())
        if (const Texto* t = std::get_if<Texto>(&item))
            textos.push_back(t->texto);
    return textos;
}

bool dibuja(const WidgetUso& w, std::string_view texto) {
    return std::ranges::count(dibujados(w), texto) > 0;
}

// `{}`, or figures renamed or nested, would be drawn as 0 % under "EN VIVO": the card shows it
// as a failure instead, the figures before it kept and, once they are old, muted.
TEST(Conexion, UnaRespuestaSinDatosDeUsoEsUnFallo) {
    Casa casa;
    const nlohmann::json cifras = {{"five_hour", {{"utilization", 97}}},
                                   {"seven_day", {{"utilization", 64}}}};
    for (const char* vacia : {"{}", R"({"usage":{"five_hour":{"utilization":97}}})"}) {
        SCOPED_TRACE(vacia);
        prueba::ServidorHttps servidor(
            {.cuerpo = vacia, .respuestas = {{{"body", cifras.dump()}}, nlohmann::json::object()}});
        Servicios servicios = casa.servicios(servidor);
        // The figures were read 11 minutes ago, by the wall clock.
        servicios.hora = [] { return Hora{9, 0, 0, Reloj::now() - 11min}; };
        WidgetUso w(std::move(servicios));
        ASSERT_TRUE(esperar([&] { return w.estado().usage && !w.estado().cargando; }, 10s));
        EXPECT_TRUE(dibuja(w, "97%"));
        QTest::mouseClick(control(w, "refrescar"), Qt::LeftButton);
        ASSERT_TRUE(esperar(
            [&] { return servidor.peticiones().size() == 2 && !w.estado().cargando; }, 10s));
        const Vista v = w.vista();
        EXPECT_TRUE(v.fallo);
        EXPECT_TRUE(v.apagado) << "figures 11 minutes old behind a failure";
        EXPECT_TRUE(dibuja(w, std::string(textos::AVISO) + std::string(textos::SIN_DATOS)));
        EXPECT_TRUE(dibuja(w, "97%"));
        EXPECT_TRUE(dibuja(w, "64%"));
        EXPECT_FALSE(dibuja(w, "0%"));
        EXPECT_EQ(w.estado().usage, cifras);
    }
    // With no figures before it, it is the message where the bars go.
    prueba::ServidorHttps servidor({.cuerpo = "{}"});
    WidgetUso w(casa.servicios(servidor));
    ASSERT_TRUE(esperar([&] { return w.estado().error && !w.estado().cargando; }, 10s));
    EXPECT_EQ(w.vista().mensaje, textos::SIN_DATOS);
    EXPECT_TRUE(w.vista().barras.empty());
    EXPECT_TRUE(dibuja(w, textos::ESTADO_ERROR));
    EXPECT_FALSE(dibuja(w, textos::VIVO));
    EXPECT_FALSE(dibuja(w, textos::SESION));
}

} // namespace
} // namespace tessaro

#endif
