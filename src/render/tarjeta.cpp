#include "render/tarjeta.h"

namespace tessaro {

void redibujar(Escena& c, const Estado&, const Fuentes&, Reloj::time_point) {
    c.borrar_todo();
}
void _footer(Escena&, int, int, const Estado&, const Fuentes&) {}

} // namespace tessaro
