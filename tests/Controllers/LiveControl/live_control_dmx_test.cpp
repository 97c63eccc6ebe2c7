// Live control against the real output path: the application's engine on 127.0.0.1 whose
// broadcast address is 127.0.0.3, fake nodes on real UDP sockets at 127.0.0.2 and 127.0.0.3.
// The consoles' key sequences become ArtDmx datagrams at the node; the patch interaction tabs'
// moves become the engine's ArtDmx of the fixture's universe. Timing runs on virtual time.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Helpers/store_helpers.h"
#include "Controllers/LiveControl/live_fixture_control.h"
#include "Controllers/LiveControl/new_miniconsole.h"
#include "Controllers/LiveControl/old_miniconsole.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/network/loopback_engine_test.h"
#include "Providers/repos/database_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <tuple>

#include "Controllers/Network/network_test_support.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

const Mac kNodeMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

bool isArtDmx(const QByteArray& d) {
    return d.size() >= 18 && d.startsWith("Art-Net") && uchar(d[8]) == 0x00 && uchar(d[9]) == 0x50;
}

// The expect of a datagram as channel -> value, zeros left out.
std::map<int, int> nonZero(const QByteArray& d) {
    std::map<int, int> out;
    for (int c = 1; c <= 512 && 17 + c < d.size(); ++c)
        if (int v = kltest::slotOf(d, c)) out[c] = v;
    return out;
}

std::map<int, int> levels(std::initializer_list<std::pair<std::pair<int, int>, int>> ranges) {
    std::map<int, int> out;
    for (const auto& [range, v] : ranges)
        for (int c = range.first; c <= range.second; ++c)
            out[c] = v;
    return out;
}

// Keys separated by spaces; "_" stands for the space inside a key's name ("GO_BABY_GO").
QStringList keysOf(const QString& text) {
    QStringList keys = text.split(' ', Qt::SkipEmptyParts);
    for (QString& k : keys)
        k.replace('_', ' ');
    return keys;
}

FixturePtr fixture(int id, const QString& name, int universe, int start, QStringList channels,
                   QString colourMode = {}) {
    std::vector<FixtureProfileChannel> ch;
    for (int i = 0; i < channels.size(); ++i) {
        FixtureProfileChannel c;
        c.name = channels[i];
        c.channelNumber = i + 1;
        c.setDMXAddress(start);
        ch.push_back(c);
    }
    return std::make_shared<Fixture>(id, name, std::nullopt, "Acme", universe, start,
                                     FixtureProfile(id, "Mode A", ch, 0, colourMode),
                                     std::vector<FixtureProfile>{}, nullptr);
}

FixtureGroup groupOf(std::vector<FixturePtr> fixtures) {
    auto common = buildCommonChannelListFromFixtureList(fixtures);
    return FixtureGroup(1, "Group", std::move(fixtures), std::move(common), 1);
}

class LiveDmx : public kltest::LoopbackEngineTest {
protected:
    FakeNode broadcast{kltest::kEngineBroadcast};
    FakeNode node{"127.0.0.2"};

    void SetUp() override {
        ASSERT_TRUE(broadcast.bound && node.bound);
        LoopbackEngineTest::SetUp();
        auto engine = container->read(artnetEngineProvider);
        pump(200ms);
        ASSERT_TRUE(engine->isIsolateAlive());
        settle();
        broadcast.received.clear();
        node.received.clear();
    }
    void pump(std::chrono::milliseconds total, std::chrono::milliseconds step = 1ms) {
        for (auto t = 0ms; t < total; t += step) {
            QCoreApplication::processEvents();
            vc->advance(step);
        }
        QCoreApplication::processEvents();
    }
    void settle() {
        broadcast.settle(30);
        node.settle(0);
    }
    static std::vector<QByteArray> artDmx(const FakeNode& n) {
        std::vector<QByteArray> out;
        for (const auto& d : n.received)
            if (isArtDmx(d.data())) out.push_back(d.data());
        return out;
    }
    // The node's UDP entry in the registry, answering from 127.0.0.2 on two ports.
    void registerNode(TransportType transport = TransportType::udp) {
        kltest::ReplySpec spec;
        spec.mac = kNodeMac;
        spec.ip = QByteArray::fromHex("7F000002");
        spec.bindIndex = 1;
        spec.numPorts = 2;
        spec.swOut = {4, 5};
        container->read(discoveredNodesProvider)
            ->handlePollReply(kNodeMac, kltest::pollReply(spec), transport);
    }
    // The last ArtDmx of the engine's output for a universe; 530 zeros when none came, so a
    // missing frame fails the comparisons instead of reading past an empty datagram.
    QByteArray lastOutput(int universe) {
        pump(30ms);
        settle();
        const auto frames = artDmx(broadcast);
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (kltest::universeOf(*it) == universe && kltest::seqOf(*it) != 0) return *it;
        ADD_FAILURE() << "no ArtDmx for universe " << universe;
        return QByteArray(530, 0);
    }
};

} // namespace

// ---- the new console ----

