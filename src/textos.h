#pragma once

// Every text that the card shows, in one place. Spanish without accents, spaces included.

#include <string_view>

namespace tessaro::textos {

// Failures of a query.
inline constexpr std::string_view SIN_TOKEN = "Sin token. Inicia sesion en Claude Code.";
inline constexpr std::string_view TOKEN_VENCIDO = "Token vencido. Toca el boton TOKEN.";
inline constexpr std::string_view RATE_LIMIT = "Rate limit (429). Espera 1-2 min.";
// A longer wait that the service asked for: "Rate limit (429). Espera 30 min."
inline constexpr std::string_view RATE_LIMIT_ESPERA = "Rate limit (429). Espera ";
inline constexpr std::string_view MIN_PUNTO = " min.";
inline constexpr std::string_view SIN_PERMISO = "Token sin permiso de uso (403)";
inline constexpr std::string_view SIN_CONEXION = "Sin conexion a internet.";
inline constexpr std::string_view HTTP = "HTTP ";
inline constexpr std::string_view SIN_DATOS = "Respuesta sin datos de uso";

// The renewal's progress and failure.
inline constexpr std::string_view RENOVANDO = "Renovando token, espera...";
inline constexpr std::string_view NO_RENOVADO = "No se pudo renovar. Abre Claude Code.";

// Header, message, footer.
inline constexpr std::string_view TITULO = "TESSARO";
inline constexpr std::string_view VIVO = "EN VIVO";
inline constexpr std::string_view ESTADO_RENOVANDO = "RENOVANDO TOKEN";
inline constexpr std::string_view CARGANDO = "cargando...";
inline constexpr std::string_view ESTADO_ERROR = "error";
inline constexpr std::string_view CONECTANDO = "Conectando...";
inline constexpr std::string_view ACTUALIZADO = "act. ";
inline constexpr std::string_view AVISO = "⚠ ";
inline constexpr std::string_view PROXIMA = "↻ ";
inline constexpr std::string_view CREDITO = "Tessaro - ORV";
inline constexpr std::string_view HORA_VACIA = "--:--";
inline constexpr std::string_view VENTANA = "Tessaro - ORV"; // the window title

// Bars and countdowns.
inline constexpr std::string_view SESION = "SESION (5H)";
inline constexpr std::string_view SEMANAL_TODOS = "SEMANAL - TODOS";
inline constexpr std::string_view SEMANAL_SONNET = "SEMANAL - SONNET";
inline constexpr std::string_view SEMANAL_OPUS = "SEMANAL - OPUS";
inline constexpr std::string_view SEMANAL_MODELO = "SEMANAL - "; // then the model, in capitals
inline constexpr std::string_view REINICIA_YA = "reinicia ya";
inline constexpr std::string_view HORAS = "h ";
inline constexpr std::string_view MINUTOS = "min";
inline constexpr std::string_view SEGUNDOS = "s";
// When a limit runs out at its figure's rate, left of its countdown: "se agota 16:20" today,
// "se agota mar 08:40" on another day.
inline constexpr std::string_view SE_AGOTA = "se agota ";
inline constexpr std::string_view DIAS_CORTOS[] = {"dom", "lun", "mar", "mie", "jue", "vie", "sab"};
// Where the bars go, for an account without any limit.
inline constexpr std::string_view SIN_LIMITES = "Sin limites de uso en esta cuenta";

// Paid usage past the limits: "106,31 USD de 200,00 USD", "106,31 USD, sin tope mensual".
inline constexpr std::string_view USO_EXTRA = "USO EXTRA";
inline constexpr std::string_view DE = " de ";
inline constexpr std::string_view SIN_TOPE = ", sin tope mensual";
inline constexpr char COMA_DECIMAL = ',';
inline constexpr char PUNTO_MILES = '.';

// The controls.
inline constexpr std::string_view CERRAR = "\u2715";
inline constexpr std::string_view REFRESCAR = "\u21BB";
inline constexpr std::string_view TOKEN = " TOKEN ";
inline constexpr std::string_view TOKEN_RENOVANDO = " ... ";
inline constexpr std::string_view ENCIMA = " ENCIMA ";
inline constexpr std::string_view DETRAS = " DETRAS ";

// What a screen reader says: spoken Spanish, accents allowed.
namespace hablado {
inline constexpr std::string_view SESION = "Sesión de 5 horas";
inline constexpr std::string_view SEMANAL_TODOS = "Semanal, todos los modelos";
inline constexpr std::string_view SEMANAL_SONNET = "Semanal, Sonnet";
inline constexpr std::string_view SEMANAL_OPUS = "Semanal, Opus";
inline constexpr std::string_view SEMANAL_MODELO = "Semanal, "; // then the model's name
inline constexpr std::string_view REINICIA_EN = "se reinicia en ";
inline constexpr std::string_view REINICIA_YA = "se reinicia ya";
inline constexpr std::string_view MENOS_DE_UN_MINUTO = "menos de un minuto";
inline constexpr std::string_view HORA = " hora";
inline constexpr std::string_view HORAS = " horas";
inline constexpr std::string_view MINUTO = " minuto";
inline constexpr std::string_view MINUTOS = " minutos";
inline constexpr std::string_view Y = " y ";
inline constexpr std::string_view VIVO = "En vivo";
inline constexpr std::string_view RENOVANDO = "Renovando token";
inline constexpr std::string_view CARGANDO = "Cargando";
inline constexpr std::string_view ACTUALIZADO = "Actualizado a las ";
inline constexpr std::string_view SIN_ACTUALIZAR = "Sin datos todavía";
inline constexpr std::string_view PROXIMA = "Próxima consulta en ";
inline constexpr std::string_view SEGUNDO = " segundo";
inline constexpr std::string_view SEGUNDOS = " segundos";
inline constexpr std::string_view CERRAR = "Cerrar";
inline constexpr std::string_view REFRESCAR = "Actualizar ahora";
inline constexpr std::string_view TOKEN = "Renovar token";
inline constexpr std::string_view TOKEN_RENOVANDO = "Renovando token";
inline constexpr std::string_view ENCIMA = "Mantener encima";
inline constexpr std::string_view POR_CIENTO = " por ciento";
inline constexpr std::string_view DIA = " día";
inline constexpr std::string_view DIAS = " días";
inline constexpr std::string_view USO_EXTRA = "Uso extra";
// The figures shown come from an old answer: "datos de hace 12 minutos".
inline constexpr std::string_view DATOS_DE_HACE = ", datos de hace ";
// A reset's local day and time, also in the row's tooltip: "hoy a las 18:42",
// "el viernes 19 a las 14:00".
inline constexpr std::string_view SE_REINICIA = "Se reinicia ";
inline constexpr std::string_view HOY = "hoy";
inline constexpr std::string_view MANANA = "mañana";
inline constexpr std::string_view EL = "el ";
inline constexpr std::string_view A_LAS = " a las ";
inline constexpr std::string_view DIAS_SEMANA[] = {"domingo", "lunes",   "martes", "miércoles",
                                                   "jueves",  "viernes", "sábado"};
// How the figure stands against the share of the window that has passed.
inline constexpr std::string_view PUNTO = " punto";
inline constexpr std::string_view PUNTOS = " puntos";
inline constexpr std::string_view POR_ENCIMA = " por encima del ritmo";
inline constexpr std::string_view POR_DEBAJO = " por debajo del ritmo";
inline constexpr std::string_view AL_RITMO = "al ritmo";
// When the figure would reach 100 % at its average rate since the window began: "a este ritmo
// se agota hoy hacia las 16:20".
inline constexpr std::string_view SE_AGOTA = "a este ritmo se agota ";
inline constexpr std::string_view HACIA_LAS = " hacia las ";
inline constexpr std::string_view LLEGA = "a este ritmo llega al reinicio";
inline constexpr std::string_view AGOTADO = "agotado hasta el reinicio";
// An announcement: "Sesión de 5 horas al 91%".
inline constexpr std::string_view AL = " al ";
} // namespace hablado

// Said on the console, where there is no card to show it.
inline constexpr std::string_view SIN_ESCRITORIO =
    "tessaro: the card needs a desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)\n";
inline constexpr std::string_view CANDADO_AJENO =
    "tessaro: cannot start: a program that is not a card holds the card's one-copy lock\n";

} // namespace tessaro::textos
