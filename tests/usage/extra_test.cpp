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

json importe(json menor, const char* moneda = "EUR", json exponente = 3) {
    return {{"amount_minor", menor}, {"currency", moneda}, {"exponent", exponente}};
}

// The newer shape as the service sends it, with one member, named by its JSON pointer, set
// to a value or, when discarded, removed.
json gasto(const std::string& puntero = "", const json& valor = nullptr) {
    json s = {{"enabled", true},     {"used", importe(123456)}, {"limit", nullptr},
              {"cap", nullptr},      {"balance", nullptr},      {"percent", 9},
              {"severity", "normal"}};
    if (!puntero.empty()) {
        const json::json_pointer p(puntero);
        if (valor.is_discarded())
            s[p.parent_pointer()].erase(p.back());
        else
            s[p] = valor;
    }
    return {{"spend", s}};
}

const json QUITADO = json(json::value_t::discarded);

json dos_topes() {
    json g = gasto("/limit", importe(1));
    g["spend"]["cap"] = importe(2);
    return g;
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
        {"a fraction of a minor unit, to the nearest",
         extra({{"used_credits", 4631.4}, {"monthly_limit", 20000.5}}),
         UsoExtra{4631, 20001, 2, "USD"}},
        {"recorded past its cap, as a float", extra({{"used_credits", 3006.0}}),
         UsoExtra{3006, 20000, 2, "USD"}},
        {"a fraction below zero", extra({{"used_credits", -0.4}}), std::nullopt},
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
        {"the older when the newer is off", junto(extra(), gasto("/enabled", false)), CON_TOPE},
        {"the older when the newer is broken", junto(extra(), gasto("/used", 123456)), CON_TOPE},
        {"the newer alone, broken", gasto("/used/exponent", -2), std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(extraer_extra(c.usage), c.esperado);
    }
}

// The newer shape's amounts are objects of their own; any part of another shape leaves the
// older one to speak.
TEST(ExtraerExtra, NewerShapeAsRecorded) {
    const json viejo = extra({{"used_credits", 1}});
    const UsoExtra VIEJO{1, 20000, 2, "USD"};
    struct Caso {
        const char* que;
        json usage;
        std::optional<UsoExtra> esperado;
    };
    const Caso casos[] = {
        {"as recorded, no cap: beside the older, preferred",
         junto(viejo, gasto("/used", importe(4631, "USD", 2))),
         UsoExtra{4631, std::nullopt, 2, "USD"}},
        {"a cap in `limit`", gasto("/limit", importe(200000)), UsoExtra{123456, 200000, 3, "EUR"}},
        {"a cap in `cap` when `limit` is null", gasto("/cap", importe(200000)),
         UsoExtra{123456, 200000, 3, "EUR"}},
        {"`limit` before `cap`", dos_topes(), UsoExtra{123456, 1, 3, "EUR"}},
        {"a fraction of a minor unit, to the nearest", gasto("/used/amount_minor", 4631.6),
         UsoExtra{4632, std::nullopt, 3, "EUR"}},
        {"places absent: 2", gasto("/used/exponent", QUITADO),
         UsoExtra{123456, std::nullopt, 2, "EUR"}},
        {"different places: both with the finer", gasto("/limit", importe(300, "EUR", 0)),
         UsoExtra{123456, 300000, 3, "EUR"}},
        // Its own flag, or the older shape's when it has none.
        {"no flag: the older one's", junto(viejo, gasto("/enabled", QUITADO)),
         UsoExtra{123456, std::nullopt, 3, "EUR"}},
        {"no flag and the older off", gasto("/enabled", QUITADO), std::nullopt},
        {"off, and the older is on", junto(viejo, gasto("/enabled", false)), VIEJO},
        {"on only as true", gasto("/enabled", 1), std::nullopt},
        // Wrong shapes: the older speaks, or nothing.
        {"currencies differ", junto(viejo, gasto("/limit", importe(1, "USD"))), VIEJO},
        {"currencies differ, alone", gasto("/cap", importe(1, "USD")), std::nullopt},
        {"used as a plain number", gasto("/used", 123456), std::nullopt},
        {"used null", gasto("/used", nullptr), std::nullopt},
        {"used absent", gasto("/used", QUITADO), std::nullopt},
        {"amount as text", gasto("/used/amount_minor", "4631"), std::nullopt},
        {"amount absent", gasto("/used/amount_minor", QUITADO), std::nullopt},
        {"amount negative", gasto("/used/amount_minor", -1), std::nullopt},
        {"amount too big", gasto("/used/amount_minor", 1e300), std::nullopt},
        {"currency absent", gasto("/used/currency", QUITADO), std::nullopt},
        {"currency of four letters", gasto("/used/currency", "EURO"), std::nullopt},
        {"places as a fraction", gasto("/used/exponent", 2.5), std::nullopt},
        {"too many places", gasto("/used/exponent", MAX_DECIMALES + 1), std::nullopt},
        {"a cap of the wrong shape", junto(viejo, gasto("/limit", 200000)), VIEJO},
        {"a cap too big once scaled", gasto("/limit", importe(TOPE_IMPORTE, "EUR", 0)),
         std::nullopt},
        {"not an object", junto(viejo, {{"spend", json::array()}}), VIEJO},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(extraer_extra(c.usage), c.esperado);
    }
}

// The extra usage has a row of its own after the bars, four of them too.
TEST(ExtraerExtra, RowsCountedForTheHeight) {
    const json ventana = {{"utilization", 5}};
    EXPECT_EQ(contar_filas(json::object()), 2u);
    EXPECT_EQ(contar_filas(extra()), 3u);
    EXPECT_EQ(contar_filas(junto(extra(), {{"seven_day_opus", ventana}})), 4u);
    EXPECT_EQ(
        contar_filas(junto(extra(), {{"seven_day_opus", ventana}, {"seven_day_sonnet", ventana}})),
        MAX_FILAS);
}

} // namespace
} // namespace tessaro
