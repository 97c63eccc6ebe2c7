#include "Pages/Welcome/welcome_page.h"

#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/core/shell_providers.h"

#include <QPointer>
#include <QPromise>
#include <algorithm>

namespace kl {

WelcomePageState::WelcomePageState(WelcomeServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

void WelcomePageState::logoStarted(int durationMs) {
    _logoGuard =
        clock().singleShot(Millis(std::max(0, durationMs) + 1000), [this] { logoFinished(); });
}

void WelcomePageState::logoFinished() {
    _logoGuard.cancel();
    if (_deciding) return;
    _deciding = true;
    emit decidingChanged();
    QPointer<WelcomePageState> self(this);
    _s.firstAuthUser()
        .then(this,
              [self](std::optional<QString> user) {
                  if (self) self->afterAuth(std::move(user));
              })
        .onFailed(this, [self] {
            // No authentication state at all counts as nobody signed in.
            if (self) self->afterAuth(std::nullopt);
        });
}

void WelcomePageState::afterAuth(std::optional<QString> user) {
    if (!_mounted) return;
    if (!user || user->isEmpty()) {
        go(QStringLiteral("login"));
        return;
    }
    QPointer<WelcomePageState> self(this);
    _s.migrationCheckIfNeeded()
        .then(this,
              [self](bool needed) {
                  if (!self || !self->_mounted) return;
                  if (!needed) {
                      self->afterMigration();
                      return;
                  }
                  self->_s.showMigrationModal().then(self.data(), [self] {
                      if (self) self->afterMigration();
                  });
              })
        .onFailed(this, [self] {
            if (self) self->afterMigration();
        });
}

void WelcomePageState::afterMigration() {
    if (!_mounted) return;
    if (_s.hasConnection && _s.hasConnection())
        serverCheck();
    else
        go(QStringLiteral("home"));
}

void WelcomePageState::serverCheck() {
    QPointer<WelcomePageState> self(this);
    // The client gets at most 8 s; without one the user goes on offline.
    auto waited = std::make_shared<bool>(false);
    auto timer = std::make_shared<Timer>();
    *timer = clock().singleShot(Millis(graphqlWaitMs), [self, waited] {
        if (*waited || !self) return;
        *waited = true;
        self->offlineContinue(QStringLiteral("GraphQL client not ready within 8 s"));
    });
    _s.graphqlClientReady()
        .then(this,
              [self, waited, timer](bool ready) {
                  if (*waited || !self) return;
                  *waited = true;
                  timer->cancel();
                  if (!ready) {
                      self->go(QStringLiteral("home"));
                      return;
                  }
                  self->_s.userRecordExists()
                      .then(self.data(),
                            [self](bool exists) {
                                if (!self) return;
                                if (exists) {
                                    self->go(QStringLiteral("home"));
                                    return;
                                }
                                expectedSignOut() = true;
                                self->_s.signOut()
                                    .then(self.data(),
                                          [self] {
                                              if (!self) return;
                                              if (self->_s.clearUserData) self->_s.clearUserData();
                                              self->go(QStringLiteral("login"));
                                          })
                                    .onFailed(self.data(),
                                              [self](const std::exception& e) {
                                                  expectedSignOut() = false;
                                                  if (self)
                                                      self->offlineContinue(
                                                          QString::fromUtf8(e.what()));
                                              })
                                    .onFailed(self.data(), [self] {
                                        expectedSignOut() = false;
                                        if (self)
                                            self->offlineContinue(
                                                QStringLiteral("sign-out failed"));
                                    });
                            })
                      .onFailed(self.data(),
                                [self](const std::exception& e) {
                                    if (self) self->offlineContinue(QString::fromUtf8(e.what()));
                                })
                      .onFailed(self.data(), [self] {
                          if (self) self->offlineContinue(QStringLiteral("query failed"));
                      });
              })
        .onFailed(this, [self, waited, timer] {
            if (*waited || !self) return;
            *waited = true;
            timer->cancel();
            self->offlineContinue(QStringLiteral("GraphQL client failed"));
        });
}

void WelcomePageState::offlineContinue(const QString& error) {
    Logs::warn.print(QStringLiteral("Server unreachable during startup, continuing offline"),
                     {.error = error, .name = QStringLiteral("WelcomePage")});
    go(QStringLiteral("home"));
}

void WelcomePageState::go(const QString& route) {
    if (!_mounted) return;
    _mounted = false;
    if (_s.replaceWith) _s.replaceWith(route);
    emit finished(route);
}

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

} // namespace kl