TEST_F(LiveDmx, NewConsoleKeySequencesSetTheChannelsOnTheWire) {
    struct Case {
        const char* keys;
        std::map<int, int> expect;
        int universe = 0;
        QString terminal = {};
        QString error = {};
    };
    const Case cases[] = {
        {"1 THRU 1 0 @ 5 0 SEND", levels({{{1, 10}, 50}}), 0, "SETTING (1 THRU 10) TO 50"},
        {"1 THRU 5 @ 1 2 8 SEND", levels({{{1, 5}, 128}}), 0, "SETTING (1 THRU 5) TO 128"},
        {"1 THRU 1 0 EXCEPT 5 @ 9 9 SEND", levels({{{1, 4}, 99}, {{6, 10}, 99}}), 0,
         "SETTING (1 THRU 4) AND (6 THRU 10) TO 99"},
        {"5 THRU 3 @ 7 SEND", {{5, 7}}, 0, "SETTING 5 TO 7"},
        {"5 AND 1 2 @ 4 0 SEND", {{5, 40}, {12, 40}}, 0, "SETTING 5 AND 12 TO 40"},
        {"1 THRU 1 0 EXCEPT 3 THRU 5 @ 1 SEND", levels({{{1, 10}, 1}})},
        {"5 1 3 @ 2 SEND",
         {{1, 2}},
         0,
         "SETTING 1 TO 2",
         "Channel out of range (1 - 512). Ignoring command."},
        {"7 @ 3 0 0 SEND",
         {},
         0,
         "SETTING 7 TO 0",
         "DMX value out of range (0 - 255). Ignoring command."},
        {"UNI 3 SEND 7 @ 9 SEND", {{7, 9}}, 3},
        {"UNI 3 2 7 6 7 SEND 2 @ 3 SEND", {{2, 3}}, 32767},
        // 32768 would be sent as universe 0: refused like any other out-of-range universe.
        {"UNI 3 2 7 6 8 SEND 2 @ 3 SEND",
         {{2, 3}},
         0,
         {},
         "That value exceeds the maximum universe value (32767). Resetting universe to 0."},
        {"1 @ FULL", {{1, 255}}},
        {"FULL @ 1 0 SEND", levels({{{1, 512}, 10}})},
        {"1 THRU 3 @ 2 0 0 SEND NEXT_CH", levels({{{4, 6}, 200}}), 0, "SETTING (4 THRU 6) TO 200"},
        {"1 THRU 3 @ 2 0 0 SEND NEXT_CH PREV_CH", levels({{{1, 3}, 200}})},
        {"5 SEND", {}, 0, "SETTING 5 TO 0"},                              // no level typed: 0
        {"1 @ 9 SEND 4 @ 8 SEND", {{1, 9}, {4, 8}}, 0, "SETTING 4 TO 8"}, // a digit after a send
        {"1 @ 9 SEND CLEAR CLEAR CLEAR", {}}, // level, selection, then a blackout
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        broadcast.received.clear();
        NewMiniconsole console(*container, Mac::broadcast);
        console.start();
        for (const QString& k : keysOf(c.keys))
            console.press(k);
        pump(5ms);
        settle();
        const auto frames = artDmx(broadcast);
        ASSERT_FALSE(frames.empty());
        const QByteArray& last = frames.back();
        EXPECT_EQ(last.size(), 530);
        EXPECT_EQ(kltest::seqOf(last), 0);
        EXPECT_EQ(uchar(last[13]), 0); // Physical
        EXPECT_EQ(kltest::universeOf(last), c.universe);
        EXPECT_EQ(nonZero(last), c.expect);
        if (!c.terminal.isNull()) {
            EXPECT_EQ(console.terminalText(), c.terminal);
        }
        EXPECT_EQ(console.lastError(), c.error);
        EXPECT_TRUE(console.keepAliveRunning());
    }
}

TEST_F(LiveDmx, NewConsoleKeysThatAreNotActiveDoNothing) {
    NewMiniconsole console(*container, Mac::broadcast);
    console.start();
    for (const QString& k : keysOf("0 AND THRU EXCEPT @ SEND PREV_CH NEXT_CH"))
        console.press(k);
    EXPECT_FALSE(console.hasSelection());
    console.press("1"); // THRU needs a typed number; after THRU the entry is 0
    console.press("THRU");
    EXPECT_FALSE(console.keyActive("THRU"));
    EXPECT_FALSE(console.keyActive("PREV CH"));
    EXPECT_TRUE(console.keyActive("NEXT CH"));
    console.press("UNI");
    EXPECT_FALSE(console.keyActive("FULL"));
    EXPECT_FALSE(console.keyActive("@"));
    pump(20ms);
    settle();
    EXPECT_TRUE(artDmx(broadcast).empty()); // nothing was sent by any of these
    EXPECT_FALSE(console.keepAliveRunning());
    EXPECT_EQ(NewMiniconsole::keyForKeyboard(Qt::Key_Return, "\r"), "SEND");
    EXPECT_EQ(NewMiniconsole::keyForKeyboard(Qt::Key_7, "7"), "7");
    EXPECT_EQ(NewMiniconsole::keyForKeyboard(Qt::Key_Right, ""), "NEXT CH");
}

