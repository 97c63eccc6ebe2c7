#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/patched_fixture_links.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QCoreApplication>
#include <QPromise>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"

using namespace kl;
using kltest::FakeNode;

namespace {

class FakeNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifi = QStringLiteral("127.0.0.1");
    std::vector<NetworkInterfaceInfo> ifaces{{"lo", {{"127.0.0.1", "255.255.255.0"}}}};
    bool fail = false;
    std::optional<QString> wifiIp() override { return wifi; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        if (fail) throw PlatformNetworkError("listing failed");
        return ifaces;
    }
};

EnginePreferences loopbackPrefs() {
    EnginePreferences p;
    p.bindAddress = QStringLiteral("127.0.0.1");
    p.port = kltest::kTestPort;
    p.broadcastOverride = QStringLiteral("127.0.0.3");
    p.fullRefreshTicks = 0;
    return p;
}

// A worker that never answers (a spawn that hangs).
class HungHandle : public EngineWorkerHandle {
public:
    explicit HungHandle(SendPort exit) : _exit(std::move(exit)) {}
    QString name() const override { return "hung"; }
    void kill() override { _exit.send({}); }
    SendPort _exit;
};

// A worker that answers the start and keeps every command it is sent.
class RecordingHandle : public EngineWorkerHandle {
public:
    RecordingHandle(SendPort main, SendPort exit) : _exit(std::move(exit)) {
        _port = std::make_unique<MessagePort>(&_context, [this, main](const EngineMessage& m) {
            commands->push_back(m);
            if (EngineMessages::typeOf(m) == int(EngineCommand::start))
                main.send(EngineMessages::started());
        });
        main.send(EngineMessages::commandPort(_port->sendPort()));
    }
    QString name() const override { return "recording"; }
    void kill() override { _exit.send({}); }
    std::shared_ptr<std::vector<EngineMessage>> commands =
        std::make_shared<std::vector<EngineMessage>>();

private:
    QObject _context;
    std::unique_ptr<MessagePort> _port;
    SendPort _exit;
};

struct LogLines {
    std::vector<LogRecord> records;
    Logs::Sink previous;
    LogLevel level;
    LogLines() {
        level = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        previous = Logs::setSink([this](const LogRecord& r) { records.push_back(r); });
    }
    ~LogLines() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(level);
    }
    int count(const QString& prefix) const {
        int n = 0;
        for (const auto& r : records)
            if (r.message.startsWith(prefix)) ++n;
        return n;
    }
};

class EngineTest : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    LogLines logs;
    std::shared_ptr<FakeNetworkInfo> net = std::make_shared<FakeNetworkInfo>();
    EngineWorkerSpawner spawner = spawnEngineInline;
    std::shared_ptr<ArtnetEngine> engine;

    EnginePreferences prefs = loopbackPrefs();
    std::shared_ptr<DiscoveredNodesNotifier> registry;
    std::shared_ptr<PatchedFixtureLinks> links;
    std::shared_ptr<ArtnetEngineError> error = std::make_shared<ArtnetEngineError>();
    void make() {
        ArtnetEngine::Deps deps;
        deps.registry = registry;
        deps.links = links;
        deps.error = error;
        deps.controller = std::make_shared<EngineIsolateController>(
            [this](const QString& n, SendPort m, SendPort e, SendPort r) {
                return spawner(n, std::move(m), std::move(e), std::move(r));
            });
        deps.networkInfo = net;
        deps.preferences = [this] { return prefs; };
        engine = std::make_shared<ArtnetEngine>(deps);
        engine->build();
    }
    // Runs posted events and virtual time together.
    void pump(std::chrono::milliseconds total,
              std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
        for (auto t = std::chrono::milliseconds(0); t < total; t += step) {
            QCoreApplication::processEvents();
            vc->advance(step);
            QCoreApplication::processEvents();
        }
    }
    void TearDown() override {
        if (engine) engine->dispose();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QByteArray pollReply(int bindIndex, int numPorts, int net, int sub, std::vector<int> swOut,
                     std::array<int, 6> mac = {0x0A, 1, 2, 3, 4, 5}) {
    QByteArray d(239, 0);
    std::memcpy(d.data(), kArtnetId, 8);
    d[8] = 0x00;
    d[9] = 0x21;
    d[172] = char((numPorts >> 8) & 0xFF);
    d[173] = char(numPorts & 0xFF);
    d[18] = char(net);
    d[19] = char(sub);
    for (size_t i = 0; i < swOut.size() && i < 4; ++i)
        d[190 + int(i)] = char(swOut[i]);
    for (int i = 0; i < 6; ++i)
        d[201 + i] = char(mac[size_t(i)]);
    d[211] = char(bindIndex);
    return d;
}

} // namespace

TEST_F(EngineTest, FirstStartRunsTheWorkerOnLoopback) {
    FakeNode a("127.0.0.3");
    make();
    pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(engine->isIsolateAlive());
    EXPECT_TRUE(engine->isConnected());
    EXPECT_FALSE(engine->starting());
    EXPECT_EQ(engine->broadcastIP().toString(), "127.0.0.3");
    engine->controller()->setValue(1, 1, 99);
    engine->controller()->flush();
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 1), 99);
    EXPECT_TRUE(engine->controller()->workerName().startsWith("engine-"));
    EXPECT_EQ(engine->controller()->workerName().size(), 7 + 13);
}

