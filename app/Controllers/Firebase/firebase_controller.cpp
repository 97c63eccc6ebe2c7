#include "Controllers/Firebase/firebase_controller.h"

#include "Controllers/Helpers/cloud_url.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/kl_exception.h"
#include "Providers/auth_provider.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>

namespace kl {

namespace {
template <class T> void fail(const std::shared_ptr<QPromise<T>>& p, std::exception_ptr e) {
    p->setException(e);
    p->finish();
}

QString joinUrl(const QString& base, const char* path) {
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + QLatin1String(path);
}
} // namespace

AccountSettings AccountSettings::fromMap(const QVariantMap& data) {
    // The document's "id" (and "uid") are read for their type only; nothing keeps them.
    if (data.contains(QStringLiteral("id"))) (void)data.value(QStringLiteral("uid")).toString();
    return AccountSettings{false};
}

FirebaseController::FirebaseController(std::shared_ptr<FirebaseAuthClient> auth,
                                       std::shared_ptr<FirestoreClient> firestore,
                                       ConnectionStatusSingleton& connection, QObject* parent)
    : QObject(parent), _auth(std::move(auth)), _firestore(std::move(firestore)),
      _connection(connection), _http(std::make_unique<QNetworkAccessManager>()) {
    // The cached token belongs to one user: a sign-out or another user drops it.
    _authListener =
        _auth->listenAuthState([this](const std::optional<AuthUser>& u) { userChanged(u); });
}

FirebaseController::~FirebaseController() {
    _auth->cancelAuthState(_authListener);
}

CloudSettings FirebaseController::cloudSettings() const {
    return _settingsOverride ? *_settingsOverride : CloudSettings::fromSettings();
}

void FirebaseController::userChanged(const std::optional<AuthUser>& user) {
    const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
    if (uid == _cachedUid) return;
    _cachedUid = uid;
    _cachedToken.reset();
}

// ---- start-up and connectivity ----

void FirebaseController::init() {
    if (_initialized) return;
    _initialized = true;
    // -1: the document store's local cache has no size limit.
    whenDone(
        _firestore->settings(-1), this, [] {},
        [](std::exception_ptr e) {
            Logs::warn.print("Firestore settings failed", {.error = errorText(e)});
        });
    connect(&_connection, &ConnectionStatusSingleton::connectionChanged, this,
            &FirebaseController::connectionChanged);
    whenDone(
        _connection.checkConnection(), this, [this](bool online) { connectionChanged(online); },
        [](std::exception_ptr) {});
}

void FirebaseController::connectionChanged(bool online) {
    auto ignore = [](std::exception_ptr) {};
    if (online) {
        whenDone(
            _firestore->enableNetwork(), this, [] {}, ignore);
        (void)checkClaims();
    } else {
        whenDone(
            _firestore->disableNetwork(), this, [] {}, ignore);
    }
}

// ---- claims ----

bool FirebaseController::hasHasuraClaims(const IdTokenResult& result,
                                         const QString& claimsNamespace) {
    const QVariant inMap = result.claims.value(claimsNamespace);
    if (inMap.isValid() && !inMap.isNull()) return true;
    const QStringList parts = result.token.split(QLatin1Char('.'));
    if (parts.size() != 3) return false;
    QByteArray segment = parts[1].toLatin1();
    while (segment.size() % 4 != 0)
        segment.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        segment, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonValue v = doc.object().value(claimsNamespace);
    return !v.isUndefined() && !v.isNull();
}

QFuture<bool> FirebaseController::checkClaims() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto future = promise->future();
    const auto user = _auth->currentUser();
    if (!user) {
        promise->addResult(false);
        promise->finish();
        return future;
    }
    const QString ns = cloudSettings().claimsNamespace;
    whenDone(
        _auth->getIdTokenResult(true), this,
        [this, promise, ns, uid = user->uid](IdTokenResult result) {
            if (_cachedUid == uid) _cachedToken = result;
            if (hasHasuraClaims(result, ns)) {
                promise->addResult(true);
                promise->finish();
                return;
            }
            auto registered = _guard.on(registerUserClaims(uid))
                                  .then([this] { return _auth->reload(); })
                                  .future();
            whenDone(
                registered.unwrap(), this,
                [promise](std::optional<AuthUser>) {
                    promise->addResult(false);
                    promise->finish();
                },
                [promise](std::exception_ptr e) {
                    Logs::error.print("Failed to register user claims", {.error = errorText(e)});
                    promise->addResult(false);
                    promise->finish();
                });
        },
        [promise](std::exception_ptr e) {
            Logs::error.print("Failed to get ID token", {.error = errorText(e)});
            promise->addResult(false);
            promise->finish();
        });
    return future;
}

