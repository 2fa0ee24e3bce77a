#include "platform/escritorio.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nombre;
    const char* qt_qpa_platform; // null: unset
    const char* display;
    const char* wayland_display;
    std::optional<std::string> esperada;
    bool escritorio; // whether Qt has a desktop to start on
};

const Caso CASOS[] = {
    {"nada", nullptr, nullptr, nullptr, {}, false},
    {"solo_x", nullptr, ":0", nullptr, "xcb;wayland", true},
    {"x_remota", nullptr, "localhost:10.0", nullptr, "xcb;wayland", true},
    {"solo_wayland", nullptr, nullptr, "wayland-0", {}, true},
    {"x_y_wayland", nullptr, ":0", "wayland-0", "xcb;wayland", true},
    {"elegida_wayland_con_x", "wayland", ":0", nullptr, {}, true},
    {"elegida_xcb_sin_x", "xcb", nullptr, nullptr, {}, true},
    {"elegida_lista", "wayland;xcb", ":1", nullptr, {}, true},
    {"elegida_offscreen_sin_nada", "offscreen", nullptr, nullptr, {}, true},
    {"elegida_vacia_es_ninguna", "", ":0", nullptr, "xcb;wayland", true},
    {"todo_vacio_es_nada", "", "", "", {}, false},
};

// gtest finds this overload by argument-dependent lookup and prints the case's name instead of its
// raw bytes.
void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

class PlataformaQt : public ::testing::TestWithParam<Caso> {};

TEST_P(PlataformaQt, LaDelUsuarioSeRespetaYConServidorXPrimeroX11) {
    const Caso& c = GetParam();
    EXPECT_EQ(tessaro::plataforma::plataforma_qt(c.qt_qpa_platform, c.display), c.esperada);
    EXPECT_EQ(tessaro::plataforma::hay_escritorio(c.qt_qpa_platform, c.display, c.wayland_display),
              c.escritorio);
}

INSTANTIATE_TEST_SUITE_P(Casos, PlataformaQt, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
