#pragma once

#include "textos.h"
#include "usage/barras.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tessaro {

// The card's run-time state: plain data, owned by the UI thread and changed only by the cycle.
struct Estado {
    std::optional<nlohmann::json> usage;
    std::optional<std::string> error; // the last failure's message
    // The renewal's progress note stands in the failure's place until something newer happens.
    bool nota_renovando = false;
    bool cargando = false;
    int segundos_para_refrescar = 0;
    std::string ultima_actualizacion{textos::HORA_VACIA};
    std::optional<Reloj::time_point> datos_de; // the last success, on the wall clock
    std::optional<std::size_t> _alto_para;     // the rows the card's height was last set for
    std::uint64_t fallos = 0;
    bool renovando = false;
    int auto_intentos = 0;
    bool error_token = false;
    // The wall clock at the last step: a step that finds it far ahead follows a sleep.
    std::optional<Reloj::time_point> ultimo_paso;
    std::optional<Reloj::time_point> despertar; // the last wake
    int reintentos_despertar = 0;               // quick retries since it
    // A wait that the service asked for ends here, in real time.
    std::optional<Reloj::time_point> no_antes_de;
    // After a rate limit, successes are followed by the longer interval until then.
    std::optional<Reloj::time_point> lento_hasta;
    // No automatic renewal before then, on the wall clock.
    std::optional<Reloj::time_point> renovar_no_antes_de;
    std::optional<Reloj::time_point> ultima_renovacion; // its start, on the wall clock

    friend bool operator==(const Estado&, const Estado&) = default;
};

} // namespace tessaro
