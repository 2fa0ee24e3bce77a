#include "cycle/ciclo.h"

#include "usage/barras.h"

#include <algorithm>
#include <cstdio>

namespace tessaro {

namespace {

std::string hh_mm_ss(Hora h) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h.h % 100, h.m % 100, h.s % 100);
    return buf;
}

} // namespace

int espera_tras_fallos(std::uint64_t fallos) {
    // Stop doubling at the cap, so no count of failures can overflow.
    std::uint64_t s = REFRESH_SEGUNDOS;
    for (std::uint64_t i = 0; i < fallos && s < TOPE_ESPERA; ++i)
        s *= 2;
    return static_cast<int>(std::min<std::uint64_t>(s, TOPE_ESPERA));
}

int espera_tras(const RegistroError& fallo, std::uint64_t fallos) {
    const int base = espera_tras_fallos(fallos);
    if (fallo.tipo != Fallo::limite || !fallo.reintentar)
        return base;
    return static_cast<int>(std::clamp<long>(*fallo.reintentar, base, TOPE_REINTENTO));
}

Aspecto aspecto_token(const Estado& estado) {
    if (estado.renovando)
        return {std::string(textos::TOKEN_RENOVANDO), AMBAR, NAVY};
    if (estado.error_token)
        return {std::string(textos::TOKEN), NARANJA, NAVY};
    return {std::string(textos::TOKEN), PANEL, BLANCO};
}

Aspecto aspecto_token_bajo_puntero(const Estado& estado) {
    return {aspecto_token(estado).texto, NARANJA, NAVY};
}

void Ciclo::arrancar() {
    refrescar();
    tick();
}

void Ciclo::refrescar() {
    if (estado.cargando)
        return;
    estado.cargando = true;
    hacer_.consultar();
}

void Ciclo::_on_datos(Resultado resultado, Hora ahora) {
    estado.cargando = false;
    if (auto* fallo = std::get_if<RegistroError>(&resultado)) {
        if (_aplicar_fallo(*fallo))
            return; // the renewal has repainted and redrawn
    } else {
        _aplicar_exito(std::move(std::get<nlohmann::json>(resultado)), ahora);
    }
    _pintar_btn_token();
    hacer_.redibujar();
}

bool Ciclo::_aplicar_fallo(const RegistroError& fallo) {
    estado.error = mensaje(fallo);
    ++estado.fallos;
    estado.segundos_para_refrescar = espera_tras(fallo, estado.fallos);
    estado.error_token = fallo.tipo == Fallo::token_vencido;
    if (!estado.error_token || estado.renovando || estado.auto_intentos >= MAX_AUTO_RENOVACIONES)
        return false;
    ++estado.auto_intentos;
    _pintar_btn_token();
    renovar_token();
    return true;
}

void Ciclo::_aplicar_exito(nlohmann::json usage, Hora ahora) {
    estado.usage = std::move(usage);
    estado.error.reset();
    estado.error_token = false;
    estado.fallos = 0;
    estado.auto_intentos = 0;
    estado.ultima_actualizacion = hh_mm_ss(ahora);
    if (!estado._alto_fijado) {
        hacer_.ajustar_alto(static_cast<int>(extraer_barras(*estado.usage).size()));
        estado._alto_fijado = true;
    }
    estado.segundos_para_refrescar = REFRESH_SEGUNDOS;
}

void Ciclo::tick() {
    if (estado.segundos_para_refrescar > 0)
        --estado.segundos_para_refrescar;
    if (estado.segundos_para_refrescar <= 0 && !estado.cargando && !estado.renovando)
        refrescar();
    hacer_.redibujar();
    hacer_.programar_tick(PASO);
}

void Ciclo::renovar_token() {
    if (estado.renovando)
        return;
    estado.renovando = true;
    estado.error = std::string(textos::RENOVANDO);
    _pintar_btn_token();
    hacer_.redibujar();
    hacer_.renovar();
}

void Ciclo::_fin_renovar(bool ok) {
    estado.renovando = false;
    if (ok) {
        estado.error.reset();
        estado.error_token = false;
        estado.fallos = 0;
    } else {
        estado.error = std::string(textos::NO_RENOVADO);
    }
    _pintar_btn_token();
    estado.segundos_para_refrescar = 0;
    refrescar();
}

void Ciclo::_pintar_btn_token() {
    hacer_.pintar_token(aspecto_token(estado));
}

} // namespace tessaro