QFuture<QString> FirebaseController::currentIdToken() {
    if (!_auth->currentUser())
        return failedFuture<QString>(
            std::make_exception_ptr(KLException(QStringLiteral("No ID token available"))));
    return _auth->getIdToken(false).then([](std::optional<QString> t) {
        if (!t || t->isEmpty()) throw KLException(QStringLiteral("No ID token available"));
        return *t;
    });
}

QFuture<void> FirebaseController::registerUserClaims(const QString& userId) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto future = promise->future();
    auto noToken = [promise](std::exception_ptr) {
        fail(promise, std::make_exception_ptr(KLException(
                          QStringLiteral("No ID token available for registerUserClaims"))));
    };
    whenDone(
        currentIdToken(), this,
        [this, promise, userId](QString token) {
            const QByteArray body =
                QJsonDocument(QJsonObject{{"data", userId}}).toJson(QJsonDocument::Compact);
            whenDone(
                postJson("functionsUrl",
                         joinUrl(cloudSettings().functionsUrl, "/registerUserClaims"),
                         "application/json", token, body),
                this,
                [promise](HttpReply r) {
                    if (r.status == 200) {
                        promise->finish();
                        return;
                    }
                    fail(promise, std::make_exception_ptr(
                                      KLException(QStringLiteral("registerUserClaims HTTP %1: %2")
                                                      .arg(r.status)
                                                      .arg(QString::fromUtf8(r.body)))));
                },
                [promise](std::exception_ptr e) { fail(promise, e); });
        },
        noToken);
    return future;
}

// ---- sign-in and sign-up ----

QFuture<void> FirebaseController::waitFor(Millis delay) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto future = promise->future();
    auto timer = std::make_shared<Timer>();
    _waits.push_back(timer);
    QPointer<FirebaseController> self(this);
    *timer = clock().singleShot(delay, [self, promise, raw = timer.get()] {
        promise->finish();
        if (self) std::erase_if(self->_waits, [raw](const auto& t) { return t.get() == raw; });
    });
    return future;
}

QFuture<bool> FirebaseController::claimLoop(const AuthUser&, const QString& logText) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto future = promise->future();
    claimTry(promise, logText, 1);
    return future;
}

void FirebaseController::claimTry(std::shared_ptr<QPromise<bool>> promise, QString logText,
                                  int attempt) {
    if (attempt > claimTries) {
        promise->addResult(false);
        promise->finish();
        return;
    }
    const QString ns = cloudSettings().claimsNamespace;
    auto next = [this, promise, logText, attempt] {
        whenDone(
            waitFor(std::chrono::seconds(attempt)), this,
            [this, promise, logText, attempt] { claimTry(promise, logText, attempt + 1); },
            [](std::exception_ptr) {});
    };
    whenDone(
        _auth->getIdTokenResult(true), this,
        [this, promise, logText, attempt, ns, next](IdTokenResult result) {
            if (hasHasuraClaims(result, ns)) {
                _cachedToken = result;
                promise->addResult(true);
                promise->finish();
                return;
            }
            const auto user = _auth->currentUser();
            if (!user) {
                claimTryFailed(
                    promise, logText, attempt,
                    std::make_exception_ptr(KLException(QStringLiteral("No current user"))));
                return;
            }
            auto registered = _guard.on(registerUserClaims(user->uid))
                                  .then([this] { return _auth->reload(); })
                                  .future()
                                  .unwrap();
            whenDone(
                registered, this, [next](std::optional<AuthUser>) { next(); },
                [this, promise, logText, attempt](std::exception_ptr e) {
                    claimTryFailed(promise, logText, attempt, e);
                });
        },
        [this, promise, logText, attempt](std::exception_ptr e) {
            claimTryFailed(promise, logText, attempt, e);
        });
}

void FirebaseController::claimTryFailed(std::shared_ptr<QPromise<bool>> promise, QString logText,
                                        int attempt, std::exception_ptr error) {
    Logs::error.print(logText, {.error = errorText(error)});
    whenDone(
        waitFor(std::chrono::seconds(attempt)), this,
        [this, promise, logText, attempt] { claimTry(promise, logText, attempt + 1); },
        [](std::exception_ptr) {});
}

void FirebaseController::abandonSignIn(std::exception_ptr error, OnError onError) {
    // The password was accepted but the account is not usable (no claims): end the session at
    // the authentication service, so nothing starts for a half-signed-in user. The sign-in
    // page stays where it is: the gate must not redirect for this sign-out.
    if (_auth->currentUser()) expectedSignOut() = true;
    whenDone(
        _auth->signOut(), this, [error, onError] { onError(error); },
        [error, onError](std::exception_ptr) { onError(error); });
}

