#include "Pages/Show/Queue_Playback/queue_playback.h"
#include "Pages/Show/Queue_Playback/list_row.h"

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

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
        .count();
}

const QString kMidiWakeTag = QStringLiteral("queue-playback-midi");

QString wheelOwner(int cueId) {
    return QStringLiteral("wheel-") + QString::number(cueId);
}

bool isCueKind(const QueuePlaybackPanelItem& c) {
    return !c.isControl() && c.type != QLatin1String("Show");
}

} // namespace

int stackFlexOf(const QueuePlaybackPanelItem& cue) {
    if (cue.type == QLatin1String("Fader")) return 6;
    if (cue.iconData.size == QLatin1String("small")) return 2;
    if (cue.iconData.size == QLatin1String("large")) return 6;
    return 3;
}

std::vector<std::vector<QueuePlaybackPanelItemPtr>>
packIntoColumns(const std::vector<QueuePlaybackPanelItemPtr>& cues) {
    std::vector<std::vector<QueuePlaybackPanelItemPtr>> columns;
    std::vector<QueuePlaybackPanelItemPtr> current;
    int sum = 0;
    for (const auto& c : cues) {
        const int w = stackFlexOf(*c);
        if (!current.empty() && sum + w > 6) {
            columns.push_back(std::move(current));
            current.clear();
            sum = 0;
        }
        current.push_back(c);
        sum += w;
    }
    if (!current.empty()) columns.push_back(std::move(current));
    return columns;
}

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
          .setInhibits =
              [this](const CueOutputEngine::Factors& f) {
                  if (_player) _player->setInhibits(f);
              },
      }) {
    _manual = std::make_unique<ManualChannelOwners>([this](int u, int ch, int v) {
        if (_dmx) _dmx->setValue(DmxSource::manual, u, ch, v);
    });
    _wakelock = container.read(wakelockCoordinatorProvider);
    _midi = container.read(panelMidiMapperProvider(panelId));
    _midiEngine = container.read(midiEngineProvider);
    _engine.changed = [this] { emit valuesChanged(); };
    _engine.midiLearning = [this] { return _midi && _midi->state().learning; };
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
    _dmxMapTimer = clock().periodic(std::chrono::milliseconds(100), [this] { refreshDmxMaps(); });
    loadLegacyPrefs();
    onPanel();
}

QueuePlaybackState::~QueuePlaybackState() {
    _disposed = true;
    for (auto& c : _frameConns)
        disconnect(c);
    _engine.cancelFlashReleases();
    if (_persistTimer.active()) flushPanelUI(true);
    _midiReleaseTimers.clear();
    _engine.stopRepeater();
    _engine.cancelAllFades();
    // The page may go without the current page having changed first (the navigator cleared):
    // its wheels take back what they painted, as on leaving.
    if (_panel)
        for (const auto& c : _panel->panelItems)
            if (c && c->type == QLatin1String("ColorWheel")) _manual->release(wheelOwner(c->id));
    if (_dmx) {
        _dmx->releaseSource(DmxSource::effects);
        _dmx->flush();
    }
    if (_midiWakelockHeld && _wakelock) _wakelock->release(kMidiWakeTag);
}

// ---- the panel ----

QString QueuePlaybackState::screen() const {
    if (_panelValue->hasError()) return QStringLiteral("error");
    if (!_panelValue->hasData()) return QStringLiteral("loading");
    return _panel ? QStringLiteral("panel") : QStringLiteral("missing");
}

QString QueuePlaybackState::name() const {
    return _panel ? _panel->name : QString();
}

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
                _unechoedUI.erase(_unechoedUI.begin(), echo + 1);
            } else if (!_panelUIApplied || stored != _appliedPanelUI.value_or(QString())) {
                // Someone else's settings: what we wrote before them is settled either way.
                _unechoedUI.clear();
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

QueuePlaybackPanelItemPtr QueuePlaybackState::cueById(int id) const {
    if (!_panel) return nullptr;
    for (const auto& c : _panel->panelItems)
        if (c && c->id == id) return c;
    return nullptr;
}

std::vector<QueuePlaybackPanelItemPtr> QueuePlaybackState::sortedCues() const {
    std::vector<QueuePlaybackPanelItemPtr> out;
    if (!_panel) return out;
    for (const auto& c : _panel->panelItems)
        if (c) out.push_back(c);
    if (_pendingOrder) {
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

QVariantMap QueuePlaybackState::values() const {
    QVariantMap out;
    for (const auto& [id, v] : _engine.shownValues())
        out.insert(QString::number(id), v);
    return out;
}

// ---- firing ----

bool QueuePlaybackState::isLatched(int cueId) const {
    auto c = cueById(cueId);
    return c && c->type != QLatin1String("Flash") && c->type != QLatin1String("Fader");
}

void QueuePlaybackState::flushNow() {
    // A user's input goes out now rather than at the next repeater tick.
    if (_dmx) _dmx->flush();
}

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
            _midiPressedAt[QStringLiteral("touch-") + QString::number(cueId)] = nowMs();
        }
    } else {
        _engine.apply(255, cueId);
    }
    flushNow();
}

void QueuePlaybackState::release(int cueId) {
    auto c = cueById(cueId);
    if (!c || !isCueKind(*c)) return;
    if (isLatched(cueId)) {
        // A press held for the hold-release time acts as a momentary hold.
        auto it = _midiPressedAt.find(QStringLiteral("touch-") + QString::number(cueId));
        if (it != _midiPressedAt.end()) {
            const auto held = nowMs() - it->second;
            _midiPressedAt.erase(it);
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

void QueuePlaybackState::flashPointerEnter(int cueId, int pointId) {
    auto& held = _flashPointers[cueId];
    const bool first = held.empty();
    if (held.insert(pointId).second && first) press(cueId);
}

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
    _engine.apply(std::clamp(level, 0.0, 255.0), cueId);
    flushNow();
}

QString QueuePlaybackState::faderReadout(int level) const {
    return listrow::faderReadout(level, _showPercentage);
}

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
    if (on && isLatched(cueId))
        _latched.insert(cueId);
    else
        _latched.erase(cueId);
    flushNow();
}

void QueuePlaybackState::listRowTap(int cueId) {
    const auto shown = _engine.shownValues();
    const auto it = shown.find(cueId);
    listRowSet(cueId, it == shown.end() || it->second <= 0);
}

void QueuePlaybackState::listRowDown(int cueId) {
    auto c = cueById(cueId);
    if (!c) return;
    _listHold.cancel();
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
        _listHoldFired = true;
        if (_locked) return;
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
    if (_listDownId != cueId) return;
    _listDownId = 0;
    auto c = cueById(cueId);
    if (!c) return;
    if (c->type == QLatin1String("Flash")) {
        listRowSet(cueId, false);
        return;
    }
    if (_listHoldFired || !inside) return;
    if (c->type == QLatin1String("Show"))
        playShowItem(cueId);
    else
        listRowTap(cueId);
}

void QueuePlaybackState::toggleInhibitor(int cueId) {
    auto c = cueById(cueId);
    if (!c || !c->inhibitor) return;
    if (_midi && _midi->state().learning) {
        _midi->arm(
            midikeys::armKey(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId)));
        return;
    }
    _engine.setInhibitorArmed(cueId, !_engine.isInhibitorArmed(cueId));
    flushNow();
}

bool QueuePlaybackState::keyPressed(int key) {
    const int index = key == Qt::Key_0 ? 9 : key - Qt::Key_1;
    if (index < 0 || index > 9) return false;
    const auto cues = sortedCues();
    if (std::size_t(index) >= cues.size()) return false;
    press(cues[std::size_t(index)]->id);
    return true;
}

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
    const auto doc = QueuePanelUIConfig::fromJsonString(text);
    _list = doc.list.value_or(_legacyList.value_or(false));
    _flow = doc.flow.value_or(false);
    _flowScrollLocked = doc.flowScrollLocked.value_or(false);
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
    _extraUIKeys = doc.extraKeys;
    _appliedPanelUI = text;
    _panelUIApplied = true;
    emit settingsChanged();
}

