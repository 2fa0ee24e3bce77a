#pragma once

#include "render/escena.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QTextLayout>
#include <memory>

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

// How wide a text is laid out on the card's scales, 100 % and 200 % at 96 dots per inch: the
// wider of the two, in canvas pixels. UI thread only.
double ancho_texto(const Texto& t);

// An item made ready to paint on a device: its fill and outline as paths, its text laid out,
// and every whole pixel that painting it may touch, antialiasing included.
struct Preparado {
    QPainterPath relleno, borde;
    QColor color_relleno, color_borde;
    double grosor = 0; // of the outline
    std::unique_ptr<QTextLayout> texto;
    QColor color_texto;
    QRect caja;
};
Preparado preparar(const Item& item, const QPaintDevice* device);

// Sets `p` up as every item is painted: antialiased, a whole coordinate on a pixel's centre.
void ajustar(QPainter& p);
void pintar(QPainter& p, const Preparado& item);

// Paints the items in list order.
void pintar(const Escena& escena, QPainter& p);

// The scene painted at full resolution into a transparent image of ANCHO by escena.alto
// device-independent pixels at 96 dots per inch.
QImage a_imagen(const Escena& escena, double dpr = 1);

} // namespace tessaro
