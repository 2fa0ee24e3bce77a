// The floor that the card's start is held against: a frameless on-top window of the card's size
// with nothing in it, or, given "texto", showing one line of text.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget ventana(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    ventana.resize(360, 228);
    if (argc > 1 && QString(argv[1]) == "texto")
        (new QLabel("SESION (5H)  43%  3h 24min", &ventana))->move(16, 16);
    ventana.show();
    return app.exec();
}
