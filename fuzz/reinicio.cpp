// Reset times: any text, and any JSON value, read by parse_iso and written by fmt_reset.

#include "comprobar.h"
#include "render/vista.h"
#include "usage/barras.h"

namespace {

using namespace std::chrono;
using namespace tessaro;
using nlohmann::json;

// Moments at which the card might be running, for the countdown's form.
constexpr sys_days AHORAS[] = {sys_days(), sys_days(2025y / 1 / 15), sys_days(2100y / 12 / 31),
                               sys_days(1900y / 3 / 1)};

// Distances to the reset, sub-second parts included, that the countdown must cut toward zero.
constexpr nanoseconds DISTANCIAS[] = {
    0ns,     900ms,  1s,    59s, 59s + 999'999'999ns, 60s, 1h - 1ns, 3h + 24min + 10s,
    24h * 7, -900ms, -5min, -1ns};

std::int64_t cortar_a_cero(nanoseconds d) {
    return duration_cast<seconds>(d).count();
}

// Far from the clock's ends, so that the checks below cannot overflow it.
bool cercano(Reloj::time_point t) {
    return abs(t.time_since_epoch()) < duration_cast<Reloj::duration>(years(200));
}

void cuentas(const json& valor) {
    const auto momento = parse_iso(valor);
    for (const sys_days ahora : AHORAS) {
        const std::string cuenta = fmt_reset(momento, ahora);
        EXIGIR(cuenta.empty() == !momento);
        EXIGIR(cuenta.empty() || fuzz::minutos(cuenta));
    }
    if (!momento || !cercano(*momento))
        return;
    for (const nanoseconds d : DISTANCIAS) {
        const auto cuenta = fuzz::minutos(fmt_reset(momento, *momento - d));
        const std::int64_t s = cortar_a_cero(d);
        EXIGIR(cuenta == (s <= 0 ? -1 : s / 60));
    }
}

// The same text with its last `largo` bytes replaced.
json con_final(const std::string& texto, std::size_t largo, std::string_view final) {
    return texto.substr(0, texto.size() - largo) + std::string(final);
}

// "Z" and "+00:00" name the same moment; any other offset moves it by itself. A text too long
// to be a reset time names none.
void desfases(const std::string& texto) {
    const auto momento = parse_iso(texto);
    EXIGIR(texto.size() <= LARGO_ISO || !momento);
    if (texto.ends_with('Z')) {
        const json utc = con_final(texto, 1, "+00:00");
        if (utc.get_ref<const std::string&>().size() <= LARGO_ISO)
            EXIGIR(momento == parse_iso(utc));
        return;
    }
    if (!momento)
        return;
    const std::string_view d = std::string_view(texto).substr(texto.size() - 6);
    EXIGIR((d[0] == '+' || d[0] == '-') && d[3] == ':');
    const auto en_utc = parse_iso(con_final(texto, 6, "+00:00"));
    const minutes desfase((d[1] - '0') * 600 + (d[2] - '0') * 60 + (d[4] - '0') * 10 + d[5] - '0');
    if (en_utc && cercano(*en_utc))
        EXIGIR(*momento == *en_utc - (d[0] == '+' ? desfase : -desfase));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(reinterpret_cast<const char*>(datos), largo);
    cuentas(texto);
    desfases(texto);
    // The member as the service might send it: a text in quotes, a number, null...
    const json valor = json::parse(texto, nullptr, false);
    if (!valor.is_discarded())
        cuentas(valor);
    return 0;
}
