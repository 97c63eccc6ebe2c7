/*
 * Checks the path from MIDI bytes to panel commands, one stage at a time. MidiStreamParser turns
 * bytes into messages, describeTrigger turns a message into a trigger input, and planPanelCommand
 * turns an input, a binding and the previous held state into a command. The remaining tests cover
 * the JSON and label forms of triggers and bindings, and the map that stores bindings under panel
 * item keys. Messages number channels from 0, while triggers and inputs count from 1 and use 0 for
 * any channel.
 */
#include "Models/Data/midi/midi_binding.h"
#include "Models/Data/midi/panel_midi_map.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
Json j(const char* text) {
    return Json::parse(text);
}

// Takes the zero-based channel of a message. What `a` and `b` hold depends on the kind: for a note
// they are the note number and the velocity.
MidiMessage msg(MidiMessageKind k, int channel, int a, int b = 0) {
    MidiMessage m;
    m.kind = k;
    m.channel = channel;
    m.a = a;
    m.b = b;
    return m;
}
} // namespace

TEST(MidiTrigger, ReadsLenientlyAndWritesOnlyWhatIsSet) {
    // Numbers out of range are clamped instead of rejected: 200 becomes 127 and channel 20 becomes
    // 16.
    auto t = MidiTrigger::fromJson(j(R"({"type": "cc", "number": 200, "channel": 20})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->number, 127);
    EXPECT_EQ(t->channel, 16);
    EXPECT_FALSE(t->device);
    EXPECT_EQ(t->toJson().dump(), R"({"type":"cc","number":127,"channel":16})");
    // Leniency stops at the type of the value: a number given as a string yields no trigger, and
    // neither does an unknown trigger type.
    EXPECT_FALSE(MidiTrigger::fromJson(j(R"({"type": "note", "number": "60"})")));
    EXPECT_FALSE(MidiTrigger::fromJson(j(R"({"type": "aftertouch", "number": 1})")));
    // The fraction is cut off, not rounded, so 60.9 gives 60. An empty device name counts as no
    // device and is not written back.
    EXPECT_EQ(MidiTrigger::fromJson(j(R"({"type": "note", "number": 60.9, "device": ""})"))
                  ->toJson()
                  .dump(),
              R"({"type":"note","number":60})");

    // An unknown behaviour falls back to toggleOnPress, and a velocity that is the string "true"
    // instead of a boolean reads as false. Neither costs the binding its trigger.
    auto b = MidiBinding::fromJson(j(
        R"({"trigger": {"type": "pc", "number": 0}, "behaviour": "momentary", "velocity": "true"})"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->behaviour, MidiBindingBehaviour::toggleOnPress);
    EXPECT_FALSE(b->useVelocity);
    EXPECT_EQ(b->toJson().dump(),
              R"({"trigger":{"type":"pc","number":0},"behaviour":"toggleOnPress"})");
    // Without a trigger there is no binding, however valid the rest is.
    EXPECT_FALSE(MidiBinding::fromJson(j(R"({"behaviour": "followPedal"})")));
}

TEST(MidiTrigger, LabelsAndMatching) {
    EXPECT_EQ((MidiTrigger{MidiTriggerType::note, 60, 1, {}}).label(), "C3 ch1");
    EXPECT_EQ((MidiTrigger{MidiTriggerType::cc, 64, 10, {}}).label(), "CC 64 ch10");
    // Program numbers are stored from 0 but shown from 1, so 0 reads "PC 1". Channel 0 means any
    // channel and is left out of the label.
    EXPECT_EQ((MidiTrigger{MidiTriggerType::pc, 0, 0, {}}).label(), "PC 1");
    EXPECT_EQ((MidiTrigger{MidiTriggerType::note, 0, 0, QStringLiteral("pad")}).toString(),
              "MidiTrigger(C-2 @pad)");
    // A trigger with channel 0 or no device accepts any channel or device. Type and number must
    // match in every case, as the last two rows show.
    struct Case {
        MidiTrigger trigger;
        MidiTriggerType type;
        int number, channel;
        const char* device;
        bool accepts;
    } cases[] = {
        {{MidiTriggerType::note, 60, 0, {}}, MidiTriggerType::note, 60, 7, "a", true},
        {{MidiTriggerType::note, 60, 1, {}}, MidiTriggerType::note, 60, 1, "a", true},
        {{MidiTriggerType::note, 60, 1, {}}, MidiTriggerType::note, 60, 2, "a", false},
        {{MidiTriggerType::note, 60, 0, QStringLiteral("a")},
         MidiTriggerType::note,
         60,
         1,
         "b",
         false},
        {{MidiTriggerType::note, 60, 0, {}}, MidiTriggerType::cc, 60, 1, "a", false},
        {{MidiTriggerType::pc, 3, 0, {}}, MidiTriggerType::pc, 4, 1, "a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.trigger.accepts(c.type, c.number, c.channel, QString::fromLatin1(c.device)),
                  c.accepts)
            << c.trigger.toString().toStdString();
}

TEST(DescribeTrigger, DecodesTheFourKindsAndNothingElse) {
    // Velocity 127 is scaled to 1.0 and channel 0 becomes 1.
    auto on = describeTrigger(msg(MidiMessageKind::noteOn, 0, 60, 127));
    ASSERT_TRUE(on);
    EXPECT_EQ(on->edge, MidiInputEdge::press);
    EXPECT_EQ(on->channel, 1);
    EXPECT_DOUBLE_EQ(on->value, 1.0);
    EXPECT_EQ(describeTrigger(msg(MidiMessageKind::noteOff, 15, 60))->edge, MidiInputEdge::release);
    EXPECT_EQ(describeTrigger(msg(MidiMessageKind::noteOff, 15, 60))->channel, 16);
    EXPECT_EQ(describeTrigger(msg(MidiMessageKind::programChange, 0, 5))->type,
              MidiTriggerType::pc);
    // For a control change the controller number is in `a` and its value in `b`, so the level here
    // is 64 / 127, about 0.504.
    EXPECT_DOUBLE_EQ(describeTrigger(msg(MidiMessageKind::controlChange, 0, 7, 64))->value,
                     64 / 127.0);
    EXPECT_FALSE(describeTrigger(msg(MidiMessageKind::pitchBend, 0, 0)));
}

// Each row feeds the inputs in turn, handing `held` back, and expects the commands.
TEST(PlanPanelCommand, FollowsTheTableOfTileKinds) {
    using E = MidiInputEdge;
    using C = PanelCommand;
    // One input and the command it must produce, given the held state left by the steps before it.
    struct Step {
        MidiTriggerType type;
        E edge;
        double value;
        C command;
    };
    struct Case {
        const char* name;
        const char* kind;
        // Separates the two uses of a Button: with the arm role a release does nothing or switches
        // off, depending on the behaviour, while without it a release gives latchLift.
        bool armRole;
        MidiBindingBehaviour behaviour;
        std::vector<Step> steps;
    } cases[] = {
        {"flash cc",
         "Flash",
         false,
         MidiBindingBehaviour::toggleOnPress,
         {{MidiTriggerType::cc, E::level, 0, C::none},
          {MidiTriggerType::cc, E::level, 64 / 127.0, C::on},
          {MidiTriggerType::cc, E::level, 100 / 127.0, C::none},
          {MidiTriggerType::cc, E::level, 20 / 127.0, C::off}}},
        {"flash note",
         "Flash",
         false,
         MidiBindingBehaviour::toggleOnPress,
         {{MidiTriggerType::note, E::press, 1, C::on},
          {MidiTriggerType::note, E::release, 0, C::off}}},
        {"flash pc",
         "Flash",
         false,
         MidiBindingBehaviour::toggleOnPress,
         {{MidiTriggerType::pc, E::press, 1, C::toggle},
          {MidiTriggerType::pc, E::press, 1, C::toggle}}},
        {"button",
         "Button",
         false,
         MidiBindingBehaviour::toggleOnPress,
         {{MidiTriggerType::note, E::press, 1, C::toggle},
          {MidiTriggerType::note, E::release, 0, C::latchLift}}},
        {"arm toggle",
         "Button",
         true,
         MidiBindingBehaviour::toggleOnPress,
         {{MidiTriggerType::note, E::press, 1, C::toggle},
          {MidiTriggerType::note, E::release, 0, C::none}}},
        {"arm pedal",
         "Button",
         true,
         MidiBindingBehaviour::followPedal,
         {{MidiTriggerType::note, E::press, 1, C::on},
          {MidiTriggerType::note, E::release, 0, C::off}}},
        {"show",
         "Show",
         false,
         MidiBindingBehaviour::toggleOnPress,
         {{MidiTriggerType::cc, E::level, 0, C::none},
          {MidiTriggerType::cc, E::level, 1, C::playToggle},
          {MidiTriggerType::cc, E::level, 1, C::none}}},
    };
    for (const auto& c : cases) {
        // The trigger is a note even in the rows that feed cc or pc inputs, so these rows also
        // show that planPanelCommand does not compare the input with the trigger.
        MidiBinding b{{MidiTriggerType::note, 1, 0, {}}, c.behaviour, false};
        bool held = false;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const auto& s = c.steps[i];
            MidiTriggerInput in{s.type, 1, 1, s.edge, s.value};
            auto plan = planPanelCommand(b, held, in, QLatin1String(c.kind), c.armRole);
            EXPECT_EQ(plan.command, s.command) << c.name << " step " << i;
            // Without this hand-over a controller that stays high would fire again on each value.
            // In the "show" row the second level of 1 gives none only because the first one left
            // the state held.
            held = plan.held;
        }
        // A program change has no release that could clear the state, so a press must not leave it
        // held.
        if (std::string(c.name) == "flash pc") {
            EXPECT_FALSE(held);
        }
    }
}

TEST(PlanPanelCommand, FaderLevels) {
    MidiBinding velocity{
        {MidiTriggerType::note, 1, 0, {}}, MidiBindingBehaviour::toggleOnPress, true};
    // Differs from `velocity` in the one flag, so a different level can only come from
    // useVelocity.
    MidiBinding plain = velocity;
    plain.useVelocity = false;
    auto press = [](double v) {
        return MidiTriggerInput{MidiTriggerType::note, 1, 1, MidiInputEdge::press, v};
    };
    const QString fader = QStringLiteral("Fader");
    EXPECT_DOUBLE_EQ(planPanelCommand(velocity, false, press(1.0), fader).level, 1.0);
    EXPECT_DOUBLE_EQ(planPanelCommand(velocity, false, press(64 / 127.0), fader).level, 64 / 127.0);
    // With useVelocity off the press strength is ignored and the fader goes to full level.
    EXPECT_DOUBLE_EQ(planPanelCommand(plain, false, press(64 / 127.0), fader).level, 1.0);
    // Releasing a held note sends level 0 and clears the held state. The whole plan is compared,
    // so all its fields count.
    auto off = planPanelCommand(velocity, true,
                                {MidiTriggerType::note, 1, 1, MidiInputEdge::release, 0}, fader);
    EXPECT_EQ(off, (PanelCommandPlan{PanelCommand::level, false, 0}));
}

TEST(MidiMessages, NamesAndMonitorTexts) {
    // The octave is the note number divided by 12, less 2: 60 / 12 - 2 = 3, and 127 gives 10 - 2 =
    // 8 with remainder 7, which is G.
    EXPECT_EQ(midiNoteName(0), "C-2");
    EXPECT_EQ(midiNoteName(60), "C3");
    EXPECT_EQ(midiNoteName(127), "G8");
    auto [text, ch] = describeMidiMessage(msg(MidiMessageKind::noteOn, 0, 60, 100));
    EXPECT_EQ(text, "Note On C3 (60) vel 100");
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(describeMidiMessage(msg(MidiMessageKind::programChange, 2, 0)).first,
              "Program Change 1");
    // A clock tick belongs to no channel, so the second part of the result is empty.
    EXPECT_FALSE(describeMidiMessage(msg(MidiMessageKind::clockTick, 0, 0)).second);
}

TEST(MidiStreamParser, RunningStatusVelocityZeroAndParameterNumbers) {
    // One parser serves the whole test, because running status, the selected parameter and an
    // unfinished system exclusive all live on between calls to feed.
    MidiStreamParser p;
    // Note on with running status; the second has velocity 0 and arrives as a note off.
    auto out = p.feed(QByteArray::fromHex("903c64"
                                          "3c00"));
    // ASSERT, not EXPECT, since the lines below index into the result.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, MidiMessageKind::noteOn);
    EXPECT_EQ(out[1].kind, MidiMessageKind::noteOff);
    // A clock tick between status and data changes nothing.
    out = p.feed(QByteArray::fromHex("b0f80740"));
    // The tick comes out first because it is complete at once, while the control change still
    // waits for its data bytes 07 40.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, MidiMessageKind::clockTick);
    EXPECT_EQ(out[1].kind, MidiMessageKind::controlChange);
    // RPN 0/0 selected, data entry 2: one RPN message, no control changes 101/100/6.
    out = p.feed(QByteArray::fromHex("b06500"
                                     "b06400"
                                     "b00602"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, MidiMessageKind::rpn);
    // Data entry 2 is the upper seven bits of a 14-bit value: 2 * 128 = 256.
    EXPECT_EQ(out[0].b, 256);
    // The null parameter ends it; CC 6 is a control change again.
    out = p.feed(QByteArray::fromHex("b0657f"
                                     "b0647f"
                                     "b00605"));
    // The two control changes that select 127/127 merge into a single rpnNull, which leaves CC 6
    // as the second message.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, MidiMessageKind::rpnNull);
    EXPECT_EQ(out[1].kind, MidiMessageKind::controlChange);
    // System exclusive split across packets.
    EXPECT_TRUE(p.feed(QByteArray::fromHex("f07e00")).empty());
    out = p.feed(QByteArray::fromHex("0601f7"));
    ASSERT_EQ(out.size(), 1u);
    // The data keeps the framing bytes F0 and F7 and joins both packets in order.
    EXPECT_EQ(out[0].data, QByteArray::fromHex("f07e000601f7"));
}

TEST(MidiStreamParser, AnOverLongSystemExclusiveIsDroppedAndTheStreamGoesOn) {
    MidiStreamParser p;
    // Ten bytes past the limit. Each byte is below 0x80, so none of them can end the message as a
    // status byte would.
    const QByteArray body(MidiStreamParser::kMaxSysex + 10, char(0x01));
    // Ended by F7, and cut short by a note on: both dropped once, the note on still decoded.
    for (const char* end : {"f7", "903c64"}) {
        auto out = p.feed(QByteArray::fromHex("f0") + body);
        EXPECT_TRUE(out.empty());
        // The drop is counted as soon as the limit is passed, before any end byte arrives. Taking
        // the count also resets it, which is why the later call returns 0.
        EXPECT_EQ(p.takeOversized(), 1);
        // After "f7" one note on follows. In the other round the first note on itself ends the
        // message and a second follows, so the check looks at the last element.
        out = p.feed(QByteArray::fromHex(end) + QByteArray::fromHex("903c64"));
        ASSERT_FALSE(out.empty()) << end;
        EXPECT_EQ(out.back().kind, MidiMessageKind::noteOn);
        for (const auto& m : out)
            EXPECT_NE(m.kind, MidiMessageKind::sysex);
        EXPECT_EQ(p.takeOversized(), 0);
    }
    // One of exactly the limit still arrives whole.
    auto out =
        p.feed(QByteArray::fromHex("f0") + QByteArray(MidiStreamParser::kMaxSysex - 1, char(0x02)) +
               QByteArray::fromHex("f7"));
    ASSERT_EQ(out.size(), 1u);
    // F0 counts towards the limit and F7 does not: F0 plus kMaxSysex - 1 bytes reach it exactly,
    // and F7 then makes the size kMaxSysex + 1.
    EXPECT_EQ(out[0].data.size(), MidiStreamParser::kMaxSysex + 1);
}

TEST(PanelMidiMap, KeysRekeyingAndJson) {
    // Without a server id the key is "l", the first argument, a colon and the local id. With one
    // it is "s" and the server id alone.
    EXPECT_EQ(midikeys::keyFor("3fa01c", 17, std::nullopt), "l3fa01c:17");
    EXPECT_EQ(midikeys::keyFor("3fa01c", 17, 1234), "s1234");
    // Strips the "#arm" suffix, which lets one item hold a second binding for its arm role. A key
    // without a suffix comes back unchanged.
    EXPECT_EQ(midikeys::baseKey("s1#arm"), "s1");
    EXPECT_EQ(midikeys::baseKey("s1"), "s1");
    MidiBinding note{
        {MidiTriggerType::note, 60, 1, {}}, MidiBindingBehaviour::toggleOnPress, false};
    MidiBinding pedal{{MidiTriggerType::cc, 64, 1, {}}, MidiBindingBehaviour::followPedal, false};
    // withBinding returns the resulting map, so calls can be chained, and its result has to be
    // used.
    PanelMidiMap m = PanelMidiMap{}.withBinding("s1234", note).withBinding("s1234#arm", pedal);
    EXPECT_EQ(
        m.toJson().dump(),
        R"({"v":1,"items":{"s1234":{"trigger":{"type":"note","number":60,"channel":1},"behaviour":"toggleOnPress"},"s1234#arm":{"trigger":{"type":"cc","number":64,"channel":1},"behaviour":"followPedal"}}})");
    EXPECT_EQ(PanelMidiMap::fromJson(m.toJson()), m);
    // Version 2 reads the same; an unreadable entry is dropped.
    auto v2 = PanelMidiMap::fromJson(j(
        R"({"v": 2, "items": {"s1": {"trigger": {"type": "pc", "number": 1}}, "s2": {"trigger": 5}}})"));
    // "s1" survives without a behaviour, while "s2" is dropped because its trigger is not an
    // object.
    EXPECT_EQ(v2.size(), 1u);
    // JSON of the wrong shape, here an array at the top level, gives an empty map.
    EXPECT_TRUE(PanelMidiMap::fromJson(j("[1]")).isEmpty());
    // The binding is found under the local key until it moves.
    PanelMidiMap local = PanelMidiMap{}.withBinding("labc:17", note);
    // There is no entry "s1234" yet, so the lookup falls back to the local key "labc:17".
    EXPECT_EQ(local.bindingFor("abc", 17, 1234), note);
    EXPECT_FALSE(local.bindingFor("", 17, 1234));
    auto moved = local.rekeyed("labc:17", "s1234");
    EXPECT_FALSE(moved.contains("labc:17"));
    // The same lookup now succeeds through the server key, so a caller need not know whether the
    // binding has moved.
    EXPECT_EQ(moved.bindingFor("abc", 17, 1234), note);
    // Equality ignores order.
    EXPECT_EQ(PanelMidiMap{}.withBinding("a", note).withBinding("b", pedal),
              PanelMidiMap{}.withBinding("b", pedal).withBinding("a", note));
}
