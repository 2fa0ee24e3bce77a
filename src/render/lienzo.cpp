#include "render/lienzo.h"

namespace tessaro {

Lienzo::Lienzo(QWidget* parent) : QWidget(parent) {}

void Lienzo::paintEvent(QPaintEvent*) {}

} // namespace tessaro
