#pragma once

#include "render/escena.h"
#include "render/vista.h"

#include <string>

namespace tessaro {

struct Fuentes {
    std::string f_ui;
    std::string f_mono;
};

// Deletes every item of `c` and draws the whole card again from the view, at height c.alto.
void redibujar(Escena& c, const Vista& v, const Fuentes& fuentes);
void _footer(Escena& c, int W, int H, const Vista& v, const Fuentes& fuentes);

} // namespace tessaro
