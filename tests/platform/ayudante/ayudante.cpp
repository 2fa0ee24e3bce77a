// A child process for the platform tests. Its first argument names what it does. Its output
// goes to the null device, so it answers through its exit status and through files.

#include "platform/apoyo.h"
#include "platform/plataforma.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
// The Windows headers need this order.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include <csignal>
#include <cstddef>
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

using namespace std::chrono_literals;
using apoyo::ruta;
using Args = std::vector<std::string>;
namespace fs = std::filesystem;
namespace plataforma = tessaro::plataforma;

#ifdef _WIN32

Args argumentos(int, char**) {
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    Args a;
    for (int i = 0; i < n; ++i)
        a.push_back(apoyo::texto(std::filesystem::path(w[i])));
    LocalFree(w);
    return a;
}

// Itself again, as a plain child: it stays in our job, as anything the renewal command
// starts would.
bool lanzar_hijo(const Args& resto) {
    wchar_t exe[MAX_PATH];
    if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0)
        return false;
    std::wstring linea = L"\"" + std::wstring(exe) + L"\"";
    for (const auto& s : resto)
        linea += L" \"" + ruta(s).wstring() + L"\"";
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool es_nulo(DWORD cual) {
    HANDLE h = GetStdHandle(cual);
    DWORD modo;
    return h && GetFileType(h) == FILE_TYPE_CHAR && !GetConsoleMode(h, &modo);
}

bool todo_nulo() {
    return es_nulo(STD_INPUT_HANDLE) && es_nulo(STD_OUTPUT_HANDLE) && es_nulo(STD_ERROR_HANDLE);
}

// The parent's handle value and the name of the object behind it. Found at run time: no
// import library of every toolchain names kernelbase.
bool nada_heredado(const Args& a) {
    using Comparar = BOOL(WINAPI*)(HANDLE, HANDLE);
    auto comparar = reinterpret_cast<Comparar>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
    auto valor = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(a.at(2))));
    HANDLE suyo = OpenEventA(SYNCHRONIZE, FALSE, a.at(3).c_str());
    bool heredado = comparar && suyo && comparar(valor, suyo);
    if (suyo)
        CloseHandle(suyo);
    return comparar && !heredado;
}

// No signal dispositions to inherit there.
bool senales_por_defecto() {
    return true;
}

// The lock's mutex, held, without the event that a knock sets.
bool ocupar_nombre(const std::string& nombre) {
    HANDLE m = CreateMutexW(nullptr, FALSE, (L"Global\\" + ruta(nombre).wstring()).c_str());
    return m && WaitForSingleObject(m, 0) == WAIT_OBJECT_0;
}

#else

Args argumentos(int argc, char** argv) {
    return Args(argv, argv + argc);
}

// Itself again, as a plain child in our process group, as anything the renewal command
// starts would be.
bool lanzar_hijo(const Args& resto) {
    Args todo = {"ayudante"};
    todo.insert(todo.end(), resto.begin(), resto.end());
    std::vector<char*> argv;
    for (const auto& s : todo)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    return posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) == 0;
}

bool todo_nulo() {
    struct stat nulo;
    if (stat("/dev/null", &nulo) != 0)
        return false;
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat este;
        if (fstat(fd, &este) != 0 || este.st_rdev != nulo.st_rdev || !S_ISCHR(este.st_mode))
            return false;
    }
    return true;
}

// Nothing open above standard error but the listing itself.
bool nada_heredado(const Args&) {
    DIR* d = opendir("/proc/self/fd");
    if (!d)
        return false;
    bool limpio = true;
    while (dirent* e = readdir(d)) {
        int fd = std::atoi(e->d_name);
        if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d))
            limpio = false;
    }
    closedir(d);
    return limpio;
}

// The lock's abstract name, bound by a socket that does not listen.
bool ocupar_nombre(const std::string& nombre) {
    sockaddr_un dir{};
    dir.sun_family = AF_UNIX;
    nombre.copy(dir.sun_path + 1, sizeof dir.sun_path - 2);
    const auto largo = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nombre.size());
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    return s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&dir), largo) == 0;
}

