#include "platform/plataforma.h"
#include "shell/proceso.h"
#include "support/ajeno.h"
#include "support/servidor_https.h"

#include <QFile>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A window of the test's own, shown and asked for the focus, as the program the user works in.
struct Propia : QWidget {
    Propia() {
        setGeometry(100, 100, 200, 100);
        show();
        activateWindow();
    }
};

// A copy that cannot run: it fails, and says why in one line.
void falla_y_dice(const Entorno& entorno, const char* porque) {
    const QString salida = QString::fromStdString((entorno.casa.ruta() / "salida").string());
    Copia copia(entorno, TESSARO_PROGRAMA, {}, salida);
    EXPECT_EQ(copia.fin(), 1);
    QFile impreso(salida);
    ASSERT_TRUE(impreso.open(QIODevice::ReadOnly));
    const QByteArray texto = impreso.readAll();
    EXPECT_EQ(texto.count('\n'), 1) << texto.toStdString();
    EXPECT_TRUE(texto.contains(porque)) << texto.toStdString();
}

// Another program's socket on the port that the lock once was, as any outgoing connection's
// own end may be: bound there, an open connection, one closed a moment ago (TIME_WAIT).
class PuertoAjeno : public prueba::ConAjeno {};

// As a shortcut of the desktop starts it while the user works in another window: the card
// starts whatever holds that port, the second copy ends at once and in silence, and the first
// takes the focus.
TEST_P(PuertoAjeno, LaTarjetaArrancaYUnaSegundaCopiaSaleEnSilencioYLaTrae) {
    Entorno entorno;
    Copia primera(entorno);
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty()) << "no card";
    Propia propio;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&propio));
    const QString salida = QString::fromStdString((entorno.casa.ruta() / "salida").string());
    Copia segunda(entorno, TESSARO_PROGRAMA, {}, salida);
    EXPECT_EQ(segunda.fin(), 0);
    QFile impreso(salida);
    ASSERT_TRUE(impreso.open(QIODevice::ReadOnly));
    EXPECT_EQ(impreso.readAll(), "");
    EXPECT_TRUE(esperar([&] { return salida_de("xdotool", {"getwindowfocus"}) == ventana; }))
        << "the card never took the focus";
    EXPECT_EQ(tarjetas_visibles(), QStringList{ventana});
    EXPECT_TRUE(primera.viva());
    EXPECT_FALSE(salida_de("xprop", {"-id", ventana, "_NET_WM_ICON"}).contains("not found"))
        << "the icon beside the program";
    pulsar_escape(ventana);
    EXPECT_EQ(primera.fin(), 0);
    EXPECT_TRUE(tarjetas_visibles().isEmpty());
}

const prueba::CasoAjeno CASOS_PUERTO[] = {prueba::LIBRE, prueba::ATADO, prueba::ABIERTA,
                                          prueba::EN_TIME_WAIT};

INSTANTIATE_TEST_SUITE_P(Casos, PuertoAjeno, ::testing::ValuesIn(CASOS_PUERTO),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Started from a console with no desktop: one line that says why, and a failure status
// instead of Qt's abort.
TEST(Proceso, SinEscritorioLoDiceEnUnaLineaYFalla) {
    Entorno entorno;
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        entorno.mas.insert(v, "");
    falla_y_dice(entorno, "desktop session");
}

// A caller on the lock that never hangs up is hung up on, and leaves the lock free when the
// card ends.
TEST(Proceso, UnaLlamadaQueNoCuelgaNoRetieneElCandado) {
    Entorno entorno;
    Copia primera(entorno);
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    QProcess llamada;
    llamada.start("python3", {"-c",
                              "import socket, sys\n"
                              "s = socket.socket(socket.AF_UNIX)\n"
                              "s.connect('\\0' + sys.argv[1])\n"
                              "s.recv(1)\n",
                              plataforma::NOMBRE_CANDADO});
    EXPECT_TRUE(llamada.waitForFinished(10000)) << "the card never hung up";
    EXPECT_EQ(llamada.exitCode(), 0) << "no card to call";
    pulsar_escape(ventana);
    EXPECT_EQ(primera.fin(), 0);
    Copia segunda(entorno);
    const QString otra = esperar_tarjeta();
    ASSERT_FALSE(otra.isEmpty()) << "the lock stayed taken";
    pulsar_escape(otra);
    EXPECT_EQ(segunda.fin(), 0);
}

// A stranger's knock on the port that the lock once was neither hangs, nor raises the card.
TEST(Proceso, UnaLlamadaAlPuertoNiCuelgaNiTraeLaTarjeta) {
    Entorno entorno;
    Copia primera(entorno);
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    Propia propio;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&propio));
    const QString mio = salida_de("xdotool", {"getwindowfocus"});
    QProcess llamada;
    llamada.start("python3",
                  {"-c",
                   "import socket, sys\n"
                   "try:\n"
                   "    socket.create_connection(('127.0.0.1', int(sys.argv[1]))).recv(1)\n"
                   "except OSError:\n"
                   "    pass\n",
                   QString::number(prueba::PUERTO_AJENO)});
    EXPECT_TRUE(llamada.waitForFinished(10000)) << "the knock hung";
    // Longer than a knock takes to bring the card forward.
    esperar([] { return false; }, std::chrono::seconds(2));
    EXPECT_EQ(salida_de("xdotool", {"getwindowfocus"}), mio) << "the card came forward";
    EXPECT_TRUE(primera.viva());
    pulsar_escape(ventana);
    EXPECT_EQ(primera.fin(), 0);
}

