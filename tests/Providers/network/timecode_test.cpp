/*
 * Checks how timecode from Art-Net packets and from MIDI devices becomes one position readout.
 * Most tests hand packets straight to the position object or send messages through a fake MIDI
 * library; the last one sends real datagrams over loopback to an engine with its own thread. The
 * transport setting decides which kind of input counts, and a chosen source or device narrows it
 * to one sender. Time is virtual, so deferred work and timeouts happen only when a test calls
 * runDue or advance. Preferences live in a temporary directory, which keeps the tests apart.
 */
#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Midi/fake_midi_library.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/midi_engine.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"
#include "support/qt_wait.h"

using namespace kl;

namespace {

// Builds a 19-byte ArtTimeCode packet with opcode 0x9700. The arguments run from hours to frames,
// but the bytes run the other way: frames at 14, then seconds, minutes, hours and the rate type at
// 18.
QByteArray artTimeCode(int h, int m, int s, int f, int type, int stream = 0) {
    QByteArray d(19, 0);
    std::memcpy(d.data(), kArtnetId, 8);
    d[8] = 0x00;
    d[9] = char(0x97);
    d[11] = 14;
    d[13] = char(stream);
    d[14] = char(f);
    d[15] = char(s);
    d[16] = char(m);
    d[17] = char(h);
    d[18] = char(type);
    return d;
}

// Collects each log record while it lives and puts the former sink and verbosity back at its end.
// The sink holds a pointer to this object, so it must stay where it was built.
struct Logged {
    std::vector<LogRecord> records;
    Logs::Sink previous;
    // Read by the member initialiser, which runs before the constructor body lowers the threshold;
    // read any later, it would restore verbose.
    LogLevel level = Logs::minVerbosity();
    Logged() {
        Logs::setMinVerbosity(LogLevel::verbose);
        previous = Logs::setSink([this](const LogRecord& r) { records.push_back(r); });
    }
    ~Logged() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(level);
    }
    // Counts exact matches of the whole message, so a test has to build the full text, numbers
    // included.
    int count(const QString& text) const {
        return int(std::count_if(records.begin(), records.end(),
                                 [&](const LogRecord& r) { return r.message == text; }));
    }
};

// The container is declared last and so destroyed first, while the fake library, the log sink and
// the virtual clock that its providers use still exist.
class TimecodeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedVirtualClock vc;
    Logged logs;
    std::shared_ptr<FakeMidiLibrary> lib = std::make_shared<FakeMidiLibrary>();
    ProviderContainer container;

    void SetUp() override {
        setPreferencesPath(dir.filePath("prefs.ini"));
        // Set before a test first reads the MIDI engine, so the engine gets the fake library, the
        // same one on every call.
        midiEngineConfig().makeLibrary = [this] { return lib; };
    }
    void TearDown() override {
        AppShutdownHooks::clear();
        midiEngineConfig().makeLibrary = {};
        setPreferencesPath(QString());
    }
    // Returns the container's position object after running the work already due, so settings that
    // load late are in effect before a packet is ingested.
    std::shared_ptr<TimecodePosition> position() {
        auto p = container.read(timecodePositionProvider);
        vc->runDue();
        return p;
    }
    void ingest(const QByteArray& bytes, const QString& from) {
        position()->ingest(ArtTimeCodePacket(QByteArrayView(bytes)), from);
    }
};

} // namespace

TEST_F(TimecodeTest, SettingsDefaultsAndUnknownStoredNames) {
    {
        auto t = container.read(timecodeTransportSelectionProvider);
        auto s = container.read(timecodeSourceProvider);
        auto d = container.read(timecodeDropoutProvider);
        vc->runDue();
        EXPECT_EQ(t->state(), TimecodeTransport::artnet);
        EXPECT_EQ(s->state(), "");
        EXPECT_EQ(d->state(), TimecodeDropoutBehavior::freeRun);
        d->setBehavior(TimecodeDropoutBehavior::hold);
        EXPECT_EQ(preferences().value("tc-dropout-behavior").toString(), "hold");
    }
    // Neither name is known, so both settings must fall back to their defaults. The new objects
    // are built outside the container, because the container's own have already loaded their
    // values.
    preferences().setValue("tc-transport", "ltc");
    preferences().setValue("tc-dropout-behavior", "pause");
    TimecodeTransportSelection t;
    TimecodeDropout d;
    vc->runDue();
    EXPECT_EQ(t.state(), TimecodeTransport::artnet);
    EXPECT_EQ(d.state(), TimecodeDropoutBehavior::freeRun);
    EXPECT_EQ(toString(TimecodeTransport::midi), "TimecodeTransport.midi");
}

