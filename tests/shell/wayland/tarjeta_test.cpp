// The card on a Wayland desktop, with weston and XWayland for the compositor, started by each
// test in a runtime folder of its own. Weston's headless backend has no seat, so there the
// test program takes the user's gestures as orders on its standard input; its X11 backend,
// a window on the test's X server, has one, driven with xdotool.

#include "support/carpeta_temporal.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/prctl.h>
#include <thread>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child that ends with the test, however the test ends.
void atar(QProcess& p) {
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Reads what `p` writes until `patron` matches it; the first capture, or empty at the limit.
QString leer_hasta(QProcess& p, QString& leido, const QRegularExpression& patron,
                   std::chrono::milliseconds limite) {
    QElapsedTimer reloj;
    reloj.start();
    while (true) {
        leido += QString::fromUtf8(p.readAll());
        if (const auto m = patron.match(leido); m.hasMatch())
            return m.captured(1);
        const auto resta = limite.count() - reloj.elapsed();
        if (resta <= 0 || !p.waitForReadyRead(int(resta)))
            return {};
    }
}

QString salida_de(const QProcessEnvironment& e, const QString& programa, const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(programa, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

template <class F> bool esperar(F cond, std::chrono::milliseconds limite = 10s) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class Compositor {
public:
    // `en_x`: weston's window on the X server of the test's DISPLAY, with a seat; otherwise
    // headless, without one.
    explicit Compositor(bool en_x = false) {
        fs::permissions(dir_.ruta(), fs::perms::owner_all, fs::perm_options::replace);
        // XWayland puts its socket there; an X server on this machine would have made it.
        const fs::path x11 = "/tmp/.X11-unix";
        if (fs::create_directory(x11))
            fs::permissions(x11, fs::perms::all | fs::perms::sticky_bit);
        QProcessEnvironment e = variables();
        QStringList args = {"--backend=headless-backend.so"};
        if (en_x) {
            e = QProcessEnvironment::systemEnvironment();
            e.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_.ruta().string()));
            args = {"--backend=x11-backend.so", "--use-pixman", "--width=1024", "--height=640"};
        }
        weston_.setProcessEnvironment(e);
        weston_.setProcessChannelMode(QProcess::MergedChannels);
        atar(weston_);
        // --debug: the scene graph can be asked for.
        weston_.start("weston", args + QStringList{"--xwayland", "--socket=tessaro", "--no-config",
                                                   "--idle-time=0", "--debug"});
        // Ready when its log names the X display it serves.
        x_ = leer_hasta(weston_, registro_,
                        QRegularExpression(R"(xserver listening on display (:\d+))"), 30s);
    }
    ~Compositor() {
        weston_.terminate();
        if (!weston_.waitForFinished(10000))
            weston_.kill();
        weston_.waitForFinished();
    }

    const QString& x() const { return x_; }
    const QString& registro() const { return registro_; }

    // The environment of a client: the compositor's socket, and XWayland's display if `con_x`.
    QProcessEnvironment variables(bool con_x = false) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
            e.remove(v);
        e.insert("HOME", QString::fromStdString(casa_.ruta().string()));
        e.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir_.ruta().string()));
        e.insert("WAYLAND_DISPLAY", "tessaro");
        if (con_x)
            e.insert("DISPLAY", x_);
        return e;
    }

    // What the compositor shows, as its debug stream describes it.
    QString escena() const { return salida_de(variables(), "weston-debug", {"scene-graph"}); }

    // Where the compositor shows the top-level window of the card of process `pid`.
    std::optional<QPoint> posicion(qint64 pid) const {
        const QRegularExpression vista(
            QString(R"(PID %1, surface ID \d+, top-level window 'Tessaro - ORV'.*\n)"
                    R"(\s*position: \((-?\d+), (-?\d+)\))")
                .arg(pid));
        const auto m = vista.match(escena());
        if (!m.hasMatch())
            return std::nullopt;
        return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
    }

    // The visible windows titled as the card on XWayland's display.
    QStringList tarjetas_x() const {
        return salida_de(variables(true), "xdotool",
                         {"search", "--onlyvisible", "--name", "^Tessaro - ORV$"})
            .split('\n', Qt::SkipEmptyParts);
    }

