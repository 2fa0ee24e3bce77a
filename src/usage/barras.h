#pragma once

#include <array>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

using Reloj = std::chrono::system_clock;

// The limits that the service reports, in bar order; `semanal_modelo` is a weekly limit on one
// model that only the `limits` list names, after the named windows.
enum class Limite { sesion, semanal_todos, semanal_sonnet, semanal_opus, semanal_modelo };

// The usage windows; `siempre` ones give a bar even when missing, but not when stated as null;
// the optional ones only when not missing, and stand for the model that `limits` may name again.
struct VentanaUso {
    std::string_view nombre;
    Limite limite;
    bool siempre;
    std::string_view modelo;
};
inline constexpr std::array<VentanaUso, 4> VENTANAS{
    {{"five_hour", Limite::sesion, true, ""},
     {"seven_day", Limite::semanal_todos, true, ""},
     {"seven_day_sonnet", Limite::semanal_sonnet, false, "Sonnet"},
     {"seven_day_opus", Limite::semanal_opus, false, "Opus"}}};

// How long a limit's window runs, reset to reset.
constexpr std::chrono::hours largo_ventana(Limite limite) {
    return limite == Limite::sesion ? std::chrono::hours(5) : std::chrono::hours(7 * 24);
}

// One limit as the service states it: how much is used and when it resets.
struct Barra {
    Limite limite = Limite::sesion;
    double pct = 0;
    std::optional<Reloj::time_point> reinicio; // no value when the time cannot be read
    std::string modelo; // the model's name as the service gives it, for `semanal_modelo`
    friend bool operator==(const Barra&, const Barra&) = default;
};

// The card's room, and how much of the `limits` list is looked at: entries past the first
// ENTRADAS_LIMITES and model names longer than LARGO_MODELO bytes are skipped unread.
inline constexpr std::size_t MAX_BARRAS = 4;
inline constexpr std::size_t ENTRADAS_LIMITES = 64;
inline constexpr std::size_t LARGO_MODELO = 64;

std::vector<Barra> extraer_barras(const nlohmann::json& usage);
// Whether an object holds any member that the card reads (a window, `limits`, either shape of
// extra usage), null included: one without any names no figure, and 0 % would be made up.
bool con_datos_de_uso(const nlohmann::json& usage);
// Two model names alike but for the case of ASCII letters.
bool mismo_modelo(std::string_view a, std::string_view b);
// A reset time longer than this names no moment, without being looked at.
inline constexpr std::size_t LARGO_ISO = 64;
std::optional<Reloj::time_point> parse_iso(const nlohmann::json& iso_str);

// `dia` at `hora` with the UTC offset `desfase`, on a clock that counts in `Unidad`; no value
// when that clock cannot hold the moment. Clocks count in different units on each compiler.
template <class Unidad>
std::optional<std::chrono::sys_time<Unidad>>
en_reloj(std::chrono::sys_days dia, std::chrono::nanoseconds hora, std::chrono::minutes desfase) {
    using namespace std::chrono;
    using limites = std::numeric_limits<typename Unidad::rep>;
    const auto dias = dia.time_since_epoch().count();
    // Two days short of the end leave room for the time of day and any offset.
    const auto tope = duration_cast<days>(Unidad(limites::max())).count() - 2;
    if (dias > tope || dias < -tope)
        return std::nullopt;
    // Summed in the clock's own unit: the day alone may already exceed what nanoseconds hold.
    return sys_time<Unidad>(duration_cast<Unidad>(dia.time_since_epoch()) + floor<Unidad>(hora) -
                            desfase);
}

} // namespace tessaro