TEST_F(TimecodeTest, ArtTimeCodeRangesSourceFilterAndFreshness) {
    // Frames must stay below the rate: 24 is refused for type 0 (24 fps) but fits type 1 (25 fps).
    // The unknown type 7 counts as 30 fps, and hour 24 is refused at any rate. For a refused
    // packet the fps column is not checked.
    struct Case {
        int h, m, s, f, type;
        bool accepted;
        double fps;
    } cases[] = {
        {1, 2, 3, 24, 0, false, 24},
        {1, 2, 3, 24, 1, true, 25},
        {1, 2, 3, 29, 2, true, 30000.0 / 1001},
        {1, 2, 3, 4, 7, true, 30},
        {24, 0, 0, 0, 3, false, 30},
    };
    for (const auto& c : cases) {
        const int before = logs.count(QStringLiteral("Dropping out-of-range TC %1:%2:%3:%4 type=%5")
                                          .arg(c.h)
                                          .arg(c.m)
                                          .arg(c.s)
                                          .arg(c.f)
                                          .arg(c.type));
        auto p = position();
        p->ingest(ArtTimeCodePacket(QByteArrayView(artTimeCode(0, 0, 0, 0, 1))), "10.0.0.1");
        ingest(artTimeCode(c.h, c.m, c.s, c.f, c.type), "10.0.0.5");
        EXPECT_EQ(p->state().source == "10.0.0.5", c.accepted) << c.h << ":" << c.f;
        if (c.accepted)
            EXPECT_DOUBLE_EQ(p->state().fps, c.fps);
        else
            EXPECT_EQ(logs.count(QStringLiteral("Dropping out-of-range TC %1:%2:%3:%4 type=%5")
                                     .arg(c.h)
                                     .arg(c.m)
                                     .arg(c.s)
                                     .arg(c.f)
                                     .arg(c.type)),
                      before + 1);
    }
    auto p = position();
    container.read(timecodeSourceProvider)->setSource("10.0.0.5");
    ingest(artTimeCode(5, 7, 9, 3, 1), "10.0.0.50");
    EXPECT_NE(p->state().formatted(), "05:07:09:03");
    ingest(artTimeCode(5, 7, 9, 3, 1), "10.0.0.5");
    EXPECT_EQ(p->state().formatted(), "05:07:09:03");
    // 5:07:09 is 18429 seconds, and 3 frames at 25 fps are 3 times 40 ms, which makes 18429120 ms.
    EXPECT_EQ(p->state().positionMs, (5 * 3600 + 7 * 60 + 9) * 1000 + 120);
    EXPECT_EQ(p->status(), "locked");
    // The limit is inclusive: at exactly 500 ms the position is still fresh, one millisecond later
    // it is stale. A state that never received a packet is not fresh at all.
    vc->advance(Millis(500));
    EXPECT_TRUE(p->state().isFresh(kl::clock().now()));
    vc->advance(Millis(1));
    EXPECT_EQ(p->status(), "stale");
    EXPECT_FALSE(TimecodeState{}.isFresh(kl::clock().now()));

    // With the transport MIDI, ArtTimeCode is ignored without a log line.
    container.read(timecodeTransportSelectionProvider)->setTransport(TimecodeTransport::midi);
    const auto lines = logs.records.size();
    ingest(artTimeCode(1, 1, 1, 1, 1), "10.0.0.5");
    EXPECT_EQ(p->state().formatted(), "05:07:09:03");
    EXPECT_EQ(logs.records.size(), lines);
}

