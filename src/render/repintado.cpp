#include "render/repintado.h"

#include <QPainter>
#include <algorithm>

namespace tessaro {

namespace {

// Whether the item's fill covers every pixel of `zona` whole, its outline and antialiasing
// staying clear of it; there the fill is a plain rectangle, and much cheaper to paint.
bool lleno_en(const Preparado& item, const QRegion& zona) {
    if (item.relleno.isEmpty())
        return false;
    const double margen = item.grosor / 2 + 1;
    const QRectF caja = QRectF(zona.boundingRect()).translated(-0.5, -0.5);
    return item.relleno.contains(caja.adjusted(-margen, -margen, margen, margen));
}

} // namespace

void limpiar(QPainter& p, const QRegion& zona) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : zona)
        p.fillRect(r, Qt::transparent);
    p.restore();
}

QRegion Repintado::tomar(const Escena& nueva, const QPaintDevice* device) {
    const std::vector<Item>& items = nueva.items();
    std::vector<Preparado> preparados(items.size());
    QRegion cambios;
    for (std::size_t i = 0; i < std::max(items.size(), items_.size()); ++i) {
        const bool viejo = i < items_.size(), nuevo = i < items.size();
        if (viejo && nuevo && items_[i] == items[i]) {
            preparados[i] = std::move(preparados_[i]);
            continue;
        }
        if (viejo)
            cambios += preparados_[i].caja;
        if (nuevo) {
            preparados[i] = preparar(items[i], device);
            cambios += preparados[i].caja;
        }
    }
    items_ = items;
    preparados_ = std::move(preparados);
    return cambios;
}

void Repintado::pintar(QPainter& p, const QRegion& zona) const {
    p.save();
    p.setClipRegion(zona, Qt::IntersectClip);
    ajustar(p);
    for (const Preparado& item : preparados_) {
        if (!zona.intersects(item.caja))
            continue;
        if (lleno_en(item, zona)) {
            for (const QRect& r : zona)
                p.fillRect(QRectF(r).translated(-0.5, -0.5), item.color_relleno);
        } else {
            tessaro::pintar(p, item);
        }
    }
    p.restore();
}

} // namespace tessaro