QFuture<std::optional<AuthUser>>
FirebaseController::emailSignIn(const QString& email, const QString& password, OnError onError) {
    auto promise = std::make_shared<QPromise<std::optional<AuthUser>>>();
    promise->start();
    auto future = promise->future();
    auto report = [promise, onError](std::exception_ptr e) {
        Logs::error.print("Email sign-in failed", {.error = errorText(e)});
        if (onError) onError(e);
        promise->addResult(std::nullopt);
        promise->finish();
    };
    whenDone(
        _auth->signInWithEmailAndPassword(email, password), this,
        [this, promise, report](AuthUser user) {
            whenDone(
                waitFor(signInSettle), this,
                [this, promise, report, user] {
                    whenDone(
                        claimLoop(user, QStringLiteral(
                                            "Error registering user claims during email sign-in")),
                        this,
                        [this, promise, report, user](bool ok) {
                            if (!ok) {
                                abandonSignIn(std::make_exception_ptr(KLException(
                                                  QStringLiteral("Unable to Authenticate User"))),
                                              report);
                                return;
                            }
                            updateUserData(user);
                            promise->addResult(user);
                            promise->finish();
                        },
                        report);
                },
                report);
        },
        report);
    return future;
}

QFuture<std::optional<AuthUser>>
FirebaseController::emailSignUp(const QString& email, const QString& password, OnError onError) {
    auto promise = std::make_shared<QPromise<std::optional<AuthUser>>>();
    promise->start();
    auto future = promise->future();
    auto report = [promise, onError](std::exception_ptr e) {
        if (onError) onError(e);
        promise->addResult(std::nullopt);
        promise->finish();
    };
    whenDone(
        _auth->createUserWithEmailAndPassword(email, password), this,
        [this, promise, report, email, password, onError](AuthUser created) {
            auto afterRegister = [this, promise, report, email, password, onError, created] {
                whenDone(
                    _auth->reload(), this,
                    [this, promise, email, password, onError, created](std::optional<AuthUser>) {
                        signUpSignIn(promise, email, password, onError, created);
                    },
                    [this, report](std::exception_ptr e) { abandonSignIn(e, report); });
            };
            whenDone(registerUserClaims(created.uid), this, afterRegister,
                     [afterRegister](std::exception_ptr e) {
                         Logs::warn.print(
                             "Initial registerUserClaims failed \u2014 will retry after sign-in",
                             {.error = errorText(e)});
                         afterRegister();
                     });
        },
        report);
    return future;
}

void FirebaseController::signUpSignIn(std::shared_ptr<QPromise<std::optional<AuthUser>>> promise,
                                      const QString& email, const QString& password,
                                      OnError onError, AuthUser created) {
    whenDone(
        emailSignIn(email, password, onError), this,
        [this, promise, created](std::optional<AuthUser> signedIn) {
            if (!signedIn) {
                // The sign-in has already ended the session and told onError; the new account
                // is not usable yet, so the caller's wait fails.
                if (_auth->currentUser()) expectedSignOut() = true;
                whenDone(
                    _auth->signOut(), this,
                    [promise] {
                        fail(promise, std::make_exception_ptr(KLException(
                                          QStringLiteral("Sign In with new user failed."))));
                    },
                    [promise](std::exception_ptr) {
                        fail(promise, std::make_exception_ptr(KLException(
                                          QStringLiteral("Sign In with new user failed."))));
                    });
                return;
            }
            whenDone(
                claimLoop(created,
                          QStringLiteral("Error registering user claims during email sign-up")),
                this,
                [promise, signedIn](bool) {
                    promise->addResult(signedIn);
                    promise->finish();
                },
                [promise, signedIn](std::exception_ptr) {
                    promise->addResult(signedIn);
                    promise->finish();
                });
        },
        [promise](std::exception_ptr e) { fail(promise, e); });
}

void FirebaseController::updateUserData(const AuthUser& user) {
    setCookie(user);
}

void FirebaseController::setCookie(const AuthUser& user) {
    preferences().setValue(QStringLiteral("userId"), user.uid);
    preferences().sync();
}

bool FirebaseController::checkNeedAuth() {
    return preferences().contains(QStringLiteral("userId"));
}

void FirebaseController::clearCookie() {
    auto& p = preferences();
    for (const QString& key : p.allKeys()) {
        if (key.startsWith(QLatin1String(kCloudSettingsGroup) + QLatin1Char('/'))) continue;
        if (key.startsWith(QLatin1String("connectivity-check-"))) continue;
        p.remove(key);
    }
    p.sync();
}

QFuture<void> FirebaseController::signOut() {
    clearCookie();
    _cachedToken.reset();
    return _auth->signOut();
}

// ---- the maker's user API ----

