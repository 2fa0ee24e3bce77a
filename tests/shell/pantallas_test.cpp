#include "shell/pantallas.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The areas are the screens less their panels, as Qt gives them.
TEST(Pantallas, LaPosicionInicialQuedaA24DelBordeDerechoYDeArriba) {
    EXPECT_EQ(posicion_inicial(QRect(0, 0, 1920, 1080)), QPoint(1536, 24)) << "no panel";
    EXPECT_EQ(posicion_inicial(QRect(1920, -200, 1280, 1024)), QPoint(2816, -176));
    EXPECT_EQ(posicion_inicial(QRect(0, 40, 1920, 1040)), QPoint(1536, 64)) << "a top panel";
    EXPECT_EQ(posicion_inicial(QRect(0, 0, 1872, 1080)), QPoint(1488, 24)) << "a right one";
    EXPECT_EQ(posicion_inicial(QRect(64, 0, 1856, 1080)), QPoint(1536, 24)) << "a left one";
}

TEST(Pantallas, ElTituloSeVeMientrasAlgoDeElCaeEnUnaPantalla) {
    const QList<QRect> dos{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Caso {
        QPoint esquina;
        bool visto;
    };
    const Caso casos[] = {
        {{1536, 24}, true},    // where it starts
        {{-359, 0}, true},     // one column left on the first screen
        {{-360, 0}, false},    // wholly to the left
        {{0, -51}, true},      // one row of the title left
        {{0, -52}, false},     // the title above the screen, the bars below it do not count
        {{3199, 1023}, true},  // the last pixel of the second screen
        {{2000, 1024}, false}, // below the shorter screen
        {{100, 1080}, false},  // below the first
        {{-5000, -5000}, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(a_la_vista(area_de_titulo(c.esquina), dos), c.visto)
            << c.esquina.x() << "," << c.esquina.y();
    EXPECT_FALSE(a_la_vista(area_de_titulo({0, 0}), {})) << "no screen at all";
    // Under a 40-pixel panel along the top: lost once no row of the title shows below it.
    const QList<QRect> bajo_panel{QRect(0, 40, 1920, 1040)};
    EXPECT_TRUE(a_la_vista(area_de_titulo({1536, -11}), bajo_panel));
    EXPECT_FALSE(a_la_vista(area_de_titulo({1536, -12}), bajo_panel));
    EXPECT_FALSE(a_la_vista(area_de_titulo({1536, 0}), {QRect(0, 52, 1920, 1028)}));
}

} // namespace
} // namespace tessaro
