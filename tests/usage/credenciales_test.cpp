/*
 * Checks how leer_token turns a credentials file into one of three results: a Token with an
 * optional expiry, SinToken, or a FalloLectura with a description. A table of file contents drives
 * the parameterized test, which writes each one to disk and reads it back through its UTF-8 path.
 * The other tests hand leer_token paths where the file is absent, is no regular file or lies under
 * a non-ASCII folder, and compare CRED_PATH with the home folder.
 */
#include "platform/plataforma.h"
#include "support/carpeta_temporal.h"
#include "usage/credenciales.h"
#include "usage/texto.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tessaro {
namespace {

namespace fs = std::filesystem;

struct CasoArchivo {
    std::string nombre;
    std::string contenido;
    // A token, "" for no token, or a failure whose description holds `falla_con`.
    std::string token;
    // Tested before `token`, so in a case that sets it the "" in `token` does not mean that
    // SinToken is expected.
    std::string falla_con;
    // A case that leaves it out gets nullopt, and the test compares it even then. ExpiryNotANumber
    // relies on this: expiresAt as text must give token A without an expiry.
    std::optional<double> vence_ms; // the stored expiry that goes with the token
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoArchivo. A failure then shows the case name instead of the raw bytes of the object.
void PrintTo(const CasoArchivo& caso, std::ostream* os) {
    *os << caso.nombre;
}

// GoogleTest builds a new fixture for each case, so each one works with a CarpetaTemporal of its
// own.
class LeerToken : public testing::TestWithParam<CasoArchivo> {
protected:
    prueba::CarpetaTemporal carpeta;
};

TEST_P(LeerToken, FollowsTheLookupOrder) {
    const auto& caso = GetParam();
    const auto ruta = carpeta.escribir(".claude/.credentials.json", caso.contenido);
    const LecturaToken lectura = leer_token(texto_utf8(ruta));
    if (!caso.falla_con.empty()) {
        // Has to be an ASSERT: std::get on a variant that holds another alternative throws, which
        // would hide the plain failure.
        ASSERT_TRUE(std::holds_alternative<FalloLectura>(lectura));
        EXPECT_NE(std::get<FalloLectura>(lectura).descripcion.find(caso.falla_con),
                  std::string::npos)
            << std::get<FalloLectura>(lectura).descripcion;
    } else if (caso.token.empty()) {
        EXPECT_TRUE(std::holds_alternative<SinToken>(lectura));
    } else {
        ASSERT_TRUE(std::holds_alternative<Token>(lectura));
        EXPECT_EQ(std::get<Token>(lectura).valor, caso.token);
        EXPECT_EQ(std::get<Token>(lectura).vence_ms, caso.vence_ms);
    }
}

// A member is passed over only when its value is empty, such as null, false, 0 or []. The first
// non-empty one wins even with a wrong type, so a nested 5 fails instead of falling back to "B".
// The expiry belongs to the nested token: when that is empty, expiresAt is dropped with it. Byte
// positions count from 1, which puts \xFF in BadUtf8 at 18. The JSON of the two cap cases is 19
// bytes long, so TOPE_BYTES - 19 spaces fill the cap exactly and one more exceeds it.
INSTANTIATE_TEST_SUITE_P(
    Tabla, LeerToken,
    testing::Values(
        CasoArchivo{"Nested", R"({"claudeAiOauth":{"accessToken":"A","refreshToken":"R"}})", "A"},
        CasoArchivo{"NestedWins", R"({"claudeAiOauth":{"accessToken":"A"},"accessToken":"B"})",
                    "A"},
        CasoArchivo{"EmptyNestedFallsToTop",
                    R"({"claudeAiOauth":{"accessToken":""},"accessToken":"B"})", "B"},
        CasoArchivo{"TopBeforeSnakeCase", R"({"access_token":"C","accessToken":"B"})", "B"},
        CasoArchivo{"OnlySnakeCase", R"({"access_token":"C"})", "C"},
        CasoArchivo{"NestedWithExpiry",
                    R"({"claudeAiOauth":{"accessToken":"A","expiresAt":1767225600000}})", "A", "",
                    1767225600000.0},
        CasoArchivo{"ExpiryNotANumber",
                    R"({"claudeAiOauth":{"accessToken":"A","expiresAt":"1767225600000"}})", "A"},
        CasoArchivo{"ExpiryOnlyWithTheNestedToken",
                    R"({"claudeAiOauth":{"accessToken":"","expiresAt":5},"accessToken":"B"})", "B"},
        CasoArchivo{"EmptyValuesSkipped",
                    R"({"claudeAiOauth":{"accessToken":false},"accessToken":0,"access_token":"C"})",
                    "C"},
        CasoArchivo{"UsedUnchanged", "{\"accessToken\":\" t\\u00f6k \\t\"}", " t\xC3\xB6k \t"},
        CasoArchivo{"AllEmpty",
                    R"({"claudeAiOauth":{"accessToken":null},"accessToken":"","access_token":[]})",
                    ""},
        CasoArchivo{"NoMembers", "{}", ""},
        CasoArchivo{"EmptyOauthObject", R"({"claudeAiOauth":{},"other":"x"})", ""},
        CasoArchivo{"EmptyObjectValue", R"({"accessToken":{},"access_token":0.0})", ""},
        // claudeAiOauth present but not an object: the top level is not consulted.
        CasoArchivo{"OauthNull", R"({"claudeAiOauth":null,"accessToken":"B"})", "", "null"},
        CasoArchivo{"OauthText", R"({"claudeAiOauth":"A","accessToken":"B"})", "", "string"},
        CasoArchivo{"OauthArray", R"({"claudeAiOauth":["A"],"accessToken":"B"})", "", "array"},
        CasoArchivo{"OauthEmptyArray", R"({"claudeAiOauth":[],"accessToken":"B"})", "", "array"},
        CasoArchivo{"OauthFalse", R"({"claudeAiOauth":false})", "", "claudeAiOauth"},
        CasoArchivo{"TopArray", R"([{"accessToken":"B"}])", "", "top level is array"},
        CasoArchivo{"TopText", R"("B")", "", "top level is string"},
        CasoArchivo{"TopNull", "null", "", "top level is null"},
        CasoArchivo{"WinnerNumber", R"({"claudeAiOauth":{"accessToken":5},"accessToken":"B"})", "",
                    "accessToken is number"},
        CasoArchivo{"WinnerTrue", R"({"accessToken":true,"access_token":"C"})", "",
                    "accessToken is boolean"},
        CasoArchivo{"WinnerObject", R"({"access_token":{"v":"C"}})", "", "access_token is object"},
        CasoArchivo{"Bom", "\xEF\xBB\xBF{\"accessToken\":\"B\"}", "", "BOM"},
        CasoArchivo{"Truncated", R"({"claudeAiOauth":{"accessToken":"A)", "", "incomplete JSON"},
        CasoArchivo{"EmptyFile", "", "", "Credentials: incomplete JSON (0 bytes)"},
        CasoArchivo{"NotJson", "accessToken=B", "", "Credentials: invalid JSON at byte 1"},
        CasoArchivo{"TrailingGarbage", R"({"accessToken":"B"} x)", "", "invalid JSON at byte"},
        CasoArchivo{"BadUtf8", "{\"accessToken\":\"B\xFF\"}", "",
                    "Credentials: invalid UTF-8 at byte 18"},
        CasoArchivo{"AtTheCap", R"({"accessToken":"B"})" + std::string(TOPE_BYTES - 19, ' '), "B"},
        CasoArchivo{"PastTheCap", R"({"accessToken":"B"})" + std::string(TOPE_BYTES - 18, ' '), "",
                    "Credentials: larger than 1 MiB"},
        CasoArchivo{"HugeNumber", R"({"accessToken":1e999})", "", "out of range"},
        CasoArchivo{"TooDeep",
                    "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", "",
                    "Credentials: JSON nested too deep"}),
    [](const auto& info) { return info.param.nombre; });

// Runs once, outside the table. GetParam has no value in a TEST_F, so it must not be called here.
TEST_F(LeerToken, MissingFileOrFolderIsNoToken) {
    // This makes .claude exist, so the first path lacks only the file itself. In the third path
    // the regular file `archivo` stands where a folder should, which POSIX reports as ENOTDIR, not
    // ENOENT.
    carpeta.escribir(".claude/otro.json", "{}");
    carpeta.escribir("archivo", "{}");
    for (const fs::path& falta : {carpeta.ruta() / ".claude" / ".credentials.json",
                                  carpeta.ruta() / "nadie" / ".claude" / ".credentials.json",
                                  carpeta.ruta() / "archivo" / ".credentials.json"})
        EXPECT_TRUE(std::holds_alternative<SinToken>(leer_token(texto_utf8(falta)))) << falta;
}

TEST_F(LeerToken, UnreadablePathsFailWithTheirOwnDescription) {
    // A folder under the file's name: the path exists, so the result must be a failure and not
    // SinToken.
    std::vector<fs::path> rutas = {carpeta.ruta() / "carpeta.json"};
    fs::create_directories(rutas.back());
#ifndef _WIN32 // symbolic links need a privilege there
    rutas.push_back(carpeta.ruta() / "bucle");
    // The relative target is resolved in the link's own folder, so the link points at itself and
    // cannot be followed to an end.
    fs::create_symlink("bucle", rutas.back());
    // Opening a pipe blocks until a writer comes; a device may never end.
    rutas.push_back(carpeta.ruta() / "tuberia");
    ASSERT_EQ(mkfifo(rutas.back().c_str(), 0600), 0);
    rutas.push_back(carpeta.ruta() / "cero");
    fs::create_symlink("/dev/zero", rutas.back());
#endif
    for (const fs::path& ruta : rutas) {
        const LecturaToken lectura = leer_token(texto_utf8(ruta));
        ASSERT_TRUE(std::holds_alternative<FalloLectura>(lectura)) << ruta;
        EXPECT_TRUE(std::get<FalloLectura>(lectura).descripcion.starts_with("Credentials: "));
    }
}

TEST_F(LeerToken, NonAsciiFolderNames) {
    // A u8 literal is taken as UTF-8 by fs::path on each platform, while a plain one would go
    // through the active code page on Windows.
    const auto ruta =
        carpeta.escribir(fs::path(u8"Jos\u00e9 \u5c71\u7530") / ".claude" / ".credentials.json",
                         R"({"accessToken":"B"})");
    EXPECT_EQ(std::get<Token>(leer_token(texto_utf8(ruta))).valor, "B");
}

TEST(CredPath, SitsInTheHomeFolder) {
    const std::string casa = plataforma::carpeta_personal();
    // The two sides are compared as paths, element by element, so a different separator on Windows
    // does not matter.
    if (casa.empty())
        EXPECT_EQ(CRED_PATH, "");
    else
        EXPECT_EQ(ruta_utf8(CRED_PATH), ruta_utf8(casa) / ".claude" / ".credentials.json");
}

} // namespace
} // namespace tessaro
