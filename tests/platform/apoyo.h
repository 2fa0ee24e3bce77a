#pragma once

// What the platform tests and their helper process share. Paths travel as UTF-8 text.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace apoyo {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr const char* EXE = ".exe";
inline constexpr char SEPARADOR_PATH = ';';
#else
inline constexpr const char* EXE = "";
inline constexpr char SEPARADOR_PATH = ':';
#endif

// The helper program, built beside the tests.
inline const std::string AYUDANTE = std::string("ayudante_plataforma") + EXE;

inline fs::path ruta(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string texto(const fs::path& p) {
    auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

void escribir(const fs::path& archivo, const std::string& contenido);
std::string leer(const fs::path& archivo);
// Adds `linea` and an end of line to the file.
void anadir(const fs::path& archivo, const std::string& linea);
bool esperar_archivo(const fs::path& archivo, std::chrono::milliseconds limite);

// A lock name of the test's own, which no card and no other test uses.
std::string nombre_libre();

// Opens something that a careless child start would inherit, and returns the helper's
// arguments that name it.
std::vector<std::string> abrir_heredable();

std::optional<std::string> variable(const std::string& nombre);

#ifdef _WIN32
// Not empty, and valid UTF-8 throughout.
bool utf8_valido(const std::string& texto);
#endif
void poner_variable(const std::string& nombre, const std::optional<std::string>& valor);

} // namespace apoyo
