/*
 * Turns rounded boxes and percentage bars into polygons appended to the scene; a bar is a
 * full-width track with its filled part laid over it.
 */
#include "render/formas.h"

#include <algorithm>

namespace tessaro {

void _rect_redondeado(Escena& c, double x1, double y1, double x2, double y2, double r, Color color,
                      std::optional<Color> outline) {
    // A radius above half a side is cut to that half: a 6 by 9 box with r 4.5 gets r 3.
    if (x2 - x1 < 2 * r)
        r = (x2 - x1) / 2;
    if (y2 - y1 < 2 * r)
        r = (y2 - y1) / 2;
    // Clockwise from the top edge; coinciding points stay separate so the curve passes through
    // them.
    std::vector<Punto> p{{x1 + r, y1}, {x2 - r, y1}, {x2, y1},     {x2, y1 + r},
                         {x2, y2 - r}, {x2, y2},     {x2 - r, y2}, {x1 + r, y2},
                         {x1, y2},     {x1, y2 - r}, {x1, y1 + r}, {x1, y1}};
    c.crear(Poligono{std::move(p), color, outline.value_or(color), 1});
}

void _barra(Escena& c, double x, double y, double w, double h, double pct, Color color) {
    _rect_redondeado(c, x, y, x + w, y + h, h / 2, TRACK);
    const double fw = w * std::min(pct, 100.0) / 100;
    // A fill under 2 pixels is left out, so 0.5 % of a 200-pixel bar shows the track alone.
    if (fw >= 2)
        _rect_redondeado(c, x, y, x + fw, y + h, h / 2, color);
}

} // namespace tessaro