TEST_F(EngineTest, FirstStartWithPortTakenTriesThreeTimesThenShowsThePortError) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress("127.0.0.1"), kltest::kTestPort,
                            QAbstractSocket::DontShareAddress));
    make();
    pump(std::chrono::seconds(5));
    EXPECT_EQ(engine->isIsolateAlive(), false);
    EXPECT_EQ(logs.count("Socket bind failed (attempt 1/3)"), 1);
    EXPECT_EQ(logs.count("Socket bind failed (attempt 2/3)"), 1);
    EXPECT_EQ(logs.count("Socket bind failed (attempt 3/3)"), 1);
    EXPECT_EQ(logs.count("Engine failed to start after 3 attempts"), 1);
    EXPECT_FALSE(engine->selfHealArmed());
    EXPECT_FALSE(engine->starting());
}

// A restart asked for while the first start is still trying (the user's Retry, returning
// connectivity) waits for it; when the first start then gives up, the restart runs.
TEST_F(EngineTest, RestartAskedForDuringAFailingFirstStartRunsAfterIt) {
    auto holder = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(holder->bind(QHostAddress("127.0.0.1"), kltest::kTestPort,
                             QAbstractSocket::DontShareAddress));
    make();
    pump(std::chrono::milliseconds(500));
    engine->restart(false, true);
    EXPECT_TRUE(engine->restartQueued());
    // The other program lets the port go only after the first start's third attempt.
    auto release = kl::clock().singleShot(std::chrono::milliseconds(3500), [&] { holder.reset(); });
    pump(std::chrono::seconds(5));
    EXPECT_EQ(logs.count("Engine failed to start after 3 attempts"), 1);
    EXPECT_EQ(logs.count("Restarting engine"), 1);
    EXPECT_FALSE(engine->restartQueued());
    EXPECT_TRUE(engine->isIsolateAlive());
}

// A first start whose worker never answers must not leave the engine "starting" for good:
// the user's Retry would only be queued behind it and Art-Net would never come up.
TEST_F(EngineTest, FirstStartWhoseWorkerNeverAnswersGivesUpAndRetryRecovers) {
    spawner = [](const QString&, SendPort, SendPort exit, SendPort) {
        return std::make_unique<HungHandle>(std::move(exit));
    };
    make();
    pump(std::chrono::seconds(40), std::chrono::milliseconds(500));
    EXPECT_FALSE(engine->starting());
    EXPECT_EQ(logs.count("Socket bind failed (attempt "), 3);
    EXPECT_EQ(logs.count("Engine failed to start after 3 attempts"), 1);
    EXPECT_TRUE(error->hasError());
    spawner = spawnEngineInline;
    engine->restart(false, true);
    pump(std::chrono::seconds(1));
    EXPECT_TRUE(engine->isIsolateAlive());
    EXPECT_FALSE(error->hasError());
}

TEST_F(EngineTest, NoAddressShowsTheWifiError) {
    net->wifi.reset();
    net->ifaces.clear();
    make();
    pump(std::chrono::milliseconds(100));
    EXPECT_FALSE(engine->isIsolateAlive());
    EXPECT_EQ(logs.count("Server failed to start: 1"), 1);
}

// A namespace with only loopback: with the preference on, the loopback address stands for the
// network, so a stand-in node there is polled and driven; restarts keep to it as well.
TEST_F(EngineTest, WithLoopbackAllowedAMachineWithoutANetworkRunsOnLoopback) {
    FakeNode a("127.0.0.3");
    net->wifi.reset();
    net->ifaces.clear();
    prefs.allowLoopback = true;
    make();
    pump(std::chrono::milliseconds(200));
    ASSERT_TRUE(engine->isIsolateAlive());
    EXPECT_EQ(logs.count("Server failed to start"), 0);
    EXPECT_EQ(engine->server().ownAddress().toString(), "127.0.0.1");
    EXPECT_EQ(engine->broadcastIP().toString(), "127.0.0.3");
    engine->controller()->setValue(1, 1, 42);
    engine->controller()->flush();
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 1), 42);

    engine->restart();
    pump(std::chrono::seconds(2), std::chrono::milliseconds(250));
    EXPECT_TRUE(engine->isIsolateAlive());
    EXPECT_FALSE(engine->selfHealArmed());
    EXPECT_EQ(logs.count("Restart attempt"), 0);
}

// The fallback is only a fallback: a real address is still taken first.
TEST_F(EngineTest, WithLoopbackAllowedARealAddressStillWins) {
    net->wifi.reset();
    net->ifaces = {{"eth0", {{"10.1.2.3", "255.255.255.0"}}}};
    prefs.allowLoopback = true;
    make();
    pump(std::chrono::milliseconds(100));
    EXPECT_EQ(engine->server().ownAddress().toString(), "10.1.2.3");
}

