#include "platform/apoyo.h"
#include "platform/plataforma.h"
#include "support/carpeta_temporal.h"
#include "usage/renovacion.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using apoyo::ruta;
using tessaro::LecturaToken;
using tessaro::Paso;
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

// After a run of the CLI: a token other than before's, wherever it came from, is renewed.
struct CasoJuicio {
    const char* nombre;
    LecturaToken antes, despues;
    bool esperado;
};

const CasoJuicio JUICIOS[] = {
    {"nuevo_token", VIEJO_CASI, token("nuevo", ms(AHORA + 8h)), true},
    {"nuevo_sin_fecha", VIEJO_CASI, token("nuevo"), true},
    {"nuevo_donde_no_habia", SIN_TOKEN, token("nuevo"), true},
    {"nuevo_tras_un_archivo_roto", ROTO, token("nuevo"), true},
    {"refresco_rechazado_y_borrado", VIEJO_CASI, BORRADO, false},
    {"el_mismo_aunque_vigente", VIEJO_VIGENTE, VIEJO_VIGENTE, false},
    {"el_mismo_con_otra_fecha", VIEJO_VENCIDO, VIEJO_CASI, false},
    {"sin_fecha_no_se_sabe", VIEJO_SIN_FECHA, VIEJO_SIN_FECHA, false},
    {"archivo_roto_despues", VIEJO_VENCIDO, ROTO, false},
};

void PrintTo(const CasoJuicio& c, std::ostream* os) {
    *os << c.nombre;
}

class Juicio : public ::testing::TestWithParam<CasoJuicio> {};

