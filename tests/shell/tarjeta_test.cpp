// The whole card with its real widget, timer and workers; only the two blocking calls are
// scripted. The rules themselves are the cycle's tests; these check the wiring.

#include "render/tarjeta.h"
#include "shell/partes.h"
#include "support/documento.h"
#include "support/guion.h"
#include "textos.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

bool muestra(const WidgetUso& w, std::string_view texto) {
    for (const Item& item : lienzo(w)->escena().items())
        if (const Texto* t = std::get_if<Texto>(&item); t && t->texto == texto)
            return true;
    return false;
}

// The look of a label as plain values that can be compared: its text with the padding spaces, so "
// TOKEN " and "TOKEN" differ, then the background and the letters from its palette, without their
// alpha.
Aspecto aspecto_de(const QLabel* b) {
    const QPalette& p = b->palette();
    auto color = [](QColor c) {
        return Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue())};
    };
    return {b->text().toStdString(), color(p.color(QPalette::Window)),
            color(p.color(QPalette::WindowText))};
}

TEST(Tarjeta, UnaConsultaAlConstruirYSuResultadoEnPantalla) {
    Tarjeta t;
    ASSERT_TRUE(esperar([&] { return t.consultas.llamadas() == 1; }));
    EXPECT_TRUE(muestra(*t.w, textos::CARGANDO));
    ASSERT_TRUE(t.responder(documento(3)));
    EXPECT_TRUE(muestra(*t.w, textos::SEMANAL_SONNET));
    EXPECT_EQ(t.root.size(), QSize(ANCHO, alto_tarjeta(3)));
    EXPECT_EQ(lienzo(*t.w)->escena().alto, alto_tarjeta(3));
    EXPECT_EQ(t.e.ultima_actualizacion.size(), 8u);
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 1);
    QTest::mouseClick(control(*t.w, "refrescar"), Qt::LeftButton);
    QTest::mouseClick(control(*t.w, "refrescar"), Qt::LeftButton);
    EXPECT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 2) << "one query in flight at a time";
}

// A weekly limit that only the `limits` list names is the third bar, and counts for the height.
TEST(Tarjeta, UnLimiteSemanalDeUnModeloEsLaTerceraBarra) {
    Tarjeta t;
    nlohmann::json doc = documento(2);
    doc["seven_day_sonnet"] = nullptr;
    doc["seven_day_opus"] = nullptr;
    for (const char* modelo : {"Fable", "fable", "Sonnet"})
        doc["limits"].push_back({{"kind", "weekly_scoped"},
                                 {"percent", 64},
                                 {"resets_at", "2099-01-01T00:00:00Z"},
                                 {"scope", {{"model", {{"display_name", modelo}}}}},
                                 {"is_active", modelo[0] == 'F'}});
    // A limit that does not bind now is there all the same.
    ASSERT_TRUE(t.responder(doc));
    EXPECT_EQ(t.root.size(), QSize(360, 340));
    EXPECT_TRUE(muestra(*t.w, "SEMANAL - FABLE"));
    EXPECT_TRUE(muestra(*t.w, "64%"));
    EXPECT_TRUE(muestra(*t.w, textos::SEMANAL_SONNET));
}

// Each answer sets the height for its rows, from the top edge down, and the keyboard's rows
// follow: a limit and the extra usage that come later are drawn on the card, and go again.
TEST(Tarjeta, LaAlturaSigueALasFilasDeCadaRespuesta) {
    Tarjeta t;
    t.root.move(100, 200);
    const std::pair<nlohmann::json, std::size_t> respuestas[] = {
        {documento(2), 2}, {con_extra(documento(4)), MAX_FILAS}, {documento(3), 3}};
    for (const auto& [doc, filas] : respuestas) {
        SCOPED_TRACE(filas);
        ASSERT_TRUE(esperar([&] { return t.e.cargando; }));
        ASSERT_TRUE(t.responder(doc));
        EXPECT_EQ(t.root.geometry(), QRect(100, 200, ANCHO, alto_tarjeta(int(filas))));
        EXPECT_EQ(lienzo(*t.w)->escena().alto, t.root.height());
        for (std::size_t i = 0; i < MAX_FILAS; ++i) {
            const Fila* f = fila(*t.w, int(i));
            EXPECT_EQ(f->isVisibleTo(&t.root), i < filas) << i;
            if (i < filas) {
                EXPECT_LE(f->geometry().bottom(), t.root.height() - metricas::ALTO_ABAJO) << i;
            }
        }
        EXPECT_EQ(muestra(*t.w, textos::USO_EXTRA), filas == MAX_FILAS);
        QTest::mouseClick(control(*t.w, "refrescar"), Qt::LeftButton);
    }
    EXPECT_GE(alto_tarjeta(int(MAX_FILAS)), 380);
}

