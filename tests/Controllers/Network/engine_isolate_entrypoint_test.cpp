#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_poll_packet.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <variant>

#include "Controllers/Network/network_test_support.h"

using namespace kl;
using kltest::FakeNode;
using namespace std::chrono_literals;

namespace {

EngineStartParams loopbackParams(int ticks = 40) {
    EngineStartParams p;
    p.flushIntervalMs = 25;
    p.fullRefreshTicks = ticks;
    p.broadcastAddress = QStringLiteral("127.0.0.3");
    p.pollDatagram = ArtnetPollPacket().udpPacket();
    p.bindAddress = QStringLiteral("127.0.0.1");
    p.port = kltest::kTestPort;
    return p;
}

// A merge buffer as the UI thread keeps it, whose follower's calls a test hands the worker.
struct UiSide {
    struct Quiet final : DmxSink {
        void setValue(int, int, int) override {}
        void flush() override {}
        void blackout(int) override {}
        void blackoutAll() override {}
    } sink;
    DmxMergeBuffer buffer{sink};
    EngineMergeWriter calls;
    explicit UiSide(VirtualClock& clock) {
        buffer.setFollower(&calls);
        buffer.now = [&clock] { return clock.monotonic(); };
    }
};

// The worker driven directly on the test thread, on virtual time.
class WorkerTest : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    std::vector<EngineMessage> events;
    std::unique_ptr<IsolateEngine> engine;

    void SetUp() override {
        engine = std::make_unique<IsolateEngine>([this](EngineMessage m) { events.push_back(m); },
                                                 clockPtr());
    }
    void start(int ticks = 40) {
        engine->handle(EngineMessages::start(loopbackParams(ticks)));
        ASSERT_TRUE(engine->running());
    }
    void route(const QList<EngineRouteEntry>& e) {
        engine->handle(EngineMessages::updateRoutes(e));
    }
    void set(int u, int ch, int v) { engine->handle(EngineMessages::setChannel(u, ch, v)); }
    std::vector<EngineMessage> eventsOf(EngineEvent e) const {
        std::vector<EngineMessage> out;
        for (const auto& m : events)
            if (EngineMessages::typeOf(m) == static_cast<int>(e)) out.push_back(m);
        return out;
    }
};

} // namespace

TEST(ArtDmxBuild, LayoutAndUniverseBytes) {
    struct Case {
        int universe, lo, hi;
    };
    for (auto c : {Case{0x1234, 0x34, 0x12}, Case{0x8001, 0x01, 0x00}, Case{3, 3, 0}}) {
        const auto d = buildArtDmxPacket(c.universe, QByteArray(600, char(9)), 17);
        ASSERT_EQ(d.size(), 530);
        EXPECT_EQ(d.left(8), QByteArray("Art-Net\0", 8));
        EXPECT_EQ(static_cast<unsigned char>(d[8]), 0x00);
        EXPECT_EQ(static_cast<unsigned char>(d[9]), 0x50);
        EXPECT_EQ(static_cast<unsigned char>(d[11]), 0x0E);
        EXPECT_EQ(d[12], 17);
        EXPECT_EQ(static_cast<unsigned char>(d[14]), c.lo);
        EXPECT_EQ(static_cast<unsigned char>(d[15]), c.hi);
        EXPECT_EQ(d[16], 0x02);
        EXPECT_EQ(d[17], 0x00);
        EXPECT_EQ(d[529], 9);
    }
}

TEST_F(WorkerTest, FirstArtDmxWithinOneTickOfAChange) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    start();
    route({{3, "AA:00:00:00:00:01", 0, "127.0.0.2"}});
    set(3, 10, 200);
    vc->advance(std::chrono::milliseconds(25)); // the flush timer's first tick
    ASSERT_TRUE(a.waitFor(1));
    const auto d = a.data(0);
    EXPECT_EQ(d.size(), 530);
    EXPECT_EQ(kltest::seqOf(d), 1);
    EXPECT_EQ(kltest::universeOf(d), 3);
    EXPECT_EQ(kltest::slotOf(d, 10), 200);
    // Writing the same value again marks nothing.
    set(3, 10, 200);
    engine->tick();
    EXPECT_EQ(a.settle(), 1u);
}

TEST_F(WorkerTest, SequenceWrapsFrom255To1PerDestination) {
    FakeNode a("127.0.0.2"), b("127.0.0.4");
    start();
    route({{3, "AA", 0, "127.0.0.2"}, {3, "BB", 0, "127.0.0.4"}});
    for (int i = 1; i <= 256; ++i) {
        set(3, 1, i % 2);
        engine->tick();
        if (i % 32 == 0) {
            ASSERT_TRUE(a.waitFor(i));
        }
    }
    ASSERT_TRUE(a.waitFor(256));
    ASSERT_TRUE(b.waitFor(256));
    EXPECT_EQ(kltest::seqOf(a.data(0)), 1);
    EXPECT_EQ(kltest::seqOf(a.data(254)), 255);
    EXPECT_EQ(kltest::seqOf(a.data(255)), 1);
    EXPECT_EQ(kltest::seqOf(b.data(255)), 1);
    for (const auto& d : a.received)
        EXPECT_NE(kltest::seqOf(d.data()), 0);
}

// A universe with one destination goes out from its own header and slots in one piece, with
// the sequence written there; one with two takes the batch's copies. Either way every byte is
// what the packet codec builds, across changes between one and two destinations.
TEST_F(WorkerTest, DatagramsMatchTheCodecWithOneOrTwoDestinations) {
    FakeNode a("127.0.0.2"), b("127.0.0.4");
    start(0);
    QByteArray dmx(512, 0);
    std::vector<QByteArray> toA, toB;
    const auto step = [&](int value, bool alsoB) {
        set(7, 1, value);
        set(7, 512, 255 - value);
        dmx[0] = char(value);
        dmx[511] = char(255 - value);
        engine->tick();
        toA.push_back(buildArtDmxPacket(7, dmx, int(toA.size()) + 1));
        if (alsoB) toB.push_back(buildArtDmxPacket(7, dmx, int(toB.size()) + 1));
    };
    route({{7, "AA", 0, "127.0.0.2"}});
    for (int v = 1; v <= 3; ++v)
        step(v, false);
    route({{7, "AA", 0, "127.0.0.2"}, {7, "BB", 0, "127.0.0.4"}});
    step(4, true);
    step(5, true);
    route({{7, "AA", 0, "127.0.0.2"}});
    step(6, false);
    ASSERT_TRUE(a.waitFor(toA.size()));
    ASSERT_TRUE(b.waitFor(toB.size()));
    ASSERT_EQ(a.settle(), toA.size());
    ASSERT_EQ(b.settle(), toB.size());
    for (std::size_t i = 0; i < toA.size(); ++i)
        EXPECT_EQ(a.data(i), toA[i]) << "datagram " << i << " to a";
    for (std::size_t i = 0; i < toB.size(); ++i)
        EXPECT_EQ(b.data(i), toB[i]) << "datagram " << i << " to b";
}

