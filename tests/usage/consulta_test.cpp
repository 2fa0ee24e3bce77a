#include "textos.h"
#include "usage/consulta.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

TEST(UsageUrl, HostBesideThePath) {
    EXPECT_EQ(USAGE_URL, "https://api.anthropic.com/api/oauth/usage");
    EXPECT_EQ(OpcionesConsulta{}.url, USAGE_URL);
    EXPECT_EQ(OpcionesConsulta{}.cred_path, CRED_PATH);
    EXPECT_EQ(OpcionesConsulta{}.espera, 15s);
    EXPECT_EQ(OpcionesConsulta{}.limite, 60s);
}

} // namespace
} // namespace tessaro

// The local HTTPS server is a python3 child process with certificates made by openssl: POSIX only.
#ifndef _WIN32

#include "support/carpeta_temporal.h"
#include "support/documento.h"
#include "support/servidor_https.h"
#include "usage/texto.h"

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace tessaro {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::string TOKEN = "sk-ant-oat01-prueba\xC3\xB1";

class ConsultarUso : public testing::Test {
protected:
    ConsultarUso() { escribir_token(TOKEN); }

    void escribir_token(const std::string& token) {
        carpeta.escribir(".claude/.credentials.json",
                         json{{"claudeAiOauth", {{"accessToken", token}}}}.dump());
    }

    Resultado consultar(const std::string& url, std::chrono::milliseconds espera = 5s,
                        std::chrono::milliseconds limite = 60s) {
        return consultar_uso(conexion,
                             {url, prueba::ServidorHttps::ca(), cred_path(), espera, limite});
    }

    std::string cred_path() const {
        return texto_utf8(carpeta.ruta() / ".claude" / ".credentials.json");
    }

    // An error record that never shows the token and holds at most 40 code points.
    static RegistroError error_de(const Resultado& r) {
        if (!std::holds_alternative<RegistroError>(r)) {
            ADD_FAILURE() << "a document: " << std::get<json>(r);
            return {};
        }
        const RegistroError& e = std::get<RegistroError>(r);
        EXPECT_EQ(e.detalle.find("sk-ant"), std::string::npos);
        EXPECT_EQ(cortar(mensaje(e)), mensaje(e));
        EXPECT_FALSE(mensaje(e).empty());
        return e;
    }

    prueba::CarpetaTemporal carpeta;
    Conexion conexion;
};

struct CasoRespuesta {
    std::string nombre;
    int estado;
    std::string cuerpo;
    std::string error; // empty: the body is the document
    bool vencido = false;
};

void PrintTo(const CasoRespuesta& caso, std::ostream* os) {
    *os << caso.nombre;
}

class Respuestas : public ConsultarUso, public testing::WithParamInterface<CasoRespuesta> {};

TEST_P(Respuestas, EachAnswerLandsInItsRow) {
    const auto& caso = GetParam();
    prueba::ServidorHttps servidor({.estado = caso.estado, .cuerpo = caso.cuerpo});
    const Resultado r = consultar(servidor.url());
    if (caso.error.empty()) {
        ASSERT_TRUE(std::holds_alternative<json>(r)) << mensaje(std::get<RegistroError>(r));
        EXPECT_EQ(std::get<json>(r), json::parse(caso.cuerpo));
        return;
    }
    const RegistroError e = error_de(r);
    EXPECT_EQ(mensaje(e), caso.error);
    EXPECT_EQ(e.tipo == Fallo::token_vencido, caso.vencido);
}

// The smallest usage document: one window, which the account does not have.
const std::string NULO = R"({"five_hour":null})";

const std::string DOCUMENTO =
    R"({"five_hour":{"utilization":12.5,"resets_at":"2025-01-15T13:24:10Z"},
    "seven_day":{"utilization":40,"resets_at":null},"seven_day_sonnet":null,"seven_day_opus":{},
    "extra_usage":{"is_enabled":false}})";

