#pragma once

// A card shown on the X server, its query held open so that nothing changes under the test.

#include "shell/partes.h"
#include "support/guion.h"

#include <QCursor>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace tessaro {

struct Ventana : Tarjeta {
    Ventana() {
        // A pointer left over the card by an earlier test would give a control its hover look.
        QCursor::setPos(0, 0);
        root.show();
        if (!QTest::qWaitForWindowExposed(&root))
            throw std::runtime_error("the card was never shown");
    }
    QWindow* ventana() { return root.windowHandle(); }
    QPoint centro(const QWidget* control) { return control->geometry().center(); }
};

inline Color color(QColor c) {
    return Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                 static_cast<std::uint8_t>(c.blue())};
}

// What the X server shows, as the user sees it.
inline QImage pantalla() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The smallest rectangle that holds every pixel in which two pictures differ.
inline QRect diferencia(const QImage& a, const QImage& b) {
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

} // namespace tessaro