// An ignored signal survives exec; none should reach a command the card starts.
bool senales_por_defecto() {
    for (int senal = 1; senal < NSIG; ++senal) {
        struct sigaction accion {};
        if (sigaction(senal, nullptr, &accion) == 0 && accion.sa_handler == SIG_IGN)
            return false;
    }
    return true;
}

#endif

// candado NOMBRE LISTO FIN: takes the lock, says so, keeps it until FIN exists.
int candado(const Args& a) {
    if (plataforma::tomar_candado(a.at(2)) != plataforma::Candado::tomado)
        return 2;
    apoyo::escribir(ruta(a.at(3)), "");
    apoyo::esperar_archivo(ruta(a.at(4)), 30s);
    return 0;
}

// probar NOMBRE: 0 when the lock could be taken, 1 when it is in use, 2 for another refusal.
int probar(const Args& a) {
    return static_cast<int>(plataforma::tomar_candado(a.at(2)));
}

// llamar NOMBRE: knocks as a second copy does; 0 when the holder took the knock, else 1.
int llamar(const Args& a) {
    return plataforma::llamar_candado(a.at(2)) ? 0 : 1;
}

// ajeno NOMBRE LISTO FIN: holds the lock's name as a program that is no card might, where
// no knock reaches, says so, and keeps it until FIN exists.
int ajeno(const Args& a) {
    if (!ocupar_nombre(a.at(2)))
        return 2;
    apoyo::escribir(ruta(a.at(3)), "");
    apoyo::esperar_archivo(ruta(a.at(4)), 30s);
    return 0;
}

// arbol LISTO TARDE MS: leaves a grandchild behind that outlives a kill of its parent alone.
int arbol(const Args& a) {
    if (!lanzar_hijo({"marcar", a.at(2), a.at(3), a.at(4)}))
        return 2;
    std::this_thread::sleep_for(30s);
    return 0;
}

// marcar LISTO TARDE MS: writes LISTO at once and TARDE after MS milliseconds.
int marcar(const Args& a) {
    apoyo::escribir(ruta(a.at(2)), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a.at(4))));
    apoyo::escribir(ruta(a.at(3)), "");
    return 0;
}

// aislado [what abrir_heredable named]: input and output on the null device, nothing of the
// parent's.
int aislado(const Args& a) {
    if (!todo_nulo())
        return 3;
    return nada_heredado(a) ? 0 : 4;
}

// heredado: started as the card starts the renewal, after preparar_proceso: no file named
// for TLS keys, the rest of the environment as it was, every signal at its default.
int heredado(const Args&) {
    if (apoyo::variable("SSLKEYLOGFILE"))
        return 3;
    if (apoyo::variable("TESSARO_MARCA") != "si")
        return 4;
    return senales_por_defecto() ? 0 : 5;
}

// salir N: ends with status N.
int salir(const Args& a) {
    return std::stoi(a.at(2));
}

// carpeta ARCHIVO: writes the program folder into ARCHIVO.
int carpeta(const Args& a) {
    apoyo::escribir(ruta(a.at(2)), plataforma::carpeta_programa());
    return 0;
}

// anadidas: started with TESSARO_MARCA set to "si" over our "no", and TESSARO_OTRA added.
int anadidas(const Args&) {
    if (apoyo::variable("TESSARO_MARCA") != "si" || apoyo::variable("TESSARO_OTRA") != "1")
        return 3;
    return apoyo::variable("PATH") ? 0 : 4;
}

