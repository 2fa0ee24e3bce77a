/*
 * Checks what the card says before anything is drawn: the Vista that vista() makes from an Estado,
 * a window state, a moment and a zone, and the formatting functions for countdowns, moments,
 * amounts and colours. Most cases are tables run in a loop or as parameterized tests, with the
 * clock held at AHORA and the zone passed in, so no result depends on the machine. Helpers such as
 * fila_de build a usage document and pick out one row. The last tests feed results through a real
 * Ciclo, with Alto recording the height it asks for, to join the cycle's state to the view.
 */
#include "cycle/ciclo.h"
#include "render/lectura.h"
#include "render/metricas.h"
#include "render/vista.h"
#include "support/documento.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;
using nlohmann::json;

// 2025-01-15 10:00:00 UTC, a Wednesday, the clock of every countdown below.
const Reloj::time_point AHORA = sys_days{2025y / January / 15} + 10h;

// Local time is UTC here, whatever the machine's zone; Madrid in winter is an hour ahead.
seconds utc(Reloj::time_point) {
    return 0s;
}
seconds madrid(Reloj::time_point) {
    return 1h;
}

// A moment as the service writes it, to the second.
std::string iso(Reloj::time_point t) {
    const sys_days dia = floor<days>(t);
    const year_month_day f(dia);
    // Cuts any fraction of a second, so a reset made from a whole-second distance comes back
    // exactly.
    const hh_mm_ss h(floor<seconds>(t - dia));
    char buf[32];
    // The casts turn the chrono types into what the format expects. The result has 20 characters
    // for a four-digit year, so it fits in the buffer.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(f.year()),
                  static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()),
                  static_cast<int>(h.hours().count()), static_cast<int>(h.minutes().count()),
                  static_cast<int>(h.seconds().count()));
    return buf;
}

// The default window state and a fixed zone, for tests that look at rows and texts and not at the
// window's buttons.
Vista vista_utc(const Estado& e, Reloj::time_point ahora = AHORA) {
    return vista(e, {}, ahora, utc);
}

// The same two steps as in use: the service's text is parsed, then the distance to `ahora` is
// written.
std::string cuenta(const json& reinicio, Reloj::time_point ahora = AHORA) {
    return fmt_reset(parse_iso(reinicio), ahora);
}

// Moments the clock cannot hold never wrap around into a wrong countdown.
TEST(FmtReset, FarMomentsNeverWrap) {
    // A 64-bit count of nanoseconds ends in the year 2262. If the year 9999 wrapped around, it
    // could land in the past and read "reinicia ya".
    EXPECT_NE(cuenta("9999-12-31T23:59:59Z"), "reinicia ya");
    const std::string lejano = cuenta("0001-01-01T00:00:00Z");
    // Two answers are right for a moment too far back: no countdown, or one that has already
    // ended. A count of hours would mean that it had wrapped into the future.
    EXPECT_TRUE(lejano.empty() || lejano == "reinicia ya") << lejano;
}

// ajuste_ahora is added to AHORA, to give the clock a fraction of a second of its own.
struct CasoCuenta {
    std::string reinicio;
    Reloj::duration ajuste_ahora;
    std::string texto;
    std::string hablado;
};

// GoogleTest finds this by the type's namespace, so it has to stay beside the struct. Without it a
// failure would print the raw bytes of the case.
void PrintTo(const CasoCuenta& caso, std::ostream* os) {
    *os << caso.reinicio;
}

class FmtReset : public testing::TestWithParam<CasoCuenta> {};

// Both forms are made from one parsed moment and one clock, so they can't disagree on the time
// left. An unreadable moment gives an empty text in both.
TEST_P(FmtReset, CountsDownTowardZeroWrittenAndSpoken) {
    const auto& caso = GetParam();
    const auto momento = parse_iso(caso.reinicio);
    EXPECT_EQ(fmt_reset(momento, AHORA + caso.ajuste_ahora), caso.texto);
    EXPECT_EQ(fmt_reset_hablado(momento, AHORA + caso.ajuste_ahora), caso.hablado);
}

