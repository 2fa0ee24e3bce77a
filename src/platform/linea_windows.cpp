#include "platform/linea_windows.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tessaro::plataforma {

namespace {

bool termina_en(std::string_view s, std::string_view fin) {
    return s.size() >= fin.size() &&
           std::equal(fin.begin(), fin.end(), s.end() - static_cast<std::ptrdiff_t>(fin.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Every character that cmd.exe reads as more than itself, quotes and spaces included, gets a
// caret: then no quote opens cmd's own quoting, and nothing but the caret is taken away. A
// percent sign stays what it is only on the line itself: a batch file reads it again.
std::string escapar_cmd(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (std::string_view("()[]%!^\"`<>&|;, *?=\t").find(c) != std::string_view::npos)
            r += '^';
        r += c;
    }
    return r;
}

} // namespace

std::string citar_argumento(const std::string& arg) {
    std::string r = "\"";
    std::size_t barras = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++barras;
            continue;
        }
        // Backslashes count only before a quote: there each stands for half of itself.
        r.append(c == '"' ? barras * 2 + 1 : barras, '\\');
        barras = 0;
        r += c;
    }
    r.append(barras * 2, '\\');
    return r + "\"";
}

LineaWindows linea_windows(const std::vector<std::string>& orden) {
    const bool por_cmd =
        !orden.empty() && (termina_en(orden[0], ".cmd") || termina_en(orden[0], ".bat"));
    // /d skips the user's AutoRun commands; /s takes the line as it is between the outer quotes.
    // The path in plain quotes, where cmd.exe takes & ( ) and spaces as they are; a caret before
    // a space would not keep the name whole. Built by appending: GCC 12 at -O2 sees an overlap
    // in `" " + s` that is not there.
    std::string linea = por_cmd ? std::string("cmd.exe /d /s /c \"\"").append(orden[0]) + '"'
                        : orden.empty() ? std::string()
                                        : citar_argumento(orden[0]);
    for (std::size_t i = 1; i < orden.size(); ++i) {
        const std::string a = citar_argumento(orden[i]);
        // Twice: cmd.exe reads the line, then the batch file reads its %* once more.
        linea.append(1, ' ').append(por_cmd ? escapar_cmd(escapar_cmd(a)) : a);
    }
    return {por_cmd, por_cmd ? linea + "\"" : linea};
}

} // namespace tessaro::plataforma
