#pragma once
// The first page: plays the logo once, then decides where the user goes (sign-in, or through
// the migration check and the server's check of the user to the home page).

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class AppNavigator;
class FirebaseController;
class ProviderContainer;

// What the decision needs of the rest of the application; each part is replaceable in tests.
struct WelcomeServices {
    // The first authentication state: the signed-in user's id, or none.
    std::function<QFuture<std::optional<QString>>()> firstAuthUser;
    std::function<QFuture<bool>()> migrationCheckIfNeeded;
    std::function<QFuture<void>()> showMigrationModal;
    std::function<bool()> hasConnection;
    // Completes with true when the GraphQL client is there (the page waits at most 8 s).
    std::function<QFuture<bool>()> graphqlClientReady;
    // true when the server holds the user's record; fails when the server cannot answer
    // (the page waits at most 60 s, the time one request may take).
    std::function<QFuture<bool>()> userRecordExists;
    std::function<QFuture<void>()> signOut;
    std::function<void()> clearUserData;
    // Navigation: replace the page with the sign-in or the home page.
    std::function<void(const QString& routeName)> replaceWith;
};

class WelcomePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool deciding READ deciding NOTIFY decidingChanged)
public:
    static constexpr int graphqlWaitMs = 8000;
    // The record query is one request, which the client ends within 60 s; the page holds to
    // the same bound whatever becomes of the request on the way (a token refresh and resend).
    static constexpr int recordWaitMs = 60000;

    explicit WelcomePageState(WelcomeServices services, QObject* parent = nullptr);

    // The logo animation started and will run this long; should its end never be reported
    // (a busy machine can drop the animation's last frame), the page moves on shortly after.
    Q_INVOKABLE void logoStarted(int durationMs);
    // The logo animation ended (completed or dismissed).
    Q_INVOKABLE void logoFinished();
    bool deciding() const { return _deciding; }
    // Set when the page is no longer shown; continuations then stop.
    void setMounted(bool m) { _mounted = m; }
    // The page is shown while the navigator's first route is "/": once something else has
    // taken the whole stack (the sign-in gate after a lost session), the decision stops
    // instead of replacing that page with its own choice.
    void followNavigator(AppNavigator* navigator);

signals:
    void decidingChanged();
    void finished(const QString& routeName);

private:
    void afterAuth(std::optional<QString> user);
    void afterMigration();
    void serverCheck();
    void afterClientReady(bool ready);
    void afterRecordCheck(bool exists);
    // The record query ended without an answer (failed, cancelled or timed out); once only.
    void recordFailed(const QString& error);
    void offlineContinue(const QString& error);
    void go(const QString& route);

    WelcomeServices _s;
    bool _deciding = false;
    bool _mounted = true;
    Timer _logoGuard;
    Timer _graphqlWait;
    bool _graphqlWaitOver = false;
    Timer _recordWait;
    bool _recordWaitOver = false;
    // Last: pending continuations go before anything they touch.
    FutureGuard _guard;
};

// Services of the running application (placeholders where the cloud parts are not built).
WelcomeServices defaultWelcomeServices();
// The same with the cloud's parts of the running application: the authentication state, the
// GraphQL client's readiness, the record query through the legacy controller of `container`,
// and the sign-out.
WelcomeServices cloudWelcomeServices(ProviderContainer& container,
                                     std::weak_ptr<FirebaseController> firebase);

} // namespace kl
