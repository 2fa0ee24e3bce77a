#pragma once

// The card for screen readers and the keyboard, through Qt's accessibility API, which the
// AT-SPI bridge on Linux and UI Automation on Windows both read.

namespace tessaro {

class WidgetUso;
struct Vista;

// Tab and Shift+Tab move among the controls in the order they are drawn; none holds the
// focus at start, and the card shows without taking the focus from the user's program.
// Screen readers meet the card as a window of buttons (once per process, the interfaces).
void hacer_accesible(WidgetUso& tarjeta);

// Tells screen readers what changed in what the card says, when one listens: values, names
// and descriptions as events, and out loud only a failure that comes or goes and a bar that
// crosses 75 % or 90 %. Called with each view that the card draws.
void decir_cambios(WidgetUso& tarjeta, const Vista& v);

} // namespace tessaro
