#include "platform/plataforma.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessaro::plataforma {

namespace {

using reloj = std::chrono::steady_clock;

// Held until the process ends; the system frees the name with it.
int candado = -1;

// Knocks waiting at most, and taken at once.
constexpr int COLA = 8;
// A command's output kept at most, in bytes.
constexpr std::size_t TOPE_SALIDA = 64 * 1024;

// A name in the abstract namespace: no file to leave behind or to be refused, and gone with
// the last socket that holds it.
struct Abstracta {
    sockaddr_un dir{};
    socklen_t largo = 0;
};

std::optional<Abstracta> abstracta(const std::string& nombre) {
    Abstracta a;
    a.dir.sun_family = AF_UNIX;
    // The first byte stays NUL.
    if (nombre.empty() || nombre.size() >= sizeof a.dir.sun_path)
        return {};
    std::memcpy(a.dir.sun_path + 1, nombre.data(), nombre.size());
    a.largo = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nombre.size());
    return a;
}

int socket_local() {
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

int estado_de_salida(int estado) {
    if (WIFEXITED(estado))
        return WEXITSTATUS(estado);
    return 128 + WTERMSIG(estado);
}

// Ours, less what `mas` sets, then `mas`.
std::vector<std::string> entorno(const std::vector<Variable>& mas) {
    std::vector<std::string> todo;
    for (char** v = environ; *v; ++v) {
        const std::string_view par(*v);
        const auto nombre = par.substr(0, par.find('='));
        if (std::none_of(mas.begin(), mas.end(),
                         [&](const Variable& m) { return m.nombre == nombre; }))
            todo.emplace_back(par);
    }
    for (const Variable& m : mas)
        todo.push_back(m.nombre + "=" + m.valor);
    return todo;
}

// The child runs in a session of its own, so its pid names its whole process group. Its
// output goes to `salida` when that is a descriptor.
std::optional<pid_t> lanzar(const std::vector<std::string>& orden, const std::vector<Variable>& mas,
                            int salida) {
    std::vector<std::string> variables = entorno(mas);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& a : orden)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acciones);
    // Nothing to read: a command that waits for its input ends at once instead.
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&acciones, salida >= 0 ? salida : 0, 1);
    posix_spawn_file_actions_adddup2(&acciones, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&acciones, 3);
    posix_spawnattr_init(&atributos);
    sigset_t vacio, todas;
    sigemptyset(&vacio);
    posix_spawnattr_setsigmask(&atributos, &vacio);
    // Ignored signals survive exec: ours (SIGPIPE) are no business of the command.
    sigfillset(&todas);
    posix_spawnattr_setsigdefault(&atributos, &todas);
    posix_spawnattr_setflags(&atributos,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int error = orden.empty() ? EINVAL
                              : posix_spawn(&pid, orden[0].c_str(), &acciones, &atributos,
                                            argv.data(), envp.data());
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&acciones);
    if (error != 0)
        return {};
    return pid;
}

// The read end of a command's output, and what came of it so far.
struct Lector {
    int fd = -1;
    std::string* texto = nullptr;

    // Takes what is there; past the cap it is read and dropped, so that the command never
    // waits on a full pipe.
    void leer() {
        char trozo[4096];
        for (;;) {
            ssize_t n = read(fd, trozo, sizeof trozo);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0) {
                close(fd);
                fd = -1;
            }
            if (n <= 0)
                return;
            const auto cabe = std::min<std::size_t>(
                static_cast<std::size_t>(n), TOPE_SALIDA - std::min(TOPE_SALIDA, texto->size()));
            texto->append(trozo, cabe);
        }
    }
};