void QueuePlaybackState::loadLegacyPrefs() {
    auto& p = preferences();
    p.sync();
    const QString suffix = QStringLiteral("qp-") + QString::number(_panelId);
    auto readBool = [&](const char* prefix) -> std::optional<bool> {
        const QString key = QString::fromLatin1(prefix) + suffix;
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
    _showPercentage = p.value(QStringLiteral("percentage-option-prefs"), false).toBool();
    if (_panelUIApplied) applyPanelUIConfig(_appliedPanelUI.value_or(QString()));
}

QString QueuePlaybackState::buildPanelUIJson() const {
    QueuePanelUIConfig cfg;
    std::vector<QString> used;
    for (const auto& c : sortedCues())
        used.push_back(c->category);
    std::vector<QString> order;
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
    Json extra = _extraUIKeys.is_object() ? _extraUIKeys : Json::object();
    const auto stored =
        QueuePanelUIConfig::fromJsonString(_panel ? _panel->panelUIJson : std::nullopt);
    if (stored.extraKeys.is_object())
        for (auto it = stored.extraKeys.begin(); it != stored.extraKeys.end(); ++it)
            extra[it.key()] = it.value();
    if (_midi && _midi->state().loaded) {
        if (_midi->state().map.isEmpty())
            extra.erase("midi");
        else
            extra["midi"] = _midi->state().map.toJson();
    }
    cfg.extraKeys = extra;
    return cfg.toJsonString();
}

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
    if (mean <= 0) return;
    _tempo = std::clamp(int(std::lround(60000.0 / mean)), 20, 300);
    emit settingsChanged();
    persistPanelUI(true);
    pushTempoToPlayer();
}

void QueuePlaybackState::pushTempoToPlayer() {
    if (_player) _player->setTempo(_tempoOn ? _tempo : 60);
}

void QueuePlaybackState::cyclePrecedence() {
    _engine.cyclePrecedence();
    flushNow();
    emit settingsChanged();
}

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
    _tempo = int(std::clamp<qlonglong>(bpm, 20, 300));
    emit settingsChanged();
    persistPanelUI();
    pushTempoToPlayer();
}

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
    if (_locked) {
        if (_lockout) _lockout->requestUnlock();
        return;
    }
    if (_s.closePage) _s.closePage();
}

void QueuePlaybackState::showMessage(const QString& text) {
    if (_disposed) return;
    emit message(text);
    if (_s.showMessage) _s.showMessage(text);
}

void QueuePlaybackState::onLockout() {
    const bool now = _lockout && _lockout->locked();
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
    _engine.cancelAllFades();
    ++_blackoutCount;
    _latched.clear();
    if (!_panel) {
        emit valuesChanged();
        return;
    }
    _engine.blackout();
    if (_dmx) {
        _dmx->releaseSource(DmxSource::effects);
        _dmx->releaseSource(DmxSource::manual);
    }
    _manual->releaseAll();
    emit wheelsChanged();
    if (_player) {
        const auto st = _player->state().status;
        if (st == QueuePlayerStatus::playing || st == QueuePlayerStatus::paused ||
            st == QueuePlayerStatus::preparing || st == QueuePlayerStatus::completed)
            _player->stop();
    }
    flushNow();
    emit valuesChanged();
}

void QueuePlaybackState::onCurrentPageChanged() {
    const bool onPage = _s.currentPage && _s.currentPage() == kRoute;
    if (_onPanelPage && !onPage) {
        releaseMidiHeld();
        // Only this page's wheels let go of their channels; the live pages keep theirs.
        if (_panel)
            for (const auto& c : _panel->panelItems)
                if (c && c->type == QLatin1String("ColorWheel"))
                    _manual->release(wheelOwner(c->id));
        emit wheelsChanged();
        if (_player) _player->stop();
        // The show player is emptied of the inhibits and the engine remembers that, so the
        // armed inhibitors reach the player again at the next recomposition after the return.
        _engine.liftInhibits();
        flushNow();
    }
    _onPanelPage = onPage;
}

// ---- items ----

QFuture<bool> QueuePlaybackState::saveItem(const QueuePlaybackPanelItem& item) {
    auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
    return _guard.on(actions->upsertItemFromDomain(item, _panelId))
        .then([](const QueuePlaybackPanelItemSnapshot&) { return true; })
        .onFailed([this](const std::exception& e) {
            Logs::warn.print(QStringLiteral("Panel cue could not be stored"),
                             {.error = QString::fromUtf8(e.what())});
            showMessage(QStringLiteral("The cue could not be saved."));
            return false;
        })
        .future();
}

QFuture<bool> QueuePlaybackState::addItem(QueuePlaybackPanelItem item) {
    item.id = 0;
    item.localId.reset();
    item.serverId.reset();
    return saveItem(item);
}

void QueuePlaybackState::removeItem(int cueId) {
    auto c = cueById(cueId);
    if (!c) return;
    // A pending touch release would fire on a cue that is going.
    _engine.cancelFlashRelease(cueId);
    if (_engine.isLive(cueId)) _engine.apply(0, cueId, true);
    wheelRelease(cueId);
    _playSurface.unregisterTile(cueId);
    flushNow();
    if (cueId > 0) {
        // The store's deletion comes back through the panel's data stream.
        auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
        actions->deleteItem(cueId);
        return;
    }
    // Never stored: there is no row to delete, and no stream will take it off the page.
    auto copy = std::make_shared<QueuePlaybackPanelData>(*_panel);
    std::erase_if(copy->panelItems,
                  [cueId](const auto& item) { return item && item->id == cueId; });
    _panel = copy;
    _engine.setPanel(_panel);
    emit panelChanged();
    emit valuesChanged();
}

void QueuePlaybackState::setItemFlash(int cueId, bool flash) {
    auto c = cueById(cueId);
    if (!c) return;
    if (c->isControl() || c->type == QLatin1String("Fader") || c->type == QLatin1String("Show"))
        return;
    const QString kind = flash ? QStringLiteral("Flash") : QStringLiteral("Button");
    if (c->type == kind) return;
    if (_engine.isLive(cueId)) {
        _engine.apply(0, cueId, true);
        flushNow();
    }
    QueuePlaybackPanelItem copy = *c;
    copy.type = kind;
    saveItem(copy);
}

bool QueuePlaybackState::swapCues(int draggedId, int targetId) {
    if (!_moveCues || draggedId == targetId) return false;
    auto a = cueById(draggedId), b = cueById(targetId);
    if (!a || !b || a->category != b->category) return false;
    std::vector<int> ids;
    for (const auto& c : sortedCues())
        ids.push_back(c->id);
    auto ia = std::find(ids.begin(), ids.end(), draggedId);
    auto ib = std::find(ids.begin(), ids.end(), targetId);
    std::iter_swap(ia, ib);
    // Stored at once: leaving the mode, locking or another mode loses no drop.
    saveQueueOrderNow(ids);
    return true;
}

void QueuePlaybackState::saveOrder() {
    std::vector<int> ids;
    for (const auto& c : sortedCues())
        ids.push_back(c->id);
    _moveCues = false;
    emit settingsChanged();
    saveQueueOrderNow(ids);
}

void QueuePlaybackState::saveQueueOrderNow(const std::vector<int>& ids) {
    _pendingOrder = ids;
    _reorderInFlight = true;
    const int write = ++_reorderWrites;
    // Cues not stored yet have no row to renumber.
    QList<int> stored;
    for (int id : ids)
        if (id > 0) stored.push_back(id);
    auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
    _guard.on(actions->reorderItems(stored)).then([this, write](bool ok) {
        if (!ok) {
            Logs::warn.print(
                QStringLiteral("Panel cue order could not be stored"),
                {.error = _container.read(queuePlaybackPanelItemActionsProvider)->error()});
            showMessage(QStringLiteral("The cue order could not be saved."));
        }
        if (write != _reorderWrites) return; // a later write in flight keeps its own order
        _reorderInFlight = false;
        if (ok) {
            dropPendingOrderOnceStored();
        } else {
            // Refused: the stored order is shown again.
            _pendingOrder.reset();
        }
        emit panelChanged();
    });
    emit panelChanged();
}

