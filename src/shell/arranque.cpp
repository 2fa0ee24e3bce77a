#include "shell/arranque.h"

#include <QApplication>

namespace tessaro {

int arrancar(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

} // namespace tessaro
