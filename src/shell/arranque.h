#pragma once

#include "shell/widget_uso.h"

namespace tessaro {

// The program: instance lock, the card, the event loop. Ends the process with status 0;
// returns only when another copy holds the lock (0), or with a line on standard error when
// something that is no card holds it or there is no desktop to show it on (1).
int arrancar(int argc, char** argv, Servicios servicios = {});

} // namespace tessaro