void QueuePlaybackState::dropPendingOrderOnceStored() {
    // The stored order comes back through the provider, before or after the write's own
    // completion; until the panel holds it the pending one is shown, so the tiles do not jump
    // back.
    if (!_pendingOrder || _reorderInFlight || !_panel) return;
    std::vector<int> pending, stored;
    for (int id : *_pendingOrder)
        if (id > 0 && cueById(id)) pending.push_back(id);
    const std::set<int> listed(pending.begin(), pending.end());
    std::vector<QueuePlaybackPanelItemPtr> byIndex;
    for (const auto& c : _panel->panelItems)
        if (c && listed.contains(c->id)) byIndex.push_back(c);
    std::stable_sort(byIndex.begin(), byIndex.end(),
                     [](const auto& a, const auto& b) { return a->orderIndex < b->orderIndex; });
    for (const auto& c : byIndex)
        stored.push_back(c->id);
    if (stored == pending) _pendingOrder.reset();
}

void QueuePlaybackState::moveCategory(int from, int to) {
    auto names = displayCategoryNames();
    if (from < 0 || to < 0 || from >= int(names.size()) || to >= int(names.size()) || from == to)
        return;
    const QString moved = names[std::size_t(from)];
    names.erase(names.begin() + from);
    names.insert(names.begin() + to, moved);
    _categoryOrder = names;
    emit panelChanged();
    persistPanelUI();
}

bool QueuePlaybackState::swapCategories(const QString& dragged, const QString& target) {
    auto names = displayCategoryNames();
    auto a = std::find(names.begin(), names.end(), dragged);
    auto b = std::find(names.begin(), names.end(), target);
    if (a == names.end() || b == names.end() || a == b) return false;
    std::iter_swap(a, b);
    _categoryOrder = names;
    emit panelChanged();
    persistPanelUI();
    return true;
}

QStringList QueuePlaybackState::categoryNames() const {
    QStringList out;
    for (const auto& name : displayCategoryNames())
        out.push_back(name);
    return out;
}

void QueuePlaybackState::openShowOptions(int cueId) {
    auto c = cueById(cueId);
    if (!c) return;
    if (c->type == QLatin1String("Show") &&
        isSignalConnected(QMetaMethod::fromSignal(&QueuePlaybackState::showOptionsRequested)))
        emit showOptionsRequested(cueId);
    else
        openEditor(cueId);
}

void QueuePlaybackState::openEditor(int cueId) {
    auto c = cueById(cueId);
    openEditorWith(c ? std::optional<QueuePlaybackPanelItem>(*c) : std::nullopt, cueId);
}

void QueuePlaybackState::openEditorOn(const QueuePlaybackPanelItem& draft) {
    QueuePlaybackPanelItem copy = draft;
    copy.id = 0;
    copy.localId.reset();
    copy.serverId.reset();
    openEditorWith(std::move(copy), 0);
}

void QueuePlaybackState::rewriteOutput() {
    if (!_panel || _disposed) return;
    _engine.forgetWritten();
    _engine.recomposeAll();
    flushNow();
}

void QueuePlaybackState::openEditorWith(std::optional<QueuePlaybackPanelItem> existing, int cueId) {
    if (!_panel || !_s.openItemEditor) return;
    auto* request = new PanelItemRequest;
    request->panelId = _panelId;
    request->patchId = _panel->patch ? _panel->patch->id : 0;
    request->existing = std::move(existing);
    for (const auto& name : displayCategoryNames())
        request->categories.push_back(name);
    _engine.cancelAllFades();
    _engine.stopRepeater();
    QPointer<QueuePlaybackState> self(this);
    const int editedId = cueId;
    request->onResult = [self, editedId](PanelItemRequest::Result result) {
        if (!self) return;
        self->_engine.startRepeater();
        if (!result) return;
        if (result->id == PanelItemRequest::kDeleteItemId) {
            self->removeItem(editedId);
            return;
        }
        // The engine keeps a cue's level across reloads, so an edited cue that was playing
        // plays on with its new channels once the store reports it back.
        self->saveItem(*result);
    };
    if (!_s.openItemEditor(request)) {
        delete request;
        _engine.startRepeater();
    }
}

// ---- the flow view ----

std::vector<QueuePlaybackPanelItemPtr> QueuePlaybackState::flowOrderedItems() const {
    auto out = sortedCues();
    const auto names = displayCategoryNames();
    auto rank = [&](const QString& category) {
        auto it = std::find(names.begin(), names.end(), category);
        return it == names.end() ? int(names.size()) : int(it - names.begin());
    };
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(a->category), rb = rank(b->category);
        if (ra != rb) return ra < rb;
        return a->orderIndex < b->orderIndex;
    });
    return out;
}

QVariantMap QueuePlaybackState::gridLayout(double windowWidth, double windowHeight,
                                           bool movingCues) const {
    // A desktop window has no system inset at its bottom.
    const PanelGridLayout l = panelGridLayout(windowWidth, windowHeight, 0, movingCues);
    return {{QStringLiteral("mode"), panelGridModeName(l.mode)},
            {QStringLiteral("area"), panelGridAreaName(l.area)},
            {QStringLiteral("categoryScrolls"), l.categoryScrolls},
            {QStringLiteral("stripHeight"), l.stripHeight},
            {QStringLiteral("wideTileHeight"), l.wideTileHeight}};
}

double QueuePlaybackState::stripOffset(const QString& category) const {
    const auto it = _stripOffsets.find(category);
    return it == _stripOffsets.end() ? 0.0 : it->second;
}

void QueuePlaybackState::setStripOffset(const QString& category, double offset) {
    _stripOffsets[category] = std::max(0.0, offset);
}

QVariantMap QueuePlaybackState::flowLayout(double viewWidth, double viewHeight) {
    const auto cues = flowOrderedItems();
    const int columns = flowColumnsFor(viewWidth);
    _flowMap = flowAutoPlace(cues, columns);
    const auto [cw, rh] = flowCanvasCells(_flowMap, columns, _rearrange ? 2 : 0);
    std::set<QString> categories;
    QVariantList tiles;
    for (const auto& c : cues) {
        categories.insert(c->category);
        const GridPlacement& p = _flowMap[c->id];
        QVariantMap tile = cueMap(*c);
        tile.insert({{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}});
        const auto [wmin, hmin] = flowMinSize(c->type);
        tile.insert({{"minWidth", flowSpan(wmin)},
                     {"minHeight", flowSpan(hmin)},
                     {"widthLocked", flowWidthLocked(c->type)}});
        tiles.push_back(tile);
    }
    return {{"columns", cw},
            {"rows", rh},
            {"width", std::max(double(cw * kFlowPitch + kFlowMargin), viewWidth)},
            {"height", std::max(double(rh * kFlowPitch + kFlowMargin), viewHeight)},
            {"labels", categories.size() > 1},
            {"tiles", tiles}};
}

void QueuePlaybackState::clearFlowDrag() {
    if (_flowDragId == 0 && _flowDrag.dx == 0 && _flowDrag.dy == 0) return;
    _flowDragId = 0;
    _flowDrag = {};
    emit flowDragChanged();
}

void QueuePlaybackState::startFlowDrag(int cueId, bool resize) {
    if (!_rearrange || _flowDragId != 0 || _flowCommitting || !cueById(cueId)) return;
    _flowDragId = cueId;
    _flowDrag = {resize, 0, 0};
    emit flowDragChanged();
}

void QueuePlaybackState::updateFlowDrag(int cueId, double dx, double dy) {
    if (cueId == 0 || cueId != _flowDragId) return;
    _flowDrag.dx += dx;
    _flowDrag.dy += dy;
    emit flowDragChanged();
}

void QueuePlaybackState::cancelFlowDrag(int cueId) {
    if (cueId == 0 || cueId != _flowDragId) return;
    clearFlowDrag();
}

QVariantMap QueuePlaybackState::flowCandidate() const {
    auto c = cueById(_flowDragId);
    auto it = _flowMap.find(_flowDragId);
    if (!c || it == _flowMap.end()) return {};
    const GridPlacement p = flowDragCandidate(c->type, it->second, _flowDrag);
    return {{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}, {"fits", flowFits(c->id, p, _flowMap)}};
}

void QueuePlaybackState::endFlowDrag(int cueId) {
    if (cueId == 0 || cueId != _flowDragId) return;
    auto c = cueById(cueId);
    auto it = _flowMap.find(cueId);
    const FlowDrag drag = _flowDrag;
    clearFlowDrag();
    if (!c || it == _flowMap.end()) return;
    const GridPlacement from = it->second;
    const GridPlacement to = flowDragCandidate(c->type, from, drag);
    // An overlapping drop is refused: the cue stays where it was and nothing is stored.
    if (!flowFits(cueId, to, _flowMap) || to == from) return;
    commitFlowPlacement(cueId, to);
}

