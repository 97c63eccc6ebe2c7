// Writes that belong together reach the network worker as one message and land in one flush.
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/transport_aware_sink.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/fixture.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"

using namespace kl;
using kltest::FakeNode;

namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(25);

EngineStartParams loopbackParams() {
    EngineStartParams p;
    p.fullRefreshTicks = 0;
    p.broadcastAddress = QStringLiteral("127.0.0.3");
    p.pollDatagram = ArtnetPollPacket().udpPacket();
    p.bindAddress = QStringLiteral("127.0.0.1");
    p.port = kltest::kTestPort;
    return p;
}

} // namespace

TEST(WriteBatch, MessageRoundTripsAndRejectsBadRecords) {
    EngineWriteBatch b;
    b.blackoutAllFirst = true;
    b.universes = {{3, false, {{1, 10}, {512, 255}}}, {0x7FFF, true, {}}};
    b.flush = true;
    EXPECT_EQ(EngineMessages::decodeWriteBatch(EngineMessages::writeBatch(b)), b);

    // The records of b: universe 3 (head at 0, changes from 9), then 0x7FFF (head at 15).
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    for (const auto& c : {
             Case{"channel 0", [](QByteArray& r) { r[9] = r[10] = 0; }},
             Case{"channel 513",
                  [](QByteArray& r) {
                      r[12] = 2;
                      r[13] = 1;
                  }},
             Case{"a cut record", [](QByteArray& r) { r.chop(1); }},
             Case{"a count past the end", [](QByteArray& r) { r[8] = 6; }},
             Case{"a negative count", [](QByteArray& r) { r[5] = char(0x80); }},
             Case{"a flags byte other than 0 or 1", [](QByteArray& r) { r[19] = 2; }},
             Case{"a stray byte after the last record", [](QByteArray& r) { r.append('\0'); }},
         }) {
        auto m = EngineMessages::writeBatch(b);
        auto records = m[2].toByteArray();
        ASSERT_EQ(records.size(), 24);
        c.spoil(records);
        m[2] = records;
        EXPECT_FALSE(EngineMessages::decodeWriteBatch(m)) << c.what;
        EXPECT_FALSE(EngineMessages::viewWriteBatch(m)) << c.what;
    }
    // An empty batch is a batch.
    EXPECT_EQ(EngineMessages::decodeWriteBatch(EngineMessages::writeBatch({})), EngineWriteBatch{});
}

// A writer given too little room (or none) grows as it goes, its message holds exactly the
// records written, and it starts afresh after each take.
TEST(WriteBatch, AWriterGrowsPastItsRoomAndStartsAfreshAfterEachTake) {
    EngineWriteBatch b;
    for (int u = 0; u < 3; ++u) {
        EngineUniverseWrite w{u * 100, u == 1, {}};
        for (int c = 1; c <= 300; ++c)
            w.changes.emplace_back(c, (c + u) & 0xFF);
        b.universes.push_back(w);
    }
    b.flush = true;
    EngineWriteBatchWriter writer;
    for (const int room : {0, 1, 900}) {
        SCOPED_TRACE(room);
        writer.reserve(1, room);
        for (const auto& w : b.universes) {
            writer.beginUniverse(w.universe, w.blackoutFirst);
            for (const auto& [channel, value] : w.changes)
                writer.change(channel, value);
        }
        const auto m = writer.take(false, true);
        EXPECT_EQ(m[2].toByteArray().size(), 3 * (9 + 300 * 3));
        EXPECT_EQ(EngineMessages::decodeWriteBatch(m), b);
        EXPECT_EQ(writer.universes(), 0);
    }
}

