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
    // Static because the caller gets a pointer. The other result points into `e`, so it must not
    // outlive that state.
    static const std::string renovando(textos::RENOVANDO);
    if (e.nota_renovando)
        return &renovando;
    return e.error && !e.error->empty() ? &*e.error : nullptr;
}

// The first case that fits wins: a renewal hides loading, and loading hides an error. Once there
// are figures a failure no longer changes the text, it only turns the live status red and is
// spoken in its place.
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
        // The fixed prefix counts toward the limit. Other characters are dropped, so "abc  3.5-x"
        // adds "ABC 35X" where there is room.
        if (e.size() == metricas::LARGO_ETIQUETA)
            break;
        if (c >= 'a' && c <= 'z')
            e += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            e += c;
        else if (c == ' ' && e.size() > inicio && e.back() != ' ')
            e += c;
    }
    // The cut can fall just after a space. The size test keeps a space that belongs to the prefix.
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
    // The spoken name takes the model as it came, neither cut nor in capitals.
    return {etiqueta_modelo(b.modelo), str(hablado::SEMANAL_MODELO) + b.modelo};
}

// "3 horas", "1 minuto": a count with its word, singular for one.
std::string cantidad(std::int64_t n, std::string_view uno, std::string_view varios) {
    // No space is added between the two, so the word has to bring its own.
    return std::to_string(n) + str(n == 1 ? uno : varios);
}

// Whole seconds from `ahora` to `reinicio`, cut toward zero without overflowing.
std::int64_t segundos_hasta(Reloj::time_point reinicio, Reloj::time_point ahora) {
    // Whole seconds and remainders are subtracted apart, as the full difference of two distant
    // moments may not fit the clock's type. From 7.9 s to 10.2 s the whole part is 3 and the
    // remainder -0.7, so the result is 2; the other way round it is -2. A whole part of 0 needs no
    // correction.
    const auto r = floor<seconds>(reinicio), a = floor<seconds>(ahora);
    const std::int64_t enteros = (r - a).count();
    const auto resto = (reinicio - r) - (ahora - a);
    if (enteros > 0 && resto < Reloj::duration::zero())
        return enteros - 1;
    if (enteros < 0 && resto > Reloj::duration::zero())
        return enteros + 1;
    return enteros;
}

// Whole seconds spoken as people say them: days and hours, hours and minutes, or minutes.
std::string duracion_hablada(std::int64_t s) {
    // Only the two largest units are spoken: 248400 seconds are 2 days and 21 hours, and any
    // minutes left over are dropped. A second unit of zero is left out, so 3600 is just one hour.
    const std::int64_t d = s / 86400, h = s % 86400 / 3600, m = s % 3600 / 60;
    const auto y = [](std::int64_t n, std::string_view uno, std::string_view varios) {
        return n > 0 ? str(hablado::Y) + cantidad(n, uno, varios) : std::string();
    };
    if (d > 0)
        return cantidad(d, hablado::DIA, hablado::DIAS) + y(h, hablado::HORA, hablado::HORAS);
    if (h > 0)
        return cantidad(h, hablado::HORA, hablado::HORAS) + y(m, hablado::MINUTO, hablado::MINUTOS);
    if (m > 0)
        return cantidad(m, hablado::MINUTO, hablado::MINUTOS);
    return str(hablado::MENOS_DE_UN_MINUTO);
}

std::chrono::local_seconds local(Reloj::time_point t, Desfase desfase) {
    // The offset is asked for `t` itself, since two moments on either side of a clock change have
    // different ones.
    return local_seconds(floor<seconds>(t).time_since_epoch() + desfase(t));
}

// "08:40"
std::string hora_y_minutos(local_seconds momento) {
    const hh_mm_ss hora(floor<minutes>(momento - floor<days>(momento)));
    char hhmm[16];
    std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", static_cast<int>(hora.hours().count()),
                  static_cast<int>(hora.minutes().count()));
    return hhmm;
}

// The share of the window that has passed, while its reset lies within one window's length.
std::optional<double> ritmo(const Barra& b, Reloj::time_point ahora) {
    if (!b.reinicio)
        return std::nullopt;
    const std::int64_t queda = segundos_hasta(*b.reinicio, ahora);
    const std::int64_t largo = seconds(largo_ventana(b.limite)).count();
    // With 4500 of 18000 seconds left the share is 0.75. A full window left gives 0; more than
    // that, or none, gives no pace.
    if (queda <= 0 || queda > largo)
        return std::nullopt;
    return 1 - static_cast<double>(queda) / static_cast<double>(largo);
}

