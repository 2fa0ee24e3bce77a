/*
 * Checks extraer_extra, which turns the extra usage in a usage document into a UsoExtra or
 * nothing, and contar_filas, which counts the rows for a document. Small builders make the JSON:
 * extra and gasto each start from a valid object of one accepted shape and overlay the changes a
 * case asks for, extra_sin drops a member, and junto merges two documents. CON_TOPE and GASTO are
 * the results expected from the unchanged builders.
 */
#include "usage/barras.h"
#include "usage/extra.h"

#include <gtest/gtest.h>

namespace tessaro {

// Kept outside the unnamed namespace, next to UsoExtra, so that argument-dependent lookup finds
// it. CON_TOPE prints as {10631 of 20000, 2 places, USD}.
void PrintTo(const UsoExtra& u, std::ostream* os) {
    *os << "{" << u.usado << " of " << (u.tope ? std::to_string(*u.tope) : "no cap") << ", "
        << u.decimales << " places, " << u.moneda << "}";
}

namespace {

using nlohmann::json;

json extra(json cambios = json::object()) {
    json e = {{"is_enabled", true},
              {"monthly_limit", 20000},
              {"used_credits", 10631},
              {"currency", "USD"},
              {"decimal_places", 2}};
    // update replaces or adds members but never removes one: a nullptr passed in is stored as JSON
    // null, so an absent member needs extra_sin.
    e.update(cambios);
    return {{"extra_usage", e}};
}

// Amount, currency and exponent differ from those in extra, so the result for a merged document
// tells which shape was read.
json gasto(json cambios = json::object()) {
    json s = {{"enabled", true},
              {"used", 123456},
              {"limit", nullptr},
              {"currency", "EUR"},
              {"exponent", 3}};
    s.update(cambios);
    return {{"spend", s}};
}

json extra_sin(const char* miembro) {
    json e = extra();
    e["extra_usage"].erase(miembro);
    return e;
}

// The merge is shallow: a top-level key of b replaces the same key in a. Callers pass disjoint
// keys, so both parts survive whole.
json junto(json a, const json& b) {
    a.update(b);
    return a;
}

// Amounts are whole minor units: 10631 with 2 places is 106.31 USD, and 123456 with 3 places is
// 123.456 EUR.
const UsoExtra CON_TOPE{10631, 20000, 2, "USD"};
const UsoExtra GASTO{123456, std::nullopt, 3, "EUR"};

TEST(ExtraerExtra, EitherShapeReadAndWrongShapesGiveNoRow) {
    struct Caso {
        const char* que;
        json usage;
        std::optional<UsoExtra> esperado;
    };
    // A null or absent limit means no cap, while 0 is a real cap. Null spend counts as 0, but
    // spend as text or below zero loses the whole row. 10631.0 passes as a whole number and
    // 10631.5 does not; TOPE_IMPORTE is accepted and one more is refused. A valid `spend` wins
    // over `extra_usage`, which is used when the other is off or broken.
    const Caso casos[] = {
        {"a cap", extra(), CON_TOPE},
        {"no cap", extra({{"monthly_limit", nullptr}}), UsoExtra{10631, std::nullopt, 2, "USD"}},
        {"cap absent", extra_sin("monthly_limit"), UsoExtra{10631, std::nullopt, 2, "USD"}},
        {"places absent: 2", extra_sin("decimal_places"), CON_TOPE},
        {"no places", extra({{"decimal_places", 0}, {"currency", "jpy"}}),
         UsoExtra{10631, 20000, 0, "jpy"}},
        {"nothing spent yet", extra({{"used_credits", nullptr}}), UsoExtra{0, 20000, 2, "USD"}},
        {"a whole number written as a fraction", extra({{"used_credits", 10631.0}}), CON_TOPE},
        {"a cap of zero", extra({{"monthly_limit", 0}}), UsoExtra{10631, 0, 2, "USD"}},
        {"off", extra({{"is_enabled", false}}), std::nullopt},
        {"on only as true", extra({{"is_enabled", "true"}}), std::nullopt},
        {"on only as true, not 1", extra({{"is_enabled", 1}}), std::nullopt},
        {"spend as text", extra({{"used_credits", "10631"}}), std::nullopt},
        {"NaN as text", extra({{"monthly_limit", "NaN"}}), std::nullopt},
        {"negative spend", extra({{"used_credits", -1}}), std::nullopt},
        {"negative cap", extra({{"monthly_limit", -20000}}), std::nullopt},
        {"a fraction of a minor unit", extra({{"used_credits", 10631.5}}), std::nullopt},
        {"huge", extra({{"used_credits", 1e300}}), std::nullopt},
        {"past the largest amount", extra({{"monthly_limit", TOPE_IMPORTE + 1}}), std::nullopt},
        {"the largest amount", extra({{"used_credits", TOPE_IMPORTE}}),
         UsoExtra{TOPE_IMPORTE, 20000, 2, "USD"}},
        {"too many places", extra({{"decimal_places", MAX_DECIMALES + 1}}), std::nullopt},
        {"places as a fraction", extra({{"decimal_places", 2.5}}), std::nullopt},
        {"currency of two letters", extra({{"currency", "US"}}), std::nullopt},
        {"currency with a digit", extra({{"currency", "US1"}}), std::nullopt},
        {"currency past ASCII", extra({{"currency", "dó"}}), std::nullopt},
        {"currency absent", extra_sin("currency"), std::nullopt},
        {"not an object", {{"extra_usage", json::array({true})}}, std::nullopt},
        {"no document object", json::array({extra()}), std::nullopt},
        {"the newer shape, scaled by its own exponent", gasto(), GASTO},
        {"the newer shape first", junto(extra(), gasto()), GASTO},
        {"the older when the newer is off", junto(extra(), gasto({{"enabled", false}})), CON_TOPE},
        {"the older when the newer is broken", junto(extra(), gasto({{"used", "1"}})), CON_TOPE},
        {"the newer alone, broken", gasto({{"exponent", -2}}), std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(extraer_extra(c.usage), c.esperado);
    }
}

// The extra usage takes a row only where the limits leave one.
TEST(ExtraerExtra, RowsCountedForTheHeight) {
    const json ventana = {{"utilization", 5}};
    // An empty document still counts 2 rows.
    EXPECT_EQ(contar_filas(json::object()), 2u);
    EXPECT_EQ(contar_filas(extra()), 3u);
    EXPECT_EQ(contar_filas(junto(extra(), {{"seven_day_opus", ventana}})), 4u);
    // Two further limits already bring the count to 4, so the extra usage adds nothing here.
    EXPECT_EQ(
        contar_filas(junto(extra(), {{"seven_day_opus", ventana}, {"seven_day_sonnet", ventana}})),
        4u);
}

} // namespace
} // namespace tessaro