// The worker driven on the test thread, on virtual time, with a fake node on loopback.
TEST(WriteBatch, WorkerAppliesABatchWholeOrNotAtAll) {
    ScopedVirtualClock vc;
    FakeNode node("127.0.0.3");
    ASSERT_TRUE(node.bound);
    IsolateEngine engine([](EngineMessage) {}, clockPtr());
    engine.handle(EngineMessages::start(loopbackParams()));
    ASSERT_TRUE(engine.running());

    // A batch that asks for a flush goes out at once, whole, in one datagram.
    engine.handle(
        EngineMessages::writeBatch({false, {{3, false, {{1, 10}, {2, 20}, {512, 30}}}}, true}));
    ASSERT_TRUE(node.waitFor(1));
    EXPECT_EQ(kltest::slotOf(node.data(0), 1), 10);
    EXPECT_EQ(kltest::slotOf(node.data(0), 2), 20);
    EXPECT_EQ(kltest::slotOf(node.data(0), 512), 30);

    // One bad record drops the whole batch: neither universe changes.
    auto bad =
        EngineMessages::writeBatch({false, {{3, false, {{1, 99}}}, {9, false, {{1, 1}}}}, false});
    auto records = bad[2].toByteArray();
    records[21] = 2; // universe 9's channel 513
    records[22] = 1;
    bad[2] = records;
    engine.handle(bad);
    EXPECT_EQ(static_cast<unsigned char>(engine.buffer(3)->at(0)), 10);
    EXPECT_FALSE(engine.buffer(9));

    // Blackouts in a batch come before its changes.
    engine.handle(EngineMessages::writeBatch({false, {{3, true, {{5, 50}}}}, false}));
    auto three = *engine.buffer(3);
    EXPECT_EQ(three.count('\0'), 511);
    EXPECT_EQ(three.at(4), 50);
    engine.handle(EngineMessages::setChannel(4, 1, 7));
    engine.handle(EngineMessages::writeBatch({true, {{4, false, {{2, 8}}}}, false}));
    EXPECT_EQ(engine.buffer(3)->count('\0'), 512);
    EXPECT_EQ(engine.buffer(4)->at(0), 0);
    EXPECT_EQ(engine.buffer(4)->at(1), 8);
    vc->advance(kFlushInterval);
    ASSERT_TRUE(node.waitFor(3)); // universes 3 and 4 at the next tick
}

// The merge buffer tells its sink one batch per outermost scope.
// Read-backs hear of each write outside a batch, and of each universe once when a batch ends.
TEST(WriteBatch, TheSinkTellsEachUniverseOfABatchOnceAtItsEnd) {
    TransportAwareSink sink(nullptr, nullptr);
    std::vector<int> told;
    sink.onMergedChange = [&](int u) { told.push_back(u); };
    sink.setValue(1, 1, 5);
    EXPECT_EQ(told, (std::vector<int>{1}));
    told.clear();
    sink.beginBatch();
    for (int c = 1; c <= 512; ++c)
        sink.setValue(2, c, c % 256);
    sink.setValue(3, 1, 9);
    sink.blackout(2);
    EXPECT_TRUE(told.empty());
    sink.endBatch();
    EXPECT_EQ(told, (std::vector<int>{2, 3}));
    told.clear();
    sink.beginBatch();
    sink.setValue(4, 1, 1);
    sink.blackoutAll();
    sink.endBatch();
    EXPECT_EQ(told, (std::vector<int>{-1}));
}

TEST(WriteBatch, MergeBufferBracketsMultiChannelWritesOnce) {
    struct Sink : DmxSink {
        std::vector<QString> log;
        void setValue(int u, int c, int v) override {
            log.push_back(QStringLiteral("%1/%2=%3").arg(u).arg(c).arg(v));
        }
        void flush() override { log.push_back("flush"); }
        void blackout(int u) override { log.push_back(QStringLiteral("blackout %1").arg(u)); }
        void blackoutAll() override { log.push_back("blackoutAll"); }
        void beginBatch() override { log.push_back("begin"); }
        void endBatch() override { log.push_back("end"); }
    } sink;
    DmxMergeBuffer buffer(sink);
    buffer.setValue(DmxSource::manual, 1, 1, 5); // a single write: no batch
    {
        DmxWriteBatch outer(buffer);
        buffer.setRange(DmxSource::manual, 1, 511, {1, 2, 3}); // nested, cut at 512
        buffer.flush();
    }
    EXPECT_EQ(sink.log,
              (std::vector<QString>{"1/1=5", "begin", "1/511=1", "1/512=2", "flush", "end"}));
    sink.log.clear();
    buffer.releaseSource(DmxSource::manual);
    EXPECT_EQ(sink.log.front(), "begin");
    EXPECT_EQ(sink.log.back(), "end");
    EXPECT_EQ(sink.log.size(), 5u);
}