// "12 puntos por encima del ritmo"; within two points, "al ritmo".
std::string frente_al_ritmo(double pct, double ritmo) {
    // Far past any real figure the count is only held in range.
    const double d = std::clamp(pct - 100 * ritmo, -1000.0, 1000.0);
    // A figure of 62 at a pace of 0.5 is 12 points above. Past this test the rounded count is at
    // least 2.
    if (std::abs(d) <= 2)
        return str(hablado::AL_RITMO);
    return cantidad(std::llround(std::abs(d)), hablado::PUNTO, hablado::PUNTOS) +
           str(d > 0 ? hablado::POR_ENCIMA : hablado::POR_DEBAJO);
}

// When a figure's rate since its window began would take it to 100 %, from the moment it was
// read: nothing while too early to tell or nothing is used.
struct Agota {
    enum class Fin { nada, agotado, llega, antes } fin = Fin::nada;
    local_seconds momento{}; // for `antes`, to the nearest ten minutes of the local clock
};

Agota agota(double pct, Reloj::time_point reinicio, Limite limite, Reloj::time_point medido,
            Desfase desfase) {
    const std::int64_t largo = seconds(largo_ventana(limite)).count();
    const std::int64_t pasado = largo - segundos_hasta(reinicio, medido);
    if (pasado < largo / AGOTA_DESDE || pasado > largo || !(pct > 0))
        return {};
    if (pct >= 100)
        return {Agota::Fin::agotado};
    // Seconds from the window's start until the figure would reach 100 %.
    const double hasta = static_cast<double>(pasado) * 100 / pct;
    if (hasta >= static_cast<double>(largo))
        return {Agota::Fin::llega};
    const auto momento = floor<seconds>(reinicio) - seconds(largo) + seconds(std::llround(hasta));
    // To the nearest ten minutes: an estimate, not a reading.
    using diez_minutos = duration<std::int64_t, std::ratio<600>>;
    return {Agota::Fin::antes,
            local_seconds(round<diez_minutos>(local(momento, desfase).time_since_epoch()))};
}

// The figure of a row: shown whole, the fill, the level colour.
void figura(BarraVista& b, double pct) {
    b.pct = pct;
    b.valor = std::nearbyint(pct) + 0.0;
    b.pct_texto = texto_pct(pct);
    // The fill stops at both ends while the text does not: 120 reads "120%" over a full track.
    b.relleno = std::clamp(pct, 0.0, 100.0) / 100;
    // The colour follows the unrounded figure, so 89.6 reads "90%" and is still amber.
    b.color = color_pct(pct);
}

// The spoken description and the tooltip: when the limit resets and how it stands.
void cuando_y_ritmo(BarraVista& v, const Barra& b, Momentos m, Desfase desfase) {
    const Reloj::time_point ahora = m.ahora;
    if (!b.reinicio)
        return;
    v.descripcion = fmt_reset_hablado(b.reinicio, ahora);
    // Once the moment has come the countdown says it all.
    if (segundos_hasta(*b.reinicio, ahora) <= 0)
        return;
    const std::string cuando = fmt_cuando(local(*b.reinicio, desfase), local(ahora, desfase));
    v.descripcion += ", " + cuando;
    v.detalle = str(hablado::SE_REINICIA) + cuando;
    if (!v.ritmo)
        return;
    for (const std::string& nota :
         {frente_al_ritmo(b.pct, *v.ritmo), fmt_agota(b.pct, *b.reinicio, b.limite, m, desfase)}) {
        if (nota.empty())
            continue;
        v.descripcion += "; " + nota;
        v.detalle += "\n" + nota;
    }
    v.agota = fmt_agota_corto(b.pct, *b.reinicio, b.limite, m, desfase);
}

BarraVista barra(const Barra& b, Momentos m, Desfase desfase) {
    const Reloj::time_point ahora = m.ahora;
    Nombres n = nombres(b);
    BarraVista v;
    v.etiqueta = std::move(n.etiqueta);
    v.nombre = std::move(n.hablado);
    figura(v, b.pct);
    const std::string cuenta = fmt_reset(b.reinicio, ahora);
    v.reinicio = cuenta.empty() ? "" : str(textos::PROXIMA) + cuenta;
    v.ritmo = ritmo(b, ahora);
    cuando_y_ritmo(v, b, m, desfase);
    return v;
}

