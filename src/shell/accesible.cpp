#include "shell/accesible.h"

#include "render/lectura.h"
#include "render/metricas.h"
#include "shell/widget_uso.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <array>
#include <unordered_map>

namespace tessaro {

namespace {

using namespace metricas;

// The card's parts by the names it gives them: the controls as they are drawn, left to right,
// and the row for each bar.
std::array<Etiqueta*, 4> controles(const QWidget& w) {
    auto control = [&w](Control c) {
        return w.findChild<Etiqueta*>(nombre_control(c), Qt::FindDirectChildrenOnly);
    };
    return {control(Control::pin), control(Control::token), control(Control::refrescar),
            control(Control::cerrar)};
}

Fila* fila(const QWidget& w, std::size_t i) {
    return w.findChild<Fila*>(nombre_fila(i), Qt::FindDirectChildrenOnly);
}

void avisar(QAccessibleInterface* i, QAccessible::Event tipo) {
    QAccessibleEvent evento(i, tipo);
    QAccessible::updateAccessibility(&evento);
}

// A control as a button with one action, the press that a click makes.
class BotonAccesible : public QAccessibleWidget {
public:
    explicit BotonAccesible(Etiqueta* e) : QAccessibleWidget(e, QAccessible::Button) {}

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

// What each line says.
const std::string& estatus(const Vista& v) {
    return v.estatus.hablado;
}
const std::string& mensaje(const Vista& v) {
    return v.mensaje ? *v.mensaje : v.estatus.hablado;
}
const std::string& actualizado(const Vista& v) {
    return v.actualizado_hablado;
}
const std::string& proxima(const Vista& v) {
    return v.proxima_hablado;
}

// Where each lies on the canvas, for a card `alto` pixels high.
QRectF caja_estatus(int) {
    return {ESTATUS_X_SIN_PUNTO, ESTATUS_Y - 8, ANCHO / 2.0, 16};
}
QRectF caja_mensaje(int) {
    return {MENSAJE_MARGEN, MENSAJE_Y - 20, ANCHO - 2 * MENSAJE_MARGEN, 40};
}
QRectF caja_actualizado(int alto) {
    return {MARGEN, alto - PIE_TEXTO - 8, ANCHO / 2.0 - MARGEN, 16};
}
QRectF caja_proxima(int alto) {
    return {ANCHO / 2.0, alto - PIE_TEXTO - 8, ANCHO / 2.0 - MARGEN, 16};
}

class TarjetaAccesible;

// One thing that the canvas draws, as the card's last view says it; `caja` is where it lies
// on the canvas.
class Pieza : public QAccessibleInterface {
public:
    Pieza(const TarjetaAccesible& t, QAccessible::Role rol) : tarjeta_(t), rol_(rol) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return rol_; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }
    QRect rect() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}

protected:
    const Vista& vista() const;
    virtual std::string nombre(const Vista& v) const = 0;
    virtual std::string descripcion(const Vista&) const { return {}; }
    virtual QRectF caja(const Vista& v, int alto) const = 0;

private:
    const TarjetaAccesible& tarjeta_;
    QAccessible::Role rol_;
};

// A line of text: the status, the message, the footer's two halves.
class Texto : public Pieza {
public:
    using Lee = const std::string& (*)(const Vista&);
    using Donde = QRectF (*)(int alto);
    Texto(const TarjetaAccesible& t, Lee lee, Donde donde)
        : Pieza(t, QAccessible::StaticText), lee_(lee), donde_(donde) {}

private:
    std::string nombre(const Vista& v) const override { return lee_(v); }
    QRectF caja(const Vista&, int alto) const override { return donde_(alto); }
    Lee lee_;
    Donde donde_;
};

// What a screen reader announces, where the status is drawn.
class Aviso : public Pieza {
public:
    using Pieza::Pieza;
    std::string dicho;

private:
    std::string nombre(const Vista&) const override { return dicho; }
    QRectF caja(const Vista&, int alto) const override { return caja_estatus(alto); }
};

// The card window: its children are the controls and what the canvas draws, in the order they
// are drawn. The canvas itself is left out.
class TarjetaAccesible : public QAccessibleWidget {
public:
    explicit TarjetaAccesible(WidgetUso* w)
        : QAccessibleWidget(w, QAccessible::Window), clave_(w), vista_(w->vista()) {
        leidas()[clave_] = this;
        estatus_ = registrar<Texto>(estatus, caja_estatus);
        mensaje_ = registrar<Texto>(mensaje, caja_mensaje);
        actualizado_ = registrar<Texto>(actualizado, caja_actualizado);
        proxima_ = registrar<Texto>(proxima, caja_proxima);
        aviso_ = registrar<Aviso>(QAccessible::Notification);
    }
    ~TarjetaAccesible() override {
        // The card is gone already: widget() gives nothing.
        leidas().erase(clave_);
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(hijos(vista_).size()); }
    QAccessibleInterface* child(int i) const override {
        const auto h = hijos(vista_);
        return i >= 0 && i < static_cast<int>(h.size()) ? h[i] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* hijo) const override {
        const auto h = hijos(vista_);
        const auto it = std::find(h.begin(), h.end(), hijo);
        return it == h.end() ? -1 : static_cast<int>(it - h.begin());
    }

