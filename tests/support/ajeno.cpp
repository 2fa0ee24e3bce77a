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

// With the option that lets another stranger share the port (ajeno.h).
Socket compartible() {
    Socket s = nuevo();
    const int si = 1;
#ifdef _WIN32
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&si), sizeof si);
#else
    setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &si, sizeof si);
#endif
    return s;
}

// `primero` closes first, then `segundo` once it has read that: the system keeps primero's end
// in TIME_WAIT.
void cerrar_en_orden(Socket primero, Socket segundo) {
    cerrar(primero);
    char resto;
    while (recv(segundo, &resto, 1, 0) > 0) {
    }
    cerrar(segundo);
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
    cerrar_en_orden(propio, aceptado);
    propio_ = -1;
    aceptado_ = -1;
}

Ajeno::~Ajeno() {
    soltar();
}

// INVALID_SOCKET is -1 too, as a number.
void Ajeno::soltar() {
    // An open connection leaves no TIME_WAIT on the port: a Windows program's, to which wine
    // gives SO_REUSEADDR, would keep the next stranger out for a minute.
    if (propio_ != -1 && aceptado_ != -1) {
        cerrar_en_orden(static_cast<Socket>(aceptado_), static_cast<Socket>(propio_));
        propio_ = -1;
        aceptado_ = -1;
    }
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
