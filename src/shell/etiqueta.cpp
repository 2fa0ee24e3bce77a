/*
 * Turns a text label into a button for mouse, keyboard and screen reader, and holds the focus-mark
 * and colouring helpers. Left clicks and the activation keys both end in `pulsada`, so a listener
 * needs no knowledge of the input used. The focus mark depends on one attribute of the window,
 * which input handlers switch and painting reads.
 */
#include "shell/etiqueta.h"

#include "render/pintar.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace tessaro {

Etiqueta::Etiqueta(std::string_view texto, QWidget* parent) : QLabel(qtexto(texto), parent) {
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    // Not on a click: the mouse leaves the card's looks as they are.
    setFocusPolicy(Qt::TabFocus);
}

void Etiqueta::decir(std::string_view nombre, std::optional<bool> marcado) {
    // Qt tells screen readers of every name it is given, the same one too.
    if (const QString dicho = qtexto(nombre); dicho != accessibleName())
        setAccessibleName(dicho);
    if (marcado == marcado_)
        return;
    marcado_ = marcado;
    // Here `checked` means that this bit changed, not that it is on. The new value is stored first
    // because a reader answering the event asks `marcado()` for it.
    QAccessible::State cambio;
    cambio.checked = true;
    QAccessibleStateChangeEvent evento(this, cambio);
    QAccessible::updateAccessibility(&evento);
}

void Etiqueta::mousePressEvent(QMouseEvent* e) {
    e->accept();
    // As a click on the card's body does: the mouse leaves no focus mark behind.
    foco_a_la_vista(this, false);
    window()->setFocus(Qt::MouseFocusReason);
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

void Etiqueta::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    // A held key presses once; its repeats go on to QLabel.
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && !e->isAutoRepeat()) {
        foco_a_la_vista(this, true);
        emit pulsada();
    } else {
        QLabel::keyPressEvent(e);
    }
}

void Etiqueta::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    marcar_foco(this);
}

void marcar_foco(QWidget* w) {
    if (!w->hasFocus() || !w->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter p(w);
    p.setPen(qcolor(BLANCO));
    // A one-pixel outline extends one pixel past its rectangle's size, so a 40x16 label needs
    // 39x15 to keep the right and bottom edges visible.
    p.drawRect(w->rect().adjusted(0, 0, -1, -1));
}

void foco_a_la_vista(QWidget* w, bool visto) {
    QWidget* ventana = w->window();
    if (ventana->testAttribute(Qt::WA_KeyboardFocusChange) == visto)
        return;
    ventana->setAttribute(Qt::WA_KeyboardFocusChange, visto);
    // Only the focused widget can wear the mark, so it alone needs repainting.
    if (QWidget* f = ventana->focusWidget())
        f->update();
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
        // Taken before the resize: with x 100 and width 40 the edge is 140, so a new width of 50
        // moves x to 90.
        const int derecha = l->x() + l->width();
        l->setText(nuevo);
        l->adjustSize();
        l->move(derecha - l->width(), l->y());
    }
    pintar(l, fondo, letra);
}

} // namespace tessaro
