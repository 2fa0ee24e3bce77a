#include "shell/arranque.h"

#include "platform/escritorio.h"
#include "platform/plataforma.h"
#include "shell/recurso.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#ifdef _WIN32
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

namespace tessaro {

namespace {

// A knock on the lock is a second copy, started from the user's shortcut.
void escuchar_candado(WidgetUso& card) {
    const std::intptr_t aviso = plataforma::aviso_candado();
    if (aviso < 0)
        return;
    const auto llamada = [&card] {
        if (plataforma::atender_candado())
            card.mostrarse(Reloj::now());
    };
#ifdef _WIN32
    auto* llamadas = new QWinEventNotifier(reinterpret_cast<Qt::HANDLE>(aviso), &card);
    QObject::connect(llamadas, &QWinEventNotifier::activated, &card, llamada);
#else
    auto* llamadas = new QSocketNotifier(aviso, QSocketNotifier::Read, &card);
    QObject::connect(llamadas, &QSocketNotifier::activated, &card, llamada);
#endif
}

void decir(std::string_view texto) {
    std::fwrite(texto.data(), 1, texto.size(), stderr);
}

} // namespace

int arrancar(int, char**, Servicios servicios) {
    plataforma::preparar_proceso();
    if (plataforma::tomar_candado() == plataforma::Candado::en_uso) {
        if (plataforma::llamar_candado())
            return 0;
        decir(textos::CANDADO_AJENO);
        return 1;
    }
    // The program reads no arguments; Qt is handed only the platform chosen for it, as an
    // argument so that the renewal's command inherits the user's environment unchanged.
    static char nombre[] = "tessaro";
    static char opcion[] = "-platform";
    static std::string elegida;
    static char* args[] = {nombre, opcion, nullptr, nullptr};
    static int n_args = 1;
#if QT_CONFIG(xcb)
    // Qt would abort, and a console user would read only its plugin list.
    if (!plataforma::hay_escritorio(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                    std::getenv("WAYLAND_DISPLAY"))) {
        decir(textos::SIN_ESCRITORIO);
        return 1;
    }
    if (auto p =
            plataforma::plataforma_qt(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"))) {
        elegida = *p;
        args[2] = elegida.data();
        n_args = 3;
    }
#endif
    QApplication app(n_args, args);
    WidgetUso card(std::move(servicios));
    card.setWindowTitle(qtexto(textos::VENTANA));
    poner_icono(card, _ruta_recurso("icono.ico"));
    card.show();
    escuchar_candado(card);
    app.exec();
    // Workers may still be blocked; nothing of theirs is waited for or applied.
    std::_Exit(0);
}

} // namespace tessaro
