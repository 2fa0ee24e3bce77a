// One answer of the usage endpoint, or the failure on its way, turned into a fetch result.
//
// The input is the body of a 200 answer, or starts with a line that says otherwise:
//   "401\n{...}"     the body arrived with that status (three digits); when a blank line
//                    follows, the lines before it are the answer's header lines
//   "!Ktext"         the request never went out; "?Ktext" it broke after: K picks the kind
//                    (Corte) by its value modulo their number ('0' espera ... '7' otro), "text"
//                    is the HTTP client's own words

#include "comprobar.h"
#include "usage/barras.h"
#include "usage/consulta.h"

#include <algorithm>

namespace {

using namespace tessaro;
using nlohmann::json;

// A status as libcurl hands it over: three digits, from 100 (it refuses lower ones).
bool tres_cifras(std::string_view s) {
    return s.size() >= 4 && s[3] == '\n' && s[0] >= '1' && s[0] <= '9' &&
           s.substr(1, 2).find_first_not_of("0123456789") == std::string_view::npos;
}

// What the header lines of an answer say about waiting, as the transfer reads them.
void cabeceras(std::string_view lineas, Respuesta& r) {
    while (!lineas.empty()) {
        const std::string_view linea = lineas.substr(0, lineas.find('\n'));
        lineas.remove_prefix(std::min(lineas.size(), linea.size() + 1));
        const auto segundos = reintentar(linea);
        if (!segundos)
            continue;
        EXIGIR(*segundos >= 0 &&
               reintentar("Retry-After: " + std::to_string(*segundos)) == segundos);
        r.reintentar = segundos;
    }
}

Respuesta leer(std::string_view entrada) {
    Respuesta r{.estado = 200};
    if (tres_cifras(entrada)) {
        r.estado = std::stol(std::string(entrada.substr(0, 3)));
        entrada.remove_prefix(4);
        if (const auto fin = entrada.find("\n\n"); fin != std::string_view::npos) {
            cabeceras(entrada.substr(0, fin), r);
            entrada.remove_prefix(fin + 2);
        }
    } else if (entrada.starts_with('!') || entrada.starts_with('?')) {
        r.estado = 0;
        r.sin_conexion = entrada[0] == '!';
        entrada.remove_prefix(1);
        const auto k = static_cast<unsigned char>(entrada.empty() ? 0 : entrada[0]);
        r.corte = static_cast<Corte>(k % (static_cast<int>(Corte::otro) + 1));
        entrada.remove_prefix(std::min<std::size_t>(1, entrada.size()));
        // The HTTP client's own words are never empty and always UTF-8.
        r.detalle =
            entrada.empty() || utf8_invalido(entrada) ? "Recv failure" : std::string(entrada);
        return r;
    }
    r.cuerpo = entrada;
    return r;
}

// Whether a body says "error": {"type": "permission_error"}, read by the plain parser.
bool dice_sin_permiso(const std::string& cuerpo) {
    const json doc = json::parse(cuerpo, nullptr, false);
    if (!doc.is_object() || !doc.contains("error") || !doc["error"].is_object())
        return false;
    const json& error = doc["error"];
    return error.contains("type") && error["type"] == "permission_error";
}

// Whether a document has a member that the card reads figures from, null or not.
bool nombra_cifras(const json& doc) {
    for (const char* nombre : {"five_hour", "seven_day", "seven_day_sonnet", "seven_day_opus",
                               "limits", "extra_usage", "spend"})
        if (doc.contains(nombre))
            return true;
    return false;
}

// A token without a stored expiry, and one whose stored expiry has passed.
const Token VIGENTE{"vigente"}, CADUCADO{"caducado", 0.0};

void fallo(const Respuesta& r, const Token& token, const RegistroError& e) {
    EXIGIR(fuzz::mensaje_valido(mensaje(e)));
    if (r.estado != 0 && (r.estado < 200 || r.estado > 299)) {
        // The service answers an expired token with 429 as well.
        const bool vencido = r.estado == 401 || (r.estado == 429 && token.vence_ms);
        const bool sin_permiso = r.estado == 403 && dice_sin_permiso(r.cuerpo);
        const Fallo esperado = vencido           ? Fallo::token_vencido
                               : r.estado == 429 ? Fallo::limite
                               : sin_permiso     ? Fallo::sin_permiso
                                                 : Fallo::http;
        // The card's reader refuses some bodies that the plain parser takes (a BOM, deep
        // nesting): a 403 with such a body stays a plain status.
        const bool ilegible = !std::holds_alternative<json>(leer_json(r.cuerpo));
        EXIGIR(e.tipo == esperado ||
               (esperado == Fallo::sin_permiso && e.tipo == Fallo::http && ilegible));
        EXIGIR(e.tipo != Fallo::sin_permiso || mensaje(e) == textos::SIN_PERMISO);
        // Only a rate limit carries the wait that the service asked for.
        EXIGIR(e.reintentar == (e.tipo == Fallo::limite ? r.reintentar : std::nullopt));
        EXIGIR(e.tipo != Fallo::http ||
               mensaje(e) == std::string(textos::HTTP) + std::to_string(r.estado));
    } else if (r.corte) {
        EXIGIR(e.tipo == (r.sin_conexion ? Fallo::sin_conexion : Fallo::transporte));
        EXIGIR(e.corte == r.corte && e.detalle == r.detalle);
        // The HTTP client's words reach the card only when no kind of ours tells the failure.
        RegistroError otras_palabras = e;
        otras_palabras.detalle = "Recv failure";
        if (r.sin_conexion)
            EXIGIR(mensaje(e) == textos::SIN_CONEXION);
        else if (r.corte == Corte::otro)
            EXIGIR(mensaje(e) == cortar(r.detalle));
        else
            EXIGIR(mensaje(e) == mensaje(otras_palabras));
    } else if (e.tipo == Fallo::sin_datos) {
        // An object of the right shape in which no member names a figure.
        const auto leido = leer_json(r.cuerpo);
        EXIGIR(std::holds_alternative<json>(leido) && std::get<json>(leido).is_object());
        EXIGIR(!nombra_cifras(std::get<json>(leido)));
        EXIGIR(mensaje(e) == textos::SIN_DATOS);
    } else {
        EXIGIR(e.tipo == Fallo::respuesta);
    }
}

// A document is the body unchanged, shaped as the card reads it.
void documento(const Respuesta& r, const json& doc) {
    EXIGIR(!r.corte && r.estado >= 200 && r.estado <= 299);
    const auto leido = leer_json(r.cuerpo);
    EXIGIR(std::holds_alternative<json>(leido) && std::get<json>(leido) == doc);
    EXIGIR(doc.is_object() && nombra_cifras(doc));
    for (const VentanaUso& v : VENTANAS) {
        const json ventana = doc.value(v.nombre, json());
        EXIGIR(vacio(ventana) || ventana.is_object());
    }
    const auto barras = extraer_barras(doc);
    EXIGIR(barras.size() <= MAX_BARRAS);
}

void comprobar(const Respuesta& r, const Token& token) {
    const Resultado resultado = tessaro::resultado(r, token);
    if (const auto* e = std::get_if<RegistroError>(&resultado))
        fallo(r, token, *e);
    else
        documento(r, std::get<json>(resultado));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const Respuesta r = leer(std::string_view(reinterpret_cast<const char*>(datos), largo));
    comprobar(r, VIGENTE);
    // The token only tells a failure status apart; a body is not read twice.
    if (r.estado != 0 && (r.estado < 200 || r.estado > 299))
        comprobar(r, CADUCADO);
    return 0;
}
