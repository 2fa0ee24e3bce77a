/*
 * Turns a finished view into the scene's items. Every redraw empties the scene and adds the
 * header, the optional message, one row per bar and the footer; since items are painted in list
 * order, whatever is added later lies on top. Header and rows are placed from the top edge, the
 * footer from the bottom one. No state is kept here between calls.
 */
#include "render/tarjeta.h"

#include "render/formas.h"
#include "render/pintar.h"

#include <cmath>

namespace tessaro {

namespace {

using namespace metricas;

Fuente ui(const Fuentes& f, int puntos, bool negrita = false) {
    return {f.f_ui, puntos, negrita};
}

void texto(Escena& c, Punto en, Ancla ancla, std::string s, Color color, Fuente fuente) {
    c.crear(Texto{en, ancla, std::move(s), color, std::move(fuente)});
}

// The background must go in first or it would cover the rest. Whole coordinates are pixel centres,
// so 0 to W - 1 spans the full width.
void cabecera(Escena& c, int W, int H, const Vista& v, const Fuentes& f) {
    if (v.rounded)
        _rect_redondeado(c, 0, 0, W - 1, H - 1, RADIO, CARD);
    _rect_redondeado(c, ACENTO_X1, ACENTO_Y1, ACENTO_X2, ACENTO_Y2, ACENTO_RADIO, NARANJA);
    texto(c, {TITULO_X, TITULO_Y}, Ancla::izquierda, v.titulo, BLANCO, ui(f, PT_TITULO, true));
    const Estatus& s = v.estatus;
    if (s.punto)
        c.crear(Ovalo{{PUNTO_X1, PUNTO_Y1}, {PUNTO_X2, PUNTO_Y2}, s.color, s.color});
    const Punto en{s.punto ? ESTATUS_X : ESTATUS_X_SIN_PUNTO, ESTATUS_Y};
    texto(c, en, Ancla::izquierda, s.texto, s.color, ui(f, PT_ESTATUS, s.negrita));
    c.crear(Linea{{MARGEN, ALTO_CABECERA}, {W - MARGEN, ALTO_CABECERA}, TRACK});
}

void mensaje(Escena& c, int W, const std::string& s, const Fuentes& f) {
    c.crear(Texto{
        {W / 2.0, MENSAJE_Y}, Ancla::centro, s, GRIS, ui(f, PT_MENSAJE), W - 2 * MENSAJE_MARGEN});
}

// A 2-pixel upright line over the bar, on whole pixels: the rectangle's own 1-pixel outline
// adds half a pixel on each side.
void marca(Escena& c, double x, double y) {
    // An x of 100.7 becomes 100, so the mark's edges don't blur across neighbouring pixels.
    const double izquierda = std::floor(x);
    _rect_redondeado(c, izquierda, y + BARRA_DY - MARCA_SOBRESALE, izquierda + MARCA_ANCHO - 1,
                     y + BARRA_DY + BARRA_ALTO + MARCA_SOBRESALE, 0, BLANCO);
}

// The first form of the run-out moment that leaves the countdown its room.
void agota(Escena& c, int W, double y, const BarraVista& b, const Fuentes& f) {
    const Fuente fuente = ui(f, PT_CUENTA);
    // Must be the string and font that `fila` draws, or the room reserved would not match.
    const double cuenta =
        b.reinicio.empty() ? 0 : ancho_texto({{}, Ancla::derecha, b.reinicio, GRIS, fuente});
    // `fmt_agota_corto` gives the worded form before the bare time; if neither fits, nothing is
    // drawn.
    for (const std::string& forma : b.agota) {
        Texto t{{MARGEN, y + CUENTA_DY}, Ancla::izquierda, forma, b.agota_color, fuente};
        if (MARGEN + ancho_texto(t) + HUECO_AGOTA + cuenta <= W - MARGEN) {
            c.crear(std::move(t));
            return;
        }
    }
}

void fila(Escena& c, int W, double y, const BarraVista& b, const Fuentes& f) {
    texto(c, {MARGEN, y}, Ancla::izquierda, b.etiqueta, BLANCO, ui(f, PT_ETIQUETA, true));
    // Empty for extra usage without a cap, which has no share to show.
    if (!b.pct_texto.empty())
        texto(c, {W - MARGEN, y}, Ancla::derecha, b.pct_texto, b.color, {f.f_mono, PT_PCT, true});
    _barra(c, MARGEN, y + BARRA_DY, W - 2 * MARGEN, BARRA_ALTO, b.pct, b.color);
    // Drawn after the bar to stay visible over it. The pace is at least 0 and below 1: 0.25 lands
    // a quarter of the way along.
    if (b.ritmo)
        marca(c, MARGEN + *b.ritmo * (W - 2 * MARGEN), y);
    if (!b.reinicio.empty())
        texto(c, {W - MARGEN, y + CUENTA_DY}, Ancla::derecha, b.reinicio, GRIS, ui(f, PT_CUENTA));
    agota(c, W, y, b, f);
}

} // namespace

void redibujar(Escena& c, const Vista& v, const Fuentes& fuentes) {
    c.borrar_todo();
    const int W = ANCHO;
    const int H = c.alto;
    cabecera(c, W, H, v, fuentes);
    if (v.mensaje)
        mensaje(c, W, *v.mensaje, fuentes);
    // A message doesn't push the rows down: `vista` sets one only when there are no bars.
    double y = PRIMERA_FILA;
    for (const BarraVista& b : v.barras) {
        fila(c, W, y, b, fuentes);
        y += PASO_FILA;
    }
    _footer(c, W, H, v, fuentes);
}

// Only adds items, so it relies on the scene having been emptied beforehand.
void _footer(Escena& c, int W, int H, const Vista& v, const Fuentes& f) {
    c.crear(Linea{{MARGEN, H - PIE_LINEA}, {W - MARGEN, H - PIE_LINEA}, TRACK});
    texto(c, {MARGEN, H - PIE_TEXTO}, Ancla::izquierda, v.actualizado, v.actualizado_color,
          ui(f, PT_PIE));
    texto(c, {W - MARGEN, H - PIE_TEXTO}, Ancla::derecha, v.proxima, GRIS, ui(f, PT_PIE));
    texto(c, {W / 2.0, H - CREDITO}, Ancla::centro, v.credito, GRIS2, ui(f, PT_CREDITO));
}

} // namespace tessaro
