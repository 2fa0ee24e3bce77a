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

// The limits that the service reports, in bar order.
enum class Limite { sesion, semanal_todos, semanal_sonnet, semanal_opus };

// The usage windows; the optional ones give a bar only when not missing.
struct VentanaUso {
    std::string_view nombre;
    Limite limite;
    bool siempre;
};
inline constexpr std::array<VentanaUso, 4> VENTANAS{
    {{"five_hour", Limite::sesion, true},
     {"seven_day", Limite::semanal_todos, true},
     {"seven_day_sonnet", Limite::semanal_sonnet, false},
     {"seven_day_opus", Limite::semanal_opus, false}}};

// One limit as the service states it: how much is used and when it resets.
struct Barra {
    Limite limite = Limite::sesion;
    double pct = 0;
    std::optional<Reloj::time_point> reinicio; // no value when the time cannot be read
    friend bool operator==(const Barra&, const Barra&) = default;
};

std::vector<Barra> extraer_barras(const nlohmann::json& usage);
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
