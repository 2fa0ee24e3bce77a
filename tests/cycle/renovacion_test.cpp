/*
 * Checks how the card renews an expired token: when a renewal starts by itself or by a press, what
 * its end does to the error, the failures and the next query, and how the TOKEN button looks
 * meanwhile. Each test builds a `Tarjeta`, which begins with a query in flight, so a first
 * `responder` needs no refresh before it. Renewals are ended through `terminar_renovacion`; the
 * tests then read the state `e` and the calls counted in `consultas` and `renovaciones`. Button
 * looks come from the widget through `aspecto_de` and are compared with three fixed ones.
 */
#include "cycle/ciclo.h"
#include "render/lienzo.h"
#include "support/guion.h"

#include <QApplication>
#include <QEnterEvent>
#include <gtest/gtest.h>
#include <iomanip>
#include <ostream>

namespace tessaro {

// Found by argument lookup, so a failed comparison shows the looks instead of their bytes.
void PrintTo(const Aspecto& a, std::ostream* os) {
    // Packs the channels into one number padded to six digits: 1, 2, 3 prints as #010203. `setw`
    // holds for one output, but `hex` stays on, so `dec` must put the stream back.
    auto hex = [os](Color c) {
        *os << '#' << std::hex << std::setfill('0') << std::setw(6) << (c.r << 16 | c.g << 8 | c.b)
            << std::dec;
    };
    *os << '"' << a.texto << "\" on ";
    hex(a.fondo);
    *os << ", text ";
    hex(a.letra);
}

namespace {

// Reads the label's own palette and text, so a comparison tests what was painted and not what the
// state calls for.
Aspecto aspecto_de(const QLabel* b) {
    const QPalette& p = b->palette();
    auto color = [](QColor c) {
        return Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue())};
    };
    return {b->text().toStdString(), color(p.color(QPalette::Window)),
            color(p.color(QPalette::WindowText))};
}

// The spaces in the texts count, as whole looks are compared.
const Aspecto RENOVANDO{" ... ", AMBAR, NAVY};
// These are also the colours of a hovered button, so hovering over this look changes nothing.
const Aspecto VENCIDO{" TOKEN ", NARANJA, NAVY};
const Aspecto REPOSO{" TOKEN ", PANEL, BLANCO};

// A successful renewal clears the error and the failures but keeps `auto_intentos`, here 1 and
// then 2. If it cleared that too, a token that is refused after each renewal would be renewed
// without end. A good answer sets it back to 0.
TEST(Renovacion, DosRenovacionesAutomaticasYNingunaTercera) {
    Tarjeta t;
    for (int intento = 1; intento <= 2; ++intento) {
        ASSERT_TRUE(t.responder(vencido()));
        EXPECT_TRUE(t.e.renovando);
        EXPECT_EQ(t.e.auto_intentos, intento);
        EXPECT_EQ(t.e.error, MSG_RENOVANDO);
        EXPECT_EQ(aspecto_de(t.w->btn_token), RENOVANDO);
        ASSERT_TRUE(esperar([&] { return t.renovaciones.llamadas() == intento; }));
        ASSERT_TRUE(t.terminar_renovacion(true));
        EXPECT_EQ(t.e.fallos, 0u);
        EXPECT_FALSE(t.e.error_token);
        EXPECT_FALSE(t.e.error.has_value());
        EXPECT_EQ(t.e.segundos_para_refrescar, 0);
        EXPECT_EQ(t.e.auto_intentos, intento);
        EXPECT_EQ(aspecto_de(t.w->btn_token), REPOSO);
        EXPECT_TRUE(t.e.cargando) << "a query follows the renewal at once";
    }
    // With two attempts spent, the same reply shows its own error and leaves a wait of 120.
    // `dejar_correr` gives a renewal started by mistake time to be counted.
    ASSERT_TRUE(t.responder(vencido()));
    dejar_correr();
    EXPECT_FALSE(t.e.renovando);
    EXPECT_EQ(t.renovaciones.llamadas(), 2);
    EXPECT_EQ(t.e.segundos_para_refrescar, 120);
    EXPECT_EQ(t.e.error, vencido().error);
    EXPECT_EQ(aspecto_de(t.w->btn_token), VENCIDO);

    t.w->btn_token->al_pulsar();
    EXPECT_TRUE(t.e.renovando);
    EXPECT_EQ(t.e.auto_intentos, 2) << "a renewal by hand is not counted";
    ASSERT_TRUE(t.terminar_renovacion(false));
    EXPECT_EQ(t.e.error, MSG_NO_RENOVADO);
    EXPECT_TRUE(t.e.error_token);
    // Still the 1 from the third expired reply: the failed renewal adds none.
    EXPECT_EQ(t.e.fallos, 1u);
    EXPECT_EQ(aspecto_de(t.w->btn_token), VENCIDO);

    ASSERT_TRUE(t.responder(documento(2)));
    EXPECT_EQ(t.e.auto_intentos, 0);
}