    // The cards that a screen reader has asked for, which it is told of.
    static std::unordered_map<const QWidget*, TarjetaAccesible*>& leidas() {
        static std::unordered_map<const QWidget*, TarjetaAccesible*> mapa;
        return mapa;
    }

    // What a screen reader's "where am I" reads: the card in one sentence.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return qtexto(resumen(vista_));
        return QAccessibleWidget::text(t);
    }

    const Vista& vista() const { return vista_; }
    QRect en_pantalla(const QRectF& caja) const {
        return QRect(widget()->mapToGlobal(caja.topLeft().toPoint()), caja.size().toSize());
    }
    int alto() const { return widget()->height(); }

    // Tells what changed since the last view.
    void cambiar(const Vista& ahora) {
        const Vista antes = std::exchange(vista_, ahora);
        const auto eran = hijos(antes), son = hijos(ahora);
        for (QAccessibleInterface* h : eran)
            if (std::find(son.begin(), son.end(), h) == son.end())
                avisar(h, QAccessible::ObjectDestroyed);
        for (QAccessibleInterface* h : son)
            if (std::find(eran.begin(), eran.end(), h) == eran.end())
                avisar(h, QAccessible::ObjectCreated);
        const Cambios c = cambios(antes, ahora);
        if (c.estatus)
            avisar(estatus_, QAccessible::NameChanged);
        if (c.mensaje)
            avisar(mensaje_, QAccessible::NameChanged);
        if (c.actualizado)
            avisar(actualizado_, QAccessible::NameChanged);
        for (std::size_t i : c.nombres)
            avisar(barra(i), QAccessible::NameChanged);
        for (std::size_t i : c.valores) {
            QAccessibleValueChangeEvent evento(barra(i), ahora.barras[i].valor);
            QAccessible::updateAccessibility(&evento);
        }
        for (std::size_t i : c.descripciones)
            avisar(barra(i), QAccessible::DescriptionChanged);
        if (c.resumen)
            avisar(this, QAccessible::DescriptionChanged);
        if (!c.anuncio.empty()) {
            aviso_->dicho = c.anuncio;
            avisar(aviso_, QAccessible::NameChanged);
            avisar(aviso_, QAccessible::ObjectShow);
        }
    }

private:
    QAccessibleInterface* barra(std::size_t i) const {
        return QAccessible::queryAccessibleInterface(fila(*widget(), i));
    }
    template <class T, class... Args> T* registrar(Args... args) {
        auto* p = new T(*this, args...);
        ids_.push_back(QAccessible::registerAccessibleInterface(p));
        return p;
    }

    std::vector<QAccessibleInterface*> hijos(const Vista& v) const {
        std::vector<QAccessibleInterface*> h;
        for (Etiqueta* c : controles(*widget()))
            h.push_back(QAccessible::queryAccessibleInterface(c));
        h.push_back(estatus_);
        if (con_mensaje(v))
            h.push_back(mensaje_);
        for (std::size_t i = 0; i < std::min(v.barras.size(), MAX_FILAS); ++i)
            h.push_back(barra(i));
        h.insert(h.end(), {actualizado_, proxima_, aviso_});
        return h;
    }