// The extra usage: with a cap its share of it, without one the amount alone and no fill.
BarraVista fila_extra(const UsoExtra& u) {
    BarraVista v;
    v.etiqueta = str(textos::USO_EXTRA);
    v.nombre = str(hablado::USO_EXTRA);
    v.extra = true;
    const std::string usado = fmt_importe(u.usado, u.decimales, u.moneda);
    if (u.tope) {
        const double tope = static_cast<double>(*u.tope), gastado = static_cast<double>(u.usado);
        // A cap of zero can't be divided by: anything spent against it counts as 100, nothing
        // spent as 0. Otherwise 2500 of 10000 gives 25.
        figura(v, tope > 0 ? 100 * gastado / tope : gastado > 0 ? 100 : 0);
        v.reinicio = usado + str(textos::DE) + fmt_importe(*u.tope, u.decimales, u.moneda);
    } else {
        // figura is not called, so pct_texto stays empty and no percentage is drawn.
        v.color = color_pct(0);
        v.reinicio = usado + str(textos::SIN_TOPE);
    }
    v.descripcion = v.reinicio;
    return v;
}

// Seconds since the figures on screen came, when a failure has followed them.
std::optional<std::int64_t> edad(const Estado& e, Reloj::time_point ahora) {
    if (!e.usage || !e.error || !e.datos_de)
        return std::nullopt;
    // The arguments are swapped on purpose: the time from the figures to now comes out positive.
    return segundos_hasta(ahora, *e.datos_de);
}

Boton glifo(std::string_view texto, std::string_view nombre, bool resaltado, Color color_hover) {
    return {{str(texto), CARD, resaltado ? color_hover : GRIS}, str(nombre), std::nullopt};
}

void pie(Vista& v, const Estado& e) {
    const std::string* a = aviso(e);
    const bool sin_hora = e.ultima_actualizacion == textos::HORA_VACIA;
    // Without figures the failure already stands in the middle of the card, so the footer keeps
    // the time of the last update.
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
    // Minutes round up, so the wait is not understated: 601 seconds, where minutes apply, read as
    // 11.
    const int n = en_minutos ? (s + 59) / 60 : s;
    v.proxima = str(textos::PROXIMA) + std::to_string(n) +
                str(en_minutos ? textos::MINUTOS : textos::SEGUNDOS);
    v.proxima_hablado =
        str(hablado::PROXIMA) + (en_minutos ? cantidad(n, hablado::MINUTO, hablado::MINUTOS)
                                            : cantidad(n, hablado::SEGUNDO, hablado::SEGUNDOS));
    v.credito = str(textos::CREDITO);
}

} // namespace

