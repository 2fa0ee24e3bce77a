#include "render/lienzo.h"
#include "render/tarjeta.h"
#include "shell/widget_uso.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace tessaro {

namespace {

// Event filter that hands events to a function; true stops the event.
class Filtro : public QObject {
public:
    Filtro(QObject* parent, std::function<bool(QEvent*)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override { return f_(e); }

private:
    std::function<bool(QEvent*)> f_;
};

} // namespace

void WidgetUso::_atar_eventos() {
    canvas->installEventFilter(new Filtro(contexto_.get(), [this](QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            _inicio_arrastre(static_cast<QMouseEvent*>(e));
        else if (e->type() == QEvent::MouseMove &&
                 (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton))
            _arrastrar(static_cast<QMouseEvent*>(e));
        return false;
    }));
    root->installEventFilter(new Filtro(contexto_.get(), [this](QEvent* e) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            _cerrar();
            return true;
        }
        // A tool window does not end the application when it closes, whoever closes it.
        if (e->type() == QEvent::Close)
            QCoreApplication::quit();
        return false;
    }));
}

void WidgetUso::_cerrar() {
    root->close();
}

void WidgetUso::redibujar() {
    tessaro::redibujar(canvas->escena(), estado, {f_ui, f_mono});
    canvas->update();
}

void WidgetUso::_ajustar_alto(int n_barras) {
    const int alto = alto_tarjeta(n_barras);
    canvas->escena().alto = alto;
    canvas->resize(ANCHO, alto);
    _set_geometry(alto);
}

void WidgetUso::_set_geometry(int alto) {
    root->resize(ANCHO, alto);
    if (esquinas_ == Esquinas::mascara)
        root->setMask(forma_tarjeta(alto));
}

void WidgetUso::_toggle_pin() {
    estado.encima = !estado.encima;
    // Through the native window, so that the card is neither hidden nor re-created.
    const Qt::WindowFlags flags =
        root->windowFlags().setFlag(Qt::WindowStaysOnTopHint, estado.encima);
    root->overrideWindowFlags(flags);
    if (QWindow* w = root->windowHandle())
        w->setFlags(flags);
    if (estado.encima) {
        root->raise();
        pintar(btn_pin, " ENCIMA ", NARANJA, NAVY);
    } else {
        root->lower();
        pintar(btn_pin, " DETRAS ", PANEL, GRIS);
    }
}

void WidgetUso::_inicio_arrastre(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    _dx = p.x();
    _dy = p.y();
}

void WidgetUso::_arrastrar(const QMouseEvent* e) {
    // The pointer's global position is exact even when the window's own position lags
    // behind a burst of motion events.
    root->move(e->globalPosition().toPoint() - QPoint(_dx, _dy));
}

} // namespace tessaro
