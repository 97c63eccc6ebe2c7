#include "cloud_app.h"

#include <QDateTime>
#include <QUrl>

namespace kl::host::cloud {

namespace {

// Base addresses of the real services, for options that leave them empty.
const char* const kDefaultAuthUrl = "https://identitytoolkit.googleapis.com";
const char* const kDefaultSecureTokenUrl = "https://securetoken.googleapis.com";
const char* const kDefaultFirestoreUrl = "https://firestore.googleapis.com";
const char* const kDefaultStorageUrl = "https://firebasestorage.googleapis.com";

QString baseAddress(const QVariantMap& options, const char* key, const char* fallback) {
    QString value = options.value(QString::fromLatin1(key)).toString().trimmed();
    if (value.isEmpty()) value = QString::fromLatin1(fallback);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace

CloudApp* CloudApp::of(engine::BinaryMessenger* messenger) {
    if (!messenger) return nullptr;
    if (auto* app = messenger->findChild<CloudApp*>(QString(), Qt::FindDirectChildrenOnly))
        return app;
    return new CloudApp(messenger);
}

CloudApp::CloudApp(QObject* parent)
    : QObject(parent), _http(std::make_unique<HttpClient>(this)),
      _auth(std::make_unique<AuthSession>(*this)) {}

CloudApp::~CloudApp() {
    // The transport goes first: it stops its worker before anything it answers to is gone.
    _http.reset();
}

std::optional<CloudError> CloudApp::configure(const QVariantMap& map) {
    CloudOptions o;
    o.raw = map;
    o.apiKey = map.value(QStringLiteral("apiKey")).toString();
    o.projectId = map.value(QStringLiteral("projectId")).toString();
    o.storageBucket = map.value(QStringLiteral("storageBucket")).toString();
    o.authUrl = baseAddress(map, "authUrl", kDefaultAuthUrl);
    o.secureTokenUrl = baseAddress(map, "secureTokenUrl", kDefaultSecureTokenUrl);
    o.firestoreUrl = baseAddress(map, "firestoreUrl", kDefaultFirestoreUrl);
    o.storageUrl = baseAddress(map, "storageUrl", kDefaultStorageUrl);
    if (o.apiKey.isEmpty())
        return CloudError{QStringLiteral("invalid-api-key"),
                          QStringLiteral("No API key was given")};
    for (const QString* url : {&o.authUrl, &o.secureTokenUrl, &o.firestoreUrl, &o.storageUrl}) {
        if (!isAllowedUrl(*url))
            return CloudError{QStringLiteral("invalid-argument"),
                              QStringLiteral("A service address must be https (http only to "
                                             "this computer): %1")
                                  .arg(urlForLog(*url))};
    }
    _options = std::move(o);
    _configured = true;
    _auth->restore();
    return std::nullopt;
}

void CloudApp::sendAuthorised(HttpRequest request, HttpClient::Done done,
                              std::function<void(const CloudError&)> tokenFailed,
                              HttpClient::OnProgress progress) {
    struct Call {
        HttpRequest request;
        HttpClient::Done done;
        std::function<void(const CloudError&)> tokenFailed;
        HttpClient::OnProgress progress;
        bool retried = false;
    };
    auto call = std::make_shared<Call>(
        Call{std::move(request), std::move(done), std::move(tokenFailed), std::move(progress)});
    auto attempt = std::make_shared<std::function<void(bool)>>();
    *attempt = [this, call, weakAttempt = std::weak_ptr(attempt)](bool forceRefresh) {
        // Held strongly by the pending steps only, so the retry lives as long as they do.
        auto keep = weakAttempt.lock();
        auto withToken = [this, call, keep](const QString& token,
                                            const std::optional<CloudError>& e) {
            if (e) return call->tokenFailed(*e);
            HttpRequest req = call->request;
            if (!token.isEmpty())
                req.headers.emplace_back("Authorization", "Bearer " + token.toUtf8());
            _http->send(
                std::move(req),
                [call, keep, hadToken = !token.isEmpty()](const HttpResponse& r) {
                    if (r.status == 401 && hadToken && !call->retried && keep) {
                        call->retried = true;
                        (*keep)(true);
                        return;
                    }
                    call->done(r);
                },
                call->progress);
        };
        if (forceRefresh)
            _auth->idToken(true, withToken);
        else
            _auth->tokenForRequest(withToken);
    };
    (*attempt)(false);
}

qint64 CloudApp::nowSeconds() const {
    return _now ? _now() : QDateTime::currentSecsSinceEpoch();
}

void CloudApp::setNowSource(std::function<qint64()> nowSeconds) {
    _now = std::move(nowSeconds);
}

CloudError CloudApp::notConfigured() {
    return {QStringLiteral("no-app"), QStringLiteral("initializeApp has not been called")};
}

} // namespace kl::host::cloud
