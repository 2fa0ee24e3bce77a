#pragma once

#include "theme.h"

#include <QLabel>
#include <functional>
#include <string>

namespace tessaro {

// A text label that acts as a button. A press of the primary button never reaches the
// widgets below it.
class Etiqueta : public QLabel {
public:
    Etiqueta(const QString& texto, QWidget* parent);
    void soltar(); // forgets the callbacks

    std::function<void()> al_pulsar;
    std::function<void()> al_entrar;
    std::function<void()> al_salir;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
};

void pintar(QLabel* l, Color fondo, Color letra);
void pintar(QLabel* l, const std::string& texto, Color fondo, Color letra);

} // namespace tessaro
