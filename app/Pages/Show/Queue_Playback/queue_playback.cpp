// The queue playback page's state: the panel it follows, firing, settings, blackout and leaving.
// Its items and flow view, its tiles and show buttons, and its MIDI are in the files beside it.
#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Queue_Playback/list_row.h"
#include "Pages/Show/Queue_Playback/queue_playback_parts.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Controllers/LiveControl/colour_wheel_maths.h"
#include "Controllers/Patch/patch_map_model.h"
#include "Controllers/ShowPlayback/playback_lockout.h"
#include "Models/Data/color_to_dmx.h"
#include "Pages/Show/Queue_Playback/panel_midi_learn.h"
#include "Providers/actions/show_action_providers.h"
#include "Providers/core/shell_providers.h"
#include "Providers/midi/panel_midi_mapper.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/wake_lock_coordinator.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/queue_show_player_provider.h"
#include "Views/Decorations/kl_colors.h"

#include <QColor>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace kl {

using namespace queue_playback_parts;

// The share of a column a cue takes, where a full column is 6: one fader or large tile, two of the
// default size, or three small ones. A fader takes 6 whatever size it has stored.
int stackFlexOf(const QueuePlaybackPanelItem& cue) {
    if (cue.type == QLatin1String("Fader")) return 6;
    if (cue.iconData.size == QLatin1String("small")) return 2;
    if (cue.iconData.size == QLatin1String("large")) return 6;
    return 3;
}

// Fills columns in order and never goes back to an earlier gap, so the cues keep their sequence.
// Weights 3, 2, 2, 6 give three columns: 3 and 2 make 5, the next 2 would make 7 and opens a
// second column, and 6 no longer fits beside it. The entries must not be null.
std::vector<std::vector<QueuePlaybackPanelItemPtr>>
packIntoColumns(const std::vector<QueuePlaybackPanelItemPtr>& cues) {
    std::vector<std::vector<QueuePlaybackPanelItemPtr>> columns;
    std::vector<QueuePlaybackPanelItemPtr> current;
    int sum = 0;
    for (const auto& c : cues) {
        const int w = stackFlexOf(*c);
        if (!current.empty() && sum + w > 6) {
            columns.push_back(std::move(current));
            // A moved-from vector has no promised contents, so it is cleared before it is used
            // again.
            current.clear();
            sum = 0;
        }
        current.push_back(c);
        sum += w;
    }
    if (!current.empty()) columns.push_back(std::move(current));
    return columns;
}

// Connects the engine, the MIDI mapper, the lockout, the show player and the output to this page.
// The engine gets only callbacks: cue levels go to the output's effects layer and inhibit factors
// to the show player, and each callback tolerates a missing target. The first panel value is taken
// in at the very end, when everything it touches is in place.
QueuePlaybackState::QueuePlaybackState(ProviderContainer& container, int panelId,
                                       QueuePlaybackServices services, QObject* parent)
    : QObject(parent), _container(container), _panelId(panelId), _s(std::move(services)),
      _panelValue(container.watch(queuePlaybackPanelProvider(panelId))),
      _dmx(container.read(dmxOutputProvider)), _player(container.watch(queueShowPlayerProvider)),
      _engine(CueOutputPort{
          .write =
              [this](int u, int ch, int v) {
                  if (_dmx) _dmx->setValue(DmxSource::effects, u, ch, v);
              },
          .flush =
              [this] {
                  if (_dmx) _dmx->flush();
              },
          // A step's channels reach the network worker as one change, as a fixture's do.
          .beginStep =
              [this] {
                  if (_dmx) _dmx->buffer().beginBatch();
              },
          .endStep =
              [this] {
                  if (_dmx) _dmx->buffer().endBatch();
              },
          .setInhibits =
              [this](const CueOutputEngine::Factors& f) {
                  if (_player) _player->setInhibits(f);
              },
      }) {
    _wakelock = container.read(wakelockCoordinatorProvider);
    _midi = container.read(panelMidiMapperProvider(panelId));
    _midiEngine = container.read(midiEngineProvider);
    _engine.changed = [this] { emit valuesChanged(); };
    _engine.midiLearning = [this] { return _midi && _midi->state().learning; };
    // Called with a cue's id when a tile is to be learned. A DMX map is left out, as it is for the
    // learn badges.
    _engine.armForLearn = [this](int id) {
        auto c = cueById(id);
        if (c && _midi && c->type != QLatin1String("DmxMap"))
            _midi->arm(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId));
    };
    _engine.cancelDeferredMidiRelease = [this](int id) { cancelDeferredMidiRelease(id); };
    _learn = new PanelMidiLearn(*this);
    if (_midi) {
        connect(_midi.get(), &PanelMidiMapper::inputEvent, this,
                [this](const PanelInputEvent& e) { dispatchPanelInput(e); });
        _wasLearning = _midi->state().learning;
        _learnCount = _midi->state().learnCount;
        connect(_midi.get(), &PanelMidiMapper::stateChanged, this, [this] { onMidiMapState(); });
    }
    if (_midiEngine) {
        syncMidiWakelock(_midiEngine->controlEnabled());
        _engine.minHoldMs = _midiEngine->minHoldMs();
        connect(_midiEngine.get(), &MidiEngine::stateChanged, this, [this] {
            _engine.minHoldMs = _midiEngine->minHoldMs();
            syncMidiWakelock(_midiEngine->controlEnabled());
            emit midiChanged();
        });
    }
    if (_s.currentPage) _onPanelPage = _s.currentPage() == kRoute;
    connect(_panelValue.get(), &StoreQueryBase::changed, this, &QueuePlaybackState::onPanel);
    // After the first frame: the output repeater.
    QTimer::singleShot(0, this, [this] { _engine.startRepeater(); });
    _lockout = container.read(lockoutProvider);
    if (_lockout) {
        _locked = _lockout->locked();
        connect(_lockout.get(), &PlaybackLockout::changed, this, &QueuePlaybackState::onLockout);
    }
    if (_player)
        connect(_player.get(), &QueueShowPlayer::stateChanged, this,
                &QueuePlaybackState::onPlayerState);
    if (_dmx)
        connect(_dmx.get(), &DmxOutput::revisionChanged, this,
                &QueuePlaybackState::onManualRevision);
    // The DMX maps are refreshed on a fixed beat of ten times a second, apart from the engine's
    // own signals.
    _dmxMapTimer = clock().periodic(std::chrono::milliseconds(100), [this] { refreshDmxMaps(); });
    // Has to run before onPanel(): settings that the stored document lacks fall back to these
    // values when it is applied.
    loadLegacyPrefs();
    onPanel();
}

