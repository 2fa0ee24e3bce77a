#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessaro {

inline constexpr std::size_t LARGO_DESCRIPCION = 40;
inline constexpr std::string_view BOM_UTF8 = "\xEF\xBB\xBF";
// Far above any real answer or credentials file: a longer text is refused, not held.
inline constexpr std::size_t TOPE_MIB = 1;
inline constexpr std::size_t TOPE_BYTES = TOPE_MIB << 20;
// How a refusal names the cap: "larger than 1 MiB".
std::string mas_que_el_tope();

// Absent (discarded), null, false, zero, an empty text, array or object.
bool vacio(const nlohmann::json& valor);

// The 1-based position where the first invalid UTF-8 sequence starts, or no value.
std::optional<std::size_t> utf8_invalido(std::string_view texto);

// The first `largo` code points of a valid UTF-8 text, never splitting a sequence.
std::string cortar(std::string_view texto, std::size_t largo = LARGO_DESCRIPCION);

// A file system path from a UTF-8 text, so that non-ASCII names work on every system.
std::filesystem::path ruta_utf8(const std::string& ruta);
std::string texto_utf8(const std::filesystem::path& ruta);

// A UTF-8 JSON text without byte-order mark, at most PROFUNDIDAD_JSON levels deep, parsed; or
// what is wrong with it and where, in a few words ("invalid JSON at byte 12").
inline constexpr int PROFUNDIDAD_JSON = 64;
std::variant<nlohmann::json, std::string> leer_json(const std::string& texto);

} // namespace tessaro
