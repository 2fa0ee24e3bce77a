#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tessaro {

// Hands outcomes from worker threads to the UI thread, through a receiver that is a child of
// `destino`. Once closed, outcomes are dropped; a post already queued is dropped by Qt when
// the receiver goes with `destino`.
class Buzon {
public:
    explicit Buzon(QObject* destino);
    void enviar(std::function<void()> entrega);
    void cerrar();

private:
    std::mutex m_;
    QObject* receptor_;
};

// Runs `trabajo` on a short-lived detached thread, which never keeps the process alive,
// and delivers its one result to `entrega` on the UI thread. When no thread can be started,
// or the work throws, the result is `fallo` of the reason, delivered the same way.
template <class T>
void en_segundo_plano(const std::shared_ptr<Buzon>& buzon, std::function<T()> trabajo,
                      std::function<void(T)> entrega, std::function<T(const char*)> fallo) {
    auto fin = [buzon, entrega = std::move(entrega)](T r) {
        buzon->enviar([entrega, r = std::move(r)]() mutable { entrega(std::move(r)); });
    };
    auto hilo = [trabajo = std::move(trabajo), fin, fallo] {
        // An exception must not end the card: it becomes this worker's one outcome.
        try {
            fin(trabajo());
        } catch (const std::exception& e) {
            fin(fallo(e.what()));
        } catch (...) {
            fin(fallo("Unknown failure in the worker"));
        }
    };
    try {
        std::thread(std::move(hilo)).detach();
    } catch (const std::exception& e) {
        fin(fallo(e.what()));
    }
}

} // namespace tessaro
