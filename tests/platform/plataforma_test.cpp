#include "platform/apoyo.h"
#include "platform/plataforma.h"
#include "support/ajeno.h"
#include "support/carpeta_temporal.h"

#include <gtest/gtest.h>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;
using apoyo::ruta;
using Orden = std::vector<std::string>;
namespace fs = std::filesystem;
namespace plataforma = tessaro::plataforma;
namespace prueba = tessaro::prueba;

Orden ayudante(const Orden& argumentos) {
    Orden o = {apoyo::texto(ruta(plataforma::carpeta_programa()) / apoyo::AYUDANTE)};
    o.insert(o.end(), argumentos.begin(), argumentos.end());
    return o;
}

// A fresh folder for each test's files, removed afterwards.
class ConCarpeta : public ::testing::Test {
protected:
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path& dir = carpeta.ruta();
};

// One table for both systems. In `orden`, {D} stands for the test's folder and {H} for the
// arguments that name what `abrir_heredable` opened; the helper comes first unless `solo`.
struct CasoOrden {
    const char* nombre;
    Orden orden;
    std::chrono::milliseconds limite;
    std::optional<int> esperado; // no value: killed at the time-out, or never started
    bool solo = false;
    bool arbol = false; // {D}/listo must exist afterwards and {D}/tarde never appear
};

const CasoOrden CASOS_ORDEN[] = {
    {"exito", {"salir", "0"}, 10s, 0},
    {"fallo", {"salir", "1"}, 10s, 1},
    {"programa_inexistente", {"{D}/tessaro-no-existe"}, 10s, {}, true},
    {"entrada_y_salidas_nulas_y_nada_heredado", {"aislado", "{H}"}, 10s, 0},
    // The grandchild writes `tarde` 4.5 s after it starts, well after the 4 s time-out; under
    // wine on a busy machine the child and the grandchild take seconds to start.
    {"el_arbol_entero_muere_al_vencer",
     {"arbol", "{D}/listo", "{D}/tarde", "4500"},
     4s,
     {},
     false,
     true},
};

void PrintTo(const CasoOrden& c, std::ostream* os) {
    *os << c.nombre;
}

class Ordenes : public ConCarpeta, public ::testing::WithParamInterface<CasoOrden> {
protected:
    Orden orden(const CasoOrden& c, const Orden& heredable) {
        Orden o;
        for (std::string a : c.orden) {
            if (a == "{H}") {
                o.insert(o.end(), heredable.begin(), heredable.end());
                continue;
            }
            if (a.starts_with("{D}"))
                a = apoyo::texto(dir) + a.substr(3);
            o.push_back(a);
        }
        return c.solo ? o : ayudante(o);
    }
};