TEST_F(LiveDmx, NewConsoleRepeatsWhileLiveAndKeepsAliveUntilClosed) {
    auto console = std::make_unique<NewMiniconsole>(*container, Mac::broadcast);
    console->start();
    for (const QString& k : keysOf("1 @ 1 0 0 SEND"))
        console->press(k);
    EXPECT_TRUE(console->live());
    pump(130ms);
    settle();
    // The send itself, then one every 13 ms.
    EXPECT_GE(artDmx(broadcast).size(), 10u);
    console->press("SEND"); // stops live sending, sends nothing
    EXPECT_FALSE(console->live());
    pump(20ms);
    EXPECT_FALSE(console->repeatRunning());
    settle();
    broadcast.received.clear();
    pump(3000ms, 10ms);
    settle();
    // Only the keep-alive now, once a second, with the whole packet.
    const auto keepAlive = artDmx(broadcast);
    EXPECT_EQ(keepAlive.size(), 3u);
    for (const auto& d : keepAlive)
        EXPECT_EQ(nonZero(d), (std::map<int, int>{{1, 100}}));
    // Changing the universe sends nothing at once; the next keep-alive carries it.
    for (const QString& k : keysOf("UNI 9"))
        console->press(k);
    pump(10ms);
    settle();
    EXPECT_EQ(artDmx(broadcast).size(), 3u);
    pump(1000ms, 10ms);
    settle();
    ASSERT_EQ(artDmx(broadcast).size(), 4u);
    EXPECT_EQ(kltest::universeOf(artDmx(broadcast).back()), 9);
    console.reset();
    broadcast.received.clear();
    pump(2000ms, 10ms);
    settle();
    EXPECT_TRUE(artDmx(broadcast).empty());
}

TEST_F(LiveDmx, NewConsoleSlidersViewRepeatsOnlyWhileOpen) {
    NewMiniconsole console(*container, Mac::broadcast);
    console.start();
    console.press("SLIDERS");
    console.moveChannelFader(42, 77.9);
    pump(1ms);
    settle();
    EXPECT_TRUE(artDmx(broadcast).empty()); // nothing at the moment of the move
    pump(40ms);
    settle();
    ASSERT_GE(artDmx(broadcast).size(), 2u);
    EXPECT_EQ(nonZero(artDmx(broadcast).back()), (std::map<int, int>{{42, 77}}));
    console.closeSliders();
    pump(20ms);
    EXPECT_FALSE(console.repeatRunning());
    EXPECT_FALSE(console.keepAliveRunning()); // the sliders view does not start the keep-alive
}

TEST_F(LiveDmx, NewConsoleStartsOnTheSelectedPortsUniverseAndShowsReach) {
    // A node the registry does not know: nothing to send to, and the page says so.
    {
        NewMiniconsole console(*container, kNodeMac);
        console.start();
        EXPECT_FALSE(console.reaching());
        EXPECT_EQ(console.reachText(), "Not reaching the node: it is not known on the network.");
        for (const QString& k : keysOf("1 @ 5 SEND"))
            console.press(k);
        EXPECT_FALSE(console.reaching());
    }
    registerNode();
    NewMiniconsole console(*container, kNodeMac);
    console.start();
    EXPECT_TRUE(console.reaching());
    EXPECT_EQ(console.universe(), 4); // port 0 (swOut 4)
    const QVariantList ports = console.ports();
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[1].toMap()["label"], "P2 (Uni 5)");
    console.choosePort(1);
    EXPECT_EQ(console.universe(), 5);
    for (const QString& k : keysOf("2 THRU 3 @ 6 SEND"))
        console.press(k);
    pump(5ms);
    settle();
    ASSERT_FALSE(artDmx(node).empty());
    EXPECT_EQ(kltest::universeOf(artDmx(node).back()), 5);
    EXPECT_EQ(nonZero(artDmx(node).back()), (std::map<int, int>{{2, 6}, {3, 6}}));
    // The engine stopped: the console shows that it does not reach the node.
    container->read(artnetEngineProvider)->controller()->stop();
    pump(100ms);
    console.press("SEND");
    console.press("SEND");
    EXPECT_FALSE(console.reaching());
    EXPECT_EQ(console.reachText(), "Not reaching the node: the Art-Net engine is stopped.");
}

// Closing a Bluetooth-only console releases the whole `manual` layer in every universe, other
// pages' manual values with it; the show's value under the console's channel comes back. Its
// channel ranges go in a task queued after the close.
TEST_F(LiveDmx, BluetoothConsoleReleasesTheWholeManualLayerWhenItCloses) {
    registerNode(TransportType::zazezevuBle);
    auto output = container->read(dmxOutputProvider);
    auto ranges = container->read(manualChannelRangesProvider);
    // Another page's manual values, in the console's universe and in another one.
    output->setValue(DmxSource::manual, 4, 100, 33);
    output->setValue(DmxSource::manual, 6, 1, 44);
    // A show's value on a channel the console takes over; with the latest source taking
    // precedence it comes back once the layer is released.
    preferences().setValue(QStringLiteral("engine-merge-mode"), 1);
    output->applySavedMergeMode();
    output->setValue(DmxSource::timeline, 4, 9, 90);
    auto console = std::make_unique<NewMiniconsole>(*container, kNodeMac);
    console->start();
    EXPECT_TRUE(console->bleOnly());
    for (const QString& k : keysOf("3 AND 9 AND 4 0 @ 7 SEND"))
        console->press(k);
    auto merged = *output->readMergedBuffer(4);
    EXPECT_EQ(uchar(merged[2]), 7);
    EXPECT_EQ(uchar(merged[8]), 7); // the console's, over the show's
    EXPECT_EQ(uchar(merged[39]), 7);
    ASSERT_EQ(ranges->state().count(4), 1u);
    EXPECT_EQ(ranges->state().at(4).front().start, 3);
    EXPECT_EQ(ranges->state().at(4).front().length, 38);
    console.reset();
    merged = *output->readMergedBuffer(4);
    EXPECT_EQ(uchar(merged[2]), 0);
    EXPECT_EQ(uchar(merged[39]), 0);
    EXPECT_EQ(uchar(merged[8]), 90); // the show's again, not held dark
    EXPECT_EQ(uchar(merged[99]), 0); // the other page's value went with the layer
    const auto six = output->readMergedBuffer(6);
    EXPECT_TRUE(!six || uchar((*six)[0]) == 0);
    EXPECT_FALSE(output->sourceHasOutput(DmxSource::manual));
    EXPECT_EQ(ranges->state().count(4), 1u); // not yet: the ranges go in a task of their own
    QCoreApplication::processEvents();
    EXPECT_EQ(ranges->state().count(4), 0u);
    preferences().remove(QStringLiteral("engine-merge-mode"));
}

