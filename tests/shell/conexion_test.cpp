// The whole card against the local HTTPS server (POSIX: the server is a python3 child), its
// clock stepped by hand: a connection that dies while kept does not reach the card.
#ifndef _WIN32

#include "support/carpeta_temporal.h"
#include "support/guion.h"
#include "support/servidor_https.h"
#include "usage/texto.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// The second query goes out on the connection the first one kept, and the server, as after a
// network change, never answers it there: within the default wait and one new connection the
// card shows the figures, and no failure.
TEST(Conexion, UnaConexionGuardadaMuertaNoLlegaALaTarjeta) {
    prueba::CarpetaTemporal casa;
    const std::string credenciales = texto_utf8(casa.escribir(
        ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":"prueba"}})"));
    prueba::ServidorHttps servidor(
        {.modo = "stall-after-first", .cuerpo = documento(2).dump(), .mantener = 100});
    const OpcionesConsulta opciones{
        .url = servidor.url(), .ca_file = servidor.ca(), .cred_path = credenciales};
    WidgetUso w(Servicios{[opciones, conexion = std::make_shared<Conexion>()] {
                              return consultar_uso(*conexion, opciones);
                          },
                          [](bool) { return Renovacion::fallida; }, false});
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

} // namespace
} // namespace tessaro

#endif
