// How fast a program shows its first window: started several times on the X server, the
// time from exec to its first window mapped, and to the first drawing into that window.
// Each start is ended once it has drawn; several programs separated by "--" are started in turn.
// Usage: tessaro_arranque VECES PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Reloj = std::chrono::steady_clock;
using ms = std::chrono::duration<double, std::milli>;

struct Inicio {
    double mapeada = 0; // ms from exec to the first window mapped
    double pintada = 0; // ms from exec to the first drawing into it
};

class Pantalla {
public:
    Pantalla() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_))
            throw std::runtime_error("no X server");
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_damage_id);
        if (!ext || !ext->present)
            throw std::runtime_error("the X server has no DAMAGE extension");
        evento_damage_ = ext->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
        // New top-level windows are reported as they are created and mapped.
        const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_change_window_attributes(c_, raiz_, XCB_CW_EVENT_MASK, &mascara);
        xcb_flush(c_);
    }
    ~Pantalla() { xcb_disconnect(c_); }

    // Runs `args` once; gives the times, or nothing when it drew nothing within 20 s.
    std::optional<Inicio> medir(const std::vector<char*>& args) {
        const auto t0 = Reloj::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
            throw std::runtime_error("cannot start the program");
        const std::optional<Inicio> r = esperar_dibujo(t0);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return r;
    }

private:
    std::optional<Inicio> esperar_dibujo(Reloj::time_point t0) {
        Inicio r;
        xcb_window_t mapeada = XCB_NONE;
        const auto fin = t0 + std::chrono::seconds(20);
        while (Reloj::now() < fin) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> e(siguiente(fin), &free);
            if (!e)
                continue;
            const auto ahora = ms(Reloj::now() - t0).count();
            const int tipo = e->response_type & 0x7f;
            if (tipo == XCB_CREATE_NOTIFY) {
                // Watched from its creation, so that no drawing after the map is missed.
                const auto* creada = reinterpret_cast<xcb_create_notify_event_t*>(e.get());
                xcb_damage_create(c_, xcb_generate_id(c_), creada->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c_);
            } else if (tipo == XCB_MAP_NOTIFY && mapeada == XCB_NONE) {
                mapeada = reinterpret_cast<xcb_map_notify_event_t*>(e.get())->window;
                r.mapeada = ahora;
            } else if (tipo == evento_damage_) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e.get());
                if (d->drawable == mapeada) {
                    r.pintada = ahora;
                    return r;
                }
            }
        }
        return std::nullopt;
    }

    xcb_generic_event_t* siguiente(Reloj::time_point fin) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c_))
            return e;
        pollfd espera{xcb_get_file_descriptor(c_), POLLIN, 0};
        const auto resto =
            std::chrono::duration_cast<std::chrono::milliseconds>(fin - Reloj::now());
        poll(&espera, 1, std::max<int>(1, resto.count()));
        return xcb_poll_for_event(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t raiz_ = XCB_NONE;
    int evento_damage_ = 0;
};

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The programs of the command line, split at each "--", each as an argv ending in null.
std::vector<std::vector<char*>> programas(int argc, char** argv) {
    std::vector<std::vector<char*>> lista(1);
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--")
            lista.emplace_back();
        else
            lista.back().push_back(argv[i]);
    }
    for (auto& args : lista)
        args.push_back(nullptr);
    return lista;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TIMES PROGRAM [ARGS...] [-- PROGRAM [ARGS...]]...\n",
                     argv[0]);
        return 2;
    }
    const int veces = std::atoi(argv[1]);
    const auto lista = programas(argc, argv);
    for (const auto& args : lista) {
        if (args.size() < 2) {
            std::fprintf(stderr, "an empty program between two \"--\"\n");
            return 2;
        }
    }
    try {
        Pantalla pantalla;
        std::vector<std::vector<double>> mapeada(lista.size()), pintada(lista.size());
        // Starts alternate, so that what the machine does meanwhile weighs on each alike.
        for (int i = 0; i < veces; ++i) {
            for (std::size_t p = 0; p < lista.size(); ++p) {
                const std::optional<Inicio> r = pantalla.medir(lista[p]);
                if (!r) {
                    std::fprintf(stderr, "%s, start %d: nothing drawn within 20 s\n", lista[p][0],
                                 i + 1);
                    return 1;
                }
                mapeada[p].push_back(r->mapeada);
                pintada[p].push_back(r->pintada);
            }
        }
        std::printf("median of %d starts, alternating:\n", veces);
        const double base = mediana(pintada.back());
        for (std::size_t p = 0; p < lista.size(); ++p) {
            std::string nombre = lista[p][0];
            nombre.erase(0, nombre.rfind('/') + 1);
            if (lista[p][1])
                nombre += std::string(" ") + lista[p][1];
            std::printf("  %-24s exec to window mapped %6.1f ms, to first paint %6.1f ms",
                        nombre.c_str(), mediana(mapeada[p]), mediana(pintada[p]));
            if (lista.size() > 1)
                std::printf(" (%.2f x the last)", mediana(pintada[p]) / base);
            std::printf("\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