// Runs of datagrams to one address leave together (longer runs than one message holds, runs
// cut by another address, a universe with two destinations among them): each node receives
// every datagram whole, as the codec builds it, in the order of the flush.
TEST_F(WorkerTest, RunsToOneAddressArriveWholeAndInOrder) {
    FakeNode a("127.0.0.2"), b("127.0.0.4");
    start(0);
    QList<EngineRouteEntry> routes;
    std::vector<int> toA, toB;
    const auto to = [&](int u, const char* key, const char* ip, std::vector<int>& list) {
        routes.push_back({u, key, 0, ip});
        list.push_back(u);
    };
    for (int u = 0; u < 66; ++u)
        to(u, "AA", "127.0.0.2", toA);
    for (int u = 66; u < 70; ++u)
        to(u, "BB", "127.0.0.4", toB);
    for (int u = 70; u < 73; ++u) {
        to(u, "AA", "127.0.0.2", toA);
        if (u == 71) to(u, "BB", "127.0.0.4", toB);
    }
    route(routes);
    for (int u = 0; u < 73; ++u) {
        set(u, 1, u + 1);
        set(u, 512, 200 - u);
    }
    engine->tick();
    const auto expected = [](int u) {
        QByteArray dmx(512, 0);
        dmx[0] = char(u + 1);
        dmx[511] = char(200 - u);
        return buildArtDmxPacket(u, dmx, 1);
    };
    for (auto [node, list] : {std::pair{&a, &toA}, std::pair{&b, &toB}}) {
        ASSERT_TRUE(node->waitFor(list->size()));
        ASSERT_EQ(node->settle(), list->size());
        for (std::size_t i = 0; i < list->size(); ++i)
            EXPECT_EQ(node->data(i), expected((*list)[i])) << "datagram " << i;
    }
    EXPECT_EQ(engine->stats().succeeded, qint64(toA.size() + toB.size()));
}

TEST_F(WorkerTest, TwoPortsOfOneNodeShareOneCounter) {
    FakeNode a("127.0.0.2");
    start();
    route({{5, "AA", 0, "127.0.0.2"}, {5, "AA", 1, "127.0.0.2"}});
    set(5, 1, 1);
    engine->tick();
    ASSERT_TRUE(a.waitFor(2));
    EXPECT_EQ(kltest::seqOf(a.data(0)), 1);
    EXPECT_EQ(kltest::seqOf(a.data(1)), 2);
    EXPECT_EQ(a.data(0).mid(13), a.data(1).mid(13));
}

TEST_F(WorkerTest, OneFullRefreshAfterConfiguredTicksThenAKeepAliveEveryFourSeconds) {
    FakeNode a("127.0.0.2");
    start(5);
    route({{1, "AA", 0, "127.0.0.2"}});
    set(1, 1, 10);
    set(2, 1, 20); // unrouted, goes to the broadcast address
    engine->tick();
    ASSERT_TRUE(a.waitFor(1));
    for (int i = 0; i < 3; ++i)
        engine->tick();
    EXPECT_EQ(a.settle(), 1u);
    engine->tick(); // the 4th quiet flush: counter reaches 5
    ASSERT_TRUE(a.waitFor(2));
    EXPECT_EQ(kltest::slotOf(a.data(1), 1), 10);
    // Then quiet until 4 s (160 flushes of 25 ms) after the refresh, and so on.
    for (int i = 0; i < 159; ++i)
        engine->tick();
    EXPECT_EQ(a.settle(), 2u);
    engine->tick();
    ASSERT_TRUE(a.waitFor(3));
    EXPECT_EQ(kltest::slotOf(a.data(2), 1), 10);
    for (int i = 0; i < 160; ++i)
        engine->tick();
    ASSERT_TRUE(a.waitFor(4));
    // A change starts the quiet period afresh: its own send, then the refresh 4 flushes later.
    set(1, 1, 11);
    engine->tick();
    ASSERT_TRUE(a.waitFor(5));
    for (int i = 0; i < 4; ++i)
        engine->tick();
    ASSERT_TRUE(a.waitFor(6));
    EXPECT_EQ(kltest::slotOf(a.data(5), 1), 11);
    for (int i = 0; i < 100; ++i)
        engine->tick();
    EXPECT_EQ(a.settle(), 6u);
}

TEST_F(WorkerTest, FullRefreshOffWithZeroTicks) {
    FakeNode a("127.0.0.2");
    start(0);
    route({{1, "AA", 0, "127.0.0.2"}});
    set(1, 1, 10);
    for (int i = 0; i < 100; ++i)
        engine->tick();
    EXPECT_EQ(a.settle(), 1u);
}

TEST_F(WorkerTest, UnicastToRoutesAndBroadcastFallback) {
    FakeNode a("127.0.0.2"), bcast("127.0.0.3");
    auto params = loopbackParams(0);
    params.sentBuffers = std::make_shared<EngineSentBuffers>();
    engine->handle(EngineMessages::start(params));
    ASSERT_TRUE(engine->running());
    route({{1, "AA", 0, "127.0.0.2"}});
    set(1, 1, 1);
    set(2, 1, 2);
    engine->tick();
    ASSERT_TRUE(a.waitFor(1));
    ASSERT_TRUE(bcast.waitFor(1));
    EXPECT_EQ(kltest::universeOf(a.data(0)), 1);
    EXPECT_EQ(kltest::universeOf(bcast.data(0)), 2);
    EXPECT_EQ(a.settle(), 1u); // the routed universe is not broadcast

    engine->handle(EngineMessages::setBroadcastFallback(false));
    set(2, 1, 3);
    engine->tick();
    EXPECT_EQ(bcast.settle(), 1u);
    // Not sent anywhere, yet the value is the universe's as the store tells it.
    ASSERT_TRUE(params.sentBuffers->read(2));
    EXPECT_EQ(static_cast<unsigned char>(params.sentBuffers->read(2)->at(0)), 3);
}

// A still stage reaches a node that starts listening to a universe (it appeared, or was moved
// to it, or to another address) without waiting for the next change; a repeated route list
// sends nothing more.
TEST_F(WorkerTest, AUniverseGoesOutToADestinationItGains) {
    FakeNode a("127.0.0.2"), b("127.0.0.4"), bcast("127.0.0.3");
    start(0);
    set(3, 10, 200);
    engine->tick();
    ASSERT_TRUE(bcast.waitFor(1)); // no node yet: the broadcast fallback
    route({{3, "AA", 0, "127.0.0.2"}});
    engine->tick();
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::universeOf(a.data(0)), 3);
    EXPECT_EQ(kltest::slotOf(a.data(0), 10), 200);
    route({{3, "AA", 0, "127.0.0.2"}}); // the node's next reply, unchanged
    engine->tick();
    EXPECT_EQ(a.settle(), 1u);
    route({{3, "AA", 0, "127.0.0.4"}}); // the node took another address
    engine->tick();
    ASSERT_TRUE(b.waitFor(1));
    EXPECT_EQ(kltest::slotOf(b.data(0), 10), 200);
    EXPECT_EQ(a.settle(), 1u);
    EXPECT_EQ(bcast.settle(), 1u);
    // A route for a universe nobody wrote creates nothing to send.
    route({{3, "AA", 0, "127.0.0.4"}, {9, "AA", 1, "127.0.0.4"}});
    engine->tick();
    EXPECT_EQ(b.settle(), 1u);
}

TEST_F(WorkerTest, BlackoutRules) {
    FakeNode a("127.0.0.2");
    start(0);
    engine->handle(EngineMessages::blackout(9));
    EXPECT_FALSE(engine->buffer(9));
    route({{7, "AA", 0, "127.0.0.2"}});
    engine->handle(EngineMessages::blackoutAll());
    ASSERT_TRUE(engine->buffer(7));
    engine->tick();
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::universeOf(a.data(0)), 7);
}

TEST_F(WorkerTest, FlushBeforeStartIsSkippedAndKeptForTheFirstFlush) {
    FakeNode a("127.0.0.2");
    route({{1, "AA", 0, "127.0.0.2"}});
    set(1, 4, 44);
    engine->tick();
    EXPECT_EQ(engine->stats().skipped, 1);
    EXPECT_EQ(engine->dirtyUniverses(), std::vector<int>{1});
    start(); // a start with dirty universes flushes at once
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 4), 44);
    ASSERT_FALSE(eventsOf(EngineEvent::started).empty());
}