TEST_F(TimecodeTest, MtcFromTwoDevicesUntilOneIsChosen) {
    lib->addDevice({.id = "a", .name = "DAW A", .kind = "virtual", .inputPorts = 1});
    lib->addDevice({.id = "b", .name = "DAW B", .kind = "virtual", .inputPorts = 1});
    auto p = position();
    auto mtc = container.read(midiTimecodeProvider);
    auto engine = container.read(midiEngineProvider);
    // With the transport Art-Net nothing happens, not even a stored choice.
    mtc->connect("a");
    EXPECT_FALSE(preferences().contains("tc-midi-device"));
    // Changing the transport to MIDI is what makes the engine active; the work it defers runs in
    // runDue.
    container.read(timecodeTransportSelectionProvider)->setTransport(TimecodeTransport::midi);
    vc->runDue();
    ASSERT_TRUE(engine->state().active);
    for (const char* id : {"a", "b"}) {
        std::optional<bool> ok;
        engine->connect(id, [&](bool r) { ok = r; });
        ASSERT_EQ(ok, true);
    }
    // Full-frame messages: after the five header bytes come hours, minutes, seconds and frames.
    // The hours byte 0x61 holds the rate in bits 5 and 6 (3, for 30 fps) and the hour in the low
    // five bits (1). fromHex skips the space.
    const QByteArray fullA = QByteArray::fromHex("f07f7f0101610203 04f7");
    const QByteArray fullB = QByteArray::fromHex("f07f7f0101000000 05f7");
    lib->send("a", fullA);
    EXPECT_EQ(p->state().source, "DAW A");
    EXPECT_EQ(p->state().formatted(), "01:02:03:04");
    // With no device chosen, the last one to send sets the position.
    lib->send("b", fullB);
    EXPECT_EQ(p->state().source, "DAW B");
    // Hours 31 from a full frame are dropped by the range check.
    lib->send("b", QByteArray::fromHex("f07f7f01017f000000f7"));
    EXPECT_EQ(p->state().formatted(), "00:00:00:05");

    mtc->connect("a");
    EXPECT_EQ(mtc->state().connectedId, "a");
    EXPECT_EQ(preferences().value("tc-midi-device").toString(), "a");
    lib->send("b", fullB);
    // The source was still DAW B from before the choice, so only after this frame does the next
    // one from b prove that b is ignored.
    lib->send("a", fullA);
    EXPECT_EQ(p->state().source, "DAW A");
    lib->send("b", fullB);
    EXPECT_EQ(p->state().source, "DAW A");
}

// A choice the user took back while its link still formed is not made after all.
TEST_F(TimecodeTest, AMtcDeviceChosenAndUnchosenWhileItConnectsIsNotKept) {
    lib->addDevice({.id = "p", .name = "Pedal", .kind = "ble"});
    position();
    auto mtc = container.read(midiTimecodeProvider);
    auto engine = container.read(midiEngineProvider);
    container.read(timecodeTransportSelectionProvider)->setTransport(TimecodeTransport::midi);
    vc->runDue();
    ASSERT_TRUE(engine->state().active);

    // One failure is queued, so the device is not yet connected when the choice is taken back.
    lib->failConnects("p", {"Unreachable"});
    mtc->connect("p");
    mtc->disconnect();
    // Long enough for a retry to have connected the device, as the second half shows; the
    // withdrawn choice must leave no state, no preference and no wanted link.
    vc->advance(Millis(1500));
    EXPECT_FALSE(mtc->state().connectedId.has_value());
    EXPECT_FALSE(preferences().contains("tc-midi-device"));
    EXPECT_FALSE(engine->isWanted("p"));
    EXPECT_FALSE(lib->devices()[0].connected());

    // Chosen twice in a row, it is chosen.
    lib->failConnects("p", {"Unreachable"});
    mtc->connect("p");
    mtc->connect("p");
    vc->advance(Millis(1500));
    EXPECT_EQ(mtc->state().connectedId, "p");
    EXPECT_EQ(preferences().value("tc-midi-device").toString(), "p");
}

