// The credentials file's text, read into the access token, no token or a failure.

#include "usage/credenciales.h"

#include "comprobar.h"
#include "usage/fallo.h"

namespace {

using namespace tessaro;
using nlohmann::json;

bool igual(const LecturaToken& a, const LecturaToken& b) {
    if (a.index() != b.index())
        return false;
    if (const auto* token = std::get_if<Token>(&a))
        return token->valor == std::get<Token>(b).valor &&
               token->vence_ms == std::get<Token>(b).vence_ms;
    if (const auto* f = std::get_if<FalloLectura>(&a))
        return f->descripcion == std::get<FalloLectura>(b).descripcion;
    return true;
}

// The same document with every text that is not empty replaced by "*".
json tapar(const json& valor) {
    if (valor.is_string())
        return valor.get_ref<const std::string&>().empty() ? valor : json("*");
    json copia = valor;
    if (valor.is_structured())
        for (auto& [clave, v] : copia.items())
            v = tapar(v);
    return copia;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(reinterpret_cast<const char*>(datos), largo);
    const LecturaToken lectura = extraer_token(texto);
    const auto doc = leer_json(texto);
    if (const auto* token = std::get_if<Token>(&lectura))
        EXIGIR(!token->valor.empty() && !utf8_invalido(token->valor));
    if (const auto* f = std::get_if<FalloLectura>(&lectura)) {
        EXIGIR(f->descripcion.starts_with("Credentials: "));
        EXIGIR(fuzz::mensaje_valido(mensaje({Fallo::credenciales, f->descripcion})));
    }
    const auto* valor = std::get_if<json>(&doc);
    if (!valor) {
        EXIGIR(std::holds_alternative<FalloLectura>(lectura));
        return 0;
    }
    // Only what the file says counts, not how it is written.
    EXIGIR(igual(lectura, extraer_token(valor->dump())));
    // No failure depends on the file's texts, so none can repeat the token.
    const LecturaToken tapada = extraer_token(tapar(*valor).dump());
    if (const auto* token = std::get_if<Token>(&lectura))
        EXIGIR(igual(tapada, Token{"*", token->vence_ms}));
    else
        EXIGIR(igual(lectura, tapada));
    return 0;
}
