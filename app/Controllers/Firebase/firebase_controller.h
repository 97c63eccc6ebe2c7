#pragma once
// FirebaseController: the application's one gateway to the user's cloud account. It signs
// up and signs in with e-mail and password, makes sure the user's ID token carries the
// GraphQL engine's claims (asking the cloud function to add them), calls the maker's user
// API (create the user record, delete the account), sends the password-reset mail, signs
// out, and reads the user's settings document. One instance per run, made by the root
// object and read through firebaseControllerInstanceProvider; UI thread only.
//
// Errors: sign-in, sign-up and password reset report through the caller's onError and then
// complete with nothing; every other operation fails its returned future. checkClaims never
// fails. Passwords, tokens and the deletion guard word are never logged.
//
// Waits (the claim loop) run on kl::clock(), so tests drive them on virtual time.

#include "Controllers/Firebase/firebase_platform.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kl {

class ConnectionStatusSingleton;

// The result of getUserSettings; it carries nothing that the application reads.
struct AccountSettings {
    static AccountSettings fromMap(const QVariantMap& data);
    static AccountSettings ghost() { return AccountSettings{true}; }
    bool isGhost = false;
};

class FirebaseController : public QObject {
    Q_OBJECT
public:
    using OnError = std::function<void(std::exception_ptr)>;
    // The claim loop: at most this many tries; try n waits n seconds when it fails.
    static constexpr int claimTries = 5;
    static constexpr Millis signInSettle{1000};
    static constexpr Millis httpTimeout{30000};

    FirebaseController(std::shared_ptr<FirebaseAuthClient> auth,
                       std::shared_ptr<FirestoreClient> firestore,
                       ConnectionStatusSingleton& connection, QObject* parent = nullptr);
    ~FirebaseController() override;

    // Once at start-up: document-store settings, the connectivity subscription and the first
    // online check.
    void init();
    void connectionChanged(bool online);

    // True when the signed-in user's fresh ID token carries the claims; otherwise registers
    // them (seen by a later check) and answers false. Never fails.
    QFuture<bool> checkClaims();
    QFuture<void> registerUserClaims(const QString& userId);
    static bool hasHasuraClaims(const IdTokenResult& result, const QString& claimsNamespace);

    FirebaseAuthClient& auth() { return *_auth; }
    std::optional<AuthUser> getUser() const { return _auth->currentUser(); }
    static bool checkNeedAuth();

    QFuture<std::optional<AuthUser>> emailSignIn(const QString& email, const QString& password,
                                                 OnError onError);
    QFuture<std::optional<AuthUser>> emailSignUp(const QString& email, const QString& password,
                                                 OnError onError);
    void updateUserData(const AuthUser& user);
    static void setCookie(const AuthUser& user);
    // Clears the preference store except the deployment settings (the "cloud/" group and the
    // reachability check's target), which say where the service is, not who the user is.
    static void clearCookie();
    QFuture<void> signOut();

    QFuture<void> createKelvoraUserData();
    // Asks the maker's API to delete the account; signs out only after a 2xx answer, and
    // fails (still signed in) on any other answer or no answer.
    QFuture<void> deleteUser();
    // `sent` runs once the service accepted the request; any failure goes to onError.
    void resetPassword(const QString& email, OnError onError, std::function<void()> sent = {});
    QFuture<AccountSettings> getUserSettings();

    // The last ID-token result a claims check or sign-in stored, for the current user only.
    std::optional<IdTokenResult> cachedTokenResult() const { return _cachedToken; }

    // For tests and diagnostics: where the REST calls go (read from the preference store
    // when not set).
    void setCloudSettings(std::optional<CloudSettings> s) { _settingsOverride = std::move(s); }
    CloudSettings cloudSettings() const;

private:
    struct HttpReply {
        int status = 0;
        QByteArray body;
    };
    // A POST with the ID token to url, read from the setting "cloud/<setting>": refused before
    // sending when the address may not carry the token (named in the error), and failed when
    // the server answers with a redirect to another origin (never followed with the token).
    QFuture<HttpReply> postJson(const char* setting, const QString& url,
                                const QByteArray& contentType, const QString& bearer,
                                const QByteArray& body);
    // The claim loop of sign-in and sign-up; completes with true once a token with claims is
    // stored, false after the last try.
    QFuture<bool> claimLoop(const AuthUser& user, const QString& logText);
    void claimTry(std::shared_ptr<QPromise<bool>> promise, QString logText, int attempt);
    void claimTryFailed(std::shared_ptr<QPromise<bool>> promise, QString logText, int attempt,
                        std::exception_ptr error);
    QFuture<void> waitFor(Millis delay);
    QFuture<QString> currentIdToken();
    void userChanged(const std::optional<AuthUser>& user);
    // Ends a session whose sign-in did not complete, then reports the error.
    void abandonSignIn(std::exception_ptr error, OnError onError);
    void signUpSignIn(std::shared_ptr<QPromise<std::optional<AuthUser>>> promise,
                      const QString& email, const QString& password, OnError onError,
                      AuthUser created);

    std::shared_ptr<FirebaseAuthClient> _auth;
    std::shared_ptr<FirestoreClient> _firestore;
    ConnectionStatusSingleton& _connection;
    std::optional<IdTokenResult> _cachedToken;
    std::optional<QString> _cachedUid;
    std::optional<CloudSettings> _settingsOverride;
    std::unique_ptr<QNetworkAccessManager> _http;
    std::vector<std::shared_ptr<Timer>> _waits;
    int _authListener = 0;
    bool _initialized = false;
    FutureGuard _guard; // last: its continuations go before the members they touch
};

// The one controller of the run; the root object overrides it with the controller it made.
extern Provider<FirebaseController> firebaseControllerInstanceProvider;
// The authentication client of a container (the controller and currentUserIdProvider share it).
extern Provider<FirebaseAuthClient> firebaseAuthProvider;

} // namespace kl
