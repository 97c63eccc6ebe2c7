// The settings page's services over the running application: the container's holders, the
// cloud controller, the navigator, the local database and the sync providers.
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Root/kelvora_app.h"
#include "Pages/Settings/admin_access.h"
#include "Pages/Settings/user_settings.h"
#include "Providers/auth_provider.h"
#include "Providers/core/state_container.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/repos/database_provider.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace kl {

namespace {
// A read that throws a standard exception becomes a warning in the log and a null pointer, so each
// service below picks its own fallback: no user, a finished empty answer or a failed future.
std::shared_ptr<FirebaseController> firebase() {
    try {
        return appContainer().read(firebaseControllerInstanceProvider);
    } catch (const std::exception& e) {
        Logs::warn.print(QStringLiteral("No cloud controller"),
                         {.error = QString::fromUtf8(e.what()), .name = "UserSettings"});
        return nullptr;
    }
}

// An already failed future, so that a missing controller reaches the caller of signOut and
// deleteAccount by the same path as a call that failed. Returning a finished future instead would
// read as success.
QFuture<void> noController() {
    return QtFuture::makeExceptionalFuture(
        std::make_exception_ptr(std::runtime_error("no cloud account controller")));
}
} // namespace

// Fills the settings page's table of calls. Most entries look their provider up when they are
// called, not here, so building the table does not yet need the controller, the database or the
// engine. The home services are the exception, since their functions are copied out at once. The
// container is held by a plain pointer and is not owned.
UserSettingsServices defaultUserSettingsServices() {
    UserSettingsServices s;
    s.container = &appContainer();
    s.currentUser = []() -> std::optional<AuthUser> {
        auto f = firebase();
        return f ? f->getUser() : std::nullopt;
    };
    s.reloadUser = []() -> QFuture<std::optional<AuthUser>> {
        auto f = firebase();
        // No controller counts as nobody signed in, a finished empty answer rather than an error.
        // Sign-out and deletion treat the same case as a failure.
        if (!f) return QtFuture::makeReadyFuture(std::optional<AuthUser>());
        return f->auth().reload();
    };
    s.productVersion = [] { return QCoreApplication::applicationVersion(); };
    s.signOut = [] {
        auto f = firebase();
        return f ? f->signOut() : noController();
    };
    s.deleteAccount = [] {
        auto f = firebase();
        return f ? f->deleteUser() : noController();
    };
    s.wipeLocalData = [](bool clearShowBuffers) -> QFuture<void> {
        // The legacy layer's sign-out clears the preferences once its wipe is done; the wipe
        // awaited here queues behind that one on the database worker, so when it ends the
        // rows are gone either way.
        StoreHelpers::clearUserData(appContainer());
        QFuture<void> wipe = appContainer().read(databaseProvider)->handleUserLogout();
        // The hook is copied out before the wait, so the continuation does not go back to the
        // container after the wipe.
        const auto clear = appContainer().read(appStartupCacheHooksProvider)->clear;
        // Without the flag, or when no hook is set, the database wipe alone decides when the
        // result is finished.
        if (!clearShowBuffers || !clear) return wipe;
        // The continuation returns a future of its own, and unwrap joins the two, so the caller's
        // wait covers the clearing as well as the wipe. If the wipe fails, clear is not run and
        // the failure passes on.
        return wipe.then([clear] { return clear(); }).unwrap();
    };
    s.expectSignOut = [](bool expected) { expectedSignOut() = expected; };
    s.goToLogin = [] {
        if (auto* nav = AppNavigator::instance())
            nav->clear(QStringLiteral("login"), Kelvora::pageUrl(QStringLiteral("login")),
                       RouteKind::fade);
    };
    // The admin and icon test pages push themselves (the admin page after its claim check),
    // so they stand beside the route table rather than in it.
    s.routeExists = [](const QString& route) {
        // These two routes are tested by name because push opens them by their own functions. A
        // page added in that way has to be named in both places, or the two would disagree about
        // it.
        return route == admin_routes::driftDebug || route == admin_routes::iconTest ||
               !Kelvora::pageUrl(route).isEmpty();
    };
    s.push = [](const QString& route, int kind) {
        if (route == admin_routes::driftDebug) return openAdminPage();
        if (route == admin_routes::iconTest) return openIconTestPage();
        const QUrl url = Kelvora::pageUrl(route);
        // With no navigator, or a route that has no page, the call does nothing and reports
        // nothing; routeExists is the way to ask first.
        if (auto* nav = AppNavigator::instance(); nav && !url.isEmpty())
            nav->push(route, url, kind);
    };
    s.websiteUrl = [] { return CloudSettings::fromSettings().websiteUrl; };
    // An invalid address gives false without reaching the desktop. For a valid one, the answer is
    // whether the desktop took the request.
    s.openUrl = [](const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); };
    s.toast = [](const QString& text, const QColor& color) { toast(text, {.color = color}); };
    s.setBroadcastFallback = [](bool on) {
        appContainer().read(artnetEngineProvider)->setBroadcastFallback(on);
        preferences().sync();
    };
    s.restartEngine = [] { appContainer().read(artnetEngineProvider)->restart(false, true); };
    const HomeServices home = defaultHomeServices();
    s.patches = home.patches;
    s.shows = home.shows;
    s.panels = home.panels;
    s.watchPreviews = home.watchPreviews;
    s.isOnline = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
    // The context object bounds the connection: Qt drops it when that object is destroyed, so a
    // callback that uses the context is not called after its end.
    s.watchConnection = [](QObject* context, std::function<void(bool)> onChange) {
        QObject::connect(&ConnectionStatusSingleton::instance(),
                         &ConnectionStatusSingleton::connectionChanged, context, onChange);
    };
    s.pendingCount = [] {
        auto db = appContainer().read(databaseProvider);
        // With no mutation repository the count is a finished 0, which the page can't tell from an
        // empty queue.
        if (!db->mutationRepo) return QtFuture::makeReadyFuture(0);
        return db->mutationRepo->countPending();
    };
    s.uploadAll = [] { return appContainer().read(mutationUploadProvider)->uploadAll(); };
    s.clearAndResync = [] { return appContainer().read(appStartupProvider)->clearAndResync(); };
    s.startupState = [] { return appContainer().read(appStartupProvider)->state(); };
    s.uploadState = [] { return appContainer().read(mutationUploadProvider)->state(); };
    s.downloadState = [] { return appContainer().read(initialDownloadProvider)->state(); };
    // Both notifiers lead to one callback without arguments, so the listener reads uploadState and
    // downloadState again to see what changed. The connections don't keep the notifiers alive; the
    // local pointers end with this call.
    s.watchProgress = [](QObject* context, std::function<void()> onChange) {
        auto up = appContainer().read(mutationUploadProvider);
        auto down = appContainer().read(initialDownloadProvider);
        QObject::connect(up.get(), &MutationUploadNotifier::stateChanged, context, onChange);
        QObject::connect(down.get(), &InitialDownloadNotifier::stateChanged, context, onChange);
    };
    s.pauseNodeDiscovery = [] {
        appContainer().read(bleDiscoveryProvider)->pauseForExclusiveScan();
    };
    s.resumeNodeDiscovery = [] {
        appContainer().read(bleDiscoveryProvider)->resumeAfterExclusiveScan();
    };
    return s;
}

} // namespace kl