Vista vista(const Estado& estado, const EstadoVentana& ventana, Reloj::time_point ahora,
            Desfase desfase) {
    Vista v;
    v.titulo = str(textos::TITULO);
    v.estatus = estatus(estado);
    if (estado.usage) {
        for (const Barra& b : extraer_barras(*estado.usage))
            v.barras.push_back(barra(b, {ahora, estado.datos_de.value_or(ahora)}, desfase));
        if (const auto extra = extraer_extra(*estado.usage))
            v.barras.push_back(fila_extra(*extra));
        if (v.barras.empty())
            v.mensaje = str(textos::SIN_LIMITES);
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
    const auto s = edad(estado, ahora);
    v.apagado = s && *s > seconds(VIEJOS).count();
    if (v.apagado) {
        v.estatus.hablado += str(hablado::DATOS_DE_HACE) + duracion_hablada(*s);
        for (BarraVista& b : v.barras) {
            b.color = apagar(b.color);
            b.agota_color = apagar(b.agota_color);
        }
    }
    return v;
}

Boton boton_token(const Estado& estado, const EstadoVentana& ventana) {
    Boton b{{str(textos::TOKEN), PANEL, BLANCO}, str(hablado::TOKEN), std::nullopt};
    // A renewal goes before a token error. The error changes the colours alone, not the text or
    // the spoken name.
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
    // The spoken name is the same in both states; `marcado` tells them apart.
    return {{str(textos::DETRAS), PANEL, GRIS}, str(hablado::ENCIMA), false};
}

Color color_pct(double pct) {
    // Tested from the top down, each threshold belonging to the higher level: 75 is already amber
    // and 90 red.
    if (pct >= 90)
        return ROJO;
    if (pct >= 75)
        return AMBAR;
    return NARANJA;
}

std::string texto_pct(double pct) {
    // Ties go to the even neighbour; adding 0 turns a negative zero into 0.
    const double entero = std::nearbyint(pct) + 0.0;
    // The largest finite double has 309 digits, so it fits with its sign and the percent sign. As
    // for ties, 2.5 gives "2%" and 3.5 gives "4%".
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f%%", entero);
    return buf;
}

std::string fmt_reset(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora) {
    if (!reinicio)
        return "";
    const std::int64_t s = segundos_hasta(*reinicio, ahora);
    if (s <= 0)
        return str(textos::REINICIA_YA);
    // Hours are not split into days, so 90000 seconds show 25 hours and 0 minutes. Leftover
    // seconds are dropped.
    const std::int64_t h = s / 3600;
    const std::string minutos = std::to_string(s % 3600 / 60) + str(textos::MINUTOS);
    return h > 0 ? std::to_string(h) + str(textos::HORAS) + minutos : minutos;
}

std::string fmt_reset_hablado(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora) {
    if (!reinicio)
        return "";
    const std::int64_t s = segundos_hasta(*reinicio, ahora);
    if (s <= 0)
        return str(hablado::REINICIA_YA);
    return str(hablado::REINICIA_EN) + duracion_hablada(s);
}

std::string fmt_agota(double pct, Reloj::time_point reinicio, Limite limite, Momentos m,
                      Desfase desfase) {
    const Agota a = agota(pct, reinicio, limite, m.medido, desfase);
    switch (a.fin) {
    case Agota::Fin::nada:
        return "";
    case Agota::Fin::agotado:
        return str(hablado::AGOTADO);
    case Agota::Fin::llega:
        return str(hablado::LLEGA);
    case Agota::Fin::antes:
        break;
    }
    return str(hablado::SE_AGOTA) +
           fmt_cuando(a.momento, local(m.ahora, desfase), hablado::HACIA_LAS);
}

std::vector<std::string> fmt_agota_corto(double pct, Reloj::time_point reinicio, Limite limite,
                                         Momentos m, Desfase desfase) {
    const Agota a = agota(pct, reinicio, limite, m.medido, desfase);
    if (a.fin != Agota::Fin::antes)
        return {};
    const local_days dia = floor<days>(a.momento);
    std::string cuando = hora_y_minutos(a.momento);
    if (dia != floor<days>(local(m.ahora, desfase)))
        cuando = str(textos::DIAS_CORTOS[weekday(dia).c_encoding()]) + ' ' + cuando;
    // Without the words the amber time still tells it; a time without its day would not.
    return {str(textos::SE_AGOTA) + cuando, cuando};
}

std::string fmt_cuando(local_seconds momento, local_seconds ahora, std::string_view a_las) {
    const local_days dia = floor<days>(momento);
    const auto diferencia = (dia - floor<days>(ahora)).count();
    std::string cuando;
    if (diferencia == 0) {
        cuando = hablado::HOY;
    } else if (diferencia == 1) {
        cuando = hablado::MANANA;
    } else {
        const unsigned d = static_cast<unsigned>(year_month_day(dia).day());
        cuando = str(hablado::EL) + str(hablado::DIAS_SEMANA[weekday(dia).c_encoding()]) + ' ' +
                 std::to_string(d);
    }
    return cuando + str(a_las) + hora_y_minutos(momento);
}

std::string fmt_importe(std::int64_t menor, int decimales, std::string_view moneda) {
    // The number of minor units in a major one: 2 decimals give 100, none gives 1. Past 18
    // decimals it would not fit in 64 bits.
    std::int64_t escala = 1;
    for (int i = 0; i < decimales; ++i)
        escala *= 10;
    const std::string entero = std::to_string(menor / escala);
    std::string r;
    // Four digits stay together; from five on, groups of three.
    for (std::size_t i = 0; i < entero.size(); ++i) {
        const std::size_t quedan = entero.size() - i;
        // In "12345" three digits remain at the 3, so the separator goes before it.
        if (i > 0 && entero.size() > 4 && quedan % 3 == 0)
            r += textos::PUNTO_MILES;
        r += entero[i];
    }
    if (decimales > 0) {
        // Adding escala keeps the leading zeros: 10605 with 2 decimals leaves 5, which becomes 105
        // and then "05".
        const std::string fraccion = std::to_string(menor % escala + escala).substr(1);
        r += textos::COMA_DECIMAL + fraccion;
    }
    return r + ' ' + std::string(moneda);
}

Color apagar(Color c) {
    const auto medio = [](std::uint8_t a, std::uint8_t b) {
        // The sum is made as int, so two bytes can't overflow before the halving: 200 and 100 give
        // 150.
        return static_cast<std::uint8_t>((a + b) / 2);
    };
    return {medio(c.r, TRACK.r), medio(c.g, TRACK.g), medio(c.b, TRACK.b)};
}

} // namespace tessaro
