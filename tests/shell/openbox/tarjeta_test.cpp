// The card on a desktop as people have them: openbox on the suite's own X server (main.cpp),
// with or without a tint2 panel that reserves a 40-pixel strip along the top, the card
// started as a separate process against the local HTTPS server, and the user's gestures given
// by xdotool: where the card starts and stays as each answer changes its height, the focus
// mark after the window manager's activation, a key, a click and a second start, and a card
// that a panel comes to cover.

#include "render/metricas.h"
#include "shell/proceso.h"
#include "shell/ventana.h"
#include "support/documento.h"
#include "support/servidor_https.h"
#include "usage/extra.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Found by argument lookup: a failed comparison shows the rectangle, not its bytes.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace tessaro {
namespace {

using namespace std::chrono_literals;

constexpr int PANEL = 40;
constexpr int X0 = 1920 - ANCHO - 24;

// A tint2 panel along the top, for as long as it lives; ready once Qt reads the usable area
// without its strip.
class Panel {
public:
    Panel() {
        // Background 1, grey, for the panel; a clock in white on it.
        const QString rc = QString(R"(rounded = 0
background_color = #404040 100
panel_background_id = 1
panel_position = top center horizontal
panel_size = 100% %1
strut_policy = follow_size
panel_items = C
time1_format = %H:%M
clock_font_color = #ffffff 100
)")
                               .arg(PANEL);
        carpeta_.escribir("tint2rc", rc.toStdString());
        tint2_.setProcessChannelMode(QProcess::MergedChannels);
        tint2_.setStandardOutputFile(QProcess::nullDevice());
        tint2_.start("tint2",
                     {"-c", QString::fromStdString((carpeta_.ruta() / "tint2rc").string())});
        if (!esperar([] { return arriba() == PANEL; }, 10s))
            throw std::runtime_error("the panel reserved no room");
    }
    ~Panel() {
        tint2_.terminate();
        tint2_.waitForFinished();
        esperar([] { return arriba() == 0; }, 10s);
    }
    static int arriba() { return QGuiApplication::primaryScreen()->availableGeometry().top(); }

private:
    prueba::CarpetaTemporal carpeta_;
    QProcess tint2_;
};

// Where the X server shows window `id`, as xdotool reads it.
QRect geometria(const QString& id) {
    const QString s = salida_de("xdotool", {"getwindowgeometry", "--shell", id});
    auto valor = [&](const char* clave) {
        return QRegularExpression(QString("%1=(-?\\d+)").arg(clave)).match(s).captured(1).toInt();
    };
    return {valor("X"), valor("Y"), valor("WIDTH"), valor("HEIGHT")};
}

void xdotool(const QStringList& args) {
    salida_de("xdotool", args);
}

// A press and release of the first button at a point of the card.
void clic(const QString& id, QPoint en) {
    const QPoint p = geometria(id).topLeft() + en;
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

// The refresh glyph lies left of its right edge, at 322 from the card's left.
constexpr QPoint REFRESCAR{ANCHO + metricas::REFRESCAR.x - 5, metricas::REFRESCAR.y + 9};
// The title: a press there starts a drag, a click does nothing but give the card the focus.
constexpr QPoint TITULO{60, 20};

// The card with its home and the server that answers `respuestas` in turn, the last repeating.
struct Carta {
    explicit Carta(const std::vector<nlohmann::json>& respuestas) : servidor(opciones(respuestas)) {
        entorno.casa.escribir(".claude/.credentials.json",
                              R"({"claudeAiOauth": {"accessToken": "prueba"}})");
        copia.emplace(entorno, TESSARO_PRUEBA,
                      QStringList{QString::fromStdString(servidor.url()),
                                  QString::fromStdString(servidor.ca())});
        id = esperar_tarjeta();
        if (id.isEmpty())
            throw std::runtime_error("the card never showed");
    }
    ~Carta() {
        if (copia && copia->viva()) {
            pulsar_escape(id);
            copia->fin();
        }
    }
    static prueba::OpcionesServidor opciones(const std::vector<nlohmann::json>& respuestas) {
        prueba::OpcionesServidor o;
        for (const auto& r : respuestas)
            o.respuestas.push_back({{"body", r.dump()}});
        return o;
    }
    // Waits until the server has answered `n` queries and the card has taken `filas` rows' height.
    bool respondida(std::size_t n, int filas) {
        return esperar([&] { return servidor.peticiones().size() >= n; }, 10s) &&
               esperar([&] { return geometria(id).height() == alto_tarjeta(filas); }, 10s);
    }

    prueba::ServidorHttps servidor;
    Entorno entorno;
    std::optional<Copia> copia;
    QString id;
};

int filas(const nlohmann::json& doc) {
    return static_cast<int>(contar_filas(doc));
}

// Under openbox the card starts 24 pixels inside the usable area's top-right corner, and every
// answer that changes its height keeps that corner where it is: it grows and shrinks downward.
TEST(Openbox, EnSuSitioConCadaRespuesta) {
    struct Caso {
        const char* que;
        bool panel;
        std::vector<nlohmann::json> respuestas;
    };
    const Caso casos[] = {
        {"three bars first, no panel",
         false,
         {documento(3), con_extra(documento(4)), documento(2)}},
        {"two bars first, under a panel",
         true,
         {documento(2), con_extra(documento(4)), documento(2)}},
        {"three bars first, under a panel", true, {documento(3), documento(2)}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        std::optional<Panel> panel;
        if (c.panel)
            panel.emplace();
        const QPoint esquina(X0, c.panel ? PANEL + 24 : 24);
        xdotool({"mousemove", "0", "600"});
        Carta carta(c.respuestas);
        for (std::size_t i = 0; i < c.respuestas.size(); ++i) {
            const int n = filas(c.respuestas[i]);
            SCOPED_TRACE(n);
            if (i > 0)
                clic(carta.id, REFRESCAR);
            ASSERT_TRUE(carta.respondida(i + 1, n)) << geometria(carta.id).height();
            // A window manager that moves it does so as it takes the new size.
            esperar([] { return false; }, 300ms);
            EXPECT_EQ(geometria(carta.id), QRect(esquina, QSize(ANCHO, alto_tarjeta(n))));
        }
    }
}

// The card above its footer, whose countdown changes every second.
QImage cuerpo(const QString& id) {
    QRect r = geometria(id);
    r.setHeight(r.height() - metricas::ALTO_ABAJO);
    return pantalla().copy(r);
}

// Waits until the card shows `que` above its footer.
bool muestra(const QString& id, const std::function<bool(const QImage&)>& que) {
    return esperar([&] { return que(cuerpo(id)); }, 5s);
}

// Row `i`'s focus mark, in the card's pixels.
QRect marco_fila(int i) {
    using namespace metricas;
    return {FOCO_X, PRIMERA_FILA + PASO_FILA * i - FOCO_ARRIBA, ANCHO - 2 * FOCO_X, FOCO_ALTO};
}

// Activated by the window manager, as a start from the menu does, the card shows no focus
// mark; Tab shows it where the focus goes, a click hides it, and a second start, as the
// desktop's key makes, shows it on the first row.
TEST(Openbox, ElMarcoDelFocoSoloTrasElTeclado) {
    Panel panel;
    xdotool({"mousemove", "0", "600"});
    Carta carta(std::vector{documento(2)});
    ASSERT_TRUE(carta.respondida(1, 2));
    // The first answer is on the card once its live status shows.
    QImage antes;
    ASSERT_TRUE(muestra(carta.id, [&](const QImage& img) {
        antes = img;
        return color(img.pixelColor(33, 38)) == VERDE;
    }));
    xdotool({"windowactivate", "--sync", carta.id});
    ASSERT_TRUE(esperar([&] { return salida_de("xdotool", {"getactivewindow"}) == carta.id; }));
    esperar([] { return false; }, 300ms);
    EXPECT_EQ(diferencia(antes, cuerpo(carta.id)), QRect()) << "activated";

    xdotool({"key", "Tab"});
    QRect marca;
    EXPECT_TRUE(muestra(carta.id, [&](const QImage& img) {
        marca = diferencia(antes, img);
        return !marca.isEmpty();
    })) << "after Tab";
    EXPECT_TRUE(marco_fila(1).contains(marca)) << marca.y();

    clic(carta.id, TITULO);
    EXPECT_TRUE(muestra(carta.id, [&](const QImage& img) { return img == antes; }))
        << "after a click";

    Copia segunda(carta.entorno);
    EXPECT_EQ(segunda.fin(), 0);
    EXPECT_TRUE(muestra(carta.id, [&](const QImage& img) {
        marca = diferencia(antes, img);
        return !marca.isEmpty();
    })) << "after a second start";
    EXPECT_TRUE(marco_fila(0).contains(marca)) << marca.y();
}

// A card whose title a panel comes to cover is lost: it comes back to its start, below the
// panel. Dragged up until only its title's last rows show, it stays where it was put.
TEST(Openbox, UnPanelQueCubreElTituloLaDevuelve) {
    xdotool({"mousemove", "0", "600"});
    Carta carta(std::vector{documento(2)});
    ASSERT_TRUE(carta.respondida(1, 2));
    ASSERT_EQ(geometria(carta.id).topLeft(), QPoint(X0, 24));
    // Pressed on the title 20 pixels down, and let go at the screen's eighth row.
    const QPoint desde = geometria(carta.id).topLeft() + TITULO;
    xdotool({"mousemove", QString::number(desde.x()), QString::number(desde.y()), "mousedown", "1",
             "mousemove", QString::number(desde.x()), "8", "mouseup", "1"});
    ASSERT_TRUE(esperar([&] { return geometria(carta.id).y() == 8 - TITULO.y(); }))
        << geometria(carta.id).y();
    Panel panel;
    EXPECT_TRUE(esperar([&] { return geometria(carta.id).topLeft() == QPoint(X0, PANEL + 24); }))
        << geometria(carta.id).y();
}

} // namespace
} // namespace tessaro
