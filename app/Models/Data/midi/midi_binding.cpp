/*
 * Turns decoded MIDI messages into commands for panel tiles, and reads and writes the stored
 * bindings. A message goes through describeTrigger, the result can be matched with
 * MidiTrigger::accepts, and planPanelCommand then picks the command. Nothing is remembered here: a
 * plan returns `held`, and the next call for the same binding needs it back as wasHeld, or level
 * inputs lose their edges. Reading JSON drops a binding whose trigger is unusable but replaces
 * unreadable optional parts with defaults.
 */
#include "Models/Data/midi/midi_binding.h"

#include <algorithm>
#include <cmath>

namespace kl {

QString toString(MidiTriggerType t) {
    switch (t) {
    case MidiTriggerType::note:
        return QStringLiteral("note");
    case MidiTriggerType::cc:
        return QStringLiteral("cc");
    case MidiTriggerType::pc:
        return QStringLiteral("pc");
    }
    return {};
}

QString toString(MidiBindingBehaviour b) {
    return b == MidiBindingBehaviour::followPedal ? QStringLiteral("followPedal")
                                                  : QStringLiteral("toggleOnPress");
}

QString toString(PanelCommand c) {
    // Indexed by the enum's value, so the names must stay in the order of PanelCommand; a command
    // added there needs its name at the same place here.
    static const char* names[] = {"none",      "on",    "off",       "toggle",
                                  "latchLift", "level", "playToggle"};
    return QLatin1String(names[int(c)]);
}

QString toString(PanelMidiAction a) {
    return a == PanelMidiAction::blackout ? QStringLiteral("blackout") : QStringLiteral("tapTempo");
}

std::optional<PanelMidiAction> panelMidiActionFromName(const QString& name) {
    if (name == QLatin1String("blackout")) return PanelMidiAction::blackout;
    if (name == QLatin1String("tapTempo")) return PanelMidiAction::tapTempo;
    return std::nullopt;
}

QString panelMidiActionTitle(PanelMidiAction a) {
    return a == PanelMidiAction::blackout ? QStringLiteral("Blackout")
                                          : QStringLiteral("Tap tempo");
}

namespace {
// Clamps while still a double, because converting NaN or an out-of-range double to int is
// undefined. With 0..127, 64.9 gives 64, 300 gives 127 and -3 gives 0.
int clampTruncated(const Json& v, int lo, int hi) {
    const double d = v.get<double>();
    if (std::isnan(d)) return lo;
    const double t = std::trunc(d);
    return int(std::clamp(t, double(lo), double(hi)));
}
} // namespace

std::optional<MidiTrigger> MidiTrigger::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto type = j.find("type");
    const auto number = j.find("number");
    // Type and number are required, and an unknown type name also rejects the trigger. Channel and
    // device are optional and fall back to "any".
    if (type == j.end() || !type->is_string() || number == j.end() || !number->is_number())
        return std::nullopt;
    MidiTrigger t;
    const std::string name = type->get<std::string>();
    if (name == "note")
        t.type = MidiTriggerType::note;
    else if (name == "cc")
        t.type = MidiTriggerType::cc;
    else if (name == "pc")
        t.type = MidiTriggerType::pc;
    else
        return std::nullopt;
    t.number = clampTruncated(*number, 0, 127);
    const auto channel = j.find("channel");
    if (channel != j.end() && channel->is_number()) t.channel = clampTruncated(*channel, 0, 16);
    const auto device = j.find("device");
    // An empty text counts as no device; kept as a value, it would make accepts demand an equally
    // empty device id.
    if (device != j.end() && device->is_string() && !device->get<std::string>().empty())
        t.device = QString::fromStdString(device->get<std::string>());
    return t;
}

Json MidiTrigger::toJson() const {
    Json j = Json::object();
    j["type"] = kl::toString(type).toStdString();
    j["number"] = number;
    // Channel and device are written only when they narrow the match; fromJson reads their absence
    // as "any", so the round trip keeps the trigger equal.
    if (channel != 0) j["channel"] = channel;
    if (device) j["device"] = device->toStdString();
    return j;
}

QString MidiTrigger::label() const {
    QString s;
    switch (type) {
    case MidiTriggerType::note:
        s = midiNoteName(number);
        break;
    case MidiTriggerType::cc:
        s = QStringLiteral("CC %1").arg(number);
        break;
    case MidiTriggerType::pc:
        // Programs are stored from 0 but shown from 1.
        s = QStringLiteral("PC %1").arg(number + 1);
        break;
    }
    if (channel != 0) s += QStringLiteral(" ch%1").arg(channel);
    return s;
}

QString MidiTrigger::toString() const {
    return QStringLiteral("MidiTrigger(") + label() +
           (device ? QStringLiteral(" @") + *device : "") + QStringLiteral(")");
}

bool MidiTrigger::accepts(MidiTriggerType inputType, int inputNumber, int inputChannel,
                          const QString& deviceId) const {
    // inputChannel counts from 1, as describeTrigger delivers it. A raw MidiMessage channel counts
    // from 0 and would match the wrong binding.
    return inputType == type && inputNumber == number &&
           (channel == 0 || channel == inputChannel) && (!device || *device == deviceId);
}