// Everything is rounded down: 1 h 0 min 59 s is "1h 0min". The written form goes on counting hours
// past a day, 168h for a week, while the spoken one changes to days and hours at 24 h and drops
// the minutes. For fractions, 60.2 s minus 0.5 s is 59.7 s, so "0min"; cutting each side first
// would leave 60 s and say "1min".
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
        // From a day on, days and hours, as people say it.
        CasoCuenta{"2025-01-16T09:59:59Z", 0s, "23h 59min", "se reinicia en 23 horas y 59 minutos"},
        CasoCuenta{"2025-01-16T10:00:00Z", 0s, "24h 0min", "se reinicia en 1 día"},
        CasoCuenta{"2025-01-16T11:30:00Z", 0s, "25h 30min", "se reinicia en 1 día y 1 hora"},
        CasoCuenta{"2025-01-18T07:00:00Z", 0s, "69h 0min", "se reinicia en 2 días y 21 horas"},
        CasoCuenta{"2025-01-22T09:59:30Z", 0s, "167h 59min", "se reinicia en 6 días y 23 horas"},
        CasoCuenta{"2025-01-22T10:00:00Z", 0s, "168h 0min", "se reinicia en 7 días"},
        CasoCuenta{"2025-03-01T10:00:00Z", 0s, "1080h 0min", "se reinicia en 45 días"},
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

// The colour is chosen before rounding: 74.99999 would be written as 75% but stays orange, and 75
// itself is already amber.
TEST_P(ColorPct, LimitsAreInclusiveOnTheUnroundedValue) {
    EXPECT_EQ(color_pct(GetParam().pct), GetParam().color) << GetParam().pct;
}

// The steps are at 75 and 90, each tested with a value just below it. Figures below 0 and above
// 100 take the end colours.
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
    // Four kinds of row in one document: a reset ahead, one already past, none at all with a
    // negative figure, and a figure over 100.
    const json usage = {
        {"five_hour", {{"utilization", 42.7}, {"resets_at", "2025-01-15T13:24:10Z"}}},
        {"seven_day", {{"utilization", 78}, {"resets_at", "2025-01-15T09:00:00Z"}}},
        {"seven_day_sonnet", {{"utilization", -3}}},
        {"seven_day_opus", {{"utilization", 130.5}, {"resets_at", "2025-01-15T10:05:00Z"}}}};
    const Vista v = vista_utc(Estado{.usage = usage});
    // The session is 3h 24min 10s from its reset, 12250 of its 18000 s; Opus 300 s of a week.
    const double sesion = 1 - 12250.0 / 18000, opus = 1 - 300.0 / 604800;
    // The fields are positional, and those left out at the end keep their defaults. Session: 31.9
    // % of the window has gone, so 42.7 is 11 points ahead. It began at 08:24:10, and 5750 s × 100
    // / 42.7 is 13466 s, which gives 12:08:36, told as 12:10. Opus: 130.5 is written 130, half to
    // even, and is 31 points above 99.95. The past reset and the missing one leave no pace and no
    // run-out text.
    const std::vector<BarraVista> esperadas = {
        {"SESION (5H)",
         "Sesión de 5 horas",
         42.7,
         43,
         "43%",
         42.7 / 100,
         NARANJA,
         "↻ 3h 24min",
         "se reinicia en 3 horas y 24 minutos, hoy a las 13:24; 11 puntos por encima del ritmo; "
         "a este ritmo se agota hoy hacia las 12:10",
         "Se reinicia hoy a las 13:24\n11 puntos por encima del ritmo\na este ritmo se agota hoy "
         "hacia las 12:10",
         sesion,
         false,
         {"se agota 12:10", "12:10"}},
        {"SEMANAL - TODOS", "Semanal, todos los modelos", 78, 78, "78%", 78.0 / 100, AMBAR,
         "↻ reinicia ya", "se reinicia ya"},
        {"SEMANAL - SONNET", "Semanal, Sonnet", -3, -3, "-3%", 0, NARANJA, "", ""},
        {"SEMANAL - OPUS", "Semanal, Opus", 130.5, 130, "130%", 1, ROJO, "↻ 5min",
         "se reinicia en 5 minutos, hoy a las 10:05; 31 puntos por encima del ritmo; agotado "
         "hasta el reinicio",
         "Se reinicia hoy a las 10:05\n31 puntos por encima del ritmo\nagotado hasta el reinicio",
         opus}};
    // Stops here on a different count, since the loop indexes both lists.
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
    // ASCII letters and digits are kept, in capitals; dots, brackets, dashes and other scripts are
    // dropped. Runs of spaces become one and those at the ends go, before the cut to length: the
    // long gap in "Constellation … X" does not cost the X its place. A name with nothing drawable
    // leaves the bare prefix, while the spoken name keeps it whole.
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
        // Limits on one model come in a list, with "percent" where the named windows have
        // "utilization".
        const json usage = {{"limits",
                             {{{"kind", "weekly_scoped"},
                               {"percent", 91},
                               {"resets_at", "2025-01-15T10:05:00Z"},
                               {"scope", {{"model", {{"display_name", c.modelo}}}}}}}}};
        const Vista v = vista_utc(Estado{.usage = usage});
        // The session and the week have rows even though the document doesn't mention them, so the
        // model's row is the third.
        ASSERT_EQ(v.barras.size(), 3u) << c.modelo;
        // All but 300 s of the week has gone, a pace of 99.95, so 91 is 9 points below. At that
        // rate 100 % would come after the reset, so no run-out moment is drawn under the bar.
        EXPECT_EQ(
            v.barras[2],
            (BarraVista{c.etiqueta, "Semanal, " + c.modelo, 91, 91, "91%", 0.91, ROJO, "↻ 5min",
                        "se reinicia en 5 minutos, hoy a las 10:05; 9 puntos por debajo "
                        "del ritmo; a este ritmo llega al reinicio",
                        "Se reinicia hoy a las 10:05\n9 puntos por debajo del ritmo\na este ritmo "
                        "llega al reinicio",
                        1 - 300.0 / 604800}))
            << c.modelo;
        // The size counts bytes, which equals characters here because the label is plain ASCII.
        EXPECT_LE(v.barras[2].etiqueta.size(), metricas::LARGO_ETIQUETA);
    }
}