// The order matters. Whatever could still write a level is stopped first, then the layers are
// released, and the flush sends that out. The wake lock is given back only if this page holds it.
QueuePlaybackState::~QueuePlaybackState() {
    _disposed = true;
    for (auto& c : _frameConns)
        disconnect(c);
    _engine.cancelFlashReleases();
    // A delayed settings write that is still waiting would be lost with its timer, so it is made
    // now.
    if (_persistTimer.active()) flushPanelUI(true);
    _midiReleaseTimers.clear();
    _engine.stopRepeater();
    _engine.cancelAllFades();
    if (_dmx) {
        // A wheel tile that goes while it is on releases the `manual` layer.
        if (!_wheelsOn.empty()) _dmx->releaseSource(DmxSource::manual);
        _dmx->releaseSource(DmxSource::effects);
        _dmx->flush();
        // The members go after this body, and the last watch of the show player disposes the
        // player, whose release of its layer changes the output's revision: by then the wheel
        // records are gone, so the page must no longer hear it.
        disconnect(_dmx.get(), nullptr, this, nullptr);
    }
    if (_midiWakelockHeld && _wakelock) _wakelock->release(kMidiWakeTag);
}

// ---- the panel ----

QString QueuePlaybackState::screen() const {
    // "missing" means the query has answered and there is no such panel; "loading" means it has
    // not answered yet. An error is reported before either.
    if (_panelValue->hasError()) return QStringLiteral("error");
    if (!_panelValue->hasData()) return QStringLiteral("loading");
    return _panel ? QStringLiteral("panel") : QStringLiteral("missing");
}

QString QueuePlaybackState::name() const {
    return _panel ? _panel->name : QString();
}

// Takes in each new value of the panel query. While the query has no data the last panel stays in
// use and only the signals go out. The settings are applied before the engine gets the new cues,
// and the wheels and the pending order are brought into line after that.
void QueuePlaybackState::onPanel() {
    const auto& v = _panelValue->value();
    if (_panelValue->hasData() && v) {
        _panel = v->value_or(nullptr);
        _dmxMapBands.clear();
        if (_panel) {
            const QString stored = _panel->panelUIJson.value_or(QString());
            // A write of ours coming back is no news, even when later writes have been made
            // since: applying it would undo them until their own echoes arrive.
            const auto echo = std::find(_unechoedUI.begin(), _unechoedUI.end(), stored);
            if (echo != _unechoedUI.end()) {
                // Everything up to the match is dropped, since a later write coming back settles
                // the earlier ones. With writes A, B and C waiting, the return of B removes A and
                // B and leaves C.
                _unechoedUI.erase(_unechoedUI.begin(), echo + 1);
            } else if (!_panelUIApplied || stored != _appliedPanelUI.value_or(QString())) {
                // Someone else's settings: what we wrote before them is settled either way.
                _unechoedUI.clear();
                // Reached for the first panel value and for a text that differs from the last one
                // applied. A change to the cues alone brings the same text back and leaves the
                // settings as they are.
                applyPanelUIConfig(stored);
            }
        }
        _engine.setPanel(_panel);
        if (_panel) warmShowItems();
        retargetWheels();
        dropPendingOrderOnceStored();
    }
    emit panelChanged();
    emit valuesChanged();
}

