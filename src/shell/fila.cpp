#include "shell/fila.h"

#include "shell/etiqueta.h"

#include <QKeyEvent>

namespace tessaro {

Fila::Fila(std::size_t indice, QWidget* parent) : QWidget(parent), indice_(indice) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
}

void Fila::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        foco_a_la_vista(this, true);
        emit mover(-1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        foco_a_la_vista(this, true);
        emit mover(1);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

void Fila::paintEvent(QPaintEvent*) {
    marcar_foco(this);
}

} // namespace tessaro