// ---- the old console ----

TEST_F(LiveDmx, OldConsoleKeySequencesAndRepeats) {
    registerNode();
    struct Case {
        const char* keys;
        std::map<int, int> expect;
        bool live;
    };
    const Case cases[] = {
        {"1 THRU 1 0 EXCEPT 5 @ 1 2 8 GO_BABY_GO", levels({{{1, 4}, 128}, {{6, 10}, 128}}), true},
        {"1 THRU 5 AND 8 @ FULL", levels({{{1, 5}, 255}}), true},
        {"1 0 THRU 5 @ 1 0 0 GO_BABY_GO", levels({{{5, 10}, 100}}), true},
        {"1 THRU 1 0 EXCEPT 2 0 @ 9 GO_BABY_GO", levels({{{1, 10}, 9}}), true},
        {"1 EXCEPT 5 @ 3 GO_BABY_GO", {{15, 3}}, true}, // EXCEPT needs THRU: 5 goes on to 15
        {"FULL @ FULL", levels({{{1, 512}, 255}}), true},
        {"5 1 3 @ 2 GO_BABY_GO", {{51, 2}}, true}, // 513 flashes; the field keeps 51 for 100 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        node.received.clear();
        std::vector<QByteArray> frames;
        OldMiniconsole console(*container, kNodeMac, false,
                               [&](const QByteArray& s) { frames.push_back(s); });
        console.start();
        for (const QString& k : keysOf(c.keys))
            console.press(k);
        pump(60ms);
        settle();
        const auto sent = artDmx(node);
        ASSERT_GE(sent.size(), 4u); // 3 ms, then every 13 ms
        EXPECT_EQ(sent.back().size(), 530);
        EXPECT_EQ(kltest::seqOf(sent.back()), 0);
        EXPECT_EQ(nonZero(sent.back()), c.expect);
        EXPECT_EQ(frames.size(), sent.size()); // every send goes to the recording
        EXPECT_EQ(frames.back().size(), 512);
        EXPECT_EQ(console.state() == 4, c.live);
    }
}

TEST_F(LiveDmx, OldConsoleRedrumStopsThenBlacksOut) {
    registerNode();
    std::vector<QByteArray> frames;
    OldMiniconsole console(*container, kNodeMac, false,
                           [&](const QByteArray& s) { frames.push_back(s); });
    for (const QString& k : keysOf("1 @ FULL"))
        console.press(k);
    pump(40ms);
    console.press("REDRUM");
    EXPECT_EQ(console.firstChannelText(), "000");
    EXPECT_EQ(console.levelText(), "000");
    settle();
    const std::size_t count = artDmx(node).size();
    pump(40ms);
    settle();
    EXPECT_EQ(artDmx(node).size(), count);                           // stopped
    EXPECT_EQ(kltest::slotOf(console.packet().udpPacket(), 1), 255); // the packet keeps it
    console.press("REDRUM");
    pump(5ms);
    settle();
    ASSERT_EQ(artDmx(node).size(), count + 1);
    EXPECT_TRUE(nonZero(artDmx(node).back()).empty());
    EXPECT_EQ(frames.back(), QByteArray(512, 0));
}

TEST_F(LiveDmx, OldConsoleBumpAndStrobeRevertOnlyTheirOwnSnapshot) {
    registerNode();
    OldMiniconsole console(*container, kNodeMac, false, {});
    // Something on stage first: channel 2 at 50.
    for (const QString& k : keysOf("2 @ 5 0 GO_BABY_GO GO_BABY_GO"))
        console.press(k);
    pump(20ms);
    for (const QString& k : keysOf("REDRUM 2 @ 2 0 0"))
        console.press(k);
    node.received.clear();
    console.hold("BUMP");
    pump(60ms);
    settle();
    ASSERT_GE(artDmx(node).size(), 4u);
    EXPECT_EQ(kltest::slotOf(artDmx(node).back(), 2), 200);
    console.release("BUMP");
    pump(30ms);
    settle();
    EXPECT_EQ(kltest::slotOf(artDmx(node).back(), 2), 50); // restored and sent once
    EXPECT_FALSE(console.repeating());

    // STROBE held for one second: phases of 150 ms, alternating level and earlier values.
    node.received.clear();
    console.hold("STROBE");
    pump(1000ms);
    console.release("STROBE");
    settle();
    const auto strobe = artDmx(node);
    ASSERT_GE(strobe.size(), 7u);
    EXPECT_LE(strobe.size(), 9u);
    EXPECT_EQ(kltest::slotOf(strobe[0], 2), 200);
    EXPECT_EQ(kltest::slotOf(strobe[1], 2), 50);
    EXPECT_EQ(kltest::slotOf(strobe.back(), 2), 50);

    // A BUMP pressed before level entry took no snapshot: its release in state 3 restores
    // nothing and sends nothing.
    OldMiniconsole second(*container, kNodeMac, false, {});
    second.hold("BUMP");
    for (const QString& k : keysOf("9 @ 1"))
        second.press(k);
    node.received.clear();
    second.release("BUMP");
    pump(20ms);
    settle();
    EXPECT_TRUE(artDmx(node).empty());
}