namespace {

// A worker on the test thread whose flush timer fires after every message it handles: the
// worst case of a worker thread that wakes between two messages of one action.
class FlushAfterEachMessage final : public EngineWorkerHandle {
public:
    FlushAfterEachMessage(QString name, SendPort mainPort, SendPort exitPort, VirtualClock* clock)
        : _name(std::move(name)), _exit(std::move(exitPort)) {
        _engine = std::make_unique<IsolateEngine>(
            [main = mainPort](EngineMessage m) { main.send(std::move(m)); }, clockPtr());
        _port = std::make_unique<MessagePort>(_engine.get(), [this, clock](const EngineMessage& m) {
            ++handled;
            _engine->handle(m);
            clock->advance(kFlushInterval);
        });
        mainPort.send(EngineMessages::commandPort(_port->sendPort()));
    }
    ~FlushAfterEachMessage() override { kill(); }
    QString name() const override { return _name; }
    static inline int handled = 0; // messages handled by any such worker
    void kill() override {
        if (!_engine) return;
        _port->close();
        _engine->handle(EngineMessages::stop());
        _engine.release()->deleteLater();
        _exit.send(EngineMessage{});
    }

private:
    QString _name;
    SendPort _exit;
    std::unique_ptr<IsolateEngine> _engine;
    std::unique_ptr<MessagePort> _port;
};

class LoopbackNetworkInfo final : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return QStringLiteral("127.0.0.1"); }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{"127.0.0.1", "255.255.255.0"}}}};
    }
};

QFuture<void> done() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

Fixture rgbFixture(int id, int universe, int start) {
    Json channels =
        Json::array({Json{{"name", "Red"}}, Json{{"name", "Green"}}, Json{{"name", "Blue"}}});
    return Fixture::fromMap(
        Json{{"id", id},
             {"name", "RGB"},
             {"universe", universe},
             {"starting_dmx_address", start},
             {"active_profile", Json{{"name", "RGB"}, {"channels", channels}}}});
}

// The providers as the application builds them, over the worker above and a fake node that
// listens on the broadcast address.
class TornFrames : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<ArtnetEngine> engine;

    void SetUp() override {
        setPreferencesPath(dir.filePath("preferences.ini"));
        preferences().setValue("engine-bind-address", "127.0.0.1");
        preferences().setValue("engine-port", kltest::kTestPort);
        preferences().setValue("engine-broadcast-address", "127.0.0.3");
        preferences().setValue("engine-full-refresh-ticks", 0);
        auto& config = artnetEngineProviderConfig();
        config.spawner = [clock = &*vc](const QString& n, SendPort m, SendPort e, SendPort) {
            return std::make_unique<FlushAfterEachMessage>(n, std::move(m), std::move(e), clock);
        };
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<ProviderContainer>();
        container->overrideValue(wakelockCoordinatorProvider,
                                 std::make_shared<WakelockCoordinator>(done, done));
        engine = container->read(artnetEngineProvider);
        for (int i = 0; i < 10 && !engine->isIsolateAlive(); ++i) {
            QCoreApplication::processEvents();
            vc->advance(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(engine->isIsolateAlive());
    }
    void TearDown() override {
        engine.reset();
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(QString());
    }
};

} // namespace

