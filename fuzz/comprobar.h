#pragma once

// What every fuzz program checks beside "no crash": a broken property aborts, and libFuzzer
// keeps the input that broke it.

#include "textos.h"
#include "usage/texto.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#define EXIGIR(condicion)                                                                          \
    ((condicion) ? void() : tessaro::fuzz::fallar(#condicion, __FILE__, __LINE__))

namespace tessaro::fuzz {

[[noreturn]] inline void fallar(const char* que, const char* archivo, int linea) {
    std::fprintf(stderr, "%s:%d: broken: %s\n", archivo, linea, que);
    std::abort();
}

inline std::size_t puntos(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// What the card shows for a failure: some valid UTF-8 text that fits its 40 code points.
inline bool mensaje_valido(const std::string& m) {
    return !m.empty() && !utf8_invalido(m) && puntos(m) <= LARGO_DESCRIPCION;
}

// A decimal number without a leading zero, at the front of `s`, which it leaves behind.
inline std::optional<std::int64_t> numero(std::string_view& s) {
    std::size_t n = 0;
    std::int64_t valor = 0;
    for (; n < s.size() && n < 18 && s[n] >= '0' && s[n] <= '9'; ++n)
        valor = valor * 10 + (s[n] - '0');
    if (n == 0 || (n > 1 && s[0] == '0'))
        return std::nullopt;
    s.remove_prefix(n);
    return valor;
}

// The whole minutes that a countdown text names, -1 for "reinicia ya", no value for the
// empty text and for any text that is not one of the countdown's forms.
inline std::optional<std::int64_t> minutos(std::string_view cuenta) {
    if (cuenta == textos::REINICIA_YA)
        return -1;
    std::string_view resto = cuenta;
    auto primero = numero(resto);
    std::int64_t horas = 0;
    if (primero && resto.starts_with("h ")) {
        resto.remove_prefix(2);
        horas = *primero;
        primero = horas > 0 ? numero(resto) : std::nullopt;
    }
    if (!primero || *primero > 59 || resto != "min")
        return std::nullopt;
    return horas * 60 + *primero;
}

} // namespace tessaro::fuzz
