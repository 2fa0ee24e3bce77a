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

// Sets `p` up as every item is painted: antialiased, a whole coordinate on a pixel's centre.
void preparar(QPainter& p);
void pintar_item(QPainter& p, const Item& item);

// Paints the items in list order.
void pintar(const Escena& escena, QPainter& p);

// The scene painted at full resolution into a transparent image of ANCHO by escena.alto
// device-independent pixels at 96 dots per inch.
QImage a_imagen(const Escena& escena, double dpr = 1);

} // namespace tessaro
