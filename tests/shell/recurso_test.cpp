/*
 * Checks where the icon file is looked up, and that a window takes an icon only from a readable
 * image file.
 */
#include "platform/plataforma.h"
#include "shell/recurso.h"
#include "support/carpeta_temporal.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(Recurso, ElIconoSeBuscaJuntoAlPrograma) {
    EXPECT_EQ(_ruta_recurso("icono.ico"), plataforma::carpeta_programa() + "/icono.ico");
}

TEST(Recurso, CualquierFalloDelIconoDejaElDeSiempre) {
    prueba::CarpetaTemporal carpeta;
    carpeta.escribir("texto.ico", "no es un icono");
    std::filesystem::create_directory(carpeta.ruta() / "carpeta.ico");
    const std::string icono = TESSARO_TEST_DIR "/../resources/icono.ico";
    const std::pair<std::string, bool> casos[] = {
        {icono, true},
        {(carpeta.ruta() / "no_esta.ico").string(), false},
        {(carpeta.ruta() / "texto.ico").string(), false},
        {(carpeta.ruta() / "carpeta.ico").string(), false},
        {"", false},
    };
    for (const auto& [ruta, puesto] : casos) {
        QWidget ventana;
        poner_icono(ventana, ruta);
        // windowIcon() can fall back to the application's icon, so the attribute is what tells
        // whether this window got its own.
        EXPECT_EQ(ventana.testAttribute(Qt::WA_SetWindowIcon), puesto) << ruta;
        if (puesto) {
            // A QIcon made from a path can be non-null without a decodable image; a size shows
            // that one was read.
            EXPECT_FALSE(ventana.windowIcon().availableSizes().isEmpty());
        }
    }
}

} // namespace
} // namespace tessaro
