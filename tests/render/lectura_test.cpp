/*
 * Checks what a screen reader is told about the card: which parts changed between two views, when
 * the message is read on its own, and the one-line summary. Small builders make usage documents
 * and states, `vista` turns a state and a moment into a view, and `cambios`, `con_mensaje` and
 * `resumen` are tested on the result. The expected texts are the exact Spanish strings, so a
 * change of wording or of rounding shows up here.
 */
#include "render/lectura.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;
using nlohmann::json;

// 2025-01-15 10:00:00 UTC.
const Reloj::time_point AHORA = sys_days{2025y / January / 15} + 10h;

// The README's four windows at these percentages, their resets 3 h 24 min, 69 h, 69 h and
// 41 min ahead (and 10 s).
json uso(double sesion = 42.7, double opus = 91.4) {
    // The two parameters set rows 0 and 3, the ones the table moves across levels. The defaults
    // have decimals so that rounding shows: 42.7 is said as 43 and 91.4 as 91.
    return {{"five_hour", {{"utilization", sesion}, {"resets_at", "2025-01-15T13:24:10Z"}}},
            {"seven_day", {{"utilization", 78.3}, {"resets_at", "2025-01-18T07:00:10Z"}}},
            {"seven_day_sonnet", {{"utilization", 12}, {"resets_at", "2025-01-18T07:00:10Z"}}},
            {"seven_day_opus", {{"utilization", opus}, {"resets_at", "2025-01-15T10:41:10Z"}}}};
}

// The two fixed windows at nothing and the extra usage, with that cap.
json con_extra(const json& tope) {
    // Credits count hundredths: 10631 is said as 106,31 USD, and against a cap of 20000 it is 53
    // %. A null cap leaves an amount with no share. The extra usage is row 2, after the two fixed
    // windows.
    return {{"extra_usage",
             {{"is_enabled", true},
              {"used_credits", 10631},
              {"monthly_limit", tope},
              {"currency", "USD"}}}};
}

Estado estado(std::optional<json> usage, std::optional<std::string> error = {},
              std::string hora = "12:00:00") {
    Estado e;
    e.usage = std::move(usage);
    e.error = std::move(error);
    e.ultima_actualizacion = std::move(hora);
    // The same in all states built here, so two of them differ in this countdown only where a test
    // changes it.
    e.segundos_para_refrescar = 37;
    return e;
}

// Figures that came `hace` before now.
Estado viejo(Estado e, Reloj::duration hace) {
    // Measured from AHORA, not from the real clock, so the age is exact when the view is also made
    // at AHORA.
    e.datos_de = AHORA - hace;
    return e;
}

// One step from `antes` to `ahora` and what must be told of it. Fields left out of `dicho` keep
// their defaults, which means nothing is to be said about them. `despues` moves the clock for the
// second view alone, to let time pass with the state unchanged.
struct Caso {
    const char* que;
    Estado antes, ahora;
    Cambios dicho;
    seconds despues = 0s;
};