TEST_F(EngineTest, RestartGivesUpArmsSelfHealAndHealsWhenTheNetworkReturns) {
    make();
    pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(engine->isIsolateAlive());
    net->wifi.reset();
    net->ifaces.clear();
    engine->restart();
    pump(std::chrono::seconds(40), std::chrono::milliseconds(250));
    EXPECT_EQ(logs.count("Restart attempt 8/8 failed: IP fetch failed (1)"), 1);
    EXPECT_EQ(logs.count("Restart failed after 8 attempts: IP fetch failed (1)"), 1);
    EXPECT_TRUE(engine->selfHealArmed());
    EXPECT_FALSE(engine->hardBlocked());
    const auto crumbs = engine->lifecycleBreadcrumbs();
    ASSERT_FALSE(crumbs.isEmpty());
    EXPECT_TRUE(crumbs.back().endsWith("restart end: gave up"));

    net->wifi = QStringLiteral("127.0.0.1");
    net->ifaces = {{"lo", {{"127.0.0.1", "255.255.255.0"}}}};
    pump(std::chrono::seconds(21), std::chrono::milliseconds(250));
    EXPECT_EQ(logs.count("Art-Net self-heal tick — re-attempting restart"), 1);
    EXPECT_TRUE(engine->isIsolateAlive());
    EXPECT_FALSE(engine->selfHealArmed());
    EXPECT_TRUE(engine->lifecycleBreadcrumbs().back().startsWith(
        engine->lifecycleBreadcrumbs().back().left(10)));
    EXPECT_LE(engine->lifecycleBreadcrumbs().size(), 10);
}

TEST_F(EngineTest, RestartsAskedForDuringARestartRunExactlyOnceMore) {
    make();
    pump(std::chrono::milliseconds(100));
    engine->restart();
    engine->restart();
    engine->restart();
    engine->restart();
    EXPECT_TRUE(engine->restartQueued());
    pump(std::chrono::seconds(1));
    EXPECT_EQ(logs.count("Restarting engine"), 2);
    EXPECT_TRUE(engine->isIsolateAlive());
    EXPECT_FALSE(engine->restartQueued());
}

TEST_F(EngineTest, RepeatedSpawnTimeoutsHardBlockUntilTheUserRetries) {
    make();
    pump(std::chrono::milliseconds(100));
    spawner = [](const QString&, SendPort, SendPort exit, SendPort) {
        return std::make_unique<HungHandle>(std::move(exit));
    };
    engine->restart();
    pump(std::chrono::seconds(120), std::chrono::milliseconds(500));
    EXPECT_TRUE(engine->hardBlocked());
    EXPECT_FALSE(engine->selfHealArmed());
    EXPECT_EQ(logs.count("Restart failed after 8 attempts — engine isolate would not start (8 "
                         "timeouts)"),
              1);
    // Socket deaths and self-heal are ignored while hard-blocked; the user's Retry clears it.
    spawner = spawnEngineInline;
    engine->restart(false, true);
    pump(std::chrono::seconds(1));
    EXPECT_FALSE(engine->hardBlocked());
    EXPECT_TRUE(engine->isIsolateAlive());
}

TEST_F(EngineTest, SecondSendFailureStrikeHardBlocks) {
    make();
    pump(std::chrono::milliseconds(100));
    engine->controller()->onError("SendFailed: SocketException: Send failed (OS Error: No route "
                                  "to host, errno = 113)");
    EXPECT_EQ(engine->sendFailureCount(), 1);
    engine->controller()->onStats(EngineStats{10, 10, 1, 0, 113, "x"});
    EXPECT_EQ(engine->sendFailureCount(), 0); // sends succeeding again
    engine->controller()->onError("SendFailed: No route to host");
    engine->controller()->onError("SendFailed: No route to host");
    EXPECT_TRUE(engine->hardBlocked());
    engine->controller()->onError("Socket error: something else"); // does not count
    EXPECT_EQ(engine->sendFailureCount(), 0);
}

TEST_F(EngineTest, SocketDeathRestartsTheWorker) {
    make();
    pump(std::chrono::milliseconds(100));
    engine->controller()->onSocketClosed();
    pump(std::chrono::milliseconds(500));
    EXPECT_EQ(logs.count("Socket died — attempting auto-restart"), 1);
    EXPECT_TRUE(engine->isIsolateAlive());
}

