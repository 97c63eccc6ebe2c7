/*
 * Holds the main menu's state and carries out its actions through the functions in
 * MainMenuServices. start() wires up the save runner, the connection and the startup sync; their
 * events then update the fields that the QML properties read. Two signals split the redraws:
 * changed covers the entries and the connection, progressChanged the save block. MenuItemKeys is
 * separate and turns registered items into scene rectangles for the tour.
 */
#include "Pages/Menu/main_menu.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/toast.h"
#include "Pages/Home/home_texts.h"
#include "Providers/core/state_container.h"
#include "Providers/network/dmx_output_provider.h"

#include <algorithm>

namespace kl {

MainMenuState::MainMenuState(MainMenuServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {}

MainMenuState::MainMenuState(QObject* parent) : MainMenuState(defaultMainMenuServices(), parent) {}

void MainMenuState::setCurrentRoute(const QString& r) {
    if (r == _currentRoute) return;
    _currentRoute = r;
    emit changed();
}

namespace {
QVariantMap entry(const QString& title, const QString& icon, const QString& route,
                  const QString& key, bool underlined, bool enabled = true) {
    return {{QStringLiteral("title"), title},           {QStringLiteral("icon"), icon},
            {QStringLiteral("route"), route},           {QStringLiteral("key"), key},
            {QStringLiteral("underlined"), underlined}, {QStringLiteral("enabled"), enabled}};
}
} // namespace

// Rebuilt on each read from the current route, the last patch and the connection, so whatever
// alters one of these must emit changed for QML to read it again. The order of the blocks is the
// order on screen.
QVariantList MainMenuState::entries() const {
    auto exists = [this](const char* r) {
        return _s.routeExists && _s.routeExists(QString::fromLatin1(r));
    };
    auto on = [this](const char* r) { return _currentRoute == QLatin1String(r); };
    QVariantList out;
    out << entry(QStringLiteral("Home"), QStringLiteral("home"), QStringLiteral("home"), {},
                 on("home"));
    // Without a last patch the entry stays in place but disabled, under a general title, so the
    // entries below it do not move when a patch is found.
    if (exists("single-patch"))
        out << entry(_lastPatch ? _lastPatch->name : QStringLiteral("Last Patch"),
                     QStringLiteral("back"), QStringLiteral("single-patch"), {}, on("single-patch"),
                     _lastPatch.has_value());
    if (exists("patches"))
        out << entry(QStringLiteral("Patches & Shows"), QStringLiteral("bulb"),
                     QStringLiteral("patches"), QStringLiteral("patches-and-shows"), on("patches"));
    if (exists("configuration"))
        out << entry(QStringLiteral("Configure"), QStringLiteral("wrench"),
                     QStringLiteral("configuration"), QStringLiteral("configure"),
                     on("configuration"));
    // Until the node pages exist, the legacy node's recording cards have an entry of their own.
    if (!exists("configuration") && exists("dravo-recording-cards"))
        out << entry(QStringLiteral("Dravo Recordings"), QStringLiteral("wrench"),
                     QStringLiteral("dravo-recording-cards"), {}, on("dravo-recording-cards"));
    if (_online && exists("products"))
        out << entry(QStringLiteral("Products"), QStringLiteral("box"), QStringLiteral("products"),
                     QStringLiteral("products"), on("products"));
    if (!_online && exists("offline-mode-help"))
        out << entry(QStringLiteral("Kelvora is in offline mode"), QStringLiteral("offline"),
                     QStringLiteral("offline-mode-help"), {}, false);
    return out;
}

QVariantList MainMenuState::settingsRow() const {
    QVariantList out;
    const std::pair<const char*, const char*> buttons[] = {
        {"settings", "user-settings"}, {"help", "help-faq"}, {"warning", "feedback"}};
    for (const auto& [icon, route] : buttons)
        if (_s.routeExists && _s.routeExists(QString::fromLatin1(route)))
            out << QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                               {QStringLiteral("route"), QString::fromLatin1(route)}};
    return out;
}

// Depends on _online as well as on the runner, but notifies through progressChanged; a change of
// connection therefore has to publish progress too.
bool MainMenuState::saveBlockVisible() const {
    return _online && _runner && _runner->pendingCount() >= 1;
}

bool MainMenuState::saving() const {
    return _runner && _runner->running();
}

QString MainMenuState::savingText() const {
    if (!_runner) return {};
    return QStringLiteral("Saving... (%1/%2)").arg(_runner->processed()).arg(_runner->total());
}

// A total below 1 gives 0 and avoids a division by zero. The cast keeps the fraction: 3 of 4 rows
// give 0.75, where integers would give 0.
double MainMenuState::progress() const {
    if (!_runner || _runner->total() < 1) return 0;
    return double(_runner->processed()) / _runner->total();
}

// Only the first call has an effect, so signals are not connected twice. Each service may be
// unset: without isOnline the menu counts as online, and without a runner there is no save block.
void MainMenuState::start() {
    if (_started) return;
    _started = true;
    _runner = _s.saveRunner ? _s.saveRunner() : nullptr;
    if (_runner) connect(_runner, &SaveRunner::changed, this, &MainMenuState::onRunnerChanged);
    checkPatchId();
    // The callback goes to a service outside this object, so it holds a QPointer and does nothing
    // once the menu state is gone.
    QPointer<MainMenuState> self(this);
    if (_s.watchConnection)
        _s.watchConnection(this, [self](bool online) {
            if (self) self->connectionEvent(online);
        });
    _online = _s.isOnline ? _s.isOnline() : true;
    _sync = _s.startupSync ? _s.startupSync() : nullptr;
    if (_sync) {
        connect(_sync, &StartupSync::startupChanged, this, &MainMenuState::onStartup);
        // The sync may have completed before the connection was made, and then no further signal
        // need come; this call picks up that state.
        onStartup();
    }
    emit changed();
    publishProgress();
}

void MainMenuState::onRunnerChanged() {
    // A run that starts or ends shows at once; the rows in between at most once a frame, and
    // the last of a burst a frame later at the latest.
    if (saving() != _publishedSaving) {
        publishProgress();
        return;
    }
    // A waiting timer already covers this change, since publishing makes QML read the runner's
    // values at that moment, not those from when the timer was set.
    if (_progressTimer.active()) return;
    const Monotonic now = clock().monotonic();
    // The first change counts as a full interval old and is published at once. Later, a change 5
    // ms after the last publish waits about 11.7 ms, the rest of the 16.667 ms interval.
    const auto since = _lastProgress ? now - *_lastProgress : kProgressInterval;
    if (since >= kProgressInterval) {
        publishProgress();
        return;
    }
    _progressTimer =
        clock().singleShot(std::chrono::duration_cast<Micros>(kProgressInterval - since),
                           [this] { publishProgress(); });
}

// Cancelling the timer first keeps an immediate publish from being followed by the delayed one it
// replaces. _publishedSaving records what was last shown, which is how onRunnerChanged recognises
// a start or an end.
void MainMenuState::publishProgress() {
    _progressTimer.cancel();
    _lastProgress = clock().monotonic();
    _publishedSaving = saving();
    emit progressChanged();
}

void MainMenuState::onStartup() {
    // _startupSeen lets only the first completion through, and it must be set before the call
    // because checkPatchId refuses to look anything up without it.
    if (_sync && _sync->startupStatus() == StartupStatus::complete && !_startupSeen) {
        _startupSeen = true;
        checkPatchId();
    }
}

void MainMenuState::connectionEvent(bool online) {
    if (online == _online) return;
    _online = online;
    emit changed();
    publishProgress();
}

void MainMenuState::menuOpening() {
    if (_patchCheckPending) return;
    _patchCheckPending = true;
    checkPatchId();
}

// Finds the preview whose id matches the stored preference. When the lookup cannot run, the
// previous _lastPatch stays; when it runs and the id is not among the items, _lastPatch is cleared
// and the menu entry becomes disabled.
void MainMenuState::checkPatchId() {
    const QVariant stored = preferences().value(QStringLiteral("last-patch-id"));
    bool ok = false;
    const int id = stored.toInt(&ok);
    // A lookup that cannot run yet lets the next opening try again.
    if (!stored.isValid() || !ok || !_startupSeen || !_s.patches) {
        _patchCheckPending = false;
        return;
    }
    const HomePreviews p = _s.patches();
    std::optional<HomePreview> found;
    for (const auto& i : p.items)
        if (i.id == id) {
            found = i;
            break;
        }
    // Only the id and name count as a difference. Patch 7 renamed from "A" to "B" emits changed,
    // while other altered fields are stored quietly. The first test makes sure _lastPatch has a
    // value before it is read.
    const bool differs =
        found.has_value() != _lastPatch.has_value() ||
        (found && (found->id != _lastPatch->id || found->name != _lastPatch->name));
    _lastPatch = found;
    _patchCheckPending = false;
    if (differs) emit changed();
}

// The order of the checks decides what happens to the menu: choosing the offline help while it is
// open, or the last patch when there is none, leaves the menu open. Any other current route just
// closes it. Otherwise the stack is popped to its first page before the push, so pages chosen from
// the menu do not pile up.
void MainMenuState::openEntry(const QString& route) {
    if (route == QLatin1String("offline-mode-help") && _currentRoute == route) return;
    if (route == QLatin1String("single-patch") && !_lastPatch) return;
    if (_s.closeMenu) _s.closeMenu();
    if (_currentRoute == route) return;
    if (_s.popToFirst) _s.popToFirst();
    if (route == QLatin1String("home")) return;
    if (!_s.push || !_s.routeExists || !_s.routeExists(route)) return;
    QVariantMap props;
    if (route == QLatin1String("single-patch"))
        props.insert(QStringLiteral("patchId"), QVariant::fromValue<qint64>(_lastPatch->id));
    _s.push(route, AppNavigator::Swipeable, props);
}

void MainMenuState::blackout() {
    if (_s.blackoutAll) _s.blackoutAll();
}

// Does nothing while a run is going, so a second tap cannot start another upload.
void MainMenuState::save() {
    if (!_runner || _runner->running()) return;
    _guard.on(_runner->uploadAll())
        .then([this](const SaveRunResult& r) {
            if (_s.closeMenu) _s.closeMenu();
            if (const auto t = saveRunToast(r)) toast(t->text, {.color = t->color});
        })
        .onFailed([this](const std::exception&) {
            if (_s.closeMenu) _s.closeMenu();
            // The text "failed" is never shown; it only makes the error list non-empty, so that
            // saveRunToast returns a toast and t can be read without a test.
            const auto t = saveRunToast(SaveRunResult{.errors = {QStringLiteral("failed")}});
            toast(t->text, {.color = t->color});
        });
}

MainMenuServices defaultMainMenuServices() {
    MainMenuServices s;
    // The shell's function is looked up at each call, so one that is set after these services were
    // built is still used.
    s.closeMenu = [] {
        if (homeShell().closeMenu) homeShell().closeMenu();
    };
    s.blackoutAll = [] { appContainer().read(dmxOutputProvider)->blackoutAll(); };
    s.saveRunner = [] { return &saveRunner(); };
    s.startupSync = [] { return &startupSync(); };
    const HomeServices home = defaultHomeServices();
    s.patches = home.patches;
    s.isOnline = home.isOnline;
    s.watchConnection = home.watchConnection;
    s.routeExists = home.routeExists;
    s.push = home.push;
    s.popToFirst = [] {
        if (AppNavigator::instance()) AppNavigator::instance()->popToFirst();
    };
    return s;
}

// ---- MenuItemKeys ----

MenuItemKeys& MenuItemKeys::instance() {
    // Created on first use and never deleted, so the references and QML pointers handed out stay
    // valid until the process ends.
    static MenuItemKeys* keys = new MenuItemKeys();
    return *keys;
}

// Attaching a name again replaces its item. The stored QPointer becomes null when the item is
// destroyed, which rectOf treats like an unknown name.
void MenuItemKeys::attach(const QString& name, QQuickItem* item) {
    _items[name] = item;
}

QRectF MenuItemKeys::rectOf(const QString& name) const {
    const auto it = _items.find(name);
    if (it == _items.end() || !it->second) return {};
    QQuickItem* item = it->second;
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible()) return {};
    if (!item->window() || item->width() <= 0 || item->height() <= 0) return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// With a blackout width of 250, an item at (16, 100) sized 120 by 40 gets a frame at (0, 96) sized
// 282 by 48. If the blackout item has no box, the item's own width is used.
QRectF MenuItemKeys::highlightRect(const QString& name) const {
    const QRectF r = rectOf(name);
    if (r.isEmpty()) return {};
    const QRectF blackout = rectOf(QStringLiteral("blackout"));
    const double width = blackout.isEmpty() ? r.width() : blackout.width();
    return QRectF(r.x() - 16, r.y() - 4, width + 32, r.height() + 8);
}

// The 250 minimum applies below a window width of about 833: 600 gives 250 and 1000 gives 300, so
// frameReach is 282 and 332.
double MenuItemKeys::columnWidth(double windowWidth) {
    return std::max(windowWidth * 0.3, 250.0);
}

double MenuItemKeys::frameReach(double windowWidth) {
    // The column stands 16 from the window's left edge; a frame reaches 16 past its item.
    return 16 + columnWidth(windowWidth) + 16;
}

} // namespace kl
