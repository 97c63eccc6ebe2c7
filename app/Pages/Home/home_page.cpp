#include "Pages/Home/home_page.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/page_tracker.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Home/home_texts.h"
#include "Pages/Home/news_query.h"
#include "Providers/core/state_container.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/snapshots/patch_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"
#include "Providers/snapshots/show_snapshot_provider.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace kl {

namespace {
const LogArgs homeLog{.name = QStringLiteral("HomePage")};

void setPref(const QString& key, const QVariant& value) {
    kl::preferences().setValue(key, value);
    kl::preferences().sync();
}

bool newestFirst(const HomePreview& a, const HomePreview& b) {
    const DateTime zero = DateTime::utc(0);
    return b.updatedOn.value_or(zero) < a.updatedOn.value_or(zero);
}
} // namespace

HomePageState::HomePageState(HomeServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

HomePageState::HomePageState(QObject* parent) : HomePageState(defaultHomeServices(), parent) {}

HomePageState::~HomePageState() = default;

bool HomePageState::hasCards() const {
    const auto& p = _prefs;
    return p.showPatches || p.showPanels || p.showShows || p.showDeviceConfig ||
           p.showVersionInfo || p.showDevMessage || p.showSpecificPatch || p.showSpecificPanel ||
           p.showSpecificShow;
}

bool HomePageState::settingsAvailable() const {
    return _s.routeExists && _s.routeExists(QStringLiteral("user-settings"));
}

void HomePageState::setSize(double width, double height) {
    const bool w = width > height;
    if (w == _wide) return;
    _wide = w;
    emit changed();
}

// ---- cards ----

QString unavailableReason(const QString& kind) {
    if (kind == QLatin1String("device"))
        return QStringLiteral("Device configuration is not available in this version yet.");
    if (kind == QLatin1String("panel"))
        return QStringLiteral("Cue panels are not available in this version yet.");
    if (kind == QLatin1String("show"))
        return QStringLiteral("Shows are not available in this version yet.");
    return QStringLiteral("Not available in this version yet.");
}

QVariantMap HomePageState::card(const QString& kind, const HomePreview* item, double weight) const {
    QVariantMap c{{QStringLiteral("kind"), kind}, {QStringLiteral("weight"), weight}};
    auto set = [&c](const char* k, const QVariant& v) { c.insert(QLatin1String(k), v); };
    QString route;
    if (kind == QLatin1String("patch") || kind == QLatin1String("lastPatch")) {
        route = QStringLiteral("single-patch");
        set("heading", QStringLiteral("Patch"));
        set("tooltip", QStringLiteral("Go to patch."));
        if (kind == QLatin1String("lastPatch")) {
            set("title", QStringLiteral("Last Patch"));
            set("subtitle", item->name);
        } else {
            set("title", item->name);
            set("subtitle", QStringLiteral("%1 fixtures").arg(item->fixtureCount));
        }
        set("argName", QStringLiteral("patchId"));
    } else if (kind == QLatin1String("seeAll") || kind == QLatin1String("startHere")) {
        route = QStringLiteral("patches");
        set("heading", QStringLiteral("Patch"));
        set("tooltip", QStringLiteral("Go to patch."));
        set("icon", QStringLiteral("+"));
        set("title", kind == QLatin1String("seeAll") ? QStringLiteral("See All")
                                                     : QStringLiteral("Start Here!"));
    } else if (kind == QLatin1String("panel")) {
        route = QStringLiteral("queue-playback-panel");
        set("heading", QStringLiteral("Cue Panel"));
        set("title", item->name);
        set("subtitle", QStringLiteral("Last Panel"));
        set("tooltip", QStringLiteral("Cue Playback"));
        set("argName", QStringLiteral("panelId"));
    } else if (kind == QLatin1String("show")) {
        route = QStringLiteral("single-show");
        set("heading", QStringLiteral("Show"));
        set("title", item->name);
        set("subtitle", QStringLiteral("Last Show"));
        set("tooltip", QStringLiteral("Show"));
        set("argName", QStringLiteral("showId"));
        // Until the timeline page exists, the card plays the show.
        const auto exists = [this](const QString& r) {
            return _s.routeExists && _s.routeExists(r);
        };
        if (!exists(route) && exists(QStringLiteral("play-show"))) {
            route = QStringLiteral("play-show");
            set("argName", QStringLiteral("show"));
            set("argValue",
                QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qint64>(item->id)},
                            {QStringLiteral("name"), item->name}});
        }
    } else if (kind == QLatin1String("device")) {
        route = QStringLiteral("configuration");
        set("heading", QString());
        set("title", QStringLiteral("Device Config"));
        set("subtitle", QStringLiteral("Set up your Dravo"));
        set("tooltip", QStringLiteral("Configuration"));
    } else if (kind == QLatin1String("whatsNew")) {
        route = QStringLiteral("new-version-info");
        set("heading", QString());
        set("title", QStringLiteral("Version 11 is Here!"));
        set("subtitle", QStringLiteral("Timecode, a new Show Player, and more..."));
        set("tooltip", QStringLiteral("New Update Info"));
    } else if (kind == QLatin1String("offline")) {
        route = QStringLiteral("offline-mode-help");
        set("heading", QString());
        set("title", QStringLiteral("Kelvora is in Offline Mode"));
        set("icon", QStringLiteral("i"));
        set("tooltip", QStringLiteral("Offline"));
    } else if (kind == QLatin1String("loading")) {
        set("heading", QStringLiteral("Patch"));
    }
    if (item) set("itemId", QVariant::fromValue<qint64>(item->id));
    set("route", route);
    const bool exists = !route.isEmpty() && _s.routeExists && _s.routeExists(route);
    set("enabled", exists);
    // A card whose page this version lacks says so, dimmed, instead of ignoring taps.
    if (!route.isEmpty() && !exists) set("reason", unavailableReason(kind));
    return c;
}

