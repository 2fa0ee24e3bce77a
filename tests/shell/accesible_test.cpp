// The card as Qt's accessibility API hands it to screen readers, the AT-SPI bridge on Linux
// and UI Automation on Windows alike.

#include "support/guion.h"
#include "textos.h"

#include <QAccessible>
#include <QDateTime>
#include <gtest/gtest.h>

namespace tessaro {
namespace {

std::string dentro_de(int segundos) {
    // A little over the whole minute, so that the countdowns in words stay put.
    return QDateTime::currentDateTimeUtc()
        .addSecs(segundos + 50)
        .toString(Qt::ISODate)
        .toStdString();
}

// The README's document, with its first bar at `sesion` percent.
nlohmann::json uso(double sesion = 42.7) {
    return {{"five_hour", {{"utilization", sesion}, {"resets_at", dentro_de(3 * 3600 + 24 * 60)}}},
            {"seven_day", {{"utilization", 78.3}, {"resets_at", dentro_de(69 * 3600)}}},
            {"seven_day_sonnet", {{"utilization", 12}, {"resets_at", dentro_de(69 * 3600)}}},
            {"seven_day_opus", {{"utilization", 91.4}, {"resets_at", dentro_de(41 * 60)}}}};
}

// A card with the README's figures, as a screen reader's bridge finds it.
struct Leida : Tarjeta {
    QAccessibleInterface* raiz = QAccessible::queryAccessibleInterface(&root);
    Leida() {
        if (!responder(uso()))
            throw std::runtime_error("the first query never ended");
    }
};

TEST(Accesible, ElArbolDiceLoQueLaTarjetaDibuja) {
    Leida t;
    QAccessibleInterface* r = t.raiz;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->role(), QAccessible::Window);
    struct Hijo {
        QAccessible::Role rol;
        const char* nombre;
        const char* descripcion; // its start: the time left; then the day and time
        double valor;
        const char* ritmo = ""; // its pace, then when it runs out
    };
    const Hijo hijos[] = {
        {QAccessible::Button, "Mantener encima", "", -1},
        {QAccessible::Button, "Renovar token", "", -1},
        {QAccessible::Button, "Actualizar ahora", "", -1},
        {QAccessible::Button, "Cerrar", "", -1},
        {QAccessible::StaticText, "En vivo", "", -1},
        {QAccessible::ProgressBar, "Sesión de 5 horas", "se reinicia en 3 horas y 24 minutos, ", 43,
         "; 11 puntos por encima del ritmo; a este ritmo se agota "},
        {QAccessible::ProgressBar, "Semanal, todos los modelos",
         "se reinicia en 2 días y 21 horas, el ", 78,
         "; 19 puntos por encima del ritmo; a este ritmo se agota "},
        {QAccessible::ProgressBar, "Semanal, Sonnet", "se reinicia en 2 días y 21 horas, el ", 12,
         "; 47 puntos por debajo del ritmo; a este ritmo llega al reinicio"},
        {QAccessible::ProgressBar, "Semanal, Opus", "se reinicia en 41 minutos, ", 91,
         "; 8 puntos por debajo del ritmo; a este ritmo llega al reinicio"},
        {QAccessible::StaticText, "Actualizado a las ", "", -1},
        {QAccessible::StaticText, "Próxima consulta en 60 segundos", "", -1},
        {QAccessible::Notification, "", "", -1}};
    ASSERT_EQ(r->childCount(), static_cast<int>(std::size(hijos)));
    for (int i = 0; i < r->childCount(); ++i) {
        const Hijo& h = hijos[i];
        QAccessibleInterface* c = r->child(i);
        SCOPED_TRACE(h.nombre);
        EXPECT_EQ(c->role(), h.rol);
        EXPECT_TRUE(c->text(QAccessible::Name).toStdString().starts_with(h.nombre));
        const std::string descripcion = c->text(QAccessible::Description).toStdString();
        EXPECT_TRUE(descripcion.starts_with(h.descripcion) &&
                    descripcion.find(h.ritmo) != std::string::npos)
            << descripcion;
        EXPECT_EQ(descripcion.empty(), *h.descripcion == '\0');
        EXPECT_EQ(c->parent(), r);
        EXPECT_EQ(r->indexOfChild(c), i);
        if (QAccessibleValueInterface* v = c->valueInterface()) {
            EXPECT_EQ(v->currentValue().toDouble(), h.valor);
            EXPECT_EQ(v->minimumValue().toDouble(), 0);
            EXPECT_EQ(v->maximumValue().toDouble(), 100);
        } else {
            EXPECT_EQ(h.valor, -1);
        }
        if (h.rol == QAccessible::Button) {
            EXPECT_EQ(c->actionInterface()->actionNames(),
                      QStringList{QAccessibleActionInterface::pressAction()});
            EXPECT_TRUE(c->state().focusable);
        }
        // What lies on the canvas is found where it is drawn.
        if (h.rol == QAccessible::ProgressBar) {
            EXPECT_EQ(r->childAt(c->rect().center().x(), c->rect().center().y()), c);
        }
    }
    EXPECT_TRUE(r->child(0)->state().checkable);
    EXPECT_TRUE(r->child(0)->state().checked);
}

// Extra usage without a cap has an amount and no share of anything: no value at all, and none
// said; with a cap, its share is its value.
TEST(Accesible, ElUsoExtraSinTopeNoTieneValor) {
    for (const bool con_tope : {false, true}) {
        SCOPED_TRACE(con_tope ? "a cap" : "no cap");
        Tarjeta t;
        nlohmann::json extra = {{"is_enabled", true}, {"used_credits", 10631}, {"currency", "USD"}};
        extra["monthly_limit"] = con_tope ? nlohmann::json(20000) : nlohmann::json();
        ASSERT_TRUE(t.responder(nlohmann::json{{"extra_usage", extra}}));
        QAccessibleInterface* r = QAccessible::queryAccessibleInterface(&t.root);
        QAccessibleInterface* fila = r->child(7);
        ASSERT_EQ(fila->text(QAccessible::Name).toStdString(), "Uso extra");
        const std::string importes =
            con_tope ? "106,31 USD de 200,00 USD" : "106,31 USD, sin tope mensual";
        EXPECT_EQ(fila->text(QAccessible::Description).toStdString(), importes);
        EXPECT_EQ(fila->valueInterface() != nullptr, con_tope);
        if (con_tope) {
            EXPECT_EQ(fila->valueInterface()->currentValue().toDouble(), 53);
        }
        const std::string resumen = r->text(QAccessible::Description).toStdString();
        EXPECT_NE(resumen.find(con_tope ? "Uso extra 53 por ciento" : "Uso extra, " + importes),
                  std::string::npos)
            << resumen;
        EXPECT_EQ(resumen.find("Uso extra 0"), std::string::npos) << resumen;
        // The focus is the one action a row has of its own.
        for (int i = 5; i < 8; ++i)
            EXPECT_EQ(r->child(i)->actionInterface()->actionNames(),
                      QStringList{QAccessibleActionInterface::setFocusAction()});
    }
}

// The events that tell of each change are the AT-SPI test's (lector), as Qt sends none here.
TEST(Accesible, LasAccionesHacenLoQueUnClic) {
    Leida t;
    QAccessibleInterface* pin = t.raiz->child(0);
    pin->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(pin->state().checked);
    EXPECT_FALSE(t.root.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    t.raiz->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(esperar([&] { return t.consultas.llamadas() == 2; }));
    ASSERT_TRUE(t.responder(RegistroError{Fallo::sin_token}));
    EXPECT_EQ(t.raiz->child(4)->text(QAccessible::Name).toStdString(), mensaje({Fallo::sin_token}));
    t.raiz->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(t.raiz->child(1)->text(QAccessible::Name).toStdString(), "Renovando token");
}

} // namespace
} // namespace tessaro
