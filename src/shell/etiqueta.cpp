#include "shell/etiqueta.h"

#include "render/pintar.h"

#include <QMouseEvent>

namespace tessaro {

Etiqueta::Etiqueta(std::string_view texto, QWidget* parent) : QLabel(qtexto(texto), parent) {
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
}

void Etiqueta::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton)
        emit pulsada();
}

void Etiqueta::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
}

void Etiqueta::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

void Etiqueta::enterEvent(QEnterEvent*) {
    emit entrada();
}

void Etiqueta::leaveEvent(QEvent*) {
    emit salida();
}

QString qtexto(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void pintar(QLabel* l, Color fondo, Color letra) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, qcolor(fondo));
    p.setColor(QPalette::WindowText, qcolor(letra));
    l->setPalette(p);
}

void pintar(QLabel* l, std::string_view texto, Color fondo, Color letra) {
    const QString nuevo = qtexto(texto);
    if (nuevo != l->text()) {
        const int derecha = l->x() + l->width();
        l->setText(nuevo);
        l->adjustSize();
        l->move(derecha - l->width(), l->y());
    }
    pintar(l, fondo, letra);
}

} // namespace tessaro