// The status, the centred message and the footer, as drawn and as spoken.
TEST(Vista, StatusMessageAndFooter) {
    const std::string vencido = "Token vencido. Toca el boton TOKEN.";
    const std::string renovando = "Renovando token, espera...";
    // What each state shows in every place at once, since an error moves between them: with no
    // figures it is the centred message, with figures it goes to the footer.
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
    // `fallo` follows a non-empty error and stays true during a renewal, even though the note
    // hides the error text. The renewal status hangs on renovando and the note on nota_renovando,
    // so fresh figures can take back the footer while the renewal goes on. The spoken update time
    // follows ultima_actualizacion, not whether there are figures.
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
        // The zone can be left to its default: none of these documents has a reset to tell in
        // local time.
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
    // Up to 300 s the wait is in seconds. From 301 it is in minutes, rounded up: 301 s gives 6 and
    // 1741 s gives 30, but 1740 s is exactly 29. One second is singular, zero is plural.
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
    // A renewal comes before a token error, so with both set the button shows the dots.
    const Fila filas[] = {{true, true, {" ... ", AMBAR, NAVY}, "Renovando token"},
                          {true, false, {" ... ", AMBAR, NAVY}, "Renovando token"},
                          {false, true, {" TOKEN ", NARANJA, NAVY}, "Renovar token"},
                          {false, false, {" TOKEN ", PANEL, BLANCO}, "Renovar token"}};
    for (const Fila& f : filas) {
        const Estado e{.renovando = f.renovando, .error_token = f.error_token};
        const Boton reposo = vista(e, {}, AHORA).token;
        EXPECT_EQ(reposo, (Boton{f.aspecto, f.nombre, std::nullopt}))
            << f.renovando << f.error_token;
        // Under the pointer all four rows get the same colours, even during a renewal, and keep
        // their own text.
        const Boton resaltado = vista(e, {.resaltado = Control::token}, AHORA).token;
        EXPECT_EQ(resaltado.aspecto, (Aspecto{f.aspecto.texto, NARANJA, NAVY}));
    }
}

