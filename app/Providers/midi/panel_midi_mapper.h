#pragma once
// PanelMidiMapper: the MIDI map of one queue playback panel (one holder per panel local id,
// panelMidiMapperProvider). Reads the map from the panel's UI settings ("midi"), moves local
// tile keys to server keys once tiles have server ids, matches every MIDI message against
// the map and the global action bindings (emitting inputEvent for each match), runs MIDI
// learn, and writes changes back 400 ms after the last one through the panel's one serial
// writer (PanelUiWriter), changing only the "midi" key. A save still pending when the holder
// is disposed is written then, not dropped. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/midi/panel_midi_map.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class MidiEngine;
class MidiActionBindings;
class PanelUiWriter;
struct MidiMessageEvent;
template <class T> class SnapshotStream;
struct QueuePlaybackPanelSnapshot;
struct QueuePlaybackPanelItemSnapshot;

struct LearnConflict {
    MidiTrigger trigger;
    std::vector<PanelMidiAction> actions;
    std::vector<QString> itemKeys;
    bool isEmpty() const { return actions.empty() && itemKeys.empty(); }
    bool operator==(const LearnConflict&) const = default;
};

struct PanelMidiMapState {
    PanelMidiMap map;
    std::map<PanelMidiAction, MidiBinding> actions;
    bool learning = false;
    std::optional<QString> armedItemKey;
    std::optional<PanelMidiAction> armedAction;
    std::optional<QString> lastLearnedKey;
    std::optional<MidiTrigger> lastLearnedTrigger;
    int learnCount = 0;
    std::optional<LearnConflict> lastLearnConflict;
    bool loaded = false;
    QString installId;

    QString keyFor(int localId, std::optional<int> serverId) const {
        return midikeys::keyFor(installId, localId, serverId);
    }
    std::optional<MidiBinding> bindingFor(int localId, std::optional<int> serverId) const {
        return map.bindingFor(installId, localId, serverId);
    }
    std::optional<MidiBinding> armBindingFor(int localId, std::optional<int> serverId) const {
        return map.armBindingFor(installId, localId, serverId);
    }
    bool operator==(const PanelMidiMapState&) const = default;
};

struct PanelInputEvent {
    MidiTriggerInput input;
    MidiBinding binding;
    std::optional<QString> itemKey;
    std::optional<PanelMidiAction> action;
};

// "C3 ch1 also triggers Blackout and Intro".
QString learnConflictMessage(const LearnConflict& conflict,
                             const std::function<std::optional<QString>(const QString&)>& title);

class PanelMidiMapper : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSaveDelay = Millis(400);

    struct Deps {
        int panelLocalId = 0;
        std::shared_ptr<MidiEngine> engine;
        std::shared_ptr<MidiActionBindings> bindings;
        std::shared_ptr<PanelUiWriter> writer;
        std::shared_ptr<SnapshotStream<std::optional<QueuePlaybackPanelSnapshot>>> panel;
        std::shared_ptr<SnapshotStream<std::vector<QueuePlaybackPanelItemSnapshot>>> items;
    };
    explicit PanelMidiMapper(Deps deps);
    ~PanelMidiMapper() override;

    void build();
    void dispose();

    const PanelMidiMapState& state() const { return _state; }

    void arm(const QString& key);
    void armAction(PanelMidiAction action);
    void disarm();
    void setLearning(bool on);
    void clearBinding(const QString& key);
    void clearAction(PanelMidiAction action);
    // This panel's bindings and the application-wide action bindings.
    void clearAll();
    // This panel's bindings only; the action bindings (shared by every panel) stay.
    void clearMap();
    void setBehaviour(const QString& key, MidiBindingBehaviour behaviour);
    void setUseVelocity(const QString& key, bool on);
    void syncItemKeys(const std::vector<std::pair<int, std::optional<int>>>& tiles);

    // For tests and diagnostics: a save is waiting for its timer or running.
    bool savePending() const { return _saveTimer.active() || _saving; }
    int saveCount() const { return _saves; }

signals:
    void stateChanged();
    void inputEvent(const kl::PanelInputEvent& event);

private:
    void setState(PanelMidiMapState s);
    void initialSync();
    void loadInstallId();
    void ingestPanelJson(const std::optional<QString>& json);
    void syncItemKeysFromItems();
    void onMidi(const MidiMessageEvent& e);
    void learn(const MidiTriggerInput& input);
    void markDirty();
    void scheduleSave();
    void save();
    void finishSave();

    Deps _deps;
    PanelMidiMapState _state;
    Timer _saveTimer;
    bool _saving = false;
    bool _dirtyWhileSaving = false;
    bool _dirty = false; // changed since the last save began
    bool _panelSeen = false;
    std::optional<std::string> _lastSavedMidiJson;
    bool _disposed = false;
    int _saves = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    FutureGuard _guard; // last: its continuations go before the members they touch
};

extern Family<PanelMidiMapper, int> panelMidiMapperProvider;

} // namespace kl
