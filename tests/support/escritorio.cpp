// Wine's desktop, kept for a whole test run under wine. Wine starts its desktop process for
// the first window and ends it a second after the last program on it ends, so hundreds of short
// test programs side by side start and end it again and again; now and then a start hangs, and
// every later program that opens a window then waits about 20 s for it. This program opens the
// desktop once, before the suites, writes the file named on its command line, and stays on it
// until wine's server ends.

#include <fstream>
#include <windows.h>

int main(int argc, char** argv) {
    GetDesktopWindow();
    if (argc > 1)
        std::ofstream(argv[1]) << "ready\n";
    Sleep(INFINITE);
}
