/*
 * Checks the geometry of rounded rectangles and bars at two levels: the twelve control points
 * stored in a Poligono, and the curves of the path that trazado makes from them. For the second,
 * curvas extracts the cubics, en evaluates them and cerca compares the result with a small
 * tolerance. The bar tests mostly compare the text lines of describir. Each case draws into its
 * own Escena, whose items are read back by their order of drawing.
 */
#include "descripcion.h"
#include "render/formas.h"
#include "render/pintar.h"

#include <array>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Curva = std::array<QPointF, 4>; // a cubic: start, two controls, end

// The path's curves as stored: quadratic curves come back as their exact cubic form.
std::vector<Curva> curvas(const QPainterPath& camino) {
    std::vector<Curva> c;
    // A cubic takes three path elements, and its start is the element before them. So i begins at
    // 1, and the bound keeps i + 2 inside the path.
    for (int i = 1; i + 2 < camino.elementCount(); ++i) {
        // Skips the data elements that follow each curve's first one, which would otherwise be
        // taken for new curves.
        if (!camino.elementAt(i).isCurveTo())
            continue;
        const auto a = camino.elementAt(i - 1), b = camino.elementAt(i),
                   d = camino.elementAt(i + 1), e = camino.elementAt(i + 2);
        c.push_back({QPointF(a), QPointF(b), QPointF(d), QPointF(e)});
    }
    return c;
}

// The cubic Bézier formula: t = 0 gives the start, t = 1 the end, and 0.5 the middle of the arc.
QPointF en(const Curva& c, double t) {
    const double u = 1 - t;
    return u * u * u * c[0] + 3 * u * u * t * c[1] + 3 * u * t * t * c[2] + t * t * t * c[3];
}

// The tolerance absorbs the rounding of the thirds in the quadratic-to-cubic conversion, and is
// far below anything visible.
void cerca(QPointF real, Punto esperado, const std::string& que) {
    EXPECT_NEAR(real.x(), esperado.x, 1e-9) << que;
    EXPECT_NEAR(real.y(), esperado.y, 1e-9) << que;
}

// A wrong index or another kind of item throws, which gtest reports as a failure of the test.
const Poligono& poligono(const Escena& c, std::size_t i) {
    return std::get<Poligono>(c.items().at(i));
}

// The points run clockwise from the left end of the top edge, with the corners themselves at 2, 5,
// 8 and 11. For the card body, 0 + 18 and 359 - 18 give x 18 and 341. When a side is exactly 2r
// long, two neighbours coincide, such as (19,8) twice in the accent mark. Both must stay, since
// the tests below pick points and curves by index.
TEST(RectRedondeado, TwelvePointsInOrderWithCoincidingPointsKept) {
    struct Caso {
        const char* nombre;
        double x1, y1, x2, y2, r;
        std::vector<Punto> puntos;
    } casos[] = {
        {"card body of height 228",
         0,
         0,
         359,
         227,
         18,
         {{18, 0},
          {341, 0},
          {359, 0},
          {359, 18},
          {359, 209},
          {359, 227},
          {341, 227},
          {18, 227},
          {0, 227},
          {0, 209},
          {0, 18},
          {0, 0}}},
        {"accent mark: width exactly 2r, not clamped",
         16,
         8,
         22,
         30,
         3,
         {{19, 8},
          {19, 8},
          {22, 8},
          {22, 11},
          {22, 27},
          {22, 30},
          {19, 30},
          {19, 30},
          {16, 30},
          {16, 27},
          {16, 11},
          {16, 8}}},
        {"bar track: height exactly 2r",
         16,
         81,
         344,
         90,
         4.5,
         {{20.5, 81},
          {339.5, 81},
          {344, 81},
          {344, 85.5},
          {344, 85.5},
          {344, 90},
          {339.5, 90},
          {20.5, 90},
          {16, 90},
          {16, 85.5},
          {16, 85.5},
          {16, 81}}},
        {"clamped by the width to 2, then by the height to 1",
         0,
         0,
         4,
         2,
         5,
         {{1, 0},
          {3, 0},
          {4, 0},
          {4, 1},
          {4, 1},
          {4, 2},
          {3, 2},
          {1, 2},
          {0, 2},
          {0, 1},
          {0, 1},
          {0, 0}}},
        {"a 9-pixel side halves to 4.5",
         0,
         0,
         9,
         20,
         18,
         {{4.5, 0},
          {4.5, 0},
          {9, 0},
          {9, 4.5},
          {9, 15.5},
          {9, 20},
          {4.5, 20},
          {4.5, 20},
          {0, 20},
          {0, 15.5},
          {0, 4.5},
          {0, 0}}},
    };
    for (const auto& k : casos) {
        Escena c;
        _rect_redondeado(c, k.x1, k.y1, k.x2, k.y2, k.r, NARANJA);
        ASSERT_EQ(c.items().size(), 1u) << k.nombre;
        const Poligono& p = poligono(c, 0);
        EXPECT_EQ(p.puntos, k.puntos) << k.nombre;
        EXPECT_EQ(p.relleno, NARANJA) << k.nombre;
        EXPECT_EQ(p.contorno, NARANJA) << k.nombre << ": outlined in its own fill colour";
        EXPECT_EQ(p.grosor, 1) << k.nombre;
    }
}