TEST(Renovacion, UnFalloSinTokenVencidoBorraLaMarca) {
    Tarjeta t;
    // With the attempts used up, the expired reply leaves its mark without starting a renewal,
    // whose look would cover it.
    t.e.auto_intentos = MAX_AUTO_RENOVACIONES;
    ASSERT_TRUE(t.responder(vencido()));
    EXPECT_TRUE(t.e.error_token);
    t.w->refrescar();
    ASSERT_TRUE(t.responder(RegistroError{"Sin conexion", false}));
    EXPECT_FALSE(t.e.error_token);
    EXPECT_EQ(aspecto_de(t.w->btn_token), REPOSO);
}

// The first query is answered after the renewal began by hand. Its reply finds `renovando` set, so
// no attempt is counted, yet its error and its wait of 120 are taken over.
TEST(Renovacion, TokenVencidoDuranteUnaRenovacionAManoNoLanzaOtra) {
    Tarjeta t;
    t.w->renovar_token();
    ASSERT_TRUE(t.responder(vencido()));
    EXPECT_EQ(t.e.auto_intentos, 0);
    EXPECT_EQ(t.e.error, vencido().error);
    EXPECT_EQ(t.e.segundos_para_refrescar, 120);
    EXPECT_EQ(aspecto_de(t.w->btn_token), RENOVANDO);
    dejar_correr();
    EXPECT_EQ(t.renovaciones.llamadas(), 1);
}

// The end of a renewal asks for a query at once, but the first one is still unanswered, so the
// calls stay at 1. The count waits at 0 until the answer sets it to 60.
TEST(Renovacion, UnaRenovacionQueAcabaConUnaConsultaEnCursoNoLanzaOtra) {
    Tarjeta t;
    t.w->renovar_token();
    ASSERT_TRUE(t.terminar_renovacion(true));
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 1);
    EXPECT_TRUE(t.e.cargando);
    EXPECT_EQ(t.e.segundos_para_refrescar, 0);
    ASSERT_TRUE(t.responder(documento(2)));
    EXPECT_EQ(t.e.segundos_para_refrescar, 60);
}

TEST(Renovacion, ElRelojNoLanzaConsultasMientrasSeRenueva) {
    Tarjeta t;
    ASSERT_TRUE(t.responder(vencido()));
    ASSERT_TRUE(t.e.renovando);
    ASSERT_EQ(t.e.segundos_para_refrescar, 120);
    // 120 steps bring the count to 0 and three more go past it: it must stay at 0 and start no
    // query, which then follows when the renewal ends.
    for (int i = 0; i < 123; ++i)
        t.w->tick();
    dejar_correr();
    EXPECT_EQ(t.consultas.llamadas(), 1);
    EXPECT_FALSE(t.e.cargando);
    EXPECT_EQ(t.e.segundos_para_refrescar, 0);
    ASSERT_TRUE(t.terminar_renovacion(true));
    EXPECT_TRUE(t.e.cargando);
    EXPECT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
}

