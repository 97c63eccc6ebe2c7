#include "cloud_auth.h"

#include "cloud_app.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStringList>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAuth, "kelvora.cloud.auth")

namespace kl::host::cloud {

namespace {

// A token this close to its expiry is refreshed before use.
constexpr qint64 kRefreshMarginSeconds = 5 * 60;

std::optional<QJsonObject> jsonObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

CloudError noCurrentUser() {
    return {QStringLiteral("no-current-user"), QStringLiteral("Nobody is signed in")};
}

// Codes after which the stored session can never work again.
bool endsSession(const QString& code) {
    return code == QLatin1String("user-token-expired") || code == QLatin1String("user-not-found") ||
           code == QLatin1String("user-disabled");
}

QVariant timeOrNull(const QVariantMap& claims, const char* key) {
    const QVariant v = claims.value(QString::fromLatin1(key));
    if (!v.isValid() || v.isNull()) return {};
    return isoUtc(v.toLongLong());
}

} // namespace

std::optional<QVariantMap> decodeJwtPayload(const QString& token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const auto object = jsonObject(*decoded);
    if (!object) return std::nullopt;
    return object->toVariantMap();
}

QString isoUtc(qint64 secondsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

AuthSession::AuthSession(CloudApp& app) : _app(app) {}

AuthSession::~AuthSession() = default;

// ---- session state ----

void AuthSession::restore() {
    const CloudOptions& o = _app.options();
    const QString deployment = o.apiKey + QLatin1Char('\n') + o.secureTokenUrl;
    if (signedIn() && _deployment != deployment) endSession(false);
    const auto stored = _store.load();
    // A session of another deployment stays in its file, untouched and unused.
    if (!stored || stored->apiKey != o.apiKey || stored->secureTokenUrl != o.secureTokenUrl) return;
    if (signedIn() && stored->uid == _uid) return;
    Credentials c;
    c.uid = stored->uid;
    c.email = stored->email;
    c.displayName = stored->displayName;
    c.emailVerified = stored->emailVerified;
    c.refreshToken = stored->refreshToken;
    // No ID token yet: the first use refreshes it.
    adopt(std::move(c));
    qCInfo(lcAuth) << "signed in from the stored session";
}

QVariant AuthSession::currentUser() const {
    if (!signedIn()) return {};
    QVariantMap user;
    user[QStringLiteral("uid")] = _uid;
    user[QStringLiteral("email")] = _email.isEmpty() ? QVariant() : QVariant(_email);
    user[QStringLiteral("emailVerified")] = _emailVerified;
    user[QStringLiteral("displayName")] =
        _displayName.isEmpty() ? QVariant() : QVariant(_displayName);
    // Known once the account has been looked up (reload) in this run.
    if (_createdAtMs > 0) user[QStringLiteral("creationTime")] = _createdAtMs;
    return user;
}

void AuthSession::adopt(Credentials c) {
    const bool userChanged = c.uid != _uid;
    const bool sameUserDetailsChanged =
        !userChanged &&
        (c.email != _email || c.emailVerified != _emailVerified || c.displayName != _displayName);
    ++_generation;
    _deployment = _app.options().apiKey + QLatin1Char('\n') + _app.options().secureTokenUrl;
    _uid = c.uid;
    _email = c.email;
    _displayName = c.displayName;
    _emailVerified = c.emailVerified;
    if (userChanged) _createdAtMs = 0;
    _idToken = c.idToken;
    _refreshToken = c.refreshToken;
    _expiresAt = c.expiresAt;
    persist();
    if (userChanged) {
        emit _app.userChanged(_uid);
        emitAuthState();
    } else if (sameUserDetailsChanged) {
        emitAuthState();
    }
    emitIdToken();
}

void AuthSession::endSession(bool removeStored) {
    const bool was = signedIn();
    ++_generation;
    _uid.clear();
    _email.clear();
    _displayName.clear();
    _createdAtMs = 0;
    _emailVerified = false;
    _idToken.clear();
    _refreshToken.clear();
    _expiresAt = 0;
    if (removeStored) _store.remove();
    if (!was) return;
    emit _app.userChanged(QString());
    emitAuthState();
    emitIdToken();
}

void AuthSession::persist() {
    if (!signedIn() || _refreshToken.isEmpty()) return;
    StoredSession s;
    s.apiKey = _app.options().apiKey;
    s.secureTokenUrl = _app.options().secureTokenUrl;
    s.uid = _uid;
    s.email = _email;
    s.displayName = _displayName;
    s.emailVerified = _emailVerified;
    s.refreshToken = _refreshToken;
    if (!_store.save(s)) qCWarning(lcAuth) << "the session is kept for this run only";
}

qint64 AuthSession::expiryOf(const QString& idToken, const QJsonValue& expiresIn) const {
    if (const auto claims = decodeJwtPayload(idToken)) {
        const qint64 exp = claims->value(QStringLiteral("exp")).toLongLong();
        if (exp > 0) return exp;
    }
    const qint64 seconds =
        expiresIn.isString() ? expiresIn.toString().toLongLong() : qint64(expiresIn.toDouble());
    return _app.nowSeconds() + (seconds > 0 ? seconds : 3600);
}

// ---- listeners ----

namespace {
void prune(std::vector<std::shared_ptr<engine::EventSink>>& sinks) {
    std::erase_if(sinks, [](const auto& s) { return !s->active(); });
}
} // namespace

void AuthSession::listenAuthState(std::shared_ptr<engine::EventSink> sink) {
    prune(_authSinks);
    sink->success(currentUser());
    _authSinks.push_back(std::move(sink));
}

void AuthSession::listenIdToken(std::shared_ptr<engine::EventSink> sink) {
    prune(_tokenSinks);
    sink->success(currentUser());
    _tokenSinks.push_back(std::move(sink));
}

void AuthSession::emitAuthState() {
    prune(_authSinks);
    const QVariant user = currentUser();
    for (const auto& s : _authSinks)
        s->success(user);
}

void AuthSession::emitIdToken() {
    prune(_tokenSinks);
    const QVariant user = currentUser();
    for (const auto& s : _tokenSinks)
        s->success(user);
}

// ---- REST calls ----

QString AuthSession::identityUrl(const char* operation) const {
    return _app.options().authUrl + QStringLiteral("/v1/accounts:") +
           QString::fromLatin1(operation) + QStringLiteral("?key=") +
           encodeComponent(_app.options().apiKey);
}

void AuthSession::callIdentity(const char* operation, const QJsonObject& body,
                               std::function<void(const HttpResponse&)> done) {
    HttpRequest req;
    req.method = "POST";
    req.url = identityUrl(operation);
    req.headers.emplace_back("Content-Type", "application/json");
    req.body.append(BodyPart{QJsonDocument(body).toJson(QJsonDocument::Compact), {}});
    _app.http().send(std::move(req), std::move(done));
}

void AuthSession::signIn(const QString& email, const QString& password, Reply reply) {
    QJsonObject body;
    body[QStringLiteral("email")] = email;
    body[QStringLiteral("password")] = password;
    body[QStringLiteral("returnSecureToken")] = true;
    callIdentity("signInWithPassword", body,
                 [this, reply](const HttpResponse& r) { afterPasswordAnswer(r, reply); });
}

void AuthSession::signUp(const QString& email, const QString& password, Reply reply) {
    QJsonObject body;
    body[QStringLiteral("email")] = email;
    body[QStringLiteral("password")] = password;
    body[QStringLiteral("returnSecureToken")] = true;
    callIdentity("signUp", body,
                 [this, reply](const HttpResponse& r) { afterPasswordAnswer(r, reply); });
}

void AuthSession::afterPasswordAnswer(const HttpResponse& r, const Reply& reply) {
    if (!r.ok()) {
        const CloudError e = authError(r);
        qCInfo(lcAuth) << "password sign-in refused:" << e.code;
        reply(failure(e));
        return;
    }
    const auto o = jsonObject(r.body);
    if (!o) {
        reply(failure(malformedAnswer(QStringLiteral("sign-in"))));
        return;
    }
    Credentials c;
    c.uid = o->value(QStringLiteral("localId")).toString();
    c.idToken = o->value(QStringLiteral("idToken")).toString();
    c.refreshToken = o->value(QStringLiteral("refreshToken")).toString();
    c.email = o->value(QStringLiteral("email")).toString();
    c.displayName = o->value(QStringLiteral("displayName")).toString();
    if (c.uid.isEmpty() || c.idToken.isEmpty() || c.refreshToken.isEmpty()) {
        reply(failure(malformedAnswer(QStringLiteral("sign-in"))));
        return;
    }
    const auto claims = decodeJwtPayload(c.idToken);
    if (claims) c.emailVerified = claims->value(QStringLiteral("email_verified")).toBool();
    c.expiresAt = expiryOf(c.idToken, o->value(QStringLiteral("expiresIn")));
    adopt(std::move(c));
    qCInfo(lcAuth) << "signed in";
    reply(engine::MethodResult::success(currentUser()));
}

void AuthSession::sendPasswordReset(const QString& email, Reply reply) {
    QJsonObject body;
    body[QStringLiteral("requestType")] = QStringLiteral("PASSWORD_RESET");
    body[QStringLiteral("email")] = email;
    callIdentity("sendOobCode", body, [reply](const HttpResponse& r) {
        if (!r.ok()) {
            reply(failure(authError(r)));
            return;
        }
        if (!jsonObject(r.body)) {
            reply(failure(malformedAnswer(QStringLiteral("password reset"))));
            return;
        }
        reply(engine::MethodResult::success());
    });
}

void AuthSession::signOut() {
    if (signedIn()) qCInfo(lcAuth) << "signed out";
    endSession();
}

// ---- ID tokens ----

void AuthSession::idToken(bool forceRefresh, TokenCallback callback) {
    if (!signedIn()) {
        callback({}, noCurrentUser());
        return;
    }
    const bool fresh =
        !_idToken.isEmpty() && _app.nowSeconds() < _expiresAt - kRefreshMarginSeconds;
    if (fresh && !forceRefresh) {
        callback(_idToken, std::nullopt);
        return;
    }
    refresh(std::move(callback));
}

void AuthSession::tokenForRequest(TokenCallback callback) {
    if (!signedIn()) {
        callback({}, std::nullopt);
        return;
    }
    idToken(false, std::move(callback));
}

void AuthSession::refresh(TokenCallback callback) {
    _refreshWaiters.push_back(std::move(callback));
    if (_refreshing) return;
    _refreshing = true;
    const QByteArray form =
        "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(_refreshToken);
    HttpRequest req;
    req.method = "POST";
    req.url = _app.options().secureTokenUrl + QStringLiteral("/v1/token?key=") +
              encodeComponent(_app.options().apiKey);
    req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    req.body.append(BodyPart{form, {}});
    _app.http().send(std::move(req), [this, generation = _generation](const HttpResponse& r) {
        afterRefresh(generation, r);
    });
}

void AuthSession::afterRefresh(quint64 generation, const HttpResponse& r) {
    _refreshing = false;
    auto waiters = std::move(_refreshWaiters);
    _refreshWaiters.clear();
    if (generation != _generation) {
        // The session changed meanwhile (signed out, or another user): ask again for the
        // session as it is now.
        for (auto& w : waiters)
            idToken(false, std::move(w));
        return;
    }
    std::optional<CloudError> error;
    std::optional<QJsonObject> o;
    if (!r.ok()) {
        error = authError(r);
    } else if (o = jsonObject(r.body);
               !o || o->value(QStringLiteral("id_token")).toString().isEmpty()) {
        error = malformedAnswer(QStringLiteral("token refresh"));
    }
    if (error) {
        qCInfo(lcAuth) << "token refresh failed:" << error->code;
        failIfSessionEnded(*error);
        for (auto& w : waiters)
            w({}, error);
        return;
    }
    const QString uid = o->value(QStringLiteral("user_id")).toString();
    if (!uid.isEmpty() && uid != _uid) {
        const CloudError e = malformedAnswer(QStringLiteral("token for another user"));
        for (auto& w : waiters)
            w({}, e);
        return;
    }
    const bool refreshTokenChanged =
        !o->value(QStringLiteral("refresh_token")).toString().isEmpty() &&
        o->value(QStringLiteral("refresh_token")).toString() != _refreshToken;
    _idToken = o->value(QStringLiteral("id_token")).toString();
    if (refreshTokenChanged) _refreshToken = o->value(QStringLiteral("refresh_token")).toString();
    _expiresAt = expiryOf(_idToken, o->value(QStringLiteral("expires_in")));
    if (const auto claims = decodeJwtPayload(_idToken)) {
        const QVariant verified = claims->value(QStringLiteral("email_verified"));
        if (verified.isValid() && verified.toBool() != _emailVerified) {
            _emailVerified = verified.toBool();
            emitAuthState();
        }
    }
    if (refreshTokenChanged) persist();
    emitIdToken();
    for (auto& w : waiters)
        w(_idToken, std::nullopt);
}

void AuthSession::failIfSessionEnded(const CloudError& e) {
    if (!endsSession(e.code)) return;
    qCInfo(lcAuth) << "the session has ended at the service:" << e.code;
    endSession();
}

void AuthSession::idTokenResult(bool forceRefresh, Reply reply) {
    idToken(forceRefresh, [reply](const QString& token, const std::optional<CloudError>& e) {
        if (e) {
            reply(failure(*e));
            return;
        }
        const QVariantMap claims = decodeJwtPayload(token).value_or(QVariantMap{});
        QVariantMap result;
        result[QStringLiteral("token")] = token;
        result[QStringLiteral("claims")] = claims;
        result[QStringLiteral("expirationTime")] = timeOrNull(claims, "exp");
        result[QStringLiteral("issuedAtTime")] = timeOrNull(claims, "iat");
        result[QStringLiteral("authTime")] = timeOrNull(claims, "auth_time");
        const QVariant provider = claims.value(QStringLiteral("firebase"))
                                      .toMap()
                                      .value(QStringLiteral("sign_in_provider"));
        result[QStringLiteral("signInProvider")] = provider.isValid() ? provider : QVariant();
        reply(engine::MethodResult::success(result));
    });
}

void AuthSession::withToken(std::function<void(const QString& token)> next, Reply reply) {
    idToken(false, [next = std::move(next), reply](const QString& token,
                                                   const std::optional<CloudError>& e) {
        if (e) {
            reply(failure(*e));
            return;
        }
        next(token);
    });
}

void AuthSession::reload(Reply reply) {
    withToken(
        [this, reply](const QString& token) {
            QJsonObject body;
            body[QStringLiteral("idToken")] = token;
            const quint64 generation = _generation;
            callIdentity("lookup", body, [this, reply, generation](const HttpResponse& r) {
                if (generation != _generation) {
                    reply(signedIn() ? engine::MethodResult::success(currentUser())
                                     : failure(noCurrentUser()));
                    return;
                }
                if (!r.ok()) {
                    const CloudError e = authError(r);
                    failIfSessionEnded(e);
                    reply(failure(e));
                    return;
                }
                const auto o = jsonObject(r.body);
                const QJsonArray users =
                    o ? o->value(QStringLiteral("users")).toArray() : QJsonArray{};
                const QJsonObject u = users.isEmpty() ? QJsonObject{} : users.first().toObject();
                if (u.value(QStringLiteral("localId")).toString() != _uid) {
                    reply(failure(malformedAnswer(QStringLiteral("account lookup"))));
                    return;
                }
                const QString email = u.value(QStringLiteral("email")).toString();
                const QString name = u.value(QStringLiteral("displayName")).toString();
                const bool verified = u.value(QStringLiteral("emailVerified")).toBool();
                _createdAtMs = u.value(QStringLiteral("createdAt")).toString().toLongLong();
                if (email != _email || name != _displayName || verified != _emailVerified) {
                    _email = email;
                    _displayName = name;
                    _emailVerified = verified;
                    persist();
                    emitAuthState();
                }
                reply(engine::MethodResult::success(currentUser()));
            });
        },
        reply);
}

void AuthSession::deleteAccount(Reply reply) {
    withToken(
        [this, reply](const QString& token) {
            QJsonObject body;
            body[QStringLiteral("idToken")] = token;
            const quint64 generation = _generation;
            callIdentity("delete", body, [this, reply, generation](const HttpResponse& r) {
                if (!r.ok()) {
                    const CloudError e = authError(r);
                    if (generation == _generation) failIfSessionEnded(e);
                    reply(failure(e));
                    return;
                }
                if (generation == _generation) {
                    qCInfo(lcAuth) << "account deleted";
                    endSession();
                }
                reply(engine::MethodResult::success());
            });
        },
        reply);
}

} // namespace kl::host::cloud
