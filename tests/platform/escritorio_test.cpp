/*
 * Table test of plataforma_qt: each row gives the two environment values as plain strings, null
 * when unset, and the platform list the function must return for them.
 */
#include "platform/escritorio.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nombre;
    const char* qt_qpa_platform; // null: unset
    const char* display;
    // No value means that nothing is to be set, because the user already chose or because no X
    // display is named. An empty string counts as unset in both inputs.
    std::optional<std::string> esperada;
};

const Caso CASOS[] = {
    {"nada", nullptr, nullptr, {}},
    {"solo_x", nullptr, ":0", "xcb;wayland"},
    {"x_remota", nullptr, "localhost:10.0", "xcb;wayland"},
    {"elegida_wayland_con_x", "wayland", ":0", {}},
    {"elegida_xcb_sin_x", "xcb", nullptr, {}},
    {"elegida_lista", "wayland;xcb", ":1", {}},
    {"elegida_offscreen", "offscreen", ":0", {}},
    {"elegida_vacia_es_ninguna", "", ":0", "xcb;wayland"},
    {"display_vacio_no_es_servidor", nullptr, "", {}},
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
}

INSTANTIATE_TEST_SUITE_P(Casos, PlataformaQt, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