// The old console's fader by the command line's state: nothing happens while the state is
// below 3 (idle, a channel typed, a THRU or EXCEPT field typed): neither the level nor the
// command line changes. At level entry it sets the level, truncated. It never sends by itself.
TEST_F(LiveDmx, OldConsoleFaderSetsTheLevelOnlyOnceALevelIsEntered) {
    registerNode();
    struct Case {
        const char* keys;
        int state;   // before and after the move
        int level;   // after the move
        int thruEnd; // the THRU end after the move
    } cases[] = {
        {"", 0, 0, 0},                  // idle
        {"7", 1, 0, 0},                 // first channel
        {"1 THRU", 2, 0, 0},            // a THRU without its end stays without it
        {"1 THRU 4", 2, 0, 4},          // modifier field
        {"1 THRU 5 EXCEPT 3", 2, 0, 5}, // modifier field
        {"1 AND 3", 2, 0, 0},           // modifier field
        {"1 @", 3, 120, 0},             // level entry
        {"1 THRU 4 @", 3, 120, 4}       // level entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        OldMiniconsole console(*container, kNodeMac, false, {});
        for (const QString& k : keysOf(c.keys))
            console.press(k);
        ASSERT_EQ(console.state(), c.state);
        console.moveFader(120.7);
        EXPECT_EQ(console.state(), c.state);
        EXPECT_EQ(console.level(), c.level);
        EXPECT_EQ(console.thruEndText().toInt(), c.thruEnd);
    }
    pump(50ms);
    settle();
    EXPECT_TRUE(artDmx(node).empty());
}

TEST_F(LiveDmx, OldConsoleSendsNothingAfterClose) {
    registerNode();
    auto console =
        std::make_unique<OldMiniconsole>(*container, kNodeMac, false, OldMiniconsole::FrameSink{});
    for (const QString& k : keysOf("1 @ 5 GO_BABY_GO"))
        console->press(k);
    console->close(); // the 3 ms start is still pending
    pump(50ms);
    settle();
    EXPECT_TRUE(artDmx(node).empty());
    console.reset();
    // Universe and level entry on the other screens; percent mode.
    OldMiniconsole pct(*container, kNodeMac, true, {});
    for (const QString& k : keysOf("1 @ 5"))
        pct.press(k);
    EXPECT_EQ(pct.level(), 13);
    EXPECT_EQ(pct.levelText(), "5%");
    pct.press("0");
    EXPECT_EQ(pct.level(), 128);
    EXPECT_EQ(pct.levelText(), "50%");
    pct.press("+");
    pct.press("0"); // 510% flashes red, then 0
    EXPECT_TRUE(pct.error());
    pump(110ms);
    EXPECT_FALSE(pct.error());
    EXPECT_EQ(pct.level(), 0);
    pct.press("UNIVERSE");
    for (const QString& k : keysOf("3 2 7 6 7"))
        pct.press(k);
    EXPECT_EQ(pct.universeText(), "32767");
    pct.press("8");
    EXPECT_EQ(pct.universe(), 0);
    pct.press("-");
    EXPECT_EQ(pct.universe(), 32767);
    pct.press("REDRUM");
    EXPECT_EQ(pct.universe(), 0);
}

// The console's last look stands after REDRUM stopped its repeat, for as long as the user
// leaves it: the engine's own values for that universe stay off the node (here its broadcast,
// which reaches the node too) however long it stands, and come back once the console closes.
TEST_F(LiveDmx, OldConsoleKeepsItsUniverseWhileItsLookStandsAndGivesItBackOnClose) {
    registerNode();
    auto output = container->read(dmxOutputProvider);
    auto engineLookSeen = [&](int level) {
        settle();
        bool seen = false;
        for (const QByteArray& d : artDmx(broadcast))
            seen = seen || (kltest::universeOf(d) == 0 && kltest::slotOf(d, 2) == level);
        broadcast.received.clear();
        return seen;
    };
    auto console =
        std::make_unique<OldMiniconsole>(*container, kNodeMac, false, OldMiniconsole::FrameSink{});
    for (const QString& k : keysOf("1 @ FULL GO_BABY_GO"))
        console->press(k);
    pump(100ms);
    console->press("REDRUM");
    ASSERT_FALSE(console->repeating());
    pump(IsolateEngine::kRawStreamHold + 500ms, 5ms);
    output->setValue(DmxSource::manual, 0, 2, 30);
    output->flush();
    pump(IsolateEngine::kRawStreamHold, 5ms);
    EXPECT_FALSE(engineLookSeen(30)) << "the engine wrote over the console's look";
    console.reset(); // the page went
    pump(50ms);
    EXPECT_TRUE(engineLookSeen(30)) << "the closed console kept the universe";
}

// ---- the patch interaction tabs ----

