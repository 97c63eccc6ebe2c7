/*
 * Runs a MidiEngine through its public calls on virtual time and checks its state, the preferences
 * it stores and the links it opens. The fixture points the preferences at a temporary directory,
 * and make() builds an engine over whatever library the test supplies. The first two tests use a
 * MidiTestBackend; the rest script a FakeMidiLibrary with devices and queued connect failures.
 * Preferences the engine should find at start must be written before make(), because build() and
 * the pump after it read them.
 */
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Providers/network/midi_test_backend.h"

using namespace kl;

namespace {

class MidiEngineTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedVirtualClock vc;
    std::shared_ptr<TimecodeTransportSelection> transport;
    std::shared_ptr<MidiEngine> engine;
    // Collects across engines: make() does not clear it, so a count covers the whole test.
    std::vector<MidiMessageEvent> messages;

    void SetUp() override {
        setPreferencesPath(dir.filePath("prefs.ini"));
        // The hooks are shared by the whole process; one left over from another test would upset
        // the count of 1 checked below.
        AppShutdownHooks::clear();
    }
    void TearDown() override {
        // Disposed while the clock and the temporary preferences are still in place, since both
        // members outlive TearDown.
        if (engine) engine->dispose();
        engine.reset();
        AppShutdownHooks::clear();
        setPreferencesPath(QString());
    }
    // Builds an engine over the library and lets it read its preferences.
    void make(std::function<std::shared_ptr<MidiLibrary>()> lib) {
        // A second make() acts as a restart: the old engine lets go before the new one is built,
        // and the transport selection starts afresh.
        if (engine) engine->dispose();
        transport = std::make_shared<TimecodeTransportSelection>();
        engine = std::make_shared<MidiEngine>(std::move(lib), transport);
        // Connected before build() so that no early message is missed. The engine is also the
        // context object, so the connection ends with it.
        QObject::connect(engine.get(), &MidiEngine::message, engine.get(),
                         [this](const MidiMessageEvent& e) { messages.push_back(e); });
        engine->build();
        pump();
    }
    // Alternates Qt events with due timers, because a handler of one can queue work for the other.
    // It does not advance the clock, so a retry delay needs vc->advance() first.
    void pump(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents();
            vc->runDue();
        }
    }
    bool until(const std::function<bool()>& cond) {
        return kltest::waitFor([&] {
            vc->runDue();
            return cond();
        });
    }
    // The pointer leads into the engine's device list, so look the record up again after anything
    // that may change that list.
    const MidiDeviceRecord* record(const QString& id) {
        for (const auto& d : engine->state().devices)
            if (d.id == id) return &d;
        return nullptr;
    }
    // A false result normally means the callback reported failure; if it never came, the
    // expectation inside fails as well.
    bool connectNow(const QString& id) {
        std::optional<bool> result;
        engine->connect(id, [&](bool ok) { result = ok; });
        EXPECT_TRUE(until([&] { return result.has_value(); }));
        return result.value_or(false);
    }
};

} // namespace

TEST_F(MidiEngineTest, ReleasedUntilControlOrMidiTimecodeWantsIt) {
    kltest::MidiTestBackend backend;
    make([&] { return backend.makeLibrary(); });
    EXPECT_FALSE(engine->state().active);
    // A connect on a released stack still gets its callback, with false, instead of being left
    // unanswered.
    EXPECT_FALSE(connectNow(backend.deviceId()));
    EXPECT_TRUE(engine->state().devices.empty());
    engine->startBleScan();
    EXPECT_EQ(engine->state().error, "Turn on MIDI control first");

    // The timecode transport MIDI runs the stack with control off.
    transport->setTransport(TimecodeTransport::midi);
    ASSERT_TRUE(until([&] { return record(backend.deviceId()) != nullptr; }));
    EXPECT_TRUE(engine->state().active);
    EXPECT_FALSE(engine->state().controlEnabled);
    EXPECT_TRUE(connectNow(backend.deviceId()));
    // With control off, the transport was the only reason to run, so leaving MIDI releases the
    // stack and empties the list.
    transport->setTransport(TimecodeTransport::artnet);
    pump();
    EXPECT_FALSE(engine->state().active);
    EXPECT_TRUE(engine->state().devices.empty());
}

