#include "shell/widget_uso.h"

#include "platform/plataforma.h"
#include "render/lienzo.h"
#include "render/pintar.h"
#include "render/tarjeta.h"
#include "shell/accesible.h"
#include "shell/frente.h"
#include "shell/pantallas.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTime>
#include <QToolTip>
#include <QWindow>

namespace tessaro {

namespace {

void fondo(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
}

void vestir(Etiqueta* l, const Boton& b) {
    pintar(l, b.aspecto.texto, b.aspecto.fondo, b.aspecto.letra);
    l->decir(b.nombre, b.marcado);
}

} // namespace

Hora hora_local() {
    const QTime t = QTime::currentTime();
    return {t.hour(), t.minute(), t.second(), Reloj::now()};
}

QString nombre_control(Control control) {
    switch (control) {
    case Control::pin:
        return QStringLiteral("pin");
    case Control::token:
        return QStringLiteral("token");
    case Control::refrescar:
        return QStringLiteral("refrescar");
    case Control::cerrar:
        return QStringLiteral("cerrar");
    case Control::ninguno:
        break;
    }
    return {};
}

QString nombre_fila(std::size_t i) {
    return QStringLiteral("fila-%1").arg(i);
}

WidgetUso::WidgetUso(Servicios servicios)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      servicios_(std::move(servicios)) {
    reloj_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, and the countdown would run fast.
    reloj_.setTimerType(Qt::PreciseTimer);
    connect(&reloj_, &QTimer::timeout, this, [this] { ciclo.tick(Reloj::now()); });
    // The card is shown without taking the focus, and so is never the active window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    _dar_forma();
    _elegir_fuentes();
    resize(ANCHO, ALTO_INICIAL);
    move(posicion_inicial(screen()->availableGeometry()));
    _crear_lienzo();
    _crear_filas();
    _crear_controles();
    hacer_accesible(*this);
    _vigilar_pantallas();
    ciclo.arrancar(Reloj::now());
    // A card that is not on screen paints nothing: its first query starts at once.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            _tras_primer_cuadro();
    });
}

WidgetUso::~WidgetUso() {
    buzon_->cerrar();
}

void WidgetUso::_dar_forma() {
    esquinas_ = servicios_.esquinas();
    ventana_.rounded = esquinas_ != Esquinas::ninguna;
    if (esquinas_ == Esquinas::translucidas) {
        setAttribute(Qt::WA_TranslucentBackground);
        fondo(this, Qt::transparent);
    } else {
        // Under a shape mask the corners are cut away, so the body's own colour lies below.
        fondo(this, qcolor(CARD));
    }
}

void WidgetUso::_elegir_fuentes() {
    const QStringList familias = QFontDatabase::families();
    f_ui = familias.contains(qtexto(FUENTE_UI)) ? FUENTE_UI : FUENTE_UI_ALTERNA;
    f_mono = familias.contains(qtexto(FUENTE_MONO)) ? FUENTE_MONO : FUENTE_MONO_ALTERNA;
}

void WidgetUso::_crear_lienzo() {
    canvas = new Lienzo(this);
    canvas->setObjectName(QStringLiteral("lienzo"));
    canvas->installEventFilter(this);
    canvas->resize(size());
    canvas->escena().alto = height();
    if (esquinas_ != Esquinas::translucidas) {
        canvas->setAutoFillBackground(true);
        fondo(canvas, qcolor(CARD));
    }
}

void WidgetUso::_crear_controles() {
    const Vista v = vista();
    btn_cerrar = _mini_boton(v.cerrar, metricas::CERRAR, Control::cerrar);
    connect(btn_cerrar, &Etiqueta::pulsada, this, &QWidget::close);
    btn_refrescar = _mini_boton(v.refrescar, metricas::REFRESCAR, Control::refrescar);
    connect(btn_refrescar, &Etiqueta::pulsada, this, [this] { ciclo.refrescar(); });
    btn_token = _boton(v.token, metricas::TOKEN, Control::token);
    connect(btn_token, &Etiqueta::pulsada, this, [this] { ciclo.renovar_token(); });
    connect(btn_token, &Etiqueta::entrada, this, [this] { _resaltar(Control::token, true); });
    connect(btn_token, &Etiqueta::salida, this, [this] { ciclo._pintar_btn_token(); });
    btn_pin = _boton(v.pin, metricas::PIN, Control::pin);
    connect(btn_pin, &Etiqueta::pulsada, this, &WidgetUso::_toggle_pin);
}

