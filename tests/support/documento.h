#pragma once

#include <nlohmann/json.hpp>

namespace tessaro {

// A usage document with the first `ventanas` windows, 10 %, 20 %... used, far from reset.
inline nlohmann::json documento(int ventanas) {
    static const char* nombres[] = {"five_hour", "seven_day", "seven_day_sonnet", "seven_day_opus"};
    nlohmann::json d = nlohmann::json::object();
    for (int i = 0; i < ventanas; ++i)
        d[nombres[i]] = {{"utilization", 10 * (i + 1)}, {"resets_at", "2099-01-01T00:00:00Z"}};
    return d;
}

} // namespace tessaro
