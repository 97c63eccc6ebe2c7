/*
 * Covers how the bindings of the global MIDI actions are loaded from the preferences and written
 * back. Loading waits as a due task on the virtual clock, so a test runs runDue() before it relies
 * on the stored bindings. Edits are written without waiting for the clock.
 */
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Providers/midi/midi_action_bindings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;

namespace {
struct Prefs {
    QTemporaryDir dir;
    ScopedVirtualClock vc;
    Prefs() { setPreferencesPath(dir.filePath("prefs.ini")); }
    // The destructor body runs before the members are destroyed, so the preferences leave this
    // file before its temporary folder is removed.
    ~Prefs() { setPreferencesPath(QString()); }
    QString stored() { return preferences().value("midi-global-bindings").toString(); }
};
MidiBinding bind(MidiTriggerType t, int n, int ch = 0) {
    return MidiBinding{{t, n, ch, {}}, MidiBindingBehaviour::toggleOnPress, false};
}
} // namespace

TEST(MidiActionBindings, LoadsLenientlyAndWritesOnlyOnChange) {
    struct Case {
        const char* stored;
        std::size_t bindings;
    } cases[] = {
        {nullptr, 0},
        {"[]", 0},
        {"not json", 0},
        {R"({"blackout": {"trigger": {"type": "pc", "number": 0}}, "other": {}})", 1},
    };
    for (const auto& c : cases) {
        Prefs p;
        if (c.stored) preferences().setValue("midi-global-bindings", QString::fromLatin1(c.stored));
        MidiActionBindings b;
        p.vc->runDue();
        EXPECT_EQ(b.state().size(), c.bindings) << (c.stored ? c.stored : "none");
        // Tap tempo has no binding in these cases, so clearing it must write nothing. For an empty
        // map the stored text must remain exactly as it was, even "not json".
        b.clear(PanelMidiAction::tapTempo);
        if (c.bindings == 0) {
            b.clearAll();
            EXPECT_EQ(p.stored(), c.stored ? QString::fromLatin1(c.stored) : QString());
        } else {
            // The stored program number 0 is labelled from 1.
            EXPECT_EQ(b.state().at(PanelMidiAction::blackout).trigger.label(), "PC 1");
            // A write replaces the whole map: the unknown "other" entry is gone, the behaviour
            // missing from blackout is filled in, and channel 0 is left out.
            b.set(PanelMidiAction::tapTempo, bind(MidiTriggerType::cc, 64));
            EXPECT_EQ(
                p.stored(),
                R"({"blackout":{"trigger":{"type":"pc","number":0},"behaviour":"toggleOnPress"},"tapTempo":{"trigger":{"type":"cc","number":64},"behaviour":"toggleOnPress"}})");
        }
    }
}

// A learn that lands before the stored map is read keeps both the new binding and the stored
// one of the other action.
TEST(MidiActionBindings, ABindingSetBeforeTheLoadIsMerged) {
    Prefs p;
    preferences().setValue(
        "midi-global-bindings",
        R"({"blackout": {"trigger": {"type": "note", "number": 36, "channel": 10}}})");
    MidiActionBindings b;
    // The load is still waiting on the virtual clock here, so this binding exists before the
    // stored blackout is known.
    b.set(PanelMidiAction::tapTempo, bind(MidiTriggerType::cc, 64));
    p.vc->runDue();
    ASSERT_EQ(b.state().size(), 2u);
    EXPECT_EQ(b.state().at(PanelMidiAction::blackout).trigger.label(), "C1 ch10");
    // A second instance sees only what was stored, so equal states show that the merged map was
    // written and not just held in memory.
    MidiActionBindings again;
    p.vc->runDue();
    EXPECT_EQ(again.state(), b.state());
}
