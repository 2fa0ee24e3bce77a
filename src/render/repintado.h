#pragma once

#include "render/escena.h"
#include "render/pintar.h"

#include <QRegion>
#include <deque>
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
    void guardar(Item item, Preparado preparado);
    Preparado recuperar(const Item& item, const QPaintDevice* device);

    std::vector<Item> items_;
    std::vector<Preparado> preparados_;
    double dpr_ = 0; // of the device the items were made ready for
    // Items that left the list, still ready: the countdowns come back to the same texts every
    // minute. The oldest go first.
    struct Guardado {
        Item item;
        Preparado preparado;
    };
    std::deque<Guardado> guardados_;
};

} // namespace tessaro
