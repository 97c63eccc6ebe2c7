#include "Pages/Root/kelvora_app.h"

#include "Providers/legacy/migration_provider.h"
#include "Providers/settings/standard_rgb_color_mode_provider.h"
#include "Views/Widgets/migration_modal.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/atomic_file.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/cloud_options.h"
#include "Controllers/Helpers/cloud_url.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/platform_channels.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Helpers/swipe_back_gesture.h"
#include "Controllers/Midi/channel_midi_library.h"
#include "Models/Configuration/themes.h"
#include "Models/Data/recording_readers.h"
#include "Models/Data/user.h"
#include "Pages/Home/home_ports.h"
#include "Pages/Root/kelvora_root.h"
#include "Pages/Root/store_helper_hooks.h"
#include "Pages/Root/sync_ports.h"
#include "Pages/Welcome/diagonal_gradient.h"
#include "Pages/Welcome/welcome_page.h"
#include "Providers/core/shell_providers.h"
#include "Providers/core/state_container.h"
#include "Providers/graphql_client_provider.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/tessik_log.h"
#include "Providers/network/timecode_position.h"
#include "Providers/repos/database_provider.h"
#include "Providers/sync/app_startup_provider.h"
#include "Providers/sync/launch_sync_provider.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "Views/Fonts/kl_fonts.h"
#include "Views/Widgets/kl_dialogs.h"
#include "kl_application.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>
#include <memory>
#include <vector>

