#pragma once

// The card's test program on a clock sixty times as fast as the real one (libfaketime): its
// steady clock, its wall clock and its event loop's waits all go as fast, so that a card's
// half hour passes in half a minute of the test.

#include "shell/proceso.h"
#include "support/servidor_https.h"

#include <QRegularExpression>
#include <chrono>
#include <thread>

namespace tessaro {

inline constexpr int RAPIDEZ = 60;

// Real time for `s` seconds of the card's clock.
inline std::chrono::milliseconds reales(int s) {
    return std::chrono::milliseconds(s * 1000 / RAPIDEZ);
}

// Time enough for `s` seconds of the card's steps in a slow build on a busy machine: each step
// takes a second of the card's clock and the step's own run time.
inline std::chrono::milliseconds holgura(int s) {
    return 4 * reales(s) + std::chrono::seconds(10);
}

// Puts the card on the fast clock.
inline void a_sesenta(Entorno& entorno) {
    entorno.mas.insert("LD_PRELOAD", TESSARO_FAKETIME);
    entorno.mas.insert("FAKETIME", "+0 x" + QString::number(RAPIDEZ));
    // Under AddressSanitizer its runtime would otherwise insist on being loaded first.
    entorno.mas.insert("ASAN_OPTIONS",
                       qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
}

// The test program, which prints the texts drawn on the card when asked.
class Lectora {
public:
    Lectora(const Entorno& entorno, const prueba::ServidorHttps& servidor,
            const QStringList& mas = {}) {
        p_.setProcessEnvironment(entorno.variables());
        p_.start(TESSARO_PRUEBA, QStringList{"--mandos", QString::fromStdString(servidor.url()),
                                             QString::fromStdString(servidor.ca())} +
                                     mas);
    }
    ~Lectora() {
        p_.kill();
        p_.waitForFinished();
    }
    // The card's texts on one line; empty while there is no card to read.
    QString leer() {
        using namespace std::chrono;
        p_.write("leer\n");
        const auto fin = steady_clock::now() + 2s;
        while (steady_clock::now() < fin) {
            while (p_.canReadLine()) {
                const QString linea = QString::fromUtf8(p_.readLine());
                if (linea.startsWith("textos"))
                    return linea.trimmed();
            }
            p_.waitForReadyRead(100);
        }
        return {};
    }
    // Closes the card as the Escape key does; its exit status, or -1.
    int cerrar() {
        p_.write("escape\n");
        if (!p_.waitForFinished(10000) || p_.exitStatus() != QProcess::NormalExit)
            return -1;
        return p_.exitCode();
    }

private:
    QProcess p_;
};

// Polls `cond` every 20 ms, leaving the processor to the card.
template <class F> bool vigilar(F cond, std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace tessaro