TEST_F(WorkerTest, OnlyArtnetDatagramsReachTheUiSide) {
    FakeNode a("127.0.0.2");
    start();
    a.send(QByteArray("Art-Ne", 7), "127.0.0.1");            // 7 bytes
    a.send(QByteArray("Art-NetX\x00\x21", 10), "127.0.0.1"); // eighth byte not 0
    a.send(QByteArray("Art-Net\0\x00\x21", 10), "127.0.0.1");
    ASSERT_TRUE(kltest::waitFor([&] { return !eventsOf(EngineEvent::datagram).empty(); }));
    kltest::waitFor([] { return false; }, 50);
    auto dgrams = eventsOf(EngineEvent::datagram);
    ASSERT_EQ(dgrams.size(), 1u);
    auto d = EngineMessages::decodeDatagram(dgrams[0]);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->address, "127.0.0.2");
    EXPECT_EQ(d->port, kltest::kTestPort);
    EXPECT_EQ(d->bytes.size(), 10);
}

TEST_F(WorkerTest, PollTickBroadcastsAndReportsStats) {
    FakeNode bcast("127.0.0.3");
    start();
    vc->advance(std::chrono::seconds(5));
    ASSERT_TRUE(bcast.waitFor(1));
    EXPECT_EQ(bcast.data(0), ArtnetPollPacket().udpPacket());
    auto stats = eventsOf(EngineEvent::stats);
    ASSERT_EQ(stats.size(), 1u);
    auto s = EngineMessages::decodeStats(stats[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->attempted, 1);
    EXPECT_EQ(s->succeeded, 1);
    EXPECT_EQ(s->lastError, "none");
    EXPECT_EQ(eventsOf(EngineEvent::pollTick).size(), 1u);
}

TEST_F(WorkerTest, RawSendsNeedRunningAndADestination) {
    FakeNode a("127.0.0.2");
    engine->handle(EngineMessages::sendRaw("Art-Net\0x", "127.0.0.2"));
    EXPECT_EQ(engine->stats().skipped, 1);
    start();
    engine->handle(EngineMessages::sendBurst(3, QByteArray("Art-Net\0burst", 13), "127.0.0.2"));
    ASSERT_TRUE(a.waitFor(3));
    engine->handle(EngineMessages::sendRaw("x", std::nullopt)); // no destination: dropped
    EXPECT_EQ(engine->stats().skipped, 2);
    EXPECT_EQ(a.settle(), 3u);
}

// Each raw send goes where its own message says, whichever address the one before named.
TEST_F(WorkerTest, RawSendsToNodesInTurnReachEachNode) {
    FakeNode a("127.0.0.2"), b("127.0.0.3");
    ASSERT_TRUE(a.bound && b.bound);
    start();
    for (const char* to : {"127.0.0.2", "127.0.0.3", "127.0.0.2", "not-an-address", "127.0.0.3"})
        engine->handle(EngineMessages::sendRaw(QByteArray("Art-Net\0to", 10), QString(to)));
    ASSERT_TRUE(a.waitFor(2));
    ASSERT_TRUE(b.waitFor(2));
    EXPECT_EQ(a.settle(), 2u);
    EXPECT_EQ(b.settle(), 2u);
    EXPECT_EQ(engine->stats().failed, 1);
}

TEST_F(WorkerTest, SendErrorsAreReportedAtMostOncePer5s) {
    start();
    for (int i = 0; i < 10; ++i)
        engine->handle(EngineMessages::sendRaw("x", QStringLiteral("not-an-address")));
    EXPECT_EQ(engine->stats().failed, 10);
    EXPECT_EQ(engine->stats().errnoValue, -1);
    EXPECT_EQ(eventsOf(EngineEvent::error).size(), 1u);
    EXPECT_TRUE(
        EngineMessages::decodeError(eventsOf(EngineEvent::error)[0])->startsWith("SendFailed: "));
    vc->advance(std::chrono::milliseconds(5001));
    engine->handle(EngineMessages::sendRaw("x", QStringLiteral("bad")));
    EXPECT_EQ(eventsOf(EngineEvent::error).size(), 2u);
}

TEST_F(WorkerTest, BindFailureReportsErrorAndDiagnosticAndCanRetry) {
    auto holder = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(holder->bind(QHostAddress("127.0.0.1"), kltest::kTestPort,
                             QAbstractSocket::DontShareAddress));
    engine->handle(EngineMessages::start(loopbackParams()));
    EXPECT_FALSE(engine->running());
    EXPECT_FALSE(engine->starting());
    ASSERT_EQ(eventsOf(EngineEvent::error).size(), 1u);
    auto diag = EngineMessages::decodeDiagnostic(eventsOf(EngineEvent::diagnostic).at(0));
    ASSERT_TRUE(diag);
    EXPECT_TRUE(diag->startsWith("BIND DIAGNOSTIC | bind(6454) THREW SocketException: "));
    EXPECT_TRUE(diag->contains("probe bind(0) SUCCEEDED on port "));
    EXPECT_TRUE(
        diag->endsWith("port 6454 held (likely our own teardown not releasing the socket)"));
    holder.reset();
    start();
    // Stop, then a new start binds again; a start while running is ignored.
    engine->handle(EngineMessages::start(loopbackParams()));
    engine->handle(EngineMessages::stop());
    EXPECT_FALSE(engine->running());
    start();
}

TEST_F(WorkerTest, DisposeEndsTheWorker) {
    bool ended = false;
    engine->onEnded = [&] { ended = true; };
    start();
    set(1, 1, 1);
    engine->handle(EngineMessages::disposeEngine());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(engine->buffer(1));
    set(1, 1, 1); // ignored after the end
    EXPECT_FALSE(engine->buffer(1));
}

TEST_F(WorkerTest, MalformedCommandsAreIgnored) {
    engine->handle({});
    engine->handle({QStringLiteral("x")});
    engine->handle({1, QStringLiteral("u"), 1, 1});
    engine->handle({1, 1, 600, 1});
    engine->handle({5, 7});
    engine->handle({99});
    EXPECT_FALSE(engine->buffer(1));
}

// A write that asks for its flush goes out at once, without a timer tick; with a store of sent
// values (as the controller gives every worker) the flush fills the store.
TEST_F(WorkerTest, AWriteWithItsFlushGoesOutAtOnceIntoTheSentStore) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    auto params = loopbackParams();
    params.sentBuffers = std::make_shared<EngineSentBuffers>();
    engine->handle(EngineMessages::start(params));
    ASSERT_TRUE(engine->running());
    route({{3, "AA:00:00:00:00:01", 0, "127.0.0.2"}, {4, "AA:00:00:00:00:01", 0, "127.0.0.2"}});
    engine->handle(EngineMessages::setChannel(3, 10, 200, true));
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 10), 200);
    EXPECT_EQ(engine->stats().succeeded, 1);
    ASSERT_TRUE(params.sentBuffers->read(3));
    EXPECT_EQ(static_cast<unsigned char>(params.sentBuffers->read(3)->at(9)), 200);
    EXPECT_FALSE(params.sentBuffers->read(4)); // never written, never sent

    // Without the flag the value waits for the flush; a flag of another type is no flag.
    engine->handle(EngineMessages::setChannel(4, 1, 7));
    engine->handle(EngineMessage{1, 4, 2, 8, QStringLiteral("yes")});
    EXPECT_EQ(a.settle(), 1u);
    EXPECT_EQ(engine->dirtyUniverses(), std::vector<int>{4});
    engine->tick();
    ASSERT_TRUE(a.waitFor(2));
    EXPECT_EQ(kltest::universeOf(a.data(1)), 4);
    EXPECT_EQ(kltest::slotOf(a.data(1), 2), 8);
    EXPECT_EQ(static_cast<unsigned char>(params.sentBuffers->read(4)->at(0)), 7);
}