QFuture<void> QueuePlaybackState::commitFlowPlacement(int cueId, const GridPlacement& p) {
    auto cue = cueById(cueId);
    if (!_panel || _flowCommitting || !cue) return QtFuture::makeReadyFuture();
    const FlowPlacementMap shown = _flowMap;
    auto steps = std::make_shared<FlowSaveSteps>();
    steps->push_back({*cue, p});
    // The cues placed automatically are stored where they are shown now, so the move does not
    // shift them; a cue with a stored placement keeps it.
    for (const auto& c : _panel->panelItems) {
        if (!c || c->id == cueId || c->iconData.grid) continue;
        auto it = shown.find(c->id);
        if (it != shown.end()) steps->push_back({*c, it->second});
    }
    _flowCommitting = true;
    emit flowDragChanged();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> finished = done->future();
    _guard.on(finished).then([this] {
        _flowCommitting = false;
        emit flowDragChanged();
    });
    saveFlowChain(steps, 0, done);
    return finished;
}

void QueuePlaybackState::saveFlowChain(std::shared_ptr<FlowSaveSteps> steps, std::size_t next,
                                       std::shared_ptr<QPromise<void>> done) {
    if (next >= steps->size()) {
        done->finish();
        return;
    }
    const auto& [item, placement] = (*steps)[next];
    QueuePlaybackPanelItem copy = item;
    copy.iconData = item.iconData.copyWithGrid(placement);
    auto actions = _container.read(queuePlaybackPanelItemActionsProvider);
    _guard.on(actions->upsertItemFromDomain(copy, _panelId))
        .then([this, steps, next, done](const QueuePlaybackPanelItemSnapshot&) {
            saveFlowChain(steps, next + 1, done);
        })
        .onFailed([done](const std::exception& e) {
            // The placements stored so far stay; the rest keep being placed automatically.
            Logs::error.print(QStringLiteral("Flow placement save failed"),
                              {.error = QString::fromUtf8(e.what()),
                               .name = QStringLiteral("QueuePlayback"),
                               .stackTrace = QStringLiteral("QueuePlaybackState::saveFlowChain")});
            done->finish();
        });
}

// ---- show button texts ----

namespace showbutton {

QString playModeOf(const EffectsPanelUIData& ui) {
    const QString& m = ui.playMode;
    if (m == QLatin1String("loop") || m == QLatin1String("bounce") || m == QLatin1String("step"))
        return m;
    return QStringLiteral("once");
}

QString playbackSubtitle(const QString& mode) {
    if (mode == QLatin1String("loop")) return QStringLiteral("Restarts when it finishes");
    if (mode == QLatin1String("bounce"))
        return QStringLiteral("Plays forward, then backward, and repeats");
    if (mode == QLatin1String("step"))
        return QStringLiteral("Each press advances the show one step");
    return QStringLiteral("Plays through once");
}

QString endSubtitle(bool endHold) {
    return endHold ? QStringLiteral("Holds the last look until you tap the button")
                   : QStringLiteral("Blacks out");
}

QString stepSubtitle(bool stepJump) {
    return stepJump ? QStringLiteral("Jumps straight to the new position")
                    : QStringLiteral("Plays the show's own fades up to it");
}

QString lengthSubtitle(int frameTimeMs) {
    return QStringLiteral(
               "Milliseconds of show per press. Blank uses the show's frame time (%1 ms).")
        .arg(frameTimeMs);
}

std::optional<int> parseStepLength(const QString& text) {
    bool ok = false;
    const int ms = text.trimmed().toInt(&ok);
    if (!ok || ms < 1) return std::nullopt;
    return ms;
}

} // namespace showbutton

// ---- colour wheel and DMX map tiles ----

QString colorWheelModeOf(const Fixture& fixture) {
    return fixture.activeProfile ? fixture.activeProfile->effectiveColorChannelMode() : QString();
}

bool colorWheelSupported(const QString& mode) {
    return mode.contains(QLatin1String("rgb"));
}

std::vector<FixturePtr> colorWheelPaintable(const std::vector<FixturePtr>& fixtures) {
    std::vector<FixturePtr> out;
    for (const auto& f : fixtures)
        if (f && colorWheelSupported(colorWheelModeOf(*f))) out.push_back(f);
    return out;
}

QString colorWheelTargetLabel(bool allFixtures, bool group, int paintable, int targets,
                              const QString& singleName) {
    const QString count = paintable == targets
                              ? QString::number(targets)
                              : QStringLiteral("%1 of %2").arg(paintable).arg(targets);
    if (allFixtures) return QStringLiteral("All fixtures (") + count + QStringLiteral(")");
    if (group) return count + QStringLiteral(" in group");
    if (targets != 1) return count + QStringLiteral(" fixtures");
    return singleName;
}

std::vector<FixturePtr> QueuePlaybackState::colorWheelTargets(int cueId) const {
    auto c = cueById(cueId);
    return c ? colorWheelTargets(*c) : std::vector<FixturePtr>{};
}

std::vector<FixturePtr>
QueuePlaybackState::colorWheelTargets(const QueuePlaybackPanelItem& c) const {
    if (!_panel || !_panel->patch) return {};
    const auto& patch = *_panel->patch;
    if (c.targetsAllFixtures) return patch.fixtures;
    if (c.fixtureGroupId) {
        for (const auto& g : patch.fixtureGroups)
            if (g.id == *c.fixtureGroupId) return g.fixtures;
        return {};
    }
    if (c.effects.empty()) return {};
    for (const auto& f : patch.fixtures)
        if (f && f->id == c.effects.front().fixtureId) return {f};
    return {};
}

std::vector<FixturePtr> QueuePlaybackState::colorWheelPaintable(int cueId) const {
    return kl::colorWheelPaintable(colorWheelTargets(cueId));
}

QVariantMap QueuePlaybackState::wheelInfo(int cueId) const {
    auto c = cueById(cueId);
    const auto targets = colorWheelTargets(cueId);
    const auto paintable = colorWheelPaintable(cueId);
    const QString label = colorWheelTargetLabel(
        c && c->targetsAllFixtures, c && c->fixtureGroupId.has_value(), int(paintable.size()),
        int(targets.size()),
        targets.size() == 1 && targets.front() ? targets.front()->name : QString());
    return {{"targets", int(targets.size())},
            {"paintable", int(paintable.size())},
            {"label", label},
            {"on", wheelOn(cueId)}};
}

bool QueuePlaybackState::wheelPaint(int cueId, double hue, double saturation, double lightness) {
    const Hsl hsl{wrapHue(hue), std::clamp(saturation, 0.0, 1.0), std::clamp(lightness, 0.0, 1.0)};
    _wheelColours[cueId] = hsl;
    const auto fixtures = colorWheelPaintable(cueId);
    if (fixtures.empty()) return false;
    const QString owner = wheelOwner(cueId);
    auto& painted = _wheelPainted[cueId];
    painted.clear();
    for (const auto& f : fixtures)
        painted.insert(f->id);
    // The colour in the fixture's own colour mode (white, amber... besides red, green and
    // blue), on every pixel group, under this wheel's name.
    for (const auto& f : fixtures) {
        if (!f->universe) continue;
        const int u = *f->universe;
        for (const auto& [name, value] :
             convertHueToDMXValues(colorWheelModeOf(*f), hsl.hue, hsl.saturation, hsl.lightness))
            for (int address : f->getDMXAddressesOfChannelWithName(name, true))
                if (address >= 1) _manual->write(owner, u, address, value);
    }
    flushNow();
    emit wheelsChanged();
    return true;
}

void QueuePlaybackState::wheelRelease(int cueId) {
    if (_manual->release(wheelOwner(cueId))) flushNow();
    emit wheelsChanged();
}

bool QueuePlaybackState::wheelOn(int cueId) const {
    return _manual->holds(wheelOwner(cueId));
}

Hsl QueuePlaybackState::wheelHsl(int cueId) const {
    if (auto it = _wheelColours.find(cueId); it != _wheelColours.end()) return it->second;
    float h = 0, s = 0, l = 0;
    KLColors::blue.getHslF(&h, &s, &l);
    return {std::max(0.0, double(h)) * 360.0, s, l};
}