// Each case writes generation g = 1..6 of a change to several channels; the datagrams of each
// universe must show every generation's channels all at the same value, never a mix.
TEST_F(TornFrames, AMultiChannelWriteNeverGoesOutHalfApplied) {
    auto output = container->read(dmxOutputProvider);
    auto service = container->read(dmxOutputServiceProvider);
    auto session = container->read(editorDmxSessionProvider);
    const std::vector<Fixture> fixtures{rgbFixture(1, 1, 10), rgbFixture(2, 1, 20)};
    struct Target {
        int universe;
        std::vector<int> channels;
    };
    struct Case {
        const char* what;
        std::function<void(int g)> write;
        std::vector<Target> targets;
    };
    const std::vector<Case> cases{
        {"a fixture's channels",
         [&](int g) { service->setColorDMXOnFixture(fixtures[0], 0, 0, g / 10.0); },
         {{1, {10, 11, 12}}}},
        {"a console's range",
         [&](int g) { output->setRange(DmxSource::manual, 2, 100, std::vector<int>(8, g * 30)); },
         {{2, {100, 101, 102, 103, 104, 105, 106, 107}}}},
        {"a scene of two fixtures with its flush",
         [&](int g) {
             auto batch = service->batch();
             for (const auto& f : fixtures)
                 service->setColorDMXOnFixture(f, 0, 0, g / 10.0);
             service->flush();
         },
         {{1, {10, 11, 12, 20, 21, 22}}}},
        {"whole frames of two universes from a player",
         [&](int g) {
             auto batch = output->batch();
             output->setFrameSource(3, QByteArray(512, char(g)));
             output->setFrameSource(4, QByteArray(512, char(g)));
         },
         {{3, {1, 256, 512}}, {4, {1, 256, 512}}}},
        {"an editor preview taking and giving back the stage",
         [&](int g) {
             if (g == 1) output->setRange(DmxSource::manual, 5, 1, std::vector<int>(6, 200));
             if (g % 2)
                 session->beginSession({rgbFixture(3, 6, 1)});
             else
                 session->endSession();
         },
         {{5, {1, 2, 3, 4, 5, 6}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNode node("127.0.0.3");
        ASSERT_TRUE(node.bound);
        for (int g = 1; g <= 6; ++g) {
            c.write(g);
            QCoreApplication::processEvents(); // the worker handles what was sent
        }
        vc->advance(kFlushInterval);
        node.settle(100);
        for (const auto& t : c.targets) {
            int frames = 0;
            for (const auto& d : node.received) {
                const auto bytes = d.data();
                if (bytes.size() != 530 || kltest::universeOf(bytes) != t.universe) continue;
                ++frames;
                const int first = kltest::slotOf(bytes, t.channels.front());
                for (int ch : t.channels)
                    EXPECT_EQ(kltest::slotOf(bytes, ch), first)
                        << "universe " << t.universe << " frame " << frames << " channel " << ch;
            }
            EXPECT_GE(frames, 5) << "universe " << t.universe;
        }
    }
}

// A fader's write and its flush travel as one message: the worker wakes once and sends it.
TEST_F(TornFrames, AWriteWithItsFlushIsOneMessage) {
    auto output = container->read(dmxOutputProvider);
    FakeNode node("127.0.0.3");
    ASSERT_TRUE(node.bound);
    QCoreApplication::processEvents(); // what the start-up still had queued
    const int before = FlushAfterEachMessage::handled;
    output->setValueAndFlush(DmxSource::manual, 7, 5, 99);
    QCoreApplication::processEvents();
    EXPECT_EQ(FlushAfterEachMessage::handled - before, 1);
    ASSERT_TRUE(node.waitFor(1));
    EXPECT_EQ(kltest::universeOf(node.data(0)), 7);
    EXPECT_EQ(kltest::slotOf(node.data(0), 5), 99);
    EXPECT_EQ(output->readMergedBuffer(7)->at(4), char(99));
}

// The merge buffer's calls reach the worker's buffer whole or not at all: one malformed call
// (a source or owner the buffer has not, a channel outside 1..512, a record cut short, a code
// no call has) drops the whole message, and nothing of it is made.
TEST(MergeCalls, AMessageWithOneBadCallIsDroppedWhole) {
    struct Quiet final : DmxSink {
        void setValue(int, int, int) override {}
        void flush() override {}
        void blackout(int) override {}
        void blackoutAll() override {}
    } sink;
    const auto message = [] {
        EngineMergeWriter w;
        w.followSetValue(DmxSource::effects, 3, 1, 10); // 2 src u32 ch16 v: bytes 0..8
        w.followTimelineSlots(3, {{4, 99, 1}});         // 4 u32 n16 (slot16 v own): 9..19
        w.followFlush();                                // 11: byte 20
        return w.take();
    };
    {
        DmxMergeBuffer into{sink};
        ASSERT_TRUE(EngineMergeCalls::play(message(), into));
        EXPECT_EQ(into.readMergedBuffer(3)->at(0), char(10));
        EXPECT_EQ(into.readMergedBuffer(3)->at(4), char(99));
    }
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    for (const auto& c : {
             Case{"a source of 9", [](QByteArray& b) { b[1] = 9; }},
             Case{"channel 0", [](QByteArray& b) { b[6] = b[7] = 0; }},
             Case{"channel 513",
                  [](QByteArray& b) {
                      b[6] = 2;
                      b[7] = 1;
                  }},
             Case{"a slot of 512",
                  [](QByteArray& b) {
                      b[16] = 2;
                      b[17] = 0;
                  }},
             Case{"an owner of 3", [](QByteArray& b) { b[19] = 3; }},
             Case{"a count past the end", [](QByteArray& b) { b[15] = 2; }},
             Case{"a cut call", [](QByteArray& b) { b.chop(2); }},
             Case{"a code no call has", [](QByteArray& b) { b[20] = char(99); }},
         }) {
        SCOPED_TRACE(c.what);
        auto m = message();
        auto calls = m[1].toByteArray();
        ASSERT_EQ(calls.size(), 21);
        c.spoil(calls);
        m[1] = calls;
        DmxMergeBuffer into{sink};
        EXPECT_FALSE(EngineMergeCalls::play(m, into));
        EXPECT_FALSE(into.readMergedBuffer(3));
    }
}
