#pragma once

#include "cycle/ciclo.h"
#include "render/metricas.h"
#include "render/tarjeta.h"
#include "render/vista.h"
#include "shell/esquinas.h"
#include "shell/etiqueta.h"
#include "shell/fila.h"
#include "shell/segundo_plano.h"
#include "usage/consulta.h"
#include "usage/renovacion.h"

#include <QHelpEvent>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessaro {

class Lienzo;

// The clock on the wall, to stamp an answer with.
Hora hora_local();

// What the card asks of the world around it: the two blocking calls it makes from its workers,
// the time and the display, replaceable so that the card can be driven without a network, a
// shell or a compositor. The query's connection lives as long as the card and the last worker
// that uses it.
struct Servicios {
    std::function<Resultado()> consultar = [conexion = std::make_shared<Conexion>()] {
        return consultar_uso(*conexion);
    };
    // Told whether the service refused the token before.
    std::function<Renovacion(bool)> renovar = [](bool rechazado) {
        return renovar_token_cmd(rechazado);
    };
    bool reloj = true; // false: no timer runs, and the caller steps `tick` by hand
    std::function<Hora()> hora = hora_local;                // stamps each answer
    std::function<Esquinas()> esquinas = esquinas_posibles; // asked once, at construction
};

// The object names by which the accessibility bridge, tests and tools find the card's parts:
// "pin", "token", "refrescar", "cerrar", "fila-0" to "fila-4", and the canvas, "lienzo".
QString nombre_control(Control control);
QString nombre_fila(std::size_t i);

// The card window: frameless, on top, no task-bar entry. It turns the cycle's decisions
// into effects: workers, redraws, the TOKEN button's look, the height and the timer.
class WidgetUso : public QWidget, private Acciones {
    Q_OBJECT
public:
    explicit WidgetUso(Servicios servicios = {});
    ~WidgetUso() override;

    // Raised and focused on its first row, as a second copy asks; at most once a second.
    void mostrarse(Reloj::time_point ahora);
    // Back to the start position when the screens or their panels change and no screen's usable
    // area shows the title area: off every screen, or under a panel.
    void _volver_si_perdida();
    // One step of the cycle, for the caller that runs it by hand (`Servicios::reloj` false).
    void tick(Reloj::time_point ahora) { ciclo.tick(ahora); }

    const Estado& estado() const { return ciclo.estado(); }
    // What the card says now, for the canvas, the controls and whoever reads them.
    Vista vista() const;
    // What the view is made from beside the state, and the families it is drawn in.
    const EstadoVentana& ventana() const { return ventana_; }
    Fuentes fuentes() const { return {f_ui, f_mono}; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void consultar() override;
    void renovar() override;
    void redibujar() override;
    void ajustar_alto(int n_barras) override;
    void pintar_token() override;
    void programar_tick(std::chrono::milliseconds espera) override;

    void _toggle_pin();
    void _dar_forma();
    void _elegir_fuentes();
    void _crear_lienzo();
    void _crear_controles();
    void _crear_filas();
    void _mover_foco(std::size_t desde, int paso);
    void _enfocar_primera();
    void _vigilar_pantallas();
    Etiqueta* _mini_boton(const Boton& boton, metricas::Esquina en, Control control);
    Etiqueta* _boton(const Boton& boton, metricas::Esquina en, Control control);
    void _colocar(QWidget* control, metricas::Esquina en);
    void _resaltar(Control control, bool bajo_puntero);
    void _tras_primer_cuadro();
    void _mostrar_detalle(QHelpEvent* e);

    Ciclo ciclo{*this};
    EstadoVentana ventana_;
    Lienzo* canvas = nullptr;
    Etiqueta* btn_cerrar = nullptr;
    Etiqueta* btn_refrescar = nullptr;
    Etiqueta* btn_token = nullptr;
    Etiqueta* btn_pin = nullptr;
    std::array<Fila*, MAX_FILAS> filas{}; // one per row that can be drawn, for the keyboard
    std::string f_ui;
    std::string f_mono;
    int _dx = 0;
    int _dy = 0;
    Servicios servicios_;
    Esquinas esquinas_ = Esquinas::ninguna;
    std::shared_ptr<Buzon> buzon_ = std::make_shared<Buzon>(this);
    QTimer reloj_;
    // The first query waits for the first frame, so that nothing competes with it.
    bool primer_cuadro_ = false;
    bool consulta_en_espera_ = false;
    std::optional<Reloj::time_point> mostrada_;
};

} // namespace tessaro
