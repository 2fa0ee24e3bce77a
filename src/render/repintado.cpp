/*
 * Keeps the painted items ready and works out which pixels a new list changes. tomar compares the
 * new list with the last one index by index, reuses what is equal and returns the region to
 * repaint; pintar then paints a region from the prepared items, so tomar has to run first. items_
 * and preparados_ run in parallel, one index for the same item in both.
 */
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
    // The bounding box stands for the whole region, so an L-shaped zone may fail the test and take
    // the slower full paint. With grosor 1 the margin is 1.5.
    const QRectF caja = QRectF(zona.boundingRect()).translated(-0.5, -0.5);
    return item.relleno.contains(caja.adjusted(-margen, -margen, margen, margen));
}

constexpr std::size_t GUARDADOS = 64;

} // namespace

void limpiar(QPainter& p, const QRegion& zona) {
    p.save();
    // Source replaces the pixels; blending a transparent colour over them would leave them as they
    // were.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : zona)
        p.fillRect(r, Qt::transparent);
    p.restore();
}

QRegion Repintado::tomar(const Escena& nueva, const QPaintDevice* device) {
    QRegion cambios;
    // Made ready for other pixels, nothing can be kept.
    if (device->devicePixelRatio() != dpr_) {
        for (const Preparado& viejo : preparados_)
            cambios += viejo.caja;
        items_.clear();
        preparados_.clear();
        guardados_.clear();
        dpr_ = device->devicePixelRatio();
    }
    const std::vector<Item>& items = nueva.items();
    std::vector<Preparado> preparados(items.size());
    std::vector<bool> listo(items.size(), false);
    // Items that leave are put away before the second loop looks for any. Putting X before A and B
    // shifts both, yet they come back from guardados_ still ready.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i < items.size() && items_[i] == items[i]) {
            preparados[i] = std::move(preparados_[i]);
            listo[i] = true;
            continue;
        }
        cambios += preparados_[i].caja;
        guardar(std::move(items_[i]), std::move(preparados_[i]));
    }
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!listo[i]) {
            preparados[i] = recuperar(items[i], device);
            cambios += preparados[i].caja;
        }
    items_ = items;
    preparados_ = std::move(preparados);
    return cambios;
}

void Repintado::guardar(Item item, Preparado preparado) {
    guardados_.push_back({std::move(item), std::move(preparado)});
    if (guardados_.size() > GUARDADOS)
        guardados_.pop_front();
}

Preparado Repintado::recuperar(const Item& item, const QPaintDevice* device) {
    // The item alone decides, because tomar empties guardados_ when the pixel ratio changes.
    const auto igual = [&item](const Guardado& g) { return g.item == item; };
    const auto hallado = std::find_if(guardados_.begin(), guardados_.end(), igual);
    if (hallado == guardados_.end())
        return preparar(item, device);
    Preparado r = std::move(hallado->preparado);
    guardados_.erase(hallado);
    return r;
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
