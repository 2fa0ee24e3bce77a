#include "platform/apoyo.h"
#include "platform/plataforma.h"
#include "support/carpeta_temporal.h"
#include "usage/renovacion.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using apoyo::ruta;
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

// The prompt as each release takes it, from the releases measured (tests/cli/medir.py) and
// either side of each flag's first release; every side-effect guard that the release has.
const std::vector<std::string> TODO = {"-p",
                                       "test",
                                       "--model",
                                       "haiku",
                                       "--tools",
                                       "",
                                       "--system-prompt",
                                       ".",
                                       "--strict-mcp-config",
                                       "--settings",
                                       R"({"disableAllHooks":true})",
                                       "--no-session-persistence"};

std::vector<std::string> sin(std::vector<std::string> r, const std::vector<std::string>& fuera) {
    for (const std::string& f : fuera) {
        auto i = std::find(r.begin(), r.end(), f);
        r.erase(i, i + (f == "--tools" ? 2 : 1));
    }
    return r;
}

TEST(Prompt, LasBanderasQueCadaVersionTiene) {
    const auto SIN_TRANSCRITO = sin(TODO, {"--no-session-persistence"});
    const auto SIN_HERRAMIENTAS = sin(TODO, {"--tools", "--no-session-persistence"});
    const std::pair<const char*, std::vector<std::string>> casos[] = {
        {"", TODO},
        {"2.0.0", SIN_HERRAMIENTAS},
        {"2.0.30", SIN_HERRAMIENTAS},
        {"2.0.31", SIN_TRANSCRITO},
        {"2.0.62", SIN_TRANSCRITO},
        {"2.0.64", TODO},
        {"2.1.358", TODO},
        {"3.0.0", TODO},
    };
    for (const auto& [version, esperados] : casos)
        EXPECT_EQ(tessaro::argumentos(tessaro::leer_version(version)), esperados) << version;
}

// What each release does with each token, as the releases were measured (tests/cli/medir.py):
// a refused token far from its expiry only where the CLI refreshes it (2.0 and 2.1.41 retry
// the prompt); one close to it that the service still takes only where the prompt waits for
// the refresh, and else once it has expired.
TEST(Accion, SegunLaVersionYElToken) {
    using tessaro::Accion;
    using tessaro::Plazo;
    const Plazo LEJOS = Plazo::lejos, CERCA = Plazo::cerca, PASADO = Plazo::pasado;
    const Accion NADA = Accion::nada, PROMPT = Accion::prompt, SIN_REMEDIO = Accion::sin_remedio;
    const std::tuple<const char*, Plazo, bool, Accion> casos[] = {
        {"2.1.358", LEJOS, false, NADA},
        {"", LEJOS, false, NADA},
        {"2.0.0", PASADO, false, PROMPT},
        {"2.1.358", PASADO, false, PROMPT},
        {"", PASADO, false, PROMPT},
        {"2.0.76", PASADO, true, PROMPT},
        {"", LEJOS, true, SIN_REMEDIO},
        {"2.0.76", LEJOS, true, SIN_REMEDIO},
        {"2.1.41", LEJOS, true, SIN_REMEDIO},
        {"2.1.228", LEJOS, true, SIN_REMEDIO},
        {"2.1.229", LEJOS, true, PROMPT},
        {"2.1.358", LEJOS, true, PROMPT},
        {"3.0.0", LEJOS, true, PROMPT},
        {"", CERCA, false, NADA},
        {"2.0.76", CERCA, false, NADA},
        {"2.1.19", CERCA, false, NADA},
        {"2.1.20", CERCA, false, PROMPT},
        {"2.1.358", CERCA, false, PROMPT},
        {"", CERCA, true, PROMPT},
        {"2.0.76", CERCA, true, PROMPT},
    };
    for (const auto& [version, plazo, rechazado, esperada] : casos)
        EXPECT_EQ(tessaro::accion(tessaro::leer_version(version), plazo, rechazado), esperada)
            << version << " " << static_cast<int>(plazo) << (rechazado ? " refused" : "");
}

TEST(Accion, ElPlazoDelToken) {
    using tessaro::Plazo;
    const std::pair<LecturaToken, Plazo> casos[] = {
        {VIEJO_VIGENTE, Plazo::lejos},
        {token("viejo", ms(AHORA + 5min + 1s)), Plazo::lejos},
        {token("viejo", ms(AHORA + 5min)), Plazo::cerca},
        {VIEJO_CASI, Plazo::cerca},
        {token("viejo", ms(AHORA)), Plazo::pasado},
        {VIEJO_VENCIDO, Plazo::pasado},
        {VIEJO_SIN_FECHA, Plazo::pasado},
        {SIN_TOKEN, Plazo::pasado},
        {ROTO, Plazo::pasado},
    };
    for (std::size_t i = 0; i < std::size(casos); ++i)
        EXPECT_EQ(tessaro::plazo(casos[i].first, AHORA), casos[i].second) << i;
}

// The CLI is the test helper under the name `claude`, found on the search path; the file
// `version` beside it is what it prints for --version, `modo` says what its prompt does, and
// `llamadas` gets each call. Without a mode there is no `claude` to be found.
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
// Two minutes from the test's start: within the CLI's margin.
const std::string CERCA =
    R"({"claudeAiOauth": {"accessToken": "viejo", "expiresAt": )" +
    std::to_string(static_cast<long long>(ms(std::chrono::system_clock::now() + 2min))) + "}}";
