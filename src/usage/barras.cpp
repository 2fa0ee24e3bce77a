#include "usage/barras.h"

#include "usage/texto.h"

#include <algorithm>

namespace tessaro {

namespace {

using namespace std::chrono;

// Reads exactly `n` digits at `pos` and moves past them.
std::optional<int> digitos(std::string_view s, std::size_t& pos, std::size_t n) {
    if (pos + n > s.size())
        return std::nullopt;
    int valor = 0;
    for (const char c : s.substr(pos, n)) {
        // Signs and blanks are refused too, so a field has exactly the width asked for.
        if (c < '0' || c > '9')
            return std::nullopt;
        valor = valor * 10 + (c - '0');
    }
    // Moved only on success: after a failure the position is still at the start of the field.
    pos += n;
    return valor;
}

// Consumes `c` if it is next; otherwise the position stays, so the caller can try another
// character, as `desfase` does with '+' and '-'.
bool signo(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

std::optional<sys_days> fecha(std::string_view s, std::size_t& pos) {
    const auto a = digitos(s, pos, 4);
    const auto m = signo(s, pos, '-') ? digitos(s, pos, 2) : std::nullopt;
    const auto d = m && signo(s, pos, '-') ? digitos(s, pos, 2) : std::nullopt;
    if (!a || !d)
        return std::nullopt;
    const year_month_day ymd{year{*a}, month(*m), day(*d)};
    // Catches what the digit count cannot, such as month 13 or 30 February.
    return ymd.ok() ? std::optional<sys_days>(ymd) : std::nullopt;
}

// hh:mm:ss with an optional fraction of any length; digits past nanoseconds are dropped.
std::optional<nanoseconds> hora(std::string_view s, std::size_t& pos) {
    const auto h = digitos(s, pos, 2);
    const auto m = h && signo(s, pos, ':') ? digitos(s, pos, 2) : std::nullopt;
    const auto seg = m && signo(s, pos, ':') ? digitos(s, pos, 2) : std::nullopt;
    if (!seg || *h > 23 || *m > 59 || *seg > 59)
        return std::nullopt;
    nanoseconds total = hours(*h) + minutes(*m) + seconds(*seg);
    if (!signo(s, pos, '.'))
        return total;
    const std::size_t inicio = pos;
    // The first decimal is worth 100,000,000 ns, so ".25" adds 200,000,000 + 50,000,000. After
    // nine digits the scale is 0 and further ones add nothing.
    std::int64_t escala = 100'000'000;
    for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, escala /= 10)
        total += nanoseconds((s[pos] - '0') * escala);
    // A point with no digit after it makes the whole time invalid.
    return pos > inicio ? std::optional(total) : std::nullopt;
}

// "Z" or "+00:00" style, the whole rest of the text.
std::optional<minutes> desfase(std::string_view s, std::size_t& pos) {
    if (s.substr(pos) == "Z")
        return minutes(0);
    const int sentido = signo(s, pos, '+') ? 1 : signo(s, pos, '-') ? -1 : 0;
    const auto h = sentido != 0 ? digitos(s, pos, 2) : std::nullopt;
    const auto m = h && signo(s, pos, ':') ? digitos(s, pos, 2) : std::nullopt;
    // Text left over after the offset is refused here, which makes the parser accept whole strings
    // only.
    if (!m || *h > 23 || *m > 59 || pos != s.size())
        return std::nullopt;
    // The sign covers hours and minutes alike: "-03:30" gives -(3 * 60 + 30) = -210.
    return minutes(sentido * (*h * 60 + *m));
}

double porcentaje(const nlohmann::json& ventana) {
    const auto it = ventana.find("utilization");
    return it != ventana.end() && it->is_number() ? it->get<double>() : 0;
}

// A window that is not an object, null included, still gives a bar, with only its limit set.
Barra barra(Limite limite, const nlohmann::json& ventana) {
    if (!ventana.is_object())
        return {limite};
    const auto it = ventana.find("resets_at");
    return {limite, porcentaje(ventana), it == ventana.end() ? std::nullopt : parse_iso(*it)};
}

// The pointer leads into `objeto` and is valid only as long as that is. A member that is present
// but null gives a pointer to a null value, not nullptr.
const nlohmann::json* miembro(const nlohmann::json& objeto, std::string_view nombre) {
    if (!objeto.is_object())
        return nullptr;
    const auto it = objeto.find(nombre);
    return it == objeto.end() ? nullptr : &*it;
}

// The bar of a weekly limit on one model, binding or not; nothing for any other entry.
std::optional<Barra> acotada(const nlohmann::json& entrada) {
    const auto* tipo = miembro(entrada, "kind");
    const auto* activo = miembro(entrada, "is_active");
    const auto* pct = miembro(entrada, "percent");
    const auto* scope = miembro(entrada, "scope");
    const auto* modelo = scope ? miembro(*scope, "model") : nullptr;
    const auto* nombre = modelo ? miembro(*modelo, "display_name") : nullptr;
    if (!tipo || *tipo != "weekly_scoped" || !pct || !pct->is_number() || !nombre ||
        !nombre->is_string())
        return std::nullopt;
    // It only tells which limit binds now: the limit is there either way. Anything but a
    // boolean is a shape we do not know.
    if (activo && !activo->is_boolean())
        return std::nullopt;
    const std::string& texto = nombre->get_ref<const std::string&>();
    if (texto.empty() || texto.size() > LARGO_MODELO)
        return std::nullopt;
    const auto* reinicio = miembro(entrada, "resets_at");
    return Barra{Limite::semanal_modelo, pct->get<double>(),
                 reinicio ? parse_iso(*reinicio) : std::nullopt, texto};
}

// A bar whose limit is in VENTANAS takes its model from that table, any other from its own field.
// Bars with no model match nothing.
bool mostrado(const std::vector<Barra>& barras, std::string_view modelo) {
    return std::ranges::any_of(barras, [&](const Barra& b) {
        const auto v = std::ranges::find(VENTANAS, b.limite, &VentanaUso::limite);
        const std::string_view suyo = v != VENTANAS.end() ? v->modelo : b.modelo;
        return !suyo.empty() && mismo_modelo(suyo, modelo);
    });
}

// Weekly limits on one model that no bar shows yet, in the list's order, while there is room.
void acotadas(const nlohmann::json& usage, std::vector<Barra>& barras) {
    const auto* lista = miembro(usage, "limits");
    if (!lista || !lista->is_array())
        return;
    // Bounds the entries looked at, not just the bars added, so a huge list costs no more than a
    // short one.
    const std::size_t n = std::min(lista->size(), ENTRADAS_LIMITES);
    for (std::size_t i = 0; i < n && barras.size() < MAX_BARRAS; ++i) {
        auto barra = acotada((*lista)[i]);
        // Checked against the bars added in this loop too: of two entries for one model, the first
        // wins.
        if (barra && !mostrado(barras, barra->modelo))
            barras.push_back(std::move(*barra));
    }
}

// Folds ASCII letters only, whatever the locale; bytes of accented letters are compared as they
// are.
char minuscula(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool mismo_modelo(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, minuscula, minuscula);
}

bool con_datos_de_uso(const nlohmann::json& usage) {
    static constexpr std::string_view OTROS[] = {"limits", "extra_usage", "spend"};
    if (!usage.is_object())
        return false;
    const auto tiene = [&](std::string_view nombre) { return usage.contains(nombre); };
    return std::ranges::any_of(VENTANAS, tiene, &VentanaUso::nombre) ||
           std::ranges::any_of(OTROS, tiene);
}

std::optional<Reloj::time_point> parse_iso(const nlohmann::json& iso_str) {
    if (!iso_str.is_string())
        return std::nullopt;
    const std::string_view s = iso_str.get_ref<const std::string&>();
    // Far longer than any date and time with offset: not looked at. A trailing "Z" counts as
    // the "+00:00" it stands for, so that both forms of one moment are read alike.
    if (s.size() + (s.ends_with('Z') ? 5 : 0) > LARGO_ISO)
        return std::nullopt;
    std::size_t pos = 0;
    const auto dia = fecha(s, pos);
    // Each step runs only if the one before succeeded. "2030-01-02T14:00:00+02:00" gives the day,
    // 14 h and 120 minutes; without an offset the text is refused, as its moment would be
    // ambiguous.
    const auto dentro = dia && signo(s, pos, 'T') ? hora(s, pos) : std::nullopt;
    const auto offset = dentro ? desfase(s, pos) : std::nullopt;
    if (!offset)
        return std::nullopt;
    return en_reloj<Reloj::duration>(*dia, *dentro, *offset);
}

std::vector<Barra> extraer_barras(const nlohmann::json& usage) {
    static const nlohmann::json nada;
    std::vector<Barra> barras;
    for (const VentanaUso& v : VENTANAS) {
        const auto it = usage.find(v.nombre);
        // Stated as null, the account has no such limit; left out, it reads as unused.
        if (it != usage.end() && it->is_null())
            continue;
        const nlohmann::json& valor = it == usage.end() ? nada : *it;
        if (v.siempre || !vacio(valor))
            barras.push_back(barra(v.limite, valor));
    }
    acotadas(usage, barras);
    return barras;
}

} // namespace tessaro
