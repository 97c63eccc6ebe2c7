#pragma once
// The application's start: the guarded body of the entry (cloud initialisation, logger,
// error routing, exit handler) and the root object that builds the view tree.

#include "kl_channels.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <memory>

namespace kl {

class AppNavigator;
class AuthGate;
class KelvoraState;
class PageTracker;
class WelcomePageState;
class ProviderContainer;
class FirebaseController;
class PendingMutationCountNotifier;
class ScopedStoreHelperHooks;

// The root application object: made once, lives for the whole run.
class Kelvora : public QObject {
    Q_OBJECT
public:
    Kelvora(engine::AppHost* host, ProviderContainer& container, QObject* parent = nullptr);
    ~Kelvora() override;

    // Builds the view tree in the host's window. False when the QML could not be loaded.
    bool run();

    AppNavigator* navigator() const { return _navigator.get(); }
    KelvoraState* state() const { return _state.get(); }
    AuthGate* gate() const { return _gate.get(); }
    QQuickItem* rootItem() const { return _rootItem; }

    // The page's QML file for a route name, when that page exists in this build.
    static QUrl pageUrl(const QString& routeName);

private:
    void installHomeShell(const std::shared_ptr<PendingMutationCountNotifier>& pending);
    // The window's word on a settings save that failed (the file named, and that changes will
    // not be kept); said once in a run, however many saves fail after it.
    void sayPreferencesUnsaved(const QString& why);
    engine::AppHost* _host;
    ProviderContainer& _container;
    std::unique_ptr<AppNavigator> _navigator;
    std::unique_ptr<KelvoraState> _state;
    std::unique_ptr<AuthGate> _gate;
    std::unique_ptr<WelcomePageState> _welcome;
    std::unique_ptr<PageTracker> _tracker;
    std::shared_ptr<FirebaseController> _firebase;
    std::unique_ptr<ScopedStoreHelperHooks> _storeHooks;
    QPointer<QQuickItem> _rootItem;
    bool _preferencesUnsavedSaid = false;
};

// The legacy migration check of the welcome and sign-in pages: true when the user has to
// choose (the migration modal is then shown with showMigration, which ends once it closed).
// Lets the first-run start-up, which waits for "hive_migrated", look again on every change.
QFuture<bool> migrationCheck(ProviderContainer& container);
QFuture<void> showMigration(ProviderContainer& container);

// What the entry runs (its steps in order); the root object is kept by the function.
void runApplication(engine::AppHost* host);
Kelvora* runningApplication();

} // namespace kl