// After every flush the store of sent values holds exactly what that flush sent, whichever
// way the values were written, also once the store was cleared or the worker restarted with a
// fresh one (the worker copies into it only what changed since it last stored a universe).
TEST_F(WorkerTest, TheSentStoreHoldsWhatEachFlushSent) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    auto params = loopbackParams(0);
    params.sentBuffers = std::make_shared<EngineSentBuffers>();
    engine->handle(EngineMessages::start(params));
    ASSERT_TRUE(engine->running());
    route({{1, "AA", 0, "127.0.0.2"}, {2, "AA", 0, "127.0.0.2"}});
    std::mt19937 random(7);
    const auto slot = [&] { return int(random() % 512) + 1; };
    const auto value = [&] { return int(random() % 256); };
    std::size_t received = 0;
    for (int step = 0; step < 80; ++step) {
        const int u = 1 + int(random() % 2);
        switch (step % 8) {
        case 0:
        case 1:
            set(u, slot(), value());
            break;
        case 2: {
            EngineWriteBatch b;
            b.universes = {{1, false, {}}, {2, step % 16 == 2, {}}};
            for (auto& w : b.universes)
                for (int i = 0; i < 5; ++i)
                    w.changes.emplace_back(slot(), value());
            engine->handle(EngineMessages::writeBatch(b));
            break;
        }
        case 3: {
            QByteArray data(int(random() % 512) + 1, Qt::Uninitialized);
            for (auto& c : data)
                c = char(value());
            engine->handle(EngineMessages::setUniverse(u, data));
            break;
        }
        case 4:
            engine->handle(EngineMessages::blackout(u));
            break;
        case 5:
            params.sentBuffers->clear(); // forgets both; the next flush stores what it sends
            set(u, slot(), value());
            break;
        case 6:
            if (step % 16 == 6) engine->handle(EngineMessages::blackoutAll());
            break;
        case 7:
            if (step % 32 == 7) {
                engine->handle(EngineMessages::stop());
                params.sentBuffers = std::make_shared<EngineSentBuffers>();
                engine->handle(EngineMessages::start(params));
                ASSERT_TRUE(engine->running());
            }
            set(u, slot(), value());
            break;
        }
        const auto sentBefore = engine->stats().succeeded;
        engine->tick();
        const std::size_t first = received;
        received += std::size_t(engine->stats().succeeded - sentBefore);
        ASSERT_TRUE(a.waitFor(received)) << "step " << step;
        for (int n : {1, 2}) {
            // The last datagram of universe n is what the store holds for it; one of this
            // flush is there even when the store was cleared before it.
            for (auto i = qsizetype(received) - 1; i >= 0; --i) {
                const auto d = a.data(std::size_t(i));
                if (kltest::universeOf(d) != n) continue;
                const auto stored = params.sentBuffers->read(n);
                if (std::size_t(i) >= first) {
                    ASSERT_TRUE(stored) << "step " << step;
                }
                if (!stored) break; // cleared, and not sent since
                EXPECT_EQ(*stored, d.mid(18)) << "step " << step << " universe " << n;
                EXPECT_EQ(*stored, *engine->buffer(n)) << "step " << step << " universe " << n;
                break;
            }
        }
    }
}

TEST_F(WorkerTest, ANodesRoutesReplaceOnlyItsOwn) {
    FakeNode a("127.0.0.2"), b("127.0.0.4"), a2("127.0.0.5");
    start(0);
    set(3, 1, 10);
    set(4, 1, 20);
    engine->handle(EngineMessages::updateNodeRoutes(
        "AA", {{3, "AA", 0, "127.0.0.2"}, {4, "AA", 1, "127.0.0.2"}}));
    engine->handle(EngineMessages::updateNodeRoutes("BB", {{3, "BB", 0, "127.0.0.4"}}));
    engine->tick();
    ASSERT_TRUE(a.waitFor(2));
    ASSERT_TRUE(b.waitFor(1));
    using R = std::vector<std::pair<QString, quint32>>;
    EXPECT_EQ(engine->routesOf(3), (R{{"AA", 0x7F000002}, {"BB", 0x7F000004}}));
    // AA drops universe 4 and moves: BB keeps its route, and only what AA gained goes out.
    engine->handle(EngineMessages::updateNodeRoutes("AA", {{3, "AA", 0, "127.0.0.5"}}));
    EXPECT_EQ(engine->routesOf(3), (R{{"BB", 0x7F000004}, {"AA", 0x7F000005}}));
    EXPECT_TRUE(engine->routesOf(4).empty());
    EXPECT_EQ(engine->dirtyUniverses(), std::vector<int>{3});
    engine->tick();
    ASSERT_TRUE(a2.waitFor(1));
    EXPECT_EQ(kltest::universeOf(a2.data(0)), 3);
    // The same routes again change nothing; none drops the node.
    engine->handle(EngineMessages::updateNodeRoutes("AA", {{3, "AA", 0, "127.0.0.5"}}));
    EXPECT_TRUE(engine->dirtyUniverses().empty());
    engine->handle(EngineMessages::updateNodeRoutes("AA", {}));
    EXPECT_EQ(engine->routesOf(3), (R{{"BB", 0x7F000004}}));
    // A node that went leaves nothing: its counters, and a universe only it routed.
    engine->handle(EngineMessages::updateNodeRoutes("CC", {{900, "CC", 0, "127.0.0.6"}}));
    engine->handle(EngineMessages::updateNodeRoutes("CC", {}));
    EXPECT_EQ(engine->sequence(3, "AA"), 0);
    EXPECT_EQ(engine->sequence(3, "BB"), 2); // kept: it sent both flushes
    EXPECT_TRUE(engine->routesOf(900).empty());
    EXPECT_FALSE(engine->buffer(900));
    // A message whose entries name another node is dropped whole.
    engine->handle(EngineMessage{
        int(EngineCommand::updateNodeRoutes), QStringLiteral("AA"),
        QVariantList{QVariantList{5, QStringLiteral("BB"), 0, QStringLiteral("127.0.0.4")}}});
    EXPECT_TRUE(engine->routesOf(5).empty());
}

// The UI side uses neither DMX input nor polls (its own come back too): they stay here.
TEST_F(WorkerTest, DmxInputAndPollsAreNotForwarded) {
    FakeNode a("127.0.0.2");
    start();
    auto packet = [](int opcode, int size) {
        QByteArray d(size, 0);
        std::memcpy(d.data(), "Art-Net", 8);
        d[8] = char(opcode & 0xFF);
        d[9] = char(opcode >> 8);
        return d;
    };
    for (int op : {0x5000, 0x5100, 0x5200, 0x2000})
        a.send(packet(op, op == 0x5000 ? 530 : 22), "127.0.0.1");
    a.send(packet(0x8300, 40), "127.0.0.1"); // ArtRdm: forwarded
    ASSERT_TRUE(kltest::waitFor([&] { return !eventsOf(EngineEvent::datagram).empty(); }));
    kltest::waitFor([&] { return engine->inputIgnored() == 4; }, 500);
    const auto d = eventsOf(EngineEvent::datagram);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(artnetGetOpCode(EngineMessages::decodeDatagram(d[0])->bytes), 0x8300);
    EXPECT_EQ(engine->inputIgnored(), 4);
}

