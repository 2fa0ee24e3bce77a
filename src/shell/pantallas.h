#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace tessaro {

// Where the card starts on a screen: 24 px from its right and top edges.
QPoint posicion_inicial(const QRect& pantalla);

// The card's title area (its header, above the first line) on the desktop, for a card whose
// top-left corner is at `esquina`.
QRect area_de_titulo(QPoint esquina);

// True while some part of `titulo` lies on one of the screens.
bool a_la_vista(const QRect& titulo, const QList<QRect>& pantallas);

} // namespace tessaro