// Null without a panel or for an id that is not in it. Timers and releases look the cue up again
// through this, because it may have been deleted in the meantime.
QueuePlaybackPanelItemPtr QueuePlaybackState::cueById(int id) const {
    if (!_panel) return nullptr;
    for (const auto& c : _panel->panelItems)
        if (c && c->id == id) return c;
    return nullptr;
}

// The panel's cues in display order, without null entries. The sort is stable, so cues with equal
// positions stay in the order the panel holds them.
std::vector<QueuePlaybackPanelItemPtr> QueuePlaybackState::sortedCues() const {
    std::vector<QueuePlaybackPanelItemPtr> out;
    if (!_panel) return out;
    for (const auto& c : _panel->panelItems)
        if (c) out.push_back(c);
    if (_pendingOrder) {
        // While a pending order exists it stands in for the stored one: for {7, 4}, cue 7 gets
        // position 0 and cue 4 position 1. A cue not in it, such as one just added, falls back to
        // its orderIndex.
        std::map<int, int> pos;
        for (std::size_t i = 0; i < _pendingOrder->size(); ++i)
            pos[(*_pendingOrder)[i]] = int(i);
        std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
            const int pa = pos.contains(a->id) ? pos[a->id] : a->orderIndex;
            const int pb = pos.contains(b->id) ? pos[b->id] : b->orderIndex;
            return pa < pb;
        });
    } else {
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a->orderIndex < b->orderIndex;
        });
    }
    return out;
}