INSTANTIATE_TEST_SUITE_P(
    Tabla, Respuestas,
    testing::Values(
        CasoRespuesta{"Ok", 200, DOCUMENTO}, CasoRespuesta{"Created", 201, NULO},
        CasoRespuesta{"OnlyNullWindows", 200,
                      R"({"five_hour":null,"seven_day":null,"seven_day_sonnet":null,
                          "seven_day_opus":null,"seven_day_oauth_apps":null})"},
        CasoRespuesta{"Team", 200, documento_equipo().dump()},
        CasoRespuesta{"OnlyLimits", 200, R"({"limits":[]})"},
        CasoRespuesta{"OnlySpend", 200, R"({"spend":null})"},
        CasoRespuesta{"OnlyExtraUsage", 200, R"({"extra_usage":{"is_enabled":false}})"},
        CasoRespuesta{"OnlySonnet", 200, R"({"seven_day_sonnet":null})"},
        // Nothing the card reads figures from: drawn, it would be 0 % where the user may be
        // at 97 %.
        CasoRespuesta{"EmptyObject", 200, "{}", std::string(textos::SIN_DATOS)},
        CasoRespuesta{"FiguresNested", 200, R"({"usage":{"five_hour":{"utilization":97}}})",
                      std::string(textos::SIN_DATOS)},
        CasoRespuesta{"FiguresRenamed", 200, R"({"fiveHour":{"utilization":97},"sevenDay":null})",
                      std::string(textos::SIN_DATOS)},
        CasoRespuesta{"OtherMembersOnly", 200, R"({"seven_day_oauth_apps":{"utilization":3}})",
                      std::string(textos::SIN_DATOS)},
        CasoRespuesta{"MissingWindows", 200,
                      R"({"five_hour":false,"seven_day":0,"seven_day_opus":[],
                          "seven_day_sonnet":{"utilization":null}})"},
        CasoRespuesta{"Expired", 401, R"({"error":"expired"})", std::string(textos::TOKEN_VENCIDO),
                      true},
        CasoRespuesta{"Forbidden", 403, "{}", "HTTP 403"},
        // A token made without the usage scope: only the service's own error type tells.
        CasoRespuesta{"ForbiddenWithoutScope", 403,
                      R"({"type":"error","error":{"type":"permission_error",
                          "message":"OAuth token does not meet scope requirement user:profile"}})",
                      std::string(textos::SIN_PERMISO)},
        CasoRespuesta{
            "ForbiddenOtherwise", 403,
            R"({"type":"error","error":{"type":"forbidden","message":"permission_error"}})",
            "HTTP 403"},
        CasoRespuesta{"ForbiddenTypeNotText", 403, R"({"error":{"type":["permission_error"]}})",
                      "HTTP 403"},
        CasoRespuesta{"ForbiddenNotJson", 403, "permission_error", "HTTP 403"},
        CasoRespuesta{"PermissionErrorIsOnlyA403", 401,
                      R"({"type":"error","error":{"type":"permission_error"}})",
                      std::string(textos::TOKEN_VENCIDO), true},
        CasoRespuesta{"RateLimit", 429, "", std::string(textos::RATE_LIMIT)},
        CasoRespuesta{"ServerError", 500, "", "HTTP 500"},
        CasoRespuesta{"Unavailable", 503, "<html>no</html>", "HTTP 503"},
        CasoRespuesta{"RedirectNotFollowed", 301, "", "HTTP 301"},
        // A status line below 100 is no answer, however good the body looks, whichever libcurl
        // release reads it.
        CasoRespuesta{"StatusBelow100", 99, DOCUMENTO, "Answer is not valid HTTP"},
        CasoRespuesta{"NoContent", 204, "", "Empty response body (HTTP 204)"},
        CasoRespuesta{"EmptyBody", 200, "", "Empty response body (HTTP 200)"},
        CasoRespuesta{"NotJson", 200, "<html>hola</html>", "Response: invalid JSON at byte 1"},
        CasoRespuesta{"JsonThenGarbage", 200, R"({"five_hour":{}} x)",
                      "Response: invalid JSON at byte 18"},
        CasoRespuesta{"Truncated", 200, R"({"five_hour":{"utiliz)",
                      "Response: incomplete JSON (21 bytes)"},
        CasoRespuesta{"NotUtf8", 200, "{\"a\":\"\xE9t\xE9\"}", "Response: invalid UTF-8 at byte 7"},
        CasoRespuesta{"Bom", 200, "\xEF\xBB\xBF{}", "Response: starts with a BOM"},
        CasoRespuesta{"TooDeep", 200, std::string(100000, '[') + std::string(100000, ']'),
                      "Response: JSON nested too deep"},
        CasoRespuesta{"DeepEnough", 200,
                      R"({"five_hour":{"a":[[[[[[[[[[[[[[[[[[[[{"b":[1]}]]]]]]]]]]]]]]]]]]]]}})"},
        CasoRespuesta{"AtTheCap", 200, NULO + std::string(TOPE_BYTES - NULO.size(), ' ')},
        CasoRespuesta{"PastTheCap", 200, NULO + std::string(TOPE_BYTES - NULO.size() + 1, ' '),
                      "Answer larger than 1 MiB"},
        CasoRespuesta{"Array", 200, "[1,2]", "Response is array, not an object"},
        CasoRespuesta{"Null", 200, "null", "Response is null, not an object"},
        CasoRespuesta{"WindowText", 200, R"({"five_hour":"x"})", "five_hour is string, not object"},
        CasoRespuesta{"WindowArray", 200, R"({"seven_day_sonnet":[1]})",
                      "seven_day_sonnet is array, not object"},
        CasoRespuesta{"WindowTrue", 200, R"({"seven_day":true})",
                      "seven_day is boolean, not object"},
        CasoRespuesta{"UtilizationText", 200, R"({"seven_day_opus":{"utilization":"50"}})",
                      "seven_day_opus.utilization is string"},
        CasoRespuesta{"UtilizationFalse", 200, R"({"five_hour":{"utilization":false}})",
                      "five_hour.utilization is boolean"}),
    [](const auto& info) { return info.param.nombre; });