// A saved MTC device that is listed but cannot be opened is not tried again on every MIDI
// message of another device (each one changes the engine's monitor): only when the device
// list changes, or a second after the last try.
TEST_F(TimecodeTest, ASavedMtcDeviceThatCannotOpenIsNotRetriedOnEveryMessage) {
    // Stored before the first provider is read, as they would be after a restart. Only "keys" is
    // listed yet, so "daw" cannot be tried.
    preferences().setValue("tc-transport", "midi");
    preferences().setValue("tc-midi-device", "daw");
    preferences().setValue("midi-control-enabled", true);
    preferences().setValue("midi-connected-devices", QStringList{"keys"});
    lib->addDevice({.id = "keys", .name = "Keys", .kind = "serial", .inputPorts = 1});
    position();
    auto mtc = container.read(midiTimecodeProvider);
    auto engine = container.read(midiEngineProvider);
    vc->runDue();
    ASSERT_TRUE(engine->state().active);
    ASSERT_TRUE(lib->devices()[0].connected());

    const MidiLibraryDevice daw{.id = "daw", .name = "DAW", .kind = "virtual", .inputPorts = 1};
    // Queued before the device is added, because adding it makes the first attempt at once. Two
    // failures are queued, so the third attempt succeeds.
    lib->failConnects("daw", {"Device busy", "Device busy"});
    lib->addDevice(daw);
    EXPECT_EQ(lib->connectAttempts("daw"), 1);
    // The virtual clock stands still during these 30 notes, so the one-second wait cannot run out
    // between them.
    for (int note = 0; note < 30; ++note)
        lib->send("keys", QByteArray::fromHex("90").append(char(note)).append(char(100)));
    EXPECT_EQ(lib->connectAttempts("daw"), 1);
    EXPECT_EQ(logs.count("MIDI connect failed"), 1);
    EXPECT_FALSE(mtc->state().connectedId.has_value());
    EXPECT_EQ(mtc->state().error, "Connect failed: Device busy");

    // Plugged in anew: the changed list tries again at once.
    lib->removeDevice("daw");
    // Uses up the second queued failure; the note that follows must not cause a third attempt.
    lib->addDevice(daw);
    EXPECT_EQ(lib->connectAttempts("daw"), 2);
    lib->send("keys", QByteArray::fromHex("903c64"));
    EXPECT_EQ(lib->connectAttempts("daw"), 2);
    // A second on, the next change tries again, and now the device opens.
    vc->advance(Millis(1000));
    lib->send("keys", QByteArray::fromHex("903d64"));
    EXPECT_EQ(lib->connectAttempts("daw"), 3);
    EXPECT_EQ(mtc->state().connectedId, "daw");
    EXPECT_EQ(preferences().value("tc-midi-device").toString(), "daw");
}

// The readout follows an ArtTimeCode sender on loopback: locked, then stale when it stops.
TEST_F(TimecodeTest, ReadoutFollowsASenderOnLoopback) {
    ArtnetEngine::Deps deps;
    // This engine runs a real thread, so the test has to wait in real time for it while it moves
    // the virtual clock by hand.
    deps.controller = std::make_shared<EngineIsolateController>(spawnEngineThread);
    class Net : public NetworkInfo {
        std::optional<QString> wifiIp() override { return QStringLiteral("127.0.0.1"); }
        std::optional<QString> wifiName() override { return std::nullopt; }
        std::vector<NetworkInterfaceInfo> interfaces() override {
            return {{"lo", {{"127.0.0.1", "255.255.255.0"}}}};
        }
    };
    deps.networkInfo = std::make_shared<Net>();
    deps.preferences = [] {
        EnginePreferences p;
        p.bindAddress = QStringLiteral("127.0.0.1");
        p.port = kltest::kTestPort;
        p.broadcastOverride = QStringLiteral("127.0.0.3");
        return p;
    };
    auto engine = std::make_shared<ArtnetEngine>(deps);
    // The override comes before the hook is installed, so the hook finds this engine and not a
    // default one.
    container.overrideValue(artnetEngineProvider, engine);
    engine->build();
    installTimecodeArtnetHook(container);
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(Millis(10));
        return engine->isConnected();
    }));
    EXPECT_FALSE(container.contains(timecodePositionProvider)); // built by the first packet

    kltest::FakeNode sender("127.0.0.2", 6455);
    ASSERT_TRUE(sender.bound);
    // The sender runs like a desk: one frame after the other until it is stopped. The worker
    // binds its socket on its own thread, so the first frames may come before it listens.
    ASSERT_TRUE(kltest::waitFor([&] {
        sender.send(artTimeCode(0, 0, 10, 12, 1), "127.0.0.1");
        QCoreApplication::processEvents();
        vc->advance(Millis(1));
        // peek does not create the provider, whereas read would, and then the test could not tell
        // that the packet built it.
        auto p = container.peek(timecodePositionProvider);
        return p && p->everReceived();
    }));
    auto p = container.read(timecodePositionProvider);
    EXPECT_EQ(p->state().formatted(), "00:00:10:12");
    EXPECT_EQ(p->sourceName(), "127.0.0.2");
    EXPECT_EQ(p->status(), "locked");
    // The sender stops: stale after 500 ms.
    vc->advance(Millis(501));
    EXPECT_EQ(p->status(), "stale");
    // Stops the engine while the virtual clock and the container still exist.
    engine->dispose();
}
