#include "cycle/ciclo.h"

#include "shell/widget_uso.h"
#include "usage/barras.h"

#include <QTime>
#include <QTimer>
#include <algorithm>

namespace tessaro {

int espera_tras_fallos(std::uint64_t fallos) {
    // Stop doubling at the cap, so no count of failures can overflow.
    std::uint64_t s = REFRESH_SEGUNDOS;
    for (std::uint64_t i = 0; i < fallos && s < TOPE_ESPERA; ++i)
        s *= 2;
    return static_cast<int>(std::min<std::uint64_t>(s, TOPE_ESPERA));
}

void WidgetUso::refrescar() {
    if (estado.cargando)
        return;
    estado.cargando = true;
    en_segundo_plano<Resultado>(
        buzon_, servicios_.consultar, [this](Resultado r) { _on_datos(std::move(r)); },
        [](const std::exception& e) { return RegistroError{std::string(e.what()).substr(0, 40)}; });
}

void WidgetUso::_on_datos(Resultado resultado) {
    estado.cargando = false;
    if (auto* fallo = std::get_if<RegistroError>(&resultado)) {
        if (_aplicar_fallo(*fallo))
            return; // the renewal has repainted and redrawn
    } else {
        _aplicar_exito(std::move(std::get<nlohmann::json>(resultado)));
    }
    _pintar_btn_token();
    redibujar();
}

bool WidgetUso::_aplicar_fallo(const RegistroError& fallo) {
    estado.error = fallo.error;
    ++estado.fallos;
    estado.segundos_para_refrescar = espera_tras_fallos(estado.fallos);
    estado.error_token = fallo.token_vencido;
    if (!estado.error_token || estado.renovando || estado.auto_intentos >= MAX_AUTO_RENOVACIONES)
        return false;
    ++estado.auto_intentos;
    _pintar_btn_token();
    renovar_token();
    return true;
}

void WidgetUso::_aplicar_exito(nlohmann::json usage) {
    estado.usage = std::move(usage);
    estado.error.reset();
    estado.error_token = false;
    estado.fallos = 0;
    estado.auto_intentos = 0;
    estado.ultima_actualizacion = QTime::currentTime().toString(u"HH:mm:ss").toStdString();
    if (!estado._alto_fijado) {
        _ajustar_alto(static_cast<int>(extraer_barras(*estado.usage).size()));
        estado._alto_fijado = true;
    }
    estado.segundos_para_refrescar = REFRESH_SEGUNDOS;
}

void WidgetUso::tick() {
    if (estado.segundos_para_refrescar > 0)
        --estado.segundos_para_refrescar;
    if (estado.segundos_para_refrescar <= 0 && !estado.cargando && !estado.renovando)
        refrescar();
    redibujar();
    if (servicios_.reloj)
        reloj_->start(1000);
}

} // namespace tessaro
