/*
 * Both shapes are appended to the scene, so a later call paints over an earlier one.
 */
#pragma once

#include "render/escena.h"

namespace tessaro {

void _rect_redondeado(Escena& c, double x1, double y1, double x2, double y2, double r, Color color,
                      std::optional<Color> outline = {});
void _barra(Escena& c, double x, double y, double w, double h, double pct, Color color);

} // namespace tessaro