QColor QueuePlaybackState::wheelColor(int cueId) const {
    const auto c = wheelHsl(cueId);
    return QColor::fromHslF(c.hue / 360.0, c.saturation, c.lightness);
}

void QueuePlaybackState::wheelSetHue(int cueId, double degrees) {
    if (!std::isfinite(degrees)) return;
    const double hue = wrapHue(degrees);
    const auto c = wheelHsl(cueId);
    emit wheelHueSet(cueId, hue);
    wheelPaint(cueId, hue, c.saturation, c.lightness);
}

void QueuePlaybackState::wheelTurnOn(int cueId) {
    if (wheelOn(cueId)) return;
    const auto c = wheelHsl(cueId);
    wheelPaint(cueId, c.hue, c.saturation, c.lightness);
}

void QueuePlaybackState::wheelTurnOff(int cueId) {
    if (wheelOn(cueId)) wheelRelease(cueId);
}

void QueuePlaybackState::wheelToggle(int cueId) {
    if (wheelOn(cueId))
        wheelRelease(cueId);
    else
        wheelTurnOn(cueId);
}

int QueuePlaybackState::dmxMapUniverse(int cueId) const {
    auto c = cueById(cueId);
    if (c && c->iconData.universe) return *c->iconData.universe;
    std::optional<int> lowest;
    if (_panel && _panel->patch)
        for (const auto& f : _panel->patch->fixtures)
            if (f && f->universe && (!lowest || *f->universe < *lowest)) lowest = f->universe;
    return lowest.value_or(1);
}

QVariantList QueuePlaybackState::dmxMapValues(int universe) const {
    QVariantList out;
    auto it = _dmxMapShown.find(universe);
    for (int i = 0; i < 512; ++i)
        out.push_back(it != _dmxMapShown.end() && i < it->second.size()
                          ? int(static_cast<unsigned char>(it->second[i]))
                          : 0);
    return out;
}

QVariantList QueuePlaybackState::dmxMapBands(int universe) const {
    if (auto it = _dmxMapBands.find(universe); it != _dmxMapBands.end()) return it->second;
    QVariantList out;
    if (_panel && _panel->patch)
        for (const auto& ch : buildPatchMapChannels(_panel->patch->fixtures, universe)) {
            QVariantList colours;
            for (const auto& slot : ch.entries)
                colours.push_back(slot.color);
            out.push_back(colours);
        }
    while (out.size() < 512)
        out.push_back(QVariantList());
    _dmxMapBands[universe] = out;
    return out;
}

std::vector<int> QueuePlaybackState::patchUniverses() const {
    std::set<int> set;
    if (_panel && _panel->patch)
        for (const auto& f : _panel->patch->fixtures)
            if (f && f->universe) set.insert(*f->universe);
    return {set.begin(), set.end()};
}

void QueuePlaybackState::openPatchMap(int universe) {
    if (!_panel || !_panel->patch || !_s.openPatchMap) return;
    _s.openPatchMap(_panel->patch->localId.value_or(_panel->patch->id), universe);
}

void QueuePlaybackState::showWidgetOptions(int cueId) {
    auto c = cueById(cueId);
    if (c && c->isControl() && !_locked &&
        isSignalConnected(QMetaMethod::fromSignal(&QueuePlaybackState::widgetOptionsRequested)))
        emit widgetOptionsRequested(cueId);
}

void QueuePlaybackState::retargetWheels() {
    // A wheel whose tile has gone with the stored panel (the wheel or the whole panel deleted,
    // here or elsewhere) takes back its channels: no tile is left to turn it off.
    std::set<int> wheels;
    if (_panel)
        for (const auto& c : _panel->panelItems)
            if (c && c->type == QLatin1String("ColorWheel")) wheels.insert(c->id);
    bool released = false;
    for (auto it = _wheelPainted.begin(); it != _wheelPainted.end();) {
        if (wheels.contains(it->first)) {
            ++it;
            continue;
        }
        released = _manual->release(wheelOwner(it->first)) || released;
        it = _wheelPainted.erase(it);
    }
    if (released) {
        flushNow();
        emit wheelsChanged();
    }
    if (!_panel) return;
    for (const auto& c : _panel->panelItems) {
        if (!c || c->type != QLatin1String("ColorWheel") || !wheelOn(c->id)) continue;
        std::set<int> now;
        for (const auto& f : colorWheelPaintable(c->id))
            now.insert(f->id);
        if (now == _wheelPainted[c->id]) continue;
        _manual->release(wheelOwner(c->id));
        const auto hsl = wheelHsl(c->id);
        if (!wheelPaint(c->id, hsl.hue, hsl.saturation, hsl.lightness)) {
            flushNow();
            emit wheelsChanged();
        }
    }
}

void QueuePlaybackState::onManualRevision() {
    if (!_dmx || _dmx->sourceHasOutput(DmxSource::manual) || !_panel) return;
    // The layer holds nothing any more (a blackout or a release elsewhere): this page's
    // records of what its wheels wrote are stale, and a wheel that was on is off.
    bool anyOn = false;
    for (const auto& c : _panel->panelItems)
        if (c && c->type == QLatin1String("ColorWheel") && wheelOn(c->id)) anyOn = true;
    if (!anyOn) return;
    _manual->releaseAll();
    emit wheelsChanged();
}

void QueuePlaybackState::refreshDmxMaps() {
    if (!_panel || !_dmx) return;
    bool changed = false;
    std::set<int> universes;
    for (const auto& c : _panel->panelItems)
        if (c && c->type == QLatin1String("DmxMap")) universes.insert(dmxMapUniverse(c->id));
    for (int u : universes) {
        const QByteArray now = _dmx->readMergedBuffer(u).value_or(QByteArray(512, '\0'));
        if (_dmxMapShown[u] != now) {
            _dmxMapShown[u] = now;
            changed = true;
        }
    }
    if (changed) emit dmxMapChanged();
}

// ---- show buttons ----

namespace {

const QString kGoTiming = QStringLiteral("GoTiming");

std::int64_t msSince(Monotonic start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().monotonic() - start)
        .count();
}

bool isActiveStatus(QueuePlayerStatus s) {
    return s == QueuePlayerStatus::preparing || s == QueuePlayerStatus::playing ||
           s == QueuePlayerStatus::paused;
}

ShowPlayMode playModeOf(const QString& mode) {
    if (mode == QLatin1String("loop")) return ShowPlayMode::loop;
    if (mode == QLatin1String("bounce")) return ShowPlayMode::bounce;
    if (mode == QLatin1String("step")) return ShowPlayMode::step;
    return ShowPlayMode::once;
}

} // namespace

int showChaseOffsetMs(bool timecodeOn, const TimecodeState* last, WallTime now) {
    if (!timecodeOn || !last || !last->isFresh(now)) return 0;
    return last->positionMs > 500 ? -last->positionMs : 0;
}

bool QueuePlaybackState::showPlaying(int cueId) const {
    if (!_player) return false;
    const auto st = _player->state();
    if (st.index != cueId) return false;
    if (isActiveStatus(st.status)) return true;
    // A held last look counts as playing: the next press takes it away.
    if (st.status != QueuePlayerStatus::completed) return false;
    auto c = cueById(cueId);
    return c && c->iconData.endHold;
}

void QueuePlaybackState::onPlayerState() {
    const auto now = _player ? _player->state() : QueuePlayerState{};
    const auto before = std::exchange(_lastPlayerState, now);
    // Preparing, playing, paused, or a held last look: the button's fill stays up.
    const bool any = _player && showPlaying(now.index);
    if (any && !_showTicker.active()) {
        _showTicker = clock().periodic(std::chrono::milliseconds(150), [this] {
            const auto st = _player->state();
            const double p = st.totalMs >= 1
                                 ? std::clamp(double(_player->positionMs()) / st.totalMs, 0.0, 1.0)
                                 : 0.0;
            if (p != _showProgress) {
                _showProgress = p;
                emit showChanged();
            }
        });
    } else if (!any) {
        _showTicker.cancel();
        _showProgress = 0;
    }
    emit showChanged();
    // The same show finishing (not a switch to another, not a stop by hand) moves the
    // sequence on.
    if (_sequence && before && isActiveStatus(before->status) &&
        now.status == QueuePlayerStatus::completed && before->index == now.index)
        advanceShowSequence(now.index);
}

