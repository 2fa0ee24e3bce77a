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
        {{Fallo::sin_permiso, "", 403}, std::string(textos::SIN_PERMISO)},
        // A broken exchange is told by its kind; the HTTP client's words only when none fits.
        {{Fallo::sin_conexion,
          "Connection timed out after 15001 milliseconds",
          0,
          {},
          Corte::espera},
         std::string(textos::SIN_CONEXION)},
        {{Fallo::transporte, "Operation timed out after 15000 milliseconds", 0, {}, Corte::espera},
         "Timed out waiting for the answer"},
        {{Fallo::transporte, "Empty reply from server", 0, {}, Corte::cerrada},
         "Server closed without answering"},
        {{Fallo::transporte, "Send failure: Broken pipe", 0, {}, Corte::al_enviar},
         "Connection broke while sending"},
        {{Fallo::transporte, "Recv failure: Connection reset by peer", 0, {}, Corte::al_recibir},
         "Connection broke while receiving"},
        {{Fallo::transporte, "transfer closed with 10 bytes remaining", 0, {}, Corte::incompleta},
         "Answer cut short by the server"},
        {{Fallo::transporte, "Failure writing output", 0, {}, Corte::tope},
         "Answer larger than 1 MiB"},
        {{Fallo::transporte, "Failure writing output", 0, {}, Corte::memoria}, "Out of memory"},
        {{Fallo::transporte, "Unsupported response code in HTTP response", 0, {}, Corte::no_http},
         "Answer is not valid HTTP"},
        {{Fallo::transporte, "Unsupported HTTP/1 subversion in response", 0, {}, Corte::otro},
         "Unsupported HTTP/1 subversion in respons"},
        {{Fallo::transporte, "Cannot start the HTTP client"}, "Cannot start the HTTP client"},
        // Forty code points, not bytes: the letter takes two.
        {{Fallo::credenciales, largo}, largo.substr(0, 41)},
        {{Fallo::respuesta, ""}, ""},
        {{Fallo::sin_datos, "Answer holds no usage member"}, std::string(textos::SIN_DATOS)},
        {{Fallo::interno, "std::bad_alloc"}, "std::bad_alloc"},
    };
    for (const auto& [fallo, texto] : casos)
        EXPECT_EQ(mensaje(fallo), texto) << fallo.detalle;
}

} // namespace
} // namespace tessaro