TEST(RectRedondeado, OutlineColourWhenGiven) {
    Escena c;
    _rect_redondeado(c, 0, 0, 40, 20, 6, CARD, ROJO);
    EXPECT_EQ(prueba::describir(c),
              std::vector<std::string>{"poligono (0,0)-(40,20) r6 CARD contorno ROJO 1"});
}

// Curve i runs from the midpoint before P[i] to the one after it, with P[i] as control: so each
// corner is an arc reaching r/2 along both edges, its middle r/8 in from both.
TEST(RectRedondeado, BoundaryIsTheChainOfQuadraticCurvesFromMidpointToMidpoint) {
    // Traced for the card body: points 1, 2 and 3 are (341,0), (359,0) and (359,18). The arc
    // starts at the midpoint (350,0) and ends at (359,9). Its middle is x (350 + 2·359 + 359) / 4
    // = 356.75 and y (0 + 0 + 9) / 4 = 2.25. In the last row the width of 6.56 clamps r from 4.5
    // to 3.28.
    struct Caso {
        const char* nombre;
        double x1, y1, x2, y2, r;
        Punto desde, medio, hasta; // the top-right arc, curve 2
    } casos[] = {
        {"card body", 0, 0, 359, 227, 18, {350, 0}, {356.75, 2.25}, {359, 9}},
        {"accent mark", 16, 8, 22, 30, 3, {20.5, 8}, {21.625, 8.375}, {22, 9.5}},
        {"bar track", 16, 81, 344, 90, 4.5, {341.75, 81}, {343.4375, 81.5625}, {344, 83.25}},
        {"(0,0)-(4,2) r 5", 0, 0, 4, 2, 5, {3.5, 0}, {3.875, 0.125}, {4, 0.5}},
        {"fill of 2 percent", 16, 81, 22.56, 90, 4.5, {20.92, 81}, {22.15, 81.41}, {22.56, 82.64}},
    };
    for (const auto& k : casos) {
        Escena c;
        _rect_redondeado(c, k.x1, k.y1, k.x2, k.y2, k.r, NARANJA);
        const Poligono& p = poligono(c, 0);
        const auto cs = curvas(trazado(p));
        // One curve per point, also where points coincide; the indices below depend on it.
        ASSERT_EQ(cs.size(), 12u) << k.nombre;
        cerca(en(cs[2], 0), k.desde, k.nombre);
        cerca(en(cs[2], 0.5), k.medio, k.nombre);
        cerca(en(cs[2], 1), k.hasta, k.nombre);
        for (std::size_t i = 0; i < 12; ++i) {
            // Adding 11 modulo 12 steps back one point without going negative: the neighbour
            // before point 0 is point 11.
            const Punto a = p.puntos[(i + 11) % 12], b = p.puntos[i], d = p.puntos[(i + 1) % 12];
            const Punto m0{(a.x + b.x) / 2, (a.y + b.y) / 2}, m1{(b.x + d.x) / 2, (b.y + d.y) / 2};
            const std::string que = std::string(k.nombre) + ", curve " + std::to_string(i);
            cerca(en(cs[i], 0), m0, que);
            cerca(en(cs[i], 1), m1, que);
            // A quadratic at t = 0.5 is a quarter of its start plus twice its control plus its
            // end.
            cerca(en(cs[i], 0.5), {(m0.x + 2 * b.x + m1.x) / 4, (m0.y + 2 * b.y + m1.y) / 4}, que);
        }
        // The last curve ends at the midpoint between points 11 and 0, where the first began, so
        // the outline needs no closing line.
        EXPECT_EQ(cs.back()[3], cs.front()[0]) << k.nombre << ": closed";
    }
}

