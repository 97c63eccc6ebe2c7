#pragma once
// libcurl, opened on the first cloud request rather than linked into the program. With what
// it pulls in (OpenSSL, GnuTLS, Kerberos, LDAP, SSH, IDN and more) it is some thirty shared
// libraries, several of which run initialisers when loaded; a session that never reaches the
// cloud (or reaches it later) would pay for them in start-up time and resident memory.
//
// The table is filled once, on whichever thread asks first (the HTTP worker), and never
// changes afterwards, so any thread may use it once it has been returned.

#include <QString>
#include <curl/curl.h>

namespace kl::host::cloud {

struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
    void (*easy_cleanup)(CURL* curl);
    const char* (*easy_strerror)(CURLcode code);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMcode (*multi_poll)(CURLM* multi, struct curl_waitfd extra[], unsigned count, int timeoutMs,
                            int* ready);
    CURLMcode (*multi_wakeup)(CURLM* multi);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
    CURLMcode (*multi_cleanup)(CURLM* multi);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
};

// The loaded and initialised library, or null when it cannot be opened (error says why).
// The first call loads it and may take some milliseconds: call it off the UI thread.
const CurlApi* curlApi(QString* error = nullptr);

} // namespace kl::host::cloud
