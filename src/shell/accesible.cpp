#include "shell/accesible.h"

#include "shell/widget_uso.h"

#include <QAccessibleWidget>
#include <array>

namespace tessaro {

namespace {

// The controls as they are drawn, left to right.
std::array<Etiqueta*, 4> controles(const WidgetUso& w) {
    return {w.btn_pin, w.btn_token, w.btn_refrescar, w.btn_cerrar};
}

// A control as a button with one action, the press that a click makes.
class BotonAccesible : public QAccessibleWidget {
public:
    explicit BotonAccesible(Etiqueta* e) : QAccessibleWidget(e, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const QString dicho = QAccessibleWidget::text(t);
        return t == QAccessible::Name && dicho.isEmpty() ? etiqueta()->text().trimmed() : dicho;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto marcado = etiqueta()->marcado()) {
            s.checkable = true;
            s.checked = *marcado;
        }
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& accion) override {
        if (accion == pressAction())
            emit etiqueta()->pulsada();
    }

private:
    Etiqueta* etiqueta() const { return static_cast<Etiqueta*>(widget()); }
};

// The card window: its children are the controls, in the order they are drawn. The canvas is
// left out; what it draws is read through the card itself.
class TarjetaAccesible : public QAccessibleWidget {
public:
    explicit TarjetaAccesible(WidgetUso* w) : QAccessibleWidget(w, QAccessible::Window) {}

    int childCount() const override { return static_cast<int>(controles(tarjeta()).size()); }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= childCount())
            return nullptr;
        return QAccessible::queryAccessibleInterface(controles(tarjeta())[i]);
    }
    int indexOfChild(const QAccessibleInterface* hijo) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i) == hijo)
                return i;
        return -1;
    }

private:
    const WidgetUso& tarjeta() const { return static_cast<const WidgetUso&>(*widget()); }
};

QAccessibleInterface* fabrica(const QString& clase, QObject* objeto) {
    if (clase == QLatin1String(Etiqueta::staticMetaObject.className()))
        return new BotonAccesible(static_cast<Etiqueta*>(objeto));
    // The card has no meta-object of its own: it is asked for as a QWidget.
    if (auto* w = dynamic_cast<WidgetUso*>(objeto); w && clase == QLatin1String("QWidget"))
        return new TarjetaAccesible(w);
    return nullptr;
}

} // namespace

void hacer_accesible(WidgetUso& tarjeta) {
    static const bool instalada = (QAccessible::installFactory(fabrica), true);
    (void)instalada;
    tarjeta.setAttribute(Qt::WA_ShowWithoutActivating);
    // The card holds the focus itself until Tab gives it to a control; left to Qt, the first
    // control would take it, unseen, when the window is first activated.
    tarjeta.setFocusPolicy(Qt::ClickFocus);
    tarjeta.setFocus();
    const auto orden = controles(tarjeta);
    for (std::size_t i = 1; i < orden.size(); ++i)
        QWidget::setTabOrder(orden[i - 1], orden[i]);
}

} // namespace tessaro
