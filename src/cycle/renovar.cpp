/*
 * Picks the TOKEN button's look from the state and runs the renewal on a worker thread, whose
 * outcome returns to the UI thread, updates the error and asks for a new query.
 */
#include "cycle/ciclo.h"
#include "shell/widget_uso.h"

namespace tessaro {

Aspecto aspecto_token(const Estado& estado) {
    // Tested first, so a renewal under way hides the token error.
    if (estado.renovando)
        return {" ... ", AMBAR, NAVY};
    if (estado.error_token)
        return {" TOKEN ", NARANJA, NAVY};
    return {" TOKEN ", PANEL, BLANCO};
}

void WidgetUso::renovar_token() {
    if (estado.renovando)
        return;
    estado.renovando = true;
    estado.error = MSG_RENOVANDO;
    _pintar_btn_token();
    redibujar();
    // A thread that cannot start counts as a failed renewal, delivered the same way, so
    // `renovando` does not stay set.
    en_segundo_plano<bool>(
        buzon_, servicios_.renovar, [this](bool ok) { _fin_renovar(ok); },
        [](const std::exception&) { return false; });
}

void WidgetUso::_fin_renovar(bool ok) {
    estado.renovando = false;
    if (ok) {
        estado.error.reset();
        estado.error_token = false;
        estado.fallos = 0;
    } else {
        estado.error = MSG_NO_RENOVADO;
    }
    _pintar_btn_token();
    estado.segundos_para_refrescar = 0;
    refrescar();
}

void WidgetUso::_pintar_btn_token() {
    const Aspecto a = aspecto_token(estado);
    pintar(btn_token, a.texto, a.fondo, a.letra);
}

} // namespace tessaro
