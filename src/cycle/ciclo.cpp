#include "cycle/ciclo.h"

#include "usage/extra.h"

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
    // One failure gives 120, two give 240, three reach 480 and are cut to 300; none gives 60.
    for (std::uint64_t i = 0; i < fallos && s < TOPE_ESPERA; ++i)
        s *= 2;
    return static_cast<int>(std::min<std::uint64_t>(s, TOPE_ESPERA));
}

int espera_tras(const RegistroError& fallo, std::uint64_t fallos) {
    const int base = espera_tras_fallos(fallos);
    if (fallo.tipo != Fallo::limite || !fallo.reintentar)
        return base;
    // After one failure the base is 120: a request of 30 is raised to 120, and one of 7200 is cut
    // to 3600.
    return static_cast<int>(std::clamp<long>(*fallo.reintentar, base, TOPE_REINTENTO));
}

void Ciclo::arrancar(Reloj::time_point ahora) {
    // The query goes first, so that the step finds `cargando` set and a count of zero starts no
    // second one.
    refrescar();
    tick(ahora);
}

void Ciclo::refrescar() {
    if (estado_.cargando)
        return;
    estado_.cargando = true;
    hacer_.consultar();
}

void Ciclo::_on_datos(Resultado resultado, Hora ahora) {
    estado_.cargando = false;
    estado_.nota_renovando = false;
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
    const int espera = _espera(fallo);
    // A wait longer than the back-off's is the service's own: the card says it as it is.
    const bool pedida = espera > espera_tras_fallos(estado_.fallos);
    estado_.error = pedida ? mensaje_limite(espera) : mensaje(fallo);
    estado_.segundos_para_refrescar = espera;
    estado_.error_token = fallo.tipo == Fallo::token_vencido;
    if (!_auto_renovable()) {
        // Past the renewals in a row, the query that brings the next one comes when it is due.
        if (estado_.error_token && !estado_.renovando &&
            estado_.auto_intentos >= MAX_AUTO_RENOVACIONES)
            estado_.segundos_para_refrescar = static_cast<int>(
                std::clamp<std::chrono::seconds::rep>(_hasta_renovar().count(), 1, espera));
        return false;
    }
    estado_.auto_intentos = std::min(estado_.auto_intentos + 1, MAX_AUTO_RENOVACIONES);
    _pintar_btn_token();
    renovar_token();
    return true;
}

bool Ciclo::_auto_renovable() const {
    return estado_.error_token && !estado_.renovando && _hasta_renovar() <= std::chrono::seconds(0);
}

// How long until an automatic renewal may start, on the wall clock: none while the CLI's lock
// may be left, and past the renewals in a row, the slower pace since the last one.
std::chrono::seconds Ciclo::_hasta_renovar() const {
    const auto& e = estado_;
    if (!e.ultimo_paso)
        return {};
    std::optional<Reloj::time_point> debida = e.renovar_no_antes_de;
    if (e.auto_intentos >= MAX_AUTO_RENOVACIONES && e.ultima_renovacion) {
        const bool despierto = e.despertar && *e.despertar > *e.ultima_renovacion;
        const auto ritmo = *e.ultima_renovacion + (despierto ? ENTRE_RENOVACIONES : RITMO_RENOVAR);
        debida = debida ? std::max(*debida, ritmo) : ritmo;
    }
    if (!debida)
        return {};
    return std::chrono::ceil<std::chrono::seconds>(*debida - *e.ultimo_paso);
}

