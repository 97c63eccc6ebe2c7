/*
 * Drives one queue's page by reacting to three watched sources: the editor, which holds the queue
 * and takes the edits; the player; and the map of active overrides. The page itself holds little
 * more than the current show, its position, the section flags and the transport's state. An editor
 * change starts the transport or passes on a new tempo, a ticker turns the player's position into
 * progress, and the step from playing to completed decides what plays next. Override changes are
 * gathered by a zero-delay timer, resolved against the patch and handed to the player. Answers
 * that arrive later check a QPointer, since the page may be gone by then.
 */
#include "Pages/Show/Show_Queue/show_queue_page.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/Helpers/text_helpers.h"
#include "Pages/Show/Show_Queue/override_editor.h"
#include "Pages/Show/Show_Queue/style_picker.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/node_queries.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"
#include "Providers/views/show_editor_providers.h"
#include "Providers/views/show_override_effects_provider.h"

#include <QFutureWatcher>
#include <set>

namespace kl {

namespace {
constexpr auto kFrame = std::chrono::milliseconds(16);
const QColor kRed(0xF4, 0x43, 0x36);

// Tells the user that the store refused an edit, which the editor then takes back. The
// store's own words (with its SQL) are in the editor's log line, not on screen.
std::function<void(const QString&)> saveFailedToast(ShowQueuePageServices::ToastFn toast) {
    // The callback owns the toast function and knows nothing of the page, which lets the
    // destructor connect it again for the time after the page.
    return [toast = std::move(toast)](const QString&) {
        if (toast) toast(QStringLiteral("Could not save your change."), kRed);
    };
}
} // namespace

EffectsPanelState::EffectsPanelState(ProviderContainer& container, int queueId,
                                     ShowQueuePageServices services, QObject* parent)
    : QObject(parent), _container(container), _queueId(queueId), _s(std::move(services)) {
    _editor = container.watch(showQueueEditorProvider(queueId));
    _player = container.watch(queueShowPlayerProvider);
    _overrides = container.watch(showOverrideEffectsProvider);
    connect(_editor.get(), &ShowQueueEditorNotifier::stateChanged, this,
            &EffectsPanelState::onQueueChanged);
    connect(_player.get(), &QueueShowPlayer::stateChanged, this,
            &EffectsPanelState::onPlayerChanged);
    connect(_overrides.get(), &ShowOverrideEffectsNotifier::changed, this,
            &EffectsPanelState::scheduleOverridePush);
    connect(_editor.get(), &ShowQueueEditorNotifier::persistFailed, this,
            saveFailedToast(_s.toast));
    if (auto routes = container.read(universeRoutesProvider))
        connect(routes.get(), &UniverseRoutesNotifier::changed, this,
                &EffectsPanelState::coverageChanged);
    auto& connection = ConnectionStatusSingleton::instance();
    // Both values start equal. Later only _onlineSeen follows the connection, and optionsOpened()
    // copies it over.
    _online = _onlineSeen = connection.hasConnection();
    connect(&connection, &ConnectionStatusSingleton::connectionChanged, this,
            [this] { _onlineSeen = ConnectionStatusSingleton::instance().hasConnection(); });
    if (auto* nav = AppNavigator::instance())
        connect(nav, &AppNavigator::routesChanged, this, &EffectsPanelState::onTopChanged);
    // Taken from the player as it is now, so that the first change is compared with its real
    // earlier status and not with the idle default.
    _lastStatus = _player->state().status;
    // The editor may hold its queue already, in which case no change signal would come to start
    // the transport.
    onQueueChanged();
}

bool EffectsPanelState::onTop() const {
    auto* nav = AppNavigator::instance();
    if (!nav) return true;
    const QStringList names = nav->routeNames();
    // A page shown on its own (no route of its name) is on top while nothing was pushed.
    return names.isEmpty() || names.last() == QLatin1String("single-effects-panel");
}

EffectsPanelState::~EffectsPanelState() {
    // Both timers call back through a bare this, so neither may fire once the members are going.
    _ticker.cancel();
    _pushTimer.cancel();
    if (!_editor) return;
    // The edits still queued are stored after the page has gone: a refusal is told all the
    // same, until the queue has drained.
    ShowQueueEditorNotifier* editor = _editor.get();
    // The editor is the context of this connection, so it survives the page. The connection handle
    // is shared because the lambda below needs it after this destructor has returned.
    auto told = std::make_shared<QMetaObject::Connection>(connect(
        editor, &ShowQueueEditorNotifier::persistFailed, editor, saveFailedToast(_s.toast)));
    // As a child of the editor, the watcher is deleted with it if the queue never gets to drain.
    auto* drained = new QFutureWatcher<void>(editor);
    connect(drained, &QFutureWatcherBase::finished, drained, [told, drained] {
        QObject::disconnect(*told);
        drained->deleteLater();
    });
    // Set only after finished is connected, so that a queue which is already empty still ends the
    // extra connection.
    drained->setFuture(editor->flushQueue());
}

EffectsPanelPtr EffectsPanelState::queue() const {
    return _editor ? _editor->queue() : nullptr;
}

ShowOverrideEffectsNotifier* EffectsPanelState::activeOverrides() const {
    return _overrides.get();
}

QString EffectsPanelState::screen() const {
    // The order gives the precedence: an absent queue counts as "missing" only when it is neither
    // loading nor failed.
    if (_editor->loading()) return QStringLiteral("loading");
    if (!_editor->loadError().isEmpty()) return QStringLiteral("error");
    if (!_editor->hasQueue()) return QStringLiteral("missing");
    return QStringLiteral("queue");
}

QString EffectsPanelState::name() const {
    auto q = queue();
    return q ? q->name : QString();
}
int EffectsPanelState::tempo() const {
    return _editor->tempo();
}
int EffectsPanelState::repeat() const {
    return _editor->repeat();
}
int EffectsPanelState::overrideCount() const {
    return _editor->overrideCount();
}

int EffectsPanelState::currentIndex() const {
    return _currentIndex;
}

QVariantList EffectsPanelState::shows() const {
    QVariantList out;
    auto q = queue();
    if (!q) return out;
    // The highlight compares positions, so a show that stands in the queue twice is marked once.
    // At -1 no entry matches.
    const int current = currentIndex();
    for (std::size_t i = 0; i < q->shows.size(); ++i) {
        const auto& s = q->shows[i];
        out.push_back(QVariantMap{{"id", s->id},
                                  {"name", s->name},
                                  {"subtitle", zazezevuMillisecondsToNiceString(s->totalTime)},
                                  {"key", QString::number(s->id) + QString::number(i)},
                                  {"isCurrent", int(i) == current}});
    }
    return out;
}

QVariantList EffectsPanelState::overrides() const {
    QVariantList out;
    auto q = queue();
    if (!q) return out;
    auto items = q->panelItems;
    // This sorts a copy of the list, so the queue's own order is untouched. Items with equal
    // layout indexes keep their stored order.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a->layoutIndex < b->layoutIndex; });
    for (const auto& i : items)
        out.push_back(QVariantMap{{"id", i->id},
                                  {"name", i->name},
                                  {"slider", i->slider},
                                  {"latch", i->latch},
                                  {"color", EffectsPanelUIData::getColor(i->panelUI.colorName)},
                                  {"icon", tileGlyph(i->panelUI.iconName)},
                                  {"dark", i->panelUI.needsDarkForeground()},
                                  {"layoutIndex", i->layoutIndex}});
    return out;
}

bool EffectsPanelState::playing() const {
    return _player->state().status == QueuePlayerStatus::playing;
}

EffectsPanelTapTempoState* EffectsPanelState::tapTempo() {
    // Built on the first read that finds a current show, and built again when the old state is
    // stale. Before any show was current the answer is null.
    if ((!_tapTempo || _tapTempoStale) && hasCurrent() && queue()) {
        // Deleted from the event loop and not at once, since a binding may still hold the old
        // object while this read runs.
        if (_tapTempo) _tapTempo.release()->deleteLater();
        _tapTempoStale = false;
        _tapTempo =
            std::make_unique<EffectsPanelTapTempoState>(tempo(), [this](int t) { updateTempo(t); });
    }
    return _tapTempo.get();
}

QString EffectsPanelState::coverage() const {
    auto q = queue();
    if (!q || !q->patch) return QStringLiteral("ok");
    std::set<int> routed;
    // Without a routes provider the set stays empty, and every fixture then counts as having no
    // route.
    if (auto routes = _container.read(universeRoutesProvider))
        for (const auto& r : routes->routes())
            routed.insert(r.uni);
    bool warn = false;
    for (const auto& f : q->patch->fixtures) {
        // An error ends the search at once and so outranks a warning found earlier.
        if (!f->universe) return QStringLiteral("error");
        const bool hasRoute = routed.contains(*f->universe);
        // A fixture on the broadcast address depends on a route, while one with its own device
        // address can do without at the price of a warning. With routes for universes 1 and 2, a
        // fixture on universe 3 gives "error" in the first case and "warn" in the second.
        if (f->deviceMac == Mac::broadcast) {
            if (!hasRoute) return QStringLiteral("error");
        } else if (!hasRoute) {
            warn = true;
        }
    }
    return warn ? QStringLiteral("warn") : QStringLiteral("ok");
}

void EffectsPanelState::onQueueChanged() {
    if (_editor->hasQueue() && !_editor->loading()) {
        // The _transport flag makes this happen once, however often the queue changes, and edit
        // mode holds it back altogether.
        if (!_transport && !_editMode) startTransport();
        // Only a real tempo change reaches the player: going from 120 to 128 does, a rename does
        // not. After a fresh start the values are equal already, so nothing is sent twice.
        if (_transport && _lastTempo != tempo()) {
            _lastTempo = tempo();
            _player->setTempo(_lastTempo);
        }
    }
    // The editor can signal many times while in error; the flag keeps that to one log line per
    // page.
    if (!_editor->loadError().isEmpty() && !_loggedError) {
        _loggedError = true;
        Logs::error.print(QStringLiteral("Error loading panel data:"),
                          {.error = _editor->loadError(), .name = QStringLiteral("ShowQueue")});
    }
    emit queueChanged();
}

// ---- the transport ----

void EffectsPanelState::startTransport() {
    _transport = true;
    _lastTempo = tempo();
    // Sent without comparing, because tempo edits made while the transport was stopped did not
    // reach the player.
    _player->setTempo(_lastTempo);
    _ticker = clock().periodic(kFrame, [this] { tick(); });
    if (_warmed) return;
    _warmed = true;
    std::vector<QueueShowRef> refs;
    // Needs a loaded queue, as the pointer is not tested here: both callers ask hasQueue() first.
    for (const auto& s : queue()->shows)
        refs.push_back(refFor(s));
    _guard.on(_player->warmAll(std::move(refs)));
}

void EffectsPanelState::stopTransport() {
    _transport = false;
    _warmed = false; // a new transport warms the queue again (the cache answers then)
    _ticker.cancel();
}

void EffectsPanelState::tick() {
    const auto s = _player->state();
    double value = 0;
    // A length of 0 would divide by zero, so progress stays 0 then. At 1500 ms of 60000 ms the
    // value is 0.025.
    if (s.totalMs >= 1)
        value = std::clamp(double(_player->positionMs()) / double(s.totalMs), 0.0, 1.0);
    // Steps too small to see are not signalled. For a 60 s show 0.001 is 60 ms, so at normal speed
    // about every fourth 16 ms tick emits.
    if (std::abs(value - _progress) > 0.001) {
        _progress = value;
        emit progressChanged();
    }
}

void EffectsPanelState::onPlayerChanged() {
    const auto s = _player->state();
    // Stored before the signal and the early returns, so that a change nested in a slot, or one
    // that comes in edit mode, still leaves the right status for the next comparison.
    const auto previous = std::exchange(_lastStatus, s.status);
    emit playerChanged();
    if (!_transport) return;
    // Only the step from playing to completed moves the queue on. A second report of completed is
    // ignored, so one ending causes one move.
    if (previous != QueuePlayerStatus::playing || s.status != QueuePlayerStatus::completed) return;
    _progress = 0;
    emit progressChanged();
    const int r = repeat();
    const int count = int(queue() ? queue()->shows.size() : 0);
    // Repeat 2 plays the same show again, 1 goes round the queue and 0 halts after the last show.
    // With three shows and position 2 just ended, 1 goes to position 0 and 0 plays nothing. A
    // single show under 1 has only itself to go round to.
    if (r == 2 || (r == 1 && count == 1)) {
        // A show without length is not replayed, as its end would ask for the next replay straight
        // away.
        if (s.totalMs > 0) playCurrent();
        return;
    }
    playNext(r == 1);
}

void EffectsPanelState::playCurrent() {
    auto q = queue();
    const int i = currentIndex();
    // Without a position (a show added while none was current) there is nothing to play
    // until a row is tapped.
    if (!q || i < 0 || i >= int(q->shows.size())) return;
    _guard.on(_player->playIndex(i, refFor(q->shows[std::size_t(i)])));
}

void EffectsPanelState::playPressed() {
    // The button stops rather than pauses; progress falls to 0 here without waiting for a tick.
    if (playing()) {
        _player->stop();
        _progress = 0;
        emit progressChanged();
        return;
    }
    playCurrent();
}

void EffectsPanelState::repeatPressed() {
    // Cycles 0, 1, 2 and back to 0.
    _guard.on(_editor->updateRepeat((repeat() + 1) % 3));
}

QueueShowRef EffectsPanelState::refFor(const ShowPtr& show) const {
    auto q = queue();
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    const PatchPtr patch = q ? q->patch : nullptr;
    const int id = show->id;
    // The loader runs on a pool thread: it reads the store there, as the editor's
    // loadFullShow does, without touching the editor itself.
    return {.defaultFrameTime = show->defaultFrameTime,
            .hydrate = [store, patch, id]() -> ShowPtr {
                if (!patch) return nullptr;
                // result() blocks until the show has been read, which is bearable only off the UI
                // thread. The lambda captures values and not this, so it does not depend on the
                // page living on.
                return hydrateFullShowFromRepos(store, patch, id).result();
            },
            .showLocalId = id};
}

// ---- overrides ----

void EffectsPanelState::scheduleOverridePush() {
    // Five changes in one turn arm the timer once: the first sets it, the other four return here,
    // and the push reads the map as the last one left it.
    if (_pushPending) return;
    _pushPending = true;
    _pushTimer = clock().singleShot(std::chrono::microseconds(0), [this] {
        // Cleared before the push, so that a change made during it arms a new timer and is not
        // lost.
        _pushPending = false;
        pushOverrides();
    });
}

void EffectsPanelState::pushOverrides() {
    auto q = queue();
    if (!q || !q->patch) return;
    const auto r = resolveOverrides(_overrides->map(), *q->patch);
    _player->setOverrideChannels(r.levels, r.factors);
    ++_pushes;
}

QFuture<void> EffectsPanelState::saveOverride(EffectsPanelItemPtr item) {
    return _editor->addOverride(item);
}

void EffectsPanelState::removeOverride(int itemId) {
    // The tile goes with its override: nothing may keep driving the wire without a control.
    _overrides->removeOverride(itemId);
    _guard.on(_editor->removeOverride(itemId));
}

bool EffectsPanelState::swapOverrides(int dragged, int target) {
    // A tile dropped on itself changes nothing. True means that the swap was handed to the editor,
    // not that it has been stored.
    if (dragged == target) return false;
    _guard.on(_editor->reorderOverrides(dragged, target));
    return true;
}

// ---- shows ----

void EffectsPanelState::setCurrent(int index, ShowPtr show) {
    _currentIndex = index;
    // Null becomes the empty show, whose id of 0 is what hasCurrent() takes as none.
    _currentShow = show ? std::move(show) : ShowData::emptyShow();
    if (!hasCurrent() && _tapTempo && !_tapTempoStale) {
        // The tempo section is gone with the current show: taps not yet 3 s old store nothing.
        _tapTempo->release();
        // The release() above is the tempo state's own method, not the unique_ptr's: the object
        // stays owned and readable until tapTempo() replaces it.
        _tapTempoStale = true;
    }
    emit queueChanged();
}

void EffectsPanelState::playShow(int index) {
    auto q = queue();
    if (!q || index < 0 || index >= int(q->shows.size())) return;
    const ShowPtr entry = q->shows[std::size_t(index)];
    // An entry with id 0 would read as no current show, so it is never made current.
    if (!entry || entry->id == 0) return;
    // The position moves before the player is told, so whatever the player signals in response is
    // judged against the new show.
    setCurrent(index, entry);
    _guard.on(_player->playIndex(index, refFor(entry)));
}

void EffectsPanelState::playNext(bool wrap) {
    auto q = queue();
    if (!q || q->shows.empty()) return;
    const int i = currentIndex();
    // Position -1 leads to index 0, so with nothing current "next" starts the first show. At the
    // last entry wrap decides between index 0 and doing nothing.
    if (i + 1 != int(q->shows.size()))
        playShow(i + 1);
    else if (wrap)
        playShow(0);
}

void EffectsPanelState::stopShow() {
    _player->stop();
}

QFuture<void> EffectsPanelState::addShow(ShowPtr show) {
    // Asked before the add, because the editor publishes the new entry at once and listeners may
    // react to it.
    const bool noneCurrent = !hasCurrent();
    auto added = _editor->addShow(show);
    if (!noneCurrent) return added;
    QPointer<EffectsPanelState> self(this);
    return _guard.on(_editor->loadFullShow(show->id)).then([self, show](ShowPtr full) {
        // Checked again because the user may have tapped a row during the load; that choice wins
        // over the added show.
        if (!self || !full || self->hasCurrent()) return;
        // Current without a position: the play button waits for a row to be tapped.
        self->setCurrent(self->_currentIndex, full);
    });
}

void EffectsPanelState::removeShow(int showId) {
    // Matched by id and not by position, so the current show is cleared and the player stopped
    // whichever row with that id was removed.
    if (_currentShow && _currentShow->id == showId) {
        setCurrent(-1, nullptr);
        _player->stop();
    }
    _guard.on(_editor->removeShow(showId));
}

void EffectsPanelState::moveShow(int oldIndex, int newIndex) {
    _guard.on(_editor->reorderShows(oldIndex, newIndex));
}

void EffectsPanelState::updateTempo(int t) {
    _guard.on(_editor->updateTempo(t));
}

void EffectsPanelState::toggleEditMode() {
    if (!_editMode) stopShow();
    // Flipped before setCurrent() signals, since listeners then read the mode and the bar height.
    // The flag also keeps onQueueChanged() from starting the transport during editing.
    _editMode = !_editMode;
    setCurrent(-1, nullptr);
    // Leaving edit mode without a loaded queue starts nothing here; onQueueChanged() does it once
    // the queue arrives.
    if (_editMode)
        stopTransport();
    else if (_editor->hasQueue())
        startTransport();
    emit queueChanged();
}

void EffectsPanelState::doneMoving() {
    if (_editMode) toggleEditMode();
}

void EffectsPanelState::toggleTempoSection() {
    _tempoExpanded = !_tempoExpanded;
    // The two sections exclude each other: opening one closes the other, while closing one leaves
    // both shut.
    if (_tempoExpanded) _overridesExpanded = false;
    emit queueChanged();
}

void EffectsPanelState::toggleOverridesSection() {
    _overridesExpanded = !_overridesExpanded;
    if (_overridesExpanded) _tempoExpanded = false;
    emit queueChanged();
}

void EffectsPanelState::back() {
    // The player is stopped first because closePage() may end this page's life; no member is used
    // after that call.
    stopShow();
    if (_s.closePage) _s.closePage();
}

// ---- the add flows and the options ----

void EffectsPanelState::addShowFlow() {
    auto q = queue();
    if (!q || !_s.chooseShow) return;
    QPointer<EffectsPanelState> self(this);
    const PatchPtr patch = q->patch;
    auto repo = _container.read(showRepoProvider);
    _s.chooseShow(q->patch ? q->patch->id : 0, [self, patch, repo](std::optional<QVariantMap> c) {
        if (!self) return;
        // The flow's end closes the sheet it was started from, before the queue is on top again.
        auto pop = [self] {
            if (!self) return;
            emit self->addShowFlowEnded();
            if (self->_s.popToQueue) self->_s.popToQueue();
        };
        // No answer, a row without an id and an id that is not a number all become 0 and share one
        // way out.
        const int id = c ? c->value(QStringLiteral("id")).toInt() : 0;
        if (id <= 0) {
            pop();
            return;
        }
        self->_guard.on(repo->getById(id))
            .then([self, patch, pop](std::optional<ShowSnapshot> rec) {
                if (!self) return;
                // The record may be gone by the time it is looked up. Nothing is added then, but
                // the sheet still closes.
                if (rec) {
                    // Made without timeline rows: the list needs only the name and times, and the
                    // loader from refFor() reads the full show by id when it is to be played.
                    auto show = std::make_shared<ShowData>(
                        int(rec->localId), rec->name, patch, std::vector<RowPtr>{}, rec->bpmMode,
                        rec->defaultUniverse, rec->defaultFrameTime, rec->totalTime,
                        rec->playbackRate, false, false, int(rec->localId));
                    show->updatedOn = rec->updatedOn.value_or(DateTime::nowUtc());
                    self->addShow(show);
                }
                pop();
            });
    });
}

void EffectsPanelState::addOverrideFlow(bool stopFirst) {
    auto q = queue();
    if (!q || !_s.openOverrideEditor) return;
    if (stopFirst) stopShow();
    // Created only after the check for an opener, since without one nobody would adopt the
    // request.
    auto* request = new OverrideEditorRequest;
    request->setTargetsFrom(q);
    QPointer<EffectsPanelState> self(this);
    request->onResult = [self](std::optional<EffectsPanelItemPtr> item) {
        // Three things must hold: the page still lives, the editor gave an answer, and the item in
        // it is not null.
        if (self && item && *item) self->saveOverride(*item);
    };
    _s.openOverrideEditor(request);
}

void EffectsPanelState::optionsOpened() {
    // The signal is sent only when the shown value differs. A connection that dropped and came
    // back between two openings changes nothing.
    if (_online == _onlineSeen) return;
    _online = _onlineSeen;
    emit onlineChanged();
}

void EffectsPanelState::openDeviceSync() {
    if (!_s.openDeviceSync) return;
    // The check covers every fixture of the queue's patch, whether or not a show is selected.
    auto q = queue();
    _s.openDeviceSync(_currentShow ? _currentShow->id : 0,
                      q && q->patch ? q->patch->fixtures : std::vector<FixturePtr>{});
}

void EffectsPanelState::blackoutAll() {
    if (!_currentShow || _currentShow->id == 0) return;
    if (!_currentShow->timelineRows.empty()) {
        blackoutRowsOf(*_currentShow);
        return;
    }
    // A show picked from the list is a light record without rows: its rows come from the
    // store, or the button would black out nothing.
    QPointer<EffectsPanelState> self(this);
    // The loaded copy serves this one blackout; it does not replace the light record held as the
    // current show.
    _guard.on(_editor->loadFullShow(_currentShow->id)).then([self](ShowPtr full) {
        if (self && full) self->blackoutRowsOf(*full);
    });
}

void EffectsPanelState::blackoutRowsOf(const ShowData& show) {
    auto out = _container.read(dmxOutputProvider);
    auto batch = out->batch(); // every universe goes dark in the same frame
    // Reaches the universes of this show's fixtures, not those of the whole patch. Fixtures
    // without a universe are skipped, and a universe shared by two fixtures is blacked out twice
    // within the batch.
    for (const auto& row : show.timelineRows)
        for (const auto& f : row->fixtures())
            if (f && f->universe) out->blackout(*f->universe);
    out->flush();
}

} // namespace kl
