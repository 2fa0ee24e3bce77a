// Prints the font families that the card chooses on this system, as "f_ui|f_mono".
// The set of installed families is read once per process, so each case runs this anew.

#include "shell/widget_uso.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tessaro::Servicios servicios{[] { return tessaro::Resultado(tessaro::RegistroError{}); },
                                 [](bool) { return tessaro::Renovacion::fallida; }, false};
    tessaro::WidgetUso card(std::move(servicios));
    const tessaro::Fuentes f = card.fuentes();
    std::printf("%s|%s\n", f.f_ui.c_str(), f.f_mono.c_str());
    std::fflush(stdout);
    // The query worker may still be running; nothing of it matters here.
    std::_Exit(0);
}
