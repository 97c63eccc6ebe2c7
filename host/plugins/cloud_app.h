#pragma once
// CloudApp: the default cloud app of one engine, shared by the four cloud plugins (core,
// authentication, document store, file storage). The plugins are registered one by one (the
// document store first, the core fifth), so each finds the app through the messenger it was
// registered with: the first to ask creates it as a child of that messenger, and it goes with
// the messenger. The core's initializeApp configures it; until then every call of the other
// plugins fails with "no-app".
//
// Engine thread only. Network calls go through http(), whose answers come back here.

#include "cloud_auth.h"
#include "cloud_errors.h"
#include "cloud_http.h"
#include "kl_channels.h"

#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kl::host::cloud {

// A service error as the answer of a channel method.
inline engine::MethodResult failure(const CloudError& e) {
    return engine::MethodResult::error(e.code, e.message);
}

struct CloudOptions {
    QVariantMap raw; // as given to initializeApp, answered by "options"
    QString apiKey;
    QString projectId;
    QString storageBucket;
    QString authUrl;        // base address of the Identity Toolkit service
    QString secureTokenUrl; // base address of the token refresh service
    QString firestoreUrl;
    QString storageUrl;
};

class CloudApp : public QObject {
    Q_OBJECT
public:
    static CloudApp* of(engine::BinaryMessenger* messenger);

    explicit CloudApp(QObject* parent = nullptr);
    ~CloudApp() override;

    // initializeApp: checks and takes the options (empty addresses get the real services'),
    // then restores a stored session of the same deployment.
    std::optional<CloudError> configure(const QVariantMap& options);
    bool isConfigured() const { return _configured; }
    const CloudOptions& options() const { return _options; }

    HttpClient& http() { return *_http; }
    AuthSession& auth() { return *_auth; }

    // A request of the document store or file storage: with the signed-in user's ID token as
    // bearer (none when signed out). When the service answers 401 to a token that looked
    // fresh here (revoked, or our clock is off), the token is refreshed and the request sent
    // once more. tokenFailed gets the authentication service's error when no token could be
    // had; done gets every HTTP answer and transport failure.
    void sendAuthorised(HttpRequest request, HttpClient::Done done,
                        std::function<void(const CloudError&)> tokenFailed,
                        HttpClient::OnProgress progress = {});

    // Wall time in seconds since the epoch, for token expiry. Replaceable for tests and
    // diagnostics.
    qint64 nowSeconds() const;
    void setNowSource(std::function<qint64()> nowSeconds);

    // The error of a call made before initializeApp.
    static CloudError notConfigured();

signals:
    // The signed-in user changed (empty: signed out). Caches of one user's data drop here.
    void userChanged(const QString& uid);

private:
    bool _configured = false;
    CloudOptions _options;
    std::function<qint64()> _now;
    std::unique_ptr<HttpClient> _http;
    std::unique_ptr<AuthSession> _auth;
};

} // namespace kl::host::cloud