std::optional<MidiBinding> MidiBinding::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto t = j.find("trigger");
    if (t == j.end()) return std::nullopt;
    auto trigger = MidiTrigger::fromJson(*t);
    if (!trigger) return std::nullopt;
    MidiBinding b;
    b.trigger = *trigger;
    const auto behaviour = j.find("behaviour");
    // Any other text, or none, leaves the default toggleOnPress.
    if (behaviour != j.end() && behaviour->is_string() &&
        behaviour->get<std::string>() == "followPedal")
        b.behaviour = MidiBindingBehaviour::followPedal;
    const auto velocity = j.find("velocity");
    b.useVelocity = velocity != j.end() && velocity->is_boolean() && velocity->get<bool>();
    return b;
}

Json MidiBinding::toJson() const {
    Json j = Json::object();
    j["trigger"] = trigger.toJson();
    j["behaviour"] = kl::toString(behaviour).toStdString();
    if (useVelocity) j["velocity"] = true;
    return j;
}

std::optional<MidiTriggerInput> describeTrigger(const MidiMessage& m) {
    MidiTriggerInput in;
    // Shifts 0..15 to 1..16, since 0 means "any channel" in a trigger.
    in.channel = m.channel + 1;
    in.number = m.a;
    switch (m.kind) {
    case MidiMessageKind::noteOn:
        in.type = MidiTriggerType::note;
        in.edge = MidiInputEdge::press;
        // Velocity 127 gives 1.0 and 64 gives about 0.504.
        in.value = m.b / 127.0;
        return in;
    case MidiMessageKind::noteOff:
        in.type = MidiTriggerType::note;
        in.edge = MidiInputEdge::release;
        in.value = 0;
        return in;
    case MidiMessageKind::programChange:
        in.type = MidiTriggerType::pc;
        in.edge = MidiInputEdge::press;
        // A program change carries no strength and has no release, so it counts as a full press.
        in.value = 1;
        return in;
    case MidiMessageKind::controlChange:
        in.type = MidiTriggerType::cc;
        in.edge = MidiInputEdge::level;
        in.value = m.b / 127.0;
        return in;
    // Other kinds cannot be bound. That includes controllers 98 to 101, and 6 and 38 while a
    // parameter is selected, because the stream parser does not report those as controlChange.
    default:
        return std::nullopt;
    }
}

// First reduces the input to rising, falling and held, then chooses by tile kind: Fader, Show,
// momentary tiles, and last everything that toggles. The order matters, as each branch returns
// before the next is tried.
PanelCommandPlan planPanelCommand(const MidiBinding& binding, bool wasHeld,
                                  const MidiTriggerInput& input, const QString& tileKind,
                                  bool armRole) {
    // Splits a controller's range in the middle: 64 / 127 is about 0.504 and on, 63 / 127 about
    // 0.496 and off.
    const bool levelOn = input.edge == MidiInputEdge::level && input.value >= 0.5;
    bool rising = false, falling = false, held = false;
    switch (input.edge) {
    case MidiInputEdge::press:
        rising = true;
        held = true;
        break;
    case MidiInputEdge::release:
        falling = true;
        break;
    case MidiInputEdge::level:
        // A level acts only when it crosses the middle. A pedal sending 70, 90, 127 rises once;
        // without wasHeld each value would toggle the tile again.
        rising = levelOn && !wasHeld;
        falling = !levelOn && wasHeld;
        held = levelOn;
        break;
    }
    if (tileKind == QLatin1String("Fader")) {
        // A fader follows each level, not just crossings: controller value 32 sets about 0.252
        // while held stays false.
        if (input.edge == MidiInputEdge::level) return {PanelCommand::level, held, input.value};
        if (input.edge == MidiInputEdge::release) return {PanelCommand::level, false, 0};
        // With useVelocity a note of velocity 100 sets about 0.787; without it, and for program
        // changes, a press goes to full.
        const bool velocity = binding.useVelocity && input.type == MidiTriggerType::note;
        return {PanelCommand::level, true, velocity ? input.value : 1.0};
    }
    if (tileKind == QLatin1String("Show")) {
        if (rising) return {PanelCommand::playToggle, held, 1};
        // Letting go does not stop a show, but held is still passed back so that the next rise is
        // recognised.
        return {PanelCommand::none, held, 0};
    }
    // Flash is momentary whatever the binding says; the behaviour setting counts for arm bindings
    // alone.
    const bool momentary = tileKind == QLatin1String("Flash") ||
                           (armRole && binding.behaviour == MidiBindingBehaviour::followPedal);
    if (momentary) {
        // No release follows a program change, so "on" would stay on. It toggles instead and
        // leaves nothing held.
        if (input.type == MidiTriggerType::pc) return {PanelCommand::toggle, false, 1};
        if (rising) return {PanelCommand::on, held, 1};
        if (falling) return {PanelCommand::off, held, 0};
        return {PanelCommand::none, held, 0};
    }
    if (rising) return {PanelCommand::toggle, held, 1};
    // Lifting is reported for ordinary latching tiles; an arm binding ignores it.
    if (falling && !armRole) return {PanelCommand::latchLift, held, 0};
    return {PanelCommand::none, held, 0};
}

} // namespace kl