TEST(Lectura, SeDiceLoQueCambiaYSeAnunciaSoloUnFalloOUnNivel) {
    const std::string sin_token = "Sin token. Inicia sesion en Claude Code.";
    const std::string sin_red = "Sin conexion a internet.";
    Estado un_segundo = estado(uso());
    un_segundo.segundos_para_refrescar = 36;
    Estado cargando = estado(std::nullopt, std::nullopt, "--:--");
    cargando.cargando = true;
    // The numbers sit on either side of a rule. 42.7 and 42.9 both round to 43, so nothing is
    // told; 74 to 76 and 80 to 95 cross a level and are announced, as is the fall from 91.4 to 0,
    // while 42.7 to 44 crosses none. A second failure after a first is not announced. Ages of 9
    // and 11 minutes straddle the point where figures count as old. The first figures bring Opus
    // at 91 without an announcement, since there was no earlier level to cross.
    const Caso casos[] = {
        {"a second", estado(uso()), un_segundo, {}},
        {"a minute", estado(uso()), estado(uso()), {.descripciones = {0, 1, 2, 3}}, 60s},
        {"a new time of update",
         estado(uso()),
         estado(uso(), {}, "12:01:00"),
         {.actualizado = true}},
        {"a figure that rounds the same", estado(uso()), estado(uso(42.9)), {}},
        // A value is told only of a row that has one.
        {"a cap set",
         estado(con_extra(nullptr)),
         estado(con_extra(20000)),
         {.resumen = true, .valores = {2}, .descripciones = {2}}},
        {"a cap taken away",
         estado(con_extra(20000)),
         estado(con_extra(nullptr)),
         {.resumen = true, .descripciones = {2}}},
        // The description tells the figure against the pace.
        {"a value",
         estado(uso()),
         estado(uso(44)),
         {.resumen = true, .valores = {0}, .descripciones = {0}}},
        {"75 % crossed",
         estado(uso(74)),
         estado(uso(76)),
         {.resumen = true,
          .valores = {0},
          .descripciones = {0},
          .anuncio = "Sesión de 5 horas al 76%"}},
        {"90 % left at a reset",
         estado(uso()),
         estado(uso(42.7, 0)),
         {.resumen = true, .valores = {3}, .descripciones = {3}, .anuncio = "Semanal, Opus al 0%"}},
        {"a failure",
         estado(uso()),
         estado(uso(), sin_token),
         {.estatus = true, .resumen = true, .anuncio = sin_token}},
        {"the same failure", estado(uso(), sin_token), estado(uso(), sin_token), {}},
        {"another failure",
         estado(uso(), sin_token),
         estado(uso(), sin_red),
         {.estatus = true, .resumen = true}},
        {"its end, and 90 % crossed",
         estado(uso(80), sin_token),
         estado(uso(95)),
         {.estatus = true,
          .resumen = true,
          .valores = {0},
          .descripciones = {0},
          .anuncio = "En vivo. Sesión de 5 horas al 95%"}},
        {"figures grown old: muted, and no level is announced",
         viejo(estado(uso(80), sin_red), 9min),
         viejo(estado(uso(80), sin_red), 11min),
         {.estatus = true, .resumen = true}},
        {"the first figures",
         cargando,
         estado(uso()),
         {.estatus = true, .actualizado = true, .resumen = true}},
        {"a failure before any figures",
         estado(std::nullopt),
         estado(std::nullopt, sin_token),
         {.estatus = true, .resumen = true, .anuncio = sin_token}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Both views are made afresh from their states, so the comparison is between what the card
        // shows and not between raw figures.
        const Cambios dicho =
            cambios(vista(c.antes, {}, AHORA), vista(c.ahora, {}, AHORA + c.despues));
        EXPECT_EQ(dicho.estatus, c.dicho.estatus);
        // No case sets `mensaje` or `nombres`, so these two are held to their defaults throughout:
        // a step that began to report either would fail here.
        EXPECT_EQ(dicho.mensaje, c.dicho.mensaje);
        EXPECT_EQ(dicho.actualizado, c.dicho.actualizado);
        EXPECT_EQ(dicho.resumen, c.dicho.resumen);
        EXPECT_EQ(dicho.nombres, c.dicho.nombres);
        EXPECT_EQ(dicho.valores, c.dicho.valores);
        EXPECT_EQ(dicho.descripciones, c.dicho.descripciones);
        EXPECT_EQ(dicho.anuncio, c.dicho.anuncio);
    }
}

// Before the first figures the message is read on its own only when the status does not say
// it already.
TEST(Lectura, ElMensajeSeLeeSiDiceMasQueElEstado) {
    EXPECT_TRUE(con_mensaje(vista(estado(std::nullopt), {}, AHORA))) << "Conectando...";
    // Same absence of figures as above, but the error is now the status text itself, and reading
    // the message too would say it twice.
    EXPECT_FALSE(con_mensaje(vista(estado(std::nullopt, "Sin conexion a internet."), {}, AHORA)));
    EXPECT_FALSE(con_mensaje(vista(estado(uso()), {}, AHORA)));
}

// The window's description, which a screen reader's "where am I" reads: every figure, then how
// the card is, or only how it is while it has no figures.
TEST(Lectura, ElResumenDiceCadaCifraYElEstado) {
    const std::string sin_red = "Sin conexion a internet.";
    Estado cargando = estado(std::nullopt, std::nullopt, "--:--");
    cargando.cargando = true;
    // 99.5 and 0.4 test rounding at both ends: 100 and 0 por ciento. Rows are joined by commas and
    // the state follows a semicolon; with no figures the state stands alone, without the
    // semicolon. In the extra usage cases the two fixed windows are missing from the document and
    // are still read out, at 0.
    const std::pair<Estado, std::string> casos[] = {
        {estado(uso()),
         "Sesión de 5 horas 43 por ciento, Semanal, todos los modelos 78 por ciento, "
         "Semanal, Sonnet 12 por ciento, Semanal, Opus 91 por ciento; En vivo"},
        {estado(uso(99.5, 0.4), sin_red),
         "Sesión de 5 horas 100 por ciento, Semanal, todos los modelos 78 por ciento, "
         "Semanal, Sonnet 12 por ciento, Semanal, Opus 0 por ciento; " +
             sin_red},
        {cargando, "Cargando. Conectando..."},
        {estado(std::nullopt, sin_red), sin_red},
        // Without a cap the extra usage has an amount and no share: no percentage is said.
        {estado(con_extra(nullptr)), "Sesión de 5 horas 0 por ciento, Semanal, todos los modelos "
                                     "0 por ciento, Uso extra, 106,31 USD, sin tope mensual; En "
                                     "vivo"},
        {estado(con_extra(20000)), "Sesión de 5 horas 0 por ciento, Semanal, todos los modelos "
                                   "0 por ciento, Uso extra 53 por ciento; En vivo"},
    };
    for (const auto& [e, dicho] : casos)
        EXPECT_EQ(resumen(vista(e, {}, AHORA)), dicho);
}

} // namespace
} // namespace tessaro