void QueuePlaybackState::advanceShowSequence(int cueId) {
    if (!_panel) return;
    const auto order = displayCategoryNames();
    auto rank = [&](const QString& category) {
        return int(std::find(order.begin(), order.end(), category) - order.begin());
    };
    std::vector<QueuePlaybackPanelItemPtr> shows;
    for (const auto& c : _panel->panelItems)
        if (c && c->type == QLatin1String("Show")) shows.push_back(c);
    std::stable_sort(shows.begin(), shows.end(), [&](const auto& a, const auto& b) {
        const int ra = rank(a->category), rb = rank(b->category);
        return ra != rb ? ra < rb : a->orderIndex < b->orderIndex;
    });
    auto it =
        std::find_if(shows.begin(), shows.end(), [cueId](const auto& c) { return c->id == cueId; });
    if (it == shows.end() || (*it)->iconData.loop || std::next(it) == shows.end()) return;
    playShowItem((*std::next(it))->id);
}

void QueuePlaybackState::warmShowItems() {
    std::vector<int> fresh;
    for (const auto& c : _panel->panelItems)
        if (c && c->showId && !_warmedShowIds.contains(*c->showId)) {
            _warmedShowIds.insert(*c->showId);
            fresh.push_back(*c->showId);
        }
    if (fresh.empty()) return;
    _warmQueue.insert(_warmQueue.end(), fresh.begin(), fresh.end());
    // After the frame that shows the panel: baking must not hold up its first look.
    if (!_warmTimer.active())
        _warmTimer = clock().singleShot(Micros(0), [this] {
            if (!_disposed && _onPanelPage) warmShows(std::exchange(_warmQueue, {}));
        });
}

void QueuePlaybackState::warmShows(std::vector<int> showIds) {
    if (!_player || !_panel || showIds.empty()) return;
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    const PatchPtr patch = _panel->patch;
    _guard
        .on(store.reading([store, showIds](SqlSession&) {
            std::vector<std::pair<int, int>> found; // show id, default frame time
            for (int id : showIds)
                if (auto show = onWorker(store.shows->getById(id)))
                    found.emplace_back(id, show->defaultFrameTime);
            return found;
        }))
        .then([this, store, patch](const std::vector<std::pair<int, int>>& found) {
            if (_disposed || !_onPanelPage || found.empty() || !_player) return;
            std::vector<QueueShowRef> refs;
            for (const auto& [id, frameTime] : found)
                refs.push_back(
                    QueueShowRef{.defaultFrameTime = frameTime,
                                 .hydrate = [store, patch, showId = id]() -> ShowPtr {
                                     if (!patch) return nullptr;
                                     return hydrateFullShowFromRepos(store, patch, showId).result();
                                 },
                                 .showLocalId = id});
            _guard.on(_player->warmAll(std::move(refs)));
        });
}

void QueuePlaybackState::onFrameTimings(const std::vector<FrameTiming>& timings) {
    if (!_timingWindowUntil) return;
    if (clock().monotonic() > *_timingWindowUntil) {
        _timingWindowUntil.reset();
        return;
    }
    for (const auto& t : timings) {
        const std::int64_t total = (t.rasterFinishUs - t.vsyncStartUs) / 1000;
        if (total < 50) continue;
        Logs::info.print(QStringLiteral("slow frame: build %1ms, raster %2ms, total %3ms")
                             .arg((t.buildFinishUs - t.buildStartUs) / 1000)
                             .arg((t.rasterFinishUs - t.rasterStartUs) / 1000)
                             .arg(total),
                         {.name = kGoTiming});
    }
}

void QueuePlaybackState::watchFrames(QQuickWindow* window) {
    if (window == _frameWindow.data()) return;
    for (auto& c : _frameConns)
        disconnect(c);
    _frameConns.clear();
    _frameWindow = window;
    if (!window) return;
    // The stages of a frame arrive on the render thread; only the finished frame comes back
    // here. One frame is in flight at a time.
    auto frame = std::make_shared<FrameTiming>();
    _frameInFlight = frame;
    auto us = [] { return clock().monotonic().time_since_epoch().count(); };
    auto mark = [frame, us](std::int64_t FrameTiming::*field) {
        return [frame, us, field] { (*frame).*field = us(); };
    };
    const auto direct = Qt::DirectConnection;
    _frameConns.push_back(connect(window, &QQuickWindow::beforeFrameBegin, window,
                                  mark(&FrameTiming::vsyncStartUs), direct));
    _frameConns.push_back(connect(window, &QQuickWindow::beforeSynchronizing, window,
                                  mark(&FrameTiming::buildStartUs), direct));
    _frameConns.push_back(connect(window, &QQuickWindow::afterSynchronizing, window,
                                  mark(&FrameTiming::buildFinishUs), direct));
    _frameConns.push_back(connect(window, &QQuickWindow::beforeRendering, window,
                                  mark(&FrameTiming::rasterStartUs), direct));
    QPointer<QueuePlaybackState> self = this;
    _frameConns.push_back(connect(
        window, &QQuickWindow::afterFrameEnd, window,
        [self, frame, us] {
            frame->rasterFinishUs = us();
            const FrameTiming done = *frame;
            QMetaObject::invokeMethod(
                self.data(),
                [self, done] {
                    if (!self || self->_disposed) return;
                    self->onFrameTimings({done});
                    self->onFrameDrawn();
                },
                Qt::QueuedConnection);
        },
        direct));
}

void QueuePlaybackState::onFrameDrawn() {
    if (_firstFrameItem == 0) return;
    Logs::info.print(QStringLiteral("Go item %1: first frame painted after play at %2ms")
                         .arg(std::exchange(_firstFrameItem, 0))
                         .arg(msSince(_firstFrameSince)),
                     {.name = kGoTiming});
}

void QueuePlaybackState::playShowItem(int cueId) {
    auto c = cueById(cueId);
    if (!c || c->type != QLatin1String("Show") || !_player || !_panel) return;
    if (_midi && _midi->state().learning) {
        _midi->arm(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId));
        return;
    }
    const bool step = c->iconData.playMode == QLatin1String("step");
    if (showPlaying(cueId)) {
        const auto st = _player->state().status;
        if (step && (st == QueuePlayerStatus::playing || st == QueuePlayerStatus::paused))
            _player->step();
        else if (!(step && st == QueuePlayerStatus::preparing))
            _player->stop();
        return;
    }
    if (!c->showId) {
        showMessage(QStringLiteral("This button has no show linked to it."));
        return;
    }
    const Monotonic started = clock().monotonic();
    _timingWindowUntil = started + std::chrono::seconds(3);
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    const int showId = *c->showId;
    const PatchPtr patch = _panel->patch;
    const auto ui = c->iconData;
    _guard
        .on(store.reading(
            [store, showId](SqlSession&) { return onWorker(store.shows->getById(showId)); }))
        .then([this, store, showId, patch, ui, cueId,
               started](const std::optional<ShowSnapshot>& show) {
            if (_disposed) return;
            if (!show) {
                showMessage(QStringLiteral("This show no longer exists."));
                return;
            }
            const std::int64_t snapshotMs = msSince(started);
            pushTempoToPlayer();
            std::optional<TimecodeState> tc;
            if (_timecodeOn)
                if (auto pos = _container.read(timecodePositionProvider);
                    pos && pos->everReceived())
                    tc = pos->state();
            _player->setChase(_timecodeOn,
                              showChaseOffsetMs(_timecodeOn, tc ? &*tc : nullptr, clock().now()));
            _player->setPlayMode(playModeOf(ui.playMode), ui.stepJump,
                                 ui.stepMs.value_or(show->defaultFrameTime));
            _player->setHoldAtEnd(ui.endHold);
            const std::int64_t setupMs = msSince(started);
            QueueShowRef ref{.defaultFrameTime = show->defaultFrameTime,
                             .hydrate = [store, patch, showId]() -> ShowPtr {
                                 if (!patch) return nullptr;
                                 return hydrateFullShowFromRepos(store, patch, showId).result();
                             },
                             .showLocalId = showId};
            auto played = _player->playIndex(cueId, std::move(ref));
            // The player's first use releases the effects layer: every cue channel goes out
            // again in full, while the show is still being prepared.
            const Monotonic recomposeStart = clock().monotonic();
            _engine.forgetWritten();
            _engine.recomposeAll();
            if (_dmx) _dmx->flush();
            Logs::info.print(QStringLiteral("Go item %1: recompose %2ms (synchronous, while "
                                            "playIndex is still in flight)")
                                 .arg(cueId)
                                 .arg(msSince(recomposeStart)),
                             {.name = kGoTiming});
            _guard.on(std::move(played)).then([this, cueId, started, snapshotMs, setupMs] {
                Logs::info.print(
                    QStringLiteral("Go item %1: snapshot %2ms, setup %3ms, playIndex returned "
                                   "at %4ms")
                        .arg(cueId)
                        .arg(snapshotMs)
                        .arg(setupMs - snapshotMs)
                        .arg(msSince(started)),
                    {.name = kGoTiming});
                if (!_disposed && _onPanelPage) {
                    _firstFrameItem = cueId;
                    _firstFrameSince = started;
                }
            });
        });
}

