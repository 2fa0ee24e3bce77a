#include "render/tarjeta.h"

#include "render/formas.h"

#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

bool hay_error(const Estado& e) {
    return e.error && !e.error->empty();
}

Fuente ui(const Fuentes& f, int puntos, bool negrita = false) {
    return {f.f_ui, puntos, negrita};
}

void texto(Escena& c, Punto en, Ancla ancla, std::string s, Color color, Fuente fuente) {
    c.crear(Texto{en, ancla, std::move(s), color, std::move(fuente)});
}

struct Estatus {
    bool punto;
    std::string texto;
    Color color;
    bool negrita;
};

Estatus estatus(const Estado& e) {
    if (e.renovando)
        return {true, std::string(textos::ESTADO_RENOVANDO), AMBAR, true};
    if (e.cargando && !e.usage)
        return {false, std::string(textos::CARGANDO), GRIS, false};
    if (hay_error(e) && !e.usage)
        return {true, std::string(textos::ESTADO_ERROR), ROJO, false};
    return {true, std::string(textos::VIVO), hay_error(e) ? ROJO : VERDE, true};
}

void cabecera(Escena& c, int W, int H, const Estado& e, const Fuentes& f) {
    if (e.rounded)
        _rect_redondeado(c, 0, 0, W - 1, H - 1, RADIO, CARD);
    _rect_redondeado(c, 16, 8, 22, 30, 3, NARANJA);
    texto(c, {30, 21}, Ancla::izquierda, std::string(textos::TITULO), BLANCO, ui(f, 12, true));
    const Estatus s = estatus(e);
    if (s.punto)
        c.crear(Ovalo{{30, 35}, {36, 41}, s.color, s.color});
    const Punto en = s.punto ? Punto{42, 38} : Punto{30, 38};
    texto(c, en, Ancla::izquierda, s.texto, s.color, ui(f, 8, s.negrita));
    c.crear(Linea{{16, 52}, {W - 16.0, 52}, TRACK});
}

void mensaje(Escena& c, int W, const Estado& e, const Fuentes& f) {
    c.crear(Texto{{W / 2.0, 95},
                  Ancla::centro,
                  hay_error(e) ? *e.error : std::string(textos::CONECTANDO),
                  GRIS,
                  ui(f, 9),
                  W - 40.0});
}

void fila(Escena& c, int W, double y, const Barra& b, const Fuentes& f) {
    const Color nivel = color_pct(b.pct);
    texto(c, {16, y}, Ancla::izquierda, b.etiqueta, BLANCO, ui(f, 9, true));
    texto(c, {W - 16.0, y}, Ancla::derecha, texto_pct(b.pct), nivel, {f.f_mono, 12, true});
    _barra(c, 16, y + 11, W - 32, 9, b.pct, nivel);
    if (!b.reset_txt.empty())
        texto(c, {W - 16.0, y + 30}, Ancla::derecha, std::string(textos::PROXIMA) + b.reset_txt,
              GRIS, ui(f, 8));
}

} // namespace

std::string texto_pct(double pct) {
    // Ties go to the even neighbour; adding 0 turns a negative zero into 0.
    const double entero = std::nearbyint(pct) + 0.0;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f%%", entero);
    return buf;
}

void redibujar(Escena& c, const Estado& estado, const Fuentes& fuentes, Reloj::time_point ahora) {
    c.borrar_todo();
    const int W = ANCHO;
    const int H = c.alto;
    cabecera(c, W, H, estado, fuentes);
    if (!estado.usage) {
        mensaje(c, W, estado, fuentes);
    } else {
        double y = 70;
        for (const Barra& b : extraer_barras(*estado.usage, ahora)) {
            fila(c, W, y, b, fuentes);
            y += 56;
        }
    }
    _footer(c, W, H, estado, fuentes);
}

void _footer(Escena& c, int W, int H, const Estado& e, const Fuentes& f) {
    c.crear(Linea{{16, H - 42.0}, {W - 16.0, H - 42.0}, TRACK});
    const bool aviso = hay_error(e) && e.usage;
    texto(c, {16, H - 29.0}, Ancla::izquierda,
          aviso ? std::string(textos::AVISO) + *e.error
                : std::string(textos::ACTUALIZADO) + e.ultima_actualizacion,
          aviso ? AMBAR : GRIS, ui(f, 8));
    texto(c, {W - 16.0, H - 29.0}, Ancla::derecha,
          std::string(textos::PROXIMA) + std::to_string(e.segundos_para_refrescar) + "s", GRIS,
          ui(f, 8));
    texto(c, {W / 2.0, H - 12.0}, Ancla::centro, std::string(textos::CREDITO), GRIS2, ui(f, 7));
}

} // namespace tessaro
