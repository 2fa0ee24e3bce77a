#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tessaro {

// Hands outcomes from worker threads to the UI thread. Once closed, outcomes are dropped;
// a post already queued is dropped by Qt when its receiver is destroyed.
class Buzon {
public:
    explicit Buzon(QObject* destino) : destino_(destino) {}
    void enviar(std::function<void()> entrega);
    void cerrar();

private:
    std::mutex m_;
    QObject* destino_;
};

// Runs `trabajo` on a short-lived detached thread, which never keeps the process alive,
// and delivers its one result to `entrega` on the UI thread. When no thread can be started
// the result is `sin_hilo` of the reason, delivered the same way.
template <class T>
void en_segundo_plano(const std::shared_ptr<Buzon>& buzon, std::function<T()> trabajo,
                      std::function<void(T)> entrega,
                      std::function<T(const std::exception&)> sin_hilo) {
    auto fin = [buzon, entrega = std::move(entrega)](T r) {
        buzon->enviar([entrega, r = std::move(r)]() mutable { entrega(std::move(r)); });
    };
    try {
        std::thread([trabajo = std::move(trabajo), fin] { fin(trabajo()); }).detach();
    } catch (const std::system_error& e) {
        fin(sin_hilo(e));
    }
}

} // namespace tessaro