// The saved order comes first, limited to categories that have cues and with repeats dropped; the
// others follow sorted by name. If Main, Spot and Wash are in use and the saved order is Wash,
// Old, Wash, the result is Wash, Main, Spot.
std::vector<QString> QueuePlaybackState::displayCategoryNames() const {
    std::vector<QString> used;
    for (const auto& c : sortedCues())
        if (std::find(used.begin(), used.end(), c->category) == used.end())
            used.push_back(c->category);
    std::sort(used.begin(), used.end());
    if (_categoryOrder.empty()) return used;
    std::vector<QString> out;
    for (const auto& name : _categoryOrder)
        if (std::find(used.begin(), used.end(), name) != used.end() &&
            std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    for (const auto& name : used)
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

// "latch" is true for faders as well, unlike isLatched(), which leaves them out. "weight" is the
// number packIntoColumns() worked with.
QVariantMap QueuePlaybackState::cueMap(const QueuePlaybackPanelItem& c) const {
    const auto& ui = c.iconData;
    return {{"id", c.id},
            {"name", c.name},
            {"type", c.type},
            {"category", c.category},
            {"color", EffectsPanelUIData::getColor(ui.colorName)},
            {"dark", ui.needsDarkForeground()},
            {"icon", EffectsPanelUIData::getIcon(ui.iconName)},
            {"size", ui.size},
            {"weight", stackFlexOf(c)},
            {"latch", c.type != QLatin1String("Flash")},
            {"fader", c.type == QLatin1String("Fader")},
            {"inhibitor", c.inhibitor},
            {"orderIndex", c.orderIndex}};
}

// Cues are packed within their category, so a column never mixes two. Each category carries the
// same cues twice, in columns and as a flat list.
QVariantList QueuePlaybackState::categories() const {
    QVariantList out;
    const auto cues = sortedCues();
    for (const auto& name : displayCategoryNames()) {
        std::vector<QueuePlaybackPanelItemPtr> group;
        for (const auto& c : cues)
            if (c->category == name) group.push_back(c);
        QVariantList columns, flat;
        for (const auto& column : packIntoColumns(group)) {
            QVariantList col;
            for (const auto& c : column)
                col.push_back(cueMap(*c));
            columns.push_back(col);
        }
        for (const auto& c : group)
            flat.push_back(cueMap(*c));
        out.push_back(QVariantMap{{"name", name}, {"columns", columns}, {"cues", flat}});
    }
    return out;
}

QVariantList QueuePlaybackState::cues() const {
    QVariantList out;
    for (const auto& c : sortedCues())
        out.push_back(cueMap(*c));
    return out;
}

// The outer loop runs over the categories, so the list is ordered by category first and by cue
// order within each.
QVariantList QueuePlaybackState::listCues() const {
    QVariantList out;
    const auto cues = sortedCues();
    for (const auto& name : displayCategoryNames())
        for (const auto& c : cues)
            if (c->category == name) out.push_back(cueMap(*c));
    return out;
}

int QueuePlaybackState::cueCount() const {
    return _panel ? int(_panel->panelItems.size()) : 0;
}

// The engine's shown levels keyed by cue id, written as text because a QVariantMap has string
// keys.
QVariantMap QueuePlaybackState::values() const {
    QVariantMap out;
    for (const auto& [id, v] : _engine.shownValues())
        out.insert(QString::number(id), v);
    return out;
}

// ---- firing ----

bool QueuePlaybackState::isLatched(int cueId) const {
    // Tells whether the kind of cue stays on after a tap, not whether it is on now, which is what
    // _latched records. A flash lasts while it is held, a fader follows its level, and an unknown
    // cue counts as not latching.
    auto c = cueById(cueId);
    return c && c->type != QLatin1String("Flash") && c->type != QLatin1String("Fader");
}

void QueuePlaybackState::flushNow() {
    // A user's input goes out now rather than at the next repeater tick.
    if (_dmx) _dmx->flush();
}

// Fires a cue from a tile or a number key; the matching release() must follow. Nothing fires while
// cues or categories are being moved or the flow is being rearranged.
void QueuePlaybackState::press(int cueId) {
    auto c = cueById(cueId);
    if (!c || !isCueKind(*c) || _moveCues || _moveCategories || _rearrange) return;
    if (isLatched(cueId)) {
        // On, or still fading in: a tap stops it (a cue fired by mistake can be killed at
        // once). Only a cue already dimming out is started again.
        if (_engine.isLive(cueId) && !_engine.fadingOut(cueId)) {
            _engine.apply(0, cueId);
            _latched.erase(cueId);
        } else {
            _engine.apply(255, cueId);
            _latched.insert(cueId);
            // The start of the press, by which release() tells a tap from a hold. A press that
            // stops the cue records no time.
            _midiPressedAt[QStringLiteral("touch-") + QString::number(cueId)] = nowMs();
        }
    } else {
        _engine.apply(255, cueId);
    }
    flushNow();
}

// Unlike press(), this is not refused in the editing modes, so a cue that was held when such a
// mode began can still be let go.
void QueuePlaybackState::release(int cueId) {
    auto c = cueById(cueId);
    if (!c || !isCueKind(*c)) return;
    if (isLatched(cueId)) {
        // A press held for the hold-release time acts as a momentary hold.
        auto it = _midiPressedAt.find(QStringLiteral("touch-") + QString::number(cueId));
        if (it != _midiPressedAt.end()) {
            const auto held = nowMs() - it->second;
            _midiPressedAt.erase(it);
            // A short tap leaves the cue on, a long hold ends it. isLive() is asked because a
            // blackout may have stopped the cue during the hold.
            if (held >= kMidiHoldReleaseMs && _engine.isLive(cueId)) {
                _engine.apply(0, cueId);
                _latched.erase(cueId);
            }
        }
    } else {
        _engine.apply(0, cueId);
    }
    flushNow();
}

// Several fingers on one flash tile count as a single press. With fingers 1 and 2, the arrival of
// 1 fires the cue, 2 only joins, 1 leaving changes nothing, and 2 leaving releases it. An arrival
// reported twice does not fire again.
void QueuePlaybackState::flashPointerEnter(int cueId, int pointId) {
    auto& held = _flashPointers[cueId];
    const bool first = held.empty();
    if (held.insert(pointId).second && first) press(cueId);
}

// A pointer that never entered is ignored, so a stray leave can't release a cue that another
// finger holds.
void QueuePlaybackState::flashPointerLeave(int cueId, int pointId) {
    auto it = _flashPointers.find(cueId);
    if (it == _flashPointers.end() || !it->second.erase(pointId)) return;
    if (!it->second.empty()) return;
    _flashPointers.erase(it);
    release(cueId);
}

void QueuePlaybackState::setFaderLevel(int cueId, double level) {
    auto c = cueById(cueId);
    if (!c || !isCueKind(*c)) return;
    // Clamped to the DMX range of 0 to 255. A fader's level is never noted in _latched.
    _engine.apply(std::clamp(level, 0.0, 255.0), cueId);
    flushNow();
}

QString QueuePlaybackState::faderReadout(int level) const {
    return listrow::faderReadout(level, _showPercentage);
}

// What a list row draws. A cue the engine shows no level for counts as 0. "animate" is set only
// for a cue without fades, since with fades the engine's level already moves gradually.
QVariantMap QueuePlaybackState::listRow(int cueId) const {
    auto c = cueById(cueId);
    if (!c) return {};
    const auto shown = _engine.shownValues();
    const auto it = shown.find(cueId);
    const int level = it == shown.end() ? 0 : it->second;
    const bool fades = listrow::hasFades(c->fadeInTime, c->fadeOutTime);
    const double fill = listrow::fill(level, fades);
    return {{"kind", listrow::kindFor(c->type)},
            {"level", std::clamp(level, 0, 255)},
            {"on", level > 0},
            {"fill", fill},
            {"animate", !fades},
            {"dark", listrow::darkForeground(c->iconData.needsDarkForeground(), fill)},
            {"readout", faderReadout(level)}};
}

void QueuePlaybackState::listRowSet(int cueId, bool on) {
    auto c = cueById(cueId);
    if (!c || !isCueKind(*c) || _moveCues || _moveCategories || _rearrange) return;
    // The engine drives the level from here, fades included; a row switched on counts as
    // latched like a tile's, so blackout and MIDI release find it.
    _engine.apply(on ? 255 : 0, cueId);
    // A flash row takes the other branch even when it is switched on, so it never counts as
    // latched. No press time is recorded here either, so holding a row does not work as a
    // momentary press the way a tile does.
    if (on && isLatched(cueId))
        _latched.insert(cueId);
    else
        _latched.erase(cueId);
    flushNow();
}

// Switches by the level shown now: anything above 0 goes off, even a cue that is already dimming
// out, which press() would start again.
void QueuePlaybackState::listRowTap(int cueId) {
    const auto shown = _engine.shownValues();
    const auto it = shown.find(cueId);
    listRowSet(cueId, it == shown.end() || it->second <= 0);
}

// A flash fires at once, because it has to follow the finger. For any other row it is not yet
// known whether this is a tap or a hold, so the action waits for listRowUp() or for the hold
// timer.
void QueuePlaybackState::listRowDown(int cueId) {
    auto c = cueById(cueId);
    if (!c) return;
    _listHold.cancel();
    // 0 stands for no row down. A press that only armed the row for MIDI learning leaves it so,
    // and the listRowUp() that follows then does nothing.
    _listDownId = 0;
    _listHoldFired = false;
    if (midiLearning()) {
        armForMidiLearn(cueId);
        return;
    }
    if (c->type == QLatin1String("Flash")) {
        listRowSet(cueId, true);
        _listDownId = cueId;
        return;
    }
    _listDownId = cueId;
    _listHold = clock().singleShot(std::chrono::milliseconds(kListHoldMs), [this, cueId] {
        // Set before the lock is looked at, so a long hold on a locked page is not taken for a tap
        // when the finger lifts.
        _listHoldFired = true;
        if (_locked) return;
        // Looked up again, since the cue may have been deleted while the timer ran.
        auto c = cueById(cueId);
        if (!c) return;
        if (c->type == QLatin1String("Show"))
            openShowOptions(cueId);
        else
            openEditor(cueId);
    });
}

void QueuePlaybackState::listRowUp(int cueId, bool inside) {
    _listHold.cancel();
    // Only the row that took the press may end it; the release of any other row is dropped.
    if (_listDownId != cueId) return;
    _listDownId = 0;
    auto c = cueById(cueId);
    if (!c) return;
    // Tested before "inside", so a flash also goes off when the finger has slid off the row.
    if (c->type == QLatin1String("Flash")) {
        listRowSet(cueId, false);
        return;
    }
    // After a hold the options or the editor have had their turn, and lifting outside the row
    // cancels the tap.
    if (_listHoldFired || !inside) return;
    if (c->type == QLatin1String("Show"))
        playShowItem(cueId);
    else
        listRowTap(cueId);
}

void QueuePlaybackState::toggleInhibitor(int cueId) {
    auto c = cueById(cueId);
    if (!c || !c->inhibitor) return;
    // While learning, the tap arms the inhibitor's arm key for the next MIDI signal and leaves the
    // inhibitor itself as it was.
    if (_midi && _midi->state().learning) {
        _midi->arm(
            midikeys::armKey(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId)));
        return;
    }
    _engine.setInhibitorArmed(cueId, !_engine.isInhibitorArmed(cueId));
    flushNow();
}

// Keys 1 to 9 stand for the first nine cues in display order and 0 for the tenth. Qt's digit keys
// are consecutive, so Key_1 gives index 0 and Key_9 gives 8. The result says whether the key
// belongs to a cue, even if press() then refuses to fire it.
bool QueuePlaybackState::keyPressed(int key) {
    const int index = key == Qt::Key_0 ? 9 : key - Qt::Key_1;
    if (index < 0 || index > 9) return false;
    const auto cues = sortedCues();
    if (std::size_t(index) >= cues.size()) return false;
    press(cues[std::size_t(index)]->id);
    return true;
}

// Must map keys exactly as keyPressed() does, so that the release reaches the cue that was
// pressed.
bool QueuePlaybackState::keyReleased(int key) {
    const int index = key == Qt::Key_0 ? 9 : key - Qt::Key_1;
    if (index < 0 || index > 9) return false;
    const auto cues = sortedCues();
    if (std::size_t(index) >= cues.size()) return false;
    release(cues[std::size_t(index)]->id);
    return true;
}

// ---- settings ----

void QueuePlaybackState::applyPanelUIConfig(const QString& text) {
    // Each setting comes from the document, else from the old preferences where they had it, else
    // from a fixed default. With no tempo in the document, an old value of 98 gives 98, and
    // without one the tempo is 120.
    const auto doc = QueuePanelUIConfig::fromJsonString(text);
    _list = doc.list.value_or(_legacyList.value_or(false));
    _flow = doc.flow.value_or(false);
    _flowScrollLocked = doc.flowScrollLocked.value_or(false);
    // The flow view and the move modes exclude each other. Settings that arrive while cues are
    // being moved can therefore end the move and drop its unsaved order.
    if (_flow) {
        _moveCues = _moveCategories = false;
        _pendingOrder.reset();
    } else {
        _rearrange = false;
    }
    _glissando = doc.glissando.value_or(false);
    _sequence = doc.sequence.value_or(_legacySequence.value_or(false));
    _tempoOn = doc.tempoOn.value_or(_legacyTempoOn.value_or(false));
    _timecodeOn = doc.timecodeOn.value_or(_legacyTimecodeOn.value_or(false));
    if (_tempoOn && _timecodeOn) _tempoOn = false; // timecode wins
    _tempo = doc.tempo.value_or(_legacyTempo.value_or(120));
    _categoryOrder = doc.categoryOrder.value_or(std::vector<QString>{});
    // Keys this page does not know are kept, so that its next write does not drop them.
    _extraUIKeys = doc.extraKeys;
    // Remembered so that onPanel() can tell the same text coming again from a real change.
    _appliedPanelUI = text;
    _panelUIApplied = true;
    emit settingsChanged();
}

// Reads the settings once kept for each panel in the preferences; for panel 4 the list setting is
// under "list-qp-4". They only fill gaps in the panel's own document and are not written back
// here.
void QueuePlaybackState::loadLegacyPrefs() {
    auto& p = preferences();
    p.sync();
    const QString suffix = QStringLiteral("qp-") + QString::number(_panelId);
    auto readBool = [&](const char* prefix) -> std::optional<bool> {
        const QString key = QString::fromLatin1(prefix) + suffix;
        // An absent key has to stay distinct from a stored false, because only a missing value may
        // fall through to the default.
        if (!p.contains(key)) return std::nullopt;
        return p.value(key).toBool();
    };
    _legacyList = readBool("list-");
    _legacySequence = readBool("seq-");
    _legacyTempoOn = readBool("tempo-on-");
    _legacyTimecodeOn = readBool("timecode-on-");
    const QString tempoKey = QStringLiteral("tempo-") + suffix;
    if (p.contains(tempoKey)) {
        bool ok = false;
        const int t = p.value(tempoKey).toInt(&ok);
        if (ok) _legacyTempo = t;
    }
    // Has no panel suffix: the choice between percentages and raw levels holds for all panels.
    _showPercentage = p.value(QStringLiteral("percentage-option-prefs"), false).toBool();
    // If a document was applied before the old values were known, it is applied again so that they
    // can fill its gaps.
    if (_panelUIApplied) applyPanelUIConfig(_appliedPanelUI.value_or(QString()));
}

QString QueuePlaybackState::buildPanelUIJson() const {
    QueuePanelUIConfig cfg;
    std::vector<QString> used;
    for (const auto& c : sortedCues())
        used.push_back(c->category);
    std::vector<QString> order;
    // Names that no cue uses any more are left out, so a category that has lost its last cue also
    // loses its saved place.
    for (const auto& name : _categoryOrder)
        if (std::find(used.begin(), used.end(), name) != used.end()) order.push_back(name);
    cfg.categoryOrder = order;
    cfg.tempo = _tempo;
    cfg.tempoOn = _tempoOn;
    cfg.timecodeOn = _timecodeOn;
    cfg.sequence = _sequence;
    cfg.list = _list;
    cfg.glissando = _glissando;
    cfg.flow = _flow;
    cfg.flowScrollLocked = _flowScrollLocked;
    // Starts from the unknown keys of the last applied document and lays those of the stored panel
    // over them, so the stored value wins where both have one.
    Json extra = _extraUIKeys.is_object() ? _extraUIKeys : Json::object();
    const auto stored =
        QueuePanelUIConfig::fromJsonString(_panel ? _panel->panelUIJson : std::nullopt);
    if (stored.extraKeys.is_object())
        for (auto it = stored.extraKeys.begin(); it != stored.extraKeys.end(); ++it)
            extra[it.key()] = it.value();
    // The MIDI map is written only once the mapper has loaded it. Before that the stored "midi"
    // entry passes through unchanged; writing the still empty map would wipe the panel's bindings.
    if (_midi && _midi->state().loaded) {
        if (_midi->state().map.isEmpty())
            extra.erase("midi");
        else
            extra["midi"] = _midi->state().map.toJson();
    }
    cfg.extraKeys = extra;
    return cfg.toJsonString();
}

// Cancelling first means that each delayed call starts the wait afresh, and that an immediate
// write takes the place of a waiting one. The document is built when the write happens, so it
// holds every change made until then.
void QueuePlaybackState::persistPanelUI(bool debounced) {
    _persistTimer.cancel();
    if (debounced)
        _persistTimer = clock().singleShot(kPersistDelay, [this] { flushPanelUI(); });
    else
        flushPanelUI();
}

void QueuePlaybackState::flushPanelUI(bool fromDispose) {
    _persistTimer.cancel();
    const QString doc = buildPanelUIJson();
    // The text is recorded before the write is started, so onPanel() recognises it however soon it
    // comes back.
    _appliedPanelUI = doc;
    // A refused write never comes back; keep only the last few.
    if (_unechoedUI.size() >= kMaxUnechoedUI) _unechoedUI.pop_front();
    _unechoedUI.push_back(doc);
    _panelUIApplied = true;
    ++_uiWrites;
    auto actions = _container.read(queuePlaybackPanelActionsProvider);
    const int id = _panelId;
    if (fromDispose) {
        // The page is going: the write runs after the teardown, with what it needs captured.
        QMetaObject::invokeMethod(
            actions.get(), [actions, id, doc] { actions->updatePanelUI(id, doc); },
            Qt::QueuedConnection);
        return;
    }
    actions->updatePanelUI(id, doc);
}

// Works out the tempo from the mean gap between the last taps. A pause of more than two seconds
// starts a new count, and at most five taps, so four gaps, are kept. Taps at 0, 500 and 1000 ms
// have a mean gap of 500, which gives 120.
void QueuePlaybackState::tapTempo() {
    const auto now = nowMs();
    if (!_tempoTapsMs.empty() && now - _tempoTapsMs.back() > 2000) _tempoTapsMs.clear();
    _tempoTapsMs.push_back(now);
    if (_tempoTapsMs.size() > 5) _tempoTapsMs.erase(_tempoTapsMs.begin());
    if (_tempoTapsMs.size() < 2) return;
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < _tempoTapsMs.size(); ++i)
        sum += _tempoTapsMs[i] - _tempoTapsMs[i - 1];
    const double mean = double(sum) / double(_tempoTapsMs.size() - 1);
    // Taps within the same millisecond have a mean of 0, which would divide by zero below.
    if (mean <= 0) return;
    _tempo = std::clamp(int(std::lround(60000.0 / mean)), 20, 300);
    emit settingsChanged();
    // Delayed because every further tap changes the tempo; a run of taps then ends in one write.
    persistPanelUI(true);
    pushTempoToPlayer();
}

