#pragma once

namespace tessaro {

// The program: instance lock, the card, the event loop. Returns the exit status.
int arrancar(int argc, char** argv);

} // namespace tessaro
