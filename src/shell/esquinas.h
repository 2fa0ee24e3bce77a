#pragma once

#include <QRegion>

namespace tessaro {

// How the card's corners can be made transparent on this display.
enum class Esquinas {
    translucidas, // per-pixel alpha (Windows, or an X11/Wayland compositor)
    mascara,      // a window shape mask (X11 without a compositor)
    ninguna,      // neither: the card is a plain rectangle
};

// Decided once the application object exists.
Esquinas esquinas_posibles();

// The card body's outline at height `alto`, for the shape mask.
QRegion forma_tarjeta(int alto);

} // namespace tessaro
