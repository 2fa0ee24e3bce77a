#include "usage/http.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace tessaro {

namespace {

using Espera = std::chrono::steady_clock;

struct Transferencia {
    std::string cuerpo;
    std::chrono::milliseconds espera;
    bool enviando = false;
    std::optional<long> reintentar;
    Espera::time_point ultimo_dato = Espera::now();
};

size_t al_recibir(char* datos, size_t, size_t largo, void* t) {
    auto& transferencia = *static_cast<Transferencia*>(t);
    transferencia.cuerpo.append(datos, largo);
    transferencia.ultimo_dato = Espera::now();
    return largo;
}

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

size_t al_recibir_cabecera(char* datos, size_t, size_t largo, void* t) {
    auto& transferencia = *static_cast<Transferencia*>(t);
    transferencia.ultimo_dato = Espera::now();
    if (const auto s = reintentar(std::string_view(datos, largo)))
        transferencia.reintentar = s;
    return largo;
}

// Called once the connection is up, TLS included, right before the request goes out.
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
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The one easy handle of a query and the header list that it points to.
class Sesion {
public:
    Sesion() {
        static std::once_flag iniciada;
        std::call_once(iniciada, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        curl_.reset(curl_easy_init());
    }
    CURL* curl() const { return curl_.get(); }
    void cabeceras(const std::vector<std::string>& lineas) {
        for (const auto& linea : lineas)
            if (curl_slist* lista = curl_slist_append(lista_.get(), linea.c_str())) {
                lista_.release();
                lista_.reset(lista);
            }
        curl_easy_setopt(curl(), CURLOPT_HTTPHEADER, lista_.get());
    }

private:
    // The list outlives the handle that points to it.
    std::unique_ptr<curl_slist, LiberarCurl> lista_;
    std::unique_ptr<CURL, LiberarCurl> curl_;
};

void preparar(CURL* c, const std::string& url, const std::string& ca_file, Transferencia& t) {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_file.empty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
        curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A resolver that never answers must not hold the query past its time-out.
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(t.espera.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, al_recibir);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, al_recibir_cabecera);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, al_enviar);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, al_progresar);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
}

std::string descripcion(CURLcode codigo) {
    switch (codigo) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
        return "Timed out waiting for the answer";
    case CURLE_GOT_NOTHING:
        return "Server closed without answering";
    case CURLE_RECV_ERROR:
        return "Connection broke while receiving";
    case CURLE_SEND_ERROR:
        return "Connection broke while sending";
    case CURLE_PARTIAL_FILE:
        return "Answer cut short by the server";
    default:
        return curl_easy_strerror(codigo);
    }
}

} // namespace

Respuesta pedir_https(const std::string& url, const std::vector<std::string>& cabeceras,
                      const std::string& ca_file, std::chrono::milliseconds espera) {
    Sesion sesion;
    if (sesion.curl() == nullptr)
        return {.fallo = "Cannot start the HTTP client"};
    Transferencia t{"", espera};
    preparar(sesion.curl(), url, ca_file, t);
    sesion.cabeceras(cabeceras);
    const CURLcode codigo = curl_easy_perform(sesion.curl());
    Respuesta r{.cuerpo = std::move(t.cuerpo), .reintentar = t.reintentar};
    curl_easy_getinfo(sesion.curl(), CURLINFO_RESPONSE_CODE, &r.estado);
    curl_off_t antes_de_enviar = 0;
    curl_easy_getinfo(sesion.curl(), CURLINFO_PRETRANSFER_TIME_T, &antes_de_enviar);
    if (codigo != CURLE_OK) {
        r.fallo = descripcion(codigo);
        r.sin_conexion = antes_de_enviar == 0;
    }
    return r;
}

} // namespace tessaro
