// The queue playback page's state: MIDI input, its wake lock, and MIDI learning.
#include "Pages/Show/Queue_Playback/list_row.h"
#include "Pages/Show/Queue_Playback/queue_playback.h"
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

// ---- MIDI ----

void QueuePlaybackState::syncMidiWakelock(bool enabled) {
    // Acts only on a change, so repeated calls with the same value can't stack up acquires or
    // release twice.
    if (enabled == _midiWakelockHeld) return;
    _midiWakelockHeld = enabled;
    if (!_wakelock) return;
    if (enabled)
        _wakelock->acquire(kMidiWakeTag);
    else
        _wakelock->release(kMidiWakeTag);
}

// True while another page is in front, cues or categories are being rearranged, or MIDI learning
// is on. With no currentPage callback this page counts as the one in front. Callers still let cue
// releases through, or a cue held down when the block began would stay lit.
bool QueuePlaybackState::inputBlocked() const {
    if (_s.currentPage && _s.currentPage() != kRoute) return true;
    if (_moveCues || _moveCategories || _rearrange) return true;
    return _midi && _midi->state().learning;
}

// Finds the cue a binding key belongs to, or null. Each cue is tried under the key the mapper
// gives it now, then under the key built from the installation id and its local id, so a binding
// stored in either form still finds its cue. A cue without a local id uses its plain id.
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

// Timers are stored by key, not by cue, so each key is resolved back to its cue; several keys may
// lead to the same one.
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

// Applies a level from 0 to 255 to a cue on MIDI's behalf; a null cue is ignored, so callers can
// pass on a failed lookup.
void QueuePlaybackState::midiSetItem(const QueuePlaybackPanelItemPtr& cue, int level) {
    if (!cue) return;
    const int id = cue->id;
    // Switching off is skipped only when the cue is dark in every respect: no level, nothing shown
    // and no fade running. A cue still fading goes through.
    if (level == 0 && _engine.level(id) == 0 && _engine.shownValue(id) == 0 &&
        !_engine.fadeRunning(id))
        return;
    // A release still waiting from an earlier press, under whichever key, would otherwise cut this
    // new level off when its timer ran out.
    if (level > 0) {
        for (auto it = _midiReleaseTimers.begin(); it != _midiReleaseTimers.end();) {
            auto c = itemForMidiKey(it->first);
            it = c && c->id == id ? _midiReleaseTimers.erase(it) : std::next(it);
        }
        // MIDI holds the cue now: a touch's delayed flash release must not switch it off.
        _engine.cancelFlashRelease(id);
    }
    // Marks the change as MIDI's for the length of the apply call. It is cleared on a throw too,
    // or later touches would be taken for MIDI.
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

// Pressing again drops this key's waiting release, so a quick second press isn't ended by the
// first one's timer.
void QueuePlaybackState::midiNotePress(const QString& key, std::int64_t now) {
    _midiReleaseTimers.erase(key);
    _midiPressedAt[key] = now;
}

// Keeps a short press lit for the minimum hold. With a hold of 100 ms, a press at 1000 released at
// 1030 leaves 100 + 1000 - 1030 = 70 ms, so the switch-off waits 70 ms. Released at 1250 the
// remainder is -150 and the cue goes off at once, as it does when no press was recorded.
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
                // The key is resolved again because the bindings or the panel may have changed
                // during the wait; the remembered cue id serves if it no longer leads to a cue.
                auto c = itemForMidiKey(key);
                midiSetItem(c ? c : cueById(fallback), 0);
            });
        return;
    }
    midiSetItem(cue, 0);
}