TEST_P(Ordenes, DaElEstadoDeSalidaOMataTodoAlVencer) {
    const auto& c = GetParam();
    // Ours and inheritable unless the child start keeps it out, like the lock.
    ASSERT_EQ(plataforma::tomar_candado(apoyo::nombre_libre()), plataforma::Candado::tomado);
    const Orden o = orden(c, apoyo::abrir_heredable());

    EXPECT_EQ(plataforma::ejecutar(o, c.limite), c.esperado);

    if (c.arbol) {
        ASSERT_TRUE(fs::exists(dir / "listo")) << "the grandchild never started";
        std::this_thread::sleep_for(4700ms);
        EXPECT_FALSE(fs::exists(dir / "tarde")) << "a grandchild outlived the time-out";
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, Ordenes, ::testing::ValuesIn(CASOS_ORDEN),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The lock holder is another process, which either ends on its own or is killed by the
// time-out of the command that started it; on Windows a killed holder leaves its mutex
// abandoned.
struct CasoCandado {
    const char* nombre;
    bool matarlo;
};

const CasoCandado CASOS_CANDADO[] = {{"al_acabar", false}, {"al_matarlo", true}};

void PrintTo(const CasoCandado& c, std::ostream* os) {
    *os << c.nombre;
}

class Candado : public ConCarpeta, public ::testing::WithParamInterface<CasoCandado> {};

TEST_P(Candado, RechazadoMientrasOtroLoTieneYLibreEnCuantoAcaba) {
    const bool matarlo = GetParam().matarlo;
    const std::string nombre = apoyo::nombre_libre();
    auto listo = dir / "listo";
    auto fin = dir / "fin";
    std::optional<int> dueno_salida = -1;
    std::thread dueno([&] {
        auto orden = ayudante({"candado", nombre, apoyo::texto(listo), apoyo::texto(fin)});
        // Long enough for the other checks to start under wine before the kill.
        dueno_salida = plataforma::ejecutar(orden, matarlo ? 10s : 30s);
    });
    bool tomado = apoyo::esperar_archivo(listo, 20s);
    auto otro = plataforma::ejecutar(ayudante({"probar", nombre}), 20s);
    auto aqui = plataforma::tomar_candado(nombre);
    const bool llamado = plataforma::llamar_candado(nombre);
    if (!matarlo)
        apoyo::escribir(fin, "");
    dueno.join();

    ASSERT_TRUE(tomado);
    EXPECT_EQ(otro, 1) << "a second holder was let in";
    EXPECT_EQ(aqui, plataforma::Candado::en_uso) << "a second holder was let in";
    EXPECT_TRUE(llamado) << "the holder's knock was not there";
    EXPECT_EQ(dueno_salida, matarlo ? std::nullopt : std::optional<int>(0));
    EXPECT_EQ(plataforma::ejecutar(ayudante({"probar", nombre}), 20s), 0)
        << "the lock stayed taken after its holder ended";
}

INSTANTIATE_TEST_SUITE_P(Casos, Candado, ::testing::ValuesIn(CASOS_CANDADO),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Another program's socket on the port that the lock once was, as any outgoing connection's
// own end may be, changes nothing: the lock is taken, a second holder is kept out, and a
// knock is heard, once.
class PuertoAjeno : public prueba::ConAjeno {};

TEST_P(PuertoAjeno, NiImpideElCandadoNiLaLlamada) {
    const std::string nombre = apoyo::nombre_libre();

    ASSERT_EQ(plataforma::tomar_candado(nombre), plataforma::Candado::tomado);
    EXPECT_EQ(plataforma::ejecutar(ayudante({"probar", nombre}), 20s), 1)
        << "a second holder was let in";
    EXPECT_FALSE(plataforma::atender_candado()) << "a knock before any";
    EXPECT_EQ(plataforma::ejecutar(ayudante({"llamar", nombre}), 20s), 0)
        << "the knock found no card";
    EXPECT_TRUE(plataforma::atender_candado()) << "the knock was not heard";
    EXPECT_FALSE(plataforma::atender_candado()) << "one knock heard twice";
}

// Under wine a Windows program's TIME_WAIT holds nothing against a bind (support/ajeno.h).
#ifdef _WIN32
const prueba::CasoAjeno CASOS_PUERTO[] = {prueba::LIBRE, prueba::ATADO, prueba::ABIERTA};
#else
const prueba::CasoAjeno CASOS_PUERTO[] = {prueba::LIBRE, prueba::ATADO, prueba::ABIERTA,
                                          prueba::EN_TIME_WAIT};
#endif

INSTANTIATE_TEST_SUITE_P(Casos, PuertoAjeno, ::testing::ValuesIn(CASOS_PUERTO),
                         [](const auto& info) { return std::string(info.param.nombre); });

// A knock that no card takes says so: with nobody there, and with the name held by a program
// that is no card. The second copy then tells the user rather than end in silence.
class Llamada : public ConCarpeta {};

TEST_F(Llamada, QueNadieAtiendeLoDice) {
    const std::string nombre = apoyo::nombre_libre();
    EXPECT_EQ(plataforma::ejecutar(ayudante({"llamar", nombre}), 20s), 1) << "nobody holds it";
    auto listo = dir / "listo";
    auto fin = dir / "fin";
    std::optional<int> ajeno_salida = -1;
    std::thread ajeno([&] {
        ajeno_salida = plataforma::ejecutar(
            ayudante({"ajeno", nombre, apoyo::texto(listo), apoyo::texto(fin)}), 30s);
    });
    const bool ocupado = apoyo::esperar_archivo(listo, 20s);
    const auto probado = plataforma::ejecutar(ayudante({"probar", nombre}), 20s);
    const auto llamado = plataforma::ejecutar(ayudante({"llamar", nombre}), 20s);
    apoyo::escribir(fin, "");
    ajeno.join();

    ASSERT_TRUE(ocupado);
    EXPECT_EQ(ajeno_salida, 0);
    EXPECT_EQ(probado, 1) << "the name is held";
    EXPECT_EQ(llamado, 1) << "a program that is no card took the knock";
}

#ifndef _WIN32
// A refusal for another reason than "in use" (here a process that may open no more files) is
// no other copy: the card runs without the lock.
TEST(CandadoRechazado, PorOtraCausaNoEsOtraCopia) {
    EXPECT_EQ(plataforma::ejecutar(ayudante({"sin_descriptores", apoyo::nombre_libre()}), 20s), 2);
}
#endif

#ifndef _WIN32

std::string en(const std::filesystem::path& carpeta, const char* nombre) {
    return apoyo::texto(carpeta / nombre);
}

// At its time-out a command is first asked to end, and killed only if it is still there
// after the grace time: a renewal may be rewriting the credentials file.
struct CasoTermino {
    const char* nombre;
    bool terco; // goes on when asked to end
    std::chrono::milliseconds gracia;
};

const CasoTermino CASOS_TERMINO[] = {
    {"acaba_cuando_se_le_pide", false, 5s},
    {"terco_muere_tras_la_gracia", true, 500ms},
};

void PrintTo(const CasoTermino& c, std::ostream* os) {
    *os << c.nombre;
}

class Termino : public ConCarpeta, public ::testing::WithParamInterface<CasoTermino> {};

TEST_P(Termino, AlVencerPrimeroSePideQueAcabe) {
    const auto& c = GetParam();
    Orden orden =
        ayudante({"aguantar", en(dir, "listo"), en(dir, "term"), en(dir, "tarde"), "3000"});
    if (c.terco)
        orden.push_back("terco");

    EXPECT_EQ(plataforma::ejecutar(orden, 1s, {}, c.gracia), std::nullopt);

    ASSERT_TRUE(fs::exists(dir / "listo")) << "the command never started";
    EXPECT_TRUE(fs::exists(dir / "term")) << "killed without being asked to end";
    // Past the moment the command would have gone on to.
    std::this_thread::sleep_for(2500ms);
    EXPECT_FALSE(fs::exists(dir / "tarde")) << "still running after the grace time";
}

INSTANTIATE_TEST_SUITE_P(Casos, Termino, ::testing::ValuesIn(CASOS_TERMINO),
                         [](const auto& info) { return std::string(info.param.nombre); });

bool ignorada(int senal) {
    struct sigaction accion {};
    sigaction(senal, nullptr, &accion);
    return accion.sa_handler == SIG_IGN;
}
#endif

// Launched as a careless launcher may leave a program: SIGCHLD ignored, SIGPIPE at its
// default and a file named for the TLS session keys.
TEST_F(ConCarpeta, PrepararProcesoDejaEsperarHijosSinClavesNiSenalesIgnoradas) {
    auto antes = apoyo::variable("SSLKEYLOGFILE");
    apoyo::poner_variable("SSLKEYLOGFILE", apoyo::texto(dir / "claves"));
    apoyo::poner_variable("TESSARO_MARCA", "si");
#ifndef _WIN32
    signal(SIGCHLD, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
#endif

    plataforma::preparar_proceso();

    EXPECT_FALSE(apoyo::variable("SSLKEYLOGFILE").has_value());
    EXPECT_FALSE(std::getenv("SSLKEYLOGFILE"));
#ifndef _WIN32
    EXPECT_TRUE(ignorada(SIGPIPE));
    EXPECT_FALSE(ignorada(SIGCHLD));
#endif
    EXPECT_EQ(plataforma::ejecutar(ayudante({"salir", "3"}), 10s), 3)
        << "the child was not waited for";
    EXPECT_EQ(plataforma::ejecutar(ayudante({"heredado"}), 10s), 0);
    apoyo::poner_variable("TESSARO_MARCA", std::nullopt);
    apoyo::poner_variable("SSLKEYLOGFILE", antes);
}

// The command gets the variables it is given over ours, and the rest of ours with them.
TEST(Entorno, LaOrdenRecibeLasVariablesAnadidasSobreLasNuestras) {
    apoyo::poner_variable("TESSARO_MARCA", "no");
    EXPECT_EQ(plataforma::ejecutar(ayudante({"anadidas"}), 10s,
                                   {{"TESSARO_MARCA", "si"}, {"TESSARO_OTRA", "1"}}),
              0);
    EXPECT_EQ(apoyo::variable("TESSARO_MARCA"), "no") << "ours changed";
    apoyo::poner_variable("TESSARO_MARCA", std::nullopt);
}

TEST(Carpetas, LaDelProgramaTieneElEjecutable) {
    auto dir = ruta(plataforma::carpeta_programa());
    EXPECT_TRUE(dir.is_absolute()) << dir;
    EXPECT_TRUE(fs::exists(dir / (std::string("tests_platform") + apoyo::EXE))) << dir;
}

// Both conversions at once: the UTF-8 line to the system, the system's path back to UTF-8.
TEST_F(ConCarpeta, LaDelProgramaConLetrasNoAscii) {
    auto otra = dir / ruta("Carpeta ñandú €");
    fs::create_directories(otra);
    auto copia = otra / apoyo::AYUDANTE;
    fs::copy_file(ruta(plataforma::carpeta_programa()) / apoyo::AYUDANTE, copia);

    auto salida = dir / "salida";
    ASSERT_EQ(plataforma::ejecutar({apoyo::texto(copia), "carpeta", apoyo::texto(salida)}, 10s), 0);

    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(ruta(apoyo::leer(salida)), otra, ec)) << apoyo::leer(salida);
}

#ifdef _WIN32

// Whatever the system's language; under wine it also runs in French, with letters beyond ASCII.
TEST(TextoError, EnUtf8YEnUnaLinea) {
    // File not found, access denied, sharing violation, invalid name, unresolvable name.
    for (int codigo : {2, 5, 32, 123, 1921}) {
        const auto texto = plataforma::texto_error(std::error_code(codigo, std::system_category()));
        EXPECT_TRUE(apoyo::utf8_valido(texto)) << codigo << ": " << texto;
        EXPECT_EQ(texto.find_first_of("\r\n"), std::string::npos) << codigo;
    }
}

TEST(Carpetas, LaPersonalEsUnaCarpetaExistente) {
    auto dir = ruta(plataforma::carpeta_personal());
    EXPECT_TRUE(dir.is_absolute()) << dir;
    EXPECT_TRUE(fs::is_directory(dir)) << dir;
}

#else

// What is missing is told in the loader's own words, to be shown, never met later as a crash.
TEST(Biblioteca, LoQueFaltaSeDiceYLoQueHayFunciona) {
    const auto ninguna = plataforma::cargar_biblioteca("libtessaro-ninguna.so.0");
    EXPECT_EQ(ninguna.direccion, nullptr);
    EXPECT_NE(ninguna.error.find("libtessaro-ninguna.so.0"), std::string::npos) << ninguna.error;

    const auto libc = plataforma::cargar_biblioteca("libc.so.6");
    ASSERT_NE(libc.direccion, nullptr) << libc.error;
    const auto falta = plataforma::buscar_funcion(libc.direccion, "tessaro_ninguna");
    EXPECT_EQ(falta.direccion, nullptr);
    EXPECT_NE(falta.error.find("tessaro_ninguna"), std::string::npos) << falta.error;
    const auto hallada = plataforma::buscar_funcion(libc.direccion, "getpid");
    ASSERT_NE(hallada.direccion, nullptr) << hallada.error;
    EXPECT_EQ(reinterpret_cast<pid_t (*)()>(hallada.direccion)(), getpid());
}

// HOME first; when it is unset or empty, the password database.
TEST(Carpetas, LaPersonalEsHomeOLaDeLaBaseDeUsuarios) {
    const std::string de_la_base = getpwuid(getuid())->pw_dir;
    const struct {
        std::optional<std::string> home;
        std::string esperada;
    } casos[] = {
        {"/otra/casa/ñandú", "/otra/casa/ñandú"},
        {"", de_la_base},
        {std::nullopt, de_la_base},
    };
    auto antes = apoyo::variable("HOME");
    for (const auto& c : casos) {
        apoyo::poner_variable("HOME", c.home);
        EXPECT_EQ(plataforma::carpeta_personal(), c.esperada) << c.home.value_or("(unset)");
    }
    apoyo::poner_variable("HOME", antes);
}

#endif

} // namespace
