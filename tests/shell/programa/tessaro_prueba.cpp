// The card, with its usage endpoint and CA file taken from the command line.
// Usage: tessaro_prueba [--fallos] [--mandos] URL CA_FILE [RENOVACIONES]
// With --fallos, a failed query is told on standard error, in the HTTP client's own words.
// With RENOVACIONES, the outcome of each token renewal is added to that file as a line: 1 renewed,
// 0 failed, 2 failed and killed at its time-out.
// With --mandos, for a display that no test can type into: it prints "mostrada PLATFORM" once
// the card's first frame is painted, and takes orders from its standard input, one a line,
// each delivered to the card as the user's gesture: "escape" (the key), "cerrar" (a press on
// the close glyph), "fijar" (on the pin button), "token" (on the TOKEN button), "refrescar" (on
// the refresh glyph), "arrastrar" (on the card's body); and "leer", which prints the texts drawn
// on the card as one line: "textos | TESSARO | EN VIVO | ...".

#include "render/lienzo.h"
#include "shell/arranque.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string_view>
#include <thread>

namespace {

using tessaro::WidgetUso;

bool mandos = false;

WidgetUso* tarjeta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<WidgetUso*>(w))
            return t;
    return nullptr;
}

// A part of the card by the name the card gives it.
template <class T = QWidget> T* parte(WidgetUso* t, const char* nombre) {
    return t->findChild<T*>(QString::fromLatin1(nombre), Qt::FindDirectChildrenOnly);
}

void pulsar(QWidget* w) {
    const QPointF dentro(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonPress, dentro, w->mapToGlobal(dentro), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void obedecer(const std::string& orden) {
    WidgetUso* t = tarjeta();
    if (!t)
        return;
    if (orden == "escape") {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(t, &e);
    } else if (orden == "cerrar" || orden == "token" || orden == "refrescar") {
        pulsar(parte(t, orden.c_str()));
    } else if (orden == "fijar") {
        pulsar(parte(t, "pin"));
    } else if (orden == "arrastrar") {
        pulsar(parte(t, "lienzo"));
    } else if (orden == "leer") {
        std::string linea = "textos";
        for (const tessaro::Item& item : parte<tessaro::Lienzo>(t, "lienzo")->escena().items())
            if (const auto* texto = std::get_if<tessaro::Texto>(&item))
                linea += " | " + texto->texto;
        std::printf("%s\n", linea.c_str());
        std::fflush(stdout);
    }
}

// Reports the first frame once it is on its way to the screen.
class Vigia : public QObject {
protected:
    bool eventFilter(QObject* objeto, QEvent* e) override {
        WidgetUso* t = e->type() == QEvent::Paint ? tarjeta() : nullptr;
        if (t && objeto == parte(t, "lienzo")) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::printf("mostrada %s\n", qUtf8Printable(QApplication::platformName()));
                std::fflush(stdout);
            });
        }
        return false;
    }
};

// Runs as the application is made, before the card exists.
void preparar_mandos() {
    if (!mandos)
        return;
    qApp->installEventFilter(new Vigia);
    std::thread([] {
        std::string orden;
        while (std::getline(std::cin, orden))
            QMetaObject::invokeMethod(
                qApp, [orden] { obedecer(orden); }, Qt::QueuedConnection);
    }).detach();
}
Q_COREAPP_STARTUP_FUNCTION(preparar_mandos)

} // namespace

int main(int argc, char** argv) {
    bool fallos = false;
    for (; argc > 1 && std::string_view(argv[1]).starts_with("--"); --argc, ++argv) {
        if (std::string_view(argv[1]) == "--mandos")
            mandos = true;
        else if (std::string_view(argv[1]) == "--fallos")
            fallos = true;
        else
            return 2;
    }
    if (argc != 3 && argc != 4)
        return 2;
    tessaro::OpcionesConsulta opciones;
    opciones.url = argv[1];
    opciones.ca_file = argv[2];
    tessaro::Servicios servicios;
    servicios.consultar = [opciones, fallos, conexion = std::make_shared<tessaro::Conexion>()] {
        auto r = tessaro::consultar_uso(*conexion, opciones);
        const auto* fallo = std::get_if<tessaro::RegistroError>(&r);
        if (fallos && fallo)
            std::fprintf(stderr, "query failed: %s\n", fallo->detalle.c_str());
        return r;
    };
    if (argc == 4)
        servicios.renovar = [archivo = std::string(argv[3])](bool rechazado) {
            const auto fin = tessaro::renovar_token_cmd(rechazado);
            const int linea = fin == tessaro::Renovacion::hecha     ? 1
                              : fin == tessaro::Renovacion::cortada ? 2
                                                                    : 0;
            std::ofstream(archivo, std::ios::app) << linea << '\n';
            return fin;
        };
    return tessaro::arrancar(argc, argv, std::move(servicios));
}
