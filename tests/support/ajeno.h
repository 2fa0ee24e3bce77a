#pragma once

// Another program's socket whose own end is a loopback port, as any program's outgoing
// connection may have: the systems pick those ends from a range that holds the port the card's
// lock once was (Linux 32768-60999, Windows 49152-65535).

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace tessaro::prueba {

inline constexpr std::uint16_t PUERTO_AJENO = 50573;

enum class Ocupacion {
    atado,        // bound there, neither listening nor connected
    abierta,      // the client end of an open connection to a listener on another port
    en_time_wait, // that end closed first: the system keeps it a minute, past this object
};

// Holds 127.0.0.1:puerto in one of those ways until it is destroyed. Its socket takes the
// option that lets two tests' strangers be up at once, and a run follow another within the
// minute of TIME_WAIT, while a socket bound without options, as the lock was, cannot take the
// port: SO_REUSEPORT on Linux, which only another socket with it may share (not one with
// SO_REUSEADDR, which wine gives every socket of a Windows program), and SO_REUSEADDR on
// Windows. Through wine's SO_REUSEADDR a Windows program's TIME_WAIT holds nothing against
// another's bind: there only a Linux program beside wine holds the port that way.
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

// A row of a table run with each stranger on PUERTO_AJENO, and with none.
struct CasoAjeno {
    const char* nombre;
    std::optional<Ocupacion> ocupacion;
};

inline constexpr CasoAjeno LIBRE{"libre", {}};
inline constexpr CasoAjeno ATADO{"atado", Ocupacion::atado};
inline constexpr CasoAjeno ABIERTA{"conexion_abierta", Ocupacion::abierta};
inline constexpr CasoAjeno EN_TIME_WAIT{"conexion_en_time_wait", Ocupacion::en_time_wait};

inline void PrintTo(const CasoAjeno& c, std::ostream* os) {
    *os << c.nombre;
}

// The row's stranger is up, and holds the port, before the test's body runs.
class ConAjeno : public ::testing::TestWithParam<CasoAjeno> {
protected:
    void SetUp() override {
        if (!GetParam().ocupacion)
            return;
        ajeno_.emplace(*GetParam().ocupacion);
        ASSERT_TRUE(puerto_ocupado()) << "the stranger holds no port";
    }

private:
    std::optional<Ajeno> ajeno_;
};

} // namespace tessaro::prueba
