#include "render/repintado.h"

#include "render/pintar.h"

#include <QPainter>
#include <algorithm>

namespace tessaro {

namespace {

// The points' bounds on the painted grid, widened by `margen` on every side.
QRect envolvente(const std::vector<Punto>& puntos, double margen) {
    double x1 = puntos.front().x, y1 = puntos.front().y, x2 = x1, y2 = y1;
    for (const Punto& p : puntos) {
        x1 = std::min(x1, p.x);
        y1 = std::min(y1, p.y);
        x2 = std::max(x2, p.x);
        y2 = std::max(y2, p.y);
    }
    return QRectF(QPointF(x1, y1), QPointF(x2, y2))
        .translated(0.5, 0.5)
        .adjusted(-margen, -margen, margen, margen)
        .toAlignedRect();
}

// Half the pen, and one pixel of antialiasing beyond it. The smoothed outline never leaves
// the hull of its points.
double margen_trazo(double grosor) {
    return grosor / 2 + 1;
}

QRect caja_de(const Poligono& it, const QPaintDevice*) {
    if (it.puntos.empty())
        return {};
    return envolvente(it.puntos, margen_trazo(it.grosor));
}

QRect caja_de(const Linea& it, const QPaintDevice*) {
    return envolvente({it.desde, it.hasta}, margen_trazo(it.grosor));
}

QRect caja_de(const Ovalo& it, const QPaintDevice*) {
    return envolvente({it.p1, it.p2}, margen_trazo(1));
}

// Glyphs may reach past the line box: bearings, and glyphs taken from a fallback font.
QRect caja_de(const Texto& it, const QPaintDevice* device) {
    QTextLayout layout;
    const QRectF linea = disponer(it, layout, device);
    const double margen = std::max(2.0, QFontMetricsF(layout.font()).height() / 4);
    return linea.translated(0.5, 0.5).adjusted(-margen, -margen, margen, margen).toAlignedRect();
}

} // namespace

QRect caja(const Item& item, const QPaintDevice* device) {
    return std::visit([device](const auto& it) { return caja_de(it, device); }, item);
}

void limpiar(QPainter& p, const QRegion& zona) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : zona)
        p.fillRect(r, Qt::transparent);
    p.restore();
}

QRegion Repintado::tomar(const Escena& nueva, const QPaintDevice* device) {
    const std::vector<Item>& items = nueva.items();
    std::vector<QRect> cajas(items.size());
    QRegion cambios;
    for (std::size_t i = 0; i < std::max(items.size(), items_.size()); ++i) {
        const bool vieja = i < items_.size(), nuevo = i < items.size();
        if (vieja && nuevo && items_[i] == items[i]) {
            cajas[i] = cajas_[i];
            continue;
        }
        if (vieja)
            cambios += cajas_[i];
        if (nuevo) {
            cajas[i] = caja(items[i], device);
            cambios += cajas[i];
        }
    }
    items_ = items;
    cajas_ = std::move(cajas);
    return cambios;
}

void Repintado::pintar(QPainter& p, const QRegion& zona) const {
    p.save();
    p.setClipRegion(zona, Qt::IntersectClip);
    preparar(p);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (zona.intersects(cajas_[i]))
            pintar_item(p, items_[i]);
    p.restore();
}

} // namespace tessaro
