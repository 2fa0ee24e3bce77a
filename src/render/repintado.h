#pragma once

#include "render/escena.h"

#include <QRect>
#include <QRegion>
#include <vector>

class QPainter;
class QPaintDevice;

namespace tessaro {

// Every whole pixel that painting `item` on `device` may touch, antialiasing included.
QRect caja(const Item& item, const QPaintDevice* device);

// Clears `zona` to transparent, for a canvas whose window has no background of its own.
void limpiar(QPainter& p, const QRegion& zona);

// The list painted last, with each item's box, so that a new list repaints only what changed.
class Repintado {
public:
    // Takes `nueva` as the list to paint and gives the pixels that differ from the list taken
    // before: the old and the new box of every item that changed, came or went.
    QRegion tomar(const Escena& nueva, const QPaintDevice* device);

    // Paints the items of the list taken last that meet `zona`, in list order, clipped to it.
    void pintar(QPainter& p, const QRegion& zona) const;

private:
    std::vector<Item> items_;
    std::vector<QRect> cajas_;
};

} // namespace tessaro