QVariantList HomePageState::patchBlock() const {
    QVariantList out;
    if (!_prefs.showPatches && !_prefs.showSpecificPatch) return out;
    HomePreviews p = _s.patches ? _s.patches() : HomePreviews{};
    if (p.failed) return {card(QStringLiteral("startHere"), nullptr)};
    if (p.loading) return {card(QStringLiteral("loading"), nullptr)};
    auto items = p.items;
    std::stable_sort(items.begin(), items.end(), newestFirst);
    const HomePreview* first = items.empty() ? nullptr : &items.front();
    if (_prefs.showSpecificPatch)
        for (const auto& i : items)
            if (i.id == *_prefs.showSpecificPatch) first = &i;
    if (_wide && _prefs.showPatches) {
        if (first) out << card(QStringLiteral("patch"), first);
        if (items.size() >= 2) out << card(QStringLiteral("patch"), &items[1]);
        if (items.size() >= 3) out << card(QStringLiteral("patch"), &items[2]);
        out << card(items.empty() ? QStringLiteral("startHere") : QStringLiteral("seeAll"),
                    nullptr);
        return out;
    }
    if (!first) {
        QVariantMap c = card(QStringLiteral("seeAll"), nullptr);
        c.insert(QStringLiteral("lowered"), 28);
        return {c};
    }
    return {card(_prefs.showSpecificPatch ? QStringLiteral("patch") : QStringLiteral("lastPatch"),
                 first)};
}

QVariantList HomePageState::panelOrShowCards(const QString& kind, bool latest, bool specific,
                                             std::optional<int> specificId) const {
    QVariantList out;
    const HomePreviews p = kind == QLatin1String("panel")
                               ? (_s.panels ? _s.panels() : HomePreviews{})
                               : (_s.shows ? _s.shows() : HomePreviews{});
    // While loading or after a failure the list counts as empty.
    if (p.loading || p.failed) return out;
    if (latest) {
        std::vector<HomePreview> rest;
        for (const auto& i : p.items)
            if (!specificId || i.id != *specificId) rest.push_back(i);
        if (!rest.empty()) {
            std::stable_sort(rest.begin(), rest.end(), newestFirst);
            out << card(kind, &rest.front());
        }
    }
    if (specific && specificId)
        for (const auto& i : p.items)
            if (i.id == *specificId) {
                out << card(kind, &i);
                break;
            }
    return out;
}

