#include "shell/arranque.h"

#include "platform/plataforma.h"
#include "shell/recurso.h"

#include <QApplication>
#include <cstdlib>

namespace tessaro {

int arrancar(int, char**, Servicios servicios) {
    plataforma::preparar_proceso();
    if (plataforma::tomar_candado() == plataforma::Candado::en_uso)
        return 0;
    // The program reads no arguments, so Qt is handed none either.
    static char nombre[] = "tessaro";
    static char* args[] = {nombre, nullptr};
    static int n_args = 1;
    QApplication app(n_args, args);
    WidgetUso card(std::move(servicios));
    card.setWindowTitle(qtexto(textos::VENTANA));
    poner_icono(card, _ruta_recurso("icono.ico"));
    card.show();
    app.exec();
    // Workers may still be blocked; nothing of theirs is waited for or applied.
    std::_Exit(0);
}

} // namespace tessaro
