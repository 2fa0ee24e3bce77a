/*
 * Checks where the claude program is looked for, which candidate is taken and what search path it
 * is then given. The tests of candidatos and path_para work only on Lugares values, so Linux and
 * Windows rules are both checked on whatever system runs them. Those of buscar_claude need real
 * files and permissions: they build them in a temporary folder and are left out on Windows. The
 * last one also goes through lugares_de_aqui, and for that it changes HOME and PATH for a moment.
 */
#include "platform/apoyo.h"
#include "platform/plataforma.h"
#include "support/carpeta_temporal.h"
#include "usage/busqueda.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using tessaro::Lugares;
using Lista = std::vector<std::string>;

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct CasoLugares {
    const char* nombre;
    Lugares lugares;
    Lista esperados;
};

// The list is compared in full, order included. PATH folders come first; empty and relative ones
// are dropped, and a closing slash or quotes do not reach the result. On Windows each PATH folder
// gives claude.exe and then claude.cmd. Places under the home vanish when casa is empty, which
// leaves /usr/local/bin. Sorted by name v9.11.2 would beat v20.11.1; by number it comes after
// v18.19.0, and "system" goes last.
const CasoLugares CASOS[] = {
    {"linux",
     {.path = "/usr/bin:/opt/x/", .casa = "/home/ana"},
     {"/usr/bin/claude", "/opt/x/claude", "/home/ana/.local/bin/claude",
      "/home/ana/.npm-global/bin/claude", "/usr/local/bin/claude",
      "/home/ana/.claude/local/claude"}},
    {"linux_sin_carpetas_relativas",
     {.path = ":.:bin:/usr/bin:", .casa = "/home/ana", .prefijo_npm = "/opt/npm"},
     {"/usr/bin/claude", "/home/ana/.local/bin/claude", "/opt/npm/bin/claude",
      "/home/ana/.npm-global/bin/claude", "/usr/local/bin/claude",
      "/home/ana/.claude/local/claude"}},
    {"linux_sin_casa", {.path = "/usr/bin"}, {"/usr/bin/claude", "/usr/local/bin/claude"}},
    // nvm's node folders, the newest first by number, not by name; one that is no version last.
    {"linux_nvm",
     {.casa = "/home/ana", .nvm = {"v9.11.2", "system", "v20.9.0", "v20.11.1", "v18.19.0"}},
     {"/home/ana/.local/bin/claude", "/home/ana/.npm-global/bin/claude",
      "/home/ana/.nvm/versions/node/v20.11.1/bin/claude",
      "/home/ana/.nvm/versions/node/v20.9.0/bin/claude",
      "/home/ana/.nvm/versions/node/v18.19.0/bin/claude",
      "/home/ana/.nvm/versions/node/v9.11.2/bin/claude",
      "/home/ana/.nvm/versions/node/system/bin/claude", "/usr/local/bin/claude",
      "/home/ana/.claude/local/claude"}},
    {"windows",
     {.windows = true,
      .path = R"(C:\Windows\system32;"C:\Program Files\nodejs\";.;node_modules\.bin;;\\srv\bin)",
      .casa = R"(C:\Users\Ana)",
      .appdata = R"(C:\Users\Ana\AppData\Roaming)",
      .localappdata = R"(C:\Users\Ana\AppData\Local)"},
     {R"(C:\Windows\system32\claude.exe)", R"(C:\Windows\system32\claude.cmd)",
      R"(C:\Program Files\nodejs\claude.exe)", R"(C:\Program Files\nodejs\claude.cmd)",
      R"(\\srv\bin\claude.exe)", R"(\\srv\bin\claude.cmd)", R"(C:\Users\Ana\.local\bin\claude.exe)",
      R"(C:\Users\Ana\AppData\Roaming\npm\claude.cmd)",
      R"(C:\Users\Ana\AppData\Local\Microsoft\WinGet\Links\claude.exe)"}},
    {"windows_con_prefijo_de_npm",
     {.windows = true, .casa = R"(D:\Ana)", .prefijo_npm = R"(D:\npm)"},
     {R"(D:\Ana\.local\bin\claude.exe)", R"(D:\npm\claude.cmd)"}},
};

void PrintTo(const CasoLugares& c, std::ostream* os) {
    *os << c.nombre;
}

class Candidatos : public ::testing::TestWithParam<CasoLugares> {};

TEST_P(Candidatos, ElPathPrimeroYLuegoLosInstaladores) {
    EXPECT_EQ(tessaro::candidatos(GetParam().lugares), GetParam().esperados);
}