TEST(Vista, PinAndGlyphLooks) {
    // Kept as named objects because the table below holds references to their buttons; temporaries
    // would be gone by the time the loop reads them.
    const Vista encima = vista({}, {.encima = true}, AHORA);
    const Vista detras = vista({}, {.encima = false, .resaltado = Control::pin}, AHORA);
    const struct {
        const Boton& boton;
        Aspecto aspecto;
        const char* nombre;
        // Empty for a button that can't be switched on or off. For the pin, false is not the same
        // as empty: it is a switch that is off.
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
    // The colour of the letter changes on the button under the pointer and not on its neighbour:
    // with the pointer on refresh, close stays grey.
    EXPECT_EQ(vista({}, {.resaltado = Control::cerrar}, AHORA).cerrar.aspecto.letra, ROJO);
    const Vista sobre_refrescar = vista({}, {.resaltado = Control::refrescar}, AHORA);
    EXPECT_EQ(sobre_refrescar.refrescar.aspecto.letra, NARANJA);
    EXPECT_EQ(sobre_refrescar.cerrar.aspecto.letra, GRIS);
}

// The day and time are the local wall clock's: 23:30 UTC is already tomorrow in Madrid.
TEST(Vista, ResetMomentOnTheLocalClock) {
    const json usage = {
        {"five_hour", {{"utilization", 10}, {"resets_at", "2025-01-15T23:30:00Z"}}}};
    // The whole detail can be compared because it is a single sentence: the reset is 13 h 30 min
    // away, more than the session's five hours, so no pace follows.
    EXPECT_EQ(vista(Estado{.usage = usage}, {}, AHORA, utc).barras[0].detalle,
              "Se reinicia hoy a las 23:30");
    // Both the moment and "now" are moved to local time before the days are compared, 00:30 on the
    // 16th against 11:00 on the 15th.
    EXPECT_EQ(vista(Estado{.usage = usage}, {}, AHORA, madrid).barras[0].detalle,
              "Se reinicia mañana a las 00:30");
}

// A local moment seen from a local "now": the day in words, then the time, cut to the minute.
TEST(FmtCuando, DayInWordsAndTwentyFourHourTime) {
    // local_seconds is its own type, so a UTC moment can't be passed here by mistake.
    const local_seconds miercoles = local_days{2025y / January / 15} + 10h;
    struct Caso {
        local_seconds ahora, momento;
        const char* texto;
    };
    // The calendar date decides, not the hours between: midnight fourteen hours away is tomorrow,
    // and so is 00:05 seen from 23:59. From two days on, the weekday and the day of the month are
    // given, which keeps the same weekday a week later apart from today. The last three cases
    // cross the end of a month, of a year and of a leap February.
    const Caso casos[] = {
        {miercoles, local_days{2025y / January / 15} + 18h + 42min + 59s, "hoy a las 18:42"},
        {miercoles, local_days{2025y / January / 15} + 23h + 59min, "hoy a las 23:59"},
        {miercoles, local_days{2025y / January / 16} + 9h + 30min, "mañana a las 09:30"},
        {miercoles, local_days{2025y / January / 16}, "mañana a las 00:00"},
        {miercoles, local_days{2025y / January / 17} + 14h, "el viernes 17 a las 14:00"},
        {miercoles, local_days{2025y / January / 18} + 8h, "el sábado 18 a las 08:00"},
        {miercoles, local_days{2025y / January / 22} + 10h, "el miércoles 22 a las 10:00"},
        {local_days{2025y / January / 31} + 23h + 59min, local_days{2025y / February / 1} + 5min,
         "mañana a las 00:05"},
        {local_days{2024y / December / 31} + 12h, local_days{2025y / January / 2} + 7h,
         "el jueves 2 a las 07:00"},
        {local_days{2024y / February / 28} + 12h, local_days{2024y / March / 1} + 7h,
         "el viernes 1 a las 07:00"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(fmt_cuando(c.momento, c.ahora), c.texto);
}

TEST(FmtImporte, MinorUnitsWithADecimalComma) {
    struct Caso {
        std::int64_t menor;
        int decimales;
        const char* moneda;
        const char* texto;
    };
    // The decimals say where the comma goes in the whole number: 5 with two is padded to 0,05, and
    // with none there is no comma. Thousands get dots from five digits on, so 1234 stays together
    // and 12345 becomes 12.345. The currency is written as it came, in capitals or not. The last
    // two cases are the largest amount, without decimals and with the most allowed.
    const Caso casos[] = {
        {10631, 2, "USD", "106,31 USD"},
        {20000, 2, "USD", "200,00 USD"},
        {5, 2, "USD", "0,05 USD"},
        {0, 2, "EUR", "0,00 EUR"},
        {7, 3, "KWD", "0,007 KWD"},
        {1234, 0, "JPY", "1234 JPY"},
        {12345, 0, "JPY", "12.345 JPY"},
        {123456789, 2, "eur", "1.234.567,89 eur"},
        {TOPE_IMPORTE, 0, "USD", "1.000.000.000.000.000 USD"},
        {TOPE_IMPORTE, MAX_DECIMALES, "USD", "1.000.000.000,000000 USD"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(fmt_importe(c.menor, c.decimales, c.moneda), c.texto);
}

// The row of the one window `ventana`, used `pct` %, its reset `queda` ahead.
BarraVista fila_de(const char* ventana, double pct, Reloj::duration queda) {
    // The window needs a length the view knows, and `queda` is in whole seconds, because iso cuts
    // the rest.
    const json usage = {{ventana, {{"utilization", pct}, {"resets_at", iso(AHORA + queda)}}}};
    const Vista v = vista_utc(Estado{.usage = usage});
    // Session and week rows are there even when the document lacks them, but without a countdown.
    // The one row with a countdown is therefore the one asked for.
    return *std::ranges::find_if(v.barras, [](const BarraVista& b) { return !b.reinicio.empty(); });
}

// Where the pace mark stands, and the pace in words, by the window's length and the reset.
TEST(Vista, PaceMarkAndPaceInWords) {
    struct Caso {
        const char* que;
        const char* ventana;
        double pct;
        Reloj::duration queda;
        // Empty when no mark is to be drawn, which is different from 0.0, a mark at the very start
        // of the track.
        std::optional<double> ritmo;
        std::string frente;
    };
    // The pace is the part of the window gone, and the words give the figure's distance from it in
    // points. Up to two either way is on pace; 47.5 against 50 is 2.5 off and already told as 3. A
    // day into the week the pace is 14.3, so 40 is 26 above. A reset exactly one window away is
    // the start; a second more fits no window, and nothing is said.
    const Caso casos[] = {
        {"half the session, half used", "five_hour", 50, 150min, 0.5, "al ritmo"},
        {"two points either way is on pace", "five_hour", 52, 150min, 0.5, "al ritmo"},
        {"", "five_hour", 47.5, 150min, 0.5, "3 puntos por debajo del ritmo"},
        {"", "five_hour", 62, 150min, 0.5, "12 puntos por encima del ritmo"},
        {"the session's whole length: just begun", "five_hour", 0, 5h, 0.0, "al ritmo"},
        {"further than the session runs", "five_hour", 10, 5h + 1s, {}, ""},
        {"a week, a day gone", "seven_day", 40, 6 * 24h, 1 - 6.0 / 7,
         "26 puntos por encima del ritmo"},
        {"further than a week", "seven_day_opus", 40, 7 * 24h + 1s, {}, ""},
        {"over the limit", "seven_day_sonnet", 130, 84h, 0.5, "80 puntos por encima del ritmo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.que) + " " + c.ventana);
        const BarraVista b = fila_de(c.ventana, c.pct, c.queda);
        // Has to stop the case on a mismatch, because *b.ritmo is read next.
        ASSERT_EQ(b.ritmo.has_value(), c.ritmo.has_value());
        if (c.ritmo) {
            EXPECT_NEAR(*b.ritmo, *c.ritmo, 1e-9);
        }
        // An empty `frente` is found in any text, so for those cases the line below does the
        // checking: a detail of one line has no pace.
        EXPECT_NE(b.descripcion.find(c.frente), std::string::npos) << b.descripcion;
        EXPECT_EQ(b.detalle.find('\n') != std::string::npos, c.ritmo.has_value()) << b.detalle;
    }
}

// When a limit runs out at its average rate so far, told beside the pace: the window's start
// plus the time passed times 100 over the figure, to the nearest ten minutes, against the reset.
// The card says it under the bar only when it comes before the reset.
TEST(Vista, WhenItRunsOutAtTheRateSoFar) {
    struct Caso {
        const char* que;
        const char* ventana;
        double pct;
        Reloj::duration queda;
        std::string agota;   // empty: nothing said
        std::string tarjeta; // left of the countdown; empty: nothing drawn there
    };
    // The start of the window is the reset less its length. At 77.9 %, 2 h × 100 / 77.9 is 2 h 34
    // min after 08:00, told as 10:30. For the week at 70 %, four days become 5 days 17 h 8 min
    // from Saturday at 10:00, Friday at 03:08, told as 03:10. At 40 % two hours in, it would run
    // out at the reset itself, which counts as reaching it. A tenth of the window must have gone,
    // 30 minutes of a session.
    const Caso casos[] = {
        // The session began at 08:00 and resets at 13:00.
        {"two hours gone, 80 %: 08:00 + 2 h × 100/80", "five_hour", 80, 3h,
         "a este ritmo se agota hoy hacia las 10:30", "se agota 10:30"},
        {"to the nearest ten minutes: 10:34 gives 10:30", "five_hour", 77.9, 3h,
         "a este ritmo se agota hoy hacia las 10:30", "se agota 10:30"},
        {"10:36 gives 10:40", "five_hour", 76.9, 3h, "a este ritmo se agota hoy hacia las 10:40",
         "se agota 10:40"},
        {"three hours into its five at 80 %: 10:45, halfway, goes to the even ten", "five_hour", 80,
         2h, "a este ritmo se agota hoy hacia las 10:40", "se agota 10:40"},
        {"at the pace exactly: it reaches the reset", "five_hour", 40, 3h,
         "a este ritmo llega al reinicio", ""},
        {"below the pace", "five_hour", 10, 3h, "a este ritmo llega al reinicio", ""},
        {"at 100 %", "five_hour", 100, 3h, "agotado hasta el reinicio", ""},
        {"past 100 %", "five_hour", 130, 3h, "agotado hasta el reinicio", ""},
        {"a tenth of the window gone: said", "five_hour", 50, 4h + 30min,
         "a este ritmo se agota hoy hacia las 10:30", "se agota 10:30"},
        {"short of a tenth: too early to tell", "five_hour", 50, 4h + 31min, "", ""},
        {"short of a tenth, even at 100 %", "five_hour", 100, 4h + 31min, "", ""},
        {"nothing used yet", "five_hour", 0, 3h, "", ""},
        {"a negative figure", "five_hour", -3, 3h, "", ""},
        // A week that began on Saturday the 11th at 10:00 and resets on the 18th.
        {"a week: on another day", "seven_day", 70, 3 * 24h,
         "a este ritmo se agota el viernes 17 hacia las 03:10", "se agota vie 03:10"},
        {"a model's week: tomorrow", "seven_day_opus", 80, 3 * 24h,
         "a este ritmo se agota mañana hacia las 10:00", "se agota jue 10:00"},
        {"today", "seven_day_opus", 90, 3 * 24h, "a este ritmo se agota hoy hacia las 20:40",
         "se agota 20:40"},
        {"a week at 10 % three days in", "seven_day", 10, 4 * 24h, "a este ritmo llega al reinicio",
         ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const BarraVista b = fila_de(c.ventana, c.pct, c.queda);
        if (c.tarjeta.empty()) {
            // front() is evaluated just on failure, when the list is known to hold something.
            EXPECT_TRUE(b.agota.empty()) << b.agota.front();
        } else {
            // Then, for a line without room for the words, the time with its day alone.
            const std::string sin_palabras = c.tarjeta.substr(std::string("se agota ").size());
            // The second form is the first without its opening words: "se agota vie 03:10" leaves
            // "vie 03:10". The order matters, since the drawing tries them from the front.
            EXPECT_EQ(b.agota, (std::vector<std::string>{c.tarjeta, sin_palabras}));
            EXPECT_EQ(b.agota_color, AMBAR);
        }
        if (c.agota.empty()) {
            // The stem covers both "se agota" and "agotado".
            EXPECT_EQ(b.descripcion.find("agot"), std::string::npos) << b.descripcion;
            EXPECT_EQ(b.descripcion.find("llega"), std::string::npos) << b.descripcion;
            // One line break means two lines, the reset and the pace, with nothing after them.
            EXPECT_EQ(std::ranges::count(b.detalle, '\n'), 1) << b.detalle;
            continue;
        }
        // The run-out text comes last in both, set off by a semicolon when spoken and by a line of
        // its own in the detail.
        EXPECT_TRUE(b.descripcion.ends_with("; " + c.agota)) << b.descripcion;
        EXPECT_TRUE(b.detalle.ends_with("\n" + c.agota)) << b.detalle;
    }
    // The day and time are the local clock's, as the reset's.
    const json sesion = {{"five_hour", {{"utilization", 80}, {"resets_at", iso(AHORA + 3h)}}}};
    // 10:30 UTC is 11:30 in Madrid; the text in words and the one under the bar must both move.
    const BarraVista en_madrid = vista(Estado{.usage = sesion}, {}, AHORA, madrid).barras[0];
    EXPECT_TRUE(en_madrid.detalle.ends_with("hoy hacia las 11:30"));
    EXPECT_EQ(en_madrid.agota.front(), "se agota 11:30");
    // The rate is the figure's when it was read, 80 % in 1 h 50 min: the moment stays put while
    // the clock runs until the next figures.
    for (const auto tarde : {0min, 3min, 7min}) {
        // The figures were read at 09:50, 110 minutes after the start: 110 × 100 / 80 = 137.5
        // minutes, so 10:17:30, told as 10:20. Measured from the running clock instead, the same
        // 80 % would give 10:30 at 10:00 and 10:40 at 10:07.
        const Estado leido{.usage = sesion, .datos_de = AHORA - 10min};
        const BarraVista b = vista_utc(leido, AHORA + tarde).barras[0];
        EXPECT_TRUE(b.descripcion.ends_with("; a este ritmo se agota hoy hacia las 10:20"))
            << b.descripcion;
        EXPECT_EQ(b.agota.front(), "se agota 10:20");
    }
}

TEST(Vista, ExtraUsageRowAfterTheLimits) {
    const json extra = {{"is_enabled", true},
                        {"monthly_limit", 20000},
                        {"used_credits", 10631},
                        {"currency", "USD"},
                        {"decimal_places", 2}};
    // Adds the extra usage to a document, empty by default, and returns the last row, where it
    // must stand whatever comes before it.
    auto fila = [](json extra, json otros = json::object()) {
        otros["extra_usage"] = std::move(extra);
        const Vista v = vista_utc(Estado{.usage = otros});
        return v.barras.back();
    };
    const double pct = 100 * 10631.0 / 20000;
    const std::string con_tope = "106,31 USD de 200,00 USD";
    // 10631 of 20000 is 53.155 %, written 53%. The amounts stand where other rows have the
    // countdown and serve as the spoken text too. With no reset there is no detail and no pace.
    EXPECT_EQ(fila(extra), (BarraVista{"USO EXTRA",
                                       "Uso extra",
                                       pct,
                                       53,
                                       "53%",
                                       pct / 100,
                                       NARANJA,
                                       con_tope,
                                       con_tope,
                                       "",
                                       {},
                                       true}));
    json sin_tope = extra;
    // A null cap means there is none: the figure's text is empty, not "0%", which would claim that
    // nothing was used.
    sin_tope["monthly_limit"] = nullptr;
    const std::string solo = "106,31 USD, sin tope mensual";
    EXPECT_EQ(
        fila(sin_tope),
        (BarraVista{"USO EXTRA", "Uso extra", 0, 0, "", 0, NARANJA, solo, solo, "", {}, true}))
        << "no cap: no figure and no fill";
    json pasado = extra;
    pasado["used_credits"] = 30000;
    const BarraVista encima = fila(pasado);
    EXPECT_EQ(encima.pct_texto, "150%");
    EXPECT_EQ(encima.color, ROJO);
    // The text goes on past the cap but the fill stops at the full track.
    EXPECT_EQ(encima.relleno, 1);
    const json ventana = {{"utilization", 5}};
    // Two limits are named here and the session and the week are added, so the extra row is the
    // fifth.
    const json cuatro = {
        {"seven_day_sonnet", ventana}, {"seven_day_opus", ventana}, {"extra_usage", extra}};
    const Vista cinco = vista_utc(Estado{.usage = cuatro});
    ASSERT_EQ(cinco.barras.size(), MAX_FILAS) << "a row of its own after four bars";
    EXPECT_TRUE(cinco.barras.back().extra);
}

// After failures, figures more than ten minutes old are drawn muted and their age is spoken.
TEST(Vista, OldFiguresAfterAFailureAreMuted) {
    const json usage = {{"five_hour", {{"utilization", 80}}}};
    const std::string sin_red = "Sin conexion a internet.";
    struct Caso {
        const char* que;
        std::optional<std::string> error;
        Reloj::duration edad;
        bool apagado;
        std::string hablado;
    };
    // Muting needs both an error and an age over ten minutes; exactly ten is not enough, and old
    // figures without an error stay as they are. The age is cut to whole minutes: 2 h 5 min 59 s
    // is told as 2 hours and 5 minutes.
    const Caso casos[] = {
        {"after a failure", sin_red, 11min, true, sin_red + ", datos de hace 11 minutos"},
        {"long ago", sin_red, 2h + 5min + 59s, true,
         sin_red + ", datos de hace 2 horas y 5 minutos"},
        {"ten minutes are not yet old", sin_red, 10min, false, sin_red},
        {"old but no failure since", std::nullopt, 11min, false, "En vivo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const Estado e{.usage = usage,
                       .error = c.error,
                       .ultima_actualizacion = "09:49:00",
                       .datos_de = AHORA - c.edad};
        const Vista v = vista_utc(e);
        EXPECT_EQ(v.apagado, c.apagado);
        EXPECT_EQ(v.estatus.hablado, c.hablado);
        // Halfway from amber and orange to the track's colour.
        EXPECT_EQ(v.barras[0].color, (c.apagado ? Color{0x84, 0x6D, 0x44} : AMBAR));
        // The weekly row isn't in the document and stands at 0, which gives an orange bar to test
        // beside the amber one.
        EXPECT_EQ(v.barras[1].color, (c.apagado ? Color{0x83, 0x5E, 0x36} : NARANJA));
        // The run-out text takes the muted colour along with its bar; left in full amber it would
        // stand out from the rest.
        EXPECT_EQ(v.barras[0].agota_color, (c.apagado ? Color{0x84, 0x6D, 0x44} : AMBAR));
        EXPECT_EQ(v.actualizado, c.error ? "⚠ " + sin_red : "act. 09:49:00");
    }
}

// A document whose limits are null and whose extra usage is on. Tests that change it work on a
// copy.
const json EQUIPO = documento_equipo();

// Limits stated as null are not drawn as unused ones: the extra usage alone, or, with nothing
// at all, a note where the bars go while the card stays live.
TEST(Vista, OnlyTheLimitsTheAccountHas) {
    const Vista equipo = vista_utc(Estado{.usage = EQUIPO});
    ASSERT_EQ(equipo.barras.size(), 1u);
    EXPECT_EQ(equipo.barras[0].etiqueta, "USO EXTRA");
    EXPECT_EQ(equipo.barras[0].reinicio, "13,09 USD de 20.000,00 USD");
    EXPECT_FALSE(equipo.mensaje);
    json nada = EQUIPO;
    // With the extra usage off as well, nothing is left to draw, and the note appears in
    // `mensaje`.
    nada["extra_usage"]["is_enabled"] = false;
    const Vista vacia = vista_utc(Estado{.usage = nada});
    EXPECT_TRUE(vacia.barras.empty());
    EXPECT_EQ(vacia.mensaje, "Sin limites de uso en esta cuenta");
    // Having no limits is an answer and not an error, so the status is the ordinary live one.
    EXPECT_EQ(vacia.estatus, (Estatus{true, "EN VIVO", VERDE, true, "En vivo"}));
    EXPECT_FALSE(vacia.fallo);
    EXPECT_EQ(resumen(vacia), "En vivo. Sin limites de uso en esta cuenta");
    // After a failure the note stays and the failure goes to the footer, as with bars.
    const Vista fallida = vista_utc(Estado{.usage = nada, .error = "Sin conexion a internet."});
    // Unlike a failure before any figures, this one doesn't take over the centre: a document has
    // arrived, even if it has no rows.
    EXPECT_EQ(fallida.mensaje, "Sin limites de uso en esta cuenta");
    EXPECT_EQ(fallida.actualizado, "⚠ Sin conexion a internet.");
}

// The cycle's decisions, of which only the height is kept.
struct Alto final : Acciones {
    int n_barras = 0;
    void consultar() override {}
    void renovar() override {}
    void redibujar() override {}
    void pintar_token() override {}
    // Keeps the last number of rows asked for; tests read it after _on_datos.
    void ajustar_alto(int n) override { n_barras = n; }
    void programar_tick(milliseconds) override {}
};

// The age runs from the success on the wall clock, and the next success ends it at once; the
// extra usage row counts for the height.
TEST(Vista, MutedFromAFailureUntilTheNextSuccess) {
    const json usage = {{"five_hour", {{"utilization", 80}}},
                        {"extra_usage", {{"is_enabled", true}, {"currency", "EUR"}}}};
    Alto alto;
    Ciclo c(alto);
    // Each result below is preceded by its own refrescar, as an answer follows a query.
    c.refrescar();
    // The time of day is for the footer's text; the moment after it is what the age is counted
    // from.
    c._on_datos(usage, {9, 49, 0, AHORA - 11min});
    // Session, week and extra usage. The week counts although the document leaves it out.
    EXPECT_EQ(alto.n_barras, 3);
    EXPECT_FALSE(vista_utc(c.estado()).apagado) << "old, but no failure since";
    c.refrescar();
    // A failure brings no moment of its own, so the age still runs from the success eleven minutes
    // ago, and together with the error that mutes the card.
    c._on_datos(RegistroError{Fallo::sin_conexion, "Sin conexion a internet."}, {9, 59, 0});
    const Vista apagada = vista_utc(c.estado());
    EXPECT_TRUE(apagada.apagado);
    // Without an amount used or a cap in the document, the row reads as zero and uncapped.
    EXPECT_EQ(apagada.barras[2].reinicio, "0,00 EUR, sin tope mensual");
    c.refrescar();
    // New figures clear the error and set the age to zero; either would be enough to end the
    // muting.
    c._on_datos(usage, {10, 0, 0, AHORA});
    const Vista viva = vista_utc(c.estado());
    EXPECT_FALSE(viva.apagado);
    EXPECT_EQ(viva.barras[0].color, AMBAR);
}

// A document sets the height for its rows, none or the extra usage alone included.
TEST(Vista, HeightForAnAccountWithoutLimits) {
    json nada = EQUIPO;
    // Removes the last thing to draw; the null limits that stay behind must not count as rows.
    nada.erase("extra_usage");
    for (const auto& [doc, filas] : {std::pair{EQUIPO, 1}, {nada, 0}}) {
        // A fresh recorder and cycle for each document, so the height from the first can't carry
        // over to the second.
        Alto alto;
        Ciclo c(alto);
        c.refrescar();
        c._on_datos(doc, {10, 0, 0, AHORA});
        EXPECT_EQ(alto.n_barras, filas);
    }
    // The note that stands for no rows takes one row's room.
    EXPECT_EQ(alto_tarjeta(0), alto_tarjeta(1));
    // One row less than the starting height: 228 − 56.
    EXPECT_EQ(alto_tarjeta(1), 172);
}

} // namespace
} // namespace tessaro
