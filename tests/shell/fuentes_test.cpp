#include "support/carpeta_temporal.h"
#include "support/guion.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The set of installed families is read once per process, so each case runs this test in
// a child process of its own, with the families that the case installs.
TEST(Fuentes, EnUnProcesoHijo) {
    const QByteArray esperadas = qgetenv("TESSARO_FUENTES_ESPERADAS");
    if (esperadas.isEmpty())
        GTEST_SKIP() << "run by Fuentes.SegunLasFamiliasInstaladas";
    Tarjeta t;
    EXPECT_EQ(t.w->f_ui + "|" + t.w->f_mono, esperadas.toStdString());
}

// A font set in which fontconfig gives DejaVu's faces the names of the preferred families.
std::string configuracion(const prueba::CarpetaTemporal& carpeta, bool segoe, bool consolas) {
    std::string xml = "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                      carpeta.ruta().string() + "</cachedir>";
    auto renombrar = [&](const char* de, const char* a) {
        xml += std::string("<match target=\"scan\"><test name=\"family\"><string>") + de +
               "</string></test><edit name=\"family\" mode=\"assign\"><string>" + a +
               "</string></edit></match>";
    };
    if (segoe)
        renombrar("DejaVu Sans", "Segoe UI");
    if (consolas)
        renombrar("DejaVu Sans Mono", "Consolas");
    return carpeta.escribir("fonts.conf", xml + "</fontconfig>").string();
}

TEST(Fuentes, SegunLasFamiliasInstaladas) {
    struct Caso {
        bool segoe, consolas;
        const char* esperadas;
    };
    const Caso casos[] = {{true, true, "Segoe UI|Consolas"},
                          {false, true, "Arial|Consolas"},
                          {true, false, "Segoe UI|Courier"},
                          {false, false, "Arial|Courier"}};
    for (const Caso& c : casos) {
        prueba::CarpetaTemporal carpeta;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("FONTCONFIG_FILE",
                       QString::fromStdString(configuracion(carpeta, c.segoe, c.consolas)));
        entorno.insert("TESSARO_FUENTES_ESPERADAS", c.esperadas);
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess hijo;
        hijo.setProcessEnvironment(entorno);
        hijo.start(QCoreApplication::applicationFilePath(),
                   {"--gtest_filter=Fuentes.EnUnProcesoHijo"});
        ASSERT_TRUE(hijo.waitForFinished(20000));
        EXPECT_EQ(hijo.exitCode(), 0) << c.esperadas << "\n"
                                      << hijo.readAllStandardOutput().toStdString();
    }
}

} // namespace
} // namespace tessaro
