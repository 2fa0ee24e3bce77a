#include "usage/renovacion.h"

#include "platform/plataforma.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace tessaro {

namespace {

using namespace std::chrono;

// Measured in a home that the release itself had lived in (tests/cli/medir.py): from which
// release on a step renews an expired token with no prompt, and whether the prompt renews a
// token that the service refused before its stored expiry (2.1.41 does not: it retries the
// prompt until the time-out). Before the first row, and for a release that cannot be told,
// the prompt alone.
struct Fila {
    Version desde;
    Paso vencido;
    bool prompt_si_rechazado;
};
constexpr Fila TABLA[] = {
    {{2, 1, 229}, Paso::prompt, true},
    {{2, 1, 301}, Paso::lista_plugins, true},
};
// The newest release measured: past it the newest row's step may no longer renew.
constexpr Version MEDIDA{2, 1, 358};

// The CLI's other calls (telemetry, feature flags) are no part of a renewal; nor are the
// warm-up requests that 2.0 sends to its agents' models (Opus among them) to fill the cache.
// One retry still lets the prompt renew a refused token; more would have 2.0 and 2.1.41 send
// it again and again until the time-out once the refresh token is refused.
const std::vector<plataforma::Variable> SIN_TRAFICO = {
    {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
    {"DISABLE_PROMPT_CACHING", "1"},
    {"CLAUDE_CODE_MAX_RETRIES", "1"}};

constexpr milliseconds LIMITE_VERSION = seconds(10);

// Valid for longer than the CLI's margin: there is nothing for it to renew.
bool vigente(const LecturaToken& l, system_clock::time_point ahora) {
    const auto* t = std::get_if<Token>(&l);
    const double margen =
        duration<double, std::milli>((ahora + MARGEN_VENCIMIENTO).time_since_epoch()).count();
    return t && t->vence_ms && *t->vence_ms > margen;
}

milliseconds resto(steady_clock::time_point hasta) {
    return duration_cast<milliseconds>(hasta - steady_clock::now());
}

std::optional<Version> version_de(const std::string& claude, steady_clock::time_point hasta) {
    std::string salida;
    const auto estado =
        plataforma::ejecutar({claude, "--version"}, std::min(LIMITE_VERSION, resto(hasta)),
                             SIN_TRAFICO, seconds(5), &salida);
    return estado == 0 ? leer_version(salida) : std::nullopt;
}

} // namespace

std::optional<Version> leer_version(std::string_view s) {
    Version v;
    int* partes[] = {&v.mayor, &v.menor, &v.parche};
    const char* p = s.data();
    const char* fin = s.data() + s.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && (p == fin || *p++ != '.'))
            return {};
        auto [siguiente, error] = std::from_chars(p, fin, *partes[i]);
        if (error != std::errc{} || siguiente == p)
            return {};
        p = siguiente;
    }
    if (p != fin && *p != ' ' && *p != '\n' && *p != '\r')
        return {};
    return v;
}

std::vector<std::string> argumentos(Paso p) {
    if (p == Paso::lista_plugins)
        return {"plugin", "list"};
    // No tools, no MCP server, none of the user's hooks, no transcript: one small request.
    return {"-p",
            "test",
            "--model",
            "haiku",
            "--tools",
            "",
            "--system-prompt",
            ".",
            "--strict-mcp-config",
            "--settings",
            R"({"disableAllHooks":true})",
            "--no-session-persistence"};
}

std::vector<Paso> pasos(std::optional<Version> v, bool vigente_rechazado) {
    const Fila* fila = nullptr;
    for (const Fila& f : TABLA)
        if (v && f.desde <= *v)
            fila = &f;
    if (vigente_rechazado) {
        if (fila && fila->prompt_si_rechazado)
            return {Paso::prompt};
        return {};
    }
    if (!fila)
        return {Paso::prompt};
    if (*v > MEDIDA && fila->vencido != Paso::prompt)
        return {fila->vencido, Paso::prompt};
    return {fila->vencido};
}

bool juzgar(const LecturaToken& antes, const LecturaToken& despues) {
    const auto* nuevo = std::get_if<Token>(&despues);
    const auto* viejo = std::get_if<Token>(&antes);
    return nuevo && (!viejo || nuevo->valor != viejo->valor);
}

Renovacion renovar_token_cmd(bool rechazado, const OpcionesRenovar& o) {
    // Nothing may leave the worker that calls this: whatever is thrown is a failed renewal.
    try {
        const auto hasta = steady_clock::now() + o.limite;
        const bool al_dia = vigente(leer_token(o.cred_path), system_clock::now());
        if (al_dia && !rechazado)
            return Renovacion::hecha;
        const auto claude = buscar_claude(o.lugares ? *o.lugares : lugares_de_aqui());
        if (!claude)
            return Renovacion::fallida;
        const auto v = version_de(*claude, hasta);
        for (Paso p : pasos(v, al_dia)) {
            std::vector<std::string> orden = argumentos(p);
            orden.insert(orden.begin(), *claude);
            const LecturaToken antes = leer_token(o.cred_path);
            const auto salida = plataforma::ejecutar(orden, resto(hasta), SIN_TRAFICO);
            const LecturaToken despues = leer_token(o.cred_path);
            if (juzgar(antes, despues))
                return Renovacion::hecha;
            if (!salida && steady_clock::now() >= hasta)
                return Renovacion::cortada;
            // Emptied by a refused refresh token, say: no other step can help.
            if (despues != antes)
                break;
        }
        return Renovacion::fallida;
    } catch (...) {
        return Renovacion::fallida;
    }
}

} // namespace tessaro