// A thousand nodes answer one poll at once: the socket holds the whole burst until the worker
// reads it, and each reply goes on under its node's key (a node's newer reply replaces its
// waiting one; other datagrams have none).
TEST_F(WorkerTest, ABurstOfAThousandRepliesIsReadWholeUnderTheNodesKeys) {
    std::vector<std::string> keys;
    int unkeyed = 0;
    engine->setForward([&](const std::string* key, EngineMessage) {
        if (key)
            keys.push_back(*key);
        else
            ++unkeyed;
        return true;
    });
    FakeNode a("127.0.0.2");
    start();
    auto reply = [](int n, int bindIndex, int status2 = 0x0D) {
        kltest::ReplyFields f;
        f.mac = {0x0A, 0, 0, 0, quint8(n >> 8), quint8(n & 0xFF)};
        f.bindIndex = bindIndex;
        f.status2 = status2;
        return kltest::artPollReply(f);
    };
    // Sent before the worker reads any: the burst waits in the receive buffer.
    for (int n = 0; n < 1000; ++n)
        a.send(reply(n, 1), "127.0.0.1");
    // Node 7 answers again (its Status2 changed) and with three more pages, all of one Status2.
    a.send(reply(7, 1, 0x0F), "127.0.0.1");
    for (int page = 2; page <= 4; ++page)
        a.send(reply(7, page), "127.0.0.1");
    a.send(QByteArray("Art-Net\0\x00\x83", 10), "127.0.0.1");
    ASSERT_TRUE(kltest::waitFor([&] { return keys.size() + unkeyed >= 1005; }, 5000))
        << keys.size() << " of 1004 replies";
    EXPECT_EQ(unkeyed, 1);
    EXPECT_EQ(engine->inputDropped(), 0);
    std::set<std::string> distinct(keys.begin(), keys.end());
    // Node 7's second reply of page 1 shares its key; pages 2 to 4 have keys of their own.
    EXPECT_EQ(distinct.size(), 1003u);
    EXPECT_EQ(keys[7], keys[1000]);
    EXPECT_EQ((std::set<std::string>{keys[1000], keys[1001], keys[1002], keys[1003]}).size(), 4u);
}

namespace {
EngineMessage batchOf(std::vector<std::array<int, 3>> writes, bool flush,
                      bool blackoutFirst = false, bool blackoutAllFirst = false) {
    EngineWriteBatchWriter w;
    int current = -1;
    for (const auto& [u, ch, v] : writes) {
        if (u != current) w.beginUniverse(u, blackoutFirst);
        current = u;
        w.change(ch, v);
    }
    return w.take(blackoutAllFirst, flush);
}
} // namespace

// What a sender's thread may handle itself: a write to one universe, whose flush (when it has
// one) sends that universe's few datagrams and nothing else. Everything else is left to the
// worker, untouched; what is taken is handled exactly as the worker would.
TEST_F(WorkerTest, OnlyALoneUniversesWriteIsHandledOnTheSendersThread) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    EXPECT_FALSE(engine->handleDirect(EngineMessages::setChannel(3, 1, 9, true))); // not running
    start(0);
    QList<EngineRouteEntry> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({9, QStringLiteral("N%1").arg(i), 0, "127.0.0.2"});
    five.push_back({3, "AA", 0, "127.0.0.2"});
    five.push_back({4, "AA", 0, "127.0.0.2"});
    route(five);
    struct Case {
        const char* what;
        EngineMessage message;
        std::vector<int> dirtyBefore; // universes written (not flushed) first
        bool taken;
        std::vector<int> dirtyAfter;
    };
    const QByteArray raw = buildArtDmxPacket(7, QByteArray(512, '\1'), 0);
    const std::vector<Case> cases = {
        {"a write alone", EngineMessages::setChannel(3, 1, 10), {}, true, {3}},
        {"a write with its flush", EngineMessages::setChannel(3, 1, 11, true), {}, true, {}},
        {"the flush of its own dirty universe", EngineMessages::flush(), {3}, true, {}},
        {"a write and flush while another universe waits",
         EngineMessages::setChannel(3, 1, 12, true),
         {4},
         false,
         {4}},
        {"a flush of two universes", EngineMessages::flush(), {3, 4}, false, {3, 4}},
        {"a flush with nothing to send (the refresh count runs on the worker)",
         EngineMessages::flush(),
         {},
         false,
         {}},
        {"an unchanged value with its flush",
         EngineMessages::setChannel(3, 1, 11, true),
         {},
         false,
         {}},
        {"a universe sent to five nodes",
         EngineMessages::setChannel(9, 1, 13, true),
         {},
         false,
         {}},
        {"a batch of one universe", batchOf({{3, 1, 14}, {3, 2, 15}}, true), {}, true, {}},
        {"a batch of two universes", batchOf({{3, 1, 16}, {4, 1, 16}}, true), {}, false, {}},
        {"a batch that blacks a universe out first",
         batchOf({{3, 1, 17}}, true, true),
         {},
         false,
         {}},
        {"a batch after a blackout of all",
         batchOf({{3, 1, 18}}, true, false, true),
         {},
         false,
         {}},
        {"a command to a node",
         EngineMessages::sendRaw(raw, QStringLiteral("127.0.0.2")),
         {},
         true,
         {}},
        {"a burst of two",
         EngineMessages::sendBurst(2, raw, QStringLiteral("127.0.0.2")),
         {},
         true,
         {}},
        {"a burst of ten",
         EngineMessages::sendBurst(10, raw, QStringLiteral("127.0.0.2")),
         {},
         false,
         {}},
        {"a command without an address", EngineMessages::sendRaw(raw, std::nullopt), {}, false, {}},
        {"a blackout", EngineMessages::blackout(3), {}, false, {}},
        {"a route change", EngineMessages::updateRoutes({}), {}, false, {}},
    };
    set(3, 1, 20);
    engine->tick();
    int stamp = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int u : c.dirtyBefore)
            set(u, 2, ++stamp);
        const auto before = engine->stats().succeeded, skipped = engine->stats().skipped;
        const auto buffers = std::vector{engine->buffer(3), engine->buffer(4), engine->buffer(9)};
        EXPECT_EQ(engine->handleDirect(c.message), c.taken);
        EXPECT_EQ(engine->dirtyUniverses(), c.dirtyAfter);
        if (!c.taken) {
            EXPECT_EQ(engine->stats().succeeded, before);
            EXPECT_EQ(engine->stats().skipped, skipped);
            EXPECT_EQ(buffers,
                      (std::vector{engine->buffer(3), engine->buffer(4), engine->buffer(9)}));
        }
        engine->tick();
    }
    // What was taken went out as the worker sends it: one counter per destination, in order.
    const auto sent = a.settle();
    int lastSeq = 0, lastSlot = -1;
    for (std::size_t i = 0; i < sent; ++i) {
        const auto d = a.data(i);
        if (kltest::universeOf(d) != 3) continue;
        EXPECT_EQ(kltest::seqOf(d), lastSeq + 1);
        lastSeq = kltest::seqOf(d);
        lastSlot = kltest::slotOf(d, 1);
    }
    EXPECT_EQ(lastSeq, 6);   // the first flush, then each case that sent universe 3
    EXPECT_EQ(lastSlot, 14); // the last write taken
}

