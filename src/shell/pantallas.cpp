/*
 * Computes where the card starts and whether its title area can still be seen, using desktop
 * coordinates throughout.
 */
#include "shell/pantallas.h"

#include "render/metricas.h"
#include "theme.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int MARGEN = 24;

} // namespace

QPoint posicion_inicial(const QRect& pantalla) {
    return {pantalla.x() + pantalla.width() - ANCHO - MARGEN, pantalla.y() + MARGEN};
}

QRect area_de_titulo(QPoint esquina) {
    return QRect(esquina, QSize(ANCHO, metricas::ALTO_CABECERA));
}

bool a_la_vista(const QRect& titulo, const QList<QRect>& pantallas) {
    // Rectangles that only touch do not intersect, and an empty screen list gives false.
    return std::any_of(pantallas.begin(), pantallas.end(),
                       [&](const QRect& p) { return p.intersects(titulo); });
}

} // namespace tessaro
