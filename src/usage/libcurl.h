#pragma once

#include <curl/curl.h>
#include <string>

namespace tessaro {

// The libcurl functions that the HTTP client calls. On Linux libcurl is loaded at the first
// query, not with the program: it and the 26 libraries that it pulls in (TLS, Kerberos, LDAP,
// compression...) would cost some 10 ms of the card's start-up, before its window shows.
// Elsewhere the card is linked with libcurl and these are its functions.
struct Libcurl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_version_info) version_info = nullptr;
    // Empty when libcurl is loaded and started; else why not, and the functions are not to be
    // called.
    std::string error;
};

// Loaded and started at the first call, whichever thread makes it; the same ever after.
const Libcurl& libcurl();

} // namespace tessaro