namespace kl {

static void registerShellTypes() {
    qmlRegisterUncreatableType<AppNavigator>("Kelvora", 1, 0, "AppNavigator", "navigator");
    qmlRegisterUncreatableType<KelvoraState>("Kelvora", 1, 0, "KelvoraState", "root state");
    qmlRegisterUncreatableType<MenuAnimationController>("Kelvora", 1, 0, "MenuAnimationController",
                                                        "menu animation");
    qmlRegisterType<SwipeBackGesture>("Kelvora", 1, 0, "SwipeBackGesture");
    qmlRegisterUncreatableType<WelcomePageState>("Kelvora", 1, 0, "WelcomePageState", "page state");
    qmlRegisterType<DiagonalGradient>("Kelvora", 1, 0, "DiagonalGradient");
}
KL_REGISTER_QML(registerShellTypes)

namespace {
// The engines the sign-in gate starts after the first frame, in this order: the Bluetooth
// hook then runs before the MIDI one at exit. The MIDI engine reaches its devices through the
// host's MIDI plugin; ArtTimeCode goes from the Art-Net engine to the running timecode.
void installEngineStarters() {
    auto& starters = AuthGate::engineStarters();
    if (!starters.empty()) return;
    if (!midiEngineConfig().makeLibrary)
        midiEngineConfig().makeLibrary = [] {
            return std::make_shared<ChannelMidiLibrary>(platformMessenger());
        };
    starters.push_back([](ProviderContainer& c) {
        c.read(artnetEngineProvider);
        installTimecodeArtnetHook(c);
        installFirmwareHooks(c);
        installNodeLogHooks(c);
    });
    starters.push_back([](ProviderContainer& c) { c.read(bleDiscoveryProvider); });
    starters.push_back([](ProviderContainer& c) { c.read(midiEngineProvider); });
}
} // namespace

Kelvora::Kelvora(engine::AppHost* host, ProviderContainer& container, QObject* parent)
    : QObject(parent), _host(host), _container(container),
      _navigator(std::make_unique<AppNavigator>()), _state(std::make_unique<KelvoraState>()) {
    // What the modules above the start-up give this run's container, before anything reads it.
    runContainerSetups(_container);
    AppNavigator::setInstance(_navigator.get());
    // The page tracker writes the current page's name into appCurrentPage.
    _tracker = std::make_unique<PageTracker>(appCurrentPage());
    _navigator->addObserver(_tracker.get());
    auto* state = _state.get();
    connect(&appCurrentPage(), &AppCurrentPage::valueChanged, state,
            [state] { state->setCurrentPage(appCurrentPage().value()); });

    // The connectivity watcher, tested again every 30 s, feeds the bubble's badge.
    auto& connection = ConnectionStatusSingleton::instance();
    connect(&connection, &ConnectionStatusSingleton::connectionChanged, state,
            [state](bool online) { state->setOnline(online); });
    connection.initialize();
    state->setOnline(connection.hasConnection());
    // The cloud account: one controller and one legacy data controller for the run, and the
    // GraphQL client that follows the signed-in user from now on.
    _firebase = std::make_shared<FirebaseController>(
        _container.read(firebaseAuthProvider), std::make_shared<FirestoreClient>(), connection);
    _container.overrideValue(firebaseControllerInstanceProvider, _firebase);
    _container.overrideValue(databaseControllerInstanceProvider,
                             std::make_shared<DatabaseController>());
    _firebase->init();
    // From here on the store helpers reach this run's legacy data layer, node registry,
    // dialogs and node commands (sign-out, the legacy node's running show).
    _storeHooks = std::make_unique<ScopedStoreHelperHooks>(_container);
    _container.read(currentUserIdProvider);
    _container.read(graphqlClientProvider);
    // The first-run start-up follows the signed-in user's client from now on; once it is
    // complete, the home page runs the launch-time remote change check and shows its prompt.
    auto startup = _container.read(appStartupProvider);
    // It waits for "hive_migrated" and looks again on every change of the migration.
    try {
        auto migration = _container.read(migrationProvider);
        std::weak_ptr<AppStartup> weakStartup = startup;
        QObject::connect(migration.get(), &MigrationModalSource::stateChanged, migration.get(),
                         [weakStartup] {
                             if (auto s = weakStartup.lock()) s->migrationChanged();
                         });
    } catch (...) {
        kl::reportError(std::current_exception());
    }
    // The standard-RGB switch is read back before anything converts a colour.
    _container.read(standardRgbColorModeProvider);
    auto pending = _container.read(pendingMutationCountProvider);
    connect(pending.get(), &PendingMutationCountNotifier::countChanged, state,
            [state, p = pending.get()] { state->setPendingMutations(p->count()); });
    installHomeShell(pending);
    auto lockout = _container.read(lockoutProvider);
    // While locked the menu button opens the unlock dialog of the page on screen; engaging
    // the lock closes an open menu.
    connect(lockout.get(), &PlaybackLockout::changed, state, [state, l = lockout.get()] {
        if (l->locked() && !state->locked() && !state->menu()->dismissed()) state->closeMenu();
        state->setLocked(l->locked());
    });
    state->setLocked(lockout->locked());
    state->setOnLockedInteraction([l = lockout.get()] { l->requestUnlock(); });
    // A settings save that fails keeps the change in memory only: the window says so, once.
    connect(&preferences(), &PreferenceStore::saveFailed, this,
            [this](const QString& why) { sayPreferencesUnsaved(why); });
    auto* nav = _navigator.get();
    installEngineStarters();
    _gate = std::make_unique<AuthGate>(_container, [this, nav] {
        // The signed-in pages go, and with them what they had opened above themselves: their
        // dialogs (a sync prompt, a conflict choice) and the overlay are not for a signed-out
        // user to answer.
        if (auto* dialogs = _rootItem ? KLDialogHost::forContext(_rootItem) : nullptr)
            for (auto* dialog : dialogs->openDialogs())
                dialog->close();
        appOverlayNotifier().clear();
        nav->clear(QStringLiteral("login"), pageUrl(QStringLiteral("login")), RouteKind::fade);
    });
    WelcomeServices services = cloudWelcomeServices(_container, _firebase);
    auto* c = &_container;
    services.migrationCheckIfNeeded = [c] { return migrationCheck(*c); };
    services.showMigrationModal = [c] { return showMigration(*c); };
    services.clearUserData = [c] { StoreHelpers::clearUserData(*c); };
    services.hasConnection = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
    services.replaceWith = [nav](const QString& route) {
        const QUrl url = pageUrl(route);
        // A page that this build does not have is not offered.
        if (url.isEmpty()) return;
        nav->replace(route, url, RouteKind::fade);
    };
    _welcome = std::make_unique<WelcomePageState>(std::move(services));
    _welcome->followNavigator(nav);
}

void Kelvora::installHomeShell(const std::shared_ptr<PendingMutationCountNotifier>& pending) {
    // The home area's view of the frame, and its ports over the cloud sync: the menu's save
    // runs the outbox upload; the home page follows the first-run start-up and the launch
    // sync (it starts the launch check once the start-up is complete).
    auto& shell = homeShell();
    auto* menu = _state->menu();
    shell.pageUrl = [](const QString& route) { return pageUrl(route); };
    shell.openMenu = [menu] { menu->forward(); };
    shell.closeMenu = [menu] { menu->reverse(); };
    shell.menuFullyOpen = [menu] { return menu->value() >= 1.0 && !menu->isAnimating(); };
    shell.menuExists = [] { return true; };
    shell.saveRunner = std::make_shared<UploadSaveRunner>(
        _container.read(mutationUploadProvider).get(), pending.get());
    shell.startupSync = std::make_shared<CloudStartupSync>(
        _container.read(appStartupProvider).get(), _container.read(launchSyncProvider).get());
}

void Kelvora::sayPreferencesUnsaved(const QString& why) {
    // Before the window is built the failure waits: run() looks at the store's status.
    if (_preferencesUnsavedSaid || !_rootItem) return;
    _preferencesUnsavedSaid = true;
    // The store's reason names the file; it stands as a sentence of its own, as the start's
    // refusals do.
    QString reason = why.trimmed();
    if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
    if (!reason.endsWith(u'.')) reason += u'.';
    KLDialogs::showInfo(_rootItem,
                        QStringLiteral("Kelvora cannot save its settings.\n\n%1\n\nChanges to the "
                                       "settings will not be kept after Kelvora closes.")
                            .arg(reason),
                        QStringLiteral("Settings Not Saved"));
}

Kelvora::~Kelvora() {
    homeShell() = HomeShell{};
    _storeHooks.reset();
    if (_navigator) _navigator->removeObserver(_tracker.get());
    if (_rootItem) delete _rootItem.data();
    if (AppNavigator::instance() == _navigator.get()) AppNavigator::setInstance(nullptr);
}

QUrl Kelvora::pageUrl(const QString& routeName) {
    static const std::pair<const char*, const char*> pages[] = {
        {"/", "Pages/Welcome/WelcomePage.qml"},
        {"login", "Pages/Authorization/AuthorizationPage.qml"},
        {"home", "Pages/Home/HomePage.qml"},
        {"new-version-info", "Pages/Promotions/VersionTwelvePage.qml"},
        {"offline-mode-help", "Pages/Help/OfflineModeHelp.qml"},
        {"help-faq", "Pages/Help/FAQHelp.qml"},
        {"feedback", "Pages/Help/FeedbackPage.qml"},
        {"products", "Pages/Product/ProductsPage.qml"},
        {"product", "Pages/Product/ProductDetails.qml"},
        {"patches", "Pages/Patch/PatchListRoute.qml"},
        {"single-patch", "Pages/Patch/SinglePatchRoute.qml"},
        {"patch-map", "Pages/Patch/PatchMapRoute.qml"},
        {"play-show", "Pages/Show/PlayShowRoute.qml"},
        {"create-show", "Pages/Show/ConfigureShowRoute.qml"},
        {"edit-show", "Pages/Show/ConfigureShowRoute.qml"},
        {"single-show", "Pages/Show/TimelineRoute.qml"},
        {"single-effects-panel", "Pages/Show/Show_Queue/ShowQueueRoute.qml"},
        {"add-show-to-panel", "Pages/Show/Show_Queue/SelectShowRoute.qml"},
        {"queue-playback-panel", "Pages/Show/Queue_Playback/QueuePlaybackRoute.qml"},
        {"single-fader-config", "Pages/Show/Queue_Playback/QueuePlaybackItemFormRoute.qml"},
        {"create-custom-override", "Pages/Show/Show_Queue/OverrideEditorRoute.qml"},
        {"create-custom-frame", "Pages/Show/Building_Block_Forms/SlidersEditorRoute.qml"},
        {"edit-sliders-frame", "Pages/Show/Building_Block_Forms/SlidersEditorRoute.qml"},
        {"create-color-frame", "Pages/Show/Building_Block_Forms/ColorEditorRoute.qml"},
        {"edit-color-frame", "Pages/Show/Building_Block_Forms/ColorEditorRoute.qml"},
        {"create-pt-frame", "Pages/Show/Building_Block_Forms/GraphEditorRoute.qml"},
        {"edit-graph-frame", "Pages/Show/Building_Block_Forms/GraphEditorRoute.qml"},
        {"edit-preset", "Pages/Show/Building_Block_Forms/PresetEditorRoute.qml"},
        {"create-animation-frame", "Pages/Show/Building_Block_Forms/AnimationFrameRoute.qml"},
        {"edit-animation-frame", "Pages/Show/Building_Block_Forms/AnimationFrameRoute.qml"},
        {"create-fade-frame", "Pages/Show/Building_Block_Forms/FadeFrameRoute.qml"},
        {"edit-fade-frame", "Pages/Show/Building_Block_Forms/FadeFrameRoute.qml"},
        {"create-sequence-frame", "Pages/Show/Building_Block_Forms/SequenceFrameRoute.qml"},
        {"edit-sequence-frame", "Pages/Show/Building_Block_Forms/SequenceFrameRoute.qml"},
        {"device-sync", "Pages/Show/DeviceSyncRoute.qml"},
        {"select-preset-category", "Pages/Show/PresetCategoryRoute.qml"},
        {"create-preset", "Pages/Show/PresetCategoryRoute.qml"},
        {"configure-fixture", "Pages/PatchConfig/ConfigureFixturePage.qml"},
        {"edit-fixture", "Pages/PatchConfig/ConfigureFixturePage.qml"},
        {"multi-fixture-edit", "Pages/PatchConfig/MultiConfigureFixturePage.qml"},
        {"rdm-patch", "Pages/PatchConfig/RdmPatchPage.qml"},
        {"edit-parent-fixture", "Pages/PatchConfig/EditParentFixturePage.qml"},
        {"patch-interaction", "Pages/Patch/Controls/PatchInteractionPage.qml"},
        {"patch-group-interaction", "Pages/Patch/Controls/PatchInteractionPage.qml"},
        {"patch-fixture-interaction", "Pages/Patch/Controls/PatchInteractionPage.qml"},
        {"new-miniconsole", "Pages/Device_Configuration/MiniconsoleNewSubPage.qml"},
        {"sync-status", "Pages/Settings/SyncStatusRoute.qml"},
        {"upload-status", "Pages/Settings/UploadStatusRoute.qml"},
        {"old-miniconsole", "Pages/Device_Configuration/MiniconsoleSubPage.qml"},
        {"user-settings", "Pages/Settings/UserSettingsRoute.qml"},
        {"playback-file-list", "Pages/Playback_Files/PlaybackFileListRoute.qml"},
        {"create-playback-file", "Pages/Playback_Files/RecordNewPlaybackFileRoute.qml"},
        {"playback-file-details", "Pages/Playback_Files/PlaybackFileDetailsRoute.qml"},
        {"dravo-recording-cards", "Pages/Playback_Files/DravoRecordingCardsRoute.qml"},
        {"configuration", "Pages/Devices/DeviceListRoute.qml"},
        {"device-configuration", "Pages/Devices/DeviceConfigRoute.qml"},
        {"universe-routing", "Pages/Devices/UniverseRoutingRoute.qml"},
        {"rdm-tools", "Pages/Devices/RdmToolsRoute.qml"},
    };
    for (const auto& [name, file] : pages) {
        if (routeName == QLatin1String(name)) {
            const QString path = QStringLiteral(":/") + QLatin1String(file);
            if (QFile::exists(path)) return QUrl(QStringLiteral("qrc") + path);
        }
    }
    return {};
}

bool Kelvora::run() {
    QQmlEngine* qml = _host ? _host->qmlEngine() : nullptr;
    QQuickWindow* window = _host ? _host->window() : nullptr;
    if (!qml || !window) return false;
    qml->rootContext()->setContextProperty(QStringLiteral("welcomePageState"), _welcome.get());
    // The first text is laid out while the root is built.
    loadApplicationFonts();
    QQmlComponent component(qml, QUrl(QStringLiteral("qrc:/Pages/Root/KelvoraRoot.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", component.errorString().toLocal8Bit().constData());
        return false;
    }
    QVariantMap initial{{QStringLiteral("frameState"), QVariant::fromValue(_state.get())},
                        {QStringLiteral("navigator"), QVariant::fromValue(_navigator.get())}};
    QObject* obj = component.createWithInitialProperties(initial, qml->rootContext());
    _rootItem = qobject_cast<QQuickItem*>(obj);
    if (!_rootItem) {
        std::fprintf(stderr, "%s\n", component.errorString().toLocal8Bit().constData());
        delete obj;
        return false;
    }
    _rootItem->setParentItem(window->contentItem());
    // The initial route "splash" names no page, so the first page opens under "/".
    _navigator->setFirstPage(QStringLiteral("splash"), pageUrl(QStringLiteral("/")));
    // A save that failed before the window was there (the start's own writes to a file that
    // cannot be written) is said now.
    if (auto& p = preferences(); p.status() == QSettings::AccessError)
        sayPreferencesUnsaved(p.errorString());

    // The gate starts the engines once the first frame is drawn.
    auto* gate = _gate.get();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, this,
        [gate, connection] {
            QObject::disconnect(*connection);
            guarded([gate] { gate->onFirstFrame(); });
        },
        Qt::QueuedConnection);
    return true;
}

namespace {
// Emptied by the host's teardown. Never destroyed itself: an exit() that skips the teardown
// (Qt's exit(1) when the X server goes away) must not delete the window's items from a static
// destructor, under a window system that is gone; the process end takes them.
std::unique_ptr<Kelvora>& appSlot() {
    static auto* k = new std::unique_ptr<Kelvora>();
    return *k;
}

// The root's and the first page's QML, loading ahead on the QML engine's loader thread (see
// runApplication). Emptied by the host's teardown, before the engine goes. Never destroyed
// itself, for the same reason as the slot above.
std::vector<std::unique_ptr<QQmlComponent>>& preloadedScreens() {
    static auto* screens = new std::vector<std::unique_ptr<QQmlComponent>>();
    return *screens;
}

// Starts loading the screens of the first frame, with every import and file under them, on
// the loader thread. Building them later finds them loaded, or waits only for what is left;
// an error shows there, as it would have without this.
void preloadFirstScreens(QQmlEngine* qml) {
    if (!qml) return;
    for (const QUrl& url : {QUrl(QStringLiteral("qrc:/Pages/Root/KelvoraRoot.qml")),
                            Kelvora::pageUrl(QStringLiteral("/"))})
        if (!url.isEmpty())
            preloadedScreens().push_back(
                std::make_unique<QQmlComponent>(qml, url, QQmlComponent::Asynchronous));
}

void uiMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    // The framework's own errors go to the console in its standard text form.
    const QString line = qFormatLogMessage(type, context, msg);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}
} // namespace

