#include "platform/apoyo.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace apoyo {

// Replaces earlier contents. The temporary stream closes the file at the end of the statement, and
// binary mode keeps line ends as given.
void escribir(const fs::path& archivo, const std::string& contenido) {
    std::ofstream(archivo, std::ios::binary) << contenido;
}

// A missing file reads as an empty string, just like an empty one.
std::string leer(const fs::path& archivo) {
    std::ifstream f(archivo, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void anadir(const fs::path& archivo, const std::string& linea) {
    std::ofstream(archivo, std::ios::binary | std::ios::app) << linea << '\n';
}

std::string nombre_libre() {
    return "tessaro-prueba-" + std::to_string(std::random_device{}());
}

bool esperar_archivo(const fs::path& archivo, std::chrono::milliseconds limite) {
    auto hasta = std::chrono::steady_clock::now() + limite;
    while (!fs::exists(archivo)) {
        if (std::chrono::steady_clock::now() > hasta)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

#ifdef _WIN32

// A named event: the child tells our object from an unrelated handle of the same value.
std::vector<std::string> abrir_heredable() {
    SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
    std::random_device azar;
    std::string nombre = "tessaro-prueba-" + std::to_string(azar());
    HANDLE h = CreateEventA(&heredable, TRUE, FALSE, nombre.c_str());
    return {std::to_string(reinterpret_cast<std::uintptr_t>(h)), nombre};
}

std::optional<std::string> variable(const std::string& nombre) {
    std::wstring n = ruta(nombre).wstring();
    // Without a buffer the size includes the terminator: "si" gives 3, then the second call
    // returns 2 and `resize` drops it. An empty value gives 1, so it is told apart from an unset
    // one.
    DWORD tam = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (tam == 0)
        return {};
    std::wstring valor(tam, L'\0');
    valor.resize(GetEnvironmentVariableW(n.c_str(), valor.data(), tam));
    return texto(fs::path(valor));
}

bool utf8_valido(const std::string& texto) {
    // With no output buffer this just counts; invalid bytes or a length of zero make it return 0.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(),
                               static_cast<int>(texto.size()), nullptr, 0) > 0;
}

// In both copies, the system's and the C runtime's, as a launcher's variable would be.
void poner_variable(const std::string& nombre, const std::optional<std::string>& valor) {
    std::wstring n = ruta(nombre).wstring();
    std::wstring v = valor ? ruta(*valor).wstring() : std::wstring();
    _wputenv((n + L"=" + v).c_str());
    // `_wputenv` removes a variable given an empty value, so this call must come second to keep it
    // set but empty in the system's copy. Null deletes it.
    SetEnvironmentVariableW(n.c_str(), valor ? v.c_str() : nullptr);
}

#else

// Deliberately without close-on-exec.
std::vector<std::string> abrir_heredable() {
    return {std::to_string(open("/dev/null", O_RDONLY))};
}

std::optional<std::string> variable(const std::string& nombre) {
    const char* valor = std::getenv(nombre.c_str());
    return valor ? std::optional<std::string>(valor) : std::nullopt;
}

void poner_variable(const std::string& nombre, const std::optional<std::string>& valor) {
    // An empty `valor` still sets the variable; nullopt removes it.
    if (valor)
        setenv(nombre.c_str(), valor->c_str(), 1);
    else
        unsetenv(nombre.c_str());
}

#endif

} // namespace apoyo