// Names each test after its case, as in Casos/Candidatos.(test)/linux_nvm, where the default would
// be a bare index.
INSTANTIATE_TEST_SUITE_P(Casos, Candidatos, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The CLI's search path: the folder it was found in first, unless ours has it already.
TEST(PathDelCli, ConLaCarpetaDondeSeHallo) {
    const Lugares linux{.path = "/usr/bin:/bin"};
    const Lugares windows{.windows = true, .path = R"(C:\Windows;C:\npm\)"};
    // Each case holds the program found, the places and the path expected. A program in the root
    // gives the folder "/", not an empty one, and with an empty path the folder stands alone, with
    // no separator after it.
    const std::tuple<std::string, Lugares, std::string> casos[] = {
        {"/home/ana/.nvm/versions/node/v20.11.1/bin/claude", linux,
         "/home/ana/.nvm/versions/node/v20.11.1/bin:/usr/bin:/bin"},
        {"/usr/bin/claude", linux, "/usr/bin:/bin"},
        {"/claude", linux, "/:/usr/bin:/bin"},
        {"/home/ana/.local/bin/claude", {}, "/home/ana/.local/bin"},
        {R"(C:\Users\Ana\AppData\Roaming\npm\claude.cmd)", windows,
         R"(C:\Users\Ana\AppData\Roaming\npm;C:\Windows;C:\npm\)"},
        {R"(C:\npm\claude.cmd)", windows, R"(C:\Windows;C:\npm\)"},
    };
    for (const auto& [claude, lugares, esperado] : casos)
        EXPECT_EQ(tessaro::path_para(claude, lugares), esperado) << claude;
}

#ifndef _WIN32
// The first that is there and can be started: a folder or a file that cannot be run is passed.
TEST(BuscarClaude, ElPrimeroQueSePuedeArrancar) {
    namespace fs = std::filesystem;
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path d = carpeta.ruta();
    // A folder named claude, in the first place searched: it exists and has execute permission,
    // but it cannot be started.
    fs::create_directories(d / "a" / "claude");
    fs::create_directories(d / "b");
    fs::create_directories(d / ".local" / "bin");
    // A new file gets no execute permission, so this one is there but cannot be run.
    std::ofstream(d / "b" / "claude") << "#!/bin/sh\n";
    std::ofstream(d / ".local" / "bin" / "claude") << "#!/bin/sh\n";
    // Only this file gets the permission; add keeps those it already has.
    fs::permissions(d / ".local" / "bin" / "claude", fs::perms::owner_exec, fs::perm_options::add);
    // The two unusable ones come first through PATH, so the right answer is reached only by
    // passing over both.
    const Lugares l{.path = (d / "a").string() + ":" + (d / "b").string(), .casa = d.string()};

    EXPECT_EQ(tessaro::buscar_claude(l), (d / ".local" / "bin" / "claude").string());
    // With the runnable one gone, the folder and the plain file are still there, and neither may
    // be taken as a last resort.
    fs::remove(d / ".local" / "bin" / "claude");
    EXPECT_EQ(tessaro::buscar_claude(l), std::nullopt);
}

// This system's look-up lists nvm's node folders in the home: the newest one's claude is found.
TEST(BuscarClaude, EnLasCarpetasDeNvm) {
    namespace fs = std::filesystem;
    tessaro::prueba::CarpetaTemporal carpeta;
    const fs::path d = carpeta.ruta();
    // The newest is created neither first nor last, and by name v9.0.0 would win, so only a
    // comparison by number finds v20.1.0.
    for (const char* version : {"v9.0.0", "v20.1.0", "v18.0.0"}) {
        const fs::path bin = d / ".nvm" / "versions" / "node" / version / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "claude") << "#!/bin/sh\n";
        fs::permissions(bin / "claude", fs::perms::owner_exec, fs::perm_options::add);
    }
    // Kept to be put back: the environment belongs to the whole process, and later tests would
    // otherwise see the temporary home.
    const auto casa = apoyo::variable("HOME"), path = apoyo::variable("PATH");
    apoyo::poner_variable("HOME", d.string());
    // A folder that does not exist, so that a claude on the machine's own PATH is not found first.
    apoyo::poner_variable("PATH", (d / "nada").string());
    // Both calls must run while the variables are changed; the result is held and compared only
    // after they are restored.
    const auto hallado = tessaro::buscar_claude(tessaro::lugares_de_aqui());
    apoyo::poner_variable("HOME", casa);
    apoyo::poner_variable("PATH", path);

    EXPECT_EQ(hallado, (d / ".nvm/versions/node/v20.1.0/bin/claude").string());
}
#endif

} // namespace
