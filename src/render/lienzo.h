#pragma once

#include "render/escena.h"

#include <QWidget>

namespace tessaro {

// The canvas: a widget that paints exactly its scene's item list.
class Lienzo : public QWidget {
    Q_OBJECT
public:
    explicit Lienzo(QWidget* parent = nullptr);
    Escena& escena() { return escena_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Escena escena_;
};

} // namespace tessaro
