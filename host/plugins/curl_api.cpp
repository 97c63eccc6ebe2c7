#include "curl_api.h"

#include <QLibrary>
#include <mutex>

// libcurl's TLS is OpenSSL; GnuTLS is loaded beside it only because librtmp links it (and
// sets it up itself before it uses it). GnuTLS's own set-up at load (its priorities, the
// PKCS #11 modules and their configuration, its random generator) would run, and stay
// resident, for a library nothing here calls: about 1 MB. Defined by the program, this is
// what GnuTLS asks at load whether to skip it (GNUTLS_SKIP_GLOBAL_INIT in gnutls.h); a library
// that uses GnuTLS calls gnutls_global_init, which still sets it up. kelvora exports it
// (host/CMakeLists.txt), so that the loaded library finds it, and it reaches no other program,
// as an environment variable would.
extern "C" __attribute__((visibility("default"))) int _gnutls_global_init_skip(void) {
    return 1;
}

namespace kl::host::cloud {

namespace {

struct Loaded {
    CurlApi api{};
    QString error;
    bool ok = false;
};

template <typename F> bool resolve(QLibrary& library, const char* name, F& slot, QString& error) {
    slot = reinterpret_cast<F>(library.resolve(name));
    if (!slot && error.isEmpty())
        error = QStringLiteral("libcurl lacks %1").arg(QString::fromLatin1(name));
    return slot != nullptr;
}

Loaded load() {
    Loaded l;
    // The library stays loaded for the rest of the run: handles and callbacks live in it.
    static QLibrary library;
    library.setFileNameAndVersion(QStringLiteral("curl"), 4);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        l.error = QStringLiteral("libcurl could not be loaded: %1").arg(library.errorString());
        return l;
    }
    CurlApi& a = l.api;
    QString& e = l.error;
    const bool all = resolve(library, "curl_global_init", a.global_init, e) &
                     resolve(library, "curl_easy_init", a.easy_init, e) &
                     resolve(library, "curl_easy_setopt", a.easy_setopt, e) &
                     resolve(library, "curl_easy_getinfo", a.easy_getinfo, e) &
                     resolve(library, "curl_easy_cleanup", a.easy_cleanup, e) &
                     resolve(library, "curl_easy_strerror", a.easy_strerror, e) &
                     resolve(library, "curl_multi_init", a.multi_init, e) &
                     resolve(library, "curl_multi_add_handle", a.multi_add_handle, e) &
                     resolve(library, "curl_multi_remove_handle", a.multi_remove_handle, e) &
                     resolve(library, "curl_multi_perform", a.multi_perform, e) &
                     resolve(library, "curl_multi_poll", a.multi_poll, e) &
                     resolve(library, "curl_multi_wakeup", a.multi_wakeup, e) &
                     resolve(library, "curl_multi_info_read", a.multi_info_read, e) &
                     resolve(library, "curl_multi_cleanup", a.multi_cleanup, e) &
                     resolve(library, "curl_slist_append", a.slist_append, e) &
                     resolve(library, "curl_slist_free_all", a.slist_free_all, e);
    if (!all) return l;
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        l.error = QStringLiteral("libcurl could not be initialised");
        return l;
    }
    l.ok = true;
    return l;
}

} // namespace

const CurlApi* curlApi(QString* error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.api : nullptr;
}

} // namespace kl::host::cloud
