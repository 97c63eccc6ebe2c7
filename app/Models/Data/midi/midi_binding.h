#pragma once
// The values that bind MIDI input to panel tiles and global actions, and the two pure steps
// between a decoded MIDI message and a panel:
//   describeTrigger: message -> MidiTriggerInput (what was touched, and how: press, release
//                    or a level);
//   planPanelCommand: one input for one binding -> the command the tile carries out.
// Stored as JSON in each panel's UI settings and in the global bindings' preference; reading
// is lenient and never throws (what cannot be read gives none, and the caller drops it).

#include "Models/Data/common/json_util.h"
#include "Models/Data/midi/midi_message.h"

#include <QString>
#include <optional>

namespace kl {

enum class MidiTriggerType { note, cc, pc };
enum class MidiInputEdge { press, release, level };
enum class MidiBindingBehaviour { followPedal, toggleOnPress };
enum class PanelCommand { none, on, off, toggle, latchLift, level, playToggle };
// The global MIDI actions (bindings shared by every panel).
enum class PanelMidiAction { blackout, tapTempo };

QString toString(MidiTriggerType t);
QString toString(MidiBindingBehaviour b);
QString toString(PanelCommand c);
QString toString(PanelMidiAction a);
std::optional<PanelMidiAction> panelMidiActionFromName(const QString& name);
// "Blackout", "Tap tempo".
QString panelMidiActionTitle(PanelMidiAction a);

struct MidiTrigger {
    MidiTriggerType type = MidiTriggerType::note;
    int number = 0;                // 0..127 as sent (programs from 0)
    int channel = 0;               // 0 = any, 1..16
    std::optional<QString> device; // none = any device

    static std::optional<MidiTrigger> fromJson(const Json& j);
    Json toJson() const;
    // "C3", "CC 64 ch10", "PC 1".
    QString label() const;
    QString toString() const;
    bool accepts(MidiTriggerType inputType, int inputNumber, int inputChannel,
                 const QString& deviceId) const;
    bool operator==(const MidiTrigger&) const = default;
};

struct MidiBinding {
    MidiTrigger trigger;
    MidiBindingBehaviour behaviour = MidiBindingBehaviour::toggleOnPress;
    bool useVelocity = false;

    static std::optional<MidiBinding> fromJson(const Json& j);
    Json toJson() const;
    bool operator==(const MidiBinding&) const = default;
};

struct MidiTriggerInput {
    MidiTriggerType type = MidiTriggerType::note;
    int number = 0;
    int channel = 1; // 1..16
    MidiInputEdge edge = MidiInputEdge::press;
    double value = 0; // 0..1
};

std::optional<MidiTriggerInput> describeTrigger(const MidiMessage& message);

struct PanelCommandPlan {
    PanelCommand command = PanelCommand::none;
    bool held = false;
    double level = 0;
    bool operator==(const PanelCommandPlan&) const = default;
};

// The tile kind texts are those of the queue playback panel items ("Fader", "Show", "Flash",
// "Button", ...). An arm binding is planned as "Button" with armRole; a global action as
// "Flash".
PanelCommandPlan planPanelCommand(const MidiBinding& binding, bool wasHeld,
                                  const MidiTriggerInput& input, const QString& tileKind,
                                  bool armRole = false);

} // namespace kl