    const QWidget* clave_;
    Vista vista_;
    std::vector<QAccessible::Id> ids_;
    Texto* estatus_ = nullptr;
    Texto* mensaje_ = nullptr;
    Texto* actualizado_ = nullptr;
    Texto* proxima_ = nullptr;
    Aviso* aviso_ = nullptr;
};

// A row of the card, which takes the focus for it: a read-only progress bar whose value is the
// percentage shown; a row without a figure has no value.
class Barra : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit Barra(Fila* f) : QAccessibleWidget(f, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType tipo) override {
        if (tipo == QAccessible::ValueInterface)
            return fila().con_cifra() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return QAccessibleWidget::interface_cast(tipo);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return qtexto(fila().nombre);
        if (t == QAccessible::Description)
            return qtexto(fila().descripcion);
        return {};
    }
    // Where the row is drawn, shown or not, as the other pieces of the canvas.
    QRect rect() const override {
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }
    QVariant currentValue() const override { return fila().valor; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    // A reader may still hold a row that the last view no longer has.
    const BarraVista& fila() const {
        static const BarraVista ninguna{};
        auto* t = static_cast<TarjetaAccesible*>(
            QAccessible::queryAccessibleInterface(widget()->parentWidget()));
        const std::size_t i = static_cast<const Fila*>(widget())->indice();
        return i < t->vista().barras.size() ? t->vista().barras[i] : ninguna;
    }
};

bool Pieza::isValid() const {
    return tarjeta_.isValid();
}
QWindow* Pieza::window() const {
    return tarjeta_.window();
}
QAccessibleInterface* Pieza::parent() const {
    return const_cast<TarjetaAccesible*>(&tarjeta_);
}
const Vista& Pieza::vista() const {
    return tarjeta_.vista();
}
QRect Pieza::rect() const {
    return tarjeta_.en_pantalla(caja(vista(), tarjeta_.alto()));
}
QString Pieza::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return qtexto(nombre(vista()));
    if (t == QAccessible::Description)
        return qtexto(descripcion(vista()));
    return {};
}

QAccessibleInterface* fabrica(const QString& clase, QObject* objeto) {
    if (clase == QLatin1String(Etiqueta::staticMetaObject.className()))
        return new BotonAccesible(static_cast<Etiqueta*>(objeto));
    if (clase == QLatin1String(Fila::staticMetaObject.className()))
        return new Barra(static_cast<Fila*>(objeto));
    if (clase == QLatin1String(WidgetUso::staticMetaObject.className()))
        return new TarjetaAccesible(static_cast<WidgetUso*>(objeto));
    return nullptr;
}

// Installed as the program loads: an interface that Qt made before, by its own factory, would
// stay in its cache.
const bool instalada = (QAccessible::installFactory(fabrica), true);

} // namespace

void hacer_accesible(WidgetUso& tarjeta) {
    tarjeta.setAttribute(Qt::WA_ShowWithoutActivating);
    // The card holds the focus itself until its activation or Tab gives it to a row or a
    // control; left to Qt, the first of them would take it, unseen, before the first view.
    tarjeta.setFocusPolicy(Qt::ClickFocus);
    tarjeta.setFocus();
    std::vector<QWidget*> orden;
    for (std::size_t i = 0; i < MAX_FILAS; ++i)
        orden.push_back(fila(tarjeta, i));
    for (Etiqueta* c : controles(tarjeta))
        orden.push_back(c);
    for (std::size_t i = 1; i < orden.size(); ++i)
        QWidget::setTabOrder(orden[i - 1], orden[i]);
}

void decir_cambios(WidgetUso& tarjeta, const Vista& v) {
    const auto& leidas = TarjetaAccesible::leidas();
    if (const auto t = leidas.find(&tarjeta); t != leidas.end())
        t->second->cambiar(v);
}

} // namespace tessaro
