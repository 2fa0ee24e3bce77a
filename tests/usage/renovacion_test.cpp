#include "platform/apoyo.h"
#include "platform/plataforma.h"
#include "support/carpeta_temporal.h"
#include "usage/renovacion.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using apoyo::ruta;
using tessaro::Desenlace;
using tessaro::LecturaToken;
using tessaro::Renovacion;
namespace fs = std::filesystem;

const auto AHORA = std::chrono::sys_days{std::chrono::March / 1 / 2025} + 9h;

double ms(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

LecturaToken token(const char* valor, std::optional<double> vence = std::nullopt) {
    return tessaro::Token{valor, vence};
}

const LecturaToken SIN_TOKEN = tessaro::SinToken{};
// What the file reads as once the CLI has emptied it after a refused refresh token.
const LecturaToken BORRADO = SIN_TOKEN;
const LecturaToken VIEJO_VENCIDO = token("viejo", ms(AHORA - 1h));
const LecturaToken VIEJO_CASI = token("viejo", ms(AHORA + 2min));
const LecturaToken VIEJO_VIGENTE = token("viejo", ms(AHORA + 8h));
const LecturaToken VIEJO_SIN_FECHA = token("viejo");
const LecturaToken ROTO = tessaro::FalloLectura{"Credentials: invalid JSON"};

struct CasoJuicio {
    const char* nombre;
    LecturaToken antes, despues;
    std::optional<int> salida; // no value: killed at the time-out
    bool rechazado;
    Desenlace esperado;
};

const CasoJuicio JUICIOS[] = {
    {"nuevo_token", VIEJO_CASI, token("nuevo", ms(AHORA + 8h)), 0, true, Desenlace::renovado},
    {"nuevo_aunque_acabe_mal", VIEJO_CASI, token("nuevo"), 1, true, Desenlace::renovado},
    {"nuevo_aunque_lo_maten", VIEJO_CASI, token("nuevo"), {}, true, Desenlace::renovado},
    {"nuevo_donde_no_habia", SIN_TOKEN, token("nuevo"), 0, false, Desenlace::renovado},
    {"refresco_rechazado_y_borrado", VIEJO_CASI, BORRADO, 0, true, Desenlace::fallido},
    {"borrado_con_salida_1", VIEJO_CASI, BORRADO, 1, true, Desenlace::fallido},
    {"nada_debido", VIEJO_VIGENTE, VIEJO_VIGENTE, 0, false, Desenlace::renovado},
    {"nada_debido_con_un_cli_antiguo", VIEJO_VIGENTE, VIEJO_VIGENTE, 1, false, Desenlace::renovado},
    {"vigente_pero_rechazado", VIEJO_VIGENTE, VIEJO_VIGENTE, 0, true, Desenlace::fallido},
    {"cerca_del_vencimiento_sin_renovar", VIEJO_CASI, VIEJO_CASI, 0, false, Desenlace::fallido},
    {"sin_fecha_no_se_sabe", VIEJO_SIN_FECHA, VIEJO_SIN_FECHA, 0, false, Desenlace::fallido},
    {"vencido_y_sin_renovar", VIEJO_VENCIDO, VIEJO_VENCIDO, 0, true, Desenlace::fallido},
    {"no_entendida", VIEJO_VENCIDO, VIEJO_VENCIDO, 1, true, Desenlace::no_entendida},
    {"no_entendida_sin_token", SIN_TOKEN, SIN_TOKEN, 127, false, Desenlace::no_entendida},
    {"no_entendida_con_el_archivo_roto", ROTO, ROTO, 1, true, Desenlace::no_entendida},
    {"archivo_roto_despues", VIEJO_VENCIDO, ROTO, 1, true, Desenlace::fallido},
    {"matada_sin_cambios", VIEJO_VENCIDO, VIEJO_VENCIDO, {}, true, Desenlace::fallido},
    {"otra_fecha_es_otro_archivo", VIEJO_VENCIDO, VIEJO_CASI, 1, true, Desenlace::fallido},
};

void PrintTo(const CasoJuicio& c, std::ostream* os) {
    *os << c.nombre;
}

class Juicio : public ::testing::TestWithParam<CasoJuicio> {};

TEST_P(Juicio, ElArchivoAntesYDespuesDecide) {
    const auto& c = GetParam();
    EXPECT_EQ(tessaro::juzgar(c.antes, c.despues, c.salida, c.rechazado, AHORA), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, Juicio, ::testing::ValuesIn(JUICIOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The CLI is the test helper under the name `claude`, first on the search path; the file
// `modo` beside it says what each of its commands does, and `llamadas` gets each call. Without
// a mode there is no `claude` to be found.
struct CasoRenovar {
    const char* nombre;
    const char* modo;
    const char* credenciales;
    bool rechazado;
    std::chrono::milliseconds limite;
    Renovacion esperado;
    const char* llamadas;
};

const char* const VENCIDO = R"({"claudeAiOauth": {"accessToken": "viejo", "expiresAt": 1000}})";
// Valid until the year 2286.
const char* const VIGENTE = R"({"claudeAiOauth": {"accessToken": "viejo", "expiresAt": 1e16}})";
const char* const ESTADO = "auth status 1\n";
const char* const AMBAS = "auth status 1\n-p test 1\n";

const CasoRenovar CASOS[] = {
    {"la_consulta_renueva", "auth renueva", VENCIDO, true, 10s, Renovacion::hecha, ESTADO},
    {"la_consulta_no_renueva", "auth nada", VENCIDO, true, 10s, Renovacion::fallida, ESTADO},
    {"nada_debido", "auth nada", VIGENTE, false, 10s, Renovacion::hecha, ESTADO},
    {"rechazado_aunque_vigente", "auth nada", VIGENTE, true, 10s, Renovacion::fallida, ESTADO},
    {"refresco_rechazado", "auth borra", VENCIDO, true, 10s, Renovacion::fallida, ESTADO},
    {"un_cli_antiguo_renueva_con_la_otra", "-p renueva", VENCIDO, true, 10s, Renovacion::hecha,
     AMBAS},
    {"un_cli_antiguo_que_no_renueva", "-p nada", VENCIDO, true, 10s, Renovacion::fallida, AMBAS},
    {"no_acaba_a_tiempo", "auth dormir", VENCIDO, true, 1s, Renovacion::cortada, ESTADO},
    {"no_esta", nullptr, VENCIDO, true, 10s, Renovacion::fallida, ""},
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

TEST_P(Renovar, LeeElArchivoYVuelveALaOrdenAntiguaSiNoSeEntiende) {
    const auto& c = GetParam();
    const fs::path credenciales = dir / "credentials.json";
    apoyo::escribir(credenciales, c.credenciales);
    std::string path = apoyo::texto(dir);
    if (c.modo) {
        fs::copy_file(ruta(tessaro::plataforma::carpeta_programa()) / apoyo::AYUDANTE,
                      dir / (std::string("claude") + apoyo::EXE));
        apoyo::escribir(dir / "modo", c.modo);
        apoyo::escribir(dir / "credenciales", apoyo::texto(credenciales));
        path += apoyo::SEPARADOR_PATH + path_antes.value_or("");
    }
    apoyo::poner_variable("PATH", path);
    tessaro::OpcionesRenovar opciones;
    opciones.cred_path = apoyo::texto(credenciales);
    opciones.limite = c.limite;

    EXPECT_EQ(tessaro::renovar_token_cmd(c.rechazado, opciones), c.esperado);
    EXPECT_EQ(apoyo::leer(dir / "llamadas"), c.llamadas);
}

INSTANTIATE_TEST_SUITE_P(Casos, Renovar, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
