#include "shell/pantallas.h"

#include "render/metricas.h"
#include "theme.h"

#include <algorithm>

namespace tessaro {

namespace {

constexpr int MARGEN = 24;

} // namespace

QPoint posicion_inicial(const QRect& area) {
    return {area.x() + area.width() - ANCHO - MARGEN, area.y() + MARGEN};
}

QRect area_de_titulo(QPoint esquina) {
    return QRect(esquina, QSize(ANCHO, metricas::ALTO_CABECERA));
}

bool a_la_vista(const QRect& titulo, const QList<QRect>& areas) {
    return std::any_of(areas.begin(), areas.end(),
                       [&](const QRect& a) { return a.intersects(titulo); });
}

} // namespace tessaro