TEST_F(EngineTest, EveryUniverseOnStageIsSentAgainAfterARestart) {
    FakeNode bcast("127.0.0.3");
    make();
    pump(std::chrono::milliseconds(100));
    auto wakelock = std::make_shared<WakelockCoordinator>(WakelockCoordinator::Operation{},
                                                          WakelockCoordinator::Operation{});
    DmxOutput output(engine->controller(), wakelock);
    output.setValue(DmxSource::manual, 4, 1, 123);
    output.flush();
    ASSERT_TRUE(bcast.waitFor(1));
    const auto before = bcast.received.size();
    engine->restart();
    pump(std::chrono::milliseconds(500));
    ASSERT_TRUE(engine->isIsolateAlive());
    // The new worker starts empty; the stage goes out again without a new write.
    auto resent = [&]() -> std::optional<QByteArray> {
        for (auto i = before; i < bcast.received.size(); ++i) {
            const auto d = bcast.data(i);
            if (d.size() == 530 && kltest::universeOf(d) == 4) return d;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(kltest::waitFor([&] { return resent().has_value(); }));
    EXPECT_EQ(kltest::slotOf(*resent(), 1), 123);
}

// With the broadcast fallback off, the stage sent again to a new worker must not go out as
// broadcast before the worker has been told the setting (its routes are empty then).
TEST_F(EngineTest, WithTheBroadcastFallbackOffARestartBroadcastsNoDmx) {
    FakeNode bcast("127.0.0.3");
    prefs.broadcastFallback = false;
    make();
    pump(std::chrono::milliseconds(100));
    auto wakelock = std::make_shared<WakelockCoordinator>(WakelockCoordinator::Operation{},
                                                          WakelockCoordinator::Operation{});
    DmxOutput output(engine->controller(), wakelock);
    output.setValue(DmxSource::manual, 4, 1, 123);
    output.flush();
    engine->restart();
    pump(std::chrono::milliseconds(500));
    ASSERT_TRUE(engine->isIsolateAlive());
    ASSERT_TRUE(bcast.waitFor(1)); // the ArtPolls still go out
    bcast.settle();
    for (const auto& d : bcast.received)
        EXPECT_NE(artnetGetOpCode(d.data()), toInt(ArtnetOpCode::dmx))
            << "universe " << kltest::universeOf(d.data()) << " broadcast";
}

TEST_F(EngineTest, PollRepliesRouteEveryBindIndexOfANode) {
    make();
    pump(std::chrono::milliseconds(100));
    auto reply = [&](const QByteArray& bytes) {
        engine->handlePacket(EngineDatagram{bytes, QStringLiteral("127.0.0.2"), 6454});
    };
    reply(pollReply(1, 6, 1, 2, {3, 4, 5, 6}));
    // NumPorts 6 gives four routes; Net 1, Sub-Net 2, SwOut 3 is universe 0x0123.
    auto routes = engine->controller()->routedUniverses();
    EXPECT_EQ(routes, (std::vector<int>{0x123, 0x124, 0x125, 0x126}));
    reply(pollReply(2, 4, 0, 0, {7, 8, 9, 10}));
    // The second bind index adds its ports; the first one's stay routed.
    EXPECT_EQ(engine->controller()->routedUniverses().size(), 8u);
    EXPECT_EQ(engine->controller()->routesFor(7).at(0).physicalPort(), 4);
    // A new reply for bind index 1 replaces only that bind index's ports.
    reply(pollReply(1, 1, 0, 0, {12}));
    const auto now = engine->controller()->routedUniverses();
    EXPECT_EQ(now.size(), 5u);
    EXPECT_EQ(engine->controller()->routesFor(12).size(), 1u);
    EXPECT_TRUE(engine->controller()->routesFor(0x123).empty());
    EXPECT_EQ(engine->controller()->nodeAddress(NodeId{Mac{0x0A, 1, 2, 3, 4, 5}})->toString(),
              "127.0.0.2");
}

// Nodes of more than four ports answer a poll with one reply per page (bind index 1, 2, ...)
// in one burst, all pages alike but for BindIndex and SwOut. Read by the worker before the UI
// thread takes any, the pages wait side by side; every page must reach the registry and the
// routes, whatever else the burst holds.
TEST_F(EngineTest, EveryPageOfANodeSurvivesABurstThatWaitsForTheUiThread) {
    FakeNode nodes("127.0.0.2");
    ASSERT_TRUE(nodes.bound);
    registry = std::make_shared<DiscoveredNodesNotifier>();
    make();
    pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(engine->isIsolateAlive());
    struct Node {
        quint8 macLo;
        int sub, pages;
    };
    const std::vector<Node> rig = {{0x11, 1, 2}, {0x22, 2, 4}};
    auto page = [](const Node& n, int bindIndex) {
        kltest::ReplyFields f;
        f.mac = {0x0A, 1, 2, 3, 4, n.macLo};
        f.sub = n.sub;
        f.bindIndex = bindIndex;
        for (int i = 0; i < 4; ++i)
            f.swOut[std::size_t(i)] = quint8(4 * (bindIndex - 1) + i);
        f.shortName = bindIndex == 1 ? QByteArray("Rack ") + char('A' + n.sub)
                                     : QByteArray("Rack page ") + char('0' + bindIndex);
        return kltest::artPollReply(f);
    };
    // The whole burst is in the socket before the worker reads any of it: other nodes
    // answering, and the pages of both racks among them.
    for (int other = 0; other < 200; ++other) {
        kltest::ReplyFields f;
        f.mac = {0x0A, 9, 9, 9, quint8(other >> 8), quint8(other)};
        f.sub = 8;
        nodes.send(kltest::artPollReply(f), "127.0.0.1");
    }
    for (const auto& n : rig)
        for (int b = 1; b <= n.pages; ++b)
            nodes.send(page(n, b), "127.0.0.1");
    // The last of the burst: once it is in, everything before it has been taken in.
    kltest::ReplyFields last;
    last.mac = {0x0A, 7, 7, 7, 7, 7};
    last.sub = 9;
    nodes.send(kltest::artPollReply(last), "127.0.0.1");
    ASSERT_TRUE(kltest::waitFor(
        [&] {
            return registry->node(NodeId{Mac{0x0A, 7, 7, 7, 7, 7}});
        },
        5000))
        << registry->count() << " nodes";
    EXPECT_EQ(registry->count(), 203);
    for (const auto& n : rig) {
        const NodeId id{Mac{0x0A, 1, 2, 3, 4, n.macLo}};
        const auto* node = registry->node(id);
        ASSERT_NE(node, nullptr) << n.pages << " pages";
        EXPECT_EQ(int(node->portReplies.size()), n.pages);
        EXPECT_EQ(node->portCount(), 4 * n.pages);
        ASSERT_TRUE(node->primaryReply());
        EXPECT_EQ(node->primaryReply()->shortName(), QStringLiteral("Rack ") + QChar('A' + n.sub));
        for (int port = 0; port < 4 * n.pages; ++port) {
            const int universe = (n.sub << 4) | port;
            EXPECT_EQ(node->universeForPort(port), universe) << n.pages << " pages, port " << port;
            const auto routes = engine->controller()->routesFor(universe);
            ASSERT_EQ(routes.size(), 1u) << "universe " << universe;
            EXPECT_EQ(routes[0].node(), id);
            EXPECT_EQ(routes[0].physicalPort(), port);
        }
    }
}

// A node answers every poll with what it said before: that costs no route work, and a change
// sends the worker that node's routes alone.
TEST_F(EngineTest, AnIdenticalReplyLeavesTheRoutesAndAChangeSendsOnlyThatNode) {
    auto commands = std::make_shared<std::vector<EngineMessage>>();
    spawner = [commands](const QString&, SendPort main, SendPort exit, SendPort) {
        auto h = std::make_unique<RecordingHandle>(std::move(main), std::move(exit));
        h->commands = commands;
        return h;
    };
    make();
    pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(engine->isIsolateAlive());
    auto routeCommands = [&] {
        std::vector<std::pair<QString, QList<EngineRouteEntry>>> out;
        for (const auto& m : *commands) {
            EXPECT_NE(EngineMessages::typeOf(m), int(EngineCommand::updateRoutes));
            if (auto r = EngineMessages::decodeNodeRoutes(m)) out.push_back(*r);
        }
        return out;
    };
    auto reply = [&](const QByteArray& bytes, const char* from) {
        engine->handlePacket(EngineDatagram{bytes, QString::fromLatin1(from), 6454});
        QCoreApplication::processEvents();
    };
    const std::array<int, 6> a{0x0A, 1, 2, 3, 4, 5}, b{0x0A, 1, 2, 3, 4, 6};
    reply(pollReply(1, 2, 0, 0, {1, 2}, a), "127.0.0.2");
    reply(pollReply(1, 1, 0, 0, {3}, b), "127.0.0.3");
    for (int i = 0; i < 5; ++i) {
        reply(pollReply(1, 2, 0, 0, {1, 2}, a), "127.0.0.2");
        reply(pollReply(1, 1, 0, 0, {3}, b), "127.0.0.3");
    }
    auto sent = routeCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, (Mac{0x0A, 1, 2, 3, 4, 5}.toString()));
    EXPECT_EQ(sent[0].second.size(), 2);
    EXPECT_EQ(sent[1].second.size(), 1);

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* from;
        int routes; // the node's routes the worker is sent
    };
    const std::vector<Case> changes = {
        {"a port moves", pollReply(1, 2, 0, 0, {1, 9}, a), "127.0.0.2", 2},
        {"the node moves", pollReply(1, 2, 0, 0, {1, 9}, a), "127.0.0.9", 2},
        {"a second bind index", pollReply(2, 1, 0, 0, {4}, a), "127.0.0.9", 3},
    };
    for (const auto& c : changes) {
        commands->clear();
        reply(c.bytes, c.from);
        reply(c.bytes, c.from);
        sent = routeCommands();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0].first, (Mac{0x0A, 1, 2, 3, 4, 5}.toString())) << c.what;
        ASSERT_EQ(sent[0].second.size(), c.routes) << c.what;
        for (const auto& e : sent[0].second)
            EXPECT_EQ(e.address, QString::fromLatin1(c.from)) << c.what;
    }
    // The other node's routes were never sent again, and the UI side still holds them.
    EXPECT_EQ(engine->controller()->routesFor(3).size(), 1u);
    EXPECT_EQ(engine->controller()->routesFor(9).size(), 1u);
    EXPECT_TRUE(engine->controller()->routesFor(2).empty());
}

