#pragma once

#include "render/escena.h"
#include "render/pintar.h"

#include <QRegion>
#include <vector>

class QPainter;
class QPaintDevice;

namespace tessaro {

// Clears `zona` to transparent, for a canvas whose window has no background of its own.
void limpiar(QPainter& p, const QRegion& zona);

// The list painted last, each item made ready to paint, so that a new list repaints only what
// changed and prepares only the items that are new.
class Repintado {
public:
    // Takes `nueva` as the list to paint and gives the pixels that differ from the list taken
    // before: the old and the new box of every item that changed, came or went.
    QRegion tomar(const Escena& nueva, const QPaintDevice* device);

    // Paints the items of the list taken last that meet `zona`, in list order, clipped to it.
    void pintar(QPainter& p, const QRegion& zona) const;

private:
    std::vector<Item> items_;
    std::vector<Preparado> preparados_;
};

} // namespace tessaro
