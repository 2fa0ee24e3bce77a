/*
 * Checks and cuts UTF-8 text, converts paths to and from it, and parses JSON, wording each refusal
 * as a short string. leer_json runs its checks in order: byte-order mark, UTF-8, then a parse that
 * watches the depth. The UTF-8 check and the cut share largo_secuencia, so they agree on how long
 * a sequence is.
 */
#include "usage/texto.h"

namespace tessaro {

bool vacio(const nlohmann::json& valor) {
    switch (valor.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return true;
    case nlohmann::json::value_t::boolean:
        return !valor.get<bool>();
    case nlohmann::json::value_t::number_float:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return valor.get<double>() == 0;
    case nlohmann::json::value_t::binary:
        return valor.get_binary().empty();
    default: // text, array, object
        // The library's empty() is false for a string, even "", so text needs the second test.
        return valor.empty() || (valor.is_string() && valor.get_ref<const std::string&>().empty());
    }
}

std::string mas_que_el_tope() {
    return "larger than " + std::to_string(TOPE_MIB) + " MiB";
}

namespace {

// Length of the sequence that a lead byte opens, 0 for a byte that cannot lead.
std::size_t largo_secuencia(unsigned char b) {
    if (b < 0x80)
        return 1;
    // C0 and C1 could only open overlong forms of ASCII, so they are left out.
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 0;
}

// The allowed range of the second byte rules out overlong forms, surrogates and > U+10FFFF.
bool segundo_valido(unsigned char lider, unsigned char b) {
    // E0 9F BF would spell U+07FF in three bytes where two are enough, so after E0 the range
    // starts at A0; ED A0 would open the surrogates.
    unsigned char bajo = 0x80, alto = 0xBF;
    if (lider == 0xE0)
        bajo = 0xA0;
    else if (lider == 0xED)
        alto = 0x9F;
    else if (lider == 0xF0)
        bajo = 0x90;
    else if (lider == 0xF4)
        alto = 0x8F;
    return b >= bajo && b <= alto;
}

struct DemasiadoHondo {};

std::string por_que_no_es_json(const nlohmann::json::exception& e, std::size_t largo) {
    const auto* sintaxis = dynamic_cast<const nlohmann::json::parse_error*>(&e);
    // A number such as 1e999 is reported as out_of_range, which is not a parse_error.
    if (sintaxis == nullptr)
        return "JSON number out of range";
    // The end of the text counts as one byte past the last: "[1" has 2 bytes and fails at byte 3.
    if (sintaxis->byte > largo)
        return "incomplete JSON (" + std::to_string(largo) + " bytes)";
    return "invalid JSON at byte " + std::to_string(sintaxis->byte);
}

} // namespace

std::optional<std::size_t> utf8_invalido(std::string_view texto) {
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto lider = static_cast<unsigned char>(texto[i]);
        const std::size_t n = largo_secuencia(lider);
        if (n == 0)
            return i + 1;
        for (std::size_t k = 1; k < n; ++k) {
            if (i + k >= texto.size())
                return i + 1;
            const auto b = static_cast<unsigned char>(texto[i + k]);
            if (k == 1 ? !segundo_valido(lider, b) : (b & 0xC0) != 0x80)
                return i + 1;
        }
        i += n;
    }
    return std::nullopt;
}

std::string cortar(std::string_view texto, std::size_t largo) {
    std::size_t i = 0;
    for (std::size_t puntos = 0; i < texto.size() && puntos < largo; ++puntos) {
        const std::size_t n = largo_secuencia(static_cast<unsigned char>(texto[i]));
        // A byte that cannot lead advances by one, so the loop ends on invalid text too.
        i += n == 0 ? 1 : n;
    }
    return std::string(texto.substr(0, i));
}

std::filesystem::path ruta_utf8(const std::string& ruta) {
    return std::filesystem::path(std::u8string(ruta.begin(), ruta.end()));
}

std::string texto_utf8(const std::filesystem::path& ruta) {
    const std::u8string u8 = ruta.u8string();
    return std::string(u8.begin(), u8.end());
}

std::variant<nlohmann::json, std::string> leer_json(const std::string& texto) {
    // Tested apart because the mark is valid UTF-8 and the parser would skip it silently.
    if (texto.starts_with(BOM_UTF8))
        return std::string("starts with a BOM");
    if (const auto pos = utf8_invalido(texto))
        return "invalid UTF-8 at byte " + std::to_string(*pos);
    // Deeper documents would be copied and compared by recursion further on.
    const auto vigilar = [](int hondura, nlohmann::json::parse_event_t, nlohmann::json&) {
        // Throwing ends the parse here; returning false would only drop the value and read on.
        if (hondura > PROFUNDIDAD_JSON)
            throw DemasiadoHondo{};
        return true;
    };
    try {
        return nlohmann::json::parse(texto, vigilar);
    } catch (const nlohmann::json::exception& e) {
        return por_que_no_es_json(e, texto.size());
    } catch (const DemasiadoHondo&) {
        return std::string("JSON nested too deep");
    }
}

} // namespace tessaro
