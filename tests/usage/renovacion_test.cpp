#include "platform/apoyo.h"
#include "platform/plataforma.h"
#include "support/carpeta_temporal.h"
#include "usage/renovacion.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using apoyo::ruta;
namespace fs = std::filesystem;

// The CLI is the test helper under the name `claude`, first on the search path; the file
// `modo` beside it says how it ends. Without a mode there is no `claude` to be found.
struct CasoRenovar {
    const char* nombre;
    const char* modo;
    std::chrono::milliseconds limite;
    bool esperado;
};

const CasoRenovar CASOS[] = {
    {"acaba_bien", "0", 10s, true},
    {"acaba_mal", "1", 10s, false},
    {"no_acaba_a_tiempo", "dormir", 1s, false},
    {"no_esta", nullptr, 10s, false},
};

void PrintTo(const CasoRenovar& c, std::ostream* os) {
    *os << c.nombre;
}

class Renovar : public ::testing::TestWithParam<CasoRenovar> {
protected:
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path& dir = carpeta.ruta();
    std::optional<std::string> path_antes = apoyo::variable("PATH");

    ~Renovar() override { apoyo::poner_variable("PATH", path_antes); }
};

TEST_P(Renovar, EsCiertoSoloSiLaOrdenAcabaConCero) {
    const auto& c = GetParam();
    std::string path = apoyo::texto(dir);
    if (c.modo) {
        fs::copy_file(ruta(tessaro::plataforma::carpeta_programa()) / apoyo::AYUDANTE,
                      dir / (std::string("claude") + apoyo::EXE));
        apoyo::escribir(dir / "modo", c.modo);
        path += apoyo::SEPARADOR_PATH + path_antes.value_or("");
    }
    apoyo::poner_variable("PATH", path);

    EXPECT_EQ(tessaro::renovar_token_cmd(tessaro::COMANDO_RENOVAR, c.limite), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, Renovar, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
