#include "textos.h"
#include "usage/fallo.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(Fallo, CadaTipoDaSuMensaje) {
    const std::string largo = "Credentials: \xC3\xB1" + std::string(60, 'x');
    const std::pair<RegistroError, std::string> casos[] = {
        {{Fallo::sin_token}, std::string(textos::SIN_TOKEN)},
        {{Fallo::token_vencido, "", 401}, std::string(textos::TOKEN_VENCIDO)},
        {{Fallo::limite, "", 429}, std::string(textos::RATE_LIMIT)},
        {{Fallo::sin_conexion, "Could not resolve host"}, std::string(textos::SIN_CONEXION)},
        {{Fallo::http, "", 503}, "HTTP 503"},
        {{Fallo::http, "", 403}, "HTTP 403"},
        {{Fallo::transporte, "Timed out waiting for the answer"},
         "Timed out waiting for the answer"},
        // Forty code points, not bytes: the letter takes two.
        {{Fallo::credenciales, largo}, largo.substr(0, 41)},
        {{Fallo::respuesta, ""}, ""},
        {{Fallo::interno, "std::bad_alloc"}, "std::bad_alloc"},
    };
    for (const auto& [fallo, texto] : casos)
        EXPECT_EQ(mensaje(fallo), texto) << fallo.detalle;
}

} // namespace
} // namespace tessaro
