// The card cross-built for Windows, run by wine on this X server and met the way a user meets
// it. TESSARO_WINDOWS names the cross build's folder and WINEPREFIX its wine prefix; both come
// from make test-windows.

#include "render/formas.h"
#include "render/pintar.h"
#include "render/tarjeta.h"
#include "shell/proceso.h"
#include "shell/ventana.h"
#include "support/ajeno.h"
#include "support/servidor_https.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace tessaro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Wine's first start of a Qt program on a busy machine takes a while.
constexpr auto ARRANQUE = 60s;
constexpr int FIN_MS = 30000;

// Where the card starts on the 1920-pixel screen of make test-windows.
constexpr int X0 = 1920 - ANCHO - 24;
constexpr int Y0 = 24;
constexpr int ALTO = alto_tarjeta(4);

const nlohmann::json DOCUMENTO = {
    {"five_hour", {{"utilization", 43}, {"resets_at", "2099-01-01T00:00:00Z"}}},
    {"seven_day", {{"utilization", 78}, {"resets_at", "2099-01-01T00:00:00Z"}}},
    {"seven_day_sonnet", {{"utilization", 12}}},
    {"seven_day_opus", {{"utilization", 91}, {"resets_at", "2099-01-01T00:00:00Z"}}}};

QString programa(const QString& nombre) {
    const char* carpeta = std::getenv("TESSARO_WINDOWS");
    if (!carpeta)
        throw std::runtime_error("TESSARO_WINDOWS names the cross build's folder");
    return QString(carpeta) + "/" + nombre;
}

// The credentials file in wine's profile folder, where the card looks; removed at the end.
class Credenciales {
public:
    Credenciales() {
        const QString perfil = salida_de("wine", {"cmd", "/c", "echo %USERPROFILE%"});
        archivo_ = fs::path(salida_de("winepath", {"-u", perfil}).toStdString()) / ".claude" /
                   ".credentials.json";
        fs::create_directories(archivo_.parent_path());
        std::ofstream(archivo_) << R"({"claudeAiOauth": {"accessToken": "prueba"}})";
    }
    ~Credenciales() { fs::remove(archivo_); }

private:
    fs::path archivo_;
};

// Where a case keeps what explains its failure: TESSARO_WINDOWS/tarjeta_wine/CASE.QUE, a
// table's row after its case's name ("Caso-fila").
QString rastro(const QString& que) {
    const QString carpeta = programa("tarjeta_wine");
    fs::create_directories(carpeta.toStdString());
    const auto* caso = ::testing::UnitTest::GetInstance()->current_test_info();
    return carpeta + "/" + QString(caso->name()).replace('/', '-') + "." + que;
}

QProcessEnvironment errores_de_wine() {
    QProcessEnvironment e;
    e.insert("WINEDEBUG", "fixme-all");
    return e;
}

// The card with its figures from the local test server, as the Linux process tests run it.
// Its output, wine's errors included, goes to a file; when the case fails, the screen that the
// case last read and the server's requests are kept beside it and all three are shown.
struct CartaWine {
    ~CartaWine() {
        if (::testing::Test::HasFailure())
            guardar();
    }
    void guardar() {
        if (vista.isNull())
            vista = pantalla();
        copia.matar();
        vista.save(rastro("png"));
        std::ofstream registro(rastro("peticiones").toStdString());
        for (const auto& p : servidor.peticiones())
            registro << p.dump() << '\n';
        registro.close();
        for (const std::string cert : {"ca.pem", "servidor.pem"})
            fs::copy_file(prueba::Certificados::comunes().ruta(cert),
                          rastro(cert.c_str()).toStdString(), fs::copy_options::overwrite_existing);
        for (const QString que : {"salida", "peticiones"}) {
            QFile f(rastro(que));
            f.open(QIODevice::ReadOnly);
            std::cout << "--- " << rastro(que).toStdString() << '\n'
                      << f.readAll().toStdString() << '\n';
        }
        std::cout << "--- the screen it read: " << rastro("png").toStdString() << std::endl;
    }

    prueba::ServidorHttps servidor{{.cuerpo = DOCUMENTO.dump()}};
    Credenciales credenciales;
    Entorno entorno{.mas = errores_de_wine()};
    Copia copia{entorno,
                TESSARO_PROGRAMA,
                {programa("tests/tessaro_prueba.exe"), "--fallos", "--mandos",
                 QString::fromStdString(servidor.url()),
                 salida_de("winepath", {"-w", QString::fromStdString(servidor.ca())})},
                rastro("salida")};
    QImage vista; // the last screen that the case read
};

bool igual(QRgb a, Color b, int margen = 0) {
    return std::abs(qRed(a) - b.r) <= margen && std::abs(qGreen(a) - b.g) <= margen &&
           std::abs(qBlue(a) - b.b) <= margen;
}

// The card as this build draws it from the same document, on its body.
QImage esperada() {
    Escena c;
    c.alto = ALTO;
    redibujar(c, vista(Estado{.usage = DOCUMENTO}, {.rounded = true}), {"Segoe UI", "Consolas"});
    return a_imagen(c).convertToFormat(QImage::Format_ARGB32);
}

// Pixels of exactly `color` in the card's box (x, y, w, h).
int cuantos(const QImage& pantalla, QRect caja, Color color) {
    int n = 0;
    for (int y = caja.top(); y <= caja.bottom(); ++y)
        for (int x = caja.left(); x <= caja.right(); ++x)
            n += igual(pantalla.pixel(X0 + x, Y0 + y), color);
    return n;
}

