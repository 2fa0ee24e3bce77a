/*
 * Draws whole cards and compares them, item by item and in order, with lists of text lines put
 * together here. dibujar takes an Estado through vista and redibujar into an Escena, and
 * prueba::describir writes out what was drawn. Small builders such as cuerpo, estatus, fila and
 * pie write the expected lines, and operator+ joins them in drawing order. The clock and the zone
 * are fixed, so countdowns are constants. The builders hold the layout a second time: a
 * coordinate, colour or text changed in the drawing has to be changed in them too.
 */
#include "descripcion.h"
#include "render/pintar.h"
#include "render/tarjeta.h"

#include <gtest/gtest.h>
#include <set>

namespace tessaro {
namespace {

using namespace std::chrono;
using Lista = std::vector<std::string>;
using nlohmann::json;

const Fuentes FUENTES{"Segoe UI", "Consolas"};
// A Saturday at noon. The resets below are set against it: 15:24:10 is 12250 s away, and the 4th
// at 12:00 is 72 h away.
const Reloj::time_point AHORA = sys_days{2025y / March / 1} + 12h;
// Local time is UTC here, whatever the machine's zone.
seconds utc(Reloj::time_point) {
    return 0s;
}

// The two resets are written differently on purpose, one with Z and one with +00:00; both mean
// UTC.
const json DOS = json::parse(R"({
    "five_hour": {"utilization": 50, "resets_at": "2025-03-01T15:24:10Z"},
    "seven_day": {"utilization": 75, "resets_at": "2025-03-04T12:00:00+00:00"}})");
// Takes the document by value, so the constant passed in stays as it is and the copy gains or
// replaces one key.
json con(json doc, const char* clave, json ventana) {
    doc[clave] = std::move(ventana);
    return doc;
}
const json TRES =
    con(DOS, "seven_day_sonnet", {{"utilization", 25}, {"resets_at", "2025-03-01T12:45:30Z"}});
// Opus reset an hour before AHORA, so its row says "reinicia ya" and has no pace mark.
const json CUATRO =
    con(TRES, "seven_day_opus", {{"utilization", 90}, {"resets_at", "2025-03-01T11:00:00Z"}});

// The left list is a copy that grows, so shared constants such as CABEZA are never changed. Order
// counts: the comparison is between vectors, and an item drawn earlier or later than listed fails
// the test.
Lista operator+(Lista a, const Lista& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Default stream format: six significant digits and no trailing zeros, so 228 gives "228" and
// 311.2 gives "311.2". std::to_string would give "311.200000" and match nothing.
std::string num(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// The bottom edge is the last pixel row inside the card: a height of 228 gives 227.
Lista cuerpo(int H) {
    return {"poligono (0,0)-(359," + num(H - 1) + ") r18 CARD"};
}

const Lista CABEZA{"poligono (16,8)-(22,30) r3 NARANJA",
                   R"(texto (30,21) izquierda BLANCO Segoe UI 12 negrita "TESSARO")"};
const Lista SEPARADOR{"linea (16,52)-(344,52) TRACK"};
const Lista CARGANDO{R"(texto (30,38) izquierda GRIS Segoe UI 8 "cargando...")"};

// Two items, the dot and its text. With the card body, the two of CABEZA and SEPARADOR they make
// the six that come before the first row; CARGANDO is a single item, without a dot.
Lista estatus(const std::string& color, const std::string& texto, bool negrita) {
    return {"ovalo (30,35)-(36,41) " + color + "/" + color,
            "texto (42,38) izquierda " + color + " Segoe UI 8" + (negrita ? " negrita" : "") +
                " \"" + texto + "\""};
}

Lista mensaje(const std::string& texto) {
    return {"texto (180,95) centro GRIS Segoe UI 9 \"" + texto + "\" ajuste 320"};
}

// The footer hangs from the bottom edge: at 228 its line is at 186 and its texts at 199 and 216.
// The rows count from the top, so the two can overlap on a card that is too low.
Lista pie(int H, const std::string& izq, const std::string& color, const std::string& seg) {
    return {"linea (16," + num(H - 42) + ")-(344," + num(H - 42) + ") TRACK",
            "texto (16," + num(H - 29) + ") izquierda " + color + " Segoe UI 8 \"" + izq + "\"",
            "texto (344," + num(H - 29) + ") derecha GRIS Segoe UI 8 \"↻ " + seg + "s\"",
            "texto (180," + num(H - 12) + ") centro GRIS2 Segoe UI 7 \"Tessaro - ORV\""};
}

// One row at y; fill is the fill's right end, 0 for the track alone; no countdown when empty;
// the pace mark's left pixel column, if any; when it runs out, if it does before the reset.
Lista fila(double y, const std::string& etiqueta, const std::string& pct, const std::string& color,
           double fill, const std::string& reset, std::optional<int> marca = {},
           const std::string& agota = "") {
    // Top and bottom of the track, nine pixels apart: a row at 70 has its track from 81 to 90.
    const std::string arriba = num(y + 11), abajo = num(y + 20);
    Lista l{"texto (16," + num(y) + ") izquierda BLANCO Segoe UI 9 negrita \"" + etiqueta + "\"",
            "texto (344," + num(y) + ") derecha " + color + " Consolas 12 negrita \"" + pct + "\"",
            "poligono (16," + arriba + ")-(344," + abajo + ") r4.5 TRACK"};
    // Without a fill there is no item at all, not one of zero width.
    if (fill > 0)
        l.push_back("poligono (16," + arriba + ")-(" + num(fill) + "," + abajo + ") r4.5 " + color);
    // Tests that there is a mark, not its value. The mark is one pixel wide and stands out two
    // pixels above and below the track: 79 to 92 for a row at 70.
    if (marca)
        l.push_back("poligono (" + num(*marca) + "," + num(y + 9) + ")-(" + num(*marca + 1) + "," +
                    num(y + 22) + ") r0 BLANCO");
    if (!reset.empty())
        l.push_back("texto (344," + num(y + 30) + ") derecha GRIS Segoe UI 8 \"↻ " + reset + "\"");
    // On the same line as the countdown, at the other end, and listed after it because it is drawn
    // after it.
    if (!agota.empty())
        l.push_back("texto (16," + num(y + 30) + ") izquierda AMBAR Segoe UI 8 \"" + agota + "\"");
    return l;
}

// Pace marks: the session 12250 s from its reset (16 + 328 * (1 - 12250 / 18000) = 120.8), the
// week 72 h (203.4), Sonnet 2730 s (342.5). At their rates the session runs out at 10:24:10 +
// 5750 s × 100 / 50, 13:35:50, and the week on Sunday at 20:00; Sonnet lasts to its reset.
const Lista FILAS_DOS =
    fila(70, "SESION (5H)", "50%", "NARANJA", 180, "3h 24min", 120, "se agota 13:40") +
    fila(126, "SEMANAL - TODOS", "75%", "AMBAR", 262, "72h 0min", 203, "se agota dom 20:00");
// Rows are 56 pixels apart: 70, 126, 182, 238. The fill ends at 16 + 328 × 0.25 = 98.
const Lista FILA_TRES = fila(182, "SEMANAL - SONNET", "25%", "NARANJA", 98, "45min", 342);
const Lista FILA_CUATRO = fila(238, "SEMANAL - OPUS", "90%", "ROJO", 311.2, "reinicia ya");

// Transparent corners: the card body is drawn.
const EstadoVentana REDONDA{.rounded = true};

// The height comes from the caller and is not worked out from the rows, which lets a test put four
// rows on a card set for two.
Lista dibujar(const Estado& e, int alto, const EstadoVentana& ventana = REDONDA) {
    Escena c;
    c.alto = alto;
    redibujar(c, vista(e, ventana, AHORA, utc), FUENTES);
    return prueba::describir(c);
}

// Keeps the fields consistent with one another: the note follows the renewal, and there is a time
// of last update only when there are figures.
Estado estado(std::optional<json> usage, std::optional<std::string> error, bool cargando = false,
              bool renovando = false) {
    Estado e;
    e.usage = std::move(usage);
    e.error = std::move(error);
    e.cargando = cargando;
    e.renovando = renovando;
    e.nota_renovando = renovando;
    e.ultima_actualizacion = e.usage ? "14:32" : "--:--";
    e.segundos_para_refrescar = 37;
    return e;
}

// A full card: six items of header, five per row, a pace mark and a run-out moment, four in
// the footer.
constexpr std::size_t MAS_ITEMS = 6 + 4 * 7 + 4;

struct Caso {
    const char* nombre;
    Estado e;
    int alto;
    Lista esperado;
    // Left out, the card is rounded. A case that ends in {} gets a default EstadoVentana instead,
    // which draws no body.
    EstadoVentana ventana = REDONDA;
};

void comprobar(const Caso& k) {
    const Lista real = dibujar(k.e, k.alto, k.ventana);
    EXPECT_EQ(real, k.esperado) << k.nombre;
    EXPECT_LE(real.size(), MAS_ITEMS) << k.nombre;
}

// Without figures the message fills the place of the rows. A renewal wins over a running query in
// the status, and a running query wins over an earlier error, though the message still shows that
// error. An empty error counts as none.
TEST(Tarjeta, StatusCasesWithoutDocument) {
    const std::string renovar = "Renovando token, espera...";
    Estado primero = estado({}, {}, true);
    primero.segundos_para_refrescar = 0;
    const Caso casos[] = {
        {"first frame", primero, 228,
         cuerpo(228) + CABEZA + CARGANDO + SEPARADOR + mensaje("Conectando...") +
             pie(228, "act. --:--", "GRIS", "0")},
        {"failure before any success", estado({}, "Sin conexion"), 228,
         cuerpo(228) + CABEZA + estatus("ROJO", "error", false) + SEPARADOR +
             mensaje("Sin conexion") + pie(228, "act. --:--", "GRIS", "37")},
        {"next attempt running after a failure", estado({}, "Sin conexion", true), 228,
         cuerpo(228) + CABEZA + CARGANDO + SEPARADOR + mensaje("Sin conexion") +
             pie(228, "act. --:--", "GRIS", "37")},
        {"renewal in progress", estado({}, {}, true, true), 228,
         cuerpo(228) + CABEZA + estatus("AMBAR", "RENOVANDO TOKEN", true) + SEPARADOR +
             mensaje(renovar) + pie(228, "act. --:--", "GRIS", "37")},
        {"empty error message", estado({}, ""), 228,
         cuerpo(228) + CABEZA + estatus("VERDE", "EN VIVO", true) + SEPARADOR +
             mensaje("Conectando...") + pie(228, "act. --:--", "GRIS", "37")},
    };
    for (const Caso& k : casos)
        comprobar(k);
}

// Once there are figures, a running query no longer shows, and an error or renewal note moves to
// the footer in amber, in place of the time. The rows stay the same throughout.
TEST(Tarjeta, StatusCasesWithDocument) {
    const std::string renovar = "Renovando token, espera...";
    const Lista vivo = estatus("VERDE", "EN VIVO", true);
    const Caso casos[] = {
        {"live", estado(DOS, {}, true), 228,
         cuerpo(228) + CABEZA + vivo + SEPARADOR + FILAS_DOS +
             pie(228, "act. 14:32", "GRIS", "37")},
        {"failure after a success", estado(DOS, "Tiempo agotado"), 228,
         cuerpo(228) + CABEZA + estatus("ROJO", "EN VIVO", true) + SEPARADOR + FILAS_DOS +
             pie(228, "⚠ Tiempo agotado", "AMBAR", "37")},
        {"renewal in progress", estado(DOS, {}, false, true), 228,
         cuerpo(228) + CABEZA + estatus("AMBAR", "RENOVANDO TOKEN", true) + SEPARADOR + FILAS_DOS +
             pie(228, "⚠ " + renovar, "AMBAR", "37")},
        {"empty error message", estado(DOS, ""), 228,
         cuerpo(228) + CABEZA + vivo + SEPARADOR + FILAS_DOS +
             pie(228, "act. 14:32", "GRIS", "37")},
        {"rounded false: no card body",
         estado(DOS, {}),
         228,
         CABEZA + vivo + SEPARADOR + FILAS_DOS + pie(228, "act. 14:32", "GRIS", "37"),
         {}},
        {"empty document: two rows at 0 with the track alone", estado(json::object(), {}), 228,
         cuerpo(228) + CABEZA + vivo + SEPARADOR + fila(70, "SESION (5H)", "0%", "NARANJA", 0, "") +
             fila(126, "SEMANAL - TODOS", "0%", "NARANJA", 0, "") +
             pie(228, "act. 14:32", "GRIS", "37")},
    };
    for (const Caso& k : casos)
        comprobar(k);
}

TEST(Tarjeta, RowsAndFooterByHeight) {
    const Lista vivo = estatus("VERDE", "EN VIVO", true);
    // Without its reset the session row loses the countdown, the pace mark and the run-out moment
    // together, but keeps its figure and fill.
    json sin_reset = TRES;
    sin_reset["five_hour"].erase("resets_at");
    const Caso casos[] = {
        {"three entries", estado(TRES, {}), alto_tarjeta(3),
         cuerpo(284) + CABEZA + vivo + SEPARADOR + FILAS_DOS + FILA_TRES +
             pie(284, "act. 14:32", "GRIS", "37")},
        {"four entries", estado(CUATRO, {}), alto_tarjeta(4),
         cuerpo(340) + CABEZA + vivo + SEPARADOR + FILAS_DOS + FILA_TRES + FILA_CUATRO +
             pie(340, "act. 14:32", "GRIS", "37")},
        {"four entries on a card set for two: footer over the rows", estado(CUATRO, {}), 228,
         cuerpo(228) + CABEZA + vivo + SEPARADOR + FILAS_DOS + FILA_TRES + FILA_CUATRO +
             pie(228, "act. 14:32", "GRIS", "37")},
        {"no limits on the account: a note where the bars go, one row's room",
         estado(con(con(json::object(), "five_hour", nullptr), "seven_day", nullptr), {}),
         alto_tarjeta(0),
         cuerpo(172) + CABEZA + vivo + SEPARADOR + mensaje("Sin limites de uso en esta cuenta") +
             pie(172, "act. 14:32", "GRIS", "37")},
        {"a row without countdown", estado(sin_reset, {}), alto_tarjeta(3),
         cuerpo(284) + CABEZA + vivo + SEPARADOR +
             fila(70, "SESION (5H)", "50%", "NARANJA", 180, "") +
             fila(126, "SEMANAL - TODOS", "75%", "AMBAR", 262, "72h 0min", 203,
                  "se agota dom 20:00") +
             FILA_TRES + pie(284, "act. 14:32", "GRIS", "37")},
    };
    // 116 + 56 per row: 228 for two, 284 for three, 340 for four. The window starts at the height
    // for two.
    EXPECT_EQ(alto_tarjeta(2), 228);
    EXPECT_EQ(alto_tarjeta(2), ALTO_INICIAL);
    EXPECT_EQ(alto_tarjeta(3), 284);
    EXPECT_EQ(alto_tarjeta(4), 340);
    for (const Caso& k : casos)
        comprobar(k);
}

// Thirty, three pace marks (the fourth bar's reset has come) and two run-out moments.
TEST(Tarjeta, FullCardHasThirtyFiveItemsAndARedrawStartsAfresh) {
    // By rows the count is 7 + 7 + 6 + 5 = 25, with six items above and four below. One Escena
    // serves both drawings: if redibujar did not empty it first, the second would end with 70.
    Escena c;
    c.alto = alto_tarjeta(4);
    const Estado e = estado(CUATRO, "Tiempo agotado");
    redibujar(c, vista(e, REDONDA, AHORA, utc), FUENTES);
    EXPECT_EQ(c.items().size(), 35u);
    const Lista primero = prueba::describir(c);
    redibujar(c, vista(e, REDONDA, AHORA + 60s, utc), FUENTES);
    const Lista segundo = prueba::describir(c);
    ASSERT_EQ(segundo.size(), 35u);
    EXPECT_NE(segundo, primero) << "countdowns follow the clock";
    EXPECT_NE(std::find(segundo.begin(), segundo.end(),
                        R"(texto (344,100) derecha GRIS Segoe UI 8 "↻ 3h 23min")"),
              segundo.end());
}

// Where the countdown leaves too little room, the run-out moment drops its words, then goes;
// the countdown never moves. Widths are the real font's, at 100 % and 200 %.
TEST(Tarjeta, RunOutMomentShortenedBeforeItMeetsTheCountdown) {
    Vista v = vista(estado(DOS, {}), REDONDA, AHORA, utc);
    // Has to be the font in which both texts of that line are drawn; with another one the widths
    // would predict the wrong form.
    const Fuente ocho{"Segoe UI", 8, false};
    auto ancho = [&](const std::string& s) {
        return ancho_texto({{}, Ancla::izquierda, s, GRIS, ocho});
    };
    std::set<std::string> vistos;
    // The size is in bytes and the arrow takes three, so the countdown grows by one letter from 4
    // to 119 bytes, enough to push out the long form and then the short one.
    for (std::string cuenta = "↻ "; cuenta.size() < 120; cuenta += "m") {
        v.barras[0].reinicio = cuenta;
        Escena c;
        redibujar(c, v, FUENTES);
        const Lista items = prueba::describir(c);
        const std::string lugar = R"(texto (344,100) derecha GRIS Segoe UI 8 ")" + cuenta + '"';
        ASSERT_NE(std::ranges::find(items, lugar), items.end()) << "the countdown stays";
        // The left text starts at 16, the countdown ends at 344, and at least 8 pixels must stay
        // free between them.
        const auto cabe = [&](const std::string& forma) {
            return 16 + ancho(forma) + 8 + ancho(cuenta) <= 344;
        };
        // agota lists its forms from long to short, so the first that fits is the one to expect;
        // none fitting means nothing is drawn.
        const auto primera = std::ranges::find_if(v.barras[0].agota, cabe);
        const std::string dibujada = primera == v.barras[0].agota.end() ? "" : *primera;
        const std::string item = R"(texto (16,100) izquierda AMBAR Segoe UI 8 ")" + dibujada + '"';
        EXPECT_EQ(std::ranges::find(items, item) != items.end(), !dibujada.empty()) << cuenta;
        // Counts whatever starts at that spot, so a second form or an empty text left there would
        // be noticed too.
        EXPECT_EQ(std::ranges::count_if(
                      items, [](const std::string& i) { return i.starts_with("texto (16,100)"); }),
                  dibujada.empty() ? 0 : 1)
            << cuenta;
        vistos.insert(dibujada);
    }
    // Proves that the loop passed through all three outcomes and did not stay in one.
    EXPECT_EQ(vistos, (std::set<std::string>{"se agota 13:40", "13:40", ""}));
}

// The text is rounded half to even and never "-0"; the colour comes from the unrounded value.
TEST(Tarjeta, PercentageTextColourAndFill) {
    // At 89.6 the text says 90% but the bar is still amber, since 89.6 is under 90. 12.5 gives 12%
    // and 13.5 gives 14%. The fill is 16 + 3.28 per point: 57 for 12.5, held at 344 above 100. 0.4
    // and 0.5 have no fill, where the formula would give 17.312 and 17.64.
    struct Caso {
        double pct;
        const char* texto;
        const char* color;
        double fill;
    } casos[] = {
        {74.6, "75%", "NARANJA", 260.688}, {89.5, "90%", "AMBAR", 309.56},
        {89.6, "90%", "AMBAR", 309.888},   {90.4, "90%", "ROJO", 312.512},
        {0.4, "0%", "NARANJA", 0},         {104.2, "104%", "ROJO", 344},
        {12.5, "12%", "NARANJA", 57},      {13.5, "14%", "NARANJA", 60.28},
        {99.5, "100%", "ROJO", 342.36},    {-0.4, "0%", "NARANJA", 0},
        {-0.5, "0%", "NARANJA", 0},        {-1.5, "-2%", "NARANJA", 0},
        {0.5, "0%", "NARANJA", 0},         {3.5, "4%", "NARANJA", 27.48},
    };
    for (const auto& k : casos) {
        // Neither window has a reset, so the row is just label, figure, track and perhaps a fill.
        const json doc = {{"five_hour", {{"utilization", k.pct}}}, {"seven_day", json::object()}};
        const Lista items = dibujar(estado(doc, {}), 228);
        const Lista esperado = fila(70, "SESION (5H)", k.texto, k.color, k.fill, "");
        // Checked first because the slice below would otherwise run past the end of the list.
        ASSERT_GE(items.size(), 6 + esperado.size());
        EXPECT_EQ(Lista(items.begin() + 6, items.begin() + 6 + esperado.size()), esperado)
            << "pct " << k.pct;
    }
}

} // namespace
} // namespace tessaro
