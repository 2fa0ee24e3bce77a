/*
 * Checks the text helpers: vacio for JSON values that count as empty, utf8_invalido for the
 * position of the first malformed sequence, cortar for shortening by code points, and the
 * conversion between UTF-8 strings and paths.
 */
#include "usage/texto.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using nlohmann::json;

TEST(Vacio, EmptyValuesAsTheCardReadsThem) {
    for (const json& v : {json(), json(false), json(0), json(0u), json(0.0), json(-0.0), json(""),
                          json::array(), json::object()})
        EXPECT_TRUE(vacio(v)) << v;
    // Only the outer value counts: "0" and " " are non-empty strings, and a container with one
    // member is not empty even if that member is 0 or null.
    for (const json& v : {json(true), json(1), json(-1), json(0.001), json(" "), json("0"),
                          json::array({0}), json{{"a", nullptr}}})
        EXPECT_FALSE(vacio(v)) << v;
}

struct CasoUtf8 {
    std::string bytes;
    std::optional<std::size_t> posicion;
};

void PrintTo(const CasoUtf8& caso, std::ostream* os) {
    *os << testing::PrintToString(caso.bytes);
}

class Utf8Invalido : public testing::TestWithParam<CasoUtf8> {};

TEST_P(Utf8Invalido, FindsWhereTheFirstBadSequenceStarts) {
    EXPECT_EQ(utf8_invalido(GetParam().bytes), GetParam().posicion);
}

// Positions count from 1 and name the start of the bad sequence, not the byte that breaks it: in
// "x\xE2\x82" the answer is 2, although the input ends after byte 3. Valid input gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Tabla, Utf8Invalido,
    testing::Values(CasoUtf8{"", {}}, CasoUtf8{"abc", {}}, CasoUtf8{"a\xC3\xB1o \xE2\x82\xAC", {}},
                    CasoUtf8{"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", {}},     // U+1F600, U+10FFFF
                    CasoUtf8{"ab\x80", 3},                                // lone continuation
                    CasoUtf8{"\xC0\x80", 1},                              // overlong NUL
                    CasoUtf8{"\xC1\xBF", 1}, CasoUtf8{"\xE0\x80\x80", 1}, // overlong forms
                    CasoUtf8{"\xED\xA0\x80", 1},                          // surrogate
                    CasoUtf8{"\xF4\x90\x80\x80", 1},                      // past U+10FFFF
                    CasoUtf8{"\xF5\x80\x80\x80", 1}, CasoUtf8{"\xFF", 1},
                    CasoUtf8{"x\xE2\x82", 2},    // cut at the end
                    CasoUtf8{"x\xE2\x28\xA1", 2} // bad continuation
                    ));

TEST(Cortar, KeepsTheFirstFortyCodePointsWhole) {
    const std::string cuarenta(40, 'a');
    EXPECT_EQ(cortar(cuarenta + "bcd"), cuarenta);
    EXPECT_EQ(cortar(cuarenta), cuarenta);
    EXPECT_EQ(cortar("corto"), "corto");
    EXPECT_EQ(cortar(""), "");
    std::string enes;
    for (int i = 0; i < 45; ++i)
        enes += "\xC3\xB1";
    // 45 letters of two bytes each are 90 bytes; the first 40 letters take 80.
    EXPECT_EQ(cortar(enes), enes.substr(0, 80));
    const std::string treinta_y_nueve(39, 'a');
    // The three-byte sign is the fortieth code point, so it is kept whole and the result is 42
    // bytes long.
    EXPECT_EQ(cortar(treinta_y_nueve + "\xE2\x82\xAC"
                                       "zz"),
              treinta_y_nueve + "\xE2\x82\xAC");
    EXPECT_EQ(cortar(treinta_y_nueve + "\xF0\x9F\x98\x80"
                                       "zz"),
              treinta_y_nueve + "\xF0\x9F\x98\x80");
    // Here the four-byte character is the forty-first, so none of its bytes may remain.
    EXPECT_EQ(cortar(cuarenta + "\xF0\x9F\x98\x80"), cuarenta);
}

TEST(RutaUtf8, RoundTripsNonAsciiNames) {
    const std::string nombre = "Jos\xC3\xA9 \xE5\xB1\xB1\xE7\x94\xB0/.claude";
    EXPECT_EQ(texto_utf8(ruta_utf8(nombre)), nombre);
    EXPECT_EQ(texto_utf8(ruta_utf8(nombre).filename()), ".claude");
}

} // namespace
} // namespace tessaro
