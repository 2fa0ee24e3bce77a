#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace tessaro {

// Where the card starts on a screen: 24 px from the right and top edges of its usable area, the
// screen less the panels that reserve room.
QPoint posicion_inicial(const QRect& area);

// The card's title area (its header, above the first line) on the desktop, for a card whose
// top-left corner is at `esquina`.
QRect area_de_titulo(QPoint esquina);

// True while some part of `titulo` lies in one of the areas.
bool a_la_vista(const QRect& titulo, const QList<QRect>& areas);

} // namespace tessaro
