#include "shell/esquinas.h"

#include "theme.h"

#include <QPainterPath>

namespace tessaro {

QRegion forma_tarjeta(int alto) {
    // The body's rounding reaches RADIO / 2 along each edge.
    QPainterPath camino;
    camino.addRoundedRect(QRectF(0, 0, ANCHO, alto), RADIO / 2.0, RADIO / 2.0);
    return QRegion(camino.toFillPolygon().toPolygon());
}

} // namespace tessaro