private:
    prueba::CarpetaTemporal dir_;
    prueba::CarpetaTemporal casa_; // no credentials: no query leaves the machine
    QProcess weston_;
    QString registro_;
    QString x_;
};

// The test program with its orders from standard input; its platform once it is shown.
class Tarjeta {
public:
    explicit Tarjeta(const QProcessEnvironment& e) {
        p_.setProcessEnvironment(e);
        atar(p_);
        p_.start(TESSARO_PRUEBA, {"--mandos", "https://127.0.0.1:9/", "/dev/null"});
        QString salida;
        plataforma_ = leer_hasta(p_, salida, QRegularExpression(R"(mostrada (\S+)\n)"), 20s);
    }
    ~Tarjeta() {
        p_.kill();
        p_.waitForFinished();
    }
    std::string plataforma() const { return plataforma_.toStdString(); }
    qint64 pid() const { return p_.processId(); }
    void ordenar(const QString& orden) { p_.write((orden + '\n').toUtf8()); }
    // The exit status if the process ended normally within the time, else -1.
    int fin() {
        if (!p_.waitForFinished(20000) || p_.exitStatus() != QProcess::NormalExit)
            return -1;
        return p_.exitCode();
    }
    std::string errores() { return p_.readAllStandardError().toStdString(); }

private:
    QProcess p_;
    QString plataforma_;
};

