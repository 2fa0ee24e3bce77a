#pragma once

// The few operating-system pieces, Qt-free, with a POSIX and a Win32 form side by side.
// Paths are UTF-8 text inside the program.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaro::plataforma {

inline constexpr std::uint16_t PUERTO_CANDADO = 50573;

// Binds an IPv4 stream socket to 127.0.0.1:puerto and keeps it for the life of the
// process, never inherited by children. False when the bind is refused for any reason.
bool tomar_candado(std::uint16_t puerto = PUERTO_CANDADO);

// Runs `linea` through the system shell, output and errors to the null device, standard
// input inherited. Its exit status, or no value on time-out (the whole tree is killed)
// or when it cannot be started.
std::optional<int> ejecutar(const std::string& linea, std::chrono::milliseconds limite);

// The user's home (profile) folder.
std::string carpeta_personal();

// The folder that holds the running program's own file.
std::string carpeta_programa();

// Hands the memory that freed blocks still hold back to the system, where the C library
// keeps it (glibc keeps what each short-lived thread freed in an arena of its own).
void devolver_memoria();

} // namespace tessaro::plataforma