void QueuePlaybackState::pushTempoToPlayer() {
    // With the tempo switch off the player gets 60, while _tempo keeps the panel's own value for
    // when it is switched on again.
    if (_player) _player->setTempo(_tempoOn ? _tempo : 60);
}

void QueuePlaybackState::cyclePrecedence() {
    _engine.cyclePrecedence();
    flushNow();
    emit settingsChanged();
}

// A locked page refuses only the opening, and asks for the unlock instead. Closing always goes
// through, which blackout() relies on.
void QueuePlaybackState::setDrawerOpen(bool open) {
    if (open && _locked) {
        if (_lockout) _lockout->requestUnlock();
        return;
    }
    if (_drawerOpen == open) return;
    _drawerOpen = open;
    emit settingsChanged();
}

QString QueuePlaybackState::body() const {
    // The list view stays a setting under the others: turning them off shows it again.
    if (_flow) return QStringLiteral("flow");
    if (_moveCategories) return QStringLiteral("moveCategories");
    if (_list) return QStringLiteral("list");
    return QStringLiteral("grid");
}

void QueuePlaybackState::setList(bool on) {
    _list = on;
    if (on && _flow) {
        // The flow view would cover the list: switching the list on leaves it.
        _flow = false;
        _rearrange = false;
        clearFlowDrag();
        emit panelChanged();
    }
    emit settingsChanged();
    persistPanelUI();
}

