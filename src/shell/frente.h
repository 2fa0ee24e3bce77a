#pragma once

// What the card asks of the window system beyond what Qt tells it.

#include <QPoint>

class QWidget;

namespace tessaro {

// Raises the window and asks for the keyboard focus on the user's behalf, as their shortcut
// started a second copy. On X11 Qt would ask with the time of the last event the card saw,
// which a window manager takes for a program stealing the focus, and which the X server
// ignores when the focus moved since.
void traer_al_frente(QWidget& ventana);

// Where the window system shows the window's top-left corner (its frame left out). On X11,
// Qt asks where a window is as soon as it is mapped; a window manager that reparents it and
// places its frame only then (openbox) tells it nothing more, and Qt's own idea stays at the
// frame's first place, (0, 0), which it would hand back with the next change of size.
QPoint esquina_en_pantalla(const QWidget& ventana);

} // namespace tessaro
