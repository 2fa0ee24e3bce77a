#include "render/formas.h"

namespace tessaro {

void _rect_redondeado(Escena&, double, double, double, double, double, Color,
                      std::optional<Color>) {}
void _barra(Escena&, double, double, double, double, double, Color) {}

} // namespace tessaro
