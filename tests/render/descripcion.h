/*
 * Turns a drawn scene into strings that tests compare with expected ones. The overload for Escena
 * visits the items in drawing order and hands each to the overload for its shape, which builds the
 * line from the point, colour and anchor helpers. Optional traits are written only when they
 * differ from the usual, so a plain item keeps a short line.
 */
#pragma once

// One line of text per drawing item, so that a layout reads as a table of expected items.

#include "render/escena.h"

#include <sstream>
#include <string>
#include <vector>

namespace tessaro::prueba {

inline std::string nombre(Color c) {
    const std::pair<Color, const char*> paleta[] = {
        {CARD, "CARD"},     {PANEL, "PANEL"}, {NARANJA, "NARANJA"}, {AMBAR, "AMBAR"},
        {ROJO, "ROJO"},     {VERDE, "VERDE"}, {GRIS, "GRIS"},       {GRIS2, "GRIS2"},
        {BLANCO, "BLANCO"}, {TRACK, "TRACK"}, {TRANSP, "TRANSP"}};
    for (const auto& [color, n] : paleta)
        if (color == c)
            return n;
    // A colour outside the palette still gives a line, one that matches no expected name.
    return "#?";
}

// Streams print six significant digits by default: 18.0008 survives whole, finer differences
// vanish and need a numeric check.
inline std::ostream& operator<<(std::ostream& o, Punto p) {
    return o << '(' << p.x << ',' << p.y << ')';
}

inline const char* nombre(Ancla a) {
    switch (a) {
    case Ancla::izquierda:
        return "izquierda";
    case Ancla::derecha:
        return "derecha";
    case Ancla::centro:
        break;
    }
    return "centro";
}

// A rounded rectangle as its corners, its corner parameter after clamping and its colours.
inline std::string describir(const Poligono& p) {
    // Points 11 and 5 are the top-left and bottom-right corners, and point 0 lies one radius to
    // the right of point 11: x 18 against 0 gives r18. With fewer than twelve points, at() throws.
    std::ostringstream o;
    o << "poligono " << p.puntos.at(11) << '-' << p.puntos.at(5) << " r"
      << p.puntos.at(0).x - p.puntos.at(11).x << ' ' << nombre(p.relleno);
    // An outline one pixel wide in the fill's own colour is the usual case and goes unmentioned.
    if (p.contorno != p.relleno || p.grosor != 1)
        o << " contorno " << nombre(p.contorno) << ' ' << p.grosor;
    return o.str();
}

inline std::string describir(const Texto& t) {
    std::ostringstream o;
    o << "texto " << t.en << ' ' << nombre(t.ancla) << ' ' << nombre(t.color) << ' '
      << t.fuente.familia << ' ' << t.fuente.puntos << (t.fuente.negrita ? " negrita" : "") << " \""
      << t.texto << '"';
    if (t.ancho_ajuste)
        o << " ajuste " << *t.ancho_ajuste;
    return o.str();
}

inline std::string describir(const Linea& l) {
    std::ostringstream o;
    o << "linea " << l.desde << '-' << l.hasta << ' ' << nombre(l.color);
    if (l.grosor != 1)
        o << ' ' << l.grosor;
    return o.str();
}

inline std::string describir(const Ovalo& v) {
    std::ostringstream o;
    o << "ovalo " << v.p1 << '-' << v.p2 << ' ' << nombre(v.relleno) << '/' << nombre(v.contorno);
    return o.str();
}

inline std::vector<std::string> describir(const Escena& c) {
    std::vector<std::string> s;
    for (const Item& it : c.items())
        s.push_back(std::visit([](const auto& x) { return describir(x); }, it));
    return s;
}

} // namespace tessaro::prueba