// Turns one controller event into a panel action, an inhibitor's arming, a wheel change or a cue
// level. planPanelCommand decides the command from the binding, the input and whether the key was
// already down; its new held state is kept in _midiDown for the next event.
void QueuePlaybackState::dispatchPanelInput(const PanelInputEvent& event) {
    if (_disposed || !_panel) return;
    const bool blocked = inputBlocked();
    if (event.action) {
        if (blocked) return;
        const QString name = *event.action == PanelMidiAction::blackout
                                 ? QStringLiteral("blackout")
                                 : QStringLiteral("tapTempo");
        // Planned as a Flash, but only on and toggle fire the action. Letting go merely updates
        // the held state, so one press gives one tap or one blackout.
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
    // An arm key is turned back into its cue's own key before the lookup, since the cues are
    // matched by that one.
    auto cue = itemForMidiKey(arm ? midikeys::baseKey(key) : key);
    if (!cue || cue->type == QLatin1String("DmxMap")) return;
    // Wheels branch off before the arm handling below, because a wheel's arm key works its power
    // button and not an inhibitor.
    if (cue->type == QLatin1String("ColorWheel")) {
        dispatchWheelInput(key, cue, event, blocked);
        return;
    }
    if (arm) {
        if (!cue->inhibitor) return;
        const auto plan = planPanelCommand(event.binding, _midiDown[key], event.input,
                                           QStringLiteral("Button"), true);
        _midiDown[key] = plan.held;
        // Disarming passes even while input is blocked, so an inhibitor held armed by a pedal
        // can't get stuck.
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
    // Read before the new state overwrites it: the level case compares the two to see a fader
    // leave or reach the held range.
    const bool wasDown = _midiDown[key];
    _midiDown[key] = plan.held;
    // Three commands can let a cue go: off, a latch lift, and a level of exactly 0. These pass
    // while input is blocked; everything else stops here.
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
        // Goes by what the cue shows, not by who lit it, so a cue switched on by touch goes off at
        // the first press. Switching off also forgets the press, so the lift that follows finds
        // nothing to measure. Switching on records it for that lift.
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
        // A lift ends the latch only if the press lasted at least kMidiHoldReleaseMs: a short tap
        // leaves the cue on, a long hold works like a flash. The press is used up either way.
        if (auto it = _midiPressedAt.find(key); it != _midiPressedAt.end()) {
            const auto pressed = it->second;
            _midiPressedAt.erase(it);
            if (now - pressed >= kMidiHoldReleaseMs && _engine.isLive(cue->id)) midiSetItem(cue, 0);
        }
        break;
    case PanelCommand::level:
        // Falling out of the held range counts as a release and gets the minimum hold, while
        // rising into it records a press. Other levels are applied directly: 0.5 gives 127.5,
        // rounded to 128.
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
    // The value is a fraction of the full circle, so 0.25 sets a hue of 90 degrees. A release edge
    // does nothing, which is why blocked input can be dropped whole above.
    if (event.input.edge == MidiInputEdge::level)
        wheelSetHue(cue->id, event.input.value * 360.0);
    else if (event.input.edge == MidiInputEdge::press)
        wheelTurnOn(cue->id);
}

// Lets go of everything MIDI is holding: first the releases still waiting on a timer, which are
// carried out now, then the keys still down.
void QueuePlaybackState::releaseMidiHeld() {
    std::vector<QString> waiting;
    for (const auto& [key, timer] : _midiReleaseTimers)
        waiting.push_back(key);
    _midiReleaseTimers.clear();
    for (const auto& key : waiting) {
        auto c = itemForMidiKey(key);
        if (c && c->type != QLatin1String("Show") && _engine.isLive(c->id)) midiSetItem(c, 0);
    }
    // Both maps are emptied before the loop, so later input starts from a clean state and nothing
    // called below can change the maps being walked.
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
        // A held Flash or Fader always goes off. Other cues do so only if their key has been down
        // for at least kMidiHoldReleaseMs, so a freshly tapped latch stays on; a key with no
        // recorded press counts as short.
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

// Counts every binding in the mapper's map without matching it to this panel's cues; 0 without a
// mapper.
int QueuePlaybackState::midiBoundCount() const {
    return _midi ? int(_midi->state().map.size()) : 0;
}

bool QueuePlaybackState::midiLearning() const {
    return _midi && _midi->state().learning;
}

void QueuePlaybackState::setMidiLearn(bool on) {
    if (!_midi) return;
    _drawerOpen = false;
    // Rearranging and learning exclude each other, so starting to learn ends any move mode and
    // discards the unsaved order. Turning learning off leaves those modes alone.
    if (on && (_moveCues || _moveCategories || _rearrange)) {
        _moveCues = _moveCategories = _rearrange = false;
        _pendingOrder.reset();
        clearFlowDrag();
        emit panelChanged();
    }
    emit settingsChanged();
    _midi->setLearning(on);
}

// Tells the mapper which cue the next learned control is for. The key is made with the same ids as
// in itemForMidiKey, so the new binding leads back to this cue.
void QueuePlaybackState::armForMidiLearn(int cueId) {
    auto c = cueById(cueId);
    if (!c || !_midi || !_midi->state().learning || c->type == QLatin1String("DmxMap")) return;
    _midi->arm(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId));
}

// As armForMidiLearn, but with the arm form of the key, which dispatch reads as a wheel's power or
// an inhibitor's arming.
void QueuePlaybackState::armToggleForMidiLearn(int cueId) {
    auto c = cueById(cueId);
    if (!c || !_midi || !_midi->state().learning || c->type == QLatin1String("DmxMap")) return;
    _midi->arm(midikeys::armKey(_midi->state().keyFor(c->localId.value_or(c->id), c->serverId)));
}

// Darkens every live cue, however it was lit, and drops its latch. The MIDI bookkeeping is cleared
// afterwards, so no waiting release or old press reaches into the learning session.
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
    // Only the step from not learning to learning silences the panel; further mapper changes
    // during the same session don't.
    if (learning && !_wasLearning) silenceForMidiLearn();
    _wasLearning = learning;
    if (_learn) _learn->onMapperState();
    // A learn that clashed with another binding says so once, as a snackbar.
    if (_midi) {
        const int count = _midi->state().learnCount;
        // The first call only records the count, so bindings learned earlier raise no message.
        // After that, going from 3 to 4 counts as a new learn and is checked for a clash.
        const bool learned = _learnCount && *_learnCount != count;
        _learnCount = count;
        if (learned && _learn)
            if (auto text = _learn->learnConflictText()) showMessage(*text);
    }
    emit midiChanged();
}

} // namespace kl
