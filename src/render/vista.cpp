#include "render/vista.h"

#include "cycle/ciclo.h"
#include "render/metricas.h"
#include "textos.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaro {

namespace {

using namespace std::chrono;
namespace hablado = textos::hablado;

std::string str(std::string_view s) {
    return std::string(s);
}

// What the card says in the failure's place: the renewal's note stands there until something
// newer happens.
const std::string* aviso(const Estado& e) {
    static const std::string renovando(textos::RENOVANDO);
    if (e.nota_renovando)
        return &renovando;
    return e.error && !e.error->empty() ? &*e.error : nullptr;
}

Estatus estatus(const Estado& e) {
    const std::string* a = aviso(e);
    if (e.renovando)
        return {true, str(textos::ESTADO_RENOVANDO), AMBAR, true, str(hablado::RENOVANDO)};
    if (e.cargando && !e.usage)
        return {false, str(textos::CARGANDO), GRIS, false, str(hablado::CARGANDO)};
    if (a && !e.usage)
        return {true, str(textos::ESTADO_ERROR), ROJO, false, *a};
    return {true, str(textos::VIVO), a ? ROJO : VERDE, true, a ? *a : str(hablado::VIVO)};
}

struct Nombres {
    std::string etiqueta, hablado;
};

// A model's name as a label can draw it: ASCII capitals, digits and single spaces between
// words, cut to the label's room.
std::string etiqueta_modelo(std::string_view modelo) {
    std::string e(textos::SEMANAL_MODELO);
    const std::size_t inicio = e.size();
    for (const char c : modelo) {
        if (e.size() == metricas::LARGO_ETIQUETA)
            break;
        if (c >= 'a' && c <= 'z')
            e += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            e += c;
        else if (c == ' ' && e.size() > inicio && e.back() != ' ')
            e += c;
    }
    if (e.size() > inicio && e.back() == ' ')
        e.pop_back();
    return e;
}

Nombres nombres(const Barra& b) {
    switch (b.limite) {
    case Limite::sesion:
        return {str(textos::SESION), str(hablado::SESION)};
    case Limite::semanal_todos:
        return {str(textos::SEMANAL_TODOS), str(hablado::SEMANAL_TODOS)};
    case Limite::semanal_sonnet:
        return {str(textos::SEMANAL_SONNET), str(hablado::SEMANAL_SONNET)};
    case Limite::semanal_opus:
        return {str(textos::SEMANAL_OPUS), str(hablado::SEMANAL_OPUS)};
    case Limite::semanal_modelo:
        break;
    }
    return {etiqueta_modelo(b.modelo), str(hablado::SEMANAL_MODELO) + b.modelo};
}

BarraVista barra(const Barra& b, Reloj::time_point ahora) {
    Nombres n = nombres(b);
    const std::string cuenta = fmt_reset(b.reinicio, ahora);
    return {std::move(n.etiqueta),
            std::move(n.hablado),
            b.pct,
            std::nearbyint(b.pct) + 0.0,
            texto_pct(b.pct),
            std::clamp(b.pct, 0.0, 100.0) / 100,
            color_pct(b.pct),
            cuenta.empty() ? "" : str(textos::PROXIMA) + cuenta,
            fmt_reset_hablado(b.reinicio, ahora)};
}

// "3 horas", "1 minuto": a count with its word, singular for one.
std::string cantidad(std::int64_t n, std::string_view uno, std::string_view varios) {
    return std::to_string(n) + str(n == 1 ? uno : varios);
}

// Whole seconds from `ahora` to `reinicio`, cut toward zero without overflowing.
std::int64_t segundos_hasta(Reloj::time_point reinicio, Reloj::time_point ahora) {
    const auto r = floor<seconds>(reinicio), a = floor<seconds>(ahora);
    const std::int64_t enteros = (r - a).count();
    const auto resto = (reinicio - r) - (ahora - a);
    if (enteros > 0 && resto < Reloj::duration::zero())
        return enteros - 1;
    if (enteros < 0 && resto > Reloj::duration::zero())
        return enteros + 1;
    return enteros;
}

// Time left until a reset, in whole hours and minutes; `ya` once it has come.
struct Falta {
    bool ya;
    std::int64_t h, min;
};

std::optional<Falta> falta(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora) {
    if (!reinicio)
        return std::nullopt;
    const std::int64_t s = segundos_hasta(*reinicio, ahora);
    return Falta{s <= 0, s / 3600, s % 3600 / 60};
}

Boton glifo(std::string_view texto, std::string_view nombre, bool resaltado, Color color_hover) {
    return {{str(texto), CARD, resaltado ? color_hover : GRIS}, str(nombre), std::nullopt};
}

void pie(Vista& v, const Estado& e) {
    const std::string* a = aviso(e);
    const bool sin_hora = e.ultima_actualizacion == textos::HORA_VACIA;
    if (a && e.usage) {
        v.actualizado = str(textos::AVISO) + *a;
        v.actualizado_color = AMBAR;
    } else {
        v.actualizado = str(textos::ACTUALIZADO) + e.ultima_actualizacion;
        v.actualizado_color = GRIS;
    }
    v.actualizado_hablado = sin_hora ? str(hablado::SIN_ACTUALIZAR)
                                     : str(hablado::ACTUALIZADO) + e.ultima_actualizacion;
    // Seconds up to the longest back-off; the service's longer waits read better in minutes.
    const int s = e.segundos_para_refrescar;
    const bool en_minutos = s > TOPE_ESPERA;
    const int n = en_minutos ? (s + 59) / 60 : s;
    v.proxima = str(textos::PROXIMA) + std::to_string(n) +
                str(en_minutos ? textos::MINUTOS : textos::SEGUNDOS);
    v.proxima_hablado =
        str(hablado::PROXIMA) + (en_minutos ? cantidad(n, hablado::MINUTO, hablado::MINUTOS)
                                            : cantidad(n, hablado::SEGUNDO, hablado::SEGUNDOS));
    v.credito = str(textos::CREDITO);
}

} // namespace