QFuture<void> FirebaseController::createKelvoraUserData() {
    const auto user = _auth->currentUser();
    if (!user)
        return failedFuture<void>(
            std::make_exception_ptr(KLException(QStringLiteral("No user is signed in"))));
    QJsonObject body{{"id", user->uid},
                     {"email", user->email ? QJsonValue(*user->email) : QJsonValue()}};
    const QString url = joinUrl(cloudSettings().userApiUrl, "/users/create-user");
    return _guard.on(currentIdToken())
        .then([this, url, body](const QString& token) {
            return postJson("userApiUrl", url, "application/json; charset=UTF-8", token,
                            QJsonDocument(body).toJson(QJsonDocument::Compact))
                .then([](const HttpReply&) {});
        })
        .future()
        .unwrap();
}

QFuture<void> FirebaseController::deleteUser() {
    if (!_auth->currentUser())
        return failedFuture<void>(
            std::make_exception_ptr(KLException(QStringLiteral("No user is signed in"))));
    const CloudSettings settings = cloudSettings();
    const QString url = joinUrl(settings.userApiUrl, "/users/delete");
    const QByteArray body = QJsonDocument(QJsonObject{{"superSecretKey", settings.deleteGuardWord}})
                                .toJson(QJsonDocument::Compact);
    return _guard.on(currentIdToken())
        .then([this, url, body](const QString& token) {
            return _guard
                .on(postJson("userApiUrl", url, "application/json; charset=UTF-8", token, body))
                .then([this](const HttpReply& reply) {
                    // Only an accepted deletion ends the session: on a refusal
                    // the account still exists, and so do its data and sign-in.
                    if (reply.status < 200 || reply.status > 299)
                        throw KLException(
                            QStringLiteral("Account deletion failed (HTTP %1)").arg(reply.status));
                    return signOut();
                })
                .future()
                .unwrap();
        })
        .future()
        .unwrap();
}

void FirebaseController::resetPassword(const QString& email, OnError onError,
                                       std::function<void()> sent) {
    whenDone(
        _auth->sendPasswordResetEmail(email), this,
        [sent] {
            if (sent) sent();
        },
        [onError](std::exception_ptr e) {
            if (onError) onError(e);
        });
}

QFuture<AccountSettings> FirebaseController::getUserSettings() {
    const auto user = _auth->currentUser();
    if (!user)
        return failedFuture<AccountSettings>(
            std::make_exception_ptr(KLException(QStringLiteral("No user is signed in"))));
    return _firestore->query(QStringLiteral("userSettings"), QStringLiteral("userId"), user->uid)
        .then([](const std::vector<FirestoreClient::Document>& docs) {
            if (docs.empty()) return AccountSettings::ghost();
            return AccountSettings::fromMap(docs.front().data);
        });
}

// ---- HTTP ----

QFuture<FirebaseController::HttpReply>
FirebaseController::postJson(const char* setting, const QString& url, const QByteArray& contentType,
                             const QString& bearer, const QByteArray& body) {
    auto promise = std::make_shared<QPromise<HttpReply>>();
    promise->start();
    auto future = promise->future();
    if (const QString problem =
            cloudUrlProblem(QStringLiteral("cloud/") + QLatin1String(setting), url);
        !problem.isEmpty()) {
        fail(promise,
             std::make_exception_ptr(PlatformError(QStringLiteral("invalid-argument"), problem)));
        return future;
    }
    QNetworkRequest request{QUrl(url)};
    // A redirect elsewhere would take the token with it: only the same scheme, host and port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QNetworkReply* reply = _http->post(request, body);
    auto timer = std::make_shared<Timer>();
    *timer = clock().singleShot(httpTimeout, [reply = QPointer<QNetworkReply>(reply)] {
        if (reply) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, promise, timer] {
        timer->cancel();
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::InsecureRedirectError ||
            (status >= 300 && status <= 399)) {
            fail(promise, std::make_exception_ptr(PlatformError(
                              QStringLiteral("network-request-failed"),
                              QStringLiteral("%1 answered with a redirect to another address, "
                                             "which a request with the account's token does "
                                             "not follow")
                                  .arg(urlForMessage(reply->request().url().toString())))));
            return;
        }
        if (status == 0) {
            fail(promise, std::make_exception_ptr(PlatformError(
                              QStringLiteral("network-request-failed"), reply->errorString())));
            return;
        }
        promise->addResult(HttpReply{status, reply->readAll()});
        promise->finish();
    });
    return future;
}

// ---- providers ----

Provider<FirebaseController> firebaseControllerInstanceProvider{
    "firebaseControllerInstanceProvider", [](Ref&) -> std::shared_ptr<FirebaseController> {
        throw std::logic_error("firebaseControllerInstanceProvider must be overridden at the "
                               "root of the state container");
    }};

Provider<FirebaseAuthClient> firebaseAuthProvider{
    "firebaseAuthProvider", [](Ref&) { return std::make_shared<FirebaseAuthClient>(); }};

} // namespace kl
