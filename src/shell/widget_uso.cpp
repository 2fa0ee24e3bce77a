#include "shell/widget_uso.h"

#include "render/lienzo.h"
#include "render/pintar.h"
#include "render/tarjeta.h"

#include <QFontDatabase>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace tessaro {

namespace {

void fondo(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
}

QString qtexto(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

WidgetUso::WidgetUso(QWidget* r, Servicios servicios)
    : root(r), servicios_(std::move(servicios)), contexto_(std::make_unique<QObject>()),
      buzon_(std::make_shared<Buzon>(contexto_.get())) {
    reloj_ = new QTimer(contexto_.get());
    reloj_->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, and the countdown would run fast.
    reloj_->setTimerType(Qt::PreciseTimer);
    QObject::connect(reloj_, &QTimer::timeout, contexto_.get(), [this] { tick(); });
    _dar_forma();
    _elegir_fuentes();
    _set_geometry(ALTO_INICIAL);
    const QRect pantalla = root->screen()->geometry();
    root->move(pantalla.x() + pantalla.width() - ANCHO - 24, pantalla.y() + 24);
    _crear_lienzo();
    _crear_controles();
    _atar_eventos();
    refrescar();
    tick();
}

WidgetUso::~WidgetUso() {
    buzon_->cerrar();
    for (Etiqueta* b : {btn_cerrar, btn_refrescar, btn_token, btn_pin})
        b->soltar();
}

void WidgetUso::_dar_forma() {
    // Tool: no task-bar entry.
    root->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    esquinas_ = esquinas_posibles();
    estado.rounded = esquinas_ != Esquinas::ninguna;
    if (esquinas_ == Esquinas::translucidas) {
        root->setAttribute(Qt::WA_TranslucentBackground);
        fondo(root, Qt::transparent);
    } else {
        // Under a shape mask the corners are cut away, so the body's own colour lies below.
        fondo(root, qcolor(CARD));
    }
}

void WidgetUso::_elegir_fuentes() {
    const QStringList familias = QFontDatabase::families();
    f_ui = familias.contains(qtexto(FUENTE_UI)) ? FUENTE_UI : FUENTE_UI_ALTERNA;
    f_mono = familias.contains(qtexto(FUENTE_MONO)) ? FUENTE_MONO : FUENTE_MONO_ALTERNA;
}

void WidgetUso::_crear_lienzo() {
    canvas = new Lienzo(root);
    canvas->resize(ANCHO, ALTO_INICIAL);
    canvas->escena().alto = ALTO_INICIAL;
    if (esquinas_ != Esquinas::translucidas) {
        canvas->setAutoFillBackground(true);
        fondo(canvas, qcolor(CARD));
    }
    auto* capa = new QVBoxLayout(root);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(canvas);
}

void WidgetUso::_crear_controles() {
    btn_cerrar = _mini_boton(QStringLiteral("\u2715"), -14, ROJO);
    btn_cerrar->al_pulsar = [this] { _cerrar(); };
    btn_refrescar = _mini_boton(QStringLiteral("\u21BB"), -38, NARANJA);
    btn_refrescar->al_pulsar = [this] { refrescar(); };
    btn_token = _boton(QStringLiteral(" TOKEN "), -58, PANEL, BLANCO);
    btn_token->al_pulsar = [this] { renovar_token(); };
    btn_token->al_entrar = [this] { pintar(btn_token, NARANJA, NAVY); };
    btn_token->al_salir = [this] { _pintar_btn_token(); };
    btn_pin = _boton(QStringLiteral(" ENCIMA "), -116, NARANJA, NAVY);
    btn_pin->al_pulsar = [this] { _toggle_pin(); };
}

Etiqueta* WidgetUso::_mini_boton(const QString& glifo, int x, Color color_hover) {
    auto* b = new Etiqueta(glifo, root);
    pintar(b, CARD, GRIS);
    b->setFont(QFont(QString::fromStdString(f_mono), 12, QFont::Bold));
    _colocar(b, x, 12);
    b->al_entrar = [b, color_hover] { pintar(b, CARD, color_hover); };
    b->al_salir = [b] { pintar(b, CARD, GRIS); };
    return b;
}

Etiqueta* WidgetUso::_boton(const QString& texto, int x, Color fondo, Color letra) {
    auto* b = new Etiqueta(texto, root);
    pintar(b, fondo, letra);
    b->setFont(QFont(QString::fromStdString(f_ui), 8, QFont::Bold));
    _colocar(b, x, 15);
    return b;
}

void WidgetUso::_colocar(QWidget* control, int x, int y) {
    control->adjustSize();
    control->move(root->width() + x - control->width(), y);
    control->raise();
}

} // namespace tessaro
