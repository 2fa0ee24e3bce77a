#pragma once

// The card for screen readers and the keyboard, through Qt's accessibility API, which the
// AT-SPI bridge on Linux and UI Automation on Windows both read.

namespace tessaro {

class WidgetUso;

// Tab and Shift+Tab move among the controls in the order they are drawn; none holds the
// focus at start, and the card shows without taking the focus from the user's program.
// Screen readers meet the card as a window of buttons (once per process, the interfaces).
void hacer_accesible(WidgetUso& tarjeta);

} // namespace tessaro
