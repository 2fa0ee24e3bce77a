// The card against a service that throttles it, on a clock sixty times as fast as the real one:
// the service's half hour passes in half a minute of the test.

#include "shell/proceso.h"
#include "support/servidor_https.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

namespace tessaro {
namespace {

using namespace std::chrono;
constexpr int RAPIDEZ = 60;

// Real time for `s` seconds of the card's clock.
milliseconds reales(int s) {
    return milliseconds(s * 1000 / RAPIDEZ);
}

// Time enough for `s` seconds of the card's steps in a slow build on a busy machine: each step
// takes a second of the card's clock and the step's own run time.
milliseconds holgura(int s) {
    return 4 * reales(s) + 10s;
}

// The test program, which prints the texts drawn on the card when asked.
class Lectora {
public:
    Lectora(const Entorno& entorno, const prueba::ServidorHttps& servidor) {
        p_.setProcessEnvironment(entorno.variables());
        p_.start(TESSARO_PRUEBA, {"--mandos", QString::fromStdString(servidor.url()),
                                  QString::fromStdString(servidor.ca())});
    }
    ~Lectora() {
        p_.kill();
        p_.waitForFinished();
    }
    // The card's texts on one line; empty while there is no card to read.
    QString leer() {
        p_.write("leer\n");
        const auto fin = steady_clock::now() + 2s;
        while (steady_clock::now() < fin) {
            while (p_.canReadLine()) {
                const QString linea = QString::fromUtf8(p_.readLine());
                if (linea.startsWith("textos"))
                    return linea.trimmed();
            }
            p_.waitForReadyRead(100);
        }
        return {};
    }
    // Closes the card as the Escape key does; its exit status, or -1.
    int cerrar() {
        p_.write("escape\n");
        if (!p_.waitForFinished(10000) || p_.exitStatus() != QProcess::NormalExit)
            return -1;
        return p_.exitCode();
    }

private:
    QProcess p_;
};

// Polls `cond` every 20 ms, leaving the processor to the card.
template <class F> bool vigilar(F cond, milliseconds limite) {
    const auto fin = steady_clock::now() + limite;
    while (!cond()) {
        if (steady_clock::now() > fin)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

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
    entorno.mas.insert("LD_PRELOAD", TESSARO_FAKETIME);
    entorno.mas.insert("FAKETIME", "+0 x" + QString::number(RAPIDEZ));
    // Under AddressSanitizer its runtime would otherwise insist on being loaded first.
    entorno.mas.insert("ASAN_OPTIONS",
                       qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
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
