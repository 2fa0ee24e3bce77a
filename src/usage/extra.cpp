#include "usage/extra.h"

#include "usage/barras.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using nlohmann::json;

// The pointer goes into the document itself, so it lasts only as long as the document does; null
// when `objeto` is no object or lacks the member.
const json* miembro(const json& objeto, std::string_view nombre) {
    if (!objeto.is_object())
        return nullptr;
    const auto it = objeto.find(nombre);
    return it == objeto.end() ? nullptr : &*it;
}

// A non-negative number up to `tope`, whole or, with `redondear`, taken to the nearest whole;
// a text or a boolean is no number.
std::optional<std::int64_t> entero(const json& v, std::int64_t tope, bool redondear = false) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        return n <= static_cast<std::uint64_t>(tope) ? std::optional(static_cast<std::int64_t>(n))
                                                     : std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        return n >= 0 && n <= tope ? std::optional(n) : std::nullopt;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        const double r = redondear ? std::round(d) : d;
        if (std::isfinite(d) && d >= 0 && r <= static_cast<double>(tope) && std::floor(r) == r)
            return static_cast<std::int64_t>(r);
    }
    return std::nullopt;
}

// Amounts in minor units: a fraction of one is taken to the nearest.
std::optional<std::int64_t> importe(const json& v) {
    return entero(v, TOPE_IMPORTE, true);
}

bool letras(const json& moneda) {
    if (!moneda.is_string())
        return false;
    const std::string& s = moneda.get_ref<const std::string&>();
    return s.size() == 3 && std::ranges::all_of(s, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// Minor units in one major unit, as a power of ten; absent or null: the usual two.
std::optional<int> decimales(const json* d) {
    if (!d || d->is_null())
        return DECIMALES;
    const auto n = entero(*d, MAX_DECIMALES);
    return n ? std::optional(static_cast<int>(*n)) : std::nullopt;
}

// The older shape: flat members, amounts in minor units.
std::optional<UsoExtra> leer_extra(const json& usage) {
    const json* o = miembro(usage, "extra_usage");
    const json* activo = o ? miembro(*o, "is_enabled") : nullptr;
    if (!activo || *activo != true)
        return std::nullopt;
    const json* moneda = miembro(*o, "currency");
    const auto d = decimales(miembro(*o, "decimal_places"));
    if (!moneda || !letras(*moneda) || !d)
        return std::nullopt;
    UsoExtra u{.decimales = *d, .moneda = moneda->get<std::string>()};
    // Nothing spent yet may come as null.
    if (const json* usado = miembro(*o, "used_credits"); usado && !usado->is_null()) {
        const auto n = importe(*usado);
        if (!n)
            return std::nullopt;
        u.usado = *n;
    }
    if (const json* tope = miembro(*o, "monthly_limit"); tope && !tope->is_null()) {
        u.tope = importe(*tope);
        if (!u.tope)
            return std::nullopt;
    }
    return u;
}

// One amount of the newer shape: {"amount_minor", "currency", "exponent"}.
struct Importe {
    std::int64_t menor;
    int decimales;
    std::string moneda;
};

std::optional<Importe> leer_importe(const json& v) {
    const json* menor = miembro(v, "amount_minor");
    const json* moneda = miembro(v, "currency");
    const auto n = menor ? importe(*menor) : std::nullopt;
    const auto d = decimales(miembro(v, "exponent"));
    if (!n || !d || !moneda || !letras(*moneda))
        return std::nullopt;
    return Importe{*n, *d, moneda->get<std::string>()};
}

// The amount written with `decimales` places, when it still fits.
std::optional<std::int64_t> escalar(const Importe& i, int decimales) {
    std::int64_t n = i.menor;
    for (int d = i.decimales; d < decimales; ++d) {
        if (n > TOPE_IMPORTE / 10)
            return std::nullopt;
        n *= 10;
    }
    return n;
}

// On by its own flag, or, without one, by the older shape's.
bool encendido(const json& usage, const json& gasto) {
    if (const json* activo = miembro(gasto, "enabled"))
        return *activo == true;
    const json* extra = miembro(usage, "extra_usage");
    const json* activo = extra ? miembro(*extra, "is_enabled") : nullptr;
    return activo && *activo == true;
}

// The newer shape: the amount used and the cap, `limit` or else `cap`, each an amount object
// of one currency.
std::optional<UsoExtra> leer_gasto(const json& usage) {
    const json* gasto = miembro(usage, "spend");
    if (!gasto || !gasto->is_object() || !encendido(usage, *gasto))
        return std::nullopt;
    const json* usado = miembro(*gasto, "used");
    const auto u = usado ? leer_importe(*usado) : std::nullopt;
    if (!u)
        return std::nullopt;
    const json* tope = miembro(*gasto, "limit");
    if (!tope || tope->is_null())
        tope = miembro(*gasto, "cap");
    if (!tope || tope->is_null())
        return UsoExtra{u->menor, std::nullopt, u->decimales, u->moneda};
    const auto t = leer_importe(*tope);
    if (!t || t->moneda != u->moneda)
        return std::nullopt;
    // Both written with the finer of the two places.
    const int d = std::max(u->decimales, t->decimales);
    const auto menor = escalar(*u, d), cap = escalar(*t, d);
    if (!menor || !cap)
        return std::nullopt;
    return UsoExtra{*menor, *cap, d, u->moneda};
}

} // namespace

std::optional<UsoExtra> extraer_extra(const json& usage) {
    if (auto u = leer_gasto(usage))
        return u;
    return leer_extra(usage);
}

std::size_t contar_filas(const json& usage) {
    return extraer_barras(usage).size() + (extraer_extra(usage) ? 1 : 0);
}

} // namespace tessaro