// Held by a program that is no card, the lock answers no knock: the card says so in one line
// and fails, rather than end in silence.
TEST(Proceso, UnCandadoAjenoLoDiceEnUnaLineaYFalla) {
    QProcess otro;
    otro.start("python3", {"-c",
                           "import socket, sys, time\n"
                           "s = socket.socket(socket.AF_UNIX)\n"
                           "s.bind('\\0' + sys.argv[1])\n"
                           "print('listo', flush=True)\n"
                           "time.sleep(30)\n",
                           plataforma::NOMBRE_CANDADO});
    ASSERT_TRUE(otro.waitForReadyRead(10000));
    falla_y_dice(Entorno{}, "one-copy lock");
    EXPECT_TRUE(tarjetas_visibles().isEmpty());
    otro.kill();
    otro.waitForFinished();
}

TEST(Proceso, TrasMatarLaPrimeraOtraArrancaEnSeguida) {
    Entorno entorno;
    Copia primera(entorno);
    ASSERT_FALSE(esperar_tarjeta().isEmpty());
    primera.matar();
    Copia segunda(entorno);
    ASSERT_FALSE(esperar_tarjeta().isEmpty());
    // The close glyph lies just left of x = 346 and below y = 12 inside the card.
    salida_de("xdotool", {"mousemove", "--sync", "1876", "44", "click", "1"});
    EXPECT_EQ(segunda.fin(), 0);
}

TEST(Proceso, UnaRenovacionEnCursoNoRetieneElCandado) {
    Entorno entorno;
    const auto pid = entorno.casa.ruta() / "claude.pid";
    entorno.casa.escribir("bin/claude", "#!/bin/sh\necho $$ > \"$HOME/claude.pid.tmp\"\n"
                                        "mv \"$HOME/claude.pid.tmp\" \"$HOME/claude.pid\"\n"
                                        "exec sleep 30\n");
    std::filesystem::permissions(entorno.casa.ruta() / "bin/claude",
                                 std::filesystem::perms::owner_all);
    Copia primera(entorno);
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    // The TOKEN button lies just left of x = 302 and below y = 15 inside the card.
    salida_de("xdotool", {"mousemove", "--sync", "1826", "45", "click", "1"});
    ASSERT_TRUE(esperar([&] { return std::filesystem::exists(pid); }, std::chrono::seconds(10)));
    pulsar_escape(ventana);
    EXPECT_EQ(primera.fin(), 0);
    Copia segunda(entorno);
    const QString otra = esperar_tarjeta();
    EXPECT_FALSE(otra.isEmpty());
    pulsar_escape(otra);
    EXPECT_EQ(segunda.fin(), 0);
    int claude = 0;
    std::ifstream(pid) >> claude;
    if (claude > 0)
        kill(claude, SIGKILL);
}

// The service answers an expired token with 429; the card reads the stored expiry instead,
// renews once, and the renewed token gets the figures.
TEST(Proceso, UnTokenCaducadoSeRenuevaSinPreguntarAlServicio) {
    prueba::ServidorHttps servidor({.estado = 200, .cuerpo = R"({"five_hour":{"utilization":5}})"});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json",
                          R"({"claudeAiOauth": {"accessToken": "viejo", "expiresAt": 1000}})");
    // Its release is not told: the card then runs it once more to renew.
    entorno.casa.escribir("bin/claude", R"(#!/bin/sh
[ "$1" = --version ] && exit 0
echo x >> "$HOME/renovaciones"
printf '{"claudeAiOauth": {"accessToken": "nuevo"}}' > "$HOME/.claude/.credentials.json"
)");
    std::filesystem::permissions(entorno.casa.ruta() / "bin/claude",
                                 std::filesystem::perms::owner_all);
    Copia copia(entorno, TESSARO_PRUEBA,
                {QString::fromStdString(servidor.url()), QString::fromStdString(servidor.ca())});
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    ASSERT_TRUE(esperar([&] { return !servidor.peticiones().empty(); }, std::chrono::seconds(10)));
    dejar_correr();
    const auto peticiones = servidor.peticiones();
    ASSERT_EQ(peticiones.size(), 1u) << "the expired token is never sent";
    EXPECT_NE(peticiones[0]["headers"].dump().find("Bearer nuevo"), std::string::npos);
    std::ifstream renovaciones(entorno.casa.ruta() / "renovaciones");
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(renovaciones), {}, 'x'), 1);
    pulsar_escape(ventana);
    EXPECT_EQ(copia.fin(), 0);
}