QVariantList HomePageState::secondBlock() const {
    QVariantList out;
    if (_wide) {
        out << panelOrShowCards(QStringLiteral("panel"), _prefs.showPanels, true,
                                _prefs.showSpecificPanel);
        if (_prefs.showDeviceConfig) out << card(QStringLiteral("device"), nullptr);
        if (!_online) out << card(QStringLiteral("offline"), nullptr, 2);
        return out;
    }
    if (_prefs.showDeviceConfig) out << card(QStringLiteral("device"), nullptr);
    out << panelOrShowCards(QStringLiteral("panel"), _prefs.showPanels, true,
                            _prefs.showSpecificPanel);
    return out;
}

QVariantList HomePageState::thirdBlock() const {
    QVariantList out;
    out << panelOrShowCards(QStringLiteral("show"), _prefs.showShows, true,
                            _prefs.showSpecificShow);
    if (_prefs.showVersionInfo) out << card(QStringLiteral("whatsNew"), nullptr);
    if (!_wide && !_online) out << card(QStringLiteral("offline"), nullptr);
    return out;
}

void HomePageState::openCard(const QVariantMap& c) {
    const QString route = c.value(QStringLiteral("route")).toString();
    if (route.isEmpty() || !_s.push || !_s.routeExists || !_s.routeExists(route)) return;
    QVariantMap props;
    const QString arg = c.value(QStringLiteral("argName")).toString();
    if (!arg.isEmpty())
        props.insert(arg, c.contains(QStringLiteral("argValue"))
                              ? c.value(QStringLiteral("argValue"))
                              : c.value(QStringLiteral("itemId")));
    const bool slideUp = route == QLatin1String("new-version-info");
    const bool slideLeft = route == QLatin1String("play-show");
    _s.push(route,
            slideUp     ? AppNavigator::SlideUp
            : slideLeft ? AppNavigator::SlideLeft
                        : AppNavigator::Swipeable,
            props);
}

void HomePageState::openSettings() {
    if (!settingsAvailable() || !_s.push) return;
    _s.push(QStringLiteral("user-settings"), AppNavigator::Swipeable, {});
}

// ---- the card choice ----

void HomePageState::setPrefs(const HomepagePreferences& p) {
    if (p == _prefs) return;
    _prefs = p;
    emit changed();
}

void HomePageState::loadPreferences() {
    auto& store = kl::preferences();
    store.sync(); // the settings page writes the same key
    if (!store.contains(prefsKey)) {
        const auto d = HomepagePreferences::defaultPreferences();
        setPref(prefsKey, d.preferencesToJsonString());
        setPrefs(d);
        return;
    }
    const QVariant v = store.value(prefsKey);
    const QString text =
        v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
    try {
        setPrefs(HomepagePreferences::preferencesFromJson(text));
    } catch (const std::exception& e) {
        // An unreadable record would leave the page empty for good: take the default
        // record and store it over the damaged text.
        Logs::warn.print("Unreadable home card choice, using the default",
                         {.error = QString::fromUtf8(e.what()), .name = homeLog.name});
        const auto d = HomepagePreferences::defaultPreferences();
        setPref(prefsKey, d.preferencesToJsonString());
        setPrefs(d);
    }
}

void HomePageState::closeNews() {
    if (!_prefs.showDevMessage) return;
    _prefs.showDevMessage = false;
    emit changed();
    setPref(prefsKey, _prefs.preferencesToJsonString());
}

// ---- start-up ----

