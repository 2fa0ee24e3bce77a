#pragma once

class QWidget;

namespace tessaro {

// Raises the window and asks for the keyboard focus on the user's behalf, as their shortcut
// started a second copy. On X11 Qt would ask with the time of the last event the card saw,
// which a window manager takes for a program stealing the focus, and which the X server
// ignores when the focus moved since.
void traer_al_frente(QWidget& ventana);

} // namespace tessaro
