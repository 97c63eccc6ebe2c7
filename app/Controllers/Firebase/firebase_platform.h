#pragma once
// The cloud services as the application reaches them: the host's authentication and
// document-store plugins behind the message channels (kl::invokePlatform). Every call is a
// future on the UI thread; a failure carries the service's error (FirebaseAuthException for
// the authentication service, PlatformError otherwise).
//
//   FirebaseAuthClient auth;
//   _guard.on(auth.signInWithEmailAndPassword(email, password)).then([](AuthUser u) {...});
//   int sub = auth.listenAuthState([](std::optional<AuthUser> u) {...}); // current state first
//
// The client keeps the last user the service reported, so currentUser() answers at once.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/platform_channels.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

struct AuthUser {
    QString uid;
    std::optional<QString> email;
    // What the account's profile holds, when the sign-in service says it.
    std::optional<QString> displayName = std::nullopt;
    std::optional<qint64> creationTimeMs = std::nullopt; // ms since the epoch
    bool operator==(const AuthUser&) const = default;
    static std::optional<AuthUser> fromVariant(const QVariant& v);
};

struct IdTokenResult {
    QString token;
    QVariantMap claims;
};

// An error of the authentication service, with its error code ("wrong-password", ...).
struct FirebaseAuthException : PlatformError {
    using PlatformError::PlatformError;
};

class FirebaseAuthClient : public QObject {
    Q_OBJECT
public:
    static inline const QString channel = QStringLiteral("plugins.kelvora/firebase_auth");
    static inline const QString authStateChannel =
        QStringLiteral("plugins.kelvora/firebase_auth/authStateChanges");

    explicit FirebaseAuthClient(QObject* parent = nullptr);
    ~FirebaseAuthClient() override;

    // The user the service reported last (none before its first report, and while signed out).
    std::optional<AuthUser> currentUser() const { return _current; }
    // Asks the service for its current user (and remembers it).
    QFuture<std::optional<AuthUser>> fetchCurrentUser();

    QFuture<AuthUser> signInWithEmailAndPassword(const QString& email, const QString& password);
    QFuture<AuthUser> createUserWithEmailAndPassword(const QString& email, const QString& password);
    QFuture<void> sendPasswordResetEmail(const QString& email);
    QFuture<void> signOut();
    // The current user's ID token; none when the service gives none.
    QFuture<std::optional<QString>> getIdToken(bool forceRefresh);
    QFuture<IdTokenResult> getIdTokenResult(bool forceRefresh);
    QFuture<std::optional<AuthUser>> reload();

    // Auth-state events: the current state first, then one per change. Returns an id for
    // cancelAuthState.
    using AuthStateListener = std::function<void(const std::optional<AuthUser>&)>;
    int listenAuthState(AuthStateListener listener);
    void cancelAuthState(int id);

signals:
    void authStateChanged(const std::optional<kl::AuthUser>& user);

private:
    QFuture<QVariant> call(const QString& method, const QVariantMap& args = {});
    void ensureStream();
    void deliver(const std::optional<AuthUser>& user);

    std::optional<AuthUser> _current;
    bool _known = false; // the stream has reported at least once
    int _subscription = 0;
    int _nextListener = 1;
    std::vector<std::pair<int, AuthStateListener>> _listeners;
    FutureGuard _guard; // last: its continuations go before the members they touch
};

class FirestoreClient {
public:
    static inline const QString channel = QStringLiteral("plugins.kelvora/cloud_firestore");
    struct Document {
        QString id;
        QVariantMap data;
    };
    QFuture<void> settings(qint64 cacheSizeBytes);
    QFuture<void> enableNetwork();
    QFuture<void> disableNetwork();
    // Documents of `collection` whose `field` equals `value`, from the server with the local
    // cache as fallback.
    QFuture<std::vector<Document>> query(const QString& collection, const QString& field,
                                         const QVariant& value);
    // A new document in `collection` under a fresh id (the answer), with each field named in
    // `serverTimeFields` set to the store's own time of the write; fails while the store's
    // network is off.
    QFuture<QString> addDocument(const QString& collection, const QVariantMap& data,
                                 const QStringList& serverTimeFields = {});
};

// Runs `ok` with the value, or `fail` with the error, on the thread of `context` (nothing
// when `context` is gone; where the future completes when `context` is null). The step that decides
// something stays a named function.
template <class T, class Ok, class Fail>
void whenDone(QFuture<T> future, QObject* context, Ok ok, Fail fail) {
    auto step = [ok = std::move(ok), fail = std::move(fail)](QFuture<T> done) mutable {
        try {
            done.waitForFinished(); // rethrows the future's error
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        if constexpr (std::is_void_v<T>) {
            ok();
        } else {
            if (done.resultCount() == 0) {
                fail(std::make_exception_ptr(std::runtime_error("cancelled")));
                return;
            }
            ok(done.result());
        }
    };
    // Without a context the step runs where the future completes (the UI thread here).
    if (!context) {
        future.then(std::move(step));
        return;
    }
    // On the context's thread through a relay object of its own, which lives until the step ran
    // or was dropped: Qt 6.4 keeps a continuation whose context object is gone and asserts on it
    // when the future finishes later (a call the host ends at teardown, after its caller went).
    auto relay = future_guard_detail::makeRelay();
    if (relay->thread() != context->thread()) relay->moveToThread(context->thread());
    future.then(relay.get(), [relay, alive = QPointer<QObject>(context),
                              step = std::move(step)](QFuture<T> done) mutable {
        if (alive) step(std::move(done));
    });
}

// The text of an error for logs ("" for none).
QString errorText(const std::exception_ptr& e);

} // namespace kl
