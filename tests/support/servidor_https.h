#pragma once

// Runs servidor_https.py beside this header as a child process for one test (POSIX).
//
//   prueba::ServidorHttps servidor({.estado = 200, .cuerpo = R"({"five_hour":{}})"});
//   ... query servidor.url() trusting servidor.ca() ...
//   servidor.peticiones()  // the requests it received, headers included
//
// The test CA and certificates come from the suite's set-up step (test certificados_https) or
// are made once per test program into a temporary folder.

#include "support/carpeta_temporal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessaro::prueba {

inline const std::string SCRIPT_SERVIDOR = TESSARO_TEST_DIR "/support/servidor_https.py";

// Starts `args` and gives its process id, its standard output going to `salida` when >= 0.
inline pid_t lanzar(const std::vector<std::string>& args, int salida = -1) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    if (salida >= 0)
        posix_spawn_file_actions_adddup2(&acciones, salida, STDOUT_FILENO);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (error != 0)
        throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

inline int esperar(pid_t pid) {
    int estado = 0;
    while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    return estado;
}

// The test CA and certificates: those that the test run made beside the build when they are
// recent, or else a set of this program's own.
class Certificados {
public:
    static const Certificados& comunes() {
        static const Certificados certificados;
        return certificados;
    }
    std::string ruta(const std::string& nombre) const { return (carpeta_ / nombre).string(); }

private:
    Certificados() {
        using namespace std::chrono;
        const std::filesystem::path compartida = TESSARO_BIN_DIR "/tests/certificados";
        std::error_code ec;
        const auto hecho = std::filesystem::last_write_time(compartida / "ca.pem", ec);
        if (!ec && std::filesystem::file_time_type::clock::now() - hecho < hours(24 * 7)) {
            carpeta_ = compartida;
            return;
        }
        carpeta_ = propia_.emplace().ruta();
        const pid_t pid =
            lanzar({"python3", "-I", "-S", SCRIPT_SERVIDOR, "--make-certs", ruta("")});
        if (esperar(pid) != 0)
            throw std::runtime_error("cannot make the test certificates (is openssl there?)");
    }
    std::optional<CarpetaTemporal> propia_;
    std::filesystem::path carpeta_;
};

// A loopback port that nothing listens on (just released by the system).
inline int puerto_cerrado() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir);
    getsockname(s, reinterpret_cast<sockaddr*>(&dir), &largo);
    close(s);
    return ntohs(dir.sin_port);
}

struct OpcionesServidor {
    std::string modo = "normal"; // see servidor_https.py
    int estado = 200;
    std::string cuerpo;
    double demora = 0;                    // seconds before answering
    std::string certificado = "servidor"; // or "otro_nombre", "no_confiable"
    std::vector<std::string> cabeceras;   // more header lines for the answer
    int mantener = 0; // requests served on one connection before it is closed unannounced;
                      // 0: every answer closes its connection
    // Answers in turn, the last repeating: [{"status": 429, "headers": ["Retry-After: 60"]}];
    // what one leaves out comes from the members above.
    nlohmann::json respuestas = nlohmann::json::array();
};

class ServidorHttps {
public:
    explicit ServidorHttps(const OpcionesServidor& o = {}) {
        const auto& certs = Certificados::comunes();
        carpeta_.escribir("cuerpo", o.cuerpo);
        int tubo[2];
        if (pipe2(tubo, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::vector<std::string> args{"python3",      "-I",
                                      "-S",           SCRIPT_SERVIDOR,
                                      "--cert",       certs.ruta(o.certificado + ".pem"),
                                      "--key",        certs.ruta(o.certificado + ".key"),
                                      "--mode",       o.modo,
                                      "--status",     std::to_string(o.estado),
                                      "--body-file",  ruta("cuerpo"),
                                      "--delay",      std::to_string(o.demora),
                                      "--keep-alive", std::to_string(o.mantener),
                                      "--log",        ruta("peticiones")};
        for (const std::string& c : o.cabeceras)
            args.insert(args.end(), {"--header", c});
        if (!o.respuestas.empty()) {
            carpeta_.escribir("respuestas", o.respuestas.dump());
            args.insert(args.end(), {"--answers", ruta("respuestas")});
        }
        pid_ = lanzar(args, tubo[1]);
        close(tubo[1]);
        puerto_ = leer_puerto(tubo[0]);
        close(tubo[0]);
    }
    ~ServidorHttps() {
        kill(pid_, SIGTERM);
        esperar(pid_);
    }
    ServidorHttps(const ServidorHttps&) = delete;
    ServidorHttps& operator=(const ServidorHttps&) = delete;

    int puerto() const { return puerto_; }
    std::string url(const std::string& host = "localhost",
                    const std::string& ruta = "/api/oauth/usage") const {
        return "https://" + host + ":" + std::to_string(puerto_) + ruta;
    }
    static std::string ca() { return Certificados::comunes().ruta("ca.pem"); }

    // Every request received so far: {"method", "path", "headers": [[name, value], ...],
    // "connection": the TLS handshakes so far, "resumed": whether this one resumed a session}.
    std::vector<nlohmann::json> peticiones() const {
        std::vector<nlohmann::json> lista;
        std::ifstream registro(carpeta_.ruta() / "peticiones");
        for (std::string linea; std::getline(registro, linea);)
            lista.push_back(nlohmann::json::parse(linea));
        return lista;
    }

private:
    std::string ruta(const std::string& nombre) const {
        return (carpeta_.ruta() / nombre).string();
    }

    int leer_puerto(int fd) {
        std::string linea;
        char c = 0;
        pollfd espera{fd, POLLIN, 0};
        while (poll(&espera, 1, 10000) > 0 && read(fd, &c, 1) == 1 && c != '\n')
            linea += c;
        if (c != '\n') {
            kill(pid_, SIGTERM);
            esperar(pid_);
            throw std::runtime_error("the test server did not start");
        }
        return std::stoi(linea);
    }

    CarpetaTemporal carpeta_;
    pid_t pid_ = -1;
    int puerto_ = 0;
};

} // namespace tessaro::prueba
