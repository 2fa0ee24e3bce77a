#pragma once

#include "theme.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {

using Reloj = std::chrono::system_clock;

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