TEST_F(LiveDmx, SliderWritesInBothDisplayModesAndStayAfterClose) {
    auto a = fixture(1, "Par A", 0, 1, {"Red", "Green", "Blue", "Dimmer"});
    auto b = fixture(2, "Par B", 0, 11, {"Red", "Green", "Blue", "Intensity"});
    const FixtureGroup group = groupOf({a, b});
    for (bool percent : {false, true}) {
        SCOPED_TRACE(percent);
        preferences().setValue("percentage-option-prefs", percent);
        auto page = std::make_unique<PatchInteractionState>(*container, group);
        ChannelSlidersTab* tab = page->sliders();
        ASSERT_TRUE(tab);
        EXPECT_TRUE(tab->showShared());
        ASSERT_EQ(tab->sharedChannels().size(), 3); // by name: Dimmer and Intensity are not shared
        tab->moveFixtureChannel(0, 1, 127.5);       // a percent entry of 50
        QByteArray out = lastOutput(0);
        EXPECT_EQ(kltest::slotOf(out, 2), 127);
        EXPECT_EQ(tab->sections()[0].toMap()["channels"].toList()[1].toMap()["levelText"],
                  percent ? "50%" : "127");
        tab->stepFixtureChannel(0, 1, 1);
        EXPECT_DOUBLE_EQ(tab->fixtureValue(0, 1), percent ? 130.05 : 128.5);

        tab->moveSharedChannel(0, 200); // Red on both
        out = lastOutput(0);
        EXPECT_EQ(kltest::slotOf(out, 1), 200);
        EXPECT_EQ(kltest::slotOf(out, 11), 200);
        EXPECT_DOUBLE_EQ(tab->fixtureValue(1, 0), 200);

        tab->fixtureButton(1, 255); // White Out of fixture B only
        out = lastOutput(0);
        for (int c = 11; c <= 14; ++c)
            EXPECT_EQ(kltest::slotOf(out, c), 255);
        EXPECT_EQ(kltest::slotOf(out, 3), 0);
        page.reset(); // leaving the page releases nothing
        EXPECT_EQ(kltest::slotOf(lastOutput(0), 14), 255);
        container->read(dmxOutputProvider)->releaseSource(DmxSource::manual);
        lastOutput(0);
    }
}

// A fader's move reaches the rows of every fader on its address, in both sections, as
// changes of those rows' level alone; the other faders' rows are not touched.
TEST_F(LiveDmx, AFaderMoveChangesOnlyTheRowsOfItsAddress) {
    auto a = fixture(1, "Par A", 0, 1, {"Red", "Green"});
    auto b = fixture(2, "Par B", 0, 1, {"Red", "Green"});
    auto c = fixture(3, "Par C", 1, 1, {"Red", "Green"}); // same address, another universe
    PatchInteractionState page(*container, groupOf({a, b, c}));
    ChannelSlidersTab* tab = page.sliders();
    std::vector<FaderRowsModel*> models;
    for (const QVariantMap& section : tab->sectionsModel()->rows())
        models.push_back(
            qobject_cast<FaderRowsModel*>(section.value("channels").value<QObject*>()));
    ASSERT_EQ(models.size(), 3u);
    struct Told {
        int first, last;
        QList<int> roles;
    };
    std::vector<std::vector<Told>> told(models.size());
    for (std::size_t i = 0; i < models.size(); ++i)
        QObject::connect(
            models[i], &QAbstractItemModel::dataChanged,
            [&told, i](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                told[i].push_back({from.row(), to.row(), roles});
            });
    tab->moveFixtureChannel(1, 0, 40);
    const QVariantList sections = tab->sections();
    for (int fi : {0, 1}) {
        SCOPED_TRACE(fi);
        const auto rows = sections[fi].toMap()["channels"].toList();
        EXPECT_EQ(rows[0].toMap()["levelText"], "40");
        EXPECT_EQ(rows[0].toMap()["level"].toDouble(), 40);
        EXPECT_EQ(rows[0].toMap()["channelName"], "Red");
        EXPECT_EQ(rows[1].toMap()["levelText"], "0");
        ASSERT_EQ(told[std::size_t(fi)].size(), 1u);
        const Told& t = told[std::size_t(fi)][0];
        EXPECT_EQ(t.first, 0);
        EXPECT_EQ(t.last, 0);
        EXPECT_EQ(t.roles.size(), 2); // level and its text
    }
    EXPECT_EQ(sections[2].toMap()["channels"].toList()[0].toMap()["levelText"], "0");
    EXPECT_TRUE(told[2].empty());
    tab->moveFixtureChannel(1, 0, 40); // the same value again: nothing to tell
    EXPECT_EQ(told[0].size(), 1u);
}

TEST_F(LiveDmx, SharedButtonsShowWhatTheyWrite) {
    auto a = fixture(1, "Par A", 0, 1, {"Red", "Green", "Blue", "Strobe"});
    auto b = fixture(2, "Par B", 0, 11, {"Red", "Green", "Blue"});
    PatchInteractionState page(*container, groupOf({a, b}));
    ChannelSlidersTab* tab = page.sliders();
    tab->moveFixtureChannel(0, 3, 90); // Strobe: not shared
    tab->sharedButton(255);
    QByteArray out = lastOutput(0);
    for (int c : {1, 2, 3, 11, 12, 13})
        EXPECT_EQ(kltest::slotOf(out, c), 255) << c;
    EXPECT_EQ(kltest::slotOf(out, 4), 90);
    EXPECT_DOUBLE_EQ(tab->fixtureValue(0, 3), 90); // shows what was written: unchanged
    EXPECT_DOUBLE_EQ(tab->fixtureValue(1, 2), 255);
    tab->sharedButton(0);
    out = lastOutput(0);
    for (int c : {1, 2, 3, 11, 12, 13})
        EXPECT_EQ(kltest::slotOf(out, c), 0) << c;
    EXPECT_EQ(kltest::slotOf(out, 4), 90);
}

