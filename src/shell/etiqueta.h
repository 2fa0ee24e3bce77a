#pragma once

#include "theme.h"

#include <QLabel>
#include <optional>
#include <string_view>

namespace tessaro {

// A text label that acts as a button. A press of the primary button never reaches the
// widgets below it. Tab reaches it, Enter and Space press it, and it wears a mark only while
// it has the keyboard focus and the keyboard is in use (`foco_a_la_vista`).
class Etiqueta : public QLabel {
    Q_OBJECT
public:
    Etiqueta(std::string_view texto, QWidget* parent);

    // What a screen reader says of it and, for a control that stays on or off, whether it is on.
    void decir(std::string_view nombre, std::optional<bool> marcado = std::nullopt);
    std::optional<bool> marcado() const { return marcado_; }

signals:
    void pulsada();
    void entrada();
    void salida();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::optional<bool> marcado_;
};

// The thin frame that a control or a row wears while it has the keyboard focus, once the
// keyboard is in use in its window.
void marcar_foco(QWidget* w);
// Whether the keyboard is in use in `w`'s window: from a Tab, an arrow, Enter or Space there
// (or a second start) to the next click. Kept in the window's attribute that Qt sets on Tab and
// its own styles read.
void foco_a_la_vista(QWidget* w, bool visto);

QString qtexto(std::string_view s);
void pintar(QLabel* l, Color fondo, Color letra);
// A new text keeps the label's top-right corner where it was.
void pintar(QLabel* l, std::string_view texto, Color fondo, Color letra);

} // namespace tessaro
