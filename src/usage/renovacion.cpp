#include "usage/renovacion.h"

#include "platform/plataforma.h"

#include <algorithm>
#include <charconv>

namespace tessaro {

namespace {

using namespace std::chrono;

// The prompt's parts, in order, and the first release that takes each (tests/cli/medir.py): an
// older one ends at once on "unknown option". The help of releases before 2.0.29 does not list
// --system-prompt, but they take it and leave their own system prompt out (12 KB less on 2.0.0).
struct Parte {
    Version desde;
    std::vector<std::string> argumentos;
};
const Parte PROMPT[] = {
    {{}, {"-p", "test", "--model", "haiku"}},
    {{2, 0, 31}, {"--tools", ""}}, // no tool list, most of what the prompt would send
    {{}, {"--system-prompt", "."}},
    {{}, {"--strict-mcp-config"}},                       // none of the user's MCP servers
    {{}, {"--settings", R"({"disableAllHooks":true})"}}, // none of the user's hooks
    {{2, 0, 64}, {"--no-session-persistence"}},          // no transcript of the prompt
};
// From here on the CLI refreshes a token that the service refused although its stored expiry
// is ahead; 2.1.41 only sends the prompt again.
constexpr Version RENUEVA_RECHAZADO{2, 1, 229};
// From here on the prompt waits for the refresh of a token within the CLI's margin that the
// service still takes. Before it the CLI sends the prompt with the old token and ends about 8 s
// later, refreshed or not: a slower answer leaves a spent refresh token in the file. Such a
// token is renewed once its stored expiry has passed, when the CLI needs the new one.
constexpr Version ESPERA_CERCA{2, 1, 20};

// The CLI's other calls (telemetry, feature flags) are no part of a renewal; nor are the
// warm-up requests that 2.0 sends to its agents' models (Opus among them) to fill the cache,
// which this keeps away from 2.0.65 on (2.0.64 and older send them all the same).
// One retry still lets the prompt renew a refused token; more would have 2.0 and 2.1.41 send
// it again and again until the time-out once the refresh token is refused.
const std::vector<plataforma::Variable> SIN_TRAFICO = {
    {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
    {"DISABLE_PROMPT_CACHING", "1"},
    {"CLAUDE_CODE_MAX_RETRIES", "1"}};

constexpr milliseconds LIMITE_VERSION = seconds(10);

milliseconds resto(steady_clock::time_point hasta) {
    return duration_cast<milliseconds>(hasta - steady_clock::now());
}

std::optional<Version> version_de(const std::string& claude, steady_clock::time_point hasta,
                                  const std::vector<plataforma::Variable>& entorno) {
    std::string salida;
    const auto estado =
        plataforma::ejecutar({claude, "--version"}, std::min(LIMITE_VERSION, resto(hasta)), entorno,
                             seconds(5), &salida);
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

std::vector<std::string> argumentos(std::optional<Version> v) {
    std::vector<std::string> r;
    for (const Parte& p : PROMPT)
        if (!v || p.desde <= *v)
            r.insert(r.end(), p.argumentos.begin(), p.argumentos.end());
    return r;
}

Plazo plazo(const LecturaToken& l, system_clock::time_point ahora) {
    const auto* t = std::get_if<Token>(&l);
    if (!t || !t->vence_ms)
        return Plazo::pasado;
    auto ms = [](system_clock::time_point m) {
        return duration<double, std::milli>(m.time_since_epoch()).count();
    };
    if (*t->vence_ms > ms(ahora + MARGEN_VENCIMIENTO))
        return Plazo::lejos;
    return *t->vence_ms > ms(ahora) ? Plazo::cerca : Plazo::pasado;
}

Accion accion(std::optional<Version> v, Plazo p, bool rechazado) {
    auto desde = [&](Version primera) { return v && primera <= *v; };
    if (p == Plazo::lejos)
        return !rechazado                 ? Accion::nada
               : desde(RENUEVA_RECHAZADO) ? Accion::prompt
                                          : Accion::sin_remedio;
    // A refused token within the margin: the CLI cannot send the prompt without the new one.
    if (p == Plazo::cerca && !rechazado && !desde(ESPERA_CERCA))
        return Accion::nada;
    return Accion::prompt;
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
        const Plazo p = plazo(leer_token(o.cred_path), system_clock::now());
        // Nothing due whatever the release: nothing is run, not even for its version.
        if (p == Plazo::lejos && !rechazado)
            return Renovacion::hecha;
        const Lugares lugares = o.lugares ? *o.lugares : lugares_de_aqui();
        const auto claude = buscar_claude(lugares);
        if (!claude)
            return Renovacion::fallida;
        auto entorno = SIN_TRAFICO;
        entorno.push_back({"PATH", path_para(*claude, lugares)});
        const auto v = version_de(*claude, hasta, entorno);
        if (const Accion a = accion(v, p, rechazado); a != Accion::prompt)
            return a == Accion::nada ? Renovacion::hecha : Renovacion::fallida;
        std::vector<std::string> orden = argumentos(v);
        orden.insert(orden.begin(), *claude);
        const LecturaToken antes = leer_token(o.cred_path);
        const auto salida = plataforma::ejecutar(orden, resto(hasta), entorno);
        if (juzgar(antes, leer_token(o.cred_path)))
            return Renovacion::hecha;
        if (!salida && steady_clock::now() >= hasta)
            return Renovacion::cortada;
        return Renovacion::fallida;
    } catch (...) {
        return Renovacion::fallida;
    }
}

} // namespace tessaro