TEST_F(LiveDmx, SlidersFollowReaddressing) {
    auto a = fixture(7, "Par", 0, 1, {"Red", "Green"});
    PatchInteractionState page(*container, groupOf({a}));
    page.sliders()->moveFixtureChannel(0, 0, 60);
    FixtureSnapshot row;
    row.localId = 7;
    row.universe = 1;
    row.startingDmxAddress = 10;
    page.setFixtureRows({row});
    EXPECT_EQ(a->activeProfile->channels[0].DMXAddress, 10);
    EXPECT_DOUBLE_EQ(page.sliders()->fixtureValue(0, 0), 60); // the display moved with it
    page.sliders()->moveFixtureChannel(0, 1, 70);
    EXPECT_EQ(kltest::slotOf(lastOutput(1), 11), 70);
}

// Two fixtures of the group on the same addresses: moving one elsewhere leaves the other's
// faders showing their values, also when both move in the same update.
TEST_F(LiveDmx, SlidersOfOverlappingFixturesKeepTheirValuesWhenOneMoves) {
    auto row = [](int id, int start) {
        FixtureSnapshot r;
        r.localId = id;
        r.universe = 0;
        r.startingDmxAddress = start;
        return r;
    };
    for (int otherStart : {1, 20}) {
        SCOPED_TRACE(otherStart);
        auto a = fixture(1, "Par A", 0, 1, {"Red", "Green"});
        auto b = fixture(2, "Par B", 0, 1, {"Red", "Green"});
        PatchInteractionState page(*container, groupOf({a, b}));
        page.sliders()->moveFixtureChannel(1, 0, 40); // shown on both: same address
        page.setFixtureRows({row(1, 10), row(2, otherStart)});
        EXPECT_DOUBLE_EQ(page.sliders()->fixtureValue(0, 0), 40);
        EXPECT_DOUBLE_EQ(page.sliders()->fixtureValue(1, 0), 40);
    }
}

// A fixture patched without a universe gets one while the page is open: its faders show what
// is output there, and a move shows the value it wrote rather than springing back to 0.
TEST_F(LiveDmx, SlidersOfAFixtureThatGainsAUniverseShowWhatTheyWrite) {
    container->read(dmxOutputProvider)->setValue(DmxSource::effects, 1, 2, 33);
    auto a = fixture(7, "Par", 0, 1, {"Red", "Green"});
    a->universe = std::nullopt;
    PatchInteractionState page(*container, groupOf({a}));
    FixtureSnapshot row;
    row.localId = 7;
    row.universe = 1;
    row.startingDmxAddress = 1;
    page.setFixtureRows({row});
    EXPECT_DOUBLE_EQ(page.sliders()->fixtureValue(0, 1), 33);
    page.sliders()->moveFixtureChannel(0, 0, 60);
    EXPECT_DOUBLE_EQ(page.sliders()->fixtureValue(0, 0), 60);
    EXPECT_EQ(kltest::slotOf(lastOutput(1), 1), 60);
}

TEST_F(LiveDmx, PanTiltPadWritesOnlyPanAndTiltAndOpensAtTheFirstFixturesValues) {
    auto head = fixture(1, "Head", 0, 1, {"Pan", "Pan Fine", "Tilt", "Tilt Fine", "Dimmer"});
    auto scan = fixture(2, "Scan", 0, 21, {"Pan", "Tilt"});
    PatchInteractionState page(*container, groupOf({head, scan}));
    EXPECT_TRUE(page.hasPanChannel());
    // What is on stage before the tab opens: the head at 200/100 with its fine bytes, the
    // scan elsewhere.
    const std::tuple<int, int, int> before[] = {{0, 0, 200}, {0, 1, 77}, {0, 2, 100},
                                                {0, 3, 66},  {1, 0, 10}, {1, 1, 20}};
    for (const auto& [fixtureIndex, channel, value] : before)
        page.sliders()->moveFixtureChannel(fixtureIndex, channel, value);
    page.setTab(2);
    PanTiltTab* tab = page.panTilt();
    ASSERT_TRUE(tab && tab->padOffered());
    tab->open(); // every fixture takes the first fixture's pan and tilt, as read
    QByteArray out = lastOutput(0);
    EXPECT_EQ(nonZero(out),
              (std::map<int, int>{{1, 200}, {2, 77}, {3, 100}, {4, 66}, {21, 200}, {22, 100}}));
    EXPECT_EQ(tab->dotText(), "(100,200)");
    EXPECT_DOUBLE_EQ(tab->dotX(), 1 - 200 / 127.0);
    EXPECT_DOUBLE_EQ(tab->dotY(), 1 - 100 / 127.0);

    tab->touch(250 + 230 * 0.3, 250 - 210 * 0.6, 1000); // h 0.3, w -0.6
    const int pan = padCoarseValue(0.3), tilt = padCoarseValue(-0.6);
    out = lastOutput(0);
    EXPECT_EQ(nonZero(out),
              (std::map<int, int>{{1, pan}, {2, 77}, {3, tilt}, {4, 66}, {21, pan}, {22, tilt}}));
    EXPECT_EQ(tab->dotText(), QStringLiteral("(%1,%2)").arg(tilt).arg(pan));
    tab->reset();
    EXPECT_EQ(tab->dotText(), "(128,128)");
    EXPECT_EQ(kltest::slotOf(lastOutput(0), 21), 128);

    // Nothing output for the first fixture's universe: 0 and 0, written.
    auto lone = fixture(3, "Lone", 3, 1, {"Pan", "Tilt"});
    PatchInteractionState fresh(*container, groupOf({lone}));
    fresh.setTab(2);
    fresh.panTilt()->open();
    EXPECT_EQ(fresh.panTilt()->dotText(), "(0,0)");

    // Pan without tilt: no pad.
    PatchInteractionState panOnly(*container, groupOf({fixture(3, "P", 0, 40, {"Pan"})}));
    panOnly.setTab(2);
    EXPECT_TRUE(panOnly.hasPanChannel());
    EXPECT_FALSE(panOnly.panTilt()->padOffered());
}

