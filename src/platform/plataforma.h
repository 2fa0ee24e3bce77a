#pragma once

// The few operating-system pieces, Qt-free, with a POSIX and a Win32 form side by side.
// Paths are UTF-8 text inside the program.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tessaro::plataforma {

// The one-copy lock's name: one card at a time on the machine, whatever its user, as when the
// lock was a loopback port. On Linux an abstract socket (one namespace for each network
// namespace, as the ports), on Windows a mutex and an event in the global namespace. No
// connection can hold either, as a program's outgoing connection can hold any port that the
// system hands out for its own end, and does for a minute after it closes.
inline constexpr const char* NOMBRE_CANDADO = "tessaro-tarjeta";

// Called first thing, before any thread exists, to undo what a launcher may have left: an
// ignored SIGCHLD (finished children would vanish before they are waited for) and a
// default SIGPIPE (a broken connection would end the program) on POSIX, and one malloc
// arena for all threads with glibc; everywhere, an SSLKEYLOGFILE, which would have the TLS
// library write the session keys to that file.
void preparar_proceso();

enum class Candado {
    tomado,  // held for the life of the process
    en_uso,  // another process holds it
    fallido, // refused for another reason, such as a process out of descriptors
};

// Takes the lock named `nombre` and keeps it for the life of the process, never inherited by
// children; the system frees it when the process ends, however it ends. It is also where a
// second copy knocks to have the running card show itself.
Candado tomar_candado(const std::string& nombre = NOMBRE_CANDADO);

// What the event loop watches for a knock, -1 without the lock: the lock's listening socket
// on POSIX, the event that a knock sets on Windows.
std::intptr_t aviso_candado();

// Drops the knocks waiting on the lock, unread; true when there was one.
bool atender_candado();

// From a second copy: knocks on the lock's holder. False when nothing took the knock: the
// name is held by something that is no card. On Windows it first lets any process take the
// foreground, which the copy that was started from a shortcut may give away and the running
// card needs.
bool llamar_candado(const std::string& nombre = NOMBRE_CANDADO);

// A variable set in a command's environment, over ours.
struct Variable {
    std::string nombre;
    std::string valor;
};

// Runs the program `orden[0]`, a full path, with the rest of `orden` as its arguments, without
// a shell (on Windows a batch file goes through cmd.exe: linea_windows.h). Input from the null
// device, errors to it, and output too unless `salida` is given: then the first 64 KB of it go
// there. Our environment with `mas` on top. Its exit status, or no value on time-out or when
// it cannot be started. At the time-out the whole tree is asked to end (POSIX: SIGTERM to its
// process group) and killed `gracia` later if it is still there; a Windows job has no gentle
// form, it is killed.
std::optional<int> ejecutar(const std::vector<std::string>& orden, std::chrono::milliseconds limite,
                            const std::vector<Variable>& mas = {},
                            std::chrono::milliseconds gracia = std::chrono::seconds(5),
                            std::string* salida = nullptr);

// Whether `ruta` names a file that ejecutar can start.
bool es_programa(const std::string& ruta);

// What the system says of an error, as UTF-8 text in one line.
std::string texto_error(const std::error_code& ec);

// The user's home (profile) folder.
std::string carpeta_personal();

// An environment variable's value as UTF-8 text; empty when it is unset.
std::string variable_entorno(const char* nombre);

// The folder that holds the running program's own file.
std::string carpeta_programa();

// Hands the memory that freed blocks still hold back to the system, where the C library
// keeps it (glibc keeps what each short-lived thread freed in an arena of its own).
void devolver_memoria();

// How far the local wall clock is ahead of UTC at `momento`; zero where the system cannot say.
std::chrono::seconds desfase_local(std::chrono::system_clock::time_point momento);

#if !defined(_WIN32)
// What loading a shared library, or looking a function up in it, gave: the address, or null
// and the loader's words for why.
template <typename T> struct Cargado {
    T direccion = nullptr;
    std::string error;
};
using Funcion = void (*)();

// Loads a shared library for the life of the process, its symbols bound at once.
Cargado<void*> cargar_biblioteca(const char* nombre);
// A function of a library that cargar_biblioteca loaded.
Cargado<Funcion> buscar_funcion(void* biblioteca, const char* nombre);
#endif

} // namespace tessaro::plataforma