// Keeps the same exclusions as applyPanelUIConfig(): entering the flow ends the move modes and
// drops an unsaved order, and leaving it ends rearranging along with any drag.
void QueuePlaybackState::setFlow(bool on) {
    _flow = on;
    if (on) {
        _list = false;
        _moveCues = _moveCategories = false;
        _pendingOrder.reset();
    } else {
        _rearrange = false;
        clearFlowDrag();
    }
    emit settingsChanged();
    emit panelChanged();
    persistPanelUI();
}

void QueuePlaybackState::setFlowScrollLocked(bool on) {
    _flowScrollLocked = on;
    emit settingsChanged();
    persistPanelUI();
}

void QueuePlaybackState::setGlissando(bool on) {
    _glissando = on;
    emit settingsChanged();
    persistPanelUI();
}

void QueuePlaybackState::setSequence(bool on) {
    _sequence = on;
    emit settingsChanged();
    persistPanelUI();
}

// Tempo and timecode can't both be on. Switching one on clears the other, and switching it off
// leaves the other alone. Since either may have changed, both the tempo and the chase are sent to
// the player, here and in setTimecodeOn().
void QueuePlaybackState::setTempoOn(bool on) {
    _tempoOn = on;
    if (on) _timecodeOn = false;
    emit settingsChanged();
    persistPanelUI();
    pushTempoToPlayer();
    pushChaseToPlayer();
}

