#include "shell/proceso.h"
#include "support/servidor_https.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

const std::string CREDENCIALES = R"({"claudeAiOauth": {"accessToken": "prueba"}})";

QString texto(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The card launched through `env`, which sets the launch conditions and then becomes the card.
QStringList por_env(const QStringList& condiciones, const prueba::ServidorHttps& servidor,
                    const QStringList& mas = {}) {
    return condiciones +
           QStringList{TESSARO_PRUEBA, QString::fromStdString(servidor.url()),
                       QString::fromStdString(servidor.ca())} +
           mas;
}

// An ignored SIGCHLD is inherited across exec; the renewal's child must still be waited for.
TEST(Dureza, ConSigchldIgnoradoUnaRenovacionQueAcabaBienNoFalla) {
    prueba::ServidorHttps servidor({.estado = 401, .cuerpo = "{}"});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json", CREDENCIALES);
    // Only a status that was read brings the way back, which renews.
    const auto claude = entorno.casa.escribir("bin/claude", R"(#!/bin/sh
[ "$1" = -p ] || exit 1
printf '{"claudeAiOauth": {"accessToken": "nuevo"}}' > "$HOME/.claude/.credentials.json"
)");
    fs::permissions(claude, fs::perms::owner_all);
    const auto renovaciones = entorno.casa.ruta() / "renovaciones";
    Copia copia(entorno, "env", por_env({"--ignore-signal=CHLD"}, servidor, {texto(renovaciones)}));
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    // The 401 starts a renewal on its own.
    std::string primera;
    ASSERT_TRUE(esperar(
        [&] {
            std::ifstream archivo(renovaciones);
            return static_cast<bool>(std::getline(archivo, primera));
        },
        std::chrono::seconds(20)));
    pulsar_escape(ventana);
    EXPECT_EQ(copia.fin(), 0);
    EXPECT_EQ(primera, "1") << "the exit status of the first command was lost";
}

// libcurl would write the TLS session keys, which decrypt the token, to the file named there.
TEST(Dureza, SslkeylogfileNoEscribeNada) {
    prueba::ServidorHttps servidor({.cuerpo = "{}"});
    Entorno entorno;
    entorno.casa.escribir(".claude/.credentials.json", CREDENCIALES);
    const auto claves = entorno.casa.ruta() / "claves.log";
    Copia copia(entorno, "env", por_env({"SSLKEYLOGFILE=" + texto(claves)}, servidor));
    const QString ventana = esperar_tarjeta();
    ASSERT_FALSE(ventana.isEmpty());
    // The request goes out after the TLS handshake.
    ASSERT_TRUE(esperar([&] { return !servidor.peticiones().empty(); }, std::chrono::seconds(10)));
    pulsar_escape(ventana);
    EXPECT_EQ(copia.fin(), 0);
    EXPECT_FALSE(fs::exists(claves));
}

} // namespace
} // namespace tessaro
