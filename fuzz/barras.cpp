// The bar entries and the extra usage of any JSON value, as if it were the usage document,
// and the rows the card makes of them.

#include "usage/barras.h"

#include "comprobar.h"
#include "render/lectura.h"
#include "render/metricas.h"
#include "render/vista.h"
#include "usage/extra.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace tessaro;
using nlohmann::json;

const Reloj::time_point AHORA = std::chrono::sys_days(std::chrono::year(2025) / 1 / 15);

// A member of an object, as the bars read it: nothing when absent or when `doc` is no object.
const json& ventana(const json& doc, std::string_view nombre) {
    static const json nada;
    if (!doc.is_object())
        return nada;
    const auto it = doc.find(nombre);
    return it == doc.end() ? nada : *it;
}

// A member stated as null, not left out.
bool nula(const json& doc, std::string_view nombre) {
    return doc.is_object() && doc.contains(nombre) && ventana(doc, nombre).is_null();
}

// The model a bar stands for, if any.
std::string_view modelo_de(const Barra& b) {
    const auto v = std::ranges::find(VENTANAS, b.limite, &VentanaUso::limite);
    return v != VENTANAS.end() ? v->modelo : std::string_view(b.modelo);
}

// A bar of the `limits` list comes from a weekly entry on that model, binding or not, within
// the part of the list that is read.
bool de_la_lista(const json& doc, const Barra& b) {
    const json& lista = ventana(doc, "limits");
    if (!lista.is_array() || b.modelo.empty() || b.modelo.size() > LARGO_MODELO)
        return false;
    const std::size_t n = std::min(lista.size(), ENTRADAS_LIMITES);
    for (std::size_t i = 0; i < n; ++i) {
        const json& e = lista[i];
        const json& nombre = ventana(ventana(ventana(e, "scope"), "model"), "display_name");
        const bool leida = !e.contains("is_active") || ventana(e, "is_active").is_boolean();
        if (ventana(e, "kind") == "weekly_scoped" && leida && ventana(e, "percent") == b.pct &&
            nombre == b.modelo && (!b.reinicio || ventana(e, "resets_at").is_string()))
            return true;
    }
    return false;
}

// "SEMANAL - " and ASCII capitals, digits and spaces, within the label's room.
bool etiqueta_de_modelo(std::string_view e) {
    if (!e.starts_with(textos::SEMANAL_MODELO) || e.size() > metricas::LARGO_ETIQUETA)
        return false;
    return std::ranges::all_of(e.substr(textos::SEMANAL_MODELO.size()), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    });
}

// Extra usage comes only from a shape that is on, within range, and has its row after the bars.
void comprobar_extra(const json& doc, const Vista& vista, std::size_t n_barras) {
    const auto extra = extraer_extra(doc);
    if (extra) {
        EXIGIR(ventana(ventana(doc, "spend"), "enabled") == true ||
               ventana(ventana(doc, "extra_usage"), "is_enabled") == true);
        EXIGIR(extra->usado >= 0 && extra->usado <= TOPE_IMPORTE);
        EXIGIR(!extra->tope || (*extra->tope >= 0 && *extra->tope <= TOPE_IMPORTE));
        EXIGIR(extra->decimales >= 0 && extra->decimales <= MAX_DECIMALES);
        EXIGIR(extra->moneda.size() == 3);
    }
    if (vista.barras.size() == n_barras) {
        EXIGIR(!extra);
        return;
    }
    const BarraVista& fila = vista.barras.back();
    EXIGIR(extra && fila.extra && !fila.ritmo);
    EXIGIR(fila.reinicio.find(" " + extra->moneda) != std::string::npos);
    // Without a cap no share is shown or said: the amount stands for it.
    EXIGIR(fila.con_cifra() == extra->tope.has_value());
    if (!fila.con_cifra())
        EXIGIR(resumen(vista).find(fila.nombre + ", " + fila.descripcion) != std::string::npos);
}

// When a limit runs out is said only beside its pace, a tenth of its window in, once it is used.
void comprobar_agota(const BarraVista& b) {
    const bool dicho = std::ranges::any_of(
        std::initializer_list<std::string_view>{textos::hablado::SE_AGOTA, textos::hablado::LLEGA,
                                                textos::hablado::AGOTADO},
        [&](std::string_view t) { return b.descripcion.find(t) != std::string::npos; });
    if (!dicho)
        return;
    EXIGIR(b.ritmo && *b.ritmo >= 1.0 / AGOTA_DESDE - 1e-9 && b.pct > 0);
    EXIGIR(b.detalle.find(b.descripcion.substr(b.descripcion.rfind("; ") + 2)) !=
           std::string::npos);
}

void comprobar(const json& doc) {
    const std::vector<Barra> barras = extraer_barras(doc);
    EXIGIR(barras.size() <= MAX_BARRAS);
    // The first two unless stated as null, then the optional ones in their order, each once,
    // then the list's.
    std::size_t v = 0;
    for (std::size_t i = 0; i < barras.size(); ++i) {
        const Barra& b = barras[i];
        EXIGIR(std::isfinite(b.pct));
        for (std::size_t j = 0; j < i; ++j)
            EXIGIR(modelo_de(b).empty() || !mismo_modelo(modelo_de(b), modelo_de(barras[j])));
        if (b.limite == Limite::semanal_modelo) {
            EXIGIR(de_la_lista(doc, b));
            v = VENTANAS.size();
            continue;
        }
        while (v < VENTANAS.size() && VENTANAS[v].limite != b.limite) {
            EXIGIR(!VENTANAS[v].siempre || nula(doc, VENTANAS[v].nombre));
            ++v;
        }
        EXIGIR(v < VENTANAS.size());
        const json& origen = ventana(doc, VENTANAS[v].nombre);
        ++v;
        // A percentage comes only from a number that the window holds.
        if (b.pct != 0)
            EXIGIR(origen.is_object() && origen.value("utilization", json()) == b.pct);
        // A reset moment comes only from a text that the window holds.
        if (b.reinicio)
            EXIGIR(origen.is_object() && origen.value("resets_at", json()).is_string());
    }
    const Vista vista = tessaro::vista(Estado{.usage = doc}, {}, AHORA);
    EXIGIR(vista.barras.size() == contar_filas(doc));
    // Without a row the card says why where the bars go.
    EXIGIR(vista.mensaje.has_value() == vista.barras.empty());
    comprobar_extra(doc, vista, barras.size());
    for (const BarraVista& b : vista.barras) {
        EXIGIR(!b.ritmo || (*b.ritmo >= 0 && *b.ritmo <= 1));
        EXIGIR(b.color == ROJO || b.color == AMBAR || b.color == NARANJA);
        EXIGIR(b.relleno >= 0 && b.relleno <= 1);
        EXIGIR(b.con_cifra() || b.extra);
        comprobar_agota(b);
        if (b.extra)
            continue;
        const std::string_view cuenta = b.reinicio;
        EXIGIR(cuenta.empty() || (cuenta.starts_with(textos::PROXIMA) &&
                                  fuzz::minutos(cuenta.substr(textos::PROXIMA.size()))));
    }
    for (std::size_t i = 0; i < barras.size(); ++i)
        if (barras[i].limite == Limite::semanal_modelo)
            EXIGIR(etiqueta_de_modelo(vista.barras[i].etiqueta) &&
                   vista.barras[i].nombre ==
                       std::string(textos::hablado::SEMANAL_MODELO) + barras[i].modelo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const json doc = json::parse(datos, datos + largo, nullptr, false);
    if (!doc.is_discarded())
        comprobar(doc);
    return 0;
}
