#pragma once

// What the card says, decided in one place: the canvas draws it, the controls wear it and a
// screen reader reads it. Plain data from plain data; no window is needed to make it.

#include "cycle/estado.h"
#include "platform/plataforma.h"
#include "textos.h"
#include "theme.h"
#include "usage/barras.h"
#include "usage/extra.h"

#include <optional>
#include <string>
#include <vector>

namespace tessaro {

// Text and colours of a control.
struct Aspecto {
    std::string texto;
    Color fondo;
    Color letra;
    friend bool operator==(const Aspecto&, const Aspecto&) = default;
};

enum class Control { ninguno, pin, token, refrescar, cerrar };

// The window's own facts, which the cycle does not know.
struct EstadoVentana {
    bool encima = true;
    bool rounded = false;                 // the corners can be transparent
    Control resaltado = Control::ninguno; // the control that shows its hover look
    friend bool operator==(const EstadoVentana&, const EstadoVentana&) = default;
};

struct Estatus {
    bool punto = false;
    std::string texto;
    Color color;
    bool negrita = false;
    std::string hablado;
    friend bool operator==(const Estatus&, const Estatus&) = default;
};

// A row: a limit, or the extra usage after them.
struct BarraVista {
    std::string etiqueta;
    std::string nombre;    // spoken
    double pct = 0;        // as the service gave it
    double valor = 0;      // the whole percentage shown
    std::string pct_texto; // none drawn when empty
    double relleno = 0;    // the filled fraction of the track
    Color color;           // of the figure and the fill, muted while the figures are old
    // The line below the bar: the countdown, or the extra usage's amounts; none when empty.
    std::string reinicio;
    std::string descripcion; // spoken: when it resets and how it stands against the pace
    std::string detalle;     // the tooltip: the same, as a note to read
    // The share of the window that has passed, where the pace mark stands.
    std::optional<double> ritmo;
    bool extra = false;
    // When it runs out at the figure's rate, left of the countdown: the full form first, then
    // shorter ones for a line that has no room for it; none when empty.
    std::vector<std::string> agota;
    Color agota_color = AMBAR; // muted with the figures
    // Whether it has a figure at all: an uncapped extra usage has only its amount.
    bool con_cifra() const { return !pct_texto.empty(); }
    friend bool operator==(const BarraVista&, const BarraVista&) = default;
};

struct Boton {
    Aspecto aspecto;
    std::string nombre;          // spoken
    std::optional<bool> marcado; // for a control that stays on or off
    friend bool operator==(const Boton&, const Boton&) = default;
};

struct Vista {
    std::string titulo;
    Estatus estatus;
    std::optional<std::string> mensaje; // centred in the card while there is no row to show
    std::vector<BarraVista> barras;
    std::string actualizado;
    Color actualizado_color;
    std::string actualizado_hablado;
    std::string proxima;
    std::string proxima_hablado;
    std::string credito;
    Boton pin, token, refrescar, cerrar; // in the order they are drawn, left to right
    bool rounded = false;
    bool fallo = false;   // the last query failed
    bool apagado = false; // the figures come from an old answer and are drawn muted
    friend bool operator==(const Vista&, const Vista&) = default;
};

// Figures older than this, kept after failures, are drawn muted.
inline constexpr std::chrono::minutes VIEJOS{10};

// How far the local wall clock is ahead of UTC at a moment.
using Desfase = std::chrono::seconds (*)(Reloj::time_point);

Vista vista(const Estado& estado, const EstadoVentana& ventana,
            Reloj::time_point ahora = Reloj::now(), Desfase desfase = plataforma::desfase_local);

Boton boton_token(const Estado& estado, const EstadoVentana& ventana);
Boton boton_pin(const EstadoVentana& ventana);

Color color_pct(double pct);
// A percentage as the card writes it: whole, ties to the even neighbour, never "-0".
std::string texto_pct(double pct);
// Time left until `reinicio`: "3h 24min", "59min", "reinicia ya"; empty without a moment.
std::string fmt_reset(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora);
// The same, spoken: "se reinicia en 3 horas y 24 minutos", "en 2 días y 21 horas".
std::string fmt_reset_hablado(std::optional<Reloj::time_point> reinicio, Reloj::time_point ahora);
// A local moment's day and time seen from another: "hoy a las 18:42", "mañana a las 09:30",
// "el viernes 19 a las 14:00"; `a_las` joins the two.
std::string fmt_cuando(std::chrono::local_seconds momento, std::chrono::local_seconds ahora,
                       std::string_view a_las = textos::hablado::A_LAS);
// Before this part of its window has passed (one in ten), a limit's rate says nothing of when
// it runs out.
inline constexpr std::int64_t AGOTA_DESDE = 10;
// Now, and when the figures on the card were read: the rate is the figure's over the time
// passed when it was read, so the moment it gives stays put until the next figures.
struct Momentos {
    Reloj::time_point ahora;
    Reloj::time_point medido;
};
// When a limit runs out at its average rate since its window began, against its reset: "a
// este ritmo se agota hoy hacia las 16:20", "a este ritmo llega al reinicio", "agotado hasta
// el reinicio"; empty while too early to tell or nothing is used.
std::string fmt_agota(double pct, Reloj::time_point reinicio, Limite limite, Momentos m,
                      Desfase desfase);
// The same for the card, only when it runs out before the reset: "se agota 16:20" today, "se
// agota mar 08:40" on another day, then without the words; empty otherwise.
std::vector<std::string> fmt_agota_corto(double pct, Reloj::time_point reinicio, Limite limite,
                                         Momentos m, Desfase desfase);
// An amount in minor units: "106,31 USD", "1.234.567 JPY".
std::string fmt_importe(std::int64_t menor, int decimales, std::string_view moneda);
// A colour halfway toward the track's.
Color apagar(Color c);

} // namespace tessaro
