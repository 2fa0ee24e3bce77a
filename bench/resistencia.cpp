// Soak: 2,000 real queries against the tests' local HTTPS server, answered and failing in ten
// ways, each through the worker hand-off that the card uses and delivered on a Qt event loop.
// Prints the process's heap, private dirty memory, threads and descriptors before and after;
// exits with 1 when a query gave an unexpected result or a thread or descriptor was left over.

#include "shell/segundo_plano.h"
#include "support/documento.h"
#include "support/servidor_https.h"
#include "usage/consulta.h"
#include "usage/texto.h"

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <thread>

using namespace tessaro;
using namespace std::chrono;

namespace {

// Ten rounds of the ten scenarios, run before the first measurement so that what is allocated only
// once already counts in the baseline.
constexpr int CALENTAR = 100;
// Run as two equal halves with a measurement after each. The table's headings spell out 1000 and
// 2000, so they have to change along with this number.
constexpr int CONSULTAS = 2000;
// Waits that are meant to run out, shortened so the soak takes a minute rather than hours.
constexpr milliseconds CORTA = 100ms;

// The first three are in KiB, the last two are plain counts.
struct Medida {
    long long heap_usado, heap_tomado, sucia_privada, hilos, descriptores;
};

// Takes the first line that starts with `nombre` and a colon. stoll skips the blanks and stops at
// the unit, so "Private_Dirty:   812 kB" gives 812. A missing line or a file that cannot be opened
// gives -1.
long long campo(const char* archivo, const std::string& nombre) {
    std::ifstream f(archivo);
    for (std::string linea; std::getline(f, linea);)
        if (linea.starts_with(nombre + ":"))
            return std::stoll(linea.substr(nombre.size() + 1));
    return -1;
}

Medida medir() {
    const struct mallinfo2 m = mallinfo2();
    // The listing includes the descriptor that the iterator itself holds open; every measurement
    // has that extra one, so it cancels out in the differences.
    const auto fds = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    // Blocks that malloc maps on their own lie outside the arena figures, so hblkhd is added to
    // both sums.
    return {static_cast<long long>(m.uordblks + m.hblkhd) / 1024,
            static_cast<long long>(m.arena + m.hblkhd) / 1024,
            campo("/proc/self/smaps_rollup", "Private_Dirty"),
            campo("/proc/self/status", "Threads"), fds};
}

struct Escenario {
    const char* nombre;
    OpcionesConsulta consulta;
    std::optional<Fallo> fallo; // no value: the usage document
};

std::string describir(const Resultado& r) {
    if (std::holds_alternative<nlohmann::json>(r))
        return "the document";
    return mensaje(std::get<RegistroError>(r));
}

// Runs `veces` queries one after another through one connection, as the card does, and counts
// the unexpected ones.
int consultar(const std::shared_ptr<Conexion>& conexion, const std::vector<Escenario>& escenarios,
              int veces) {
    QObject destino;
    auto buzon = std::make_shared<Buzon>(&destino);
    int hechas = 0, raras = 0;
    // Each delivered result starts the next query, so one is in flight at a time. The lambdas hold
    // locals by reference, which works because exec() keeps this function from returning until the
    // last result is in.
    std::function<void()> siguiente = [&] {
        // `veces` must be at least 1: with 0 this would quit before exec() starts, which has no
        // effect, and the loop would then run on without end.
        if (hechas == veces)
            return QCoreApplication::quit();
        // Kinds take turns by position: with 23 queries done, index 3 is next, the cut body.
        const Escenario& e = escenarios[hechas % escenarios.size()];
        en_segundo_plano<Resultado>(
            buzon, [o = e.consulta, conexion] { return consultar_uso(*conexion, o); },
            [&](Resultado r) {
                const auto* error = std::get_if<RegistroError>(&r);
                // An error must match the expected kind, and when none is expected any error
                // differs from the empty optional. A document is unexpected wherever a failure was
                // due.
                if (error ? error->tipo != e.fallo : e.fallo.has_value()) {
                    if (raras++ == 0)
                        std::printf("%s: unexpected result: %s\n", e.nombre, describir(r).c_str());
                }
                ++hechas;
                siguiente();
            },
            [](const char* por_que) -> Resultado {
                // No scenario expects this kind, so such a result always counts as unexpected.
                return RegistroError{Fallo::interno, por_que};
            });
    };
    siguiente();
    QCoreApplication::exec();
    buzon->cerrar();
    return raras;
}

// Lets the last worker threads finish ending, down to `hilos`.
void asentar(long long hilos) {
    // Gives up after 500 waits of 10 ms, about 5 s; threads still alive then show up in the next
    // measurement.
    for (int i = 0; i < 500 && medir().hilos > hilos; ++i)
        std::this_thread::sleep_for(10ms);
}

// The last column is the final measurement minus the first, with its sign.
void fila(const char* que, const std::vector<Medida>& m, long long Medida::*campo) {
    std::printf("%-22s", que);
    for (const Medida& x : m)
        std::printf(" %11lld", x.*campo);
    std::printf(" %+11lld\n", m.back().*campo - m.front().*campo);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    prueba::CarpetaTemporal carpeta;
    const std::string cred = texto_utf8(carpeta.escribir(
        ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":"resistencia"}})"));
    const std::string cuerpo = documento(4).dump();
    prueba::ServidorHttps ok({.cuerpo = cuerpo}), vencido({.estado = 401, .cuerpo = "{}"}),
        caido({.estado = 500}), cortado({.modo = "cut-body", .cuerpo = cuerpo}),
        mudo({.modo = "stall-after-request"}), colgado({.modo = "close-after-request"}),
        sin_tls({.modo = "stall-handshake"}),
        ajeno({.cuerpo = cuerpo, .certificado = "no_confiable"});
    const std::string ca = prueba::ServidorHttps::ca();
    // Only the two silent servers get the short wait. They make up 400 of the 2000 queries, so
    // about 40 s go into waiting.
    const auto en = [&](const std::string& url, milliseconds espera = 5s) {
        return OpcionesConsulta{.url = url, .ca_file = ca, .cred_path = cred, .espera = espera};
    };
    const std::string cerrado = "https://127.0.0.1:" + std::to_string(prueba::puerto_cerrado());
    const std::vector<Escenario> escenarios{
        {"200", en(ok.url()), {}},
        {"401", en(vencido.url()), Fallo::token_vencido},
        {"500", en(caido.url()), Fallo::http},
        {"cut body", en(cortado.url()), Fallo::transporte},
        {"silent after the request", en(mudo.url(), CORTA), Fallo::transporte},
        {"closed after the request", en(colgado.url()), Fallo::transporte},
        {"silent handshake", en(sin_tls.url(), CORTA), Fallo::sin_conexion},
        {"untrusted certificate", en(ajeno.url()), Fallo::sin_conexion},
        {"refused", en(cerrado + "/api/oauth/usage"), Fallo::sin_conexion},
        {"no credentials file", {.url = ok.url(), .cred_path = cred + ".no"}, Fallo::sin_token}};

    // Counted with the servers already up and no query made yet, so it is the level that asentar
    // waits to get back to.
    const long long solo = medir().hilos;
    const auto conexion = std::make_shared<Conexion>();
    // Unexpected results during the warm-up also make the run fail.
    int raras = consultar(conexion, escenarios, CALENTAR);
    asentar(solo);
    std::vector<Medida> medidas{medir()};
    const auto inicio = steady_clock::now();
    for (int mitad = 0; mitad < 2; ++mitad) {
        raras += consultar(conexion, escenarios, CONSULTAS / 2);
        asentar(solo);
        medidas.push_back(medir());
    }
    // Includes the settling and measuring after each half.
    const double segundos = duration<double>(steady_clock::now() - inicio).count();

    std::printf("soak: %d queries in %.0f s through the worker hand-off, %zu kinds in turn, "
                "after %d to warm up\n",
                CONSULTAS, segundos, escenarios.size(), CALENTAR);
    std::printf("%-22s %11s %11s %11s %11s\n", "", "before", "after 1000", "after 2000", "change");
    fila("heap in use (KiB)", medidas, &Medida::heap_usado);
    fila("heap held (KiB)", medidas, &Medida::heap_tomado);
    fila("private dirty (KiB)", medidas, &Medida::sucia_privada);
    fila("threads", medidas, &Medida::hilos);
    fila("descriptors", medidas, &Medida::descriptores);
    const Medida &antes = medidas.front(), &despues = medidas.back();
    // Memory growth is only printed, since heap figures can drift without a leak; threads and
    // descriptors must not exceed the count after the warm-up.
    const bool sobran = despues.hilos > antes.hilos || despues.descriptores > antes.descriptores;
    if (raras > 0)
        std::printf("%d queries gave an unexpected result\n", raras);
    if (sobran)
        std::printf("threads or descriptors were left behind\n");
    return raras > 0 || sobran ? 1 : 0;
}
