#include "shell/partes.h"
#include "support/guion.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// These tests run on the offscreen platform, which offers neither per-pixel alpha nor
// window shapes: the card falls back to a plain rectangle.
TEST(SinEsquinas, LaTarjetaEsUnRectanguloDelColorDelCuerpo) {
    Tarjeta t;
    EXPECT_FALSE(t.w->ventana().rounded);
    EXPECT_FALSE(t.root.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(t.root.mask().isEmpty());
    EXPECT_EQ(t.root.palette().color(QPalette::Window), QColor(0x0C, 0x21, 0x38));
    EXPECT_TRUE(lienzo(*t.w)->autoFillBackground());
    EXPECT_EQ(lienzo(*t.w)->palette().color(QPalette::Window), QColor(0x0C, 0x21, 0x38));
}

} // namespace
} // namespace tessaro
