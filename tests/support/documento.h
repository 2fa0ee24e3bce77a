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

// The same with paid extra usage on, 46,31 USD of 200,00 USD: one row more.
inline nlohmann::json con_extra(nlohmann::json d) {
    d["extra_usage"] = {{"is_enabled", true},
                        {"monthly_limit", 20000},
                        {"used_credits", 4631},
                        {"currency", "USD"},
                        {"decimal_places", 2}};
    return d;
}

// As a Team account answers: every window null, and only the extra usage on, 13,09 USD of
// 20.000,00 USD.
inline nlohmann::json documento_equipo() {
    return {{"five_hour", nullptr},
            {"seven_day", nullptr},
            {"seven_day_sonnet", nullptr},
            {"seven_day_opus", nullptr},
            {"seven_day_oauth_apps", nullptr},
            {"extra_usage",
             {{"is_enabled", true},
              {"monthly_limit", 2000000},
              {"used_credits", 1309.0},
              {"utilization", 0.06545},
              {"currency", "USD"},
              {"decimal_places", 2}}}};
}

} // namespace tessaro