TEST_F(ConsultarUso, SendsExactlyTheFourHeaders) {
    prueba::ServidorHttps servidor({.cuerpo = NULO});
    ASSERT_TRUE(std::holds_alternative<json>(consultar(servidor.url())));
    const auto peticiones = servidor.peticiones();
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(peticiones[0]["method"], "GET");
    EXPECT_EQ(peticiones[0]["path"], "/api/oauth/usage");
    std::multimap<std::string, std::string> cabeceras;
    for (const auto& c : peticiones[0]["headers"])
        cabeceras.emplace(c[0], c[1]);
    const std::multimap<std::string, std::string> nuestras = {
        {"Authorization", "Bearer " + TOKEN},
        {"anthropic-beta", "oauth-2025-04-20"},
        {"User-Agent", "claude-code/2.0.0"},
        {"Content-Type", "application/json"}};
    for (const auto& [nombre, valor] : cabeceras) {
        if (nombre != "Host" && nombre != "Accept") {
            EXPECT_TRUE(nuestras.contains(nombre)) << "unexpected header " << nombre;
        }
    }
    for (const auto& [nombre, valor] : nuestras) {
        ASSERT_EQ(cabeceras.count(nombre), 1u) << nombre;
        EXPECT_EQ(cabeceras.find(nombre)->second, valor) << nombre;
    }
}

// A folder of certificates named by their hashes is a store, as the system's own is: the
// server's chain is checked against what the folder holds, and nothing else.
TEST_F(ConsultarUso, AFolderOfCertificatesIsTheStore) {
    prueba::ServidorHttps servidor({.cuerpo = NULO});
    for (const bool con_ca : {true, false}) {
        prueba::CarpetaTemporal cas;
        if (con_ca) {
            std::filesystem::copy_file(prueba::ServidorHttps::ca(), cas.ruta() / "ca.pem");
            const std::string orden = "openssl rehash '" + cas.ruta().string() + "'";
            ASSERT_EQ(std::system(orden.c_str()), 0);
        }
        Conexion propia; // a kept connection would skip the check
        const Resultado r =
            consultar_uso(propia, {servidor.url(), cas.ruta().string(), cred_path(), 5s, 60s});
        if (con_ca) {
            EXPECT_TRUE(std::holds_alternative<json>(r));
        } else {
            EXPECT_EQ(mensaje(error_de(r)), textos::SIN_CONEXION);
        }
    }
    EXPECT_EQ(servidor.peticiones().size(), 1u);
}

