#include "render/metricas.h"
#include "render/vista.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;
using nlohmann::json;

// 2025-01-15 10:00:00 UTC, the clock of every countdown below.
const Reloj::time_point AHORA = sys_days{2025y / January / 15} + 10h;

std::string cuenta(const json& reinicio, Reloj::time_point ahora = AHORA) {
    return fmt_reset(parse_iso(reinicio), ahora);
}

// Moments the clock cannot hold never wrap around into a wrong countdown.
TEST(FmtReset, FarMomentsNeverWrap) {
    EXPECT_NE(cuenta("9999-12-31T23:59:59Z"), "reinicia ya");
    const std::string lejano = cuenta("0001-01-01T00:00:00Z");
    EXPECT_TRUE(lejano.empty() || lejano == "reinicia ya") << lejano;
}

struct CasoCuenta {
    std::string reinicio;
    Reloj::duration ajuste_ahora;
    std::string texto;
    std::string hablado;
};

void PrintTo(const CasoCuenta& caso, std::ostream* os) {
    *os << caso.reinicio;
}

class FmtReset : public testing::TestWithParam<CasoCuenta> {};

TEST_P(FmtReset, CountsDownTowardZeroWrittenAndSpoken) {
    const auto& caso = GetParam();
    const auto momento = parse_iso(caso.reinicio);
    EXPECT_EQ(fmt_reset(momento, AHORA + caso.ajuste_ahora), caso.texto);
    EXPECT_EQ(fmt_reset_hablado(momento, AHORA + caso.ajuste_ahora), caso.hablado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, FmtReset,
    testing::Values(
        CasoCuenta{"2025-01-15T13:24:10Z", 0s, "3h 24min", "se reinicia en 3 horas y 24 minutos"},
        CasoCuenta{"2025-01-15T12:05:00Z", 0s, "2h 5min", "se reinicia en 2 horas y 5 minutos"},
        CasoCuenta{"2025-01-15T11:00:59Z", 0s, "1h 0min", "se reinicia en 1 hora"},
        CasoCuenta{"2025-01-15T11:01:00Z", 0s, "1h 1min", "se reinicia en 1 hora y 1 minuto"},
        CasoCuenta{"2025-01-15T10:59:59Z", 0s, "59min", "se reinicia en 59 minutos"},
        CasoCuenta{"2025-01-15T10:01:00Z", 0s, "1min", "se reinicia en 1 minuto"},
        CasoCuenta{"2025-01-15T10:00:59Z", 0s, "0min", "se reinicia en menos de un minuto"},
        CasoCuenta{"2025-01-15T10:00:00.9Z", 0s, "reinicia ya", "se reinicia ya"},
        CasoCuenta{"2025-01-15T10:00:00Z", 0s, "reinicia ya", "se reinicia ya"},
        CasoCuenta{"2025-01-15T09:55:00Z", 0s, "reinicia ya", "se reinicia ya"},
        CasoCuenta{"2025-01-22T09:59:30Z", 0s, "167h 59min",
                   "se reinicia en 167 horas y 59 minutos"},
        CasoCuenta{"2025-01-22T10:00:00Z", 0s, "168h 0min", "se reinicia en 168 horas"},
        CasoCuenta{"2025-03-01T10:00:00Z", 0s, "1080h 0min", "se reinicia en 1080 horas"},
        // The same moment with another offset.
        CasoCuenta{"2025-01-15T15:24:10+02:00", 0s, "3h 24min",
                   "se reinicia en 3 horas y 24 minutos"},
        // Fractions on both sides: the difference is cut, not each side.
        CasoCuenta{"2025-01-15T10:01:00.2Z", 500ms, "0min", "se reinicia en menos de un minuto"},
        CasoCuenta{"2025-01-15T10:00:01.2Z", 500ms, "reinicia ya", "se reinicia ya"},
        CasoCuenta{"2025-01-15T10:00:02.9Z", 0s, "0min", "se reinicia en menos de un minuto"},
        CasoCuenta{"2025-01-15T10:00:00Z", -900ms, "reinicia ya", "se reinicia ya"},
        CasoCuenta{"2025-01-15T11:00:00.5Z", 600ms, "59min", "se reinicia en 59 minutos"},
        // Unreadable reset times give no countdown.
        CasoCuenta{"2025-01-15T13:24:10", 0s, "", ""}, CasoCuenta{"pronto", 0s, "", ""},
        CasoCuenta{"", 0s, "", ""}));

struct CasoColor {
    double pct;
    Color color;
};

void PrintTo(const CasoColor& caso, std::ostream* os) {
    *os << caso.pct;
}

class ColorPct : public testing::TestWithParam<CasoColor> {};

TEST_P(ColorPct, LimitsAreInclusiveOnTheUnroundedValue) {
    EXPECT_EQ(color_pct(GetParam().pct), GetParam().color) << GetParam().pct;
}

INSTANTIATE_TEST_SUITE_P(Tabla, ColorPct,
                         testing::Values(CasoColor{-5, NARANJA}, CasoColor{0, NARANJA},
                                         CasoColor{74.6, NARANJA}, CasoColor{74.9, NARANJA},
                                         CasoColor{74.99999, NARANJA}, CasoColor{75, AMBAR},
                                         CasoColor{89.5, AMBAR}, CasoColor{89.6, AMBAR},
                                         CasoColor{89.9, AMBAR}, CasoColor{89.99999, AMBAR},
                                         CasoColor{90, ROJO}, CasoColor{90.4, ROJO},
                                         CasoColor{130, ROJO}));

// Each bar: its drawn and spoken names, the figure shown, how much of the track it fills.
TEST(Vista, BarsNamedWrittenAndSpoken) {
    const json usage = {
        {"five_hour", {{"utilization", 42.7}, {"resets_at", "2025-01-15T13:24:10Z"}}},
        {"seven_day", {{"utilization", 78}, {"resets_at", "2025-01-15T09:00:00Z"}}},
        {"seven_day_sonnet", {{"utilization", -3}}},
        {"seven_day_opus", {{"utilization", 130.5}, {"resets_at", "2025-01-15T10:05:00Z"}}}};
    const Vista v = vista(Estado{.usage = usage}, {}, AHORA);
    const std::vector<BarraVista> esperadas = {
        {"SESION (5H)", "Sesión de 5 horas", 42.7, 43, "43%", 42.7 / 100, NARANJA, "↻ 3h 24min",
         "se reinicia en 3 horas y 24 minutos"},
        {"SEMANAL - TODOS", "Semanal, todos los modelos", 78, 78, "78%", 78.0 / 100, AMBAR,
         "↻ reinicia ya", "se reinicia ya"},
        {"SEMANAL - SONNET", "Semanal, Sonnet", -3, -3, "-3%", 0, NARANJA, "", ""},
        {"SEMANAL - OPUS", "Semanal, Opus", 130.5, 130, "130%", 1, ROJO, "↻ 5min",
         "se reinicia en 5 minutos"}};
    ASSERT_EQ(v.barras.size(), esperadas.size());
    for (std::size_t i = 0; i < esperadas.size(); ++i)
        EXPECT_EQ(v.barras[i], esperadas[i]) << v.barras[i].etiqueta;
    EXPECT_FALSE(v.mensaje);
}

// A weekly limit on one model: the label as it can be drawn, the name as the service gave it.
TEST(Vista, ModelBarsNamedFromTheModel) {
    struct Caso {
        std::string modelo, etiqueta;
    };
    const Caso casos[] = {
        {"Fable", "SEMANAL - FABLE"},
        {"fable 4.5 (beta)", "SEMANAL - FABLE 45 BETA"},
        {"  Opus–Max  ñ 2 ", "SEMANAL - OPUSMAX 2"},
        {"Constellation Extended 12345", "SEMANAL - CONSTELLATION EXTE"},
        {"Constellation Extended Mode", "SEMANAL - CONSTELLATION EXTE"},
        {"Constellation                  X", "SEMANAL - CONSTELLATION X"},
        {"模型", "SEMANAL - "},
    };
    for (const Caso& c : casos) {
        const json usage = {{"limits",
                             {{{"kind", "weekly_scoped"},
                               {"percent", 91},
                               {"resets_at", "2025-01-15T10:05:00Z"},
                               {"scope", {{"model", {{"display_name", c.modelo}}}}}}}}};
        const Vista v = vista(Estado{.usage = usage}, {}, AHORA);
        ASSERT_EQ(v.barras.size(), 3u) << c.modelo;
        EXPECT_EQ(v.barras[2], (BarraVista{c.etiqueta, "Semanal, " + c.modelo, 91, 91, "91%", 0.91,
                                           ROJO, "↻ 5min", "se reinicia en 5 minutos"}))
            << c.modelo;
        EXPECT_LE(v.barras[2].etiqueta.size(), metricas::LARGO_ETIQUETA);
    }
}

// The status, the centred message and the footer, as drawn and as spoken.
TEST(Vista, StatusMessageAndFooter) {
    const std::string vencido = "Token vencido. Toca el boton TOKEN.";
    const std::string renovando = "Renovando token, espera...";
    struct Caso {
        const char* nombre;
        Estado e;
        Estatus estatus;
        std::optional<std::string> mensaje;
        std::string actualizado;
        Color color;
        std::string actualizado_hablado;
        bool fallo;
    };
    const Caso casos[] = {
        {"first query",
         {.cargando = true},
         {false, "cargando...", GRIS, false, "Cargando"},
         "Conectando...",
         "act. --:--",
         GRIS,
         "Sin datos todavía",
         false},
        {"live",
         {.usage = json::object(), .ultima_actualizacion = "12:00:00"},
         {true, "EN VIVO", VERDE, true, "En vivo"},
         {},
         "act. 12:00:00",
         GRIS,
         "Actualizado a las 12:00:00",
         false},
        {"failure before any figures",
         {.error = vencido},
         {true, "error", ROJO, false, vencido},
         vencido,
         "act. --:--",
         GRIS,
         "Sin datos todavía",
         true},
        {"failure after figures",
         {.usage = json::object(), .error = vencido, .ultima_actualizacion = "12:00:00"},
         {true, "EN VIVO", ROJO, true, vencido},
         {},
         "⚠ " + vencido,
         AMBAR,
         "Actualizado a las 12:00:00",
         true},
        {"an empty message is no failure shown",
         {.error = ""},
         {true, "EN VIVO", VERDE, true, "En vivo"},
         "Conectando...",
         "act. --:--",
         GRIS,
         "Sin datos todavía",
         false},
        {"renewing: the note stands in the failure's place",
         {.error = vencido, .nota_renovando = true, .renovando = true},
         {true, "RENOVANDO TOKEN", AMBAR, true, "Renovando token"},
         renovando,
         "act. --:--",
         GRIS,
         "Sin datos todavía",
         true},
        {"renewing with figures",
         {.usage = json::object(), .nota_renovando = true, .renovando = true},
         {true, "RENOVANDO TOKEN", AMBAR, true, "Renovando token"},
         {},
         "⚠ " + renovando,
         AMBAR,
         "Sin datos todavía",
         false},
        {"figures that arrived during a renewal",
         {.usage = json::object(), .ultima_actualizacion = "12:00:00", .renovando = true},
         {true, "RENOVANDO TOKEN", AMBAR, true, "Renovando token"},
         {},
         "act. 12:00:00",
         GRIS,
         "Actualizado a las 12:00:00",
         false},
    };
    for (const Caso& c : casos) {
        const Vista v = vista(c.e, {}, AHORA);
        EXPECT_EQ(v.estatus, c.estatus) << c.nombre;
        EXPECT_EQ(v.mensaje, c.mensaje) << c.nombre;
        EXPECT_EQ(v.actualizado, c.actualizado) << c.nombre;
        EXPECT_EQ(v.actualizado_color, c.color) << c.nombre;
        EXPECT_EQ(v.actualizado_hablado, c.actualizado_hablado) << c.nombre;
        EXPECT_EQ(v.fallo, c.fallo) << c.nombre;
    }
}

TEST(Vista, NextQueryWrittenAndSpoken) {
    const std::pair<int, std::pair<const char*, const char*>> casos[] = {
        {37, {"↻ 37s", "Próxima consulta en 37 segundos"}},
        {1, {"↻ 1s", "Próxima consulta en 1 segundo"}},
        {0, {"↻ 0s", "Próxima consulta en 0 segundos"}},
        {300, {"↻ 300s", "Próxima consulta en 300 segundos"}},
        // Longer waits in minutes, rounded up.
        {301, {"↻ 6min", "Próxima consulta en 6 minutos"}},
        {1800, {"↻ 30min", "Próxima consulta en 30 minutos"}},
        {1741, {"↻ 30min", "Próxima consulta en 30 minutos"}},
        {1740, {"↻ 29min", "Próxima consulta en 29 minutos"}},
        {3600, {"↻ 60min", "Próxima consulta en 60 minutos"}}};
    for (const auto& [segundos, textos] : casos) {
        const Vista v = vista(Estado{.segundos_para_refrescar = segundos}, {}, AHORA);
        EXPECT_EQ(v.proxima, textos.first);
        EXPECT_EQ(v.proxima_hablado, textos.second);
    }
}

// The first look in the table whose condition holds; under the pointer the text stays.
TEST(Vista, TokenButtonLooks) {
    struct Fila {
        bool renovando, error_token;
        Aspecto aspecto;
        const char* nombre;
    };
    const Fila filas[] = {{true, true, {" ... ", AMBAR, NAVY}, "Renovando token"},
                          {true, false, {" ... ", AMBAR, NAVY}, "Renovando token"},
                          {false, true, {" TOKEN ", NARANJA, NAVY}, "Renovar token"},
                          {false, false, {" TOKEN ", PANEL, BLANCO}, "Renovar token"}};
    for (const Fila& f : filas) {
        const Estado e{.renovando = f.renovando, .error_token = f.error_token};
        const Boton reposo = vista(e, {}, AHORA).token;
        EXPECT_EQ(reposo, (Boton{f.aspecto, f.nombre, std::nullopt}))
            << f.renovando << f.error_token;
        const Boton resaltado = vista(e, {.resaltado = Control::token}, AHORA).token;
        EXPECT_EQ(resaltado.aspecto, (Aspecto{f.aspecto.texto, NARANJA, NAVY}));
    }
}

TEST(Vista, PinAndGlyphLooks) {
    const Vista encima = vista({}, {.encima = true}, AHORA);
    const Vista detras = vista({}, {.encima = false, .resaltado = Control::pin}, AHORA);
    const struct {
        const Boton& boton;
        Aspecto aspecto;
        const char* nombre;
        std::optional<bool> marcado;
    } casos[] = {{encima.pin, {" ENCIMA ", NARANJA, NAVY}, "Mantener encima", true},
                 // The pin has no hover look.
                 {detras.pin, {" DETRAS ", PANEL, GRIS}, "Mantener encima", false},
                 {encima.cerrar, {"✕", CARD, GRIS}, "Cerrar", std::nullopt},
                 {encima.refrescar, {"↻", CARD, GRIS}, "Actualizar ahora", std::nullopt}};
    for (const auto& c : casos) {
        EXPECT_EQ(c.boton.aspecto, c.aspecto) << c.nombre;
        EXPECT_EQ(c.boton.nombre, c.nombre);
        EXPECT_EQ(c.boton.marcado, c.marcado) << c.nombre;
    }
    EXPECT_EQ(vista({}, {.resaltado = Control::cerrar}, AHORA).cerrar.aspecto.letra, ROJO);
    const Vista sobre_refrescar = vista({}, {.resaltado = Control::refrescar}, AHORA);
    EXPECT_EQ(sobre_refrescar.refrescar.aspecto.letra, NARANJA);
    EXPECT_EQ(sobre_refrescar.cerrar.aspecto.letra, GRIS);
}

} // namespace
} // namespace tessaro