// A node that ages out of the registry (or is dropped to make room in a flood) takes its
// routes with it; the nodes still answering keep theirs.
TEST_F(EngineTest, ANodeThatAgedOutTakesItsRoutesWithIt) {
    registry = std::make_shared<DiscoveredNodesNotifier>();
    make();
    pump(std::chrono::milliseconds(100));
    const std::array<int, 6> gone{0x0A, 1, 2, 3, 4, 5}, stays{0x0A, 1, 2, 3, 4, 6};
    auto reply = [&](const std::array<int, 6>& mac, int universe, const char* from) {
        engine->handlePacket(EngineDatagram{pollReply(1, 1, 0, 0, {universe}, mac),
                                            QString::fromLatin1(from), 6454});
    };
    reply(gone, 1, "127.0.0.2");
    reply(stays, 2, "127.0.0.4");
    ASSERT_EQ(engine->controller()->routesFor(1).size(), 1u);
    for (int s = 0; s < 40; s += 4) {
        reply(stays, 2, "127.0.0.4");
        pump(std::chrono::seconds(4), std::chrono::milliseconds(500));
    }
    EXPECT_EQ(registry->count(), 1);
    EXPECT_TRUE(engine->controller()->routesFor(1).empty());
    EXPECT_FALSE(engine->controller()->nodeAddress(NodeId{Mac{0x0A, 1, 2, 3, 4, 5}}));
    EXPECT_EQ(engine->controller()->routesFor(2).size(), 1u);
    // It answers again: routed again.
    reply(gone, 1, "127.0.0.2");
    EXPECT_EQ(engine->controller()->routesFor(1).size(), 1u);
}

