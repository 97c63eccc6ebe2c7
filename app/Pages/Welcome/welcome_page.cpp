/*
 * Decides which page follows the start logo: login, or home with or without a server check. The
 * path runs from logoFinished through the signed-in user, the migration check and the connection,
 * then the GraphQL client and the user's record. Each step is asynchronous and ends in the next
 * step or in go(), which leaves the page once and turns later answers into no-ops. Failures before
 * the sign-in is known lead to login, while a server that fails or stays silent leads to home. The
 * two server waits each have a flag that lets only the first outcome count.
 */
#include "Pages/Welcome/welcome_page.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/user.h"
#include "Providers/core/shell_providers.h"
#include "Providers/core/state_container.h"
#include "Providers/graphql_client_provider.h"

#include <QPromise>
#include <algorithm>

namespace kl {

WelcomePageState::WelcomePageState(WelcomeServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

// Once the first route is no longer "/", the page counts as left and its pending answers can't
// navigate any more. An empty route list has the same effect, since value(0) is then an empty
// string.
void WelcomePageState::followNavigator(AppNavigator* navigator) {
    if (!navigator) return;
    connect(navigator, &AppNavigator::routesChanged, this, [this, navigator] {
        if (navigator->routeNames().value(0) != QLatin1String("/")) _mounted = false;
    });
}

// A fallback for a logo that never reports its end: 2500 ms arms a timer of 3500 ms, and a
// negative duration counts as 0 and gives 1000 ms.
void WelcomePageState::logoStarted(int durationMs) {
    _logoGuard =
        clock().singleShot(Millis(std::max(0, durationMs) + 1000), [this] { logoFinished(); });
}

void WelcomePageState::logoFinished() {
    _logoGuard.cancel();
    // Both the logo and the fallback timer can arrive here; _deciding is never reset, so the
    // checks start once.
    if (_deciding) return;
    _deciding = true;
    emit decidingChanged();
    _guard.on(_s.firstAuthUser())
        .then([this](std::optional<QString> user) { afterAuth(std::move(user)); })
        // No authentication state at all counts as nobody signed in.
        .onFailed([this] { afterAuth(std::nullopt); });
}

void WelcomePageState::afterAuth(std::optional<QString> user) {
    if (!_mounted) return;
    if (!user || user->isEmpty()) {
        go(QStringLiteral("login"));
        return;
    }
    _guard.on(_s.migrationCheckIfNeeded())
        .then([this](bool needed) {
            // The page may have been left while the check ran, and the migration dialog must not
            // open over another page.
            if (!_mounted) return;
            if (!needed) {
                afterMigration();
                return;
            }
            _guard.on(_s.showMigrationModal()).then([this] { afterMigration(); });
        })
        .onFailed([this] { afterMigration(); });
}

void WelcomePageState::afterMigration() {
    if (!_mounted) return;
    // An unset callback counts as offline.
    if (_s.hasConnection && _s.hasConnection())
        serverCheck();
    else
        go(QStringLiteral("home"));
}

// The timer, the client's answer and its failure race here. The first to find _graphqlWaitOver
// false sets it, and the others return without acting.
void WelcomePageState::serverCheck() {
    // The client gets at most 8 s; without one the user goes on offline.
    _graphqlWaitOver = false;
    _graphqlWait = clock().singleShot(Millis(graphqlWaitMs), [this] {
        if (_graphqlWaitOver) return;
        _graphqlWaitOver = true;
        offlineContinue(QStringLiteral("GraphQL client not ready within 8 s"));
    });
    _guard.on(_s.graphqlClientReady())
        .then([this](bool ready) { afterClientReady(ready); })
        .onFailed([this] {
            if (_graphqlWaitOver) return;
            _graphqlWaitOver = true;
            _graphqlWait.cancel();
            offlineContinue(QStringLiteral("GraphQL client failed"));
        });
}

void WelcomePageState::afterClientReady(bool ready) {
    if (_graphqlWaitOver) return;
    _graphqlWaitOver = true;
    _graphqlWait.cancel();
    // A client that answers "not ready" goes home without the warning that a timeout or a failure
    // logs.
    if (!ready) {
        go(QStringLiteral("home"));
        return;
    }
    _recordWaitOver = false;
    _recordWait = clock().singleShot(Millis(recordWaitMs), [this] {
        recordFailed(QStringLiteral("the user's record did not come within 60 s"));
    });
    _guard.on(_s.userRecordExists())
        .then([this](bool exists) {
            // A late "no record" must not sign out a user who has already gone on offline after
            // the timeout.
            if (_recordWaitOver) return;
            _recordWaitOver = true;
            _recordWait.cancel();
            afterRecordCheck(exists);
        })
        // Before the failure handlers: Qt 6.4 hands a cancellation on past onFailed without
        // running a later onCanceled.
        .onCanceled([this] { recordFailed(QStringLiteral("query cancelled")); })
        .onFailed([this](const std::exception& e) { recordFailed(QString::fromUtf8(e.what())); })
        .onFailed([this] { recordFailed(QStringLiteral("query failed")); });
}

// Shared by the timer and the failure handlers, so one failed wait logs and navigates once.
void WelcomePageState::recordFailed(const QString& error) {
    if (_recordWaitOver) return;
    _recordWaitOver = true;
    _recordWait.cancel();
    offlineContinue(error);
}

void WelcomePageState::afterRecordCheck(bool exists) {
    if (exists) {
        go(QStringLiteral("home"));
        return;
    }
    // Raised before signOut starts, so it already holds while the sign-out runs. Both failure
    // handlers lower it again; after a success it stays raised.
    expectedSignOut() = true;
    _guard.on(_s.signOut())
        .then([this] {
            // Runs before go(), so the login page opens with the user's data already cleared.
            if (_s.clearUserData) _s.clearUserData();
            go(QStringLiteral("login"));
        })
        .onFailed([this](const std::exception& e) {
            expectedSignOut() = false;
            offlineContinue(QString::fromUtf8(e.what()));
        })
        .onFailed([this] {
            expectedSignOut() = false;
            offlineContinue(QStringLiteral("sign-out failed"));
        });
}

void WelcomePageState::offlineContinue(const QString& error) {
    Logs::warn.print(QStringLiteral("Server unreachable during startup, continuing offline"),
                     {.error = error, .name = QStringLiteral("WelcomePage")});
    go(QStringLiteral("home"));
}

void WelcomePageState::go(const QString& route) {
    if (!_mounted) return;
    // Cleared before navigating, because replacing the route can call back into this object, and a
    // second go() would then replace the new page.
    _mounted = false;
    if (_s.replaceWith) _s.replaceWith(route);
    emit finished(route);
}

// Offline answers for every step: with no user the page goes to login and the later ones are not
// asked. replaceWith is left to the caller; without it only the finished signal reports the route.
WelcomeServices defaultWelcomeServices() {
    WelcomeServices s;
    // Until the cloud account exists nobody can be signed in.
    s.firstAuthUser = [] { return readyFuture<std::optional<QString>>(std::nullopt); };
    s.migrationCheckIfNeeded = [] { return readyFuture(false); };
    s.showMigrationModal = [] { return readyFuture(); };
    s.hasConnection = [] { return false; };
    s.graphqlClientReady = [] { return readyFuture(false); };
    s.userRecordExists = [] { return readyFuture(true); };
    s.signOut = [] { return QtFuture::makeReadyFuture(); };
    s.clearUserData = [] {};
    return s;
}

// Replaces just the steps that need the cloud. hasConnection keeps answering false until the
// caller sets it, and the server check isn't reached before that. The container is held by plain
// pointer and must outlive the services, while the controller is held weakly and looked up on each
// call.
WelcomeServices cloudWelcomeServices(ProviderContainer& container,
                                     std::weak_ptr<FirebaseController> firebase) {
    WelcomeServices s = defaultWelcomeServices();
    auto* c = &container;
    s.firstAuthUser = [firebase]() -> QFuture<std::optional<QString>> {
        auto f = firebase.lock();
        if (!f) return QtFuture::makeReadyFuture(std::optional<QString>());
        return f->auth().fetchCurrentUser().then([](std::optional<AuthUser> u) {
            return u ? std::optional<QString>(u->uid) : std::nullopt;
        });
    };
    s.graphqlClientReady = [c] {
        return c->read(graphqlClientProvider)->ready().then([](GraphqlClientPtr c) {
            return c != nullptr;
        });
    };
    s.userRecordExists = [c, firebase]() -> QFuture<bool> {
        auto f = firebase.lock();
        const auto user = f ? f->getUser() : std::nullopt;
        // No signed-in user counts as no record, which takes afterRecordCheck through the sign-out
        // to login.
        if (!user) return QtFuture::makeReadyFuture(false);
        auto db = c->read(databaseControllerInstanceProvider);
        // The legacy layer answers "no record" when it holds no client; only the server may
        // say so, since that answer signs the user out.
        if (!db->graphqlClient())
            return QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(
                GraphqlRequestError(QStringLiteral("no GraphQL client for the record query"))));
        return UserQueryController::getMyUserData(*db, user->uid)
            .then([](std::optional<BasicUserData> r) { return r.has_value(); });
    };
    s.signOut = [firebase]() -> QFuture<void> {
        if (auto f = firebase.lock()) return f->signOut();
        // With the controller gone there is nothing to sign out of, so the step succeeds and login
        // follows.
        return QtFuture::makeReadyFuture();
    };
    return s;
}

} // namespace kl