QFuture<int> QueuePlaybackState::showFrameTime(std::optional<int> showId) {
    if (!showId) return QtFuture::makeReadyFuture(1000);
    const ShowStore store = ShowStore::of(*_container.read(databaseProvider));
    return _guard
        .on(store.reading([store, id = *showId](SqlSession&) {
            // A show without a usable frame time counts as 1000 ms, as a missing one does.
            const auto show = onWorker(store.shows->getById(id));
            return show && show->defaultFrameTime > 0 ? show->defaultFrameTime : 1000;
        }))
        .onFailed([](const std::exception&) { return 1000; })
        .future();
}

QFuture<std::optional<QueuePlaybackPanelItem>>
QueuePlaybackState::updateShowItem(const QueuePlaybackPanelItem& item, const ShowItemUpdate& u) {
    QueuePlaybackPanelItem next = item;
    EffectsPanelUIData& style = next.iconData;
    const EffectsPanelUIData look = u.iconData.value_or(item.iconData);
    style.color = look.color;
    style.icon = look.icon;
    style.colorName = look.colorName;
    style.iconName = look.iconName;
    style.size = look.size;
    style.inhibit = item.inhibitor;
    style.playMode = u.playMode.value_or(item.iconData.playMode);
    style.loop = style.playMode == QLatin1String("loop");
    style.endHold = u.endHold.value_or(item.iconData.endHold);
    style.stepJump = u.stepJump.value_or(item.iconData.stepJump);
    if (u.stepMsSet) style.stepMs = u.stepMs;
    if (u.name) next.name = *u.name;
    if (u.category) next.category = *u.category;
    if (u.showId) next.showId = *u.showId;
    const bool wasPlaying = showPlaying(item.id);
    QPointer<QueuePlaybackState> self = this;
    return saveItem(next).then(this, [self, next, wasPlaying](bool saved) {
        if (!saved) return std::optional<QueuePlaybackPanelItem>();
        if (self && !self->_disposed && self->_onPanelPage && wasPlaying && self->_player) {
            // The running show takes the new settings at once; a gone show keeps the player's
            // last step length.
            const auto ui = next.iconData;
            auto apply = [self, ui](std::optional<int> stepMs) {
                if (!self || !self->_player) return;
                self->_player->setPlayMode(playModeOf(ui.playMode), ui.stepJump, stepMs);
                self->_player->setHoldAtEnd(ui.endHold);
            };
            if (ui.stepMs || !next.showId) {
                apply(ui.stepMs);
            } else {
                const ShowStore store = ShowStore::of(*self->_container.read(databaseProvider));
                self->_guard
                    .on(store.reading([store, id = *next.showId](SqlSession&) {
                        return onWorker(store.shows->getById(id));
                    }))
                    .then([apply](const std::optional<ShowSnapshot>& show) {
                        apply(show ? std::optional<int>(show->defaultFrameTime) : std::nullopt);
                    });
            }
        }
        return std::optional<QueuePlaybackPanelItem>(next);
    });
}

// ---- MIDI ----

void QueuePlaybackState::syncMidiWakelock(bool enabled) {
    if (enabled == _midiWakelockHeld) return;
    _midiWakelockHeld = enabled;
    if (!_wakelock) return;
    if (enabled)
        _wakelock->acquire(kMidiWakeTag);
    else
        _wakelock->release(kMidiWakeTag);
}

bool QueuePlaybackState::inputBlocked() const {
    if (_s.currentPage && _s.currentPage() != kRoute) return true;
    if (_moveCues || _moveCategories || _rearrange) return true;
    return _midi && _midi->state().learning;
}

QueuePlaybackPanelItemPtr QueuePlaybackState::itemForMidiKey(const QString& key) const {
    if (!_panel || !_midi) return nullptr;
    const auto& st = _midi->state();
    for (const auto& c : _panel->panelItems) {
        if (!c) continue;
        const int local = c->localId.value_or(c->id);
        if (st.keyFor(local, c->serverId) == key) return c;
        if (!st.installId.isEmpty() && midikeys::localKeyFor(st.installId, local) == key) return c;
    }
    return nullptr;
}

void QueuePlaybackState::cancelDeferredMidiRelease(int cueId) {
    for (auto it = _midiReleaseTimers.begin(); it != _midiReleaseTimers.end();) {
        auto c = itemForMidiKey(it->first);
        if (c && c->id == cueId) {
            _midiPressedAt.erase(it->first);
            it = _midiReleaseTimers.erase(it);
        } else {
            ++it;
        }
    }
    // The press that MIDI would measure a latch lift from is forgotten too: a button the user
    // has latched by hand since stays on when the pedal comes up.
    for (auto it = _midiPressedAt.begin(); it != _midiPressedAt.end();) {
        auto c = itemForMidiKey(it->first);
        it = c && c->id == cueId ? _midiPressedAt.erase(it) : std::next(it);
    }
}

void QueuePlaybackState::midiSetItem(const QueuePlaybackPanelItemPtr& cue, int level) {
    if (!cue) return;
    const int id = cue->id;
    if (level == 0 && _engine.level(id) == 0 && _engine.shownValue(id) == 0 &&
        !_engine.fadeRunning(id))
        return;
    if (level > 0) {
        for (auto it = _midiReleaseTimers.begin(); it != _midiReleaseTimers.end();) {
            auto c = itemForMidiKey(it->first);
            it = c && c->id == id ? _midiReleaseTimers.erase(it) : std::next(it);
        }
        // MIDI holds the cue now: a touch's delayed flash release must not switch it off.
        _engine.cancelFlashRelease(id);
    }
    _engine.applyingMidi = true;
    try {
        _engine.apply(level, id);
    } catch (...) {
        _engine.applyingMidi = false;
        throw;
    }
    _engine.applyingMidi = false;
    flushNow();
}

void QueuePlaybackState::midiNotePress(const QString& key, std::int64_t now) {
    _midiReleaseTimers.erase(key);
    _midiPressedAt[key] = now;
}

void QueuePlaybackState::midiReleaseWithMinHold(const QString& key,
                                                const QueuePlaybackPanelItemPtr& cue,
                                                std::int64_t now) {
    const int hold = _midiEngine ? _midiEngine->minHoldMs() : 100;
    std::int64_t remaining = 0;
    if (auto it = _midiPressedAt.find(key); it != _midiPressedAt.end()) {
        remaining = hold + it->second - now;
        _midiPressedAt.erase(it);
    }
    if (remaining > 0) {
        const int fallback = cue->id;
        _midiReleaseTimers[key] =
            clock().singleShot(std::chrono::milliseconds(remaining), [this, key, fallback] {
                _midiReleaseTimers.erase(key);
                if (_disposed) return;
                auto c = itemForMidiKey(key);
                midiSetItem(c ? c : cueById(fallback), 0);
            });
        return;
    }
    midiSetItem(cue, 0);
}