void HomePageState::start() {
    if (_started) return;
    _started = true;
    QPointer<HomePageState> self(this);
    if (_s.watchConnection)
        _s.watchConnection(this, [self](bool online) {
            if (self) self->connectionEvent(online);
        });
    _online = _s.isOnline ? _s.isOnline() : false;
    if (_s.watchPreviews)
        _s.watchPreviews(this, [self] {
            if (self) emit self->changed();
        });
    _sync = _s.startupSync ? _s.startupSync() : nullptr;
    if (_sync) {
        connect(_sync, &StartupSync::startupChanged, this, &HomePageState::onStartup);
        connect(_sync, &StartupSync::launchChanged, this, &HomePageState::onLaunchSync);
    }
    _engineError = _s.engineError ? _s.engineError() : nullptr;
    if (_engineError)
        connect(_engineError, &ArtnetEngineError::changed, this, &HomePageState::onEngineError);
    // Coming back to this page from the settings page reloads the card choice.
    connect(&appCurrentPage(), &AppCurrentPage::valueChanged, this, [this](const QString& page) {
        if (page == QLatin1String("home") && _lastPage == QLatin1String("user-settings"))
            loadPreferences();
        _lastPage = page;
    });
    emit changed();
    if (_sync) onStartup(); // the current value at once
    // The engine starts after the first frame, so its first error may come before this page
    // listens: an error already standing is shown as one that comes later would be, and the
    // same network gives the same dialog whichever came first.
    if (_engineError) onEngineError();
    loadPreferences();
    checkOnboarding();
}

void HomePageState::connectionEvent(bool online) {
    const bool cameOnline = online && !_online;
    _online = online;
    emit changed();
    if (cameOnline) initOnline();
}

void HomePageState::checkOnboarding() {
    if (!kl::preferences().value(QStringLiteral("is_new_signup"), false).toBool()) return;
    setPref(QStringLiteral("is_new_signup"), false);
    QTimer::singleShot(0, this, [this] { emit onboardingRequested(); });
}

void HomePageState::initOnline() {
    checkDevMessage();
}

void HomePageState::checkDevMessage() {
    if (!_s.devMessage) return;
    _guard.on(_s.devMessage())
        .then([this](const std::optional<QString>& text) {
            if (!text) return;
            _news = kl::newsText(*text);
            emit changed();
        })
        .onFailed([](const std::exception& e) {
            Logs::error.print("Error loading dev message",
                              {.error = QString::fromUtf8(e.what()), .name = homeLog.name});
        });
}

void HomePageState::onStartup() {
    if (!_sync) return;
    switch (_sync->startupStatus()) {
    case StartupStatus::complete:
        if (_startupHandled) return;
        _startupHandled = true;
        emit changed();
        initOnline();
        whatsNewCheck();
        _sync->runLaunchCheck();
        return;
    case StartupStatus::failed:
        if (_s.isOnline && _s.isOnline())
            toast(syncFailedToast, {.color = KLColors::red});
        else
            Logs::info.print(
                "Suppressing sync-failure toast while offline: " + _sync->startupError(), homeLog);
        return;
    default:
        return;
    }
}

void HomePageState::whatsNewCheck() {
    if (kl::preferences().value(QStringLiteral("ver_12_info_shown"), false).toBool()) return;
    if (!_s.push || !_s.routeExists || !_s.routeExists(QStringLiteral("new-version-info"))) return;
    _s.push(QStringLiteral("new-version-info"), AppNavigator::SlideUp, {});
    setPref(QStringLiteral("ver_12_info_shown"), true);
}

// ---- the launch-time sync ----

void HomePageState::onLaunchSync(LaunchPromptStatus previous) {
    if (!_sync || _sync->launchStatus() != LaunchPromptStatus::promptReady ||
        previous == LaunchPromptStatus::promptReady)
        return;
    const auto report = _sync->launchReport();
    if (!report) return;
    // A prompt that comes while another page covers this one is dropped for this launch.
    if (_s.homeOnTop && !_s.homeOnTop()) {
        _sync->dismissPrompt();
        return;
    }
    showLaunchSyncPrompt(*report);
}

void HomePageState::showLaunchSyncPrompt(const SyncReport& report) {
    QPointer<HomePageState> self(this);
    KLDialogs::showActionDialog(_dialogContext, QStringLiteral("Sync"), KLColors::darkBlue,
                                launchSyncMessage(report), QStringLiteral("Sync Available"),
                                {.action =
                                     [self] {
                                         if (self) self->handleSyncAccepted();
                                     },
                                 .onCancel =
                                     [self] {
                                         if (self && self->_sync) self->_sync->dismissPrompt();
                                     }});
}

