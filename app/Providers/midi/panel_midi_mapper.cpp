/*
 * Keeps one panel's MIDI bindings in a single state value and turns incoming MIDI messages into
 * input events. The stored panel settings supply the map, the item snapshots supply the server ids
 * for moving keys, and the engine supplies messages, which go through learning first and matching
 * second. Edits copy the state, change the copy and publish it through setState; a change of the
 * map then goes through markDirty to a delayed save. The constructor connects nothing, so build
 * has to follow it, and dispose writes out a save that is still waiting.
 */
#include "Providers/midi/panel_midi_mapper.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/queue_panel_ui_config.h"
#include "Providers/midi/midi_action_bindings.h"
#include "Providers/midi/panel_ui_writer.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_settings.h"
#include "Providers/snapshots/queue_playback_panel_item_snapshot_provider.h"
#include "Providers/snapshots/queue_playback_panel_snapshot_provider.h"

#include <QRandomGenerator>

namespace kl {

namespace {
const QString kLog = QStringLiteral("PanelMidiMapper");
const QString kInstallPref = QStringLiteral("midi-install-id");

// Channel 0 overlaps with each channel: with type and number equal, channels 0 and 5 clash, while
// 3 and 5 do not. Nothing else in the triggers is compared.
bool clashes(const MidiTrigger& a, const MidiTrigger& b) {
    return a.type == b.type && a.number == b.number &&
           (a.channel == 0 || b.channel == 0 || a.channel == b.channel);
}

QString newInstallId() {
    // Three bytes of the system's cryptographically secure generator, as six hex digits.
    const quint32 v = QRandomGenerator::system()->generate() & 0xFFFFFF;
    // Width 6 with a zero fill keeps the id at six characters: the value 0x2F becomes 00002f.
    return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0'));
}
} // namespace

QString learnConflictMessage(const LearnConflict& c,
                             const std::function<std::optional<QString>(const QString&)>& title) {
    QStringList titles;
    for (auto a : c.actions)
        titles << panelMidiActionTitle(a);
    for (const auto& k : c.itemKeys) {
        // A missing lookup function and a key without a title both end in the generic text, so the
        // item still counts in the message.
        auto t = title ? title(k) : std::nullopt;
        titles << t.value_or(QStringLiteral("another cue"));
    }
    // Actions come before items, in the order the conflict lists them. Two titles are joined by
    // "and"; from three on only the first two are named, so A, B, C, D gives "A, B and 2 more".
    QString list;
    if (titles.size() > 2)
        list = titles[0] + QStringLiteral(", ") + titles[1] +
               QStringLiteral(" and %1 more").arg(titles.size() - 2);
    else
        list = titles.join(QStringLiteral(" and "));
    return c.trigger.label() + QStringLiteral(" also triggers ") + list;
}

PanelMidiMapper::PanelMidiMapper(Deps deps) : _deps(std::move(deps)) {}

// dispose returns at once on a second call, so destroying a holder that the provider has already
// disposed does nothing more.
PanelMidiMapper::~PanelMidiMapper() {
    dispose();
}

// The one place that assigns _state, so no change goes unannounced, and an equal state emits
// nothing. It replaces the whole value: a caller copies _state, edits the copy and passes it in. A
// copy held across another setState would undo what that one changed.
void PanelMidiMapper::setState(PanelMidiMapState s) {
    if (_disposed || s == _state) return;
    _state = std::move(s);
    emit stateChanged();
}

// Connects each dependency that is present; a null one only leaves its part out.
void PanelMidiMapper::build() {
    if (_deps.panel) {
        QObject::connect(_deps.panel.get(), &SnapshotStreamNotifier::changed, this, [this] {
            const auto& v = _deps.panel->value();
            // The outer optional is empty while the stream has no value, and then the current map
            // stays. An empty inner one is passed on as no JSON.
            if (!v) return;
            ingestPanelJson(*v ? (*v)->panelUIJson : std::nullopt);
        });
    }
    if (_deps.bindings) {
        // The present actions are copied here because the changed signal reports later changes
        // only.
        auto s = _state;
        s.actions = _deps.bindings->state();
        setState(std::move(s));
        QObject::connect(_deps.bindings.get(), &MidiActionBindings::changed, this, [this] {
            auto s = _state;
            s.actions = _deps.bindings->state();
            setState(std::move(s));
        });
    }
    if (_deps.items)
        QObject::connect(_deps.items.get(), &SnapshotStreamNotifier::changed, this,
                         [this] { syncItemKeysFromItems(); });
    if (_deps.engine)
        QObject::connect(_deps.engine.get(), &MidiEngine::message, this,
                         [this](const MidiMessageEvent& e) { onMidi(e); });
    // The first sync runs from a zero-delay timer and not inside build, so the code that creates
    // the mapper can connect to stateChanged before the install id and the map arrive.
    std::weak_ptr<bool> alive = _alive;
    auto timer = std::make_shared<Timer>();
    *timer = clock().singleShot(Micros(0), [this, alive, timer]() mutable {
        if (alive.lock()) initialSync();
        // The callback owns the handle of its own timer; letting go here ends that circle once it
        // has run.
        timer.reset();
    });
}

void PanelMidiMapper::dispose() {
    if (_disposed) return;
    // A change still waiting for its timer is written now rather than lost with the holder.
    const bool pending = _saveTimer.active() || (_dirtyWhileSaving && _saving);
    // Comes after pending was worked out, because a cancelled timer no longer counts as active.
    _saveTimer.cancel();
    if (pending && !_saving)
        save();
    else if (pending) {
        // The running save took an older map; one more write of the current one follows it.
        if (_deps.writer) {
            // Copied by value: the change runs on the database worker, where _state of this UI
            // thread object must not be read.
            const PanelMidiMap map = _state.map;
            _deps.writer->change([map](QueuePanelUIConfig& c) {
                if (map.isEmpty())
                    c.extraKeys.erase("midi");
                else
                    c.extraKeys["midi"] = map.toJson();
            });
        }
    }
    // Set after the flush. From here on setState, the message handler and the reader of the panel
    // settings return early, and a save that ends does not schedule another one.
    _disposed = true;
    *_alive = false;
    QObject::disconnect(this);
}

// The order matters: syncItemKeys does nothing without the install id, and it can only move keys
// of a map that the panel has already brought. The checks of _disposed between the steps cover a
// receiver of stateChanged that disposes this holder.
void PanelMidiMapper::initialSync() {
    loadInstallId();
    if (_disposed) return;
    if (_deps.panel && _deps.panel->value()) {
        const auto& v = *_deps.panel->value();
        ingestPanelJson(v ? v->panelUIJson : std::nullopt);
    }
    if (_disposed) return;
    if (_deps.items && _deps.items->value()) syncItemKeysFromItems();
}

// When the id can be neither read nor stored it stays empty. Then loaded stays false, arm refuses
// and no keys are moved, so no item is bound under an id that the next run would not find again.
void PanelMidiMapper::loadInstallId() {
    if (_disposed) return;
    QString id;
    // Checked before the value is used, so that a failed read is not taken for a missing id and
    // answered with a new one, which local keys saved under the old id would not match.
    if (auto e = preferenceReadError()) {
        Logs::warn.print(QStringLiteral("Failed to load MIDI install id"),
                         {.error = *e, .name = kLog});
        return;
    }
    id = preferences().value(kInstallPref).toString();
    if (id.isEmpty()) {
        id = newInstallId();
        if (auto e = storePreference(kInstallPref, id)) {
            Logs::warn.print(QStringLiteral("Failed to load MIDI install id"),
                             {.error = *e, .name = kLog});
            return;
        }
    }
    auto s = _state;
    s.installId = id;
    // The id and the panel settings may arrive in either order; the map counts as loaded once both
    // are there.
    s.loaded = _panelSeen;
    setState(std::move(s));
}

void PanelMidiMapper::ingestPanelJson(const std::optional<QString>& json) {
    if (_disposed) return;
    _panelSeen = true;
    const bool idKnown = !_state.installId.isEmpty();
    // While an edit waits or is being written, the stored document is older than _state.map, and
    // taking it over would undo the edit. Only the loaded flag may still move on.
    if (_saveTimer.active() || _saving) {
        if (_state.loaded || !idKnown) return;
        auto s = _state;
        s.loaded = true;
        return setState(std::move(s));
    }
    const QueuePanelUIConfig config = QueuePanelUIConfig::fromJsonString(json);
    const auto it = config.extraKeys.find("midi");
    const bool has = it != config.extraKeys.end();
    // The text equals what this holder last sent to the writer, so this is the echo of its own
    // save. The map stays and only loaded is brought up to date.
    if (has && _lastSavedMidiJson && it->dump() == *_lastSavedMidiJson) {
        if (_state.loaded != idKnown) {
            auto s = _state;
            s.loaded = idKnown;
            setState(std::move(s));
        }
        return;
    }
    // An absent "midi" key gives an empty map, so bindings removed from the stored settings are
    // dropped here too.
    PanelMidiMap map = has ? PanelMidiMap::fromJson(*it) : PanelMidiMap{};
    if (map == _state.map && _state.loaded == idKnown) return;
    auto s = _state;
    s.map = std::move(map);
    s.loaded = idKnown;
    setState(std::move(s));
}

void PanelMidiMapper::syncItemKeysFromItems() {
    if (!_deps.items || !_deps.items->value()) return;
    std::vector<std::pair<int, std::optional<int>>> tiles;
    for (const auto& t : *_deps.items->value())
        tiles.emplace_back(t.localId, t.serverId);
    syncItemKeys(tiles);
}

// Takes pairs of local id and server id. For a tile with local id 7 and server id 42, a binding
// under the local key for 7 moves to s42, and the binding under its arm key moves likewise. A
// second run finds no local keys left and changes nothing.
void PanelMidiMapper::syncItemKeys(const std::vector<std::pair<int, std::optional<int>>>& tiles) {
    if (_disposed || _state.installId.isEmpty()) return;
    PanelMidiMap map = _state.map;
    for (const auto& [localId, serverId] : tiles) {
        // Without a server id the tile keeps its local key; a later snapshot that brings the id
        // moves it.
        if (!serverId) continue;
        const QString local = midikeys::localKeyFor(_state.installId, localId);
        const QString server = QStringLiteral("s") + QString::number(*serverId);
        for (const auto& [from, to] :
             {std::pair{local, server},
              std::pair{midikeys::armKey(local), midikeys::armKey(server)}}) {
            if (!map.contains(from)) continue;
            // A binding that already sits under the server key wins and the local one is dropped;
            // otherwise the local one moves over.
            map = map.contains(to) ? map.without(from) : map.rekeyed(from, to);
        }
    }
    // Item snapshots also change for other reasons; without this check each of them would schedule
    // a save.
    if (map == _state.map) return;
    auto s = _state;
    s.map = std::move(map);
    setState(std::move(s));
    markDirty();
}

// ---- matching and learning ------------------------------------------------------------------

void PanelMidiMapper::onMidi(const MidiMessageEvent& e) {
    if (_disposed || !_deps.engine) return;
    const auto& engine = _deps.engine->state();
    if (!engine.controlEnabled) return;
    const auto input = describeTrigger(e.message);
    if (!input) return;
    // A filter of 0 lets each channel pass. With filter 3 a message on channel 5 ends here and can
    // be neither learned nor matched.
    if (engine.channelFilter != 0 && engine.channelFilter != input->channel) return;
    if (_state.learning) {
        learn(*input);
        // learn emits stateChanged, and a receiver of that may have disposed this holder.
        if (_disposed) return;
        // While learning, a press or a level from 0.5 up is not matched, so the input being
        // learned does not also trigger something. Releases and lower levels go on to matching, so
        // an input pressed before learning began can still report its release.
        if (input->edge == MidiInputEdge::press ||
            (input->edge == MidiInputEdge::level && input->value >= 0.5))
            return;
    }
    // Copies: a receiver may change the map while it handles an event.
    const auto entries = _state.map.entries();
    const auto actions = _state.actions;
    // Items are reported before actions, and one message can match several bindings: each match
    // gets its own event, with either the key or the action set.
    for (const auto& [key, binding] : entries) {
        if (binding.trigger.accepts(input->type, input->number, input->channel, e.deviceId))
            emit inputEvent(PanelInputEvent{*input, binding, key, std::nullopt});
    }
    for (const auto& [action, binding] : actions) {
        if (binding.trigger.accepts(input->type, input->number, input->channel, e.deviceId))
            emit inputEvent(PanelInputEvent{*input, binding, std::nullopt, action});
    }
}

// Binds the input to what is armed; arm and armAction reset each other's field, so that is an item
// or an action. Only a press or a level of 0.5 and up counts, so letting go of a key pressed
// before arming, or a fader resting near its low end, binds nothing.
void PanelMidiMapper::learn(const MidiTriggerInput& input) {
    if (!_state.armedItemKey && !_state.armedAction) return;
    if (input.edge == MidiInputEdge::release) return;
    if (input.edge == MidiInputEdge::level && input.value < 0.5) return;
    // The learned trigger is tied to the channel the message came on, not to channel 0.
    MidiTrigger trigger{input.type, input.number, input.channel, std::nullopt};
    const QString label = trigger.label();
    if (_state.armedItemKey) {
        const QString key = *_state.armedItemKey;
        MidiBinding binding;
        // Starting from the old binding means that learning again replaces the trigger and keeps
        // the behaviour and the velocity setting.
        if (const auto* old = _state.map.find(key)) binding = *old;
        binding.trigger = trigger;
        LearnConflict conflict{trigger, {}, {}};
        // An item is compared with the actions only; two items on the same trigger are not
        // reported as a conflict.
        for (const auto& [a, b] : _state.actions)
            if (clashes(b.trigger, trigger)) conflict.actions.push_back(a);
        auto s = _state;
        s.map = s.map.withBinding(key, binding);
        // Disarmed in the same change that publishes the binding, so the next message does not
        // overwrite it.
        s.armedItemKey.reset();
        s.lastLearnedKey = key;
        s.lastLearnedTrigger = trigger;
        // Tells a repeat apart from the time before it, even when key and trigger are the same.
        s.learnCount += 1;
        // A conflict is recorded but does not refuse the binding: both bindings stay, and both
        // will match.
        s.lastLearnConflict = conflict.isEmpty() ? std::nullopt : std::optional(conflict);
        setState(std::move(s));
        markDirty();
        Logs::info.print(QStringLiteral("Learned ") + label + QStringLiteral(" for item ") + key,
                         {.name = kLog});
        if (!conflict.isEmpty()) {
            QStringList names;
            for (auto a : conflict.actions)
                names << toString(a);
            Logs::warn.print(label + QStringLiteral(" is also bound to ") +
                                 names.join(QStringLiteral(", ")),
                             {.name = kLog});
        }
        return;
    }
    // armedAction is certain to be set here: the first check needs one of the two, and the item
    // branch has returned.
    const PanelMidiAction action = *_state.armedAction;
    MidiBinding binding;
    if (auto it = _state.actions.find(action); it != _state.actions.end()) binding = it->second;
    binding.trigger = trigger;
    LearnConflict conflict{trigger, {}, {}};
    // The action itself is skipped, so learning its old trigger again is not a conflict with
    // itself.
    for (const auto& [a, b] : _state.actions)
        if (a != action && clashes(b.trigger, trigger)) conflict.actions.push_back(a);
    for (const auto& [k, b] : _state.map.entries())
        if (clashes(b.trigger, trigger)) conflict.itemKeys.push_back(k);
    // Done before _state is copied below. When the bindings announce the change, the handler from
    // build puts the new actions into _state; a copy taken earlier would put the old ones back.
    // The panel's own map is untouched, so no markDirty follows.
    if (_deps.bindings) _deps.bindings->set(action, binding);
    auto s = _state;
    s.armedAction.reset();
    s.lastLearnedKey = toString(action);
    s.lastLearnedTrigger = trigger;
    s.learnCount += 1;
    s.lastLearnConflict = conflict.isEmpty() ? std::nullopt : std::optional(conflict);
    setState(std::move(s));
    Logs::info.print(QStringLiteral("Learned ") + label + QStringLiteral(" for ") +
                         toString(action),
                     {.name = kLog});
    if (!conflict.isEmpty()) {
        QStringList names;
        for (auto a : conflict.actions)
            names << toString(a);
        for (const auto& k : conflict.itemKeys)
            names << k;
        Logs::warn.print(label + QStringLiteral(" is also bound to ") +
                             names.join(QStringLiteral(", ")),
                         {.name = kLog});
    }
}

// ---- arming and edits -----------------------------------------------------------------------

void PanelMidiMapper::arm(const QString& key) {
    // An install id is required because keys of tiles without a server id are built from it.
    // Arming the armed key again leaves it armed.
    if (!_state.learning || _state.installId.isEmpty() || _state.armedItemKey == key) return;
    auto s = _state;
    s.armedItemKey = key;
    s.armedAction.reset();
    setState(std::move(s));
}

void PanelMidiMapper::armAction(PanelMidiAction action) {
    if (!_state.learning) return;
    auto s = _state;
    // Unlike arm, a second call with the same action disarms it.
    if (s.armedAction == action)
        s.armedAction.reset();
    else
        s.armedAction = action;
    s.armedItemKey.reset();
    setState(std::move(s));
}

void PanelMidiMapper::disarm() {
    if (!_state.armedItemKey && !_state.armedAction) return;
    auto s = _state;
    s.armedItemKey.reset();
    s.armedAction.reset();
    setState(std::move(s));
}

void PanelMidiMapper::setLearning(bool on) {
    if (on == _state.learning) return;
    auto s = _state;
    s.learning = on;
    // Switching in either direction starts with nothing armed and no conflict; the last learned
    // key, its trigger and the count stay.
    s.armedItemKey.reset();
    s.armedAction.reset();
    s.lastLearnConflict.reset();
    setState(std::move(s));
}

void PanelMidiMapper::clearBinding(const QString& key) {
    // An unknown key returns before markDirty and so costs no write.
    if (!_state.map.contains(key)) return;
    auto s = _state;
    s.map = s.map.without(key);
    setState(std::move(s));
    markDirty();
}

void PanelMidiMapper::clearAction(PanelMidiAction action) {
    // _state.actions is not edited here; it follows through the changed signal connected in build.
    if (_deps.bindings) _deps.bindings->clear(action);
}

void PanelMidiMapper::clearAll() {
    clearMap();
    if (_deps.bindings) _deps.bindings->clearAll();
}

void PanelMidiMapper::clearMap() {
    if (_state.map.isEmpty()) return;
    auto s = _state;
    s.map = PanelMidiMap{};
    setState(std::move(s));
    markDirty();
}

void PanelMidiMapper::setBehaviour(const QString& key, MidiBindingBehaviour behaviour) {
    const auto* b = _state.map.find(key);
    if (!b || b->behaviour == behaviour) return;
    // b points into _state.map, which setState replaces, so the binding is copied first. An
    // unknown key has returned by now: this edits a binding and does not create one.
    MidiBinding nb = *b;
    nb.behaviour = behaviour;
    auto s = _state;
    s.map = s.map.withBinding(key, nb);
    setState(std::move(s));
    markDirty();
}

void PanelMidiMapper::setUseVelocity(const QString& key, bool on) {
    const auto* b = _state.map.find(key);
    if (!b || b->useVelocity == on) return;
    // Copied for the same reason as in setBehaviour, and an unchanged value has returned before it
    // could schedule a save.
    MidiBinding nb = *b;
    nb.useVelocity = on;
    auto s = _state;
    s.map = s.map.withBinding(key, nb);
    setState(std::move(s));
    markDirty();
}

// ---- saving ---------------------------------------------------------------------------------

void PanelMidiMapper::markDirty() {
    // The running save took its copy of the map earlier, so the flag tells finishSave that another
    // one is due.
    if (_saving) _dirtyWhileSaving = true;
    scheduleSave();
}

void PanelMidiMapper::scheduleSave() {
    std::weak_ptr<bool> alive = _alive;
    // Assigning the new timer replaces the waiting one, so the delay starts again with each edit:
    // edits at 0, 100 and 300 ms lead to one save at 700 ms.
    _saveTimer = clock().singleShot(kSaveDelay, [this, alive] {
        if (!alive.lock()) return;
        save();
    });
}

void PanelMidiMapper::save() {
    // One save at a time. A timer that fires during a save ends here, and finishSave makes up for
    // it through _dirtyWhileSaving.
    if (_saving || !_deps.writer) return;
    _saving = true;
    ++_saves;
    const PanelMidiMap map = _state.map;
    std::optional<std::string> encoded =
        map.isEmpty() ? std::nullopt : std::optional(map.toJson().dump());
    // Noted now: until the write has landed a save is running, and the panel's settings that
    // arrive meanwhile are not read anyway.
    _lastSavedMidiJson = std::move(encoded);
    // The writer stores the change even when this mapper is gone first; only the
    // bookkeeping after it is dropped then. The change runs on the database worker.
    _guard
        .on(_deps.writer->change([map](QueuePanelUIConfig& c) {
            // An empty map removes the key instead of storing an empty object.
            if (map.isEmpty())
                c.extraKeys.erase("midi");
            else
                c.extraKeys["midi"] = map.toJson();
        }))
        .then([this](bool) { finishSave(); })
        .onFailed([this](const std::exception& e) {
            // finishSave has to run after a failure too; otherwise _saving would stay true and
            // block each later save.
            Logs::error.print(QStringLiteral("Failed to save MIDI bindings"),
                              {.error = QString::fromUtf8(e.what()), .name = kLog});
            finishSave();
        })
        .onFailed([this] {
            Logs::error.print(QStringLiteral("Failed to save MIDI bindings"),
                              {.error = QStringLiteral("unknown error"), .name = kLog});
            finishSave();
        });
}

void PanelMidiMapper::finishSave() {
    _saving = false;
    if (_disposed) return;
    // An active timer will save the newer map anyway. A new one is needed when the timer fired
    // during the save: a save begins at 0 ms, an edit at 100 sets the timer for 500, that call is
    // turned away, the save ends at 600, and the next one starts at 1000.
    if (!_saveTimer.active() && _dirtyWhileSaving) {
        _dirtyWhileSaving = false;
        scheduleSave();
    }
}

Family<PanelMidiMapper, int> panelMidiMapperProvider{
    "panelMidiMapperProvider", [](Ref& ref, const int& panelId) {
        PanelMidiMapper::Deps deps;
        deps.panelLocalId = panelId;
        deps.engine = ref.read(midiEngineProvider);
        deps.bindings = ref.read(midiActionBindingsProvider);
        deps.writer = ref.read(panelUiWriterProvider(panelId));
        deps.panel = ref.read(queuePlaybackPanelSnapshotStreamByIdProvider(panelId));
        deps.items = ref.read(queuePlaybackPanelItemsByPanelStreamProvider(panelId));
        auto m = std::make_shared<PanelMidiMapper>(std::move(deps));
        m->build();
        // The dispose hook holds the mapper weakly, so the container's callback does not keep it
        // alive.
        std::weak_ptr<PanelMidiMapper> weak = m;
        ref.onDispose([weak] {
            if (auto p = weak.lock()) p->dispose();
        });
        return m;
    }};

} // namespace kl