// Quick retries after a wake are not counted, so that they do not lengthen the back-off.
int Ciclo::_espera(const RegistroError& fallo) {
    // A failure brings no clock of its own, so the time since the wake is measured at the last
    // step.
    const bool recien_despierto = estado_.despertar && estado_.ultimo_paso &&
                                  *estado_.ultimo_paso - *estado_.despertar < TRAS_DESPERTAR;
    if (fallo.tipo == Fallo::sin_conexion && recien_despierto &&
        estado_.reintentos_despertar < MAX_REINTENTOS_DESPERTAR) {
        ++estado_.reintentos_despertar;
        return ESPERA_TRAS_DESPERTAR;
    }
    ++estado_.fallos;
    const int espera = espera_tras(fallo, estado_.fallos);
    // Any rate limit slows the queries after later successes; only one that names a wait also
    // holds back the query after a wake.
    if (fallo.tipo == Fallo::limite && estado_.ultimo_paso) {
        estado_.lento_hasta = *estado_.ultimo_paso + TRAS_LIMITE;
        if (fallo.reintentar)
            estado_.no_antes_de = *estado_.ultimo_paso + std::chrono::seconds(espera);
    }
    return espera;
}

int Ciclo::_intervalo() {
    if (estado_.lento_hasta && estado_.ultimo_paso && *estado_.ultimo_paso < *estado_.lento_hasta)
        return INTERVALO_LENTO;
    estado_.lento_hasta.reset();
    return REFRESH_SEGUNDOS;
}

void Ciclo::_aplicar_exito(nlohmann::json usage, Hora ahora) {
    estado_.usage = std::move(usage);
    estado_.error.reset();
    estado_.error_token = false;
    estado_.fallos = 0;
    estado_.auto_intentos = 0;
    estado_.no_antes_de.reset();
    estado_.ultima_actualizacion = hh_mm_ss(ahora);
    estado_.datos_de = ahora.reloj;
    // Every answer may bring other rows; the height follows, and only when they change.
    if (const std::size_t filas = contar_filas(*estado_.usage); estado_._alto_para != filas) {
        hacer_.ajustar_alto(static_cast<int>(filas));
        estado_._alto_para = filas;
    }
    estado_.segundos_para_refrescar = _intervalo();
}

void Ciclo::tick(Reloj::time_point ahora) {
    // The gap must be measured before `ultimo_paso` is overwritten.
    if (estado_.ultimo_paso && ahora - *estado_.ultimo_paso >= SALTO)
        _despertar(ahora);
    estado_.ultimo_paso = ahora;
    if (estado_.segundos_para_refrescar > 0)
        --estado_.segundos_para_refrescar;
    if (estado_.segundos_para_refrescar <= 0 && !estado_.cargando && !estado_.renovando)
        refrescar();
    hacer_.redibujar();
    hacer_.programar_tick(PASO);
}

// The figures shown may be hours old: ask at once, unless the service's wait still runs.
void Ciclo::_despertar(Reloj::time_point ahora) {
    estado_.despertar = ahora;
    estado_.reintentos_despertar = 0;
    // While the service's wait runs, the countdown goes on from where the sleep stopped it.
    if (!estado_.no_antes_de || ahora >= *estado_.no_antes_de)
        estado_.segundos_para_refrescar = 0;
}

void Ciclo::renovar_token() {
    if (estado_.renovando)
        return;
    estado_.renovando = true;
    estado_.nota_renovando = true;
    estado_.ultima_renovacion = estado_.ultimo_paso;
    _pintar_btn_token();
    hacer_.redibujar();
    hacer_.renovar();
}

void Ciclo::_fin_renovar(Renovacion fin) {
    estado_.renovando = false;
    estado_.nota_renovando = false;
    if (fin == Renovacion::cortada && estado_.ultimo_paso)
        estado_.renovar_no_antes_de = *estado_.ultimo_paso + TRAS_CORTE;
    if (fin == Renovacion::hecha) {
        estado_.error.reset();
        estado_.error_token = false;
        estado_.fallos = 0;
    } else {
        estado_.error = std::string(textos::NO_RENOVADO);
    }
    _pintar_btn_token();
    estado_.segundos_para_refrescar = 0;
    refrescar();
}

void Ciclo::_pintar_btn_token() {
    hacer_.pintar_token();
}

} // namespace tessaro