// Limits stated as null are not drawn: a Team account's card holds its extra usage alone, and
// one with nothing at all says so where the bars go, at a height that has room for it.
TEST(Tarjeta, SoloLosLimitesQueLaCuentaTiene) {
    const nlohmann::json equipo = documento_equipo();
    nlohmann::json nada = equipo;
    nada.erase("extra_usage");
    for (const auto& [doc, filas] : {std::pair{equipo, 1}, {nada, 0}}) {
        SCOPED_TRACE(filas);
        Tarjeta t;
        ASSERT_TRUE(t.responder(doc));
        EXPECT_EQ(t.root.size(), QSize(ANCHO, alto_tarjeta(filas)));
        EXPECT_EQ(t.w->vista().barras.size(), static_cast<std::size_t>(filas));
        EXPECT_EQ(muestra(*t.w, textos::USO_EXTRA), filas == 1);
        EXPECT_EQ(muestra(*t.w, "13,09 USD de 20.000,00 USD"), filas == 1);
        EXPECT_EQ(muestra(*t.w, textos::SIN_LIMITES), filas == 0);
        EXPECT_FALSE(muestra(*t.w, textos::SESION));
        EXPECT_FALSE(muestra(*t.w, textos::SEMANAL_TODOS));
        EXPECT_TRUE(muestra(*t.w, textos::VIVO));
        // The keyboard's rows follow the rows; asked to come forward, the card with none has
        // no first row to focus.
        const auto filas_teclado = t.root.findChildren<Fila*>();
        EXPECT_EQ(std::ranges::count_if(filas_teclado,
                                        [&](const Fila* f) { return f->isVisibleTo(&t.root); }),
                  filas);
        t.root.mostrarse(Reloj::now());
        dejar_correr();
    }
}

TEST(Tarjeta, ElRelojDaPasosDeVerdad) {
    Guion<Resultado> consultas;
    Guion<Renovacion> renovaciones;
    WidgetUso w(Servicios{consultas.funcion(), sin_aviso(renovaciones.funcion()), true});
    consultas.responder(documento(2));
    ASSERT_TRUE(esperar([&] { return w.estado().segundos_para_refrescar == 60; }));
    EXPECT_TRUE(esperar([&] { return w.estado().segundos_para_refrescar == 58; }));
}

TEST(Tarjeta, ElBotonTokenRenuevaYMuestraSusAspectos) {
    Tarjeta t;
    ASSERT_TRUE(t.responder(documento(2)));
    Etiqueta* token = control(*t.w, "token");
    EXPECT_EQ(aspecto_de(token), (Aspecto{" TOKEN ", PANEL, BLANCO}));
    QEnterEvent entra(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(token, &entra);
    EXPECT_EQ(aspecto_de(token), (Aspecto{" TOKEN ", NARANJA, NAVY}));
    QTest::mouseClick(token, Qt::LeftButton);
    EXPECT_EQ(aspecto_de(token), (Aspecto{" ... ", AMBAR, NAVY}));
    EXPECT_TRUE(muestra(*t.w, textos::ESTADO_RENOVANDO));
    ASSERT_TRUE(esperar([&] { return t.renovaciones.llamadas() == 1; }));
    EXPECT_FALSE(*t.rechazado) << "the service took this token";
    ASSERT_TRUE(t.terminar_renovacion(Renovacion::fallida));
    EXPECT_EQ(t.e.error, textos::NO_RENOVADO);
    EXPECT_EQ(aspecto_de(token), (Aspecto{" TOKEN ", PANEL, BLANCO}));
    EXPECT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; })) << "a query follows";
    QEvent sale(QEvent::Leave);
    QApplication::sendEvent(token, &sale);
    EXPECT_EQ(aspecto_de(token), (Aspecto{" TOKEN ", PANEL, BLANCO}));
}

TEST(Tarjeta, UnTokenVencidoLanzaLaRenovacionAutomatica) {
    Tarjeta t;
    ASSERT_TRUE(t.responder(RegistroError{Fallo::token_vencido, "", 401}));
    EXPECT_TRUE(t.e.renovando);
    EXPECT_TRUE(esperar([&] { return t.renovaciones.llamadas() == 1; }));
    EXPECT_TRUE(*t.rechazado) << "the service refused this token";
    ASSERT_TRUE(t.terminar_renovacion(Renovacion::hecha));
    EXPECT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
}

TEST(Tarjeta, UnTrabajoQueLanzaDaUnFalloYLaTarjetaSigue) {
    struct Caso {
        const char* que;
        std::function<Resultado()> consultar;
        std::string mensaje;
    };
    const Caso casos[] = {
        {"std::exception", []() -> Resultado { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"anything else", []() -> Resultado { throw 7; }, "Unknown failure in the worker"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        WidgetUso w(Servicios{c.consultar, [](bool) { return Renovacion::fallida; }, false});
        ASSERT_TRUE(esperar([&] { return !w.estado().cargando; }));
        EXPECT_EQ(w.estado().error, c.mensaje);
        EXPECT_EQ(w.estado().fallos, 1u);
    }
}

} // namespace
} // namespace tessaro
