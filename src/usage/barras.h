#pragma once

#include "textos.h"
#include "theme.h"

#include <array>
#include <chrono>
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
std::optional<Reloj::time_point> parse_iso(const nlohmann::json& iso_str);
Color color_pct(double pct);

} // namespace tessaro
