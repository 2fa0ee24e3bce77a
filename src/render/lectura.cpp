#include "render/lectura.h"

#include "textos.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// A bar crosses 75 % or 90 % where its colour changes.
void niveles(std::string& anuncio, const Vista& antes, const Vista& ahora) {
    for (const BarraVista& b : ahora.barras) {
        // Matched by name, not place, so a bar that moved is still compared with itself; a new bar
        // has no earlier level and is skipped.
        const auto era = std::find_if(antes.barras.begin(), antes.barras.end(),
                                      [&](const BarraVista& a) { return a.nombre == b.nombre; });
        // The level, not the colour drawn, which old figures mute.
        if (b.extra || era == antes.barras.end() || color_pct(era->pct) == color_pct(b.pct))
            continue;
        anuncio += anuncio.empty() ? "" : ". ";
        anuncio += b.nombre + std::string(textos::hablado::AL) + b.pct_texto;
    }
}

} // namespace

bool con_mensaje(const Vista& v) {
    return v.mensaje && *v.mensaje != v.estatus.hablado;
}

std::string resumen(const Vista& v) {
    std::string r;
    for (const BarraVista& b : v.barras) {
        r += r.empty() ? "" : ", ";
        r += b.con_cifra() ? b.nombre + " " + std::to_string(std::lround(b.valor)) +
                                 std::string(textos::hablado::POR_CIENTO)
                           : b.nombre + ", " + b.descripcion;
    }
    if (r.empty())
        return con_mensaje(v) ? v.estatus.hablado + ". " + *v.mensaje : v.estatus.hablado;
    return r + "; " + v.estatus.hablado;
}

Cambios cambios(const Vista& antes, const Vista& ahora) {
    Cambios c;
    c.estatus = antes.estatus.hablado != ahora.estatus.hablado;
    c.mensaje = con_mensaje(antes) && con_mensaje(ahora) && *antes.mensaje != *ahora.mensaje;
    c.actualizado = antes.actualizado_hablado != ahora.actualizado_hablado;
    c.resumen = resumen(antes) != resumen(ahora);
    const std::size_t n = std::min(antes.barras.size(), ahora.barras.size());
    for (std::size_t i = 0; i < n; ++i) {
        const BarraVista &a = antes.barras[i], &b = ahora.barras[i];
        if (a.nombre != b.nombre)
            c.nombres.push_back(i);
        // Only a row with a figure has a value to tell of.
        if (b.con_cifra() && (a.valor != b.valor || !a.con_cifra()))
            c.valores.push_back(i);
        if (a.descripcion != b.descripcion)
            c.descripciones.push_back(i);
    }
    if (antes.fallo != ahora.fallo)
        c.anuncio = ahora.estatus.hablado;
    niveles(c.anuncio, antes, ahora);
    return c;
}

} // namespace tessaro