const char* const V = "--version\n";
#define PROMPT_HASTA_HERRAMIENTAS "--version\n-p|test|--model|haiku|"
#define PROMPT_DESDE_SISTEMA                                                                       \
    "--system-prompt|.|--strict-mcp-config|--settings|{\"disableAllHooks\":true}"
const char* const V_PROMPT =
    PROMPT_HASTA_HERRAMIENTAS "--tools||" PROMPT_DESDE_SISTEMA "|--no-session-persistence\n";
const char* const V_PROMPT_2_0_30 = PROMPT_HASTA_HERRAMIENTAS PROMPT_DESDE_SISTEMA "\n";

const CasoRenovar CASOS[] = {
    {"con_prompt", "2.1.358 (Claude Code)", "-p renueva", VENCIDO, true, 10s, Renovacion::hecha,
     V_PROMPT},
    {"prompt_que_no_renueva", "2.1.358 (Claude Code)", "-p nada", VENCIDO, true, 10s,
     Renovacion::fallida, V_PROMPT},
    {"refresco_rechazado", "2.1.358 (Claude Code)", "-p borra", VENCIDO, true, 10s,
     Renovacion::fallida, V_PROMPT},
    {"sin_las_banderas_que_le_faltan", "2.0.30 (Claude Code)", "-p renueva", VENCIDO, true, 10s,
     Renovacion::hecha, V_PROMPT_2_0_30},
    {"version_ilegible", "", "-p renueva", VENCIDO, true, 10s, Renovacion::hecha, V_PROMPT},
    {"nada_debido", "2.1.358 (Claude Code)", "-p renueva", VIGENTE, false, 10s, Renovacion::hecha,
     ""},
    {"rechazado_aunque_vigente", "2.1.358 (Claude Code)", "-p renueva", VIGENTE, true, 10s,
     Renovacion::hecha, V_PROMPT},
    {"rechazado_aunque_vigente_sin_remedio", "2.1.41 (Claude Code)", "-p renueva", VIGENTE, true,
     10s, Renovacion::fallida, V},
    {"cerca_y_espera_el_refresco", "2.1.20 (Claude Code)", "-p renueva", CERCA.c_str(), false, 10s,
     Renovacion::hecha, V_PROMPT},
    {"cerca_y_no_lo_esperaria", "2.1.19 (Claude Code)", "-p renueva", CERCA.c_str(), false, 10s,
     Renovacion::hecha, V},
    {"no_acaba_a_tiempo", "2.1.358 (Claude Code)", "-p dormir", VENCIDO, true, 1s,
     Renovacion::cortada, V_PROMPT},
    {"no_esta", "", nullptr, VENCIDO, true, 10s, Renovacion::fallida, ""},
};

void PrintTo(const CasoRenovar& c, std::ostream* os) {
    *os << c.nombre;
}

// The helper as `claude` in `cli`, doing `modo` to the file `credenciales`.
void poner_cli(const fs::path& cli, const char* modo, const char* version,
               const fs::path& credenciales) {
    fs::create_directories(cli);
    fs::copy_file(ruta(tessaro::plataforma::carpeta_programa()) / apoyo::AYUDANTE,
                  cli / (std::string("claude") + apoyo::EXE));
    apoyo::escribir(cli / "modo", modo);
    apoyo::escribir(cli / "credenciales", apoyo::texto(credenciales));
    if (*version)
        apoyo::escribir(cli / "version", version);
}

const bool WINDOWS = apoyo::SEPARADOR_PATH == ';';

class Renovar : public ::testing::TestWithParam<CasoRenovar> {
protected:
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path& dir = carpeta.ruta();
    const fs::path credenciales = dir / "credentials.json";
};

TEST_P(Renovar, SegunLaVersionYElArchivo) {
    const auto& c = GetParam();
    const fs::path cli = dir / "cli";
    fs::create_directories(cli);
    apoyo::escribir(credenciales, c.credenciales);
    if (c.modo)
        poner_cli(cli, c.modo, c.version, credenciales);
    tessaro::OpcionesRenovar opciones;
    opciones.cred_path = apoyo::texto(credenciales);
    opciones.limite = c.limite;
    // Nothing of this machine's: only the folder above.
    opciones.lugares = tessaro::Lugares{.windows = WINDOWS, .path = apoyo::texto(cli)};

    EXPECT_EQ(tessaro::renovar_token_cmd(c.rechazado, opciones), c.esperado);
    EXPECT_EQ(apoyo::leer(cli / "llamadas"), c.llamadas);
}

INSTANTIATE_TEST_SUITE_P(Casos, Renovar, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Found where the native installer puts it, which the search path lacks: the CLI gets that
// folder on its search path ahead of ours, for the `node` that a script release needs.
TEST_F(Renovar, SuCarpetaEnSuPath) {
    const fs::path cli = dir / ".local" / "bin";
    apoyo::escribir(credenciales, VENCIDO);
    poner_cli(cli, "-p renueva", "2.1.41 (Claude Code)", credenciales);
    const std::string otra = apoyo::texto(dir / "otra");
    tessaro::OpcionesRenovar opciones;
    opciones.cred_path = apoyo::texto(credenciales);
    opciones.lugares =
        tessaro::Lugares{.windows = WINDOWS, .path = otra, .casa = apoyo::texto(dir)};
    // As the look-up writes it.
    const std::string carpeta_cli = apoyo::texto(dir) + (WINDOWS ? "\\.local\\bin" : "/.local/bin");

    EXPECT_EQ(tessaro::renovar_token_cmd(true, opciones), Renovacion::hecha);
    EXPECT_EQ(apoyo::leer(cli / "path"), carpeta_cli + apoyo::SEPARADOR_PATH + otra);
}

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