void HomePageState::handleSyncAccepted() {
    if (!_sync) return;
    const auto report = _sync->launchReport();
    if (!report) return;
    if (report->conflicts.empty()) {
        runSync(std::nullopt);
        return;
    }
    // After this dialog has closed.
    QTimer::singleShot(0, this, [this, r = *report] { showConflictDialog(r); });
}

void HomePageState::showConflictDialog(const SyncReport& report) {
    QPointer<HomePageState> self(this);
    KLDialogs::showMultipleActionDialog(_dialogContext,
                                        {[self] {
                                             if (self) self->runSync(ConflictChoice::keepLocal);
                                         },
                                         [self] {
                                             if (self) self->runSync(ConflictChoice::keepRemote);
                                         }},
                                        KLColors::darkBlue, conflictMessage(report.conflicts),
                                        [self] {
                                            if (self && self->_sync) self->_sync->dismissPrompt();
                                        });
}

void HomePageState::runSync(std::optional<ConflictChoice> choice) {
    QPointer<HomePageState> self(this);
    QTimer::singleShot(0, this, [self, choice] {
        if (!self || !self->_sync) return;
        QPointer<KLDialogController> progress = KLDialogs::showLoading(
            self->_dialogContext, KLColors::darkBlue,
            QStringLiteral("Saving local changes, then downloading updates\u2026"),
            QStringLiteral("Syncing"));
        QPointer<StartupSync> sync = self->_sync;
        auto finish = [progress, sync](bool ok) {
            if (progress) progress->close();
            if (ok) {
                toast(QStringLiteral("Sync complete."), {.color = KLColors::darkBlue});
                return;
            }
            QString error = sync ? sync->launchError() : QString();
            if (error.isEmpty()) error = QStringLiteral("Sync failed. Try again from the menu.");
            toast(error, {.color = KLColors::red});
        };
        // The result goes to the dialog and the toasts taken above, not to this page: a page
        // closed while the sync runs (the session ended, the stack was replaced) must still
        // take down the progress dialog, which nothing else can close.
        self->_sync->syncNow(choice)
            .then(QCoreApplication::instance(), finish)
            .onFailed(QCoreApplication::instance(), [finish] { finish(false); });
    });
}

// ---- the Art-Net engine's errors ----

void HomePageState::onEngineError() {
    if (!_engineError) return;
    const auto text = _engineError->state();
    if (!text) return;
    QFuture<bool> silenced =
        _s.notificationsSilenced ? _s.notificationsSilenced() : QtFuture::makeReadyFuture(false);
    _guard.on(silenced).then([this, t = *text](bool quiet) {
        if (quiet) {
            Logs::info.print("Art-Net error dialog silenced by user setting: " + t, homeLog);
            return;
        }
        showEngineError(t);
    });
}

void HomePageState::showEngineError(const QString& text) {
    if (_engineErrorDialog && _engineErrorDialog->isOpen()) return;
    auto restart = _s.restartEngine;
    _engineErrorDialog = KLDialogs::showActionDialog(_dialogContext, QStringLiteral("Retry"),
                                                     KLColors::blackBackground, text,
                                                     QStringLiteral("Art-Net Error"),
                                                     {.action =
                                                          [restart] {
                                                              if (restart) restart();
                                                          },
                                                      .closeLabel = QStringLiteral("OK")});
}

// ---- the application's services ----

