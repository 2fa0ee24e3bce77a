#pragma once

// Paid usage past the limits, as the usage document states it in either of its two shapes.

#include "usage/barras.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tessaro {

// Amounts past this many minor units are no real spend: a shape we do not know.
inline constexpr std::int64_t TOPE_IMPORTE = 1'000'000'000'000'000;
inline constexpr int MAX_DECIMALES = 6;
inline constexpr int DECIMALES = 2; // when the document does not say

struct UsoExtra {
    std::int64_t usado = 0;           // in minor units
    std::optional<std::int64_t> tope; // the monthly cap; none: no cap
    int decimales = DECIMALES;        // minor units in one major unit: 10^decimales
    std::string moneda;               // three ASCII letters, as given
    friend bool operator==(const UsoExtra&, const UsoExtra&) = default;
};

// The newer `spend` when it is on and readable, else `extra_usage` when it is on and readable;
// nothing for any other shape.
std::optional<UsoExtra> extraer_extra(const nlohmann::json& usage);

// The card's rows for a document: its bars, then the extra usage, which has a row of its own.
std::size_t contar_filas(const nlohmann::json& usage);
inline constexpr std::size_t MAX_FILAS = MAX_BARRAS + 1;

} // namespace tessaro