Vista vista(const Estado& estado, const EstadoVentana& ventana, Reloj::time_point ahora) {
    Vista v;
    v.titulo = str(textos::TITULO);
    v.estatus = estatus(estado);
    if (estado.usage) {
        for (const Barra& b : extraer_barras(*estado.usage))
            v.barras.push_back(barra(b, ahora));
    } else {
        const std::string* a = aviso(estado);
        v.mensaje = a ? *a : str(textos::CONECTANDO);
    }
    pie(v, estado);
    v.pin = boton_pin(ventana);
    v.token = boton_token(estado, ventana);
    v.refrescar = glifo(textos::REFRESCAR, hablado::REFRESCAR,
                        ventana.resaltado == Control::refrescar, NARANJA);
    v.cerrar = glifo(textos::CERRAR, hablado::CERRAR, ventana.resaltado == Control::cerrar, ROJO);
    v.rounded = ventana.rounded;
    v.fallo = estado.error && !estado.error->empty();
    return v;
}

Boton boton_token(const Estado& estado, const EstadoVentana& ventana) {
    Boton b{{str(textos::TOKEN), PANEL, BLANCO}, str(hablado::TOKEN), std::nullopt};
    if (estado.renovando)
        b = {{str(textos::TOKEN_RENOVANDO), AMBAR, NAVY}, str(hablado::TOKEN_RENOVANDO)};
    else if (estado.error_token)
        b.aspecto = {str(textos::TOKEN), NARANJA, NAVY};
    // Under the pointer the text stays, whatever the state.
    if (ventana.resaltado == Control::token)
        b.aspecto = {b.aspecto.texto, NARANJA, NAVY};
    return b;
}

Boton boton_pin(const EstadoVentana& ventana) {
    if (ventana.encima)
        return {{str(textos::ENCIMA), NARANJA, NAVY}, str(hablado::ENCIMA), true};
    return {{str(textos::DETRAS), PANEL, GRIS}, str(hablado::ENCIMA), false};
}

Color color_pct(double pct) {
    if (pct >= 90)
        return ROJO;
    if (pct >= 75)
        return AMBAR;
    return NARANJA;
}

std::string texto_pct(double pct) {
    // Ties go to the even neighbour; adding 0 turns a negative zero into 0.
    const double entero = std::nearbyint(pct) + 0.0;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f%%", entero);
    return buf;
}

std::string fmt_reset(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora) {
    const auto f = falta(reinicio, ahora);
    if (!f)
        return "";
    if (f->ya)
        return str(textos::REINICIA_YA);
    const std::string minutos = std::to_string(f->min) + str(textos::MINUTOS);
    return f->h > 0 ? std::to_string(f->h) + str(textos::HORAS) + minutos : minutos;
}

std::string fmt_reset_hablado(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora) {
    const auto f = falta(reinicio, ahora);
    if (!f)
        return "";
    if (f->ya)
        return str(hablado::REINICIA_YA);
    std::string dicho = str(hablado::REINICIA_EN);
    if (f->h == 0 && f->min == 0)
        return dicho + str(hablado::MENOS_DE_UN_MINUTO);
    if (f->h > 0)
        dicho += cantidad(f->h, hablado::HORA, hablado::HORAS);
    if (f->h > 0 && f->min > 0)
        dicho += hablado::Y;
    if (f->min > 0)
        dicho += cantidad(f->min, hablado::MINUTO, hablado::MINUTOS);
    return dicho;
}

} // namespace tessaro