// A channel's write sent as four integers (no message) is taken on the same terms as its
// message, and what is taken goes out the same way: to a node's route or to the broadcast
// address, each with its own counter in order.
// A layer's channel as integers (a fader's write through the merge), or the calls of one
// universe's channels of layers other than the timeline (a fixture's colour), is taken on the
// sender's thread on the terms of a plain write: the universe goes out alone, and only when its
// merged values change; a write of the timeline layer (which may touch what waits for later)
// and anything wider waits for the worker.
TEST_F(WorkerTest, ALayersWriteIsTakenOnTheSendersThreadWhereItsUniverseGoesOutAlone) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    start(0);
    route({{3, "AA", 0, "127.0.0.2"}, {4, "AA", 0, "127.0.0.2"}});
    const auto layer = [](DmxSource s, int u, int ch, int v, bool flush) {
        return PortCommand{static_cast<int>(EngineCommand::setLayerChannel),
                           {u, ch, v, static_cast<int>(s) | (flush ? 0x10 : 0)}};
    };
    const auto calls = [](std::function<void(EngineMergeWriter&)> write) {
        EngineMergeWriter w;
        write(w);
        return w.take();
    };
    engine->handle(EngineMessages::setLayerChannel(DmxSource::manual, 3, 2, 200, true));
    struct Case {
        const char* what;
        std::variant<PortCommand, EngineMessage> command;
        std::vector<int> dirtyBefore;
        bool taken;
        std::vector<int> dirtyAfter;
    };
    const std::vector<Case> cases = {
        {"a fader's step", layer(DmxSource::effects, 3, 1, 50, true), {}, true, {}},
        {"a step without its flush", layer(DmxSource::effects, 3, 1, 60, false), {}, true, {3}},
        {"a step under a higher layer (nothing to send)",
         layer(DmxSource::effects, 3, 2, 100, true),
         {},
         false,
         {}},
        {"a step while another universe waits",
         layer(DmxSource::effects, 3, 1, 70, true),
         {4},
         false,
         {4}},
        {"a write of the timeline layer",
         layer(DmxSource::timeline, 3, 1, 80, true),
         {},
         false,
         {}},
        {"a fixture's colour",
         calls([](auto& w) {
             w.followSetRange(DmxSource::manual, 3, 5, {10, 20, 30});
             w.followFlush();
         }),
         {},
         true,
         {}},
        {"the channels of two universes",
         calls([](auto& w) {
             w.followSetValue(DmxSource::manual, 3, 9, 1);
             w.followSetValue(DmxSource::manual, 4, 9, 1);
             w.followFlush();
         }),
         {},
         false,
         {}},
        {"a show's frame",
         calls([](auto& w) {
             w.followTimelineSlots(3, {{0, 90, 0}});
             w.followFlush();
         }),
         {},
         false,
         {}},
    };
    int stamp = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int u : c.dirtyBefore)
            set(u, 7, ++stamp);
        const auto before = engine->stats().succeeded;
        const auto buffers = std::vector{engine->buffer(3), engine->buffer(4)};
        const bool taken =
            std::visit([&](const auto& m) { return engine->handleDirect(m); }, c.command);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(engine->dirtyUniverses(), c.dirtyAfter);
        if (!c.taken) {
            EXPECT_EQ(engine->stats().succeeded, before);
            EXPECT_EQ(buffers, (std::vector{engine->buffer(3), engine->buffer(4)}));
        }
        engine->tick();
    }
    EXPECT_EQ(engine->buffer(3)->at(0), char(60));
    EXPECT_EQ(engine->buffer(3)->at(6), char(30));
}

TEST_F(WorkerTest, AChannelsWriteAsIntegersIsTakenOnTheTermsOfItsMessage) {
    FakeNode a("127.0.0.2"), b("127.0.0.3");
    ASSERT_TRUE(a.bound && b.bound);
    const auto write = [](int u, int ch, int v, bool flush) {
        return PortCommand{static_cast<int>(EngineCommand::setChannel), {u, ch, v, flush}};
    };
    EXPECT_FALSE(engine->handleDirect(write(3, 1, 9, true))); // not running
    start(0);
    QList<EngineRouteEntry> routes;
    for (int i = 0; i < 5; ++i)
        routes.push_back({9, QStringLiteral("N%1").arg(i), 0, "127.0.0.2"});
    routes.push_back({3, "AA", 0, "127.0.0.2"});
    routes.push_back({4, "AA", 0, "127.0.0.2"});
    route(routes);
    struct Case {
        const char* what;
        PortCommand command;
        std::vector<int> dirtyBefore;
        bool taken;
        std::vector<int> dirtyAfter;
    };
    const std::vector<Case> cases = {
        {"a write alone", write(3, 1, 10, false), {}, true, {3}},
        {"a write with its flush", write(3, 1, 11, true), {}, true, {}},
        {"a write and flush while another universe waits", write(3, 1, 12, true), {4}, false, {4}},
        {"an unchanged value with its flush", write(3, 1, 11, true), {}, false, {}},
        {"a universe sent to five nodes", write(9, 1, 13, true), {}, false, {}},
        {"a channel past the last", write(3, 513, 1, true), {}, false, {}},
        {"another command's code",
         PortCommand{static_cast<int>(EngineCommand::blackout), {3, 0, 0, 0}},
         {},
         false,
         {}},
        {"a value past 255, clamped as the worker clamps it", write(3, 1, 300, true), {}, true, {}},
        {"a universe without a route, broadcast", write(6, 1, 5, true), {}, true, {}},
        {"the broadcast universe again", write(6, 1, 6, true), {}, true, {}},
    };
    int stamp = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int u : c.dirtyBefore)
            set(u, 2, ++stamp);
        const auto before = engine->stats().succeeded;
        const auto buffers = std::vector{engine->buffer(3), engine->buffer(4), engine->buffer(9)};
        EXPECT_EQ(engine->handleDirect(c.command), c.taken);
        EXPECT_EQ(engine->dirtyUniverses(), c.dirtyAfter);
        if (!c.taken) {
            EXPECT_EQ(engine->stats().succeeded, before);
            EXPECT_EQ(buffers,
                      (std::vector{engine->buffer(3), engine->buffer(4), engine->buffer(9)}));
        }
        engine->tick();
    }
    const auto lastOf = [](FakeNode& node, int universe, std::size_t count) {
        int seq = 0, slot = -1, seen = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto d = node.data(i);
            if (kltest::universeOf(d) != universe) continue;
            EXPECT_EQ(kltest::seqOf(d), seq + 1);
            EXPECT_EQ(d.size(), 530);
            seq = kltest::seqOf(d);
            slot = kltest::slotOf(d, 1);
            ++seen;
        }
        return std::tuple{seen, slot};
    };
    // Universe 3: the write alone at the next tick, the flushed one and the clamped one.
    EXPECT_EQ(lastOf(a, 3, a.settle()), (std::tuple{3, 255}));
    EXPECT_EQ(lastOf(b, 6, b.settle()), (std::tuple{2, 6}));
    EXPECT_EQ(engine->stats().failed, 0);
}

// The worker's entry lets a sender's thread handle a lone write only when it is asked to:
// otherwise the write waits in the port for the worker's thread, as every command does.
TEST_F(WorkerTest, TheEntryLetsASenderHandleALoneWriteOnlyWhenAskedTo) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    start(0);
    route({{3, "AA", 0, "127.0.0.2"}});
    QObject context;
    MessagePort main(&context, [](const EngineMessage&) {});
    for (const bool mayHandle : {false, true}) {
        SCOPED_TRACE(mayHandle);
        auto port = engineIsolateEntrypoint(*engine, main.sendPort(), main.sendPort(), nullptr,
                                            nullptr, mayHandle);
        const auto before = engine->stats().succeeded;
        ASSERT_TRUE(port->sendPort().sendOrHandle(
            EngineMessages::setChannel(3, 1, mayHandle ? 7 : 8, true)));
        EXPECT_EQ(engine->stats().succeeded - before, mayHandle ? 1 : 0);
        EXPECT_EQ(port->waiting(), mayHandle ? 0u : 1u);
        port->drain();
        EXPECT_EQ(engine->stats().succeeded - before, 1);
        port->close();
    }
    ASSERT_EQ(a.settle(), 2u);
    EXPECT_EQ(kltest::slotOf(a.data(0), 1), 8);
    EXPECT_EQ(kltest::slotOf(a.data(1), 1), 7);
}

