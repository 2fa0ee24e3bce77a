#pragma once

#include "render/escena.h"
#include "render/repintado.h"

#include <QWidget>

namespace tessaro {

// The canvas: a widget that paints exactly its scene's item list.
class Lienzo : public QWidget {
    Q_OBJECT
public:
    explicit Lienzo(QWidget* parent = nullptr);
    Escena& escena() { return escena_; }

    // Shows the scene as it is now, repainting only the pixels that it changed.
    void mostrar();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Escena escena_;
    Repintado repintado_;
    bool por_tomar_ = false;
};

} // namespace tessaro