TEST_F(MidiEngineTest, ConnectsRemembersMonitorsAndReconnectsAfterARestart) {
    kltest::MidiTestBackend backend;
    make([&] { return backend.makeLibrary(); });
    engine->setControlEnabled(true);
    ASSERT_TRUE(until([&] { return record(backend.deviceId()) != nullptr; }));
    ASSERT_TRUE(connectNow(backend.deviceId()));
    ASSERT_TRUE(until([&] { return record(backend.deviceId())->connected; }));
    EXPECT_EQ(preferences().value("midi-connected-devices").toStringList(),
              QStringList{backend.deviceId()});

    // 90 is Note On for the first channel, shown as 1; 3c is note 60 and 64 is velocity 100.
    backend.send(QByteArray::fromHex("903c64"));
    ASSERT_TRUE(until([&] { return engine->state().lastMessage.has_value(); }));
    EXPECT_EQ(engine->state().lastMessage->description, "Note On C3 (60) vel 100");
    EXPECT_EQ(engine->state().lastMessage->channel, 1);
    // f8 is the MIDI timing clock. It goes out through the signal, making two messages, but must
    // not replace the note as the last message shown.
    backend.send(QByteArray::fromHex("f8"));
    ASSERT_TRUE(until([&] { return messages.size() == 2; }));
    EXPECT_EQ(engine->state().lastMessage->description, "Note On C3 (60) vel 100");

    // A new run: the remembered device is connected without the user.
    engine->dispose();
    // Waits for the old link to close, so that the connected state seen below can only come from
    // the new engine.
    ASSERT_TRUE(until([&] { return !backend.fake || !backend.fake->devices()[0].connected(); }));
    make([&] { return backend.makeLibrary(); });
    ASSERT_TRUE(until([&] {
        const auto* r = record(backend.deviceId());
        return r && r->connected;
    }));
    EXPECT_TRUE(engine->isWanted(backend.deviceId()));
}

TEST_F(MidiEngineTest, ListsSortsAndRetriesOnlyBluetoothLinks) {
    auto lib = std::make_shared<FakeMidiLibrary>();
    lib->addDevice({.id = "b", .name = "Beta", .kind = "serial", .inputPorts = 1});
    lib->addDevice({.id = "a", .name = "alpha", .kind = "virtual", .inputPorts = 1});
    lib->addDevice({.id = "o", .name = "Out only", .kind = "serial", .outputPorts = 1});
    lib->addDevice({.id = "ble", .name = "Pedal", .kind = "ble"});
    make([lib] { return lib; });
    engine->setControlEnabled(true);
    pump();
    QStringList names;
    for (const auto& d : engine->state().devices)
        names << d.name;
    // "Out only" has no input and is left out, while the Bluetooth pedal is listed without stating
    // any ports. Sorting ignores case: by character code "Beta" would come before "alpha".
    EXPECT_EQ(names, (QStringList{"alpha", "Beta", "Pedal"}));

    // One failure is used per attempt. The attempts fall at 0, 500 and 1500 ms; only after the
    // third does the callback report false, with the last failure's text as the error.
    lib->failConnects("ble", {"Unreachable 1", "Unreachable 2", "Unreachable 3"});
    std::optional<bool> ok;
    engine->connect("ble", [&](bool r) { ok = r; });
    EXPECT_EQ(lib->connectAttempts("ble"), 1);
    vc->advance(Millis(499));
    EXPECT_EQ(lib->connectAttempts("ble"), 1);
    vc->advance(Millis(1));
    EXPECT_EQ(lib->connectAttempts("ble"), 2);
    vc->advance(Millis(1000));
    EXPECT_EQ(lib->connectAttempts("ble"), 3);
    EXPECT_EQ(ok, false);
    EXPECT_EQ(engine->state().error, "Connect failed: Unreachable 3");

    // A cabled device the user connects gets a single attempt, and a failure does not make it
    // wanted.
    lib->failConnects("b", {"Unreachable"});
    EXPECT_FALSE(connectNow("b"));
    EXPECT_EQ(lib->connectAttempts("b"), 1);
    EXPECT_FALSE(engine->isWanted("b"));

    // Forgetting an absent id writes both lists.
    preferences().setValue("midi-connected-ble-devices", QStringList{"gone"});
    engine->disconnect("gone");
    EXPECT_TRUE(preferences().value("midi-connected-ble-devices").toStringList().isEmpty());
}

TEST_F(MidiEngineTest, ReconnectsARememberedDeviceWhenItIsPluggedIn) {
    preferences().setValue("midi-connected-devices", QStringList{"pad"});
    preferences().setValue("midi-control-enabled", true);
    auto lib = std::make_shared<FakeMidiLibrary>();
    make([lib] { return lib; });
    EXPECT_TRUE(engine->state().active);
    lib->addDevice({.id = "pad", .name = "Pad", .kind = "serial", .inputPorts = 1});
    pump();
    ASSERT_NE(record("pad"), nullptr);
    EXPECT_TRUE(record("pad")->connected);
    // Unplugged and back: connected again.
    lib->removeDevice("pad");
    lib->addDevice({.id = "pad", .name = "Pad", .kind = "serial", .inputPorts = 1});
    pump();
    EXPECT_TRUE(record("pad")->connected);
}

