#pragma once

// Another program's socket whose own end is a loopback port, as any program's outgoing
// connection may have: the systems pick those ends from a range that holds the port the card's
// lock once was (Linux 32768-60999, Windows 49152-65535).

#include <cstdint>

namespace tessaro::prueba {

inline constexpr std::uint16_t PUERTO_AJENO = 50573;

enum class Ocupacion {
    atado,        // bound there, neither listening nor connected
    abierta,      // the client end of an open connection to a listener on another port
    en_time_wait, // that end closed first: the system keeps it a minute, past this object
};

// Holds 127.0.0.1:puerto in one of those ways until it is destroyed. Its sockets take
// SO_REUSEADDR, so that a run can follow another within the minute of TIME_WAIT; a socket
// bound without that option, as the lock was, still cannot take the port.
class Ajeno {
public:
    Ajeno(Ocupacion ocupacion, std::uint16_t puerto = PUERTO_AJENO);
    Ajeno(const Ajeno&) = delete;
    Ajeno& operator=(const Ajeno&) = delete;
    ~Ajeno();

private:
    void soltar();

    std::intptr_t propio_ = -1; // the socket on the port, unless closed
    std::intptr_t oyente_ = -1;
    std::intptr_t aceptado_ = -1;
};

// Whether a listener without socket options is refused 127.0.0.1:puerto now.
bool puerto_ocupado(std::uint16_t puerto = PUERTO_AJENO);

} // namespace tessaro::prueba
