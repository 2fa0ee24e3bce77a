#include "usage/barras.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace std::chrono;
using nlohmann::json;

// 2025-01-15 10:00:00 UTC, the clock of every countdown below.
const Reloj::time_point AHORA = sys_days{2025y / January / 15} + 10h;

struct CasoIso {
    json texto;
    std::optional<Reloj::duration> desde_ahora;
};

// Long texts shown by their start and length.
std::string resumen(const json& texto) {
    const std::string s = texto.dump();
    return s.size() <= 80 ? s : s.substr(0, 80) + "... (" + std::to_string(s.size()) + " bytes)";
}

void PrintTo(const CasoIso& caso, std::ostream* os) {
    *os << resumen(caso.texto);
}

class ParseIso : public testing::TestWithParam<CasoIso> {};

TEST_P(ParseIso, NamesTheMomentOrNothing) {
    const auto& caso = GetParam();
    const auto momento = parse_iso(caso.texto);
    ASSERT_EQ(momento.has_value(), caso.desde_ahora.has_value()) << resumen(caso.texto);
    if (momento) {
        EXPECT_EQ(*momento - AHORA, *caso.desde_ahora) << resumen(caso.texto);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ParseIso,
    testing::Values(
        CasoIso{"2025-01-15T10:00:00Z", 0s}, CasoIso{"2025-01-15T10:00:00+00:00", 0s},
        CasoIso{"2025-01-15T10:00:00-00:00", 0s}, CasoIso{"2025-01-15T16:00:00+02:00", 4h},
        CasoIso{"2025-01-15T05:30:00-05:00", 30min},
        CasoIso{"2025-01-15T00:00:00+23:59", -33h - 59min},
        CasoIso{"2025-01-15T10:00:00.5Z", 500ms}, CasoIso{"2025-01-15T10:00:00.123456Z", 123456us},
        CasoIso{"2025-01-15T10:00:00.1234567891234+00:00",
                duration_cast<Reloj::duration>(123456789ns)},
        CasoIso{"2024-02-29T10:00:00Z", -(24h * 321)},
        CasoIso{"2025-01-15T23:59:59Z", 13h + 59min + 59s},
        // Up to 64 bytes are read, a trailing "Z" counted as "+00:00"; anything longer is no
        // moment at all, in both forms.
        CasoIso{"2025-01-15T10:00:00.5" + std::string(37, '0') + "+00:00", 500ms},
        CasoIso{"2025-01-15T10:00:00.5" + std::string(37, '0') + "Z", 500ms},
        CasoIso{"2025-01-15T10:00:00.5" + std::string(38, '0') + "+00:00", {}},
        CasoIso{"2025-01-15T10:00:00.5" + std::string(38, '0') + "Z", {}},
        CasoIso{"2025-01-15T10:00:00.5" + std::string(1 << 20, '0') + "+00:00", {}},
        CasoIso{std::string(1 << 20, 'Z'), {}},
        // No offset, a date alone, out of range fields, other shapes.
        CasoIso{"2025-01-15T10:00:00", {}}, CasoIso{"2025-01-15", {}}, CasoIso{"2025-01-15Z", {}},
        CasoIso{"2025-13-01T10:00:00Z", {}}, CasoIso{"2025-00-10T10:00:00Z", {}},
        CasoIso{"2025-02-29T10:00:00Z", {}}, CasoIso{"2025-01-32T10:00:00Z", {}},
        CasoIso{"2025-01-15T25:00:00Z", {}}, CasoIso{"2025-01-15T24:00:00Z", {}},
        CasoIso{"2025-01-15T10:60:00Z", {}}, CasoIso{"2025-01-15T10:00:60Z", {}},
        CasoIso{"2025-01-15T10:00:00+24:00", {}}, CasoIso{"2025-01-15T10:00:00+02:60", {}},
        CasoIso{"2025-01-15T10:00:00+0200", {}}, CasoIso{"2025-01-15T10:00:00+02", {}},
        CasoIso{"2025-01-15T10:00:00.Z", {}}, CasoIso{"2025-01-15T10:00:00ZZ", {}},
        CasoIso{"2025-01-15T10:00:00z", {}}, CasoIso{"2025-01-15 10:00:00Z", {}},
        CasoIso{"2025-01-15T10:00Z", {}}, CasoIso{"2025-1-15T10:00:00Z", {}},
        CasoIso{"+2025-01-15T10:00:00Z", {}}, CasoIso{"2025-01-15T10:00:00Z ", {}},
        CasoIso{"2025-01-15T1-:00:00Z", {}}, CasoIso{"", {}}, CasoIso{"Z", {}},
        CasoIso{"manana", {}}, CasoIso{nullptr, {}}, CasoIso{1736935200, {}},
        CasoIso{json::array({"2025-01-15T10:00:00Z"}), {}},
        CasoIso{json{{"t", "2025-01-15T10:00:00Z"}}, {}}, CasoIso{true, {}}));

// Moments the clock cannot hold never wrap around into a wrong countdown.
TEST(ParseIso, FarMomentsNeverWrap) {
    EXPECT_NE(fmt_reset("9999-12-31T23:59:59Z", AHORA), "reinicia ya");
    const std::string lejano = fmt_reset("0001-01-01T00:00:00Z", AHORA);
    EXPECT_TRUE(lejano.empty() || lejano == "reinicia ya") << lejano;
}

// 100 ns ticks, as MSVC's system clock counts.
using Cien = duration<std::int64_t, std::ratio<1, 10'000'000>>;

struct CasoLejano {
    sys_days dia;
    nanoseconds hora;
    minutes desfase;
    bool en_nanosegundos; // a clock that counts nanoseconds reaches about 1677 to 2262
};

void PrintTo(const CasoLejano& caso, std::ostream* os) {
    const year_month_day f(caso.dia);
    *os << int(f.year()) << "-" << unsigned(f.month()) << "-" << unsigned(f.day()) << " "
        << caso.hora.count() << "ns " << caso.desfase.count() << "min";
}

// The exact moment when the clock holds it, else no value; never a wrapped moment.
template <class Unidad> void en_unidad(const CasoLejano& c, bool cabe) {
    const auto t = en_reloj<Unidad>(c.dia, c.hora, c.desfase);
    ASSERT_EQ(t.has_value(), cabe);
    if (!t)
        return;
    const sys_seconds exacto = sys_seconds(c.dia) + floor<seconds>(c.hora) - c.desfase;
    EXPECT_EQ(floor<seconds>(*t).time_since_epoch().count(), exacto.time_since_epoch().count());
    EXPECT_EQ(*t - floor<seconds>(*t), floor<Unidad>(c.hora % 1s));
}

class Lejanos : public testing::TestWithParam<CasoLejano> {};

TEST_P(Lejanos, SameTableForEveryClockUnit) {
    en_unidad<nanoseconds>(GetParam(), GetParam().en_nanosegundos);
    en_unidad<Cien>(GetParam(), true);
    en_unidad<microseconds>(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Tabla, Lejanos,
                         testing::Values(CasoLejano{2025y / January / 15, 10h + 1ns, 2h, true},
                                         CasoLejano{9999y / December / 31,
                                                    23h + 59min + 59s + 999'999'999ns, 0min, false},
                                         CasoLejano{9999y / December / 31, 23h, -23h - 59min,
                                                    false},
                                         CasoLejano{0y / January / 1, 0ns, 23h + 59min, false},
                                         CasoLejano{1y / January / 1, 0ns, 0min, false},
                                         CasoLejano{2262y / April / 1, 12h + 5ns, 0min, true},
                                         CasoLejano{2262y / April / 20, 0ns, 0min, false},
                                         CasoLejano{1677y / October / 1, 0ns, -23h, true},
                                         CasoLejano{1677y / September / 10, 0ns, 0min, false}));

struct CasoCuenta {
    std::string reinicio;
    Reloj::duration ajuste_ahora;
    std::string texto;
};

void PrintTo(const CasoCuenta& caso, std::ostream* os) {
    *os << caso.reinicio;
}

class FmtReset : public testing::TestWithParam<CasoCuenta> {};

TEST_P(FmtReset, CountsDownTowardZero) {
    const auto& caso = GetParam();
    EXPECT_EQ(fmt_reset(caso.reinicio, AHORA + caso.ajuste_ahora), caso.texto) << caso.reinicio;
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, FmtReset,
    testing::Values(CasoCuenta{"2025-01-15T13:24:10Z", 0s, "3h 24min"},
                    CasoCuenta{"2025-01-15T12:05:00Z", 0s, "2h 5min"},
                    CasoCuenta{"2025-01-15T11:00:59Z", 0s, "1h 0min"},
                    CasoCuenta{"2025-01-15T10:59:59Z", 0s, "59min"},
                    CasoCuenta{"2025-01-15T10:01:00Z", 0s, "1min"},
                    CasoCuenta{"2025-01-15T10:00:59Z", 0s, "0min"},
                    CasoCuenta{"2025-01-15T10:00:00.9Z", 0s, "reinicia ya"},
                    CasoCuenta{"2025-01-15T10:00:00Z", 0s, "reinicia ya"},
                    CasoCuenta{"2025-01-15T09:55:00Z", 0s, "reinicia ya"},
                    CasoCuenta{"2025-01-22T09:59:30Z", 0s, "167h 59min"},
                    CasoCuenta{"2025-01-22T10:00:00Z", 0s, "168h 0min"},
                    CasoCuenta{"2025-03-01T10:00:00Z", 0s, "1080h 0min"},
                    // The same moment with another offset.
                    CasoCuenta{"2025-01-15T15:24:10+02:00", 0s, "3h 24min"},
                    CasoCuenta{"2025-01-15T13:24:10+00:00", 0s, "3h 24min"},
                    // Fractions on both sides: the difference is cut, not each side.
                    CasoCuenta{"2025-01-15T10:01:00.2Z", 500ms, "0min"},
                    CasoCuenta{"2025-01-15T10:00:01.2Z", 500ms, "reinicia ya"},
                    CasoCuenta{"2025-01-15T10:00:02.9Z", 0s, "0min"},
                    CasoCuenta{"2025-01-15T10:00:00Z", -900ms, "reinicia ya"},
                    CasoCuenta{"2025-01-15T11:00:00.5Z", 600ms, "59min"},
                    // Unreadable reset times give no countdown.
                    CasoCuenta{"2025-01-15T13:24:10", 0s, ""}, CasoCuenta{"2025-01-15", 0s, ""},
                    CasoCuenta{"pronto", 0s, ""}, CasoCuenta{"", 0s, ""}));

TEST(FmtReset, NonTextValuesGiveNoCountdown) {
    for (const json& valor : {json(), json(3600), json(true), json::array(), json::object()})
        EXPECT_EQ(fmt_reset(valor, AHORA), "") << valor;
}

struct Esperada {
    std::string etiqueta;
    double pct;
    std::string reset_txt;
};

void comparar(const std::vector<Barra>& barras, const std::vector<Esperada>& esperadas) {
    ASSERT_EQ(barras.size(), esperadas.size());
    for (std::size_t i = 0; i < barras.size(); ++i) {
        EXPECT_EQ(barras[i].etiqueta, esperadas[i].etiqueta) << i;
        EXPECT_EQ(barras[i].pct, esperadas[i].pct) << i;
        EXPECT_EQ(barras[i].reset_txt, esperadas[i].reset_txt) << i;
    }
}

const std::vector<Esperada> SOLO_DOS = {{"SESION (5H)", 0, ""}, {"SEMANAL - TODOS", 0, ""}};

TEST(ExtraerBarras, FullDocumentInOrder) {
    const json usage = {
        {"seven_day_opus", {{"utilization", 130}, {"resets_at", "2025-01-15T10:00:59Z"}}},
        {"seven_day_sonnet", {{"utilization", 75}, {"resets_at", nullptr}}},
        {"seven_day", {{"utilization", 42.7}, {"resets_at", "2025-01-20T10:00:00+00:00"}}},
        {"five_hour", {{"utilization", 12}, {"resets_at", "2025-01-15T13:24:10Z"}}},
        {"extra_usage", {{"utilization", 99}}}};
    comparar(extraer_barras(usage, AHORA), {{"SESION (5H)", 12, "3h 24min"},
                                            {"SEMANAL - TODOS", 42.7, "120h 0min"},
                                            {"SEMANAL - SONNET", 75, ""},
                                            {"SEMANAL - OPUS", 130, "0min"}});
}

TEST(ExtraerBarras, AnyDocumentWithoutWindowsGivesTheTwoFixedBars) {
    for (const json& usage : {json::object(), json(), json::array({1, 2}), json("texto"), json(7),
                              json(true), json{{"five_hour", nullptr}, {"seven_day", false}},
                              json{{"seven_day_sonnet", 0}, {"seven_day_opus", json::array()}}})
        comparar(extraer_barras(usage, AHORA), SOLO_DOS);
}

// Windows that are not missing still give a bar, even when they are not objects.
TEST(ExtraerBarras, OptionalWindowsAppearOnlyWhenNotMissing) {
    for (const json& falta :
         {json(), json(false), json(0), json(""), json::array(), json::object()})
        comparar(extraer_barras({{"seven_day_sonnet", falta}, {"seven_day_opus", falta}}, AHORA),
                 SOLO_DOS);
    comparar(extraer_barras({{"seven_day_opus", {{"utilization", 0}}}}, AHORA),
             {SOLO_DOS[0], SOLO_DOS[1], {"SEMANAL - OPUS", 0, ""}});
    for (const json& raro : {json("x"), json::array({1}), json(3), json(true)})
        comparar(extraer_barras({{"five_hour", raro}, {"seven_day_sonnet", raro}}, AHORA),
                 {SOLO_DOS[0], SOLO_DOS[1], {"SEMANAL - SONNET", 0, ""}});
}

TEST(ExtraerBarras, UtilizationPassesUnchangedOrReadsAsZero) {
    const std::vector<std::pair<json, double>> casos = {
        {42.7, 42.7},        {130, 130}, {-3, -3},  {0, 0},
        {nullptr, 0},        {"50", 0},  {true, 0}, {json::array({50}), 0},
        {json{{"v", 50}}, 0}};
    for (const auto& [valor, pct] : casos) {
        const auto barras = extraer_barras({{"five_hour", {{"utilization", valor}}}}, AHORA);
        EXPECT_EQ(barras.at(0).pct, pct) << valor;
    }
}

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

} // namespace
} // namespace tessaro
