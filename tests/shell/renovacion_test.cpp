// An expired token whose renewals fail, as when the network is not back yet, on the fast
// clock: past its two renewals in a row the card tries again at its slower pace, and once the
// CLI can renew, the card is live again with nobody's help.

#include "shell/reloj_rapido.h"
#include "textos.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;

// The real moment of each run of the stand-in CLI's prompt, from its log of nanoseconds.
std::vector<nanoseconds> intentos(const std::filesystem::path& registro) {
    std::vector<nanoseconds> lista;
    std::ifstream archivo(registro);
    for (long long ns = 0; archivo >> ns;)
        lista.emplace_back(ns);
    return lista;
}

QString q(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// Card time for a real span: its wall clock runs sixty times as fast, whatever the load.
double minutos_de_tarjeta(nanoseconds real) {
    return duration<double>(real).count() * RAPIDEZ / 60;
}

TEST(RitmoLento, TrasDosRenovacionesFallidasLaTarjetaRenuevaSola) {
    prueba::ServidorHttps servidor({.cuerpo = R"({"five_hour":{"utilization":5}})"});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json",
                          R"({"claudeAiOauth": {"accessToken": "viejo", "expiresAt": 1000}})");
    // Its release is not told, so the card runs its prompt, which fails twice and then renews.
    // Each run logs the real time, outside the fast clock.
    const auto claude = entorno.casa.escribir("bin/claude", R"sh(#!/bin/sh
[ "$1" = --version ] && exit 0
env -u LD_PRELOAD date +%s%N >> "$HOME/intentos"
[ "$(wc -l < "$HOME/intentos")" -le 2 ] && exit 1
printf '{"claudeAiOauth": {"accessToken": "nuevo"}}' > "$HOME/.claude/.credentials.json"
)sh");
    std::filesystem::permissions(claude, std::filesystem::perms::owner_all);
    const auto registro = entorno.casa.ruta() / "intentos";
    a_sesenta(entorno);
    Lectora tarjeta(entorno, servidor);

    ASSERT_TRUE(vigilar([&] { return intentos(registro).size() == 2; }, 20s));
    QString textos;
    EXPECT_TRUE(
        vigilar([&] { return (textos = tarjeta.leer()).contains(q(textos::TOKEN_VENCIDO)); }, 5s))
        << textos.toStdString();
    EXPECT_TRUE(servidor.peticiones().empty()) << "the expired token is never sent";

    ASSERT_TRUE(vigilar([&] { return intentos(registro).size() == 3; }, holgura(15 * 60)))
        << "no renewal after the two in a row";
    EXPECT_TRUE(vigilar(
        [&] {
            textos = tarjeta.leer();
            return textos.contains(q(textos::VIVO)) && textos.contains("5%");
        },
        5s))
        << textos.toStdString();
    EXPECT_FALSE(textos.contains(q(textos::AVISO))) << textos.toStdString();
    const auto peticiones = servidor.peticiones();
    ASSERT_FALSE(peticiones.empty());
    EXPECT_NE(peticiones[0]["headers"].dump().find("Bearer nuevo"), std::string::npos);

    // Two card minutes more: the success ends the renewals.
    std::this_thread::sleep_for(reales(120));
    const auto t = intentos(registro);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_LT(minutos_de_tarjeta(t[1] - t[0]), 1) << "the two in a row";
    const double lento = minutos_de_tarjeta(t[2] - t[1]);
    EXPECT_GE(lento, 10) << "never two within 10 minutes past the two in a row";
    // 15 minutes of the card's steps, which a busy machine slows a little against its clock.
    EXPECT_LE(lento, 15 * 1.25) << "within 15 minutes of the second";
    std::printf("renewals at card minutes 0, %.2f, %.2f\n", minutos_de_tarjeta(t[1] - t[0]),
                minutos_de_tarjeta(t[2] - t[0]));
    EXPECT_EQ(tarjeta.cerrar(), 0);
}

} // namespace
} // namespace tessaro