// --version, -p ...: stands in for the CLI. Each call is added to the file `llamadas` beside
// it, its arguments joined by "|", and the search path it got is written into `path`; without
// the variables that the card adds for it, it ends with 2 and does nothing. --version prints
// the file `version` beside it, if there is one. The file `modo` says what the prompt does
// ("-p renueva"): renueva writes the token "nuevo" into the file that `credenciales` names and
// borra an empty one, nada ends with 0, dormir sleeps; without it the prompt ends with 1, as
// a command that the CLI does not know.
int cli(const Args& a) {
    const fs::path aqui = ruta(plataforma::carpeta_programa());
    std::string llamada;
    for (std::size_t i = 1; i < a.size(); ++i)
        llamada += (i > 1 ? "|" : "") + a[i];
    apoyo::anadir(aqui / "llamadas", llamada);
    apoyo::escribir(aqui / "path", apoyo::variable("PATH").value_or(""));
    // What the card adds to the CLI's environment.
    if (apoyo::variable("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC") != "1" ||
        apoyo::variable("DISABLE_PROMPT_CACHING") != "1" ||
        apoyo::variable("CLAUDE_CODE_MAX_RETRIES") != "1")
        return 2;
    if (a[1] == "--version") {
        if (!fs::exists(aqui / "version"))
            return 1;
        std::printf("%s\n", apoyo::leer(aqui / "version").c_str());
        return 0;
    }
    std::istringstream modo(apoyo::leer(aqui / "modo"));
    std::string cual, accion;
    while (modo >> cual >> accion && cual != a[1]) {
    }
    if (cual != a[1])
        return 1;
    const fs::path credenciales = ruta(apoyo::leer(aqui / "credenciales"));
    if (accion == "renueva")
        apoyo::escribir(credenciales, R"({"claudeAiOauth": {"accessToken": "nuevo"}})");
    else if (accion == "borra")
        apoyo::escribir(credenciales, R"({"claudeAiOauth": {"accessToken": "", "expiresAt": 0}})");
    else if (accion == "dormir")
        std::this_thread::sleep_for(30s);
    return accion == "borra" ? 1 : 0;
}

#ifndef _WIN32

// sin_descriptores NOMBRE: probar, in a process that may open no more files.
int sin_descriptores(const Args& a) {
    rlimit antes{};
    if (getrlimit(RLIMIT_NOFILE, &antes) != 0)
        return 3;
    const rlimit tope{3, antes.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &tope) != 0)
        return 3;
    const int r = probar(a);
    // The sanitizers' leak check at exit opens files of its own.
    setrlimit(RLIMIT_NOFILE, &antes);
    return r;
}

volatile std::sig_atomic_t terminar_pedido = 0;

// aguantar LISTO TERM TARDE MS [terco]: writes LISTO, then TARDE after MS milliseconds. Asked
// to end (SIGTERM), it writes TERM and ends, or, when `terco`, goes on all the same.
int aguantar(const Args& a) {
    signal(SIGTERM, [](int) { terminar_pedido = 1; });
    apoyo::escribir(ruta(a.at(2)), "");
    const bool terco = a.size() > 6 && a[6] == "terco";
    const auto hasta =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(a.at(5)));
    for (bool avisado = false; std::chrono::steady_clock::now() < hasta;) {
        if (terminar_pedido && !avisado) {
            apoyo::escribir(ruta(a.at(3)), "");
            avisado = true;
            if (!terco)
                return 0;
        }
        std::this_thread::sleep_for(10ms);
    }
    apoyo::escribir(ruta(a.at(4)), "");
    return 0;
}

#endif

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, int (*)(const Args&)> modos = {
        {"candado", candado}, {"probar", probar},     {"llamar", llamar},   {"ajeno", ajeno},
        {"arbol", arbol},     {"marcar", marcar},     {"aislado", aislado}, {"heredado", heredado},
        {"carpeta", carpeta}, {"anadidas", anadidas}, {"-p", cli},          {"--version", cli},
        {"salir", salir}};
#ifndef _WIN32
    modos.emplace("aguantar", aguantar);
    modos.emplace("sin_descriptores", sin_descriptores);
#endif
    Args a = argumentos(argc, argv);
    auto modo = a.size() > 1 ? modos.find(a[1]) : modos.end();
    try {
        return modo == modos.end() ? 100 : modo->second(a);
    } catch (const std::exception&) {
        return 101;
    }
}
