#pragma once

// The cycle driven by hand: every decision it takes is written down, in order.

#include "cycle/ciclo.h"
#include "support/documento.h"

#include <ostream>
#include <string>
#include <vector>

namespace tessaro {

using Hechos = std::vector<std::string>;

// The TOKEN button's look that a state calls for, by name.
inline std::string nombre_token(const Estado& e) {
    if (e.renovando)
        return "token renovando";
    return e.error_token ? "token vencido" : "token reposo";
}

class Registro final : public Acciones {
public:
    const Ciclo* ciclo = nullptr; // whose state a repainted TOKEN button shows

    // What happened since the last call.
    Hechos sacar() { return std::exchange(hechos_, {}); }

    void consultar() override { hechos_.push_back("consultar"); }
    void renovar() override { hechos_.push_back("renovar"); }
    void redibujar() override { hechos_.push_back("redibujar"); }
    void pintar_token() override {
        hechos_.push_back(ciclo ? nombre_token(ciclo->estado()) : "token ?");
    }
    void ajustar_alto(int n) override { hechos_.push_back("alto " + std::to_string(n)); }
    void programar_tick(std::chrono::milliseconds ms) override {
        hechos_.push_back("tick " + std::to_string(ms.count()));
    }

private:
    Hechos hechos_;
};

inline Resultado vencido() {
    return RegistroError{Fallo::token_vencido, "", 401};
}

inline Resultado sin_red() {
    return RegistroError{Fallo::sin_conexion, "Could not connect"};
}

// Found by argument lookup: a failed comparison shows the fields, not bytes.
inline void PrintTo(const Estado& e, std::ostream* os) {
    *os << "{usage " << (e.usage ? e.usage->dump() : "-") << ", error "
        << (e.error ? "\"" + *e.error + "\"" : "-") << ", nota " << e.nota_renovando
        << ", cargando " << e.cargando << ", cuenta " << e.segundos_para_refrescar << ", hora "
        << e.ultima_actualizacion << ", alto_para "
        << (e._alto_para ? std::to_string(*e._alto_para) : "-") << ", fallos " << e.fallos
        << ", renovando " << e.renovando << ", auto " << e.auto_intentos << ", error_token "
        << e.error_token << ", renovada "
        << (e.ultima_renovacion ? std::to_string(e.ultima_renovacion->time_since_epoch().count())
                                : "-")
        << "}";
}

} // namespace tessaro