void WidgetUso::_crear_filas() {
    using namespace metricas;
    for (std::size_t i = 0; i < filas.size(); ++i) {
        auto* f = new Fila(i, this);
        f->setObjectName(nombre_fila(i));
        const int y = PRIMERA_FILA + PASO_FILA * static_cast<int>(i) - FOCO_ARRIBA;
        f->setGeometry(FOCO_X, y, ANCHO - 2 * FOCO_X, FOCO_ALTO);
        f->hide();
        connect(f, &Fila::mover, this, [this, i](int paso) { _mover_foco(i, paso); });
        filas[i] = f;
    }
}

void WidgetUso::_mover_foco(std::size_t desde, int paso) {
    const std::size_t a = desde + static_cast<std::size_t>(paso);
    if (a < filas.size() && filas[a]->isVisible())
        filas[a]->setFocus(Qt::OtherFocusReason);
}

// The first figure is what a screen reader should say first.
void WidgetUso::_enfocar_primera() {
    if (filas[0]->isVisible())
        filas[0]->setFocus(Qt::ActiveWindowFocusReason);
}

Etiqueta* WidgetUso::_mini_boton(const Boton& boton, metricas::Esquina en, Control control) {
    auto* b = new Etiqueta(boton.aspecto.texto, this);
    b->setObjectName(nombre_control(control));
    vestir(b, boton);
    b->setFont(QFont(QString::fromStdString(f_mono), metricas::PT_GLIFO, QFont::Bold));
    _colocar(b, en);
    connect(b, &Etiqueta::entrada, this, [this, control] { _resaltar(control, true); });
    connect(b, &Etiqueta::salida, this, [this, control] { _resaltar(control, false); });
    return b;
}

Etiqueta* WidgetUso::_boton(const Boton& boton, metricas::Esquina en, Control control) {
    auto* b = new Etiqueta(boton.aspecto.texto, this);
    b->setObjectName(nombre_control(control));
    vestir(b, boton);
    b->setFont(QFont(QString::fromStdString(f_ui), metricas::PT_BOTON, QFont::Bold));
    _colocar(b, en);
    return b;
}

void WidgetUso::_colocar(QWidget* control, metricas::Esquina en) {
    control->adjustSize();
    control->move(width() + en.x - control->width(), en.y);
    control->raise();
}

// Leaving a glyph always ends its hover look, whatever happened meanwhile.
void WidgetUso::_resaltar(Control control, bool bajo_puntero) {
    if (bajo_puntero)
        ventana_.resaltado = control;
    else if (ventana_.resaltado == control)
        ventana_.resaltado = Control::ninguno;
    const Vista v = vista();
    if (control == Control::cerrar)
        vestir(btn_cerrar, v.cerrar);
    else if (control == Control::refrescar)
        vestir(btn_refrescar, v.refrescar);
    else
        vestir(btn_token, v.token);
}

Vista WidgetUso::vista() const {
    return tessaro::vista(estado(), ventana_);
}

void WidgetUso::consultar() {
    if (!primer_cuadro_) {
        consulta_en_espera_ = true;
        return;
    }
    en_segundo_plano<Resultado>(
        buzon_, servicios_.consultar,
        [this](Resultado r) {
            ciclo._on_datos(std::move(r), servicios_.hora());
            // What the query allocated is freed by now; without this the heap keeps it.
            plataforma::devolver_memoria();
        },
        [](const char* por_que) {
            return Resultado(RegistroError{Fallo::interno, por_que});
        });
}

void WidgetUso::renovar() {
    en_segundo_plano<Renovacion>(
        buzon_,
        [renovar = servicios_.renovar, rechazado = estado().error_token] {
            return renovar(rechazado);
        },
        [this](Renovacion fin) { ciclo._fin_renovar(fin); },
        [](const char*) { return Renovacion::fallida; });
}

void WidgetUso::redibujar() {
    const Vista v = vista();
    tessaro::redibujar(canvas->escena(), v, {f_ui, f_mono});
    canvas->mostrar();
    for (Fila* f : filas)
        f->setVisible(f->indice() < v.barras.size());
    decir_cambios(*this, v);
}

// The top edge stays where the user sees it, whatever Qt believes.
void WidgetUso::ajustar_alto(int n_barras) {
    const int alto = alto_tarjeta(n_barras);
    canvas->escena().alto = alto;
    setGeometry(QRect(esquina_en_pantalla(*this), QSize(ANCHO, alto)));
}

void WidgetUso::pintar_token() {
    // The hover look lasts until the button is painted for the state.
    if (ventana_.resaltado == Control::token)
        ventana_.resaltado = Control::ninguno;
    vestir(btn_token, boton_token(estado(), ventana_));
}

void WidgetUso::programar_tick(std::chrono::milliseconds espera) {
    if (servicios_.reloj)
        reloj_.start(espera);
}

