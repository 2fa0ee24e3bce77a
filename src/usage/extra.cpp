/*
 * Reads the paid usage out of a parsed usage document and counts the rows that the card needs.
 * Each known shape is one row of member names, tried in order by a single reader, and the first
 * that is switched on and readable wins. A missing or null amount, cap or decimal count keeps its
 * default, but one that is present and unreadable drops the whole shape.
 */
#include "usage/extra.h"

#include "usage/barras.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using nlohmann::json;

// The member names of one shape.
struct Forma {
    std::string_view objeto, activo, usado, tope, decimales, moneda;
};
constexpr Forma FORMAS[] = {
    {"spend", "enabled", "used", "limit", "exponent", "currency"},
    {"extra_usage", "is_enabled", "used_credits", "monthly_limit", "decimal_places", "currency"},
};

// The pointer goes into the document itself, so it lasts only as long as the document does; null
// when `objeto` is no object or lacks the member.
const json* miembro(const json& objeto, std::string_view nombre) {
    if (!objeto.is_object())
        return nullptr;
    const auto it = objeto.find(nombre);
    return it == objeto.end() ? nullptr : &*it;
}

// A whole, non-negative number up to `tope`; a fraction, a text or a boolean is no amount.
std::optional<std::int64_t> entero(const json& v, std::int64_t tope) {
    // This test must come first: the library counts unsigned numbers as integers too, and one past
    // the signed range would turn negative if read as signed.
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
        // 1250.0 gives 1250 and 12.5 gives nothing; the range is checked before the cast, which is
        // undefined for a value that does not fit.
        if (std::isfinite(d) && d >= 0 && d <= static_cast<double>(tope) && std::floor(d) == d)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

bool letras(const std::string& s) {
    return s.size() == 3 && std::ranges::all_of(s, [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

std::optional<UsoExtra> leer(const json& usage, const Forma& f) {
    const json* o = miembro(usage, f.objeto);
    const json* activo = o ? miembro(*o, f.activo) : nullptr;
    // Only a JSON true counts, not 1 or "true"; past this line `o` cannot be null either.
    if (!activo || *activo != true)
        return std::nullopt;
    const json* moneda = miembro(*o, f.moneda);
    if (!moneda || !moneda->is_string() || !letras(moneda->get_ref<const std::string&>()))
        return std::nullopt;
    UsoExtra u{.moneda = moneda->get<std::string>()};
    // Nothing spent yet may come as null.
    if (const json* usado = miembro(*o, f.usado); usado && !usado->is_null()) {
        const auto n = entero(*usado, TOPE_IMPORTE);
        if (!n)
            return std::nullopt;
        u.usado = *n;
    }
    if (const json* tope = miembro(*o, f.tope); tope && !tope->is_null()) {
        // An unreadable cap must not pass for a missing one, which means no cap.
        u.tope = entero(*tope, TOPE_IMPORTE);
        if (!u.tope)
            return std::nullopt;
    }
    if (const json* d = miembro(*o, f.decimales); d && !d->is_null()) {
        const auto n = entero(*d, MAX_DECIMALES);
        if (!n)
            return std::nullopt;
        u.decimales = static_cast<int>(*n);
    }
    return u;
}

} // namespace

std::optional<UsoExtra> extraer_extra(const json& usage) {
    for (const Forma& f : FORMAS)
        if (auto u = leer(usage, f))
            return u;
    return std::nullopt;
}

std::size_t contar_filas(const json& usage) {
    const std::size_t n = extraer_barras(usage).size();
    // Three bars and an extra make 4; with four bars the extra is not even read.
    return n < MAX_BARRAS && extraer_extra(usage) ? n + 1 : n;
}

} // namespace tessaro
