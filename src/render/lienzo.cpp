#include "render/lienzo.h"

#include "render/pintar.h"

#include <QPainter>

namespace tessaro {

Lienzo::Lienzo(QWidget* parent) : QWidget(parent) {}

void Lienzo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    pintar(escena_, p);
}

} // namespace tessaro