void WidgetUso::_vigilar_pantallas() {
    // A panel that comes or grows changes the usable area alone.
    auto vigilar = [this](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, &WidgetUso::_volver_si_perdida);
        connect(s, &QScreen::availableGeometryChanged, this, &WidgetUso::_volver_si_perdida);
    };
    for (QScreen* s : QGuiApplication::screens())
        vigilar(s);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, vigilar](QScreen* s) {
        vigilar(s);
        _volver_si_perdida();
    });
    // Queued: while the signal runs the screen that goes is still listed.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WidgetUso::_volver_si_perdida,
            Qt::QueuedConnection);
}

void WidgetUso::_volver_si_perdida() {
    QList<QRect> areas;
    for (const QScreen* s : QGuiApplication::screens())
        areas.append(s->availableGeometry());
    QScreen* principal = QGuiApplication::primaryScreen();
    if (principal && !a_la_vista(area_de_titulo(esquina_en_pantalla(*this)), areas))
        move(posicion_inicial(principal->availableGeometry()));
}

void WidgetUso::_toggle_pin() {
    ventana_.encima = !ventana_.encima;
    // Through the native window, so that the card is neither hidden nor re-created.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, ventana_.encima);
    overrideWindowFlags(flags);
    if (QWindow* w = windowHandle())
        w->setFlags(flags);
    if (ventana_.encima)
        raise();
    else
        lower();
    vestir(btn_pin, boton_pin(ventana_));
}

// The canvas has no tooltip of its own: the request comes up to the card.
bool WidgetUso::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    _mostrar_detalle(static_cast<QHelpEvent*>(e));
    return true;
}

// The row under the pointer tells when it resets, for as long as the pointer stays on it.
void WidgetUso::_mostrar_detalle(QHelpEvent* e) {
    const Vista v = vista();
    for (std::size_t i = 0; i < v.barras.size(); ++i) {
        const metricas::Caja c = metricas::caja_fila(i);
        const QRect caja = QRectF(c.x, c.y, c.ancho, c.alto).toAlignedRect();
        if (caja.contains(e->pos()) && !v.barras[i].detalle.empty()) {
            QToolTip::showText(e->globalPos(), qtexto(v.barras[i].detalle), this, caja);
            return;
        }
    }
    QToolTip::hideText();
    e->ignore();
}

bool WidgetUso::eventFilter(QObject* objeto, QEvent* e) {
    // Queued behind the paint, so that the frame is on screen first.
    if (objeto == canvas && e->type() == QEvent::Paint)
        QTimer::singleShot(0, this, &WidgetUso::_tras_primer_cuadro);
    return QWidget::eventFilter(objeto, e);
}

void WidgetUso::_tras_primer_cuadro() {
    if (primer_cuadro_)
        return;
    primer_cuadro_ = true;
    canvas->removeEventFilter(this);
    if (consulta_en_espera_) {
        consulta_en_espera_ = false;
        consultar();
    }
}

void WidgetUso::mousePressEvent(QMouseEvent* e) {
    foco_a_la_vista(this, false);
    if (e->button() != Qt::LeftButton)
        return;
    // A Wayland window cannot move itself: the compositor moves it with the pointer.
    if (QGuiApplication::platformName().startsWith(u"wayland") && windowHandle() &&
        windowHandle()->startSystemMove())
        return;
    const QPoint p = e->position().toPoint();
    _dx = p.x();
    _dy = p.y();
}

void WidgetUso::mouseMoveEvent(QMouseEvent* e) {
    // The pointer's global position is exact even when the window's own position lags
    // behind a burst of motion events.
    if (e->buttons() & Qt::LeftButton)
        move(e->globalPosition().toPoint() - QPoint(_dx, _dy));
}

void WidgetUso::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(e);
}

void WidgetUso::mostrarse(Reloj::time_point ahora) {
    // Knocks faster than that are no user's: the focus is not taken again and again.
    if (mostrada_ && ahora - *mostrada_ < std::chrono::seconds(1))
        return;
    mostrada_ = ahora;
    traer_al_frente(*this);
    // Brought forward by a key of the user's desktop: the keyboard is theirs.
    foco_a_la_vista(this, true);
    _enfocar_primera();
}

// Sent before Qt gives the focus back to the control that had it last.
// A click that activates the card is the mouse's, and leaves the focus with the card itself.
void WidgetUso::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow() &&
        QGuiApplication::mouseButtons() == Qt::NoButton)
        _enfocar_primera();
    QWidget::changeEvent(e);
}

void WidgetUso::closeEvent(QCloseEvent* e) {
    // A tool window does not end the application when it closes, whoever closes it.
    QCoreApplication::quit();
    QWidget::closeEvent(e);
}

void WidgetUso::resizeEvent(QResizeEvent* e) {
    if (canvas)
        canvas->resize(size());
    if (esquinas_ == Esquinas::mascara)
        setMask(forma_tarjeta(height()));
    QWidget::resizeEvent(e);
}

} // namespace tessaro
