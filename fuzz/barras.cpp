// The bar entries of any JSON value, as if it were the usage document, and the rows the card
// makes of them.

#include "usage/barras.h"

#include "comprobar.h"
#include "render/vista.h"

#include <cmath>

namespace {

using namespace tessaro;
using nlohmann::json;

const Reloj::time_point AHORA = std::chrono::sys_days(std::chrono::year(2025) / 1 / 15);

// The window a bar was made from; a missing one of the first two is read as nothing.
const json& ventana(const json& doc, std::string_view nombre) {
    static const json nada;
    if (!doc.is_object())
        return nada;
    const auto it = doc.find(nombre);
    return it == doc.end() ? nada : *it;
}

void comprobar(const json& doc) {
    const std::vector<Barra> barras = extraer_barras(doc);
    EXIGIR(barras.size() >= 2 && barras.size() <= 4);
    // The first two always, then the optional ones in their order, each once.
    std::size_t v = 0;
    for (const Barra& b : barras) {
        while (v < VENTANAS.size() && VENTANAS[v].limite != b.limite) {
            EXIGIR(!VENTANAS[v].siempre);
            ++v;
        }
        EXIGIR(v < VENTANAS.size());
        const json& origen = ventana(doc, VENTANAS[v].nombre);
        ++v;
        EXIGIR(std::isfinite(b.pct));
        // A percentage comes only from a number that the window holds.
        if (b.pct != 0)
            EXIGIR(origen.is_object() && origen.value("utilization", json()) == b.pct);
        // A reset moment comes only from a text that the window holds.
        if (b.reinicio)
            EXIGIR(origen.is_object() && origen.value("resets_at", json()).is_string());
    }
    const Vista vista = tessaro::vista(Estado{.usage = doc}, {}, AHORA);
    EXIGIR(vista.barras.size() == barras.size());
    for (const BarraVista& b : vista.barras) {
        const std::string_view cuenta = b.reinicio;
        EXIGIR(cuenta.empty() || (cuenta.starts_with(textos::PROXIMA) &&
                                  fuzz::minutos(cuenta.substr(textos::PROXIMA.size()))));
        EXIGIR(b.color == ROJO || b.color == AMBAR || b.color == NARANJA);
        EXIGIR(b.relleno >= 0 && b.relleno <= 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const json doc = json::parse(datos, datos + largo, nullptr, false);
    if (!doc.is_discarded())
        comprobar(doc);
    return 0;
}
