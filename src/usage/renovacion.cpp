#include "usage/renovacion.h"

#include "platform/plataforma.h"

#include <vector>

namespace tessaro {

namespace {

using namespace std::chrono;

// The CLI's other calls (telemetry, feature flags) are no part of a renewal.
const std::vector<plataforma::Variable> SIN_TRAFICO = {
    {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"}};

// Valid for longer than the CLI's margin: there is nothing for it to renew.
bool vigente(const Token& t, system_clock::time_point ahora) {
    const double margen =
        duration<double, std::milli>((ahora + MARGEN_VENCIMIENTO).time_since_epoch()).count();
    return t.vence_ms && *t.vence_ms > margen;
}

struct Intento {
    Desenlace desenlace;
    bool cortado;
};

Intento intentar(const std::string& orden, const OpcionesRenovar& o, bool rechazado,
                 steady_clock::time_point hasta) {
    const LecturaToken antes = leer_token(o.cred_path);
    const auto resto = duration_cast<milliseconds>(hasta - steady_clock::now());
    const auto salida = plataforma::ejecutar(orden, resto, SIN_TRAFICO);
    const bool cortado = !salida && steady_clock::now() >= hasta;
    return {juzgar(antes, leer_token(o.cred_path), salida, rechazado, system_clock::now()),
            cortado};
}

} // namespace

Desenlace juzgar(const LecturaToken& antes, const LecturaToken& despues, std::optional<int> salida,
                 bool rechazado, system_clock::time_point ahora) {
    const auto* nuevo = std::get_if<Token>(&despues);
    const auto* viejo = std::get_if<Token>(&antes);
    if (nuevo && (!viejo || nuevo->valor != viejo->valor))
        return Desenlace::renovado;
    // A token that the service took and that is far from its expiry needs nothing.
    if (nuevo && !rechazado && vigente(*nuevo, ahora))
        return Desenlace::renovado;
    if (salida && *salida != 0 && antes == despues)
        return Desenlace::no_entendida;
    return Desenlace::fallido;
}

Renovacion renovar_token_cmd(bool rechazado, const OpcionesRenovar& opciones) {
    // Nothing may leave the worker that calls this: whatever is thrown is a failed renewal.
    try {
        const auto hasta = steady_clock::now() + opciones.limite;
        Intento i = intentar(opciones.orden, opciones, rechazado, hasta);
        if (i.desenlace == Desenlace::no_entendida && steady_clock::now() < hasta)
            i = intentar(opciones.antigua, opciones, rechazado, hasta);
        if (i.desenlace == Desenlace::renovado)
            return Renovacion::hecha;
        return i.cortado ? Renovacion::cortada : Renovacion::fallida;
    } catch (...) {
        return Renovacion::fallida;
    }
}

} // namespace tessaro