// A remembered cabled device that is there but will not open at first (busy, or not ready just
// after it was plugged in) is tried again with growing waits until it opens.
TEST_F(MidiEngineTest, ARememberedCabledDeviceThatWouldNotOpenIsTriedAgain) {
    preferences().setValue("midi-connected-devices", QStringList{"pad"});
    preferences().setValue("midi-control-enabled", true);
    auto lib = std::make_shared<FakeMidiLibrary>();
    lib->addDevice({.id = "pad", .name = "Pad", .kind = "serial", .inputPorts = 1});
    // Two failures, then success: the attempts fall at 0, 1000 and 3000 ms. Each wait is checked 1
    // ms before its end and again at its end.
    lib->failConnects("pad", {"busy", "busy"});
    make([lib] { return lib; });
    ASSERT_NE(record("pad"), nullptr);
    EXPECT_FALSE(record("pad")->connected);
    EXPECT_EQ(lib->connectAttempts("pad"), 1);
    vc->advance(Millis(999));
    pump();
    EXPECT_EQ(lib->connectAttempts("pad"), 1);
    vc->advance(Millis(1));
    pump();
    EXPECT_EQ(lib->connectAttempts("pad"), 2);
    vc->advance(Millis(1999)); // the second wait is longer
    pump();
    EXPECT_EQ(lib->connectAttempts("pad"), 2);
    vc->advance(Millis(1));
    pump();
    EXPECT_EQ(lib->connectAttempts("pad"), 3);
    ASSERT_TRUE(until([&] { return record("pad") && record("pad")->connected; }));
    vc->advance(Millis(60000)); // connected: nothing more is tried
    pump();
    EXPECT_EQ(lib->connectAttempts("pad"), 3);
}

TEST_F(MidiEngineTest, SettersClampAndStoredValuesAreClamped) {
    // Out of range in the store itself, so the limit must also hold on reading, not just in the
    // setter.
    preferences().setValue("midi-channel-filter", 40);
    auto lib = std::make_shared<FakeMidiLibrary>();
    make([lib] { return lib; });
    EXPECT_EQ(engine->state().channelFilter, 16);
    struct Case {
        int in, channel;
    } cases[] = {{17, 16}, {-1, 0}, {5, 5}};
    for (auto c : cases) {
        engine->setChannelFilter(c.in);
        EXPECT_EQ(engine->state().channelFilter, c.channel);
        EXPECT_EQ(preferences().value("midi-channel-filter").toInt(), c.channel);
    }
    // The limited value, 1000, is what gets stored, not the 1500 passed in.
    engine->setMinHoldMs(1500);
    EXPECT_EQ(engine->state().minHoldMs, 1000);
    EXPECT_EQ(preferences().value("midi-min-hold-ms").toInt(), 1000);
}

TEST_F(MidiEngineTest, TheShutdownHookReleasesTheStack) {
    auto lib = std::make_shared<FakeMidiLibrary>();
    lib->addDevice({.id = "pad", .name = "Pad", .kind = "serial", .inputPorts = 1});
    make([lib] { return lib; });
    engine->setControlEnabled(true);
    pump();
    ASSERT_TRUE(connectNow("pad"));
    EXPECT_EQ(AppShutdownHooks::count(), 1u);
    // The hook's work finishes through a future, so events must keep running until it is done.
    auto done = AppShutdownHooks::runAll();
    ASSERT_TRUE(until([&] { return done.isFinished(); }));
    EXPECT_FALSE(lib->devices()[0].connected());
    EXPECT_FALSE(lib->send("pad", QByteArray::fromHex("903c64")));
    // Disposing after the hook has already run must still work, and leaves no hook registered.
    engine->dispose();
    EXPECT_EQ(AppShutdownHooks::count(), 0u);
}

TEST_F(MidiEngineTest, SwitchingADeviceOffWhileItsLinkFormsLeavesItOff) {
    auto lib = std::make_shared<FakeMidiLibrary>();
    lib->addDevice({.id = "ble", .name = "Pedal", .kind = "ble"});
    make([lib] { return lib; });
    engine->setControlEnabled(true);
    pump();

    // The user switches the pedal on, and off again while the link is still being retried.
    lib->failConnects("ble", {"Unreachable"});
    std::optional<bool> ok;
    engine->connect("ble", [&](bool r) { ok = r; });
    engine->disconnect("ble");
    // Covers both retry waits, 500 and 1000 ms; the attempt count staying at 1 shows the
    // disconnect cancelled them.
    vc->advance(Millis(1500));
    pump();
    EXPECT_EQ(ok, false);
    EXPECT_EQ(lib->connectAttempts("ble"), 1);
    EXPECT_FALSE(lib->devices()[0].connected());
    EXPECT_FALSE(engine->isWanted("ble"));
    EXPECT_TRUE(preferences().value("midi-connected-devices").toStringList().isEmpty());

    // Switched on again afterwards, it connects as usual.
    EXPECT_TRUE(connectNow("ble"));
    EXPECT_TRUE(engine->isWanted("ble"));
}