void QueuePlaybackState::setTimecodeOn(bool on) {
    _timecodeOn = on;
    if (on) _tempoOn = false;
    emit settingsChanged();
    persistPanelUI();
    pushTempoToPlayer();
    pushChaseToPlayer();
}

void QueuePlaybackState::pushChaseToPlayer() {
    // A show that is playing follows the switch now, not only the next one started.
    if (_player) _player->setChase(_timecodeOn, 0);
}

void QueuePlaybackState::submitTempo(const QString& text) {
    bool ok = false;
    const qlonglong bpm = text.trimmed().toLongLong(&ok);
    if (!ok) return;
    // Clamped while still 64 bits wide, so an entry of 5000000000 becomes 300 and does not
    // overflow int. Text that is not a whole number was turned away above and leaves the tempo as
    // it was.
    _tempo = int(std::clamp<qlonglong>(bpm, 20, 300));
    emit settingsChanged();
    persistPanelUI();
    pushTempoToPlayer();
}

// Cues held by MIDI are let go before the mode begins. Leaving the mode does not clear
// _pendingOrder, so sortedCues() goes on showing the new order.
void QueuePlaybackState::setMoveCues(bool on) {
    _drawerOpen = false;
    if (on) releaseMidiHeld();
    _moveCues = on;
    if (on) _moveCategories = false;
    emit settingsChanged();
    emit panelChanged();
}

