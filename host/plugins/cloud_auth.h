#pragma once
// AuthSession: the e-mail and password account of the default cloud app, as a client of the
// authentication service's REST protocol (Identity Toolkit "accounts:*" calls and the
// Secure Token refresh). It holds the signed-in user, the ID token and the refresh token,
// keeps the session in its SessionStore so a restart stays signed in, and tells its
// listeners of every change.
//
// - The ID token is refreshed when asked with forceRefresh, or when it is missing (after a
//   restart) or within five minutes of its expiry; refreshes in flight are shared.
// - A refresh or reload that the service refuses for good (token expired or revoked, user
//   deleted or disabled) ends the session: the user is signed out and the caller gets the
//   code. A refresh that fails on the network keeps the session.
// - Auth-state listeners hear of sign-in, sign-out and a change of user; ID-token listeners
//   also of every new token. Each listener first gets the current state. Events carry the
//   user map {uid, email, emailVerified, displayName}, or null when signed out.
// - Passwords and tokens are never logged.
//
// Engine thread only. Every operation answers once, through its callback, on this thread.

#include "cloud_errors.h"
#include "cloud_session_store.h"
#include "kl_channels.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl::host::cloud {

class CloudApp;

// The payload (second segment) of a JWT as a map; nothing unless the text is three
// base64url segments whose middle one is a JSON object.
std::optional<QVariantMap> decodeJwtPayload(const QString& token);

// Seconds since the epoch as ISO-8601 UTC with milliseconds ("2024-05-01T10:00:00.000Z").
QString isoUtc(qint64 secondsSinceEpoch);

class AuthSession {
public:
    using Reply = engine::MethodResultCallback;
    // token empty and error set on failure; both empty when nobody is signed in and the
    // caller asked with allowSignedOut.
    using TokenCallback =
        std::function<void(const QString& token, const std::optional<CloudError>& error)>;

    explicit AuthSession(CloudApp& app);
    ~AuthSession();

    // After initializeApp: takes the stored session of this deployment, if any.
    void restore();

    bool signedIn() const { return !_uid.isEmpty(); }
    QString uid() const { return _uid; }
    QVariant currentUser() const; // user map or null

    void signIn(const QString& email, const QString& password, Reply reply);
    void signUp(const QString& email, const QString& password, Reply reply);
    void sendPasswordReset(const QString& email, Reply reply);
    void signOut();
    void idToken(bool forceRefresh, TokenCallback callback);
    void idTokenResult(bool forceRefresh, Reply reply);
    void reload(Reply reply);
    void deleteAccount(Reply reply);

    // For the document store and file storage: the current token (refreshed when near its
    // expiry), or empty with no error when nobody is signed in.
    void tokenForRequest(TokenCallback callback);

    void listenAuthState(std::shared_ptr<engine::EventSink> sink);
    void listenIdToken(std::shared_ptr<engine::EventSink> sink);

    // Where the session is kept (tests and diagnostics).
    const SessionStore& store() const { return _store; }

private:
    struct Credentials {
        QString uid;
        QString email;
        QString displayName;
        bool emailVerified = false;
        QString idToken;
        QString refreshToken;
        qint64 expiresAt = 0;
    };

    QString identityUrl(const char* operation) const;
    void callIdentity(const char* operation, const QJsonObject& body,
                      std::function<void(const HttpResponse&)> done);
    void afterPasswordAnswer(const HttpResponse& r, const Reply& reply);
    void adopt(Credentials c);
    void endSession(bool removeStored = true);
    void persist();
    void refresh(TokenCallback callback);
    void afterRefresh(quint64 generation, const HttpResponse& r);
    void withToken(std::function<void(const QString& token)> next, Reply reply);
    void failIfSessionEnded(const CloudError& e);
    void emitAuthState();
    void emitIdToken();
    qint64 expiryOf(const QString& idToken, const QJsonValue& expiresIn) const;

    CloudApp& _app;
    SessionStore _store;
    QString _deployment; // API key and token service of the session held
    QString _uid;
    QString _email;
    QString _displayName;
    bool _emailVerified = false;
    qint64 _createdAtMs = 0; // ms since the epoch; 0 until a lookup told
    QString _idToken;
    QString _refreshToken;
    qint64 _expiresAt = 0;
    // Raised at every change of session, so that answers for an older one are not applied.
    quint64 _generation = 0;
    bool _refreshing = false;
    std::vector<TokenCallback> _refreshWaiters;
    std::vector<std::shared_ptr<engine::EventSink>> _authSinks;
    std::vector<std::shared_ptr<engine::EventSink>> _tokenSinks;
};

} // namespace kl::host::cloud
