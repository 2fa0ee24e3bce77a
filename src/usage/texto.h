#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

inline constexpr std::size_t LARGO_DESCRIPCION = 40;
inline constexpr std::string_view BOM_UTF8 = "\xEF\xBB\xBF";

// Absent (discarded), null, false, zero, an empty text, array or object.
bool vacio(const nlohmann::json& valor);

// The 1-based position where the first invalid UTF-8 sequence starts, or no value.
std::optional<std::size_t> utf8_invalido(std::string_view texto);

// The first `largo` code points of a valid UTF-8 text, never splitting a sequence.
std::string cortar(std::string_view texto, std::size_t largo = LARGO_DESCRIPCION);

// A file system path from a UTF-8 text, so that non-ASCII names work on every system.
std::filesystem::path ruta_utf8(const std::string& ruta);
std::string texto_utf8(const std::filesystem::path& ruta);

// Why a text is not JSON, in words whose first part says what and where.
std::string por_que_no_es_json(const nlohmann::json::exception& e, std::size_t largo);

} // namespace tessaro
