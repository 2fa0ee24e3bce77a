#pragma once

#include <QWidget>
#include <cstddef>

namespace tessaro {

// A row of the card as the keyboard meets it: the canvas draws the row, this takes the focus
// for it. It draws nothing but the focus mark, and the mouse goes through it to the card.
class Fila : public QWidget {
    Q_OBJECT
public:
    Fila(std::size_t indice, QWidget* parent);
    std::size_t indice() const { return indice_; }

signals:
    // An arrow key: -1 towards the first row, +1 towards the last.
    void mover(int paso);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::size_t indice_;
};

} // namespace tessaro