// The CLI keeps its files where CLAUDE_CONFIG_DIR says, and so does the card read them; an
// empty one says nothing.
TEST(Proceso, LasCredencialesDondeLasGuardaLaCli) {
    prueba::ServidorHttps servidor({.cuerpo = R"({"five_hour":{"utilization":5}})"});
    for (const bool con_carpeta : {true, false}) {
        SCOPED_TRACE(con_carpeta ? "CLAUDE_CONFIG_DIR set" : "CLAUDE_CONFIG_DIR empty");
        Entorno entorno;
        const auto carpeta = entorno.casa.ruta() / "cuenta dos";
        entorno.casa.escribir("cuenta dos/.credentials.json",
                              R"({"claudeAiOauth": {"accessToken": "de_la_carpeta"}})");
        if (!con_carpeta)
            entorno.casa.escribir(".claude/.credentials.json",
                                  R"({"claudeAiOauth": {"accessToken": "de_casa"}})");
        entorno.mas.insert("CLAUDE_CONFIG_DIR",
                           con_carpeta ? QString::fromStdString(carpeta.string()) : "");
        const std::size_t antes = servidor.peticiones().size();
        Copia copia(
            entorno, TESSARO_PRUEBA,
            {QString::fromStdString(servidor.url()), QString::fromStdString(servidor.ca())});
        const QString ventana = esperar_tarjeta();
        ASSERT_FALSE(ventana.isEmpty());
        ASSERT_TRUE(esperar([&] { return servidor.peticiones().size() > antes; },
                            std::chrono::seconds(10)));
        const std::string cabeceras = servidor.peticiones()[antes]["headers"].dump();
        EXPECT_NE(cabeceras.find(con_carpeta ? "Bearer de_la_carpeta" : "Bearer de_casa"),
                  std::string::npos);
        pulsar_escape(ventana);
        EXPECT_EQ(copia.fin(), 0);
    }
}

TEST(Proceso, CerrarConUnaConsultaAtascadaTerminaEnSeguida) {
    prueba::ServidorHttps servidor({.modo = "stall-after-request"});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json",
                          R"({"claudeAiOauth": {"accessToken": "prueba"}})");
    Copia copia(entorno, TESSARO_PRUEBA,
                {QString::fromStdString(servidor.url()), QString::fromStdString(servidor.ca())});
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    ASSERT_TRUE(esperar([&] { return !servidor.peticiones().empty(); }, std::chrono::seconds(10)));
    pulsar_escape(ventana);
    // Well below the 15 s the query would wait for its answer, and loose enough for a busy machine.
    EXPECT_EQ(copia.fin(8000), 0);
}

// The wall clock jumps 3 h ahead while the steady clock goes on, as after a sleep: the card
// asks again within seconds rather than at its next minute.
TEST(Proceso, TrasUnSaltoDelRelojDeParedLaTarjetaPreguntaEnSeguida) {
    prueba::ServidorHttps servidor({.cuerpo = R"({"five_hour":{"utilization":5}})"});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json",
                          R"({"claudeAiOauth": {"accessToken": "prueba"}})");
    entorno.casa.escribir("desfase", "+0");
    entorno.mas.insert("LD_PRELOAD", TESSARO_FAKETIME);
    entorno.mas.insert("FAKETIME_TIMESTAMP_FILE",
                       QString::fromStdString((entorno.casa.ruta() / "desfase").string()));
    entorno.mas.insert("FAKETIME_CACHE_DURATION", "1");
    entorno.mas.insert("DONT_FAKE_MONOTONIC", "1");
    // Under AddressSanitizer its runtime would otherwise insist on being loaded first.
    entorno.mas.insert("ASAN_OPTIONS",
                       qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    Copia copia(entorno, TESSARO_PRUEBA,
                {QString::fromStdString(servidor.url()), QString::fromStdString(servidor.ca())});
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    ASSERT_TRUE(
        esperar([&] { return servidor.peticiones().size() == 1; }, std::chrono::seconds(10)));
    esperar([] { return false; }, std::chrono::seconds(2));
    entorno.casa.escribir("desfase", "+3h");
    EXPECT_TRUE(
        esperar([&] { return servidor.peticiones().size() == 2; }, std::chrono::seconds(10)))
        << "the next query would otherwise come a minute after the first";
    pulsar_escape(ventana);
    EXPECT_EQ(copia.fin(), 0);
}

} // namespace
} // namespace tessaro