namespace {
template <class Snap>
HomePreviews previewsOf(const std::shared_ptr<SnapshotStream<std::vector<Snap>>>& s,
                        const std::function<int(const Snap&)>& count) {
    HomePreviews p;
    if (!s) {
        p.loading = false;
        p.failed = true;
        return p;
    }
    if (s->hasError() && !s->value()) {
        p.loading = false;
        p.failed = true;
        return p;
    }
    if (!s->value()) return p;
    p.loading = false;
    for (const auto& snap : *s->value())
        p.items.push_back({snap.localId, snap.name, count(snap), snap.updatedOn});
    return p;
}

// The three streams, read once per home page and let go with it.
struct PreviewStreams {
    std::shared_ptr<SnapshotStream<std::vector<PatchSnapshot>>> patches;
    std::shared_ptr<SnapshotStream<std::vector<ShowSnapshot>>> shows;
    std::shared_ptr<SnapshotStream<std::vector<QueuePlaybackPanelSnapshot>>> panels;
    std::shared_ptr<FixtureCountsStream> fixtureCounts;
    bool opened = false;
    void open() {
        if (opened) return;
        opened = true;
        auto& c = appContainer();
        try {
            patches = c.read(patchSnapshotStreamProvider);
            shows = c.read(showSnapshotStreamProvider);
            panels = c.read(queuePlaybackPanelSnapshotStreamProvider);
            fixtureCounts = c.read(patchFixtureCountsProvider);
        } catch (const std::exception& e) {
            // No local database yet: the cards show what a failed load shows.
            Logs::warn.print("Home previews unavailable",
                             {.error = QString::fromUtf8(e.what()), .name = homeLog.name});
        }
    }
};
} // namespace

HomeServices defaultHomeServices() {
    HomeServices s;
    auto streams = std::make_shared<PreviewStreams>();
    s.patches = [streams] {
        streams->open();
        // The fixtures a patch holds are the rows that point at it, counted by the store.
        const auto* counts = streams->fixtureCounts && streams->fixtureCounts->value()
                                 ? &*streams->fixtureCounts->value()
                                 : nullptr;
        return previewsOf<PatchSnapshot>(streams->patches, [counts](const PatchSnapshot& p) {
            if (!counts) return 0;
            const auto it = counts->find(p.localId);
            return it == counts->end() ? 0 : it->second;
        });
    };
    s.shows = [streams] {
        streams->open();
        return previewsOf<ShowSnapshot>(streams->shows, [](const ShowSnapshot&) { return 0; });
    };
    s.panels = [streams] {
        streams->open();
        return previewsOf<QueuePlaybackPanelSnapshot>(
            streams->panels, [](const QueuePlaybackPanelSnapshot&) { return 0; });
    };
    s.watchPreviews = [streams](QObject* context, std::function<void()> onChange) {
        streams->open();
        for (SnapshotStreamNotifier* n :
             {static_cast<SnapshotStreamNotifier*>(streams->patches.get()),
              static_cast<SnapshotStreamNotifier*>(streams->shows.get()),
              static_cast<SnapshotStreamNotifier*>(streams->panels.get()),
              static_cast<SnapshotStreamNotifier*>(streams->fixtureCounts.get())})
            if (n) QObject::connect(n, &SnapshotStreamNotifier::changed, context, onChange);
    };
    s.isOnline = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
    s.watchConnection = [](QObject* context, std::function<void(bool)> onChange) {
        QObject::connect(&ConnectionStatusSingleton::instance(),
                         &ConnectionStatusSingleton::connectionChanged, context, onChange);
    };
    s.devMessage = [] {
        auto db = appContainer().read(databaseControllerInstanceProvider);
        if (!db) return QtFuture::makeReadyFuture(std::optional<QString>());
        return getDevMessage(*db);
    };
    s.engineError = [] { return appContainer().read(artnetEngineErrorProvider).get(); };
    s.restartEngine = [] { appContainer().read(artnetEngineProvider)->restartFromUser(); };
    s.notificationsSilenced = [] { return networkNotificationsSilenced(); };
    s.startupSync = [] { return &startupSync(); };
    s.push = [](const QString& route, int kind, const QVariantMap& props) {
        const QUrl url = routePage(route);
        if (url.isEmpty() || !AppNavigator::instance()) return;
        AppNavigator::instance()->push(route, url, kind, props);
    };
    s.routeExists = [](const QString& route) { return !routePage(route).isEmpty(); };
    s.homeOnTop = [] {
        return !AppNavigator::instance() ||
               AppNavigator::instance()->currentName() == QLatin1String("home");
    };
    return s;
}

} // namespace kl