// A flood of made-up nodes past the registry's bound, beside the node the patch sends to and
// a node a fixture is linked to that nothing is sent to, all over the worker's real socket,
// a slice every 2 s: the made-up nodes of the slices that have missed the polls make room for
// the next ones. The two nodes are the stalest entries, yet they keep their places and their
// routes, and the patched node's ArtDmx keeps arriving at every flush of a change. A blackout
// of all midway sends every routed universe, the made-up nodes' too: that makes none of them
// used, and the flood still makes room for new nodes. A made-up node left out gets no route.
TEST_F(EngineTest, APatchedNodeKeepsItsRoutesAndItsDmxThroughAFlood) {
    FakeNode patched("127.0.0.2"), flood("127.0.0.4"), bcast("127.0.0.3"), linked("127.0.0.5");
    ASSERT_TRUE(patched.bound && flood.bound && bcast.bound && linked.bound);
    registry = std::make_shared<DiscoveredNodesNotifier>();
    links = std::make_shared<PatchedFixtureLinks>();
    const Mac linkedMac{0x0A, 0x77, 0, 0, 0, 1};
    // The patch's fixtures are on universe 5, and one is linked to the second node.
    links->set({.nodes = {linkedMac}, .universes = {5}});
    make();
    pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(engine->isIsolateAlive());
    kltest::ReplyFields mine;
    mine.sub = 0;
    mine.swOut = {5, 6, 7, 8};
    const NodeId id{
        Mac{mine.mac[0], mine.mac[1], mine.mac[2], mine.mac[3], mine.mac[4], mine.mac[5]}};
    patched.send(kltest::artPollReply(mine), "127.0.0.1");
    ASSERT_TRUE(kltest::waitFor([&] { return registry->node(id) != nullptr; }));
    kltest::ReplyFields other;
    other.ip = {127, 0, 0, 5};
    other.bindIp = other.ip;
    other.mac = {0x0A, 0x77, 0, 0, 0, 1};
    other.sub = 12;
    const NodeId linkedId{linkedMac};
    linked.send(kltest::artPollReply(other), "127.0.0.1");
    ASSERT_TRUE(kltest::waitFor([&] { return registry->node(linkedId) != nullptr; }));
    engine->controller()->setValue(5, 1, 1);
    engine->controller()->flush();
    ASSERT_TRUE(patched.waitFor(1));

    const int bound = int(DiscoveredNodesNotifier::kMaxUdpNodes);
    int made = 0, frames = 1;
    for (int round = 0; round < 12; ++round) {
        // A slice of new made-up nodes, each on universes of its own, taken in before the next.
        for (int i = 0; i < 256; ++i, ++made) {
            kltest::ReplyFields f;
            f.ip = {127, 0, 0, 4};
            f.mac = {0x0A, 0x66, 0, quint8(made >> 16), quint8(made >> 8), quint8(made)};
            f.net = 1 + (made >> 12) % 100;
            f.sub = (made >> 4) & 0x0F;
            f.swOut = {quint8(made & 0x0F), 0, 0, 0};
            f.numPorts = 1;
            flood.send(kltest::artPollReply(f), "127.0.0.1");
        }
        const auto last = NodeId{Mac{0x0A, 0x66, 0, quint8((made - 1) >> 16),
                                     quint8((made - 1) >> 8), quint8(made - 1)}};
        ASSERT_TRUE(kltest::waitFor([&] { return registry->node(last) != nullptr; }, 5000))
            << "round " << round;
        pump(std::chrono::seconds(2));
        ASSERT_LE(registry->count(), bound + 1);
        ASSERT_NE(registry->node(id), nullptr) << "after " << made << " made-up nodes";
        ASSERT_EQ(engine->controller()->routesFor(5).size(), 1u) << "after " << made;
        ASSERT_NE(registry->node(linkedId), nullptr) << "after " << made << " made-up nodes";
        ASSERT_EQ(engine->controller()->routesFor(12 << 4).size(), 1u) << "after " << made;
        if (round == 4) {
            engine->controller()->blackoutAll();
            engine->controller()->flush();
            frames += 4; // universes 5 to 8
            ASSERT_TRUE(patched.waitFor(std::size_t(frames)));
        }
        // The patch's next value reaches the node.
        engine->controller()->setValue(5, 1, 2 + round);
        engine->controller()->flush();
        ++frames;
        ASSERT_TRUE(patched.waitFor(std::size_t(frames))) << "after " << made << " made-up nodes";
        EXPECT_EQ(kltest::slotOf(patched.data(std::size_t(frames - 1)), 1), 2 + round);
    }
    EXPECT_GT(made, bound);
    // The made-up nodes in the registry answer again, then a slice more comes: every place
    // has answered within the polls' time, so these stay out, and the engine routes none.
    const auto madeUp = [](int m) {
        kltest::ReplyFields f;
        f.ip = {127, 0, 0, 4};
        f.mac = {0x0A, 0x66, 0, quint8(m >> 16), quint8(m >> 8), quint8(m)};
        f.net = 1 + (m >> 12) % 100;
        f.sub = (m >> 4) & 0x0F;
        f.swOut = {quint8(m & 0x0F), 0, 0, 0};
        f.numPorts = 1;
        return f;
    };
    for (int m = 0, sent = 0; m < made; ++m) {
        const kltest::ReplyFields f = madeUp(m);
        if (!registry->node(
                NodeId{Mac{f.mac[0], f.mac[1], f.mac[2], f.mac[3], f.mac[4], f.mac[5]}}))
            continue;
        flood.send(kltest::artPollReply(f), "127.0.0.1");
        if (++sent % 256 == 0) pump(std::chrono::milliseconds(50)); // a slice at a time
    }
    pump(std::chrono::milliseconds(500));
    // They fill what room there is and the others stay out, unrouted.
    const int from = made;
    for (int i = 0; i < 300; ++i, ++made) {
        kltest::ReplyFields f;
        f.ip = {127, 0, 0, 4};
        f.mac = {0x0A, 0x66, 0, quint8(made >> 16), quint8(made >> 8), quint8(made)};
        f.net = 101;
        f.numPorts = 1;
        flood.send(kltest::artPollReply(f), "127.0.0.1");
    }
    pump(std::chrono::milliseconds(500));
    std::size_t taken = 0;
    for (int m = from; m < made; ++m)
        taken += registry->node(NodeId{
                     Mac{0x0A, 0x66, 0, quint8(m >> 16), quint8(m >> 8), quint8(m)}}) != nullptr;
    EXPECT_EQ(registry->count(), bound);
    EXPECT_LT(taken, 300u);
    EXPECT_EQ(engine->controller()->routesFor(101 << 8).size(), taken);
    // Universe 5 was never broadcast: it kept its route throughout.
    for (const auto& d : bcast.received) {
        if (artnetGetOpCode(d.data()) == toInt(ArtnetOpCode::dmx)) {
            EXPECT_NE(kltest::universeOf(d.data()), 5);
        }
    }
}