TEST(RectRedondeado, StraightPartsOfTheEdges) {
    Escena c;
    _rect_redondeado(c, 0, 0, 359, 227, 18, CARD);    // body: top from x 9 to 350
    _rect_redondeado(c, 16, 8, 22, 30, 3, NARANJA);   // accent: right side from y 9.5 to 28.5
    _rect_redondeado(c, 16, 81, 344, 90, 4.5, TRACK); // bar: right end from 83.25 to 87.75
    const auto cuerpo = curvas(trazado(poligono(c, 0)));
    // Curves 0 and 1 have all their control points on y 0, so they are flat along their whole
    // length and together cover the top edge.
    for (int i : {0, 1})
        for (double t : {0.0, 0.3, 0.7, 1.0})
            EXPECT_DOUBLE_EQ(en(cuerpo[i], t).y(), 0) << "top edge, curve " << i;
    cerca(en(cuerpo[0], 0), {9, 0}, "top edge starts");
    cerca(en(cuerpo[1], 1), {350, 0}, "top edge ends");

    const auto acento = curvas(trazado(poligono(c, 1)));
    cerca(en(acento[3], 0), {22, 9.5}, "accent side starts");
    cerca(en(acento[4], 1), {22, 28.5}, "accent side ends");
    for (double t : {0.0, 0.5, 1.0})
        EXPECT_DOUBLE_EQ(en(acento[3], t).x(), 22);

    // Points 3 and 4 are both (344,85.5), so the midpoint between them is that same point: curve 3
    // ends there and curve 4 goes on from it.
    const auto barra = curvas(trazado(poligono(c, 2)));
    cerca(en(barra[3], 0), {344, 83.25}, "bar end starts");
    cerca(en(barra[3], 1), {344, 85.5}, "passes through the coinciding points");
    cerca(en(barra[4], 1), {344, 87.75}, "bar end ends");
}

TEST(Barra, TrackThenFillOfRealWidth) {
    struct Caso {
        double pct;
        std::vector<std::string> items;
    } casos[] = {
        {50, {"poligono (16,81)-(344,90) r4.5 TRACK", "poligono (16,81)-(180,90) r4.5 NARANJA"}},
        {100, {"poligono (16,81)-(344,90) r4.5 TRACK", "poligono (16,81)-(344,90) r4.5 NARANJA"}},
        {130, {"poligono (16,81)-(344,90) r4.5 TRACK", "poligono (16,81)-(344,90) r4.5 NARANJA"}},
        {0, {"poligono (16,81)-(344,90) r4.5 TRACK"}},
        {-5, {"poligono (16,81)-(344,90) r4.5 TRACK"}},
        {0.6, {"poligono (16,81)-(344,90) r4.5 TRACK"}},
        {0.61,
         {"poligono (16,81)-(344,90) r4.5 TRACK", "poligono (16,81)-(18.0008,90) r1.0004 NARANJA"}},
        {2, {"poligono (16,81)-(344,90) r4.5 TRACK", "poligono (16,81)-(22.56,90) r3.28 NARANJA"}},
    };
    for (const auto& k : casos) {
        Escena c;
        _barra(c, 16, 81, 328, 9, k.pct, NARANJA);
        EXPECT_EQ(prueba::describir(c), k.items) << "pct " << k.pct;
    }
}

TEST(Barra, FillWidthIsNotRounded) {
    Escena c;
    _barra(c, 16, 81, 328, 9, 0.61, NARANJA);
    // Item 0 is the track, so the fill is item 1. Its numbers are compared directly because the
    // text form keeps only six digits.
    const Poligono& fill = poligono(c, 1);
    EXPECT_NEAR(fill.puntos[5].x - 16, 2.0008, 1e-12);
    EXPECT_NEAR(fill.puntos[0].x - 16, 1.0004, 1e-12);
}

} // namespace
} // namespace tessaro