void QueuePlaybackState::setMoveCategories(bool on) {
    _drawerOpen = false;
    if (on) releaseMidiHeld();
    _moveCategories = on;
    if (on) {
        _moveCues = false;
        _pendingOrder.reset();
    }
    emit settingsChanged();
    emit panelChanged();
}

// The drag is cleared in both directions, so neither entering nor leaving finds a half-finished
// one.
void QueuePlaybackState::setRearrange(bool on) {
    _drawerOpen = false;
    if (on) releaseMidiHeld();
    _rearrange = on;
    clearFlowDrag();
    if (on) {
        _moveCues = _moveCategories = false;
        _pendingOrder.reset();
    }
    emit settingsChanged();
}

void QueuePlaybackState::setBackground(const QString& file) {
    if (_background == file) return;
    _background = file;
    emit backgroundChanged();
}

void QueuePlaybackState::back() {
    // A locked page stays open, and the attempt to leave becomes a request to unlock.
    if (_locked) {
        if (_lockout) _lockout->requestUnlock();
        return;
    }
    if (_s.closePage) _s.closePage();
}

void QueuePlaybackState::showMessage(const QString& text) {
    // Answers to requests may still arrive while the page is being torn down; by then there is
    // nowhere to show them.
    if (_disposed) return;
    emit message(text);
    if (_s.showMessage) _s.showMessage(text);
}

void QueuePlaybackState::onLockout() {
    const bool now = _lockout && _lockout->locked();
    // Only a real change of the lock goes on. Unlocking restores none of the modes or drawers that
    // locking closed.
    if (now == _locked) return;
    _locked = now;
    if (now) {
        // Locking ends learning, closes the drawer and leaves every editing mode.
        if (_midi && _midi->state().learning) _midi->setLearning(false);
        _drawerOpen = false;
        _moveCues = _moveCategories = _rearrange = false;
        clearFlowDrag();
        _pendingOrder.reset();
        emit panelChanged();
    }
    emit settingsChanged();
}

// ---- blackout and leaving ----

void QueuePlaybackState::blackout(bool fromDrawer) {
    if (fromDrawer) setDrawerOpen(false);
    // Fades go first, so that no later fade step can raise a level again after the engine has gone
    // dark.
    _engine.cancelAllFades();
    ++_blackoutCount;
    _latched.clear();
    if (!_panel) {
        emit valuesChanged();
        return;
    }
    _engine.blackout();
    if (_dmx) {
        // Cues play on the effects layer and the colour wheels on the manual one, so both have to
        // go, and the record of lit wheels with them.
        _dmx->releaseSource(DmxSource::effects);
        _dmx->releaseSource(DmxSource::manual);
    }
    _wheelsOn.clear();
    emit wheelsChanged();
    if (_player) {
        const auto st = _player->state().status;
        // A completed show is stopped as well; in any other state the player is left alone.
        if (st == QueuePlayerStatus::playing || st == QueuePlayerStatus::paused ||
            st == QueuePlayerStatus::preparing || st == QueuePlayerStatus::completed)
            _player->stop();
    }
    flushNow();
    emit valuesChanged();
}

void QueuePlaybackState::onCurrentPageChanged() {
    // Without a currentPage callback the page counts as not showing.
    const bool onPage = _s.currentPage && _s.currentPage() == kRoute;
    // Acts only on the step away from the panel; later changes between other pages and the return
    // just update the flag. The effects layer is not released here, so latched cues stay lit while
    // another page is open.
    if (_onPanelPage && !onPage) {
        releaseMidiHeld();
        // The whole `manual` layer goes, the live control pages' values with it; the wheels
        // that were on are off (the output's revision reaches onManualRevision).
        if (_dmx) _dmx->releaseSource(DmxSource::manual);
        _wheelsOn.clear();
        emit wheelsChanged();
        if (_player) _player->stop();
        // The show player is emptied of the inhibits and the engine remembers that, so the
        // armed inhibitors reach the player again at the next recomposition after the return.
        _engine.liftInhibits();
        // Sends the released layer out at once, without waiting for the next repeater tick.
        flushNow();
    }
    _onPanelPage = onPage;
}

} // namespace kl
