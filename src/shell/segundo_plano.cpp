#include "shell/segundo_plano.h"

#include <QMetaObject>

namespace tessaro {

void Buzon::enviar(std::function<void()> entrega) {
    // Held while posting, so that the receiver cannot be destroyed half-way.
    std::lock_guard lock(m_);
    if (destino_)
        QMetaObject::invokeMethod(destino_, std::move(entrega), Qt::QueuedConnection);
}

void Buzon::cerrar() {
    std::lock_guard lock(m_);
    destino_ = nullptr;
}

} // namespace tessaro