// The service answers an expired token with 429; the expiry stored beside it tells.
TEST_F(ConsultarUso, AStoredExpiryInThePastIsAnExpiredToken) {
    using namespace std::chrono;
    const auto ms = [](auto d) {
        return duration_cast<milliseconds>((system_clock::now() + d).time_since_epoch()).count();
    };
    struct Caso {
        const char* que;
        json credenciales;
        int estado;
        bool enviado;
        Fallo tipo;
    };
    const Caso casos[] = {
        {"past: nothing sent",
         {{"claudeAiOauth", {{"accessToken", TOKEN}, {"expiresAt", ms(-1s)}}}},
         429,
         false,
         Fallo::token_vencido},
        {"future: a real rate limit",
         {{"claudeAiOauth", {{"accessToken", TOKEN}, {"expiresAt", ms(1h)}}}},
         429,
         true,
         Fallo::limite},
        {"no expiry: a real rate limit",
         {{"claudeAiOauth", {{"accessToken", TOKEN}}}},
         429,
         true,
         Fallo::limite},
        {"top-level token: its expiry is not its own",
         {{"claudeAiOauth", {{"expiresAt", ms(-1s)}}}, {"accessToken", TOKEN}},
         429,
         true,
         Fallo::limite},
        {"future, 401",
         {{"claudeAiOauth", {{"accessToken", TOKEN}, {"expiresAt", ms(1h)}}}},
         401,
         true,
         Fallo::token_vencido},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        carpeta.escribir(".claude/.credentials.json", c.credenciales.dump());
        prueba::ServidorHttps servidor({.estado = c.estado, .cuerpo = R"({"type":"error"})"});
        const RegistroError e = error_de(consultar(servidor.url()));
        EXPECT_EQ(e.tipo, c.tipo);
        EXPECT_EQ(mensaje(e),
                  c.tipo == Fallo::token_vencido ? textos::TOKEN_VENCIDO : textos::RATE_LIMIT);
        EXPECT_EQ(servidor.peticiones().size(), c.enviado ? 1u : 0u);
    }
}

TEST_F(ConsultarUso, ARateLimitCarriesTheWaitItAsksFor) {
    const std::pair<const char*, std::optional<long>> casos[] = {
        {"Retry-After: 150", 150},
        {"retry-after:7", 7},
        {"Retry-After: Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
        {"Retry-After: -5", std::nullopt},
        {"X-Retry-After: 150", std::nullopt},
    };
    for (const auto& [cabecera, segundos] : casos) {
        prueba::ServidorHttps servidor({.estado = 429, .cabeceras = {cabecera}});
        const RegistroError e = error_de(consultar(servidor.url()));
        EXPECT_EQ(e.tipo, Fallo::limite) << cabecera;
        EXPECT_EQ(e.reintentar, segundos) << cabecera;
    }
}

TEST_F(ConsultarUso, TheFileIsReadAgainAtEveryQuery) {
    prueba::ServidorHttps servidor({.cuerpo = NULO});
    consultar(servidor.url());
    escribir_token("renovado");
    consultar(servidor.url());
    const auto peticiones = servidor.peticiones();
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_NE(peticiones[1]["headers"].dump().find("Bearer renovado"), std::string::npos);
}

// Without a usable token nothing reaches the server.
TEST_F(ConsultarUso, NoTokenSendsNothing) {
    prueba::ServidorHttps servidor({.cuerpo = NULO});
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"", textos::SIN_TOKEN.data()},
        {R"({"claudeAiOauth":{"accessToken":""},"accessToken":null})", textos::SIN_TOKEN.data()},
        {R"({"claudeAiOauth":null,"accessToken":"B"})", "Credentials: claudeAiOauth is null"},
        {R"({"accessToken":"B\nX-Otra: 1"})", "Credentials: token holds CR, LF or NUL"},
        {R"({"accessToken":"B\u0000"})", "Credentials: token holds CR, LF or NUL"},
        {"\xEF\xBB\xBF{}", "Credentials: starts with a BOM"}};
    for (const auto& [contenido, error] : casos) {
        std::filesystem::remove(cred_path());
        if (!contenido.empty())
            carpeta.escribir(".claude/.credentials.json", contenido);
        const RegistroError e = error_de(consultar(servidor.url()));
        EXPECT_EQ(mensaje(e), error) << contenido;
        EXPECT_FALSE(e.tipo == Fallo::token_vencido);
    }
    std::filesystem::remove_all(carpeta.ruta() / ".claude");
    EXPECT_EQ(mensaje(error_de(consultar(servidor.url()))), textos::SIN_TOKEN);
    EXPECT_TRUE(servidor.peticiones().empty());
}

