// The card against a service that throttles it, on a clock sixty times as fast as the real one:
// the service's half hour passes in half a minute of the test.

#include "shell/reloj_rapido.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;

// The seconds that the footer's countdown shows, or -1 when it shows minutes.
int segundos_en_pie(const QString& textos) {
    const auto m = QRegularExpression("\\| ↻ (\\d+)s \\|").match(textos);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(Limite, UnaEsperaLargaSeDiceEnMinutosYLuegoSePreguntaCadaCincoMinutos) {
    const nlohmann::json exito = {{"status", 200}};
    prueba::ServidorHttps servidor(
        {.cuerpo = R"({"five_hour":{"utilization":5}})",
         .respuestas = {
             exito, {{"status", 429}, {"body", ""}, {"headers", {"Retry-After: 1800"}}}, exito}});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json",
                          R"({"claudeAiOauth": {"accessToken": "prueba"}})");
    a_sesenta(entorno);
    Lectora tarjeta(entorno, servidor);
    auto peticiones = [&] { return servidor.peticiones().size(); };

    ASSERT_TRUE(vigilar([&] { return peticiones() == 2; }, 20s)) << "a success, then the 429";
    const auto limitada = steady_clock::now();
    QString textos;
    EXPECT_TRUE(vigilar(
        [&] {
            textos = tarjeta.leer();
            return textos.contains("⚠ Rate limit (429). Espera 30 min.");
        },
        5s))
        << textos.toStdString();
    EXPECT_TRUE(textos.contains("| ↻ 30min |")) << textos.toStdString();
    for (const char* despues : {"| ↻ 29min |", "| ↻ 28min |"})
        EXPECT_TRUE(vigilar([&] { return tarjeta.leer().contains(despues); }, holgura(60)))
            << despues;

    ASSERT_TRUE(vigilar([&] { return peticiones() == 3; }, holgura(1800)));
    const auto respondida = steady_clock::now();
    EXPECT_GE(respondida - limitada, reales(1800) - 500ms) << "no request during the wait";
    vigilar([&] { return segundos_en_pie(textos = tarjeta.leer()) > 0; }, 5s);
    EXPECT_GT(segundos_en_pie(textos), 60) << textos.toStdString();

    ASSERT_TRUE(vigilar([&] { return peticiones() == 4; }, holgura(300)));
    EXPECT_GE(steady_clock::now() - respondida, reales(300) - 500ms)
        << "the next request comes 300 s after the success, not 60 s";
    EXPECT_EQ(tarjeta.cerrar(), 0);
}

} // namespace
} // namespace tessaro