// An ArtIpProgReply over the Bluetooth link gives the node its programmed address (ProgIp at
// 16), not bytes 10 to 13, which in this packet are the protocol version and filler.
TEST_F(EngineTest, AnIpProgReplyOverBluetoothGivesTheNodeItsProgrammedAddress) {
    registry = std::make_shared<DiscoveredNodesNotifier>();
    make();
    const Mac mac{0x0A, 1, 2, 3, 4, 5};
    registry->handlePollReply(
        mac, std::make_shared<ArtnetPollReplyPacket>(QByteArrayView(pollReply(1, 1, 0, 0, {0}))),
        TransportType::zazezevuBle);
    QByteArray reply(34, 0);
    std::memcpy(reply.data(), kArtnetId, 8);
    reply[8] = 0x00;
    reply[9] = char(0xF9);
    reply[11] = 14;
    const char ip[] = {10, 0, 0, 42};
    std::memcpy(reply.data() + 16, ip, 4);
    engine->handleBleArtnetOpcode(mac, reply, false);
    const auto* node = registry->state()->find(NodeId{mac, TransportType::zazezevuBle});
    ASSERT_TRUE(node && node->netConfig && node->ipAddress);
    EXPECT_EQ(node->ipAddress->toString(), "10.0.0.42");
}

TEST_F(EngineTest, RoutedUniverseGoesToTheNodeNotTheBroadcast) {
    FakeNode node("127.0.0.2"), bcast("127.0.0.3");
    make();
    pump(std::chrono::milliseconds(100));
    engine->handlePacket(EngineDatagram{pollReply(1, 1, 0, 0, {5}), "127.0.0.2", 6454});
    engine->controller()->setValue(5, 2, 77);
    engine->controller()->flush();
    ASSERT_TRUE(node.waitFor(1));
    EXPECT_EQ(kltest::universeOf(node.data(0)), 5);
    EXPECT_EQ(kltest::slotOf(node.data(0), 2), 77);
    for (const auto& d : bcast.received)
        EXPECT_NE(kltest::universeOf(d.data()), 5);
}

// A reply too short to hold the node's MAC describes no node: it must not enter the
// registry as a node of MAC 00:00:00:00:00:00, nor route anything. 207 bytes (through the
// MAC) is the shortest reply a node may send; such a reply is taken.
TEST_F(EngineTest, PollRepliesTooShortToNameTheirNodeAreDropped) {
    registry = std::make_shared<DiscoveredNodesNotifier>();
    make();
    pump(std::chrono::milliseconds(100));
    for (int length : {10, 12, 100, 206}) {
        engine->handlePacket(
            EngineDatagram{pollReply(1, 1, 0, 0, {5}).left(length), "127.0.0.2", 6454});
        EXPECT_EQ(registry->count(), 0) << length;
        EXPECT_TRUE(engine->controller()->routedUniverses().empty()) << length;
    }
    engine->handlePacket(EngineDatagram{pollReply(1, 1, 0, 0, {5}).left(207), "127.0.0.2", 6454});
    EXPECT_EQ(registry->count(), 1);
    EXPECT_NE(registry->node(NodeId{Mac{0x0A, 1, 2, 3, 4, 5}}), nullptr);
    EXPECT_EQ(engine->controller()->routedUniverses(), (std::vector<int>{5}));
}

