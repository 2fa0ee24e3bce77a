#include "shell/segundo_plano.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
#define TESSARO_TSAN
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSARO_TSAN
#endif
#endif
#ifdef TESSARO_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace tessaro {
namespace {

// Qt's event queue hands an event to the UI thread under a lock that ThreadSanitizer does not
// see; these tell it that the worker's writes come before the UI thread's reads.
void soltar([[maybe_unused]] void* p) {
#ifdef TESSARO_TSAN
    __tsan_release(p);
#endif
}

void tomar([[maybe_unused]] void* p) {
#ifdef TESSARO_TSAN
    __tsan_acquire(p);
#endif
}

class Entrega : public QEvent {
public:
    explicit Entrega(std::function<void()> f) : QEvent(tipo()), f_(std::move(f)) {}
    static QEvent::Type tipo() {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    void ejecutar() { f_(); }

private:
    std::function<void()> f_;
};

class Receptor : public QObject {
public:
    using QObject::QObject;

protected:
    bool event(QEvent* e) override {
        tomar(e);
        if (e->type() != Entrega::tipo())
            return QObject::event(e);
        static_cast<Entrega*>(e)->ejecutar();
        return true;
    }
};

} // namespace

Buzon::Buzon(QObject* destino) : receptor_(new Receptor(destino)) {}

void Buzon::enviar(std::function<void()> entrega) {
    // Held while posting, so that the receiver cannot be destroyed half-way.
    std::lock_guard lock(m_);
    if (!receptor_)
        return;
    auto* e = new Entrega(std::move(entrega));
    soltar(e);
    QCoreApplication::postEvent(receptor_, e);
}

void Buzon::cerrar() {
    std::lock_guard lock(m_);
    receptor_ = nullptr;
}

} // namespace tessaro
