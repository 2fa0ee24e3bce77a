#pragma once

// What a screen reader is told when the card's view changes. The countdown to the next query
// changes every second: it is read when asked and never told.

#include "render/vista.h"

#include <string>
#include <vector>

namespace tessaro {

struct Cambios {
    bool estatus = false;     // the status's spoken text
    bool mensaje = false;     // the message's text, while it is read on its own
    bool actualizado = false; // the time of the last update
    bool resumen = false;     // the card in one sentence
    std::vector<std::size_t> nombres, valores, descripciones; // of the bars, by their place
    std::string anuncio; // said out loud: a failure that comes or goes, a level crossed
    friend bool operator==(const Cambios&, const Cambios&) = default;
};

Cambios cambios(const Vista& antes, const Vista& ahora);

// The message is read on its own only when it says more than the status.
bool con_mensaje(const Vista& v);

// The card in one sentence, for the window's description: "Sesión de 5 horas 43 por ciento,
// Semanal, Opus 91 por ciento; En vivo", or the status and the message while there are no bars.
std::string resumen(const Vista& v);

} // namespace tessaro