QFuture<bool> migrationCheck(ProviderContainer& container) {
    std::shared_ptr<MigrationNotifier> migration;
    try {
        migration = container.read(migrationProvider);
    } catch (...) {
        kl::reportError(std::current_exception());
        return QtFuture::makeReadyFuture(false);
    }
    auto* c = &container;
    return migration->checkIfNeeded().then([c, migration](bool needed) {
        // The start-up exists once the root object has read it; before that it starts fresh.
        if (auto startup = c->peek(appStartupProvider)) startup->migrationChanged();
        return needed;
    });
}

QFuture<void> showMigration(ProviderContainer& container) {
    std::shared_ptr<MigrationNotifier> migration = container.read(migrationProvider);
    Kelvora* app = runningApplication();
    QObject* context = app && app->rootItem() ? static_cast<QObject*>(app->rootItem())
                                              : static_cast<QObject*>(migration.get());
    // The move is local: the older data goes into the local database and its pending edits
    // into the outbox, which the upload sends once online. So the modal need not wait for the
    // internet before it starts.
    return showMigrationModal(context, migration.get(),
                              [] { return QtFuture::makeReadyFuture(true); });
}

namespace {

// The first refused cloud address of the preferences' [cloud] group, as the sentence that
// names its setting; empty when every one may carry the account's token.
QString refusedCloudAddress(const CloudOptions& o) {
    for (const auto& [key, url] :
         {std::pair{"authUrl", &o.authUrl}, std::pair{"secureTokenUrl", &o.secureTokenUrl},
          std::pair{"firestoreUrl", &o.firestoreUrl}, std::pair{"storageUrl", &o.storageUrl}}) {
        if (url->isEmpty()) continue; // the built-in https address
        const QString problem =
            cloudUrlProblem(QStringLiteral("cloud/") + QLatin1String(key), *url);
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

// Why the preferences file cannot be read, empty when it can or is not there yet (a first
// start). A folder, or a file this user may not read, at its place would otherwise start on
// the built-in cloud addresses with every setting of the user's unread, and no word of it.
QString unreadablePreferences() {
    const QString path = preferencesPath();
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (info.isDir()) return QStringLiteral("The preferences file %1 is a folder").arg(path);
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return QStringLiteral("The preferences file %1 cannot be read (%2)")
            .arg(path, probe.errorString());
    return {};
}

// Where a cloud setting is changed: the preferences file, or the file that scripts/run.sh
// --cloud-settings copied its [cloud] group from, since the next such run copies it again.
QString cloudSettingsAdvice() {
    const QString from = qEnvironmentVariable("KELVORA_CLOUD_SETTINGS");
    if (from.isEmpty())
        return QStringLiteral("Change or remove the setting in %1 and start Kelvora again.")
            .arg(preferencesPath());
    return QStringLiteral("Change or remove the setting in %1 (given with --cloud-settings, whose "
                          "[cloud] group was copied into %2) and start Kelvora again.")
        .arg(from, preferencesPath());
}

// Without its cloud the application cannot start; the window says why and what to change,
// instead of staying black with the reason in a log line only.
void showStartupError(engine::AppHost* host, const QString& why,
                      const QString& advice = cloudSettingsAdvice()) {
    Logs::error.print(why, {.name = QStringLiteral("Startup")});
    QQmlEngine* qml = host ? host->qmlEngine() : nullptr;
    QQuickWindow* window = host ? host->window() : nullptr;
    if (!qml || !window) return;
    const QString text = QStringLiteral("Kelvora cannot start.\n\n%1.\n\n%2").arg(why, advice);
    QQmlComponent component(qml, QUrl(QStringLiteral("qrc:/Pages/Root/ErrorPage.qml")));
    auto* item = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("text"), text},
         {QStringLiteral("objectName"), QStringLiteral("startupError")}},
        qml->rootContext()));
    if (!item) {
        std::fprintf(stderr, "%s\n", component.errorString().toLocal8Bit().constData());
        return;
    }
    item->setParent(window->contentItem());
    item->setParentItem(window->contentItem());
    item->setSize(window->contentItem()->size());
    QObject::connect(window->contentItem(), &QQuickItem::widthChanged, item,
                     [item, window] { item->setWidth(window->contentItem()->width()); });
    QObject::connect(window->contentItem(), &QQuickItem::heightChanged, item,
                     [item, window] { item->setHeight(window->contentItem()->height()); });
}

} // namespace