TEST_F(LiveDmx, ColourTabDrivesEachFixturesOwnLayout) {
    auto rgbw = fixture(1, "W", 0, 1, {"Dimmer", "Red", "Green", "Blue", "White"});
    auto rgb = fixture(2, "C", 0, 11, {"Red", "Green", "Blue"});
    PatchInteractionState page(*container, groupOf({rgbw, rgb}));
    page.setTab(1);
    ColourTab* tab = page.colour();
    ASSERT_TRUE(tab->wheelOffered());
    EXPECT_TRUE(tab->hasDimmer());
    tab->open(); // nothing output: dimmer 128, colour (31, 140, 249)
    QByteArray out = lastOutput(0);
    EXPECT_EQ(kltest::slotOf(out, 1), 128);
    EXPECT_EQ(kltest::slotOf(out, 12), 140);
    EXPECT_EQ(tab->picker()->hexText(), "#1F8CF9");
    tab->picker()->tapSwatch(1); // (255, 128, 0)
    out = lastOutput(0);
    EXPECT_EQ(kltest::slotOf(out, 2), 255);
    EXPECT_EQ(kltest::slotOf(out, 3), 128);
    EXPECT_EQ(kltest::slotOf(out, 11), 255);
    EXPECT_EQ(kltest::slotOf(out, 12), 128);
    EXPECT_EQ(tab->picker()->hexText(), "#FF8000");
    tab->moveDimmer(200.7);
    EXPECT_EQ(kltest::slotOf(lastOutput(0), 1), 200);

    // A dimmer-only group gets the explanation, and its intensity still rises to 128.
    PatchInteractionState dim(*container, groupOf({fixture(3, "D", 2, 1, {"Dimmer"})}));
    EXPECT_FALSE(dim.hasRedChannel());
    dim.setTab(1);
    EXPECT_FALSE(dim.colour()->wheelOffered());
    dim.colour()->open();
    EXPECT_EQ(kltest::slotOf(lastOutput(2), 1), 128);
}

// A swatch sets lightness, saturation and hue in turn; from yellow at lightness 0 the first
// step alone is full yellow. Every frame on the wire must show black or the new red.
TEST_F(LiveDmx, ASwatchSendsOnlyTheFinishedColour) {
    auto par = fixture(1, "Par", 0, 1, {"Red", "Green", "Blue"});
    PatchInteractionState page(*container, groupOf({par}));
    page.setTab(1);
    ColourTab* tab = page.colour();
    tab->open();
    tab->picker()->setHue(60);
    tab->picker()->setLightness(0);
    EXPECT_EQ(nonZero(lastOutput(0)), (std::map<int, int>{}));
    broadcast.received.clear();
    int calls = 0;
    auto report = tab->picker()->onChanged;
    tab->picker()->onChanged = [&](double h, double s, double l) {
        ++calls;
        report(h, s, l);
    };
    tab->picker()->tapSwatch(0); // red
    EXPECT_EQ(calls, 3);         // the picker still reports each step
    EXPECT_EQ(nonZero(lastOutput(0)), (std::map<int, int>{{1, 255}}));
    int frames = 0;
    for (const QByteArray& d : artDmx(broadcast)) {
        if (kltest::universeOf(d) != 0) continue;
        ++frames;
        EXPECT_EQ(kltest::slotOf(d, 2), 0) << "a frame with green in it";
    }
    EXPECT_GT(frames, 0);
}

TEST_F(LiveDmx, LegacyPlaybackCheckAsksOncePerBoundPlayingNode) {
    std::vector<QString> asked;
    StoreHelperHooks hooks;
    hooks.legacyShowPlayerState = [](const QString& mac) -> std::optional<LegacyShowPlayerState> {
        if (mac == QLatin1String("0A:1B:2C:3D:4E:5F")) return LegacyShowPlayerState{2, 0, {}};
        return std::nullopt;
    };
    hooks.showActionDialog = [&](const ActionDialogRequest& r) { asked.push_back(r.title); };
    const StoreHelperHooks saved = StoreHelpers::setHooks(hooks);
    auto a = fixture(1, "A", 0, 1, {"Red"});
    auto b = fixture(2, "B", 0, 2, {"Red"});
    auto c = fixture(3, "C", 0, 3, {"Red"}); // bound to no node
    a->deviceMac = b->deviceMac = kNodeMac;
    PatchInteractionState page(*container, groupOf({a, b, c}));
    page.checkLegacyPlayback();
    EXPECT_EQ(asked, (std::vector<QString>{"The Show Goes On!"}));
    StoreHelpers::setHooks(saved);
}