TEST_P(Juicio, ElArchivoAntesYDespuesDecide) {
    const auto& c = GetParam();
    EXPECT_EQ(tessaro::juzgar(c.antes, c.despues), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, Juicio, ::testing::ValuesIn(JUICIOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(Version, LaQueImprimeElCli) {
    using V = tessaro::Version;
    const std::pair<const char*, std::optional<V>> casos[] = {
        {"2.1.358 (Claude Code)\n", V{2, 1, 358}},
        {"2.0.76 (Claude Code)", V{2, 0, 76}},
        {"10.20.300\r\n", V{10, 20, 300}},
        {"2.1.358", V{2, 1, 358}},
        {"", std::nullopt},
        {"2.1 (Claude Code)", std::nullopt},
        {"2.1.x", std::nullopt},
        {"v2.1.358", std::nullopt},
        {"2.1.358-beta (Claude Code)", std::nullopt},
        {"Unknown option --version", std::nullopt},
        {"99999999999.1.1", std::nullopt},
    };
    for (const auto& [texto, esperada] : casos)
        EXPECT_EQ(tessaro::leer_version(texto), esperada) << texto;
}

// What each release gets, from the releases measured (tests/cli/medir.py) and either side.
struct CasoPasos {
    const char* version; // as the CLI prints it
    bool vigente_rechazado;
    std::vector<Paso> esperados;
};

const Paso PLUGINS = Paso::lista_plugins;
const Paso PROMPT = Paso::prompt;

const CasoPasos PASOS[] = {
    {"", false, {PROMPT}},
    {"1.0.128", false, {PROMPT}},
    {"2.0.76", false, {PROMPT}},
    {"2.1.41", false, {PROMPT}},
    {"2.1.229", false, {PROMPT}},
    {"2.1.300", false, {PROMPT}},
    {"2.1.301", false, {PLUGINS}},
    {"2.1.358", false, {PLUGINS}},
    {"2.1.359", false, {PLUGINS, PROMPT}},
    {"3.0.0", false, {PLUGINS, PROMPT}},
    // Only where the prompt was seen to renew a refused token: 2.0 and 2.1.41 retry it.
    {"", true, {}},
    {"2.0.76", true, {}},
    {"2.1.41", true, {}},
    {"2.1.228", true, {}},
    {"2.1.229", true, {PROMPT}},
    {"2.1.358", true, {PROMPT}},
    {"3.0.0", true, {PROMPT}},
};

TEST(Pasos, LaTablaDeVersiones) {
    for (const auto& c : PASOS)
        EXPECT_EQ(tessaro::pasos(tessaro::leer_version(c.version), c.vigente_rechazado),
                  c.esperados)
            << c.version << (c.vigente_rechazado ? " refused" : "");
}

// Each step's arguments, as they must reach the CLI; 2.0.76 knows every flag of the prompt.
TEST(Pasos, ArgumentosDeCadaPaso) {
    EXPECT_EQ(tessaro::argumentos(PLUGINS), (std::vector<std::string>{"plugin", "list"}));
    EXPECT_EQ(
        tessaro::argumentos(PROMPT),
        (std::vector<std::string>{"-p", "test", "--model", "haiku", "--tools", "",
                                  "--system-prompt", ".", "--strict-mcp-config", "--settings",
                                  R"({"disableAllHooks":true})", "--no-session-persistence"}));
}

// The CLI is the test helper under the name `claude`, found on the search path; the file
// `version` beside it is what it prints for --version, `modo` says what each of its commands
// does, and `llamadas` gets each call. Without a mode there is no `claude` to be found.
struct CasoRenovar {
    const char* nombre;
    const char* version;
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
const char* const V = "--version\n";
const char* const V_PLUGINS = "--version\nplugin|list\n";
#define LLAMADA_PROMPT                                                                             \
    "-p|test|--model|haiku|--tools||--system-prompt|.|--strict-mcp-config|--settings|"             \
    "{\"disableAllHooks\":true}|--no-session-persistence\n"
const char* const V_PROMPT = "--version\n" LLAMADA_PROMPT;
const char* const V_AMBOS = "--version\nplugin|list\n" LLAMADA_PROMPT;

const CasoRenovar CASOS[] = {
    {"sin_prompt", "2.1.358 (Claude Code)", "plugin renueva", VENCIDO, true, 10s, Renovacion::hecha,
     V_PLUGINS},
    {"sin_prompt_que_no_renueva", "2.1.358 (Claude Code)", "plugin nada\n-p renueva", VENCIDO, true,
     10s, Renovacion::fallida, V_PLUGINS},
    {"con_prompt", "2.1.229 (Claude Code)", "-p renueva", VENCIDO, true, 10s, Renovacion::hecha,
     V_PROMPT},
    {"version_ilegible", "", "plugin renueva\n-p renueva", VENCIDO, true, 10s, Renovacion::hecha,
     V_PROMPT},
    {"mas_nueva_que_la_tabla", "2.2.0 (Claude Code)", "plugin nada\n-p renueva", VENCIDO, true, 10s,
     Renovacion::hecha, V_AMBOS},
    {"mas_nueva_y_refresco_rechazado", "2.2.0 (Claude Code)", "plugin borra\n-p renueva", VENCIDO,
     true, 10s, Renovacion::fallida, V_PLUGINS},
    {"nada_debido", "2.1.358 (Claude Code)", "plugin renueva", VIGENTE, false, 10s,
     Renovacion::hecha, ""},
    {"rechazado_aunque_vigente", "2.1.358 (Claude Code)", "-p renueva", VIGENTE, true, 10s,
     Renovacion::hecha, V_PROMPT},
    {"rechazado_aunque_vigente_sin_remedio", "2.1.41 (Claude Code)", "-p renueva", VIGENTE, true,
     10s, Renovacion::fallida, V},
    {"no_acaba_a_tiempo", "2.1.358 (Claude Code)", "plugin dormir", VENCIDO, true, 1s,
     Renovacion::cortada, V_PLUGINS},
    {"no_esta", "", nullptr, VENCIDO, true, 10s, Renovacion::fallida, ""},
};

void PrintTo(const CasoRenovar& c, std::ostream* os) {
    *os << c.nombre;
}

class Renovar : public ::testing::TestWithParam<CasoRenovar> {
protected:
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path& dir = carpeta.ruta();
};

TEST_P(Renovar, SegunLaVersionYElArchivo) {
    const auto& c = GetParam();
    const fs::path credenciales = dir / "credentials.json";
    const fs::path cli = dir / "cli";
    fs::create_directories(cli);
    apoyo::escribir(credenciales, c.credenciales);
    if (c.modo) {
        fs::copy_file(ruta(tessaro::plataforma::carpeta_programa()) / apoyo::AYUDANTE,
                      cli / (std::string("claude") + apoyo::EXE));
        apoyo::escribir(cli / "modo", c.modo);
        apoyo::escribir(cli / "credenciales", apoyo::texto(credenciales));
        if (*c.version)
            apoyo::escribir(cli / "version", c.version);
    }
    tessaro::OpcionesRenovar opciones;
    opciones.cred_path = apoyo::texto(credenciales);
    opciones.limite = c.limite;
    // Nothing of this machine's: only the folder above.
    opciones.lugares =
        tessaro::Lugares{.windows = apoyo::SEPARADOR_PATH == ';', .path = apoyo::texto(cli)};

    EXPECT_EQ(tessaro::renovar_token_cmd(c.rechazado, opciones), c.esperado);
    EXPECT_EQ(apoyo::leer(cli / "llamadas"), c.llamadas);
}

INSTANTIATE_TEST_SUITE_P(Casos, Renovar, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

#ifdef _WIN32
// npm's claude.cmd hands its arguments on with %*: through cmd.exe twice, each of them must
// reach the program as it was, the empty one and the JSON included, from a folder whose name
// cmd.exe would read as more than a name.
TEST(RenovarPorCmd, LosArgumentosLleganIntactos) {
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path cli = carpeta.ruta() / ruta("npm & (co)");
    fs::create_directories(cli);
    const fs::path credenciales = carpeta.ruta() / "credentials.json";
    apoyo::escribir(credenciales, VENCIDO);
    fs::copy_file(ruta(tessaro::plataforma::carpeta_programa()) / apoyo::AYUDANTE,
                  cli / "cli-real.exe");
    apoyo::escribir(cli / "claude.cmd", "@ECHO off\r\nSETLOCAL\r\n"
                                        "\"%~dp0\\cli-real.exe\" %*\r\n");
    apoyo::escribir(cli / "modo", "-p renueva");
    apoyo::escribir(cli / "credenciales", apoyo::texto(credenciales));
    apoyo::escribir(cli / "version", "2.1.229 (Claude Code)");
    tessaro::OpcionesRenovar opciones;
    opciones.cred_path = apoyo::texto(credenciales);
    opciones.lugares = tessaro::Lugares{.windows = true, .path = apoyo::texto(cli)};

    EXPECT_EQ(tessaro::renovar_token_cmd(true, opciones), Renovacion::hecha);
    EXPECT_EQ(apoyo::leer(cli / "llamadas"), V_PROMPT);
}
#endif

} // namespace
