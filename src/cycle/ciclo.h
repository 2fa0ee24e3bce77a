#pragma once

// The refresh cycle and the token renewal as plain rules over the card's state. The cycle
// performs nothing itself: it tells the card what to do through `Acciones`.

#include "cycle/estado.h"
#include "usage/fallo.h"
#include "usage/renovacion.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace tessaro {

inline constexpr int REFRESH_SEGUNDOS = 60; // between successful queries; base of the back-off
inline constexpr int TOPE_ESPERA = 300;
inline constexpr int TOPE_REINTENTO = 3600;     // the longest wait a rate limit may ask for
inline constexpr int MAX_AUTO_RENOVACIONES = 2; // in a row, between successful queries
// After those, while the token stays expired, one more this long after the last renewal: what
// failed them (a network not yet back, say) may since have passed. A wake since then brings it
// forward, never closer than the shorter gap.
inline constexpr std::chrono::minutes RITMO_RENOVAR{15};
inline constexpr std::chrono::minutes ENTRE_RENOVACIONES{10};
// A renewal killed in the middle leaves the CLI's lock, under which it skips renewals for a
// minute: the next automatic one waits that long.
inline constexpr std::chrono::seconds TRAS_CORTE{60};
// The service's budget is per token and small: after a rate limit the card asks less often,
// until it has gone this long without one.
inline constexpr int INTERVALO_LENTO = 300;
inline constexpr std::chrono::hours TRAS_LIMITE{6};
inline constexpr std::chrono::milliseconds PASO{1000};
// A step that finds the wall clock this far ahead follows a sleep, or a clock set forward.
inline constexpr std::chrono::seconds SALTO{5};
// After a wake the network often needs a few seconds: a failure to connect is tried again soon.
inline constexpr std::chrono::seconds TRAS_DESPERTAR{30};
inline constexpr int ESPERA_TRAS_DESPERTAR = 10;
inline constexpr int MAX_REINTENTOS_DESPERTAR = 3;

// Seconds to wait after `fallos` failures in a row: doubling from REFRESH_SEGUNDOS, capped.
int espera_tras_fallos(std::uint64_t fallos);
// The wait after this failure: the back-off, or longer when the service asks for it.
int espera_tras(const RegistroError& fallo, std::uint64_t fallos);

// Local wall-clock time of day.
struct Hora {
    int h = 0, m = 0, s = 0;
    std::optional<Reloj::time_point> reloj; // the same moment on the wall clock
};

// What the card does on the cycle's behalf.
class Acciones {
public:
    virtual void consultar() = 0; // start a query worker; it delivers to `_on_datos`
    virtual void renovar() = 0;   // start a renewal worker; it delivers to `_fin_renovar`
    virtual void redibujar() = 0;
    virtual void pintar_token() = 0; // give the TOKEN button the look of the state as it is now
    virtual void ajustar_alto(int n_barras) = 0;
    virtual void programar_tick(std::chrono::milliseconds espera) = 0;

protected:
    ~Acciones() = default;
};

class Ciclo {
public:
    explicit Ciclo(Acciones& acciones, Estado inicial = {})
        : estado_(std::move(inicial)), hacer_(acciones) {}

    const Estado& estado() const { return estado_; }

    void arrancar(Reloj::time_point ahora); // the first query and the first step
    void refrescar();
    void _on_datos(Resultado resultado, Hora ahora);
    void tick(Reloj::time_point ahora); // `ahora`: the wall clock
    void renovar_token();
    void _fin_renovar(Renovacion fin);
    void _pintar_btn_token();

private:
    bool _aplicar_fallo(const RegistroError& fallo);
    bool _auto_renovable() const;
    std::chrono::seconds _hasta_renovar() const;
    int _espera(const RegistroError& fallo);
    int _intervalo();
    void _despertar(Reloj::time_point ahora);
    void _aplicar_exito(nlohmann::json usage, Hora ahora);

    Estado estado_;
    Acciones& hacer_;
};

} // namespace tessaro