TEST_F(ConsultarUso, LongDescriptionsAreCutToFortyCharacters) {
    std::filesystem::remove_all(carpeta.ruta() / ".claude");
    std::filesystem::create_directories(carpeta.ruta() / ".claude");
    std::filesystem::create_symlink(".credentials.json", cred_path());
    const RegistroError e = error_de(consultar("https://127.0.0.1:1/"));
    EXPECT_TRUE(mensaje(e).starts_with("Credentials: ")) << mensaje(e);
    EXPECT_EQ(mensaje(e).size(), 40u) << mensaje(e);
}

struct CasoRed {
    std::string nombre;
    prueba::OpcionesServidor servidor;
    Corte corte;
    std::string error = std::string(textos::SIN_CONEXION);
    bool recibida = false; // the server saw the request
};

void PrintTo(const CasoRed& caso, std::ostream* os) {
    *os << caso.nombre;
}

class Red : public ConsultarUso, public testing::WithParamInterface<CasoRed> {};

// Sin conexion only when the request never went out; a wait after it gives its own description.
// The kind tells how it broke, the detail keeps the HTTP client's own words.
TEST_P(Red, FailuresOnTheWay) {
    const auto& caso = GetParam();
    prueba::ServidorHttps servidor(caso.servidor);
    const RegistroError e = error_de(consultar(servidor.url(), 1s));
    EXPECT_EQ(mensaje(e), caso.error);
    EXPECT_EQ(e.tipo, caso.recibida ? Fallo::transporte : Fallo::sin_conexion);
    EXPECT_EQ(e.corte, caso.corte);
    EXPECT_FALSE(e.detalle.empty());
    EXPECT_NE(e.detalle, mensaje(e));
    EXPECT_EQ(servidor.peticiones().size(), caso.recibida ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, Red,
    testing::Values(CasoRed{"UntrustedCertificate", {.certificado = "no_confiable"}, Corte::otro},
                    CasoRed{"WrongHostName", {.certificado = "otro_nombre"}, Corte::otro},
                    CasoRed{"HandshakeStall", {.modo = "stall-handshake"}, Corte::espera},
                    CasoRed{"StallAfterRequest",
                            {.modo = "stall-after-request"},
                            Corte::espera,
                            "Timed out waiting for the answer",
                            true},
                    // The stall is seen up to a second after the limit.
                    CasoRed{"SlowAnswer",
                            {.cuerpo = NULO, .demora = 4},
                            Corte::espera,
                            "Timed out waiting for the answer",
                            true},
                    CasoRed{"ClosedWithoutAnswer",
                            {.modo = "close-after-request"},
                            Corte::cerrada,
                            "Server closed without answering",
                            true},
                    CasoRed{"ResetWithoutAnswer",
                            {.modo = "reset-after-request"},
                            Corte::cerrada,
                            "Server closed without answering",
                            true},
                    CasoRed{"BodyCutShort",
                            {.modo = "cut-body", .cuerpo = "{\"a\":1}"},
                            Corte::incompleta,
                            "Answer cut short by the server",
                            true}),
    [](const auto& info) { return info.param.nombre; });

// An answer with a failure status gives its status row, whatever broke after it.
TEST_F(ConsultarUso, AFailureStatusOutranksABrokenBody) {
    prueba::ServidorHttps servidor({.modo = "cut-body", .estado = 500, .cuerpo = "x"});
    const RegistroError e = error_de(consultar(servidor.url(), 1s));
    EXPECT_EQ(e.tipo, Fallo::http);
    EXPECT_EQ(mensaje(e), "HTTP 500");
}

struct CasoSegunda {
    std::string nombre;
    prueba::OpcionesServidor servidor;
    bool servidor_cae = false;   // the server is gone before the second query
    std::vector<int> conexiones; // the connection that carried each request the server saw
    std::string error;           // of the second query; empty: it gets the document
};

void PrintTo(const CasoSegunda& caso, std::ostream* os) {
    *os << caso.nombre;
}

class Segunda : public ConsultarUso, public testing::WithParamInterface<CasoSegunda> {};

// The connection of one query is kept for the next; whatever became of it in between, the
// second query gets its answer, or Sin conexion exactly when its request went nowhere.
TEST_P(Segunda, QueryAfterAnother) {
    const auto& caso = GetParam();
    std::optional<prueba::ServidorHttps> servidor(std::in_place, caso.servidor);
    const std::string url = servidor->url();
    ASSERT_TRUE(std::holds_alternative<json>(consultar(url, 1s)));
    if (caso.servidor_cae)
        servidor.reset();
    const Resultado r = consultar(url, 1s);
    if (caso.error.empty())
        EXPECT_TRUE(std::holds_alternative<json>(r)) << mensaje(error_de(r));
    else
        EXPECT_EQ(mensaje(error_de(r)), caso.error);
    if (!servidor)
        return;
    std::vector<int> conexiones;
    for (const json& p : servidor->peticiones())
        conexiones.push_back(p["connection"]);
    EXPECT_EQ(conexiones, caso.conexiones);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, Segunda,
    testing::Values(
        CasoSegunda{"KeptConnectionCarriesIt", {.cuerpo = NULO, .mantener = 100}, false, {1, 1}},
        CasoSegunda{
            "ClosedUnannouncedANewOneCarriesIt", {.cuerpo = NULO, .mantener = 1}, false, {1, 2}},
        CasoSegunda{"ClosedAsAnnouncedANewOneCarriesIt", {.cuerpo = NULO}, false, {1, 2}},
        CasoSegunda{"ServerGoneIsNoConnection",
                    {.cuerpo = NULO, .mantener = 100},
                    true,
                    {},
                    std::string(textos::SIN_CONEXION)},
        // A network change kills the kept connection without a word: the query that goes out
        // on it is sent once more, on a new one, and gets the document.
        CasoSegunda{"StallOnTheKeptConnectionIsSentAgainOnANewOne",
                    {.modo = "stall-after-first", .cuerpo = NULO, .mantener = 100},
                    false,
                    {1, 1, 2}},
        // Once more only: a stall on the new connection is the failure.
        CasoSegunda{"StallOnTheNewConnectionTooIsATimeOut",
                    {.modo = "answer-once", .cuerpo = NULO, .mantener = 100},
                    false,
                    {1, 1, 2},
                    "Timed out waiting for the answer"},
        // A query that stalled on a connection of its own is not sent again.
        CasoSegunda{"StallOnAFreshConnectionIsNotRepeated",
                    {.modo = "answer-once", .cuerpo = NULO},
                    false,
                    {1, 2},
                    "Timed out waiting for the answer"}),
    [](const auto& info) { return info.param.nombre; });

// A new connection to the same server resumes the TLS session of the one before.
TEST_F(ConsultarUso, ANewConnectionResumesTheSession) {
    prueba::ServidorHttps servidor({.cuerpo = NULO});
    consultar(servidor.url());
    consultar(servidor.url());
    const auto peticiones = servidor.peticiones();
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_FALSE(peticiones[0]["resumed"].get<bool>());
    EXPECT_TRUE(peticiones[1]["resumed"].get<bool>());
}

// The time-out bounds each wait for data; the whole exchange has a limit of its own.
TEST_F(ConsultarUso, EachWaitAndTheWholeAreBounded) {
    prueba::ServidorHttps lento({.cuerpo = NULO, .demora = 0.5});
    EXPECT_TRUE(std::holds_alternative<json>(consultar(lento.url(), 1s)));
    // Eleven bytes, one every 0.2 s: no wait reaches the time-out, the whole passes 1 s.
    prueba::ServidorHttps goteo({.modo = "drip", .cuerpo = R"({"spend":0})", .demora = 0.2});
    const Resultado r = consultar(goteo.url(), 1s);
    ASSERT_TRUE(std::holds_alternative<json>(r)) << mensaje(std::get<RegistroError>(r));
    EXPECT_EQ(std::get<json>(r), json({{"spend", 0}}));
    EXPECT_EQ(mensaje(error_de(consultar(goteo.url(), 1s, 1s))),
              "Timed out waiting for the answer");
}

// The HTTP client's own words name what could not be reached.
TEST_F(ConsultarUso, UnreachableWithoutServer) {
    for (const std::string& host :
         {"127.0.0.1:" + std::to_string(prueba::puerto_cerrado()), std::string("nadie.invalid")}) {
        const RegistroError e = error_de(consultar("https://" + host + "/api/oauth/usage", 2s));
        EXPECT_EQ(mensaje(e), textos::SIN_CONEXION) << host;
        EXPECT_EQ(e.corte, Corte::otro) << host;
        EXPECT_NE(e.detalle.find(host.substr(0, host.find(':'))), std::string::npos) << e.detalle;
    }
}

// Leaves the process about `resto` bytes of memory from now on: the system's limit is set that
// far above what it maps, and whatever the allocator still holds free is taken up first.
void dejar_memoria(std::size_t resto) {
    constexpr std::size_t BLOQUE = 64 << 10;
    static std::vector<void*> tomados;
    tomados.reserve(1 << 16);
    std::size_t paginas = 0;
    std::ifstream("/proc/self/statm") >> paginas;
    const rlim_t tope = paginas * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + resto;
    const rlimit limite{tope, tope};
    setrlimit(RLIMIT_AS, &limite);
    while (tomados.size() < tomados.capacity())
        if (void* p = std::malloc(BLOQUE))
            tomados.push_back(p);
        else
            break;
    for (std::size_t i = 0; i < resto / BLOQUE && !tomados.empty(); ++i) {
        std::free(tomados.back());
        tomados.pop_back();
    }
}

// Memory running out during a query is one more failure, not the end of the process: a small
// answer still fits in the room left, a body at the cap does not.
TEST_F(ConsultarUso, MemoryRunningOutIsAFailure) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer's shadow memory lives in the same address space that the limit closes.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    prueba::ServidorHttps pequeno({.cuerpo = NULO});
    prueba::ServidorHttps grande({.cuerpo = NULO + std::string(TOPE_BYTES - NULO.size(), ' ')});
    EXPECT_EXIT(
        {
            // Once first, so that the client and TLS are set up before the limit.
            consultar(pequeno.url("127.0.0.1"));
            dejar_memoria(std::size_t(1536) << 10);
            const bool cabe = std::holds_alternative<json>(consultar(pequeno.url("127.0.0.1")));
            const Resultado r = consultar(grande.url("127.0.0.1"));
            if (const auto* e = std::get_if<RegistroError>(&r))
                std::fprintf(stderr, "%s\n", mensaje(*e).c_str());
            std::_Exit(cabe ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Out of memory");
}

// The test CA is trusted only when named: the system's store does not know it.
TEST_F(ConsultarUso, SystemStoreRejectsTheTestCertificate) {
    prueba::ServidorHttps servidor({.cuerpo = NULO});
    const Resultado r = consultar_uso(conexion, {servidor.url(), "", cred_path(), 2s});
    EXPECT_EQ(mensaje(error_de(r)), textos::SIN_CONEXION);
}

} // namespace
} // namespace tessaro

#endif
