#include "support/ajeno.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
// The Windows headers need this order.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tessaro::prueba {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
using Largo = int;
const Socket NINGUNO = INVALID_SOCKET;

void cerrar(Socket s) {
    closesocket(s);
}

Socket nuevo() {
    WSADATA datos;
    WSAStartup(MAKEWORD(2, 2), &datos);
    return socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
}
#else
using Socket = int;
using Largo = socklen_t;
const Socket NINGUNO = -1;

void cerrar(Socket s) {
    close(s);
}

Socket nuevo() {
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}
#endif

sockaddr_in bucle_local(std::uint16_t puerto) {
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(puerto);
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return dir;
}

bool atar(Socket s, std::uint16_t puerto) {
    const sockaddr_in dir = bucle_local(puerto);
    return bind(s, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) == 0;
}

// On Linux with SO_REUSEPORT (ajeno.h).
Socket compartible() {
    Socket s = nuevo();
#ifndef _WIN32
    const int si = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &si, sizeof si);
#endif
    return s;
}

std::runtime_error fallo(const std::string& que, std::uint16_t puerto) {
    return std::runtime_error("the stranger's socket: " + que +
                              " 127.0.0.1:" + std::to_string(puerto));
}

} // namespace

Ajeno::Ajeno(Ocupacion ocupacion, std::uint16_t puerto) {
    const Socket propio = compartible();
    propio_ = static_cast<std::intptr_t>(propio);
    if (propio == NINGUNO || !atar(propio, puerto)) {
        soltar();
        throw fallo("cannot bind", puerto);
    }
    if (ocupacion == Ocupacion::atado)
        return;
    const Socket oyente = nuevo();
    oyente_ = static_cast<std::intptr_t>(oyente);
    sockaddr_in dir{};
    Largo largo = sizeof dir;
    if (oyente == NINGUNO || !atar(oyente, 0) || listen(oyente, 1) != 0 ||
        getsockname(oyente, reinterpret_cast<sockaddr*>(&dir), &largo) != 0 ||
        connect(propio, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
        soltar();
        throw fallo("cannot connect from", puerto);
    }
    const Socket aceptado = accept(oyente, nullptr, nullptr);
    aceptado_ = static_cast<std::intptr_t>(aceptado);
    if (ocupacion == Ocupacion::abierta)
        return;
    // Our end closes first; once the other end has read that and closed too, ours is left in
    // TIME_WAIT.
    cerrar(propio);
    propio_ = -1;
    char resto;
    while (recv(aceptado, &resto, 1, 0) > 0) {
    }
    cerrar(aceptado);
    aceptado_ = -1;
}

Ajeno::~Ajeno() {
    soltar();
}

// INVALID_SOCKET is -1 too, as a number.
void Ajeno::soltar() {
    for (std::intptr_t* s : {&propio_, &oyente_, &aceptado_}) {
        if (*s != -1)
            cerrar(static_cast<Socket>(*s));
        *s = -1;
    }
}

bool puerto_ocupado(std::uint16_t puerto) {
    const Socket s = nuevo();
    const bool libre = atar(s, puerto) && listen(s, 1) == 0;
    cerrar(s);
    return !libre;
}

} // namespace tessaro::prueba