TEST(Renovacion, UnaRenovacionFallidaConservaLaMarcaYLosFallosYConsultaYa) {
    struct Caso {
        const char* que;
        Resultado antes;
        bool pulsar;
        bool error_token;
        std::uint64_t fallos;
        Aspecto aspecto;
    };
    // `fallos` is what the first reply left: 1 for a failure, 0 for a document. The failed renewal
    // changes neither it nor the mark.
    const Caso casos[] = {
        {"expired, automatic", vencido(), false, true, 1, VENCIDO},
        {"valid, pressed", documento(2), true, false, 0, REPOSO},
        {"offline, pressed", RegistroError{"Sin conexion", false}, true, false, 1, REPOSO},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Tarjeta t;
        ASSERT_TRUE(t.responder(c.antes));
        // The expired reply has already started its renewal by itself; the other two need the
        // press.
        if (c.pulsar)
            t.w->btn_token->al_pulsar();
        ASSERT_TRUE(t.e.renovando);
        ASSERT_TRUE(t.terminar_renovacion(false));
        EXPECT_EQ(t.e.error, MSG_NO_RENOVADO);
        EXPECT_EQ(t.e.error_token, c.error_token);
        EXPECT_EQ(t.e.fallos, c.fallos);
        EXPECT_EQ(t.e.segundos_para_refrescar, 0);
        EXPECT_TRUE(t.e.cargando);
        EXPECT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
        EXPECT_EQ(aspecto_de(t.w->btn_token), c.aspecto);
    }
}

TEST(Renovacion, UnaPulsacionDuranteLaRenovacionNoCambiaNada) {
    Tarjeta t;
    t.w->renovar_token();
    // A planted text: if the press were acted on and rewrote the error, it would be lost.
    t.e.error = "otro";
    t.w->btn_token->al_pulsar();
    EXPECT_EQ(t.e.error, "otro");
    dejar_correr();
    EXPECT_EQ(t.renovaciones.llamadas(), 1);
}

TEST(Renovacion, ElFinDeLaRenovacionNoRedibuja) {
    Tarjeta t;
    t.w->renovar_token();
    const Escena& escena = t.w->canvas->escena();
    ASSERT_FALSE(escena.items().empty());
    // Emptied by hand, so that anything found in it later proves a redraw.
    t.w->canvas->escena().borrar_todo();
    ASSERT_TRUE(t.terminar_renovacion(true));
    EXPECT_TRUE(escena.items().empty()) << "the outcome shows at the next step";
    t.w->tick();
    EXPECT_FALSE(escena.items().empty());
}

TEST(Renovacion, AspectosDelBotonToken) {
    struct Caso {
        bool renovando, error_token;
        Aspecto aspecto;
    };
    const Caso casos[] = {{true, true, RENOVANDO},
                          {true, false, RENOVANDO},
                          {false, true, VENCIDO},
                          {false, false, REPOSO}};
    Tarjeta t;
    for (const Caso& c : casos) {
        // The state is changed without a repaint, so the look after the pointer leaves must come
        // from the state and not from one remembered on entering.
        t.e.renovando = c.renovando;
        t.e.error_token = c.error_token;
        EXPECT_EQ(aspecto_token(t.e), c.aspecto);
        QEnterEvent entra(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(t.w->btn_token, &entra);
        const Aspecto encima = aspecto_de(t.w->btn_token);
        EXPECT_EQ(encima.fondo, NARANJA);
        EXPECT_EQ(encima.letra, NAVY);
        QEvent sale(QEvent::Leave);
        QApplication::sendEvent(t.w->btn_token, &sale);
        EXPECT_EQ(aspecto_de(t.w->btn_token), c.aspecto);
    }
    // Hovering replaces the colours alone; the text of the running renewal stays.
    t.e.renovando = true;
    t.w->_pintar_btn_token();
    QEnterEvent entra(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(t.w->btn_token, &entra);
    EXPECT_EQ(aspecto_de(t.w->btn_token), (Aspecto{" ... ", NARANJA, NAVY}));
    t.e.renovando = false;
}

} // namespace
} // namespace tessaro
