#include "Controllers/Firebase/firebase_platform.h"

#include "Models/Data/kl_exception.h"

namespace kl {

namespace {
QString s(const char* key) {
    return QString::fromLatin1(key);
}

// The platform's error as the authentication service's own.
QFuture<QVariant> asAuthErrors(QFuture<QVariant> f) {
    return f.onFailed(
        [](const PlatformError& e) -> QVariant { throw FirebaseAuthException(e.code, e.message); });
}
} // namespace

std::optional<AuthUser> AuthUser::fromVariant(const QVariant& v) {
    const QVariantMap m = v.toMap();
    const QString uid = m.value(s("uid")).toString();
    if (uid.isEmpty()) return std::nullopt;
    AuthUser u{uid, std::nullopt};
    const QVariant email = m.value(s("email"));
    if (email.isValid() && !email.isNull() && !email.toString().isEmpty())
        u.email = email.toString();
    const QVariant name = m.value(s("displayName"));
    if (name.isValid() && !name.isNull()) u.displayName = name.toString();
    bool ok = false;
    const qint64 created = m.value(s("creationTime")).toLongLong(&ok);
    if (ok && created > 0) u.creationTimeMs = created;
    return u;
}

QString errorText(const std::exception_ptr& e) {
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const KLException& k) {
        return k.toString();
    } catch (const PlatformError& p) {
        return QStringLiteral("[%1] %2").arg(p.code, p.message);
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// ---- FirebaseAuthClient ----

FirebaseAuthClient::FirebaseAuthClient(QObject* parent) : QObject(parent) {}

FirebaseAuthClient::~FirebaseAuthClient() {
    if (_subscription && platformMessenger()) platformMessenger()->cancel(_subscription);
}

QFuture<QVariant> FirebaseAuthClient::call(const QString& method, const QVariantMap& args) {
    return asAuthErrors(invokePlatform(channel, method, args));
}

QFuture<std::optional<AuthUser>> FirebaseAuthClient::fetchCurrentUser() {
    return _guard.on(call(s("currentUser"))).then([this](const QVariant& v) {
        auto user = AuthUser::fromVariant(v);
        deliver(user);
        return user;
    });
}

QFuture<AuthUser> FirebaseAuthClient::signInWithEmailAndPassword(const QString& email,
                                                                 const QString& password) {
    return _guard
        .on(call(s("signInWithEmailAndPassword"), {{s("email"), email}, {s("password"), password}}))
        .then([this](const QVariant& v) {
            auto user = AuthUser::fromVariant(v);
            if (!user) throw KLException(QStringLiteral("Null Email and Password User"));
            deliver(user);
            return *user;
        });
}

QFuture<AuthUser> FirebaseAuthClient::createUserWithEmailAndPassword(const QString& email,
                                                                     const QString& password) {
    return _guard
        .on(call(s("createUserWithEmailAndPassword"),
                 {{s("email"), email}, {s("password"), password}}))
        .then([this](const QVariant& v) {
            auto user = AuthUser::fromVariant(v);
            if (!user) throw KLException(QStringLiteral("Null Sign Up User"));
            deliver(user);
            return *user;
        });
}

QFuture<void> FirebaseAuthClient::sendPasswordResetEmail(const QString& email) {
    return call(s("sendPasswordResetEmail"), {{s("email"), email}}).then([](const QVariant&) {});
}

QFuture<void> FirebaseAuthClient::signOut() {
    return _guard.on(call(s("signOut"))).then([this](const QVariant&) { deliver(std::nullopt); });
}

QFuture<std::optional<QString>> FirebaseAuthClient::getIdToken(bool forceRefresh) {
    return call(s("getIdToken"), {{s("forceRefresh"), forceRefresh}})
        .then([](const QVariant& v) -> std::optional<QString> {
            const QString t = v.toString();
            if (t.isEmpty()) return std::nullopt;
            return t;
        });
}

QFuture<IdTokenResult> FirebaseAuthClient::getIdTokenResult(bool forceRefresh) {
    return call(s("getIdTokenResult"), {{s("forceRefresh"), forceRefresh}})
        .then([](const QVariant& v) {
            const QVariantMap m = v.toMap();
            return IdTokenResult{m.value(s("token")).toString(), m.value(s("claims")).toMap()};
        });
}

QFuture<std::optional<AuthUser>> FirebaseAuthClient::reload() {
    return call(s("reload")).then([](const QVariant& v) { return AuthUser::fromVariant(v); });
}

int FirebaseAuthClient::listenAuthState(AuthStateListener listener) {
    const int id = _nextListener++;
    _listeners.emplace_back(id, listener);
    ensureStream();
    // A listener that joins late gets the current state first, as the stream's own first event.
    if (_known) {
        auto current = _current;
        QMetaObject::invokeMethod(
            this,
            [this, id, current] {
                for (auto& [lid, fn] : _listeners)
                    if (lid == id) fn(current);
            },
            Qt::QueuedConnection);
    }
    return id;
}

void FirebaseAuthClient::cancelAuthState(int id) {
    std::erase_if(_listeners, [id](const auto& p) { return p.first == id; });
}

void FirebaseAuthClient::ensureStream() {
    if (_subscription) return;
    auto* m = platformMessenger();
    if (!m) return;
    engine::StreamListener l;
    l.onEvent = [this](const QVariant& event) {
        _known = true;
        deliver(AuthUser::fromVariant(event));
    };
    // A broken stream leaves the last known state in place; the calls still work.
    l.onError = [](const QString&, const QString&) {};
    _subscription = m->listen(authStateChannel, {}, std::move(l));
}

void FirebaseAuthClient::deliver(const std::optional<AuthUser>& user) {
    _current = user;
    // Copy: a listener may cancel itself.
    auto listeners = _listeners;
    for (auto& [id, fn] : listeners)
        fn(user);
    emit authStateChanged(user);
}

// ---- FirestoreClient ----

QFuture<void> FirestoreClient::settings(qint64 cacheSizeBytes) {
    return invokePlatform(channel, s("settings"),
                          QVariantMap{{s("cacheSizeBytes"), cacheSizeBytes}})
        .then([](const QVariant&) {});
}

QFuture<void> FirestoreClient::enableNetwork() {
    return invokePlatform(channel, s("enableNetwork")).then([](const QVariant&) {});
}

QFuture<void> FirestoreClient::disableNetwork() {
    return invokePlatform(channel, s("disableNetwork")).then([](const QVariant&) {});
}

QFuture<std::vector<FirestoreClient::Document>>
FirestoreClient::query(const QString& collection, const QString& field, const QVariant& value) {
    return invokePlatform(channel, s("query"),
                          QVariantMap{{s("collection"), collection},
                                      {s("field"), field},
                                      {s("isEqualTo"), value},
                                      {s("source"), s("serverAndCache")}})
        .then([](const QVariant& v) {
            std::vector<Document> out;
            for (const QVariant& d : v.toList()) {
                const QVariantMap m = d.toMap();
                out.push_back({m.value(s("id")).toString(), m.value(s("data")).toMap()});
            }
            return out;
        });
}

QFuture<QString> FirestoreClient::addDocument(const QString& collection, const QVariantMap& data,
                                              const QStringList& serverTimeFields) {
    return invokePlatform(channel, s("addDocument"),
                          QVariantMap{{s("collection"), collection},
                                      {s("data"), data},
                                      {s("serverTimestamps"), serverTimeFields}})
        .then([](const QVariant& v) { return v.toMap().value(s("id")).toString(); });
}

} // namespace kl