Kelvora* runningApplication() {
    return appSlot().get();
}

void runApplication(engine::AppHost* host) {
    Logs::info.print(QStringLiteral(
        "I Dev-dicate this Kelvora to all of the amazing Devs who've Dev-ed me along the Dev"));
    // For the whole run, an error that escapes any event handler of the application (a
    // queued call, a signal handler, a socket's or a timer's event) reaches the zone handler
    // instead of ending the process.
    engine::setUncaughtErrorHandler([](std::exception_ptr e) { reportError(e); });
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
            .count());
    guarded([host, started] {
        // 1. The UI binding.
        setPlatformMessenger(host->messenger());
        host->setTeardownHandler([] {
            appSlot().reset();
            preloadedScreens().clear();
            resetAppContainer();
            setPlatformMessenger(nullptr);
            engine::setUncaughtErrorHandler(nullptr);
        });
        // The dark Material theme in the application's colours, for every control and popup
        // (a popup does not take the theme of the page it opens from).
        KLThemes::applyMaterialStyle();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // One face for every text, the style's controls and dialogs included. Its files load
        // on a thread of their own while the registrations, the cloud app's set-up and the
        // window's first empty frame go on here; the root object waits for them.
        startLoadingApplicationFonts();
        setApplicationFontFamily();
        runQmlRegistrations();

        // 2. The cloud app; the rest of the body waits for it. A preferences file that cannot
        // be read, or an address the https rule refuses, stops the start here, with the file
        // or the setting named in the window. The unread file is left as it is.
        if (const QString unread = unreadablePreferences(); !unread.isEmpty())
            return showStartupError(host, unread,
                                    QStringLiteral("Move it away, or make it a file you can "
                                                   "read, and start Kelvora again."));
        const CloudOptions cloud = CloudOptions::fromSettings();
        if (const QString refused = refusedCloudAddress(cloud); !refused.isEmpty())
            return showStartupError(host, refused);
        // While the cloud app is set up and the state is built here, the loader thread loads
        // the QML of the first frame: building the root then waits only for what is left.
        preloadFirstScreens(host->qmlEngine());
        auto init = invokePlatform(pluginChannel(QStringLiteral("firebase_core")),
                                   QStringLiteral("initializeApp"), cloud.toMap());
        init.then(host->messenger(),
                  [host, started](const QVariant&) {
                      guarded([host, started] {
                          // 3. From here on no log line is written.
                          Logs::setMinVerbosity(LogLevel::none);
                          // 4. UI framework errors to the console.
                          qInstallMessageHandler(uiMessageHandler);
                          // 5. The exit handler; it closes the local database last.
                          databaseCloseOnExit() = [] {
                              auto& cache = SqlCache::instance();
                              if (!cache.initialized())
                                  throw std::runtime_error("no database was opened");
                              return cache.db().close();
                          };
                          host->setExitRequestHandler([](std::function<void(bool)> respond) {
                              auto done = runExitSequence();
                              auto* w = new QFutureWatcher<void>();
                              QObject::connect(w, &QFutureWatcherBase::finished, w, [w, respond] {
                                  w->deleteLater();
                                  respond(true);
                              });
                              w->setFuture(done);
                          });
                          // 6. The root object.
                          appSlot() = std::make_unique<Kelvora>(host, appContainer());
                          if (!appSlot()->run())
                              throw std::runtime_error(
                                  "the application's screens could not be loaded");
                          // 7. Download temporaries that a killed run left beside the
                          // recordings; any this run starts are newer than its start.
                          runOnPool<void>([started] {
                              removeStaleDownloads(recordingDocumentsFolder(), started);
                          });
                      });
                  })
            .onFailed(host->messenger(), [host](const std::exception& e) {
                reportError(std::make_exception_ptr(std::runtime_error(e.what())));
                showStartupError(host, QStringLiteral("The cloud could not be set up: ") +
                                           QString::fromUtf8(e.what()));
            });
    });
}

} // namespace kl
