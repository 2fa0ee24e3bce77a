#pragma once

#include "cycle/estado.h"
#include "render/escena.h"
#include "usage/barras.h"

#include <string>

namespace tessaro {

inline constexpr int ALTO_INICIAL = 228;

struct Fuentes {
    std::string f_ui;
    std::string f_mono;
};

// Card height for n bar entries.
constexpr int alto_tarjeta(int n_barras) {
    return 60 + 56 * n_barras + 56;
}

// Deletes every item of `c` and draws the whole card again from the state, at height c.alto.
void redibujar(Escena& c, const Estado& estado, const Fuentes& fuentes,
               Reloj::time_point ahora = Reloj::now());
void _footer(Escena& c, int W, int H, const Estado& estado, const Fuentes& fuentes);

// A percentage as the card writes it: whole, ties to the even neighbour, never "-0".
std::string texto_pct(double pct);

} // namespace tessaro
