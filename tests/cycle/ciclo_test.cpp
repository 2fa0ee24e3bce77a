#include "cycle/ciclo.h"
#include "render/lienzo.h"
#include "render/tarjeta.h"
#include "support/guion.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace tessaro {
namespace {

TEST(Ciclo, LaConstruccionLanzaUnaSolaConsulta) {
    Tarjeta t;
    ASSERT_TRUE(esperar([&] { return t.consultas.llamadas() == 1; }));
    EXPECT_TRUE(t.e.cargando);
    for (int i = 0; i < 5; ++i)
        t.w->tick();
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 1);
    EXPECT_EQ(t.e.segundos_para_refrescar, 0);
    EXPECT_EQ(t.e.ultima_actualizacion, "--:--");
}

TEST(Ciclo, TrasUnExitoLaCuentaDe60LanzaLaSiguienteEnElPasoQueLlegaACero) {
    Tarjeta t;
    ASSERT_TRUE(t.responder(documento(2)));
    EXPECT_EQ(t.e.segundos_para_refrescar, 60);
    for (int i = 0; i < 59; ++i)
        t.w->tick();
    EXPECT_EQ(t.e.segundos_para_refrescar, 1);
    EXPECT_FALSE(t.e.cargando);
    t.w->tick();
    EXPECT_EQ(t.e.segundos_para_refrescar, 0);
    EXPECT_TRUE(t.e.cargando);
    ASSERT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
    t.w->tick();
    EXPECT_EQ(t.e.segundos_para_refrescar, 0);
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 2);
}

TEST(Ciclo, EsperaTrasFallosSeguidos) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::pair<std::uint64_t, int> casos[] = {{1, 120},  {2, 240},  {3, 300},  {4, 300},
                                                   {63, 300}, {64, 300}, {65, 300}, {max, 300}};
    for (auto [fallos, segundos] : casos)
        EXPECT_EQ(espera_tras_fallos(fallos), segundos) << fallos;
}

TEST(Ciclo, LosFallosAlarganLaEsperaYUnExitoLaDevuelveA60) {
    Tarjeta t;
    for (int esperado : {120, 240, 300, 300}) {
        ASSERT_TRUE(t.responder(RegistroError{"Sin conexion", false}));
        EXPECT_EQ(t.e.segundos_para_refrescar, esperado);
        t.w->refrescar();
    }
    ASSERT_TRUE(t.responder(documento(2)));
    EXPECT_EQ(t.e.segundos_para_refrescar, 60);
    EXPECT_EQ(t.e.fallos, 0u);
    t.w->refrescar();
    ASSERT_TRUE(t.responder(RegistroError{"Sin conexion", false}));
    EXPECT_EQ(t.e.segundos_para_refrescar, 120);
}

TEST(Ciclo, DiasSinRedEsperan300) {
    Tarjeta t;
    t.e.fallos = std::numeric_limits<std::uint64_t>::max() / 2;
    ASSERT_TRUE(t.responder(RegistroError{"Sin conexion", false}));
    EXPECT_EQ(t.e.segundos_para_refrescar, 300);
    EXPECT_EQ(t.e.fallos, std::numeric_limits<std::uint64_t>::max() / 2 + 1);
}

TEST(Ciclo, UnFalloConservaElUltimoDocumentoYSuHora) {
    Tarjeta t;
    ASSERT_TRUE(t.responder(documento(3)));
    const std::string hora = t.e.ultima_actualizacion;
    EXPECT_TRUE(QRegularExpression("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$")
                    .match(QString::fromStdString(hora))
                    .hasMatch())
        << hora;
    t.w->refrescar();
    ASSERT_TRUE(t.responder(RegistroError{"HTTP 500", false}));
    ASSERT_TRUE(t.e.usage.has_value());
    EXPECT_EQ(*t.e.usage, documento(3));
    EXPECT_EQ(t.e.ultima_actualizacion, hora);
    EXPECT_EQ(t.e.error, "HTTP 500");
}

TEST(Ciclo, UnMensajeVacioEsUnFallo) {
    Tarjeta t;
    ASSERT_TRUE(t.responder(RegistroError{"", false}));
    ASSERT_TRUE(t.e.error.has_value());
    EXPECT_EQ(*t.e.error, "");
    EXPECT_EQ(t.e.fallos, 1u);
    EXPECT_FALSE(t.e.usage.has_value());
}

