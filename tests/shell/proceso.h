#pragma once

// The card as a separate process on the X server, met the way a user meets it.

#include "support/carpeta_temporal.h"
#include "support/guion.h"

#include <QProcess>
#include <QStringList>

namespace tessaro {

// Runs a command to the end and gives its standard output.
inline QString salida_de(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible windows titled as the card.
inline QStringList tarjetas_visibles() {
    return salida_de("xdotool", {"search", "--onlyvisible", "--name", "^Tessaro - ORV$"})
        .split('\n', Qt::SkipEmptyParts);
}

// A home folder with no credentials and a `bin` folder first on the search path.
struct Entorno {
    prueba::CarpetaTemporal casa;
    QProcessEnvironment mas; // set on top of the rest

    QProcessEnvironment variables() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // The tester's own would send the card to their credentials.
        e.remove("CLAUDE_CONFIG_DIR");
        e.insert(mas);
        e.insert("HOME", QString::fromStdString(casa.ruta().string()));
        e.insert("PATH",
                 QString::fromStdString((casa.ruta() / "bin").string()) + ":" + e.value("PATH"));
        return e;
    }
};

class Copia {
public:
    // Its output goes to the file `salida` when one is named, else to the test's own.
    Copia(const Entorno& entorno, const QString& programa = TESSARO_PROGRAMA,
          const QStringList& args = {}, const QString& salida = {}) {
        p_.setProcessEnvironment(entorno.variables());
        if (salida.isEmpty()) {
            p_.setProcessChannelMode(QProcess::ForwardedChannels);
        } else {
            p_.setProcessChannelMode(QProcess::MergedChannels);
            p_.setStandardOutputFile(salida);
        }
        p_.start(programa, args);
        p_.waitForStarted();
    }
    ~Copia() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    // The exit status if the process ended normally within the time, else -1.
    int fin(int ms = 5000) {
        if (!p_.waitForFinished(ms) || p_.exitStatus() != QProcess::NormalExit)
            return -1;
        return p_.exitCode();
    }
    bool viva() { return p_.state() == QProcess::Running; }
    void matar() {
        p_.kill();
        p_.waitForFinished();
    }

private:
    QProcess p_;
};

// Waits until exactly one card window is shown and gives its id.
inline QString esperar_tarjeta(std::chrono::milliseconds limite = std::chrono::seconds(10)) {
    QString id;
    esperar(
        [&] {
            const QStringList v = tarjetas_visibles();
            id = v.size() == 1 ? v.front() : QString();
            return !id.isEmpty();
        },
        limite);
    return id;
}

inline void pulsar_escape(const QString& ventana) {
    salida_de("xdotool", {"key", "--window", ventana, "Escape"});
    // When the card is gone before xdotool releases the key, the release never comes, and
    // the key repeats into the next window under the pointer: the next card closes at once.
    salida_de("xdotool", {"keyup", "Escape"});
}

} // namespace tessaro
