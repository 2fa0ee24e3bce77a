#include "usage/http.h"

#include "usage/libcurl.h"
#include "usage/texto.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tessaro {

namespace {

using Espera = std::chrono::steady_clock;

struct Transferencia {
    std::string cuerpo;
    std::chrono::milliseconds espera;
    bool enviando = false;
    bool oida = false; // something of the answer arrived
    std::optional<long> reintentar;
    Espera::time_point ultimo_dato = Espera::now();
    std::optional<Corte> corte; // why the body was refused
};

// Nothing may be thrown through libcurl: a refusal ends the transfer instead.
size_t al_recibir(char* datos, size_t, size_t largo, void* t) {
    auto& transferencia = *static_cast<Transferencia*>(t);
    transferencia.ultimo_dato = Espera::now();
    transferencia.oida = true;
    if (transferencia.cuerpo.size() + largo > TOPE_BYTES) {
        transferencia.corte = Corte::tope;
        return 0;
    }
    try {
        transferencia.cuerpo.append(datos, largo);
    } catch (const std::bad_alloc&) {
        transferencia.corte = Corte::memoria;
        return 0;
    }
    return largo;
}

} // namespace

// "Retry-After: 150"; the form with a date is not used for rate limits, and is ignored.
std::optional<long> reintentar(std::string_view linea) {
    constexpr std::string_view nombre = "retry-after:";
    if (linea.size() < nombre.size() ||
        !std::equal(nombre.begin(), nombre.end(), linea.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        }))
        return std::nullopt;
    linea.remove_prefix(nombre.size());
    while (!linea.empty() && (linea.front() == ' ' || linea.front() == '\t'))
        linea.remove_prefix(1);
    long segundos = 0;
    const auto [fin, error] = std::from_chars(linea.data(), linea.data() + linea.size(), segundos);
    const std::string_view resto(fin, linea.data() + linea.size() - fin);
    if (error != std::errc() || segundos < 0 || resto.find_first_not_of(" \t\r\n") != resto.npos)
        return std::nullopt;
    return segundos;
}

namespace {

size_t al_recibir_cabecera(char* datos, size_t, size_t largo, void* t) {
    auto& transferencia = *static_cast<Transferencia*>(t);
    transferencia.ultimo_dato = Espera::now();
    transferencia.oida = true;
    if (const auto s = reintentar(std::string_view(datos, largo)))
        transferencia.reintentar = s;
    return largo;
}

// Called once the connection is up or reused, TLS included, right before the request goes out:
// whether it came is what tells a query that never reached the server.
int al_enviar(void* t, char*, char*, int, int) {
    auto& transferencia = *static_cast<Transferencia*>(t);
    transferencia.enviando = true;
    transferencia.ultimo_dato = Espera::now();
    return CURL_PREREQFUNC_OK;
}

// Ends the transfer after one wait for data longer than `espera`; a burst does not stretch it.
int al_progresar(void* t, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transferencia = *static_cast<Transferencia*>(t);
    return transferencia.enviando &&
           Espera::now() - transferencia.ultimo_dato > transferencia.espera;
}

struct LiberarCurl {
    void operator()(CURL* c) const { libcurl().easy_cleanup(c); }
    void operator()(curl_slist* l) const { libcurl().slist_free_all(l); }
};

void preparar(const Libcurl& curl, CURL* c, const std::string& url, const std::string& ca_file,
              std::chrono::milliseconds limite, Transferencia& t) {
    curl.easy_setopt(c, CURLOPT_URL, url.c_str());
    curl.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.empty()) {
        std::error_code ec;
        const bool carpeta = std::filesystem::is_directory(ruta_utf8(ca_file), ec);
        curl.easy_setopt(c, CURLOPT_CAINFO, carpeta ? nullptr : ca_file.c_str());
        curl.easy_setopt(c, CURLOPT_CAPATH, carpeta ? ca_file.c_str() : nullptr);
    } else if (curl.version_info(CURLVERSION_NOW)->capath) {
        // Where the system also keeps its certificates one a file, named by their hashes, the
        // TLS library reads only those that a chain needs, not the whole bundle (which it
        // would hold, some 800 KB, for as long as the connection lives).
        curl.easy_setopt(c, CURLOPT_CAINFO, nullptr);
    }
#if defined(_WIN32) && LIBCURL_VERSION_NUM >= 0x074600
    // Behind many proxies Schannel cannot reach the revocation servers: without this every
    // query there would fail. The option is Schannel's alone.
    if (std::string_view(curl.version_info(CURLVERSION_NOW)->ssl_version).starts_with("Schannel"))
        curl.easy_setopt(c, CURLOPT_SSL_OPTIONS, long(CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
    curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A resolver that never answers must not hold the query past its time-out.
    curl.easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
    // The certificate store is read once a day, not at every query.
    curl.easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 24L * 60 * 60);
#endif
    curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(t.espera.count()));
    curl.easy_setopt(c, CURLOPT_TIMEOUT_MS, long(limite.count()));
    curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir);
    curl.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(c, CURLOPT_HEADERFUNCTION, al_recibir_cabecera);
    curl.easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(c, CURLOPT_PREREQFUNCTION, al_enviar);
    curl.easy_setopt(c, CURLOPT_PREREQDATA, &t);
    curl.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, al_progresar);
    curl.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
}

