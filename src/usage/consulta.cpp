#include "usage/consulta.h"

#include "usage/barras.h"
#include "usage/http.h"
#include "usage/texto.h"

namespace tessaro {

namespace {

using nlohmann::json;

// Past the expiry that the credentials file stores for the token.
bool caducado(const Token& token) {
    using namespace std::chrono;
    const double ahora =
        duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
    return token.vence_ms && *token.vence_ms <= ahora;
}

// A 403 whose error type is "permission_error": a token made without the usage scope, which
// no renewal gives it.
bool sin_permiso(const Respuesta& r) {
    if (r.estado != 403)
        return false;
    static const json::json_pointer TIPO("/error/type");
    const auto leido = leer_json(r.cuerpo);
    const json* doc = std::get_if<json>(&leido);
    if (doc == nullptr || !doc->contains(TIPO))
        return false;
    const json& tipo = doc->at(TIPO);
    return tipo.is_string() && tipo.get_ref<const std::string&>() == "permission_error";
}

// The service answers an expired token with 429 too; the stored expiry tells them apart.
RegistroError por_estado(const Respuesta& r, const Token& token) {
    if (r.estado == 401 || (r.estado == 429 && caducado(token)))
        return {Fallo::token_vencido, "", r.estado};
    if (r.estado == 429)
        return {Fallo::limite, "", r.estado, r.reintentar};
    if (sin_permiso(r))
        return {Fallo::sin_permiso, "", r.estado};
    return {Fallo::http, "", r.estado};
}

// What is wrong with a usage document's shape, if anything; the card reads only these parts.
std::optional<std::string> forma_invalida(const json& doc) {
    if (!doc.is_object())
        return std::string("Response is ") + doc.type_name() + ", not an object";
    for (const VentanaUso& v : VENTANAS) {
        const auto ventana = doc.find(v.nombre);
        const std::string nombre(v.nombre);
        if (ventana == doc.end() || vacio(*ventana))
            continue;
        if (!ventana->is_object())
            return nombre + " is " + ventana->type_name() + ", not object";
        const auto uso = ventana->find("utilization");
        if (uso != ventana->end() && !uso->is_null() && !uso->is_number())
            return nombre + ".utilization is " + uso->type_name();
    }
    return std::nullopt;
}

Resultado documento(const Respuesta& r) {
    if (r.cuerpo.empty())
        return RegistroError{Fallo::respuesta,
                             "Empty response body (HTTP " + std::to_string(r.estado) + ")"};
    auto leido = leer_json(r.cuerpo);
    if (const auto* fallo = std::get_if<std::string>(&leido))
        return RegistroError{Fallo::respuesta, "Response: " + *fallo};
    json& doc = std::get<json>(leido);
    if (const auto mal = forma_invalida(doc))
        return RegistroError{Fallo::respuesta, *mal};
    // A proxy's page, or the figures renamed or nested: nothing the card could draw as live.
    if (!con_datos_de_uso(doc))
        return RegistroError{Fallo::sin_datos, "Answer holds no usage member"};
    return std::move(doc);
}

// A header value cannot carry these bytes without changing the request itself.
bool rompe_cabecera(const std::string& token) {
    return token.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

Resultado consulta(Conexion& conexion, const OpcionesConsulta& opciones) {
    const LecturaToken lectura = leer_token(opciones.cred_path);
    if (const auto* f = std::get_if<FalloLectura>(&lectura))
        return RegistroError{Fallo::credenciales, f->descripcion};
    if (std::holds_alternative<SinToken>(lectura))
        return RegistroError{Fallo::sin_token};
    const Token& token = std::get<Token>(lectura);
    if (rompe_cabecera(token.valor))
        return RegistroError{Fallo::credenciales, "Credentials: token holds CR, LF or NUL"};
    // Sent, it would only be refused, and not always as expired.
    if (caducado(token))
        return RegistroError{Fallo::token_vencido, "Token past its stored expiry"};
    const Respuesta r =
        conexion.pedir(opciones.url,
                       {"Authorization: Bearer " + token.valor, "anthropic-beta: oauth-2025-04-20",
                        "User-Agent: claude-code/2.0.0", "Content-Type: application/json"},
                       opciones.ca_file, opciones.espera, opciones.limite);
    return resultado(r, token);
}

} // namespace

Resultado resultado(const Respuesta& r, const Token& token) {
    if (r.sin_cliente)
        return RegistroError{Fallo::interno, r.detalle};
    // An answer with a failure status gives its status row, whatever broke after it.
    if (r.estado != 0 && (r.estado < 200 || r.estado > 299))
        return por_estado(r, token);
    if (r.corte)
        return RegistroError{.tipo = r.sin_conexion ? Fallo::sin_conexion : Fallo::transporte,
                             .detalle = r.detalle,
                             .corte = r.corte};
    return documento(r);
}

const std::string USAGE_URL = "https://" + std::string(USAGE_HOST) + std::string(USAGE_PATH);

// Nothing may leave the worker that calls this: whatever is thrown is one more failure.
Resultado consultar_uso(Conexion& conexion, const OpcionesConsulta& opciones) {
    try {
        return consulta(conexion, opciones);
    } catch (const std::bad_alloc&) {
        return RegistroError{Fallo::interno, "Out of memory"};
    } catch (const std::exception& e) {
        return RegistroError{Fallo::interno, e.what()};
    } catch (...) {
        return RegistroError{Fallo::interno, "Unexpected failure"};
    }
}

} // namespace tessaro
