#pragma once

#include "render/escena.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTextLayout>

class QPainter;
class QPaintDevice;

namespace tessaro {

QColor qcolor(Color c);
QFont a_qfont(const Fuente& f);

// The polygon's boundary: from midpoint to midpoint, one quadratic curve per point, closed.
QPainterPath trazado(const Poligono& p);

// Lays the item's text out in `layout` for `device`, its lines in canvas coordinates; returns
// the block's box, placed by the anchor. Each line is as tall as the font's line height.
QRectF disponer(const Texto& t, QTextLayout& layout, const QPaintDevice* device);

// Paints the items in list order, antialiased. Points name pixel centres.
void pintar(const Escena& escena, QPainter& p);

// The scene painted at full resolution into a transparent image of ANCHO by escena.alto
// device-independent pixels at 96 dots per inch.
QImage a_imagen(const Escena& escena, double dpr = 1);

} // namespace tessaro