// The old keypad console (or a recording played to a node) streams whole ArtDmx packets of a
// universe to its node through raw sends. While it does, the node hears that universe from it
// alone: no refresh, keep-alive or fader write of the worker sends it other values for that
// universe (its other universes, and other nodes on the same universe, go on as before). Once
// the stream stops, the worker's values reach the node again, with its counter where it was.
TEST_F(WorkerTest, ARawStreamIsTheOnlyWriterOfItsUniverseAtItsNode) {
    FakeNode node("127.0.0.2"), other("127.0.0.4"), bcast("127.0.0.3");
    ASSERT_TRUE(node.bound && other.bound && bcast.bound);
    start(40);
    route({{0, "AA", 0, "127.0.0.2"}, {1, "AA", 1, "127.0.0.2"}, {0, "BB", 0, "127.0.0.4"}});
    set(0, 5, 50);
    set(1, 1, 10);
    set(7, 1, 70); // no route: the broadcast fallback
    engine->tick();
    ASSERT_TRUE(node.waitFor(2));
    ASSERT_TRUE(other.waitFor(1));
    ASSERT_TRUE(bcast.waitFor(1));
    node.received.clear();
    other.received.clear();
    bcast.received.clear();

    QByteArray look(512, '\0');
    look[0] = char(200);
    auto pump = [&](std::chrono::milliseconds step) {
        vc->advance(step);
        QCoreApplication::processEvents();
    };
    // The console streams universe 0 to the node every 13 ms for 6 s, and a recording
    // universe 7 to the node; meanwhile a fader moves universes 0, 1 and 7 in the worker.
    int sequence = 0;
    for (int step = 0; step < 460; ++step) {
        sequence = sequence % 255 + 1;
        engine->handle(EngineMessages::sendBurst(1, buildArtDmxPacket(0, look, sequence),
                                                 QStringLiteral("127.0.0.2")));
        if (step % 8 == 0)
            engine->handle(EngineMessages::sendRaw(buildArtDmxPacket(7, look, sequence),
                                                   QStringLiteral("127.0.0.2")));
        if (step == 100) {
            set(0, 6, 60);
            set(1, 2, 20);
            set(7, 2, 71);
        }
        pump(std::chrono::milliseconds(13));
    }
    node.settle();
    other.settle();
    int console = 0, universeOne = 0;
    for (const auto& d : node.received) {
        const QByteArray bytes = d.data();
        const int u = kltest::universeOf(bytes);
        if (u == 0 || u == 7) {
            EXPECT_EQ(kltest::slotOf(bytes, 1), 200) << "universe " << u << " from the worker";
            console += u == 0;
        }
        universeOne += u == 1;
    }
    EXPECT_EQ(console, 460);
    // Universe 1: the fader's change, then the full refresh and a keep-alive.
    EXPECT_GE(universeOne, 2);
    // The other node on universe 0 still has the worker's output, the fader's change with it.
    EXPECT_TRUE(std::any_of(other.received.begin(), other.received.end(), [](const auto& d) {
        return kltest::universeOf(d.data()) == 0 && kltest::slotOf(d.data(), 6) == 60;
    }));
    // The broadcast would reach the node as well: universe 7 is not broadcast meanwhile.
    auto dmx = [](const QNetworkDatagram& d) { return artnetGetOpCode(d.data()) == 0x5000; };
    for (const auto& d : bcast.received) {
        if (dmx(d)) {
            EXPECT_NE(kltest::universeOf(d.data()), 7);
        }
    }
    EXPECT_TRUE(engine->heldByRawStream(0, 0x7F000002));
    EXPECT_FALSE(engine->heldByRawStream(0, 0x7F000004));

    // The console stops: within the hold and a flush the worker's look is back at the node.
    node.received.clear();
    bcast.received.clear();
    for (auto t = std::chrono::milliseconds(0); t < IsolateEngine::kRawStreamHold + 50ms; t += 25ms)
        pump(25ms);
    ASSERT_TRUE(node.waitFor(2));
    EXPECT_FALSE(engine->heldByRawStream(0, 0x7F000002));
    std::map<int, QByteArray> last;
    for (const auto& d : node.received)
        last[kltest::universeOf(d.data())] = d.data();
    ASSERT_TRUE(last.count(0));
    EXPECT_EQ(kltest::slotOf(last[0], 1), 0);
    EXPECT_EQ(kltest::slotOf(last[0], 5), 50);
    EXPECT_EQ(kltest::slotOf(last[0], 6), 60);
    // The node's counter of universe 0 went on from the worker's last datagram to it.
    EXPECT_EQ(engine->sequence(0, "AA"), 2);
    bcast.settle();
    const auto sevens = std::count_if(bcast.received.begin(), bcast.received.end(), [&](auto& d) {
        return dmx(d) && kltest::universeOf(d.data()) == 7 && kltest::slotOf(d.data(), 2) == 71;
    });
    EXPECT_EQ(sevens, 1);
}

// A recording paused on a frame, or a console's still look, stands longer than the window a
// stream's datagrams keep the universe: its sender holds the universe at the node itself.
// However long the frame stands, no refresh, keep-alive or change of the worker reaches the
// node for it; the release gives the node the worker's values at the next flush. A hold that
// does not decode holds nothing.
TEST_F(WorkerTest, AHeldUniverseIsTheSendersUntilItReleasesIt) {
    FakeNode node("127.0.0.2");
    ASSERT_TRUE(node.bound);
    start(40);
    route({{0, "AA", 0, "127.0.0.2"}});
    set(0, 5, 50);
    engine->tick();
    ASSERT_TRUE(node.waitFor(1));
    auto pump = [&](std::chrono::milliseconds total) {
        for (auto t = 0ms; t < total; t += 25ms) {
            vc->advance(25ms);
            QCoreApplication::processEvents();
        }
    };

    int bads = 0;
    for (const EngineMessage& bad :
         {EngineMessage{16, 0, QStringLiteral("127.0.0.2")},            // no hold flag
          EngineMessage{16, 0, QStringLiteral("not an address"), true}, // no address
          EngineMessage{16, 32768, QStringLiteral("127.0.0.2"), true},  // past 15 bits
          EngineMessage{16, -1, QStringLiteral("127.0.0.2"), true},
          EngineMessage{16, 0, QVariant(), true}}) {
        engine->handle(bad);
        EXPECT_FALSE(engine->heldByRawStream(0, 0x7F000002)) << "hold " << bads;
        ++bads;
    }

    QByteArray frame(512, '\0');
    frame[0] = char(200);
    engine->handle(EngineMessages::holdUniverse(0, QStringLiteral("127.0.0.2"), true));
    engine->handle(
        EngineMessages::sendRaw(buildArtDmxPacket(0, frame, 1), QStringLiteral("127.0.0.2")));
    pump(100ms);
    node.settle();
    node.received.clear();
    // Three windows long: refreshes, keep-alives and a fader's change of the same universe.
    pump(IsolateEngine::kRawStreamHold);
    set(0, 6, 60);
    pump(2 * IsolateEngine::kRawStreamHold);
    node.settle();
    EXPECT_TRUE(node.received.empty()) << node.received.size() << " datagrams of the worker";
    EXPECT_TRUE(engine->heldByRawStream(0, 0x7F000002));

    engine->handle(EngineMessages::holdUniverse(0, QStringLiteral("127.0.0.2"), false));
    EXPECT_FALSE(engine->heldByRawStream(0, 0x7F000002));
    engine->tick();
    ASSERT_TRUE(node.waitFor(1)) << "the worker's values did not come back at the next flush";
    const QByteArray back = node.data(0);
    EXPECT_EQ(kltest::universeOf(back), 0);
    EXPECT_EQ(kltest::slotOf(back, 1), 0);
    EXPECT_EQ(kltest::slotOf(back, 5), 50);
    EXPECT_EQ(kltest::slotOf(back, 6), 60);
}

