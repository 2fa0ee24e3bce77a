#include "shell/segundo_plano.h"
#include "support/guion.h"

#include <atomic>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

// An outcome that reaches a card that is gone must never run; each case would run it if the
// hand-off let it through, and the flag shows it.
TEST(SegundoPlano, NadaLlegaAUnDestinoQueYaNoEsta) {
    struct Caso {
        const char* que;
        bool cerrar_antes; // the card closed before the worker ended
    };
    for (const Caso c : {Caso{"closed, then posted", true}, Caso{"posted, then closed", false}}) {
        SCOPED_TRACE(c.que);
        bool entregado = false;
        Guion<int> trabajo;
        {
            QObject destino;
            auto buzon = std::make_shared<Buzon>(&destino);
            en_segundo_plano<int>(
                buzon, trabajo.funcion(), [&](int) { entregado = true; },
                [](const char*) { return -1; });
            if (c.cerrar_antes) {
                buzon->cerrar();
                trabajo.responder(1);
                ASSERT_TRUE(esperar([&] { return buzon.use_count() == 1; }));
                dejar_correr(); // the receiver is still there to take a stray post
            } else {
                trabajo.responder(1);
                // The worker posts and ends; no event loop runs until the receiver is gone.
                while (buzon.use_count() > 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                buzon->cerrar();
            }
        }
        dejar_correr();
        EXPECT_FALSE(entregado);
    }
}

TEST(SegundoPlano, UnResultadoLlegaUnaVezAlHiloDeLaInterfaz) {
    QObject destino;
    auto buzon = std::make_shared<Buzon>(&destino);
    std::atomic<int> veces = 0;
    std::thread::id hilo;
    en_segundo_plano<int>(
        buzon, [] { return 5; },
        [&](int r) {
            veces += r;
            hilo = std::this_thread::get_id();
        },
        [](const char*) { return -1; });
    ASSERT_TRUE(esperar([&] { return veces == 5; }));
    dejar_correr();
    EXPECT_EQ(veces, 5);
    EXPECT_EQ(hilo, std::this_thread::get_id());
}

} // namespace
} // namespace tessaro
