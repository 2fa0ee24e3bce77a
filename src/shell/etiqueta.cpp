#include "shell/etiqueta.h"

#include "render/pintar.h"

#include <QMouseEvent>

namespace tessaro {

Etiqueta::Etiqueta(const QString& texto, QWidget* parent) : QLabel(texto, parent) {
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
}

void Etiqueta::soltar() {
    al_pulsar = al_entrar = al_salir = nullptr;
}

void Etiqueta::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton && al_pulsar)
        al_pulsar();
}

void Etiqueta::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}

void Etiqueta::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

void Etiqueta::enterEvent(QEnterEvent*) {
    if (al_entrar)
        al_entrar();
}

void Etiqueta::leaveEvent(QEvent*) {
    if (al_salir)
        al_salir();
}

void pintar(QLabel* l, Color fondo, Color letra) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, qcolor(fondo));
    p.setColor(QPalette::WindowText, qcolor(letra));
    l->setPalette(p);
}

void pintar(QLabel* l, const std::string& texto, Color fondo, Color letra) {
    const QString nuevo = QString::fromStdString(texto);
    if (nuevo != l->text()) {
        // Placed by its top-right corner: a new width keeps the right edge.
        const int derecha = l->x() + l->width();
        l->setText(nuevo);
        l->adjustSize();
        l->move(derecha - l->width(), l->y());
    }
    pintar(l, fondo, letra);
}

} // namespace tessaro
