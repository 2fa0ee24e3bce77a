/*
 * Gives the card its fixed look: width and corner radius, font families with a fallback for each,
 * and a palette of opaque RGB values that carry no alpha.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace tessaro {

// Compared by value, so two names with the same three bytes are equal.
struct Color {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(Color, Color) = default;
};

inline constexpr int ANCHO = 360;
inline constexpr int RADIO = 18;

inline constexpr std::string_view FUENTE_UI = "Segoe UI";
inline constexpr std::string_view FUENTE_UI_ALTERNA = "Arial";
inline constexpr std::string_view FUENTE_MONO = "Consolas";
inline constexpr std::string_view FUENTE_MONO_ALTERNA = "Courier";

inline constexpr Color TRANSP{0x01, 0x02, 0x03};
// CARD and NAVY hold the same bytes but are separate constants: changing one leaves the other as
// it was.
inline constexpr Color CARD{0x0C, 0x21, 0x38};
inline constexpr Color NAVY{0x0C, 0x21, 0x38};
inline constexpr Color PANEL{0x10, 0x2A, 0x47};
inline constexpr Color NARANJA{0xF1, 0x8B, 0x1E};
inline constexpr Color AMBAR{0xF2, 0xA9, 0x3B};
inline constexpr Color ROJO{0xE0, 0x53, 0x3D};
inline constexpr Color VERDE{0x3F, 0xB3, 0x7F};
inline constexpr Color GRIS{0x7D, 0x8A, 0x9A};
inline constexpr Color GRIS2{0x54, 0x65, 0x7A};
inline constexpr Color BLANCO{0xE8, 0xEE, 0xF5};
inline constexpr Color TRACK{0x16, 0x31, 0x4E};

} // namespace tessaro
