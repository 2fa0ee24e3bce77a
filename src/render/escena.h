#pragma once

// What is drawn is data first: a redraw fills an Escena, the canvas widget paints it.

#include "render/metricas.h"
#include "theme.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tessaro {

struct Punto {
    double x = 0, y = 0;
    friend bool operator==(const Punto&, const Punto&) = default;
};

struct Fuente {
    std::string familia;
    int puntos = 0;
    bool negrita = false;
    friend bool operator==(const Fuente&, const Fuente&) = default;
};

enum class Ancla { izquierda, derecha, centro };

// A closed list of points drawn as a smoothed polygon.
struct Poligono {
    std::vector<Punto> puntos;
    Color relleno;
    Color contorno;
    double grosor = 1;
    friend bool operator==(const Poligono&, const Poligono&) = default;
};

struct Texto {
    Punto en;
    Ancla ancla = Ancla::izquierda;
    std::string texto;
    Color color;
    Fuente fuente;
    std::optional<double> ancho_ajuste; // wrap width; wrapped lines are centred
    friend bool operator==(const Texto&, const Texto&) = default;
};

struct Linea {
    Punto desde, hasta;
    Color color;
    double grosor = 1;
    friend bool operator==(const Linea&, const Linea&) = default;
};

// An ellipse inscribed in the box (p1, p2), filled and outlined.
struct Ovalo {
    Punto p1, p2;
    Color relleno;
    Color contorno;
    friend bool operator==(const Ovalo&, const Ovalo&) = default;
};

using Item = std::variant<Poligono, Texto, Linea, Ovalo>;

class Escena {
public:
    void borrar_todo() { items_.clear(); }
    void crear(Item item) { items_.push_back(std::move(item)); }
    const std::vector<Item>& items() const { return items_; }

    int alto = ALTO_INICIAL; // the configured height; the card is drawn to it

private:
    std::vector<Item> items_;
};

} // namespace tessaro