struct Caso {
    const char* nombre;
    bool con_x;                  // DISPLAY names XWayland
    const char* qt_qpa_platform; // null: unset
    const char* plataforma;      // the one the card runs on
    QStringList ordenes;         // the last one closes the card
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

const Caso CASOS[] = {
    {"x_y_wayland_da_x11", true, nullptr, "xcb", {"fijar", "arrastrar", "fijar", "escape"}},
    {"solo_wayland_da_wayland",
     false,
     nullptr,
     "wayland",
     {"fijar", "arrastrar", "fijar", "cerrar"}},
    {"wayland_elegido_con_x", true, "wayland", "wayland", {"arrastrar", "fijar", "escape"}},
};

class EnWayland : public ::testing::TestWithParam<Caso> {};

TEST_P(EnWayland, SeMuestraObedeceYAcabaConCero) {
    const Caso& c = GetParam();
    Compositor compositor;
    ASSERT_FALSE(compositor.x().isEmpty()) << compositor.registro().toStdString();
    QProcessEnvironment e = compositor.variables(c.con_x);
    if (c.qt_qpa_platform)
        e.insert("QT_QPA_PLATFORM", c.qt_qpa_platform);
    Tarjeta tarjeta(e);
    ASSERT_EQ(tarjeta.plataforma(), c.plataforma) << tarjeta.errores();

    const QStringList en_x = compositor.tarjetas_x();
    if (tarjeta.plataforma() == "xcb") {
        EXPECT_EQ(en_x.size(), 1) << "an X11 client on XWayland's display";
    } else {
        EXPECT_TRUE(en_x.isEmpty());
        EXPECT_TRUE(compositor.posicion(tarjeta.pid())) << compositor.escena().toStdString();
    }

    for (const QString& orden : c.ordenes)
        tarjeta.ordenar(orden);
    EXPECT_EQ(tarjeta.fin(), 0);
    EXPECT_EQ(tarjeta.errores(), "") << "nothing to say on the way";
}

INSTANTIATE_TEST_SUITE_P(Casos, EnWayland, ::testing::ValuesIn(CASOS),
                         [](const auto& info) { return std::string(info.param.nombre); });

// With a seat: the pointer and the keyboard of the test's X server reach the card through
// weston's window there.
class ConPuntero : public ::testing::TestWithParam<const char*> {};

TEST_P(ConPuntero, ElCompositorLaArrastraPorElCuerpoYSeCierra) {
    Compositor compositor(true);
    ASSERT_FALSE(compositor.x().isEmpty()) << compositor.registro().toStdString();
    Tarjeta tarjeta(compositor.variables());
    ASSERT_EQ(tarjeta.plataforma(), "wayland") << tarjeta.errores();
    const std::optional<QPoint> antes = compositor.posicion(tarjeta.pid());
    ASSERT_TRUE(antes) << compositor.escena().toStdString();
    const QString geometria = salida_de(QProcessEnvironment::systemEnvironment(), "xwininfo",
                                        {"-name", "Weston Compositor - screen0"});
    const auto m = QRegularExpression(R"(Absolute upper-left X:\s+(\d+)\s+Absolute upper-left )"
                                      R"(Y:\s+(\d+)[\s\S]*Width:\s+(\d+)\s+Height:\s+(\d+))")
                       .match(geometria);
    ASSERT_TRUE(m.hasMatch()) << geometria.toStdString();
    const QPoint ventana(m.captured(1).toInt(), m.captured(2).toInt());
    const QPoint fuera =
        ventana + QPoint(m.captured(3).toInt(), m.captured(4).toInt()) + QPoint(20, 20);
    const QPoint origen = ventana + *antes;
    auto xdotool = [](QStringList args) {
        salida_de(QProcessEnvironment::systemEnvironment(), "xdotool", args);
    };
    auto en = [&](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };

    // Weston's protocol dump tells when the card has asked for the move. Motion that weston
    // takes before that request is the card's, and would shift where the move starts from; a
    // slow card (a sanitizer's build) asks late.
    QProcess protocolo;
    protocolo.setProcessEnvironment(compositor.variables());
    atar(protocolo);
    protocolo.start("weston-debug", {"proto"});
    QString dump;
    // The card draws its countdown every second, so the dump speaks once it is bound.
    ASSERT_FALSE(leer_hasta(protocolo, dump, QRegularExpression(R"((\S))"), 10s).isEmpty());

    // On a bar, far from the controls. Weston moves its pointer by the X pointer's motion,
    // and may have missed where that pointer was when its window appeared; entering the
    // window from outside tells it the place.
    const QPoint cuerpo = origen + QPoint(100, 150);
    xdotool(QStringList{"mousemove", "--sync"} + en(fuera) + QStringList{"mousemove", "--sync"} +
            en(cuerpo));
    ASSERT_FALSE(leer_hasta(protocolo, dump,
                            QRegularExpression(R"((wl_pointer@\d+\.\w+\(.*100\.0+, 150\.0+\)))"),
                            10s)
                     .isEmpty())
        << "the pointer did not reach the card\n"
        << dump.toStdString();
    // Each motion after the move places the window anew, so the pointer goes on moving until
    // the card follows.
    const QPoint paso(-60, 110);
    xdotool({"mousedown", "1"});
    const bool pedida =
        !leer_hasta(protocolo, dump, QRegularExpression(R"((xdg_toplevel@\d+\.move)\()"), 10s)
             .isEmpty();
    auto sigue = [&] {
        xdotool(QStringList{"mousemove"} + en(cuerpo + paso + QPoint(1, 0)) +
                QStringList{"mousemove"} + en(cuerpo + paso));
        return compositor.posicion(tarjeta.pid()) == *antes + paso;
    };
    const bool movida = pedida && esperar(sigue);
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(pedida) << "the card asked for no move";
    EXPECT_TRUE(movida) << compositor.escena().toStdString();

    if (std::string_view(GetParam()) == "escape")
        xdotool({"key", "Escape"});
    else // the close glyph lies just left of x = 346 and below y = 12 inside the card
        xdotool(QStringList{"mousemove", "--sync"} + en(origen + paso + QPoint(340, 20)) +
                QStringList{"click", "1"});
    EXPECT_EQ(tarjeta.fin(), 0);
    EXPECT_EQ(tarjeta.errores(), "") << "nothing to say on the way";
}

INSTANTIATE_TEST_SUITE_P(Cierres, ConPuntero, ::testing::Values("escape", "cerrar"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace tessaro
