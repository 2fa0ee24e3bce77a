#include "usage/barras.h"

namespace tessaro {

std::vector<Barra> extraer_barras(const nlohmann::json&, Reloj::time_point) {
    return {};
}
std::string fmt_reset(const nlohmann::json&, Reloj::time_point) {
    return {};
}
std::optional<Reloj::time_point> parse_iso(const nlohmann::json&) {
    return {};
}
Color color_pct(double) {
    return NARANJA;
}

} // namespace tessaro