// Sleeps until the child may have ended, its output has come or the deadline passes; false
// once it has passed.
bool dormir(int pidfd, reloj::time_point hasta, Lector* lector = nullptr) {
    auto resto = std::chrono::ceil<std::chrono::milliseconds>(hasta - reloj::now());
    if (resto.count() <= 0)
        return false;
    const int tope = static_cast<int>(std::min<long long>(resto.count(), 60'000));
    pollfd p[2] = {{pidfd, POLLIN, 0}, {lector ? lector->fd : -1, POLLIN, 0}};
    if (pidfd < 0 && p[1].fd < 0) {
        std::this_thread::sleep_for(std::min(resto, std::chrono::milliseconds(50)));
        return true;
    }
    // Without a pidfd the child's end is looked for every 50 ms.
    poll(p, 2, pidfd < 0 ? std::min(tope, 50) : tope);
    if (p[1].revents != 0)
        lector->leer();
    return true;
}

// Reaps the child if it ends before the deadline and gives its wait status. No value when
// the deadline passed first (`vencido`; the child is still unreaped) or it cannot be waited for.
std::optional<int> esperar(pid_t pid, reloj::time_point hasta, bool& vencido,
                           Lector* lector = nullptr) {
    // Through syscall(): the glibc 2.36 header lacks C linkage for C++.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> fin;
    for (;;) {
        int estado = 0;
        pid_t r = waitpid(pid, &estado, WNOHANG);
        if (r == pid)
            fin = estado;
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        if (!dormir(pidfd, hasta, lector)) {
            vencido = true;
            break;
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    // What the child wrote just before it ended.
    if (lector && lector->fd >= 0)
        lector->leer();
    return fin;
}

// The shell alone is not enough: what it started would live on. The group is asked first,
// so that a command rewriting a file can finish; what is left after `gracia` is killed.
void terminar_grupo(pid_t pid, std::chrono::milliseconds gracia) {
    kill(-pid, SIGTERM);
    const auto hasta = reloj::now() + gracia;
    bool vencido = false;
    const bool recogido = esperar(pid, hasta, vencido).has_value();
    // What the shell started is not ours to wait for: the group is looked at instead.
    while (kill(-pid, 0) == 0 && dormir(-1, hasta)) {
    }
    if (kill(-pid, 0) == 0)
        kill(-pid, SIGKILL);
    while (!recogido && waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void preparar_proceso() {
#if defined(__GLIBC__)
    // One heap for every thread: each query's thread would otherwise leave an arena of its own
    // behind, whose pages stay dirty between queries (about a megabyte more for the card).
    mallopt(M_ARENA_MAX, 1);
#endif
    signal(SIGCHLD, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    unsetenv("SSLKEYLOGFILE");
}

Candado tomar_candado(const std::string& nombre) {
    const auto a = abstracta(nombre);
    const int s = a ? socket_local() : -1;
    if (s < 0)
        return Candado::fallido;
    if (bind(s, reinterpret_cast<const sockaddr*>(&a->dir), a->largo) != 0) {
        const bool en_uso = errno == EADDRINUSE;
        close(s);
        return en_uso ? Candado::en_uso : Candado::fallido;
    }
    // Held even if it cannot listen: the knock is a convenience, the lock is not.
    listen(s, COLA);
    candado = s;
    return Candado::tomado;
}

std::intptr_t aviso_candado() {
    return candado;
}

bool atender_candado() {
    bool alguna = false;
    for (int i = 0; i < COLA; ++i) {
        int c = accept4(candado, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0 && errno == EINTR)
            continue;
        if (c < 0)
            break;
        close(c);
        alguna = true;
    }
    return alguna;
}

// A local connection is made or refused at once, never in progress.
bool llamar_candado(const std::string& nombre) {
    const auto a = abstracta(nombre);
    const int s = a ? socket_local() : -1;
    if (s < 0)
        return false;
    // A full queue is a card too, with knocks still to drop.
    const bool llego =
        connect(s, reinterpret_cast<const sockaddr*>(&a->dir), a->largo) == 0 || errno == EAGAIN;
    close(s);
    return llego;
}

std::optional<int> ejecutar(const std::vector<std::string>& orden, std::chrono::milliseconds limite,
                            const std::vector<Variable>& mas, std::chrono::milliseconds gracia,
                            std::string* salida) {
    auto hasta = reloj::now() + limite;
    int tubo[2] = {-1, -1};
    if (salida && pipe2(tubo, O_CLOEXEC) != 0)
        return {};
    auto pid = lanzar(orden, mas, tubo[1]);
    if (tubo[1] >= 0)
        close(tubo[1]);
    Lector lector{tubo[0], salida};
    if (lector.fd >= 0)
        fcntl(lector.fd, F_SETFL, O_NONBLOCK);
    std::optional<int> estado;
    bool vencido = false;
    if (pid)
        estado = esperar(*pid, hasta, vencido, salida ? &lector : nullptr);
    if (lector.fd >= 0)
        close(lector.fd);
    if (estado)
        return estado_de_salida(*estado);
    if (vencido)
        terminar_grupo(*pid, gracia);
    return {};
}

bool es_programa(const std::string& ruta) {
    struct stat datos;
    return !ruta.empty() && stat(ruta.c_str(), &datos) == 0 && S_ISREG(datos.st_mode) &&
           access(ruta.c_str(), X_OK) == 0;
}

std::string texto_error(const std::error_code& ec) {
    return ec.message();
}

std::string carpeta_personal() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long tam = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(tam > 0 ? static_cast<std::size_t>(tam) : 16384);
    passwd pw{};
    passwd* hallado = nullptr;
    while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &hallado) == ERANGE)
        buf.resize(buf.size() * 2);
    return hallado && hallado->pw_dir ? hallado->pw_dir : "";
}

std::string variable_entorno(const char* nombre) {
    const char* valor = std::getenv(nombre);
    return valor ? valor : "";
}

std::string carpeta_programa() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string{} : exe.parent_path().string();
}

void devolver_memoria() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::chrono::seconds desfase_local(std::chrono::system_clock::time_point momento) {
    const std::time_t t = std::chrono::system_clock::to_time_t(momento);
    std::tm local{};
    return localtime_r(&t, &local) ? std::chrono::seconds(local.tm_gmtoff)
                                   : std::chrono::seconds(0);
}

Cargado<void*> cargar_biblioteca(const char* nombre) {
    if (void* biblioteca = dlopen(nombre, RTLD_NOW | RTLD_LOCAL))
        return {biblioteca};
    return {nullptr, dlerror()};
}

Cargado<Funcion> buscar_funcion(void* biblioteca, const char* nombre) {
    if (void* direccion = dlsym(biblioteca, nombre))
        return {reinterpret_cast<Funcion>(direccion)};
    const char* error = dlerror();
    return {nullptr, error ? error : nombre};
}

} // namespace tessaro::plataforma
