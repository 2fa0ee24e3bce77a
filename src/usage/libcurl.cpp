/*
 * Builds one table of libcurl function pointers for the whole process and starts the library
 * through it. With TESSARO_CURL_TARDIO defined the pointers come from a shared library opened at
 * run time; otherwise they are the linked functions. The first failure stays in the table's error
 * text, which a caller has to read before calling through any pointer.
 */
#include "usage/libcurl.h"

#if defined(TESSARO_CURL_TARDIO)
#include "platform/plataforma.h"
#endif

namespace tessaro {

namespace {

#if defined(TESSARO_CURL_TARDIO)

// The first function missing leaves its words in `error`; the others are not looked up.
template <typename F>
void buscar(void* biblioteca, const char* nombre, F& funcion, std::string& error) {
    if (!error.empty())
        return;
    const auto hallada = plataforma::buscar_funcion(biblioteca, nombre);
    funcion = reinterpret_cast<F>(hallada.direccion);
    error = hallada.error;
}

// By its soname: the plain libcurl.so link comes only with the development files.
Libcurl cargar() {
    Libcurl curl;
    const auto biblioteca = plataforma::cargar_biblioteca("libcurl.so.4");
    void* b = biblioteca.direccion;
    // An error here makes each buscar below return at once, so no name is looked up in a library
    // that did not open.
    curl.error = biblioteca.error;
    buscar(b, "curl_global_init", curl.global_init, curl.error);
    buscar(b, "curl_easy_init", curl.easy_init, curl.error);
    buscar(b, "curl_easy_cleanup", curl.easy_cleanup, curl.error);
    buscar(b, "curl_easy_reset", curl.easy_reset, curl.error);
    buscar(b, "curl_easy_setopt", curl.easy_setopt, curl.error);
    buscar(b, "curl_easy_getinfo", curl.easy_getinfo, curl.error);
    buscar(b, "curl_easy_perform", curl.easy_perform, curl.error);
    buscar(b, "curl_easy_strerror", curl.easy_strerror, curl.error);
    buscar(b, "curl_slist_append", curl.slist_append, curl.error);
    buscar(b, "curl_slist_free_all", curl.slist_free_all, curl.error);
    buscar(b, "curl_version_info", curl.version_info, curl.error);
    return curl;
}

#else

Libcurl cargar() {
    return {.global_init = curl_global_init,
            .easy_init = curl_easy_init,
            .easy_cleanup = curl_easy_cleanup,
            .easy_reset = curl_easy_reset,
            .easy_setopt = curl_easy_setopt,
            .easy_getinfo = curl_easy_getinfo,
            .easy_perform = curl_easy_perform,
            .easy_strerror = curl_easy_strerror,
            .slist_append = curl_slist_append,
            .slist_free_all = curl_slist_free_all,
            .version_info = curl_version_info};
}

#endif

Libcurl iniciar() {
    Libcurl curl = cargar();
    // The error is tested first because global_init may still be null after a failed load.
    if (curl.error.empty() && curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        curl.error = "curl_global_init failed";
    return curl;
}

} // namespace

const Libcurl& libcurl() {
    // A static local is initialised once even when several threads arrive together, so the load
    // and curl_global_init are not repeated.
    static const Libcurl curl = iniciar();
    return curl;
}

} // namespace tessaro