// Nodes that leave their MAC zero are told apart by address and bind index: each keeps its
// own entry, address and routes, and DMX for one reaches that one.
TEST_F(EngineTest, NodesWithoutAMacKeepEntriesOfTheirOwn) {
    FakeNode first("127.0.0.2"), second("127.0.0.3");
    registry = std::make_shared<DiscoveredNodesNotifier>();
    make();
    pump(std::chrono::milliseconds(100));
    const std::array<int, 6> none{0, 0, 0, 0, 0, 0};
    engine->handlePacket(EngineDatagram{pollReply(1, 1, 0, 0, {5}, none), "127.0.0.2", 6454});
    engine->handlePacket(EngineDatagram{pollReply(1, 1, 0, 0, {6}, none), "127.0.0.3", 6454});
    engine->handlePacket(EngineDatagram{pollReply(1, 1, 0, 0, {5}, none), "127.0.0.2", 6454});
    EXPECT_EQ(registry->count(), 2);
    const Mac a{0x02, 127, 0, 0, 2, 1}, b{0x02, 127, 0, 0, 3, 1};
    ASSERT_NE(registry->node(NodeId{a}), nullptr);
    ASSERT_NE(registry->node(NodeId{b}), nullptr);
    EXPECT_EQ(engine->controller()->nodeAddress(NodeId{a})->toString(), "127.0.0.2");
    EXPECT_EQ(engine->controller()->nodeAddress(NodeId{b})->toString(), "127.0.0.3");
    EXPECT_EQ(engine->controller()->routesFor(5).size(), 1u);
    EXPECT_EQ(engine->controller()->routesFor(6).size(), 1u);
    engine->controller()->setValue(6, 1, 99);
    engine->controller()->flush();
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(kltest::universeOf(second.data(0)), 6);
    EXPECT_EQ(kltest::slotOf(second.data(0), 1), 99);
    // A node that names its MAC keeps it.
    EXPECT_EQ(registryMacOf(ArtnetPollReplyPacket(QByteArrayView(pollReply(1, 1, 0, 0, {5}))), 0),
              (Mac{0x0A, 1, 2, 3, 4, 5}));
}

// ---- own address ----

TEST(ArtnetServerTest, AddressAndBroadcastFromTheInterfaceNetmask) {
    struct Case {
        std::optional<QString> wifi;
        std::vector<NetworkInterfaceInfo> ifaces;
        QString own, broadcast;
    };
    const std::vector<Case> cases = {
        {"192.168.1.40",
         {{"wlan", {{"192.168.1.40", "255.255.255.0"}}}},
         "192.168.1.40",
         "192.168.1.255"},
        // A /16 network broadcasts to its real broadcast, not to x.y.z.255.
        {"10.0.0.23", {{"eth", {{"10.0.0.23", "255.255.0.0"}}}}, "10.0.0.23", "10.0.255.255"},
        // No Wi-Fi answer: the first private address wins over an earlier public fallback.
        {std::nullopt,
         {{"a", {{"169.254.10.2", "255.255.0.0"}, {"172.32.0.5", "255.255.255.0"}}},
          {"b", {{"172.20.1.5", "255.255.255.0"}}}},
         "172.20.1.5",
         "172.20.1.255"},
        {std::nullopt, {{"a", {{"2.0.0.10", "255.0.0.0"}}}}, "2.0.0.10", "2.255.255.255"},
        // Unknown mask: the last number becomes 255.
        {std::nullopt, {{"a", {{"2.5.6.7", ""}}}}, "2.5.6.7", "2.5.6.255"},
        // A stale Wi-Fi answer is replaced by the scan.
        {"192.168.9.9", {{"eth", {{"10.1.2.3", "255.255.255.0"}}}}, "10.1.2.3", "10.1.2.255"},
    };
    for (const auto& c : cases) {
        auto net = std::make_shared<FakeNetworkInfo>();
        net->wifi = c.wifi;
        net->ifaces = c.ifaces;
        ArtnetServer server(net);
        ASSERT_EQ(server.startServer(), 0) << c.own.toStdString();
        EXPECT_TRUE(server.bound());
        EXPECT_EQ(server.ownAddress().toString(), c.own);
        EXPECT_EQ(server.broadcastAddress().toString(), c.broadcast);
    }
}

TEST(ArtnetServerTest, NoAddressAndUnboundSends) {
    auto net = std::make_shared<FakeNetworkInfo>();
    net->wifi.reset();
    net->ifaces.clear();
    ArtnetServer server(net);
    EXPECT_EQ(server.startServer(), 1);
    EXPECT_FALSE(server.bound());
    EXPECT_TRUE(ArtnetServer::isPrivate172("172.16.0.1"));
    EXPECT_FALSE(ArtnetServer::isPrivate172("172.32.0.1"));
    net->fail = true;
    EXPECT_TRUE(server.ipIsOnLiveInterface("1.2.3.4")); // listing failed: trusted
}
