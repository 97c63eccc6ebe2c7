// The authentication plugin and the cloud core plugin: the channels of the default cloud
// app's account (AuthSession) and of its initialisation (CloudApp::configure).
//
// Channel plugins.kelvora/firebase_core:
//   initializeApp {apiKey, appId, messagingSenderId, projectId, authDomain, databaseURL,
//                  storageBucket, measurementId, authUrl, secureTokenUrl, firestoreUrl,
//                  storageUrl} -> {name: "[DEFAULT]"}
//   options -> the map given to initializeApp
// Channel plugins.kelvora/firebase_auth:
//   currentUser -> user map or null
//   signInWithEmailAndPassword {email, password} -> user map
//   createUserWithEmailAndPassword {email, password} -> user map
//   sendPasswordResetEmail {email}
//   signOut
//   getIdToken {forceRefresh} -> token text
//   getIdTokenResult {forceRefresh} -> {token, claims, expirationTime, issuedAtTime,
//                                       authTime, signInProvider}
//   reload -> user map
//   delete (the account itself; signs out)
// Event channels plugins.kelvora/firebase_auth/authStateChanges and .../idTokenChanges:
//   the current user map (or null) first, then one event per change.

#include "../common/plugins.h"
#include "cloud_app.h"
#include "cloud_plugins.h"

#include <QPointer>

namespace kl::host::cloud {

namespace {

using engine::MethodResult;
using engine::MethodResultCallback;

bool needsCredentials(const QVariantMap& args, const MethodResultCallback& reply) {
    if (args.value(QStringLiteral("email")).toString().trimmed().isEmpty()) {
        reply(failure({QStringLiteral("invalid-email"), QStringLiteral("No e-mail address")}));
        return false;
    }
    if (args.value(QStringLiteral("password")).toString().isEmpty()) {
        reply(failure({QStringLiteral("invalid-argument"), QStringLiteral("No password")}));
        return false;
    }
    return true;
}

void handleAuth(CloudApp& app, const QString& method, const QVariantMap& args,
                const MethodResultCallback& reply) {
    if (!app.isConfigured()) return reply(failure(CloudApp::notConfigured()));
    AuthSession& auth = app.auth();
    const QString email = args.value(QStringLiteral("email")).toString().trimmed();
    const QString password = args.value(QStringLiteral("password")).toString();
    const bool force = args.value(QStringLiteral("forceRefresh")).toBool();
    if (method == QLatin1String("currentUser"))
        return reply(MethodResult::success(auth.currentUser()));
    if (method == QLatin1String("signInWithEmailAndPassword")) {
        if (needsCredentials(args, reply)) auth.signIn(email, password, reply);
        return;
    }
    if (method == QLatin1String("createUserWithEmailAndPassword")) {
        if (needsCredentials(args, reply)) auth.signUp(email, password, reply);
        return;
    }
    if (method == QLatin1String("sendPasswordResetEmail")) {
        if (email.isEmpty())
            return reply(
                failure({QStringLiteral("invalid-email"), QStringLiteral("No e-mail address")}));
        return auth.sendPasswordReset(email, reply);
    }
    if (method == QLatin1String("signOut")) {
        auth.signOut();
        return reply(MethodResult::success());
    }
    if (method == QLatin1String("getIdToken")) {
        return auth.idToken(force,
                            [reply](const QString& token, const std::optional<CloudError>& e) {
                                reply(e ? failure(*e) : MethodResult::success(token));
                            });
    }
    if (method == QLatin1String("getIdTokenResult")) return auth.idTokenResult(force, reply);
    if (method == QLatin1String("reload")) return auth.reload(reply);
    if (method == QLatin1String("delete")) return auth.deleteAccount(reply);
    reply(MethodResult::notImplemented(method));
}

} // namespace

void registerCloudAuth(engine::BinaryMessenger* m) {
    QPointer<CloudApp> app(CloudApp::of(m));
    if (!app) return;
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/firebase_auth"),
        [app](const QString& method, const QVariant& args, kl::engine::MethodResultCallback reply) {
            if (!app) return reply(failure(CloudApp::notConfigured()));
            handleAuth(*app, method, args.toMap(), reply);
        });
    m->setStreamHandler(QStringLiteral("plugins.kelvora/firebase_auth/authStateChanges"),
                        {[app](const QVariant&, std::shared_ptr<kl::engine::EventSink> sink) {
                             if (app) app->auth().listenAuthState(std::move(sink));
                         },
                         nullptr});
    m->setStreamHandler(QStringLiteral("plugins.kelvora/firebase_auth/idTokenChanges"),
                        {[app](const QVariant&, std::shared_ptr<kl::engine::EventSink> sink) {
                             if (app) app->auth().listenIdToken(std::move(sink));
                         },
                         nullptr});
}

void registerCloudCore(engine::BinaryMessenger* m) {
    QPointer<CloudApp> app(CloudApp::of(m));
    if (!app) return;
    m->setMethodCallHandler(
        QStringLiteral("plugins.kelvora/firebase_core"),
        [app](const QString& method, const QVariant& args, kl::engine::MethodResultCallback reply) {
            if (!app) return reply(failure(CloudApp::notConfigured()));
            if (method == QLatin1String("initializeApp")) {
                if (const auto e = app->configure(args.toMap())) return reply(failure(*e));
                QVariantMap answer;
                answer[QStringLiteral("name")] = QStringLiteral("[DEFAULT]");
                return reply(MethodResult::success(answer));
            }
            if (method == QLatin1String("options"))
                return reply(MethodResult::success(app->options().raw));
            reply(MethodResult::notImplemented(method));
        });
}

} // namespace kl::host::cloud

extern "C" {

void KLRegisterCloudAuthPlugin(KLPluginRegistrarRef r) {
    kl::host::cloud::registerCloudAuth(kl::engine::registrarMessenger(r));
}

void KLRegisterCloudCorePlugin(KLPluginRegistrarRef r) {
    kl::host::cloud::registerCloudCore(kl::engine::registrarMessenger(r));
}

} // extern "C"
