#pragma once

#include "cycle/estado.h"
#include "theme.h"

#include <cstdint>
#include <string>

namespace tessaro {

inline constexpr int TOPE_ESPERA = 300;
inline constexpr int MAX_AUTO_RENOVACIONES = 2;
inline constexpr const char* MSG_RENOVANDO = "Renovando token, espera...";
inline constexpr const char* MSG_NO_RENOVADO = "No se pudo renovar. Abre Claude Code.";

// Seconds to wait after `fallos` failures in a row: doubling from REFRESH_SEGUNDOS, capped.
int espera_tras_fallos(std::uint64_t fallos);

// Text and colours of the TOKEN button for a state.
struct Aspecto {
    std::string texto;
    Color fondo;
    Color letra;
    friend bool operator==(const Aspecto&, const Aspecto&) = default;
};
Aspecto aspecto_token(const Estado& estado);

} // namespace tessaro
