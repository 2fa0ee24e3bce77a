/*
 * Checks how a usage document turns into bars, from single time stamps up to the full list. Two
 * value-parameterised tables cover parse_iso and en_reloj; the ExtraerBarras tests then build JSON
 * documents and check the bars that come back, order included. Entries of "limits" come from
 * shared builders: acotado writes a valid one, cambiado and junto alter a member of it, and modelo
 * and tras_dos state the bars expected in return. Moments are written as offsets from the fixed
 * AHORA, so no result depends on the real clock.
 */
#include "usage/barras.h"

#include <gtest/gtest.h>

namespace tessaro {

// Found by argument lookup: a failed comparison shows the fields, not bytes.
void PrintTo(const Barra& b, std::ostream* os) {
    *os << "{limit " << static_cast<int>(b.limite) << ", " << b.pct << "%, reset "
        << (b.reinicio
                ? std::to_string(b.reinicio->time_since_epoch() / std::chrono::seconds(1)) + " s"
                : "-")
        << (b.modelo.empty() ? "" : ", " + b.modelo) << "}";
}

namespace {

using namespace std::chrono;
using nlohmann::json;

// 2025-01-15 10:00:00 UTC, the clock of every countdown below.
const Reloj::time_point AHORA = sys_days{2025y / January / 15} + 10h;

// One text and the moment it names, as a distance from AHORA. An empty desde_ahora means that
// parse_iso must give no value, which is not the same as 0s, the moment AHORA itself. The text is
// a json and not a string so that null, numbers, arrays and objects can be tried too.
struct CasoIso {
    json texto;
    std::optional<Reloj::duration> desde_ahora;
};

// Long texts shown by their start and length.
std::string resumen(const json& texto) {
    // dump() adds the quotes and escapes, so the length shown is that of the JSON text: the string
    // of 1 << 20 letters "Z" reads as 1048578 bytes, two more than the string holds.
    const std::string s = texto.dump();
    return s.size() <= 80 ? s : s.substr(0, 80) + "... (" + std::to_string(s.size()) + " bytes)";
}

// GoogleTest finds this by argument lookup and uses it whenever it shows a parameter; through
// resumen the megabyte cases stay short in the output.
void PrintTo(const CasoIso& caso, std::ostream* os) {
    *os << resumen(caso.texto);
}

class ParseIso : public testing::TestWithParam<CasoIso> {};

// Presence is checked first and with ASSERT, as both optionals are dereferenced afterwards: a
// value on one side only ends the test before that. When both are empty there is nothing more to
// compare.
TEST_P(ParseIso, NamesTheMomentOrNothing) {
    const auto& caso = GetParam();
    const auto momento = parse_iso(caso.texto);
    ASSERT_EQ(momento.has_value(), caso.desde_ahora.has_value()) << resumen(caso.texto);
    if (momento) {
        EXPECT_EQ(*momento - AHORA, *caso.desde_ahora) << resumen(caso.texto);
    }
}

// The offset is subtracted from the written time: 16:00+02:00 is 14:00 UTC, hence 4h, and
// 00:00+23:59 falls on the day before at 00:01, hence -33h - 59min. Digits of the fraction past
// the ninth are dropped, and the rest is cut to the clock's own tick. The length limit is met
// exactly by 21 bytes up to ".5", 37 zeros and 6 of offset, 64 in all; one more zero gives 65 and
// no value. The number 1736935200 is AHORA in epoch seconds, yet it is refused because it is not a
// text.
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

// 100 ns ticks, as MSVC's system clock counts.
using Cien = duration<std::int64_t, std::ratio<1, 10'000'000>>;

// A day, a time of day and an offset as en_reloj takes them, the moment being dia + hora -
// desfase. They are given as numbers and not as text, so that one table can be run against several
// clock units, whatever unit this system's clock has.
struct CasoLejano {
    sys_days dia;
    nanoseconds hora;
    minutes desfase;
    bool en_nanosegundos; // a clock that counts nanoseconds reaches about 1677 to 2262
};

// The day is turned into calendar fields and printed as plain integers, so a failed case shows a
// date such as 2262-4-20 and not a count of days.
void PrintTo(const CasoLejano& caso, std::ostream* os) {
    const year_month_day f(caso.dia);
    *os << int(f.year()) << "-" << unsigned(f.month()) << "-" << unsigned(f.day()) << " "
        << caso.hora.count() << "ns " << caso.desfase.count() << "min";
}

// The exact moment when the clock holds it, else no value; never a wrapped moment.
template <class Unidad> void en_unidad(const CasoLejano& c, bool cabe) {
    // ASSERT leaves only this function, not the test that called it, so a failure in one unit
    // still lets the next units be checked.
    const auto t = en_reloj<Unidad>(c.dia, c.hora, c.desfase);
    ASSERT_EQ(t.has_value(), cabe);
    if (!t)
        return;
    // The expected moment is worked out in whole seconds, which hold the year 9999 with ease.
    // Adding hora to the day directly would make the sum a count of nanoseconds and overflow for
    // the very dates under test.
    const sys_seconds exacto = sys_seconds(c.dia) + floor<seconds>(c.hora) - c.desfase;
    EXPECT_EQ(floor<seconds>(*t).time_since_epoch().count(), exacto.time_since_epoch().count());
    // The offset is in whole minutes, so the fraction of a second comes from hora alone, rounded
    // down to the unit: 999'999'999ns becomes 9'999'999 ticks of Cien or 999'999 microseconds, and
    // 1ns becomes 0 in both.
    EXPECT_EQ(*t - floor<seconds>(*t), floor<Unidad>(c.hora % 1s));
}

class Lejanos : public testing::TestWithParam<CasoLejano> {};

// Only the nanosecond clock may run out of range. A 64-bit count of 100 ns ticks spans some 29,000
// years either side of 1970, and microseconds more, so those two must hold every row.
TEST_P(Lejanos, SameTableForEveryClockUnit) {
    en_unidad<nanoseconds>(GetParam(), GetParam().en_nanosegundos);
    en_unidad<Cien>(GetParam(), true);
    en_unidad<microseconds>(GetParam(), true);
}

// The rows sit close to the ends of a 64-bit nanosecond count, 1677-09-21 and 2262-04-11: 1 April
// 2262 fits and 20 April does not, 1 October 1677 fits and 10 September does not. Two rows leave
// the range of four-digit years through the offset: 9999-12-31 23:00 at -23:59 is 22:59 on the
// first day of the year 10000, and the start of the year 0 at +23:59 falls in the year before.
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

// Being a function and not a macro, it lets callers write both lists in braces, whose commas a
// macro would take for separate arguments. A failure is reported at this one place, so tables set
// a SCOPED_TRACE to tell which case it was.
void comparar(const std::vector<Barra>& barras, const std::vector<Barra>& esperadas) {
    EXPECT_EQ(barras, esperadas);
}

// Both bars have only their limit set; percentage, reset and model name keep the defaults of
// Barra, which is how a window without data must read.
const std::vector<Barra> SOLO_DOS = {{Limite::sesion}, {Limite::semanal_todos}};

// nlohmann::json keeps members sorted by key, where "seven_day_opus" precedes "seven_day_sonnet".
// The bars must come out with sonnet first, so their order cannot be that of the document.
TEST(ExtraerBarras, FullDocumentInOrder) {
    const json usage = {
        {"seven_day_opus", {{"utilization", 130}, {"resets_at", "2025-01-15T10:00:59Z"}}},
        {"seven_day_sonnet", {{"utilization", 75}, {"resets_at", nullptr}}},
        {"seven_day", {{"utilization", 42.7}, {"resets_at", "2025-01-20T10:00:00+00:00"}}},
        {"five_hour", {{"utilization", 12}, {"resets_at", "2025-01-15T13:24:10Z"}}},
        {"extra_usage", {{"utilization", 99}}}};
    // The resets count from 10:00:00: 13:24:10 is 3h 24min 10s later and 20 January is five days,
    // 120h. The 130 is not capped at 100, the null reset gives a bar without a countdown, and
    // extra_usage gives no bar.
    comparar(extraer_barras(usage), {{Limite::sesion, 12, AHORA + 3h + 24min + 10s},
                                     {Limite::semanal_todos, 42.7, AHORA + 120h},
                                     {Limite::semanal_sonnet, 75, std::nullopt},
                                     {Limite::semanal_opus, 130, AHORA + 59s}});
}

// The two kinds of window differ here: false or 0 in a fixed one still leaves its bar, as only
// null removes it, while 0 or an empty array in an optional one counts as missing.
TEST(ExtraerBarras, AnyDocumentWithoutWindowsGivesTheTwoFixedBars) {
    for (const json& usage : {json::object(), json(), json::array({1, 2}), json("texto"), json(7),
                              json(true), json{{"five_hour", false}, {"seven_day", 0}},
                              json{{"seven_day_sonnet", 0}, {"seven_day_opus", json::array()}}})
        comparar(extraer_barras(usage), SOLO_DOS);
}

// Any member that the card reads makes a usage document, null or not; nothing else does.
TEST(ConDatosDeUso, AlgunMiembroQueLaTarjetaLee) {
    // The key alone decides, so each name is tried with null and then with an empty object beside
    // a member that is not known.
    for (const char* nombre : {"five_hour", "seven_day", "seven_day_sonnet", "seven_day_opus",
                               "limits", "extra_usage", "spend"}) {
        EXPECT_TRUE(con_datos_de_uso({{nombre, nullptr}})) << nombre;
        EXPECT_TRUE(con_datos_de_uso({{"otro", 1}, {nombre, json::object()}})) << nombre;
    }
    // Near misses: a known key inside an array or under another member, the name as a bare string,
    // a window that is not read, and keys in another spelling or case. Only exact names at the top
    // level of an object count.
    for (const json& usage :
         {json::object(), json(), json::array({json{{"five_hour", nullptr}}}), json("five_hour"),
          json{{"seven_day_oauth_apps", {{"utilization", 3}}}},
          json{{"usage", {{"five_hour", {{"utilization", 97}}}}}},
          json{{"Five_Hour", {{"utilization", 97}}}}, json{{"fiveHour", {{"utilization", 97}}}}})
        EXPECT_FALSE(con_datos_de_uso(usage)) << usage;
}

// A window stated as null is a limit the account does not have; a missing one reads as unused.
TEST(ExtraerBarras, WindowsStatedAsNullGiveNoBar) {
    // A shortened entry with neither resets_at nor is_active: it still makes a bar, one without a
    // countdown.
    const json fable = {{"kind", "weekly_scoped"},
                        {"percent", 13},
                        {"scope", {{"model", {{"display_name", "Fable"}}}}}};
    // The label for the trace, the document and the full list of bars expected, in order.
    struct Caso {
        const char* que;
        json usage;
        std::vector<Barra> esperadas;
    };
    // The first case names only five_hour, so the missing seven_day keeps its bar while the null
    // session loses its own. With both null even the fixed bars go: the Team answer gives an empty
    // list, and a model's limit can then be the only bar.
    const Caso casos[] = {
        {"the session null", {{"five_hour", nullptr}}, {{Limite::semanal_todos}}},
        {"the week null",
         {{"five_hour", json::object()}, {"seven_day", nullptr}},
         {{Limite::sesion}}},
        {"every window null, as a Team account answers",
         {{"five_hour", nullptr},
          {"seven_day", nullptr},
          {"seven_day_sonnet", nullptr},
          {"seven_day_opus", nullptr},
          {"seven_day_oauth_apps", nullptr},
          {"extra_usage", {{"is_enabled", true}, {"monthly_limit", 2000000}}}},
         {}},
        {"a model's weekly limit alone",
         {{"five_hour", nullptr}, {"seven_day", nullptr}, {"limits", json::array({fable})}},
         {{Limite::semanal_modelo, 13, std::nullopt, "Fable"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        comparar(extraer_barras(c.usage), c.esperadas);
    }
}

// Windows that are not missing still give a bar, even when they are not objects.
TEST(ExtraerBarras, OptionalWindowsAppearOnlyWhenNotMissing) {
    // Null, false, 0 and the empty string, array and object all count as missing for these two
    // windows, so none of them adds a bar.
    for (const json& falta :
         {json(), json(false), json(0), json(""), json::array(), json::object()})
        comparar(extraer_barras({{"seven_day_sonnet", falta}, {"seven_day_opus", falta}}),
                 SOLO_DOS);
    // An object with a member in it is not empty, so a utilization of 0 does give a bar.
    comparar(extraer_barras({{"seven_day_opus", {{"utilization", 0}}}}),
             {SOLO_DOS[0], SOLO_DOS[1], {Limite::semanal_opus}});
    // Values of a wrong type that are not empty: the session keeps its bar and the sonnet window
    // gains one, both with the defaults, since there is no utilization or reset to read from them.
    for (const json& raro : {json("x"), json::array({1}), json(3), json(true)})
        comparar(extraer_barras({{"five_hour", raro}, {"seven_day_sonnet", raro}}),
                 {SOLO_DOS[0], SOLO_DOS[1], {Limite::semanal_sonnet}});
}

TEST(ExtraerBarras, UtilizationPassesUnchangedOrReadsAsZero) {
    // Numbers pass without clamping, -3 and 130 included. Other types are not converted: "50" does
    // not become 50 nor true 1. A null here only makes the figure 0, unlike a null window, which
    // takes the bar away.
    const std::vector<std::pair<json, double>> casos = {
        {42.7, 42.7},        {130, 130}, {-3, -3},  {0, 0},
        {nullptr, 0},        {"50", 0},  {true, 0}, {json::array({50}), 0},
        {json{{"v", 50}}, 0}};
    for (const auto& [valor, pct] : casos) {
        // The session is the first bar whenever it is there; at() throws and fails the test if the
        // list is empty, where [] would be undefined.
        const auto barras = extraer_barras({{"five_hour", {{"utilization", valor}}}});
        EXPECT_EQ(barras.at(0).pct, pct) << valor;
    }
}

// A weekly limit on one model as the service writes it, 30 % used, reset a day from now.
json acotado(const json& modelo) {
    // The name is a json so that callers can put a number or an array in its place. The percentage
    // and the reset, 24h after AHORA, match the default arguments of modelo below; change them
    // together.
    return {{"kind", "weekly_scoped"},
            {"group", "weekly"},
            {"percent", 30},
            {"severity", "normal"},
            {"resets_at", "2025-01-16T10:00:00Z"},
            {"scope", {{"model", {{"id", "m-1"}, {"display_name", modelo}}}, {"surface", nullptr}}},
            {"is_active", true}};
}

// The same entry with one member, named by its JSON pointer, set to a value or removed.
json cambiado(const std::string& puntero, const json& valor) {
    // Removal needs the parent: for "/scope/model/display_name" the key display_name is erased
    // from the object at "/scope/model", and for "/kind" the parent is the whole entry. The
    // discarded value is the sign to remove; anything else, null included, is stored at the
    // pointer.
    json e = acotado("Fable");
    const json::json_pointer p(puntero);
    if (valor.is_discarded())
        e[p.parent_pointer()].erase(p.back());
    else
        e[p] = valor;
    return e;
}

// The mark for a removed member. Null could not serve, because a null member and a missing one are
// separate cases: is_active may be missing but not null.
const json QUITADO = json(json::value_t::discarded);

// An entry with one more member changed.
json junto(json e, const std::string& puntero, const json& valor) {
    // The entry is taken by value, so the caller's own stays as it was. This one only stores
    // values; QUITADO has no special meaning here.
    e[json::json_pointer(puntero)] = valor;
    return e;
}

// The bar that an unchanged acotado entry must give, unless other figures are passed.
Barra modelo(const std::string& nombre, double pct = 30,
             std::optional<Reloj::time_point> reinicio = AHORA + 24h) {
    return {Limite::semanal_modelo, pct, reinicio, nombre};
}

// Puts the two fixed bars in front, so an empty list gives SOLO_DOS again: the result expected
// when an entry is skipped.
std::vector<Barra> tras_dos(std::vector<Barra> mas) {
    mas.insert(mas.begin(), SOLO_DOS.begin(), SOLO_DOS.end());
    return mas;
}

// Each entry of the list alone, beside the two fixed windows: kept as a bar or skipped.
TEST(ExtraerBarras, LimitsEntriesOfTheRightShapeOnly) {
    // Exactly the longest name allowed: it is kept whole, and the same name with one more letter
    // is skipped, not shortened.
    const std::string largo(LARGO_MODELO, 'x');
    // An empty list on the right means that the entry is skipped. A broken resets_at costs only
    // the countdown, while a missing or mistyped percent, scope, model or name costs the bar.
    // is_active may be true, false or missing, but null, "true" and 1 skip the entry.
    const std::vector<std::pair<json, std::vector<Barra>>> casos = {
        {acotado("Fable"), {modelo("Fable")}},
        // Whether it binds now is no matter: the limit is there either way.
        {cambiado("/is_active", QUITADO), {modelo("Fable")}},
        {cambiado("/is_active", false), {modelo("Fable")}},
        {cambiado("/percent", 13), {modelo("Fable", 13)}},
        // None used yet this week: a bar at 0 with no countdown.
        {junto(cambiado("/percent", 0), "/resets_at", nullptr), {modelo("Fable", 0, std::nullopt)}},
        {cambiado("/percent", 42.7), {modelo("Fable", 42.7)}},
        {cambiado("/percent", 130), {modelo("Fable", 130)}},
        {cambiado("/resets_at", "pronto"), {modelo("Fable", 30, std::nullopt)}},
        {cambiado("/resets_at", QUITADO), {modelo("Fable", 30, std::nullopt)}},
        {cambiado("/scope/surface", "web"), {modelo("Fable")}},
        {acotado("Fable 4.5 (beta)"), {modelo("Fable 4.5 (beta)")}},
        {acotado(largo), {modelo(largo)}},
        // A flag of a type we do not know.
        {cambiado("/is_active", nullptr), {}},
        {cambiado("/is_active", "true"), {}},
        {cambiado("/is_active", 1), {}},
        // Other kinds of limit, whatever they carry.
        {cambiado("/kind", "weekly_all"), {}},
        {cambiado("/kind", "session"), {}},
        {cambiado("/kind", "WEEKLY_SCOPED"), {}},
        {cambiado("/kind", QUITADO), {}},
        {cambiado("/kind", 3), {}},
        // No figure, no model, or a name that cannot be one.
        {cambiado("/percent", QUITADO), {}},
        {cambiado("/percent", "30"), {}},
        {cambiado("/percent", nullptr), {}},
        {cambiado("/scope", nullptr), {}},
        {cambiado("/scope", QUITADO), {}},
        {cambiado("/scope", "Fable"), {}},
        {cambiado("/scope/model", nullptr), {}},
        {cambiado("/scope/model", "Fable"), {}},
        {cambiado("/scope/model/display_name", QUITADO), {}},
        {cambiado("/scope/model/display_name", 7), {}},
        {cambiado("/scope/model/display_name", json::array({"Fable"})), {}},
        {acotado(""), {}},
        {acotado(largo + "x"), {}},
        {acotado(std::string(1 << 20, 'x')), {}},
        {json("weekly_scoped"), {}},
        {json(), {}},
        {json::array({acotado("Fable")}), {}},
    };
    for (const auto& [entrada, esperadas] : casos) {
        SCOPED_TRACE(resumen(entrada));
        // The entry is wrapped as the only element of "limits"; with five_hour and seven_day
        // missing, the two fixed bars come before whatever it gives.
        comparar(extraer_barras({{"limits", {entrada}}}), tras_dos(esperadas));
    }
    // A "limits" that is not an array is ignored, even when it is itself a valid entry.
    for (const json& lista : {json(), json(acotado("Fable")), json("Fable"), json(7)})
        comparar(extraer_barras({{"limits", lista}}), SOLO_DOS);
}

// After the named windows, in the list's order, each model once, four bars at most.
TEST(ExtraerBarras, LimitsAddModelsNotShownYet) {
    const json ventana = {{"utilization", 50}};
    // Builds a list of valid entries that differ only in the model's name, in the order given.
    const auto lista = [](std::initializer_list<const char*> nombres) {
        json l = json::array();
        for (const char* n : nombres)
            l.push_back(acotado(n));
        return l;
    };
    struct Caso {
        const char* que;
        json usage;
        std::vector<Barra> esperadas;
    };
    // Names are compared whole and without regard to case: "SONNET" repeats the sonnet window and
    // "fABLE" repeats "Fable", whose first spelling stays, but "Fable 2" is another model. A named
    // window that is null does not count as shown, so "Opus" from the list gets its bar. The limit
    // of four includes the fixed bars: with the opus window there is room for Fable, and Haiku and
    // Mythos are left out.
    const Caso casos[] = {
        {"named windows null: the list's models follow the fixed two",
         {{"seven_day_sonnet", nullptr},
          {"seven_day_opus", nullptr},
          {"limits", lista({"Opus", "Fable"})}},
         tras_dos({modelo("Opus"), modelo("Fable")})},
        {"a model that a named window shows is not shown again",
         {{"seven_day_sonnet", ventana}, {"limits", lista({"sonnet", "SONNET", "Fable"})}},
         tras_dos({{Limite::semanal_sonnet, 50}, modelo("Fable")})},
        {"after the named windows, whatever the members' order",
         {{"limits", lista({"Fable"})}, {"seven_day_opus", ventana}},
         tras_dos({{Limite::semanal_opus, 50}, modelo("Fable")})},
        {"nor a model that an earlier entry shows",
         {{"limits", lista({"Fable", "fABLE", "Fable 2"})}},
         tras_dos({modelo("Fable"), modelo("Fable 2")})},
        {"four bars at most",
         {{"seven_day_opus", ventana}, {"limits", lista({"Fable", "Haiku", "Mythos"})}},
         tras_dos({{Limite::semanal_opus, 50}, modelo("Fable")})},
        {"no room left",
         {{"seven_day_sonnet", ventana}, {"seven_day_opus", ventana}, {"limits", lista({"Fable"})}},
         tras_dos({{Limite::semanal_sonnet, 50}, {Limite::semanal_opus, 50}})},
        {"entries of other shapes are passed over",
         {{"limits", json::array({cambiado("/is_active", 0), 7, acotado("Haiku")})}},
         tras_dos({modelo("Haiku")})},
        {"as recorded: the weekly limit binds, the model's does not",
         {{"seven_day", ventana},
          {"limits", json::array({junto(cambiado("/kind", "weekly_all"), "/is_active", true),
                                  junto(cambiado("/percent", 13), "/is_active", false)})}},
         {{Limite::sesion}, {Limite::semanal_todos, 50}, modelo("Fable", 13)}},
        {"other members stay ignored",
         {{"seven_day_oauth_apps", ventana},
          {"extra_usage", {{"is_enabled", true}}},
          {"spend", {{"limit_dollars", 100}}},
          {"limits", lista({"Fable"})}},
         tras_dos({modelo("Fable")})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        comparar(extraer_barras(c.usage), c.esperadas);
    }
}

// Only the first entries are looked at, however long the list.
TEST(ExtraerBarras, LimitsPastTheFirstEntriesAreNotRead) {
    json lista = json::array();
    // Adds ENTRADAS_LIMITES - 1 entries that are skipped, so that Fable lands on the last position
    // still read. Writing i + 1 < avoids subtracting from an unsigned number.
    for (std::size_t i = 0; i + 1 < ENTRADAS_LIMITES; ++i)
        lista.push_back(cambiado("/kind", "weekly_all"));
    lista.push_back(acotado("Fable"));
    comparar(extraer_barras({{"limits", lista}}), tras_dos({modelo("Fable")}));
    // dump() gives a string, so this puts a text in front and not a valid entry. It gives no bar
    // but uses up a position, which pushes Fable one past the limit: skipped entries count as
    // read.
    lista.insert(lista.begin(), acotado("Fable").dump());
    comparar(extraer_barras({{"limits", lista}}), SOLO_DOS);
    // A thousand valid entries further on change nothing, as they lie past the limit too.
    lista.insert(lista.end(), 1000, acotado("Haiku"));
    comparar(extraer_barras({{"limits", lista}}), SOLO_DOS);
}

} // namespace
} // namespace tessaro
