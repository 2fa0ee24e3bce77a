#pragma once

#include "theme.h"

#include <QLabel>
#include <string_view>

namespace tessaro {

// A text label that acts as a button. A press of the primary button never reaches the
// widgets below it.
class Etiqueta : public QLabel {
    Q_OBJECT
public:
    Etiqueta(std::string_view texto, QWidget* parent);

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
};

QString qtexto(std::string_view s);
void pintar(QLabel* l, Color fondo, Color letra);
// A new text keeps the label's top-right corner where it was.
void pintar(QLabel* l, std::string_view texto, Color fondo, Color letra);

} // namespace tessaro