// By libcurl's codes and what arrived, never its words, which change from one release to the
// next: a close without TLS's closing alert, say, is an empty reply or a short body for one and
// a receive error for another.
Corte corte(const Libcurl& curl, CURL* c, CURLcode codigo, const Transferencia& t) {
    switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
        return Corte::espera;
    case CURLE_GOT_NOTHING:
        return Corte::cerrada;
    case CURLE_RECV_ERROR: {
        if (!t.oida)
            return Corte::cerrada;
        curl_off_t anunciado = -1;
        curl.easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
        const bool corto = anunciado >= 0 && t.cuerpo.size() < static_cast<size_t>(anunciado);
        return corto ? Corte::incompleta : Corte::al_recibir;
    }
    case CURLE_SEND_ERROR:
        return Corte::al_enviar;
    case CURLE_PARTIAL_FILE:
        return Corte::incompleta;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
        return Corte::no_http;
    default:
        return Corte::otro;
    }
}

} // namespace

// The easy handle and the header list of the query that holds it. A closed or broken
// connection is replaced by a new one on the way.
struct Conexion::Cliente {
    Cliente() {
        if (curl.error.empty())
            easy.reset(curl.easy_init());
    }

    // `nueva` leaves the kept connection aside.
    Respuesta pedir(const std::string& url, const std::vector<std::string>& lineas,
                    const std::string& ca_file, std::chrono::milliseconds espera,
                    std::chrono::milliseconds limite, bool nueva) {
        // Every option from its default again; the connections and caches stay.
        curl.easy_reset(easy.get());
        Transferencia t{"", espera};
        preparar(curl, easy.get(), url, ca_file, limite, t);
        curl.easy_setopt(easy.get(), CURLOPT_FRESH_CONNECT, long(nueva));
        error[0] = '\0';
        curl.easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error);
        cabeceras(lineas);
        const CURLcode codigo = curl.easy_perform(easy.get());
        soltar_cabeceras();
        Respuesta r{.reintentar = t.reintentar};
        curl.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &r.estado);
        // Below 100 is no status: some libcurl releases give it, refusing the answer, and
        // others do not.
        if (r.estado < 100)
            r.estado = 0;
        if (codigo != CURLE_OK) {
            r.corte = t.corte.value_or(corte(curl, easy.get(), codigo, t));
            r.detalle = error[0] != '\0' ? error : curl.easy_strerror(codigo);
            r.sin_conexion = !t.enviando;
        }
        r.cuerpo = std::move(t.cuerpo);
        // A network change kills a kept connection without a word: a query sent on it waits
        // in vain. A GET changes nothing, so it goes once more, on a new connection.
        long conexiones_nuevas = 1;
        curl.easy_getinfo(easy.get(), CURLINFO_NUM_CONNECTS, &conexiones_nuevas);
        const bool perdida =
            r.corte == Corte::espera && t.enviando && !t.oida && conexiones_nuevas == 0;
        if (perdida && !nueva)
            return pedir(url, lineas, ca_file, espera, limite, true);
        return r;
    }

    void cabeceras(const std::vector<std::string>& lineas) {
        std::unique_ptr<curl_slist, LiberarCurl> nueva;
        for (const auto& linea : lineas)
            if (curl_slist* l = curl.slist_append(nueva.get(), linea.c_str())) {
                nueva.release();
                nueva.reset(l);
            }
        curl.easy_setopt(easy.get(), CURLOPT_HTTPHEADER, nueva.get());
        lista = std::move(nueva);
    }
    // The token is in the list: it goes with the query that sent it.
    void soltar_cabeceras() {
        curl.easy_setopt(easy.get(), CURLOPT_HTTPHEADER, nullptr);
        lista.reset();
    }

    const Libcurl& curl = libcurl();
    // The list outlives the handle that points to it.
    std::unique_ptr<curl_slist, LiberarCurl> lista;
    std::unique_ptr<CURL, LiberarCurl> easy;
    char error[CURL_ERROR_SIZE] = {};
};

Conexion::Conexion() = default;
Conexion::~Conexion() = default;

Respuesta Conexion::pedir(const std::string& url, const std::vector<std::string>& cabeceras,
                          const std::string& ca_file, std::chrono::milliseconds espera,
                          std::chrono::milliseconds limite) {
    std::lock_guard una_a_la_vez(candado_);
    if (!cliente_ || !cliente_->easy)
        cliente_ = std::make_unique<Cliente>();
    if (!cliente_->easy) {
        const std::string& error = libcurl().error;
        return {.detalle = error.empty() ? "Cannot start the HTTP client" : error,
                .sin_cliente = true};
    }
    return cliente_->pedir(url, cabeceras, ca_file, espera, limite, false);
}

} // namespace tessaro