// The card's 10-pixel corner square at `esquina`: cut out where the body leaves it empty, the
// body's colour where the body covers it. Wine blends no partial alpha without a compositor,
// so the body's edge pixels between the two may show dark; they are not checked.
void esquina_cortada(const QImage& pantalla, const QImage& cuerpo, QPoint esquina) {
    for (int y = esquina.y(); y < esquina.y() + 10; ++y)
        for (int x = esquina.x(); x < esquina.x() + 10; ++x) {
            const int alfa = qAlpha(cuerpo.pixel(x, y));
            if (alfa != 0 && alfa != 255)
                continue;
            EXPECT_EQ(igual(pantalla.pixel(X0 + x, Y0 + y), CARD), alfa == 255) << x << "," << y;
        }
}

TEST(TarjetaWindows, EnSuSitioConSusBarrasSusCifrasYSusEsquinas) {
    CartaWine carta;
    ASSERT_FALSE(esperar_tarjeta(ARRANQUE).isEmpty());
    // The first answer is in once the last bar shows its level colour.
    QImage& img = carta.vista;
    ASSERT_TRUE(esperar(
        [&] {
            img = pantalla().convertToFormat(QImage::Format_ARGB32);
            return igual(img.pixel(X0 + 22, Y0 + 70 + 3 * 56 + 15), ROJO);
        },
        ARRANQUE));
    img.save(programa("tarjeta_wine.png"));

    // Its edges: the body starts exactly at the start position and has the full card's size.
    const struct {
        int x, y;
        bool cuerpo;
    } bordes[] = {{180, 0, true},        {180, -1, false},   {0, 100, true},
                  {-1, 100, false},      {359, 100, true},   {360, 100, false},
                  {180, ALTO - 1, true}, {180, ALTO, false}, {200, 45, true}};
    for (const auto& b : bordes)
        EXPECT_EQ(igual(img.pixel(X0 + b.x, Y0 + b.y), CARD), b.cuerpo) << b.x << "," << b.y;

    const QImage cuerpo = esperada();
    for (QPoint esquina :
         {QPoint(0, 0), QPoint(ANCHO - 10, 0), QPoint(0, ALTO - 10), QPoint(ANCHO - 10, ALTO - 10)})
        esquina_cortada(img, cuerpo, esquina);

    // Each bar as this build paints it: its level colour, its length, its track.
    const auto barras = vista(Estado{.usage = DOCUMENTO}, {}).barras;
    ASSERT_EQ(barras.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const int y = metricas::PRIMERA_FILA + metricas::PASO_FILA * i;
        for (int by = y + 11; by <= y + 20; ++by)
            for (int x = 16; x <= ANCHO - 16; ++x) {
                const QRgb quiero = cuerpo.pixel(x, by);
                ASSERT_TRUE(
                    igual(img.pixel(X0 + x, Y0 + by),
                          {quint8(qRed(quiero)), quint8(qGreen(quiero)), quint8(qBlue(quiero))}, 2))
                    << barras[i].etiqueta << " at " << x << "," << by;
            }
        // Its figure, right-aligned above the bar in the same colour.
        EXPECT_GT(cuantos(img, {ANCHO - 80, y - 9, 64, 18}, barras[i].color), 10)
            << barras[i].pct_texto;
    }
    EXPECT_GT(cuantos(img, {30, 10, 90, 22}, BLANCO), 10) << "the title";
    EXPECT_TRUE(igual(img.pixel(X0 + 33, Y0 + 38), VERDE)) << "the live status dot";
}

// Wine without a window manager gives the card the keyboard only after a click has made it a
// managed window and another has focused it, so Escape follows each click on the body.
// The card's exit status, or -1 when it never ends.
int cerrar_con_escape(Copia& copia) {
    salida_de("xdotool", {"mousemove", QString::number(X0 + 180), QString::number(Y0 + 60)});
    for (int intento = 0; intento < 5; ++intento) {
        salida_de("xdotool", {"click", "1", "key", "Escape"});
        if (const int estado = copia.fin(3000); estado != -1)
            return estado;
    }
    return -1;
}

// Another program's socket on the port that the lock once was, from this side of wine: the
// same system's ports.
class PuertoWindows : public prueba::ConAjeno {};

TEST_P(PuertoWindows, LaTarjetaArrancaYUnaSegundaCopiaSaleYEscapeLaCierra) {
    CartaWine carta;
    const QString ventana = esperar_tarjeta(ARRANQUE);
    ASSERT_FALSE(ventana.isEmpty()) << "no card";
    // The program itself, not the test build: its lock is the same.
    Copia segunda(carta.entorno, TESSARO_PROGRAMA, {programa("tessaro.exe")});
    EXPECT_EQ(segunda.fin(FIN_MS), 0);
    EXPECT_EQ(tarjetas_visibles(), QStringList{ventana});
    EXPECT_TRUE(carta.copia.viva());
    EXPECT_EQ(cerrar_con_escape(carta.copia), 0);
    EXPECT_TRUE(tarjetas_visibles().isEmpty());
}

const prueba::CasoAjeno CASOS_PUERTO[] = {prueba::LIBRE, prueba::ABIERTA, prueba::EN_TIME_WAIT};

INSTANTIATE_TEST_SUITE_P(Casos, PuertoWindows, ::testing::ValuesIn(CASOS_PUERTO),
                         [](const auto& info) { return std::string(info.param.nombre); });

} // namespace
} // namespace tessaro