// The worker merges the layers itself, with its own merge buffer that follows the UI side's
// calls: a show's frame made ahead of its time waits there and leaves at its due time with its
// flush, merged with the other layers as they stand then, whatever is written meanwhile; a
// write of another layer between its making and its time merges with the look as it stands
// now (never with the frame to come); a later write of the timeline layer to a channel is the
// newer word there unless it is the value waiting; a blackout of its universe or its writer's
// cancel drops it; a frame whose time has passed goes at once.
TEST_F(WorkerTest, AFrameMadeAheadLeavesAtItsTimeMergedWithTheLayersAsTheyStandThen) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    start(0);
    route({{3, "AA", 0, "127.0.0.2"}, {4, "AA", 0, "127.0.0.2"}});
    // The UI side's merge buffer, whose follower's calls the worker takes.
    UiSide ui(*vc);
    const auto send = [&] {
        if (!ui.calls.empty()) engine->handle(ui.calls.take());
    };
    const auto frame = [&](int u, std::vector<int> values, Micros in, int tag = 1) {
        QByteArray f(512, '\0');
        for (std::size_t i = 0; i < values.size(); ++i)
            f[qsizetype(i)] = char(values[i]);
        {
            DmxWriteBatch batch(ui.buffer);
            ui.buffer.holdUntil(vc->monotonic() + in, tag);
            ui.buffer.setFrameSource(u, f);
            ui.buffer.flush();
        }
        send();
    };
    const auto fader = [&](int u, int ch, int v) {
        {
            DmxWriteBatch batch(ui.buffer);
            ui.buffer.setValue(DmxSource::effects, u, ch, v);
            ui.buffer.flush();
        }
        send();
    };
    const auto last = [&](int u) {
        for (auto it = a.received.rbegin(); it != a.received.rend(); ++it)
            if (kltest::universeOf(it->data()) == u) return it->data();
        return QByteArray();
    };

    frame(3, {10, 20}, 30ms);
    EXPECT_EQ(engine->heldWrites(), 1u);
    vc->advance(29ms); // the flush timer's tick finds nothing changed
    EXPECT_EQ(a.settle(), 0u);
    EXPECT_EQ(engine->buffer(3), std::nullopt);
    vc->advance(1ms);
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 1), 10);
    EXPECT_EQ(kltest::slotOf(a.data(0), 2), 20);
    EXPECT_EQ(engine->heldWrites(), 0u);

    // A fader's steps between the frame's making and its time merge with the look on stage
    // now, and the frame, when due, merges with the fader as it stands then.
    frame(3, {50, 5}, 10ms);
    fader(3, 1, 30);
    ASSERT_TRUE(a.waitFor(2));
    EXPECT_EQ(kltest::slotOf(a.data(1), 1), 30); // not 50: the next scene is not due yet
    EXPECT_EQ(kltest::slotOf(a.data(1), 2), 20); // the scene on stage stays
    fader(3, 2, 12);                             // under the scene on stage: nothing to send
    EXPECT_EQ(a.settle(), 2u);
    vc->advance(10ms);
    ASSERT_TRUE(a.waitFor(3));
    EXPECT_EQ(kltest::slotOf(a.data(2), 1), 50);
    EXPECT_EQ(kltest::slotOf(a.data(2), 2), 12); // the fader over the new scene's 5
    EXPECT_EQ(engine->merge().readMergedBuffer(3)->at(0), char(50));

    // A write of the timeline layer now is the newer word on its channel; the value waiting
    // there, written again, still waits for its time.
    frame(4, {1, 2}, 20ms);
    {
        DmxWriteBatch batch(ui.buffer);
        ui.buffer.setValue(DmxSource::timeline, 4, 1, 7);
        ui.buffer.setValue(DmxSource::timeline, 4, 2, 2);
        ui.buffer.flush();
    }
    send();
    a.settle();
    EXPECT_EQ(kltest::slotOf(last(4), 1), 7);
    EXPECT_EQ(kltest::slotOf(last(4), 2), 0);
    vc->advance(20ms);
    a.settle();
    EXPECT_EQ(kltest::slotOf(last(4), 1), 7);
    EXPECT_EQ(kltest::slotOf(last(4), 2), 2);

    // A blackout drops what is held for its universe only; a writer's cancel drops its own.
    frame(3, {12}, 10ms);
    frame(4, {5}, 10ms);
    frame(4, {0, 9}, 10ms, 2);
    ui.buffer.blackout(3);
    ui.buffer.cancelPending(2, vc->monotonic());
    send();
    vc->advance(10ms);
    a.settle();
    EXPECT_EQ(kltest::slotOf(last(3), 1), 0);
    EXPECT_EQ(kltest::slotOf(last(4), 1), 5);
    EXPECT_EQ(kltest::slotOf(last(4), 2), 0); // the first writer's frame, not the second's 9
    EXPECT_EQ(engine->heldWrites(), 0u);

    // Late: at once.
    const auto before = a.settle();
    frame(4, {6}, 0us);
    ASSERT_TRUE(a.waitFor(before + 1));
    EXPECT_EQ(kltest::slotOf(last(4), 1), 6);
    EXPECT_EQ(engine->heldWrites(), 0u);

    // A stop merges what waits: a start that follows sends the layers as they will stand.
    frame(4, {8}, 10ms);
    engine->handle(EngineMessages::stop());
    EXPECT_EQ(engine->heldWrites(), 0u);
    EXPECT_EQ(engine->buffer(4)->at(0), char(8));
}

// Without its flush, a held write (a preview's fade step) goes with the first tick of the
// flush timer due at or after its time: two steps made at once by a late UI thread, 25 ms
// apart, each get a tick of their own, and a step already due waits for its tick when other
// writes come in meanwhile (the preview's other rows).
TEST_F(WorkerTest, AHeldWriteWithoutItsFlushGoesWithTheFirstTickAtOrAfterItsTime) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    start(0);
    route({{3, "AA", 0, "127.0.0.2"}});
    UiSide ui(*vc);
    const auto step = [&](int v, Micros in, int channel = 1) {
        {
            DmxWriteBatch batch(ui.buffer);
            ui.buffer.holdUntil(vc->monotonic() + in, 1);
            ui.buffer.setValue(DmxSource::timeline, 3, channel, v);
        }
        engine->handle(ui.calls.take());
    };
    step(1, 10ms);
    step(2, 35ms);
    vc->advance(15ms);
    step(9, 100ms, 2); // another row's step: the first, due, still waits for the tick
    {
        DmxWriteBatch batch(ui.buffer);
        ui.buffer.setValue(DmxSource::effects, 4, 1, 5);
    }
    engine->handle(ui.calls.take());
    vc->advance(9ms);
    EXPECT_EQ(a.settle(), 0u);
    vc->advance(1ms);
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 1), 1);
    vc->advance(25ms);
    ASSERT_TRUE(a.waitFor(2));
    EXPECT_EQ(kltest::slotOf(a.data(1), 1), 2);
    step(3, 25ms); // due on a tick's own time: with that tick
    vc->advance(25ms);
    ASSERT_TRUE(a.waitFor(3));
    EXPECT_EQ(kltest::slotOf(a.data(2), 1), 3);
    EXPECT_EQ(engine->heldWrites(), 1u); // the other row's, at 115 ms
    EXPECT_EQ(a.settle(), 3u);
}
