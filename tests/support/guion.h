#pragma once

// A card whose two blocking calls are scripted: each call waits until the test answers it.

#include "shell/widget_uso.h"
#include "support/documento.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tessaro {

template <class T> class Guion {
public:
    ~Guion() {
        // Lets any blocked worker go; what it posts reaches no card.
        std::lock_guard l(s_->m);
        s_->suelto = true;
        s_->cv.notify_all();
    }
    std::function<T()> funcion() {
        return [s = s_] {
            std::unique_lock l(s->m);
            ++s->llamadas;
            s->cv.wait(l, [&] { return !s->respuestas.empty() || s->suelto; });
            if (s->respuestas.empty())
                return T{};
            T r = std::move(s->respuestas.front());
            s->respuestas.pop_front();
            return r;
        };
    }
    void responder(T valor) {
        std::lock_guard l(s_->m);
        s_->respuestas.push_back(std::move(valor));
        s_->cv.notify_all();
    }
    int llamadas() const {
        std::lock_guard l(s_->m);
        return s_->llamadas;
    }

private:
    struct Compartido {
        std::mutex m;
        std::condition_variable cv;
        std::deque<T> respuestas;
        int llamadas = 0;
        bool suelto = false;
    };
    std::shared_ptr<Compartido> s_ = std::make_shared<Compartido>();
};

// Runs the event loop until `cond` holds; false after the time-out.
template <class F>
bool esperar(F cond, std::chrono::milliseconds limite = std::chrono::seconds(5)) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets posted outcomes arrive, if any are on their way.
inline void dejar_correr() {
    esperar([] { return false; }, std::chrono::milliseconds(50));
}

// A scripted renewal that pays no heed to whether the token was refused.
inline std::function<Renovacion(bool)> sin_aviso(std::function<Renovacion()> f) {
    return [f = std::move(f)](bool) { return f(); };
}

struct Tarjeta {
    Guion<Resultado> consultas;
    Guion<Renovacion> renovaciones;
    // What the last renewal was told: whether the service had refused the token.
    std::shared_ptr<std::atomic<bool>> rechazado = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<WidgetUso> w = std::make_unique<WidgetUso>(
        Servicios{consultas.funcion(),
                  [f = renovaciones.funcion(), r = rechazado](bool rechazo) {
                      *r = rechazo;
                      return f();
                  },
                  false});
    WidgetUso& root = *w;
    const Estado& e = w->estado();

    // Answers the query in flight and waits until the card has applied the answer.
    bool responder(Resultado r) {
        consultas.responder(std::move(r));
        return esperar([&] { return !e.cargando; });
    }
    bool terminar_renovacion(Renovacion fin) {
        renovaciones.responder(fin);
        return esperar([&] { return !e.renovando; });
    }
};

} // namespace tessaro
