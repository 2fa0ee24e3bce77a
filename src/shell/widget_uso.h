#pragma once

#include "cycle/estado.h"
#include "cycle/segundo_plano.h"
#include "shell/esquinas.h"
#include "shell/etiqueta.h"
#include "theme.h"
#include "usage/consulta.h"
#include "usage/renovacion.h"

#include <functional>
#include <memory>
#include <string>

class QMouseEvent;
class QTimer;
class QWidget;

namespace tessaro {

class Lienzo;

// The two blocking calls the card makes from its workers, replaceable so that the card can
// be driven without a network or a shell.
struct Servicios {
    std::function<Resultado()> consultar = [] { return consultar_uso(); };
    std::function<bool()> renovar = [] { return renovar_token_cmd(); };
    bool reloj = true; // false: `tick` arms no timer, and the caller steps it by hand
};

// The card: owns its state, the canvas and the four controls on the window it is given.
class WidgetUso {
public:
    explicit WidgetUso(QWidget* root, Servicios servicios = {});
    ~WidgetUso();
    WidgetUso(const WidgetUso&) = delete;
    WidgetUso& operator=(const WidgetUso&) = delete;

    void refrescar();
    void _on_datos(Resultado resultado);
    void tick();
    void renovar_token();
    void _fin_renovar(bool ok);
    void _pintar_btn_token();

    void redibujar();
    void _ajustar_alto(int n_barras);
    void _set_geometry(int alto);
    void _toggle_pin();
    void _inicio_arrastre(const QMouseEvent* e);
    void _arrastrar(const QMouseEvent* e);

    Estado estado;
    QWidget* root;
    Lienzo* canvas = nullptr;
    Etiqueta* btn_cerrar = nullptr;
    Etiqueta* btn_refrescar = nullptr;
    Etiqueta* btn_token = nullptr;
    Etiqueta* btn_pin = nullptr;
    std::string f_ui;
    std::string f_mono;
    int _dx = 0;
    int _dy = 0;

private:
    Etiqueta* _mini_boton(const QString& glifo, int x, Color color_hover);
    Etiqueta* _boton(const QString& texto, int x, Color fondo, Color letra);
    void _colocar(QWidget* control, int x, int y);
    void _dar_forma();
    void _elegir_fuentes();
    void _crear_lienzo();
    void _crear_controles();
    void _atar_eventos();
    void _cerrar();
    bool _aplicar_fallo(const RegistroError& fallo);
    void _aplicar_exito(nlohmann::json usage);

    Servicios servicios_;
    Esquinas esquinas_ = Esquinas::ninguna;
    std::unique_ptr<QObject> contexto_; // receives the workers' posts; owns timer and filters
    std::shared_ptr<Buzon> buzon_;
    QTimer* reloj_ = nullptr;
};

} // namespace tessaro
