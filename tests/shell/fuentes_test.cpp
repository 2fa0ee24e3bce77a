/*
 * Runs a helper process once for each mix of present and missing preferred families and compares
 * the pair it prints. Each case writes its own fontconfig file into a temporary folder and passes
 * it through the environment, so fonts installed beyond DejaVu do not affect the result.
 */
#include "support/carpeta_temporal.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A font set in which fontconfig gives DejaVu's faces the names of the preferred families.
std::string configuracion(const prueba::CarpetaTemporal& carpeta, bool segoe, bool consolas) {
    // Names edited at scan time are stored in fontconfig's cache, so the cache lives in the case's
    // own folder; a shared one could carry names from one case into another.
    std::string xml = "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
                      carpeta.ruta().string() + "</cachedir>";
    auto renombrar = [&](const char* de, const char* a) {
        xml += std::string("<match target=\"scan\"><test name=\"family\"><string>") + de +
               "</string></test><edit name=\"family\" mode=\"assign\"><string>" + a +
               "</string></edit></match>";
    };
    // Without a rename the faces keep their DejaVu name: {false, true} leaves Segoe UI missing,
    // and the child must print "Arial|Consolas".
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
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess hijo;
        hijo.setProcessEnvironment(entorno);
        // The set of installed families is read once per process.
        hijo.start(TESSARO_FUENTES, {});
        ASSERT_TRUE(hijo.waitForFinished(20000));
        EXPECT_EQ(hijo.readAllStandardOutput().trimmed().toStdString(), c.esperadas);
    }
}

} // namespace
} // namespace tessaro
