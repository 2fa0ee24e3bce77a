#pragma once

#include "textos.h"
#include "theme.h"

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

// The usage windows in bar order; the optional ones give a bar only when not missing.
struct VentanaUso {
    std::string_view nombre;
    std::string_view etiqueta;
    bool siempre;
};
inline constexpr std::array<VentanaUso, 4> VENTANAS{
    {{"five_hour", textos::SESION, true},
     {"seven_day", textos::SEMANAL_TODOS, true},
     {"seven_day_sonnet", textos::SEMANAL_SONNET, false},
     {"seven_day_opus", textos::SEMANAL_OPUS, false}}};

struct Barra {
    std::string etiqueta;
    double pct = 0;
    std::string reset_txt;
};

std::vector<Barra> extraer_barras(const nlohmann::json& usage,
                                  Reloj::time_point ahora = Reloj::now());
std::string fmt_reset(const nlohmann::json& iso_str, Reloj::time_point ahora = Reloj::now());
// A reset time longer than this names no moment, without being looked at.
inline constexpr std::size_t LARGO_ISO = 64;
std::optional<Reloj::time_point> parse_iso(const nlohmann::json& iso_str);
Color color_pct(double pct);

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