void QueuePlaybackState::dispatchPanelInput(const PanelInputEvent& event) {
    if (_disposed || !_panel) return;
    const bool blocked = inputBlocked();
    if (event.action) {
        if (blocked) return;
        const QString name = *event.action == PanelMidiAction::blackout
                                 ? QStringLiteral("blackout")
                                 : QStringLiteral("tapTempo");
        const auto plan =
            planPanelCommand(event.binding, _midiDown[name], event.input, QStringLiteral("Flash"));
        _midiDown[name] = plan.held;
        if (plan.command == PanelCommand::on || plan.command == PanelCommand::toggle) {
            if (*event.action == PanelMidiAction::tapTempo)
                tapTempo();
            else
                blackout();
        }
        return;
    }
    if (!event.itemKey) return;
    const QString key = *event.itemKey;
    const bool arm = midikeys::isArmKey(key);
    auto cue = itemForMidiKey(arm ? midikeys::baseKey(key) : key);
    if (!cue || cue->type == QLatin1String("DmxMap")) return;
    if (cue->type == QLatin1String("ColorWheel")) {
        dispatchWheelInput(key, cue, event, blocked);
        return;
    }
    if (arm) {
        if (!cue->inhibitor) return;
        const auto plan = planPanelCommand(event.binding, _midiDown[key], event.input,
                                           QStringLiteral("Button"), true);
        _midiDown[key] = plan.held;
        if (blocked && plan.command != PanelCommand::off) return;
        const bool armed = _engine.isInhibitorArmed(cue->id);
        if (plan.command == PanelCommand::on && !armed)
            _engine.setInhibitorArmed(cue->id, true);
        else if (plan.command == PanelCommand::off && armed)
            _engine.setInhibitorArmed(cue->id, false);
        else if (plan.command == PanelCommand::toggle)
            _engine.setInhibitorArmed(cue->id, !armed);
        flushNow();
        return;
    }
    const auto plan = planPanelCommand(event.binding, _midiDown[key], event.input, cue->type);
    const bool wasDown = _midiDown[key];
    _midiDown[key] = plan.held;
    const bool isRelease = plan.command == PanelCommand::off ||
                           plan.command == PanelCommand::latchLift ||
                           (plan.command == PanelCommand::level && plan.level == 0);
    if (blocked && !isRelease) return;
    const auto now = nowMs();
    switch (plan.command) {
    case PanelCommand::none:
        break;
    case PanelCommand::on:
        midiNotePress(key, now);
        midiSetItem(cue, 255);
        break;
    case PanelCommand::off:
        midiReleaseWithMinHold(key, cue, now);
        break;
    case PanelCommand::toggle:
        if (_engine.shownValue(cue->id) > 0) {
            midiSetItem(cue, 0);
            _midiReleaseTimers.erase(key);
            _midiPressedAt.erase(key);
        } else {
            midiSetItem(cue, 255);
            midiNotePress(key, now);
        }
        break;
    case PanelCommand::latchLift:
        if (auto it = _midiPressedAt.find(key); it != _midiPressedAt.end()) {
            const auto pressed = it->second;
            _midiPressedAt.erase(it);
            if (now - pressed >= kMidiHoldReleaseMs && _engine.isLive(cue->id)) midiSetItem(cue, 0);
        }
        break;
    case PanelCommand::level:
        if (wasDown && !plan.held) {
            midiReleaseWithMinHold(key, cue, now);
        } else {
            if (!wasDown && plan.held) midiNotePress(key, now);
            midiSetItem(cue, int(std::lround(plan.level * 255)));
        }
        break;
    case PanelCommand::playToggle:
        playShowItem(cue->id);
        break;
    }
}

void QueuePlaybackState::dispatchWheelInput(const QString& key,
                                            const QueuePlaybackPanelItemPtr& cue,
                                            const PanelInputEvent& event, bool blocked) {
    if (midikeys::isArmKey(key)) {
        // The power button's binding.
        const auto plan = planPanelCommand(event.binding, _midiDown[key], event.input,
                                           QStringLiteral("Button"), true);
        _midiDown[key] = plan.held;
        if (blocked && plan.command != PanelCommand::off) return;
        if (plan.command == PanelCommand::on)
            wheelTurnOn(cue->id);
        else if (plan.command == PanelCommand::off)
            wheelTurnOff(cue->id);
        else if (plan.command == PanelCommand::toggle)
            wheelToggle(cue->id);
        return;
    }
    // The wheel's own binding: a controller turns the hue round the ring, a press lights it.
    if (blocked) return;
    if (event.input.edge == MidiInputEdge::level)
        wheelSetHue(cue->id, event.input.value * 360.0);
    else if (event.input.edge == MidiInputEdge::press)
        wheelTurnOn(cue->id);
}

void QueuePlaybackState::releaseMidiHeld() {
    std::vector<QString> waiting;
    for (const auto& [key, timer] : _midiReleaseTimers)
        waiting.push_back(key);
    _midiReleaseTimers.clear();
    for (const auto& key : waiting) {
        auto c = itemForMidiKey(key);
        if (c && c->type != QLatin1String("Show") && _engine.isLive(c->id)) midiSetItem(c, 0);
    }
    const auto pressed = std::exchange(_midiPressedAt, {});
    const auto down = std::exchange(_midiDown, {});
    const auto now = nowMs();
    for (const auto& [key, isDown] : down) {
        if (!isDown) continue;
        if (midikeys::isArmKey(key)) {
            // Only a pedal that holds its arm while down lets go with it.
            const MidiBinding* binding = _midi ? _midi->state().map.find(key) : nullptr;
            auto c = itemForMidiKey(midikeys::baseKey(key));
            if (!c || !binding || binding->behaviour != MidiBindingBehaviour::followPedal) continue;
            if (c->type == QLatin1String("ColorWheel"))
                wheelTurnOff(c->id);
            else if (_engine.isInhibitorArmed(c->id))
                _engine.setInhibitorArmed(c->id, false);
            continue;
        }
        auto c = itemForMidiKey(key);
        if (!c || !isCueKind(*c)) continue;
        const bool momentary =
            c->type == QLatin1String("Flash") || c->type == QLatin1String("Fader");
        auto p = pressed.find(key);
        const bool heldLong = p != pressed.end() && now - p->second >= kMidiHoldReleaseMs;
        if ((momentary || heldLong) && _engine.isLive(c->id)) midiSetItem(c, 0);
    }
}

// ---- MIDI learning ----

bool QueuePlaybackState::midiControlEnabled() const {
    return _midiEngine && _midiEngine->controlEnabled();
}

int QueuePlaybackState::midiBoundCount() const {
    return _midi ? int(_midi->state().map.size()) : 0;
}

bool QueuePlaybackState::midiLearning() const {
    return _midi && _midi->state().learning;
}

void QueuePlaybackState::setMidiLearn(bool on) {
    if (!_midi) return;
    _drawerOpen = false;
    if (on && (_moveCues || _moveCategories || _rearrange)) {
        _moveCues = _moveCategories = _rearrange = false;
        _pendingOrder.reset();
        clearFlowDrag();
        emit panelChanged();
    }
    emit settingsChanged();
    _midi->setLearning(on);
}

void QueuePlaybackState::armForMidiLearn(int cueId) {
    auto c = cueById(cueId);
    if (!c || !_midi || !_midi->state().learning || c->type == QLatin1String("DmxMap")) return;
    _midi->arm(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId));
}

void QueuePlaybackState::armToggleForMidiLearn(int cueId) {
    auto c = cueById(cueId);
    if (!c || !_midi || !_midi->state().learning || c->type == QLatin1String("DmxMap")) return;
    _midi->arm(midikeys::armKey(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId)));
}

void QueuePlaybackState::silenceForMidiLearn() {
    if (!_panel) return;
    for (const auto& c : sortedCues()) {
        if (!c || !isCueKind(*c) || !_engine.isLive(c->id)) continue;
        _latched.erase(c->id);
        midiSetItem(c, 0);
    }
    releaseMidiHeld();
}

void QueuePlaybackState::onMidiMapState() {
    const bool learning = _midi && _midi->state().learning;
    if (learning && !_wasLearning) silenceForMidiLearn();
    _wasLearning = learning;
    if (_learn) _learn->onMapperState();
    // A learn that clashed with another binding says so once, as a snackbar.
    if (_midi) {
        const int count = _midi->state().learnCount;
        const bool learned = _learnCount && *_learnCount != count;
        _learnCount = count;
        if (learned && _learn)
            if (auto text = _learn->learnConflictText()) showMessage(*text);
    }
    emit midiChanged();
}

} // namespace kl
