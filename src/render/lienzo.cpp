#include "render/lienzo.h"

#include <QPaintEvent>
#include <QPainter>

namespace tessaro {

Lienzo::Lienzo(QWidget* parent) : QWidget(parent) {}

void Lienzo::mostrar() {
    update(repintado_.tomar(escena_, this));
}

void Lienzo::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Nothing lies below a transparent body: what was painted there before must go.
    if (window()->testAttribute(Qt::WA_TranslucentBackground))
        limpiar(p, event->region());
    repintado_.pintar(p, event->region());
}

} // namespace tessaro
