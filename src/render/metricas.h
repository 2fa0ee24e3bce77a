#pragma once

// Every layout number of the card, written once. Positions are in pixels from the canvas's
// top-left corner, those of the footer from its bottom edge, and those of the controls from the
// window's top-right corner; sizes of type are in points.

#include "theme.h"

#include <algorithm>
#include <cstddef>

namespace tessaro::metricas {

inline constexpr double MARGEN = 16; // left and right of the accent, rows and lines

// Header.
inline constexpr double ACENTO_X1 = 16, ACENTO_Y1 = 8, ACENTO_X2 = 22, ACENTO_Y2 = 30;
inline constexpr double ACENTO_RADIO = 3;
inline constexpr double TITULO_X = 30, TITULO_Y = 21;
inline constexpr double PUNTO_X1 = 30, PUNTO_Y1 = 35, PUNTO_X2 = 36, PUNTO_Y2 = 41;
inline constexpr double ESTATUS_X = 42, ESTATUS_X_SIN_PUNTO = 30, ESTATUS_Y = 38;
inline constexpr int ALTO_CABECERA = 52; // down to the separator; the area a drag holds by

// The message shown while there is no document, wrapped inside the margins.
inline constexpr double MENSAJE_Y = 95;
inline constexpr double MENSAJE_MARGEN = 20;

// Rows: a label and a percentage, the bar below them, the countdown below the bar.
inline constexpr int PRIMERA_FILA = 70;
inline constexpr int PASO_FILA = 56;
inline constexpr double BARRA_DY = 11, BARRA_ALTO = 9, CUENTA_DY = 30;
// The run-out moment, left on the countdown's line, keeps at least this far from the countdown.
inline constexpr double HUECO_AGOTA = 8;
// A row's focus mark, around its label, bar and countdown, clear of the next row.
inline constexpr int FOCO_X = 10, FOCO_ARRIBA = 12, FOCO_ALTO = 52;
// The pace mark stands this far above and below the bar, this wide.
inline constexpr double MARCA_SOBRESALE = 2, MARCA_ANCHO = 2;
// The most characters a label holds left of the percentage; the view has no font to measure.
inline constexpr std::size_t LARGO_ETIQUETA = 28;

// Where row `i` lies, label to countdown: what the pointer hovers and a screen reader shows.
struct Caja {
    double x, y, ancho, alto;
};
constexpr Caja caja_fila(std::size_t i) {
    const double y = PRIMERA_FILA + PASO_FILA * static_cast<double>(i) - PASO_FILA / 4.0;
    return {MARGEN, y, ANCHO - 2 * MARGEN, PASO_FILA - 4.0};
}

// Footer, from the bottom edge.
inline constexpr double PIE_LINEA = 42, PIE_TEXTO = 29, CREDITO = 12;

// Height: the header's room above the rows, then the footer's.
inline constexpr int ALTO_ARRIBA = 60, ALTO_ABAJO = 56;

// Type sizes.
inline constexpr int PT_TITULO = 12, PT_ESTATUS = 8, PT_MENSAJE = 9, PT_ETIQUETA = 9, PT_PCT = 12,
                     PT_CUENTA = 8, PT_PIE = 8, PT_CREDITO = 7, PT_GLIFO = 12, PT_BOTON = 8;

// Controls, by their top-right corner.
struct Esquina {
    int x, y;
};
inline constexpr Esquina CERRAR{-14, 12}, REFRESCAR{-38, 12}, TOKEN{-58, 15}, PIN{-116, 15};

} // namespace tessaro::metricas

namespace tessaro {

// Card height for n rows; without any, the message that says so takes one row's room.
constexpr int alto_tarjeta(int n_barras) {
    return metricas::ALTO_ARRIBA + metricas::PASO_FILA * std::max(n_barras, 1) +
           metricas::ALTO_ABAJO;
}
// Until the first document, the card has room for the two bars that are always there.
inline constexpr int ALTO_INICIAL = alto_tarjeta(2);

} // namespace tessaro