TEST(Ciclo, ElPrimerExitoFijaLaAlturaUnaSolaVez) {
    // An empty object is a success too: it gives the two bars that are always shown.
    const std::pair<nlohmann::json, int> casos[] = {{documento(3), alto_tarjeta(3)},
                                                    {nlohmann::json::object(), alto_tarjeta(2)}};
    for (const auto& [primero, alto] : casos) {
        SCOPED_TRACE(primero.dump());
        Tarjeta t;
        ASSERT_TRUE(t.responder(RegistroError{"Sin conexion", false}));
        EXPECT_EQ(t.root.height(), ALTO_INICIAL);
        t.w->refrescar();
        ASSERT_TRUE(t.responder(primero));
        EXPECT_EQ(t.e.usage, primero);
        EXPECT_FALSE(t.e.error.has_value());
        EXPECT_EQ(t.e.segundos_para_refrescar, 60);
        EXPECT_TRUE(t.e._alto_fijado);
        EXPECT_EQ(t.w->canvas->escena().alto, alto);
        EXPECT_EQ(t.root.size(), QSize(ANCHO, alto));
        t.w->refrescar();
        ASSERT_TRUE(t.responder(documento(4)));
        EXPECT_EQ(t.w->canvas->escena().alto, alto);
        EXPECT_EQ(t.root.size(), QSize(ANCHO, alto));
    }
}

bool muestra(const Escena& escena, const std::string& texto) {
    for (const Item& item : escena.items())
        if (const Texto* t = std::get_if<Texto>(&item); t && t->texto == texto)
            return true;
    return false;
}

TEST(Ciclo, UnResultadoOUnaRenovacionRedibujanAlMomento) {
    struct Caso {
        const char* que;
        std::function<void(Tarjeta&)> hacer;
        std::string texto;
    };
    const Caso casos[] = {
        {"document", [](Tarjeta& t) { ASSERT_TRUE(t.responder(documento(3))); },
         "SEMANAL - SONNET"},
        {"error",
         [](Tarjeta& t) {
             ASSERT_TRUE(t.responder(RegistroError{"HTTP 500", false}));
         },
         "HTTP 500"},
        {"expired token", [](Tarjeta& t) { ASSERT_TRUE(t.responder(vencido())); },
         "RENOVANDO TOKEN"},
        {"TOKEN pressed", [](Tarjeta& t) { t.w->btn_token->al_pulsar(); }, "RENOVANDO TOKEN"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Tarjeta t;
        t.w->canvas->escena().borrar_todo();
        c.hacer(t);
        EXPECT_TRUE(muestra(t.w->canvas->escena(), c.texto));
    }
}

TEST(Ciclo, ElBotonDeRefrescoNoDuplicaYNoTocaLaCuenta) {
    Tarjeta t;
    ASSERT_TRUE(esperar([&] { return t.consultas.llamadas() == 1; }));
    t.w->btn_refrescar->al_pulsar();
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 1);
    ASSERT_TRUE(t.responder(documento(2)));
    for (int i = 0; i < 23; ++i)
        t.w->tick();
    ASSERT_EQ(t.e.segundos_para_refrescar, 37);
    t.w->btn_refrescar->al_pulsar();
    EXPECT_TRUE(t.e.cargando);
    ASSERT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
    t.w->tick();
    EXPECT_EQ(t.e.segundos_para_refrescar, 36);
}

TEST(Ciclo, UnResultadoQueLlegaConLaTarjetaCerradaSeDescarta) {
    Guion<Resultado> consultas;
    Guion<bool> renovaciones;
    {
        QWidget root;
        WidgetUso w(&root, Servicios{consultas.funcion(), renovaciones.funcion(), false});
        w.renovar_token();
        ASSERT_TRUE(esperar([&] { return consultas.llamadas() == 1; }));
        ASSERT_TRUE(esperar([&] { return renovaciones.llamadas() == 1; }));
    }
    consultas.responder(documento(2));
    renovaciones.responder(true);
    dejar_correr();
}

TEST(Ciclo, UnResultadoEncoladoAlCerrarSeDescarta) {
    Guion<Resultado> consultas;
    Guion<bool> renovaciones;
    {
        QWidget root;
        WidgetUso w(&root, Servicios{consultas.funcion(), renovaciones.funcion(), false});
        consultas.responder(documento(2));
        // Give the worker time to post, but run no event loop: the post stays queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    dejar_correr();
}

} // namespace
} // namespace tessaro
