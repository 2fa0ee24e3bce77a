#include "render/lienzo.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessaro {

Lienzo::Lienzo(QWidget* parent) : QWidget(parent) {}

void Lienzo::mostrar() {
    // Off screen nothing is compared: the first paint takes the list whole, once shown.
    if (!isVisible()) {
        por_tomar_ = true;
        return;
    }
    update(repintado_.tomar(escena_, this));
}

void Lienzo::paintEvent(QPaintEvent* event) {
    if (por_tomar_) {
        repintado_.tomar(escena_, this);
        por_tomar_ = false;
    }
    QPainter p(this);
    // Nothing lies below a transparent body: what was painted there before must go.
    if (window()->testAttribute(Qt::WA_TranslucentBackground))
        limpiar(p, event->region());
    repintado_.pintar(p, event->region());
}

} // namespace tessaro
