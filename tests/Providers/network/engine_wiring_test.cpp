// The Art-Net services as the application builds them: one container, the engine read as the
// sign-in gate reads it at the first frame, and everything else reached through its provider
// (node commands, the request manager, the fixture universe sync over a real SQLite file).
// The far side is a fake node on a real UDP socket on loopback; the worker binds 127.0.0.1
// and broadcasts to 127.0.0.3 because the preference store says so.
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Providers/network/fixture_universe_sync.h"
#include "Providers/network/loopback_engine_test.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/patched_fixture_links.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const QString kWorker = kltest::kEngineAddress;
const QString kBroadcast = kltest::kEngineBroadcast;

// A node that answers ArtPoll and ArtAddress with its ArtPollReply, as nodes do. One that
// does not implement ArtAddress answers with its old values.
class ReplyingNode {
public:
    ReplyingNode(const QString& address, bool appliesArtAddress)
        : applies(appliesArtAddress), node(address) {
        QObject::connect(node.socket.get(), &QUdpSocket::readyRead, node.socket.get(),
                         [this] { answer(); });
    }
    void answer() {
        for (; handled < node.received.size(); ++handled) {
            const QByteArray d = node.received[handled].data();
            const int opcode = artnetGetOpCode(d);
            if (opcode == toInt(ArtnetOpCode::address)) {
                ++addressRequests;
                if (applies) apply(d);
            } else if (opcode == toInt(ArtnetOpCode::poll)) {
                ++polls;
            } else {
                continue;
            }
            node.send(kltest::pollReplyBytes(spec), kWorker);
        }
    }
    void apply(const QByteArray& bytes) {
        ArtnetAddressPacket a;
        a.copyFromRaw(QByteArrayView(bytes), int(bytes.size()));
        if (!a.shortName().isEmpty()) spec.shortName = a.shortName().toLatin1();
        if (!a.longName().isEmpty()) spec.longName = a.longName().toLatin1();
        if (a.programNetSwitchEnable()) spec.net = a.netSwitch();
        if (a.programSubSwitchEnable()) spec.sub = a.subSwitch();
        for (int i = 0; i < 4; ++i)
            if (a.getProgramSwOutEnable(i)) spec.swOut[size_t(i)] = a.swOut()[size_t(i)] & 0x0F;
    }
    bool applies;
    kltest::ReplySpec spec;
    int addressRequests = 0;
    int polls = 0;
    std::size_t handled = 0;
    // Declared last: its own readyRead handler, connected first, fills `received` before ours.
    FakeNode node;
};

struct Recorder : ConfigRequestDialogs {
    std::vector<QString> events;
    void showLoading(const QString& t, const QString&, const QColor&) override {
        events.push_back("loading:" + t);
    }
    void closeLoading() override { events.push_back("close"); }
    void showInfo(const QString& m, const QString& t, const QColor&) override {
        events.push_back("info:" + t + ":" + m);
    }
};

class AppWiring : public kltest::LoopbackEngineTest {
protected:
    int fixtureOnPort(int port, int universe) {
        auto f = db.c().fixtureRepo->getById(db.fixture(db.patch()));
        FixtureSnapshot s = *kltest::await(f);
        s.deviceMac = kMac.toString();
        s.devicePortIndex = port;
        s.universe = universe;
        return kltest::await(db.c().fixtureRepo->upsert(s, WriteSource::server));
    }
    FixtureSnapshot fixture(int id) { return *kltest::await(db.c().fixtureRepo->getById(id)); }
};

QByteArray identify() {
    ArtnetAddressPacket p;
    p.setCommand(0x04);
    return p.udpPacket();
}

} // namespace

TEST_F(AppWiring, NodeCommandsLeaveThroughTheWorkersSocket) {
    FakeNode node("127.0.0.2");
    auto command = container->read(nodeCommandProvider);
    const NodeId id{kMac, TransportType::udp};
    // Before the engine runs: refused, not reported as sent.
    EXPECT_EQ(command->sendPacket(identify(), {"Locate", QHostAddress("127.0.0.2"), id}),
              NodeCommandResult::notRunning);
    startEngine();

    EXPECT_EQ(command->sendPacket(identify(), {"Locate", QHostAddress("127.0.0.2"), id}),
              NodeCommandResult::sent);
    EXPECT_EQ(command->sendBurst(3, identify(), {"Locate", QHostAddress("127.0.0.2"), id}),
              NodeCommandResult::sent);
    ASSERT_TRUE(node.waitFor(4));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(node.data(i), identify());
        EXPECT_EQ(node.received[i].senderAddress(), QHostAddress(kWorker));
    }

    // Addressed by identity only: unknown until the node has answered, then its address.
    EXPECT_EQ(command->sendPacket(identify(), {"Locate", std::nullopt, id}),
              NodeCommandResult::noDestination);
    node.send(kltest::pollReplyBytes({}), kWorker);
    pump(100ms);
    EXPECT_EQ(command->sendPacket(identify(), {"Locate", std::nullopt, id}),
              NodeCommandResult::sent);
    ASSERT_TRUE(node.waitFor(5));
    EXPECT_EQ(node.data(4), identify());
}

TEST_F(AppWiring, APortsNewUniverseMovesItsFixturesAndKeepsAnEditMadeMeanwhile) {
    const int onPort0 = fixtureOnPort(0, 3);
    const int onPort1 = fixtureOnPort(1, 1);
    FakeNode node("127.0.0.2");
    startEngine();
    // Built with the engine, not by a page.
    auto sync = container->peek(fixtureUniverseSyncProvider);
    ASSERT_TRUE(sync);

    kltest::ReplySpec spec; // ports 0..3 on universes 3, 1, 2, 3
    spec.swOut = {3, 1, 2, 3};
    node.send(kltest::pollReplyBytes(spec), kWorker);
    pump(200ms);
    // First sight with the universes the fixtures are on already: nothing to write.
    EXPECT_TRUE(db.pending().empty());

    // The node moves port 0 to universe 4. The database is held busy, so the sync's read of
    // the fixture list comes first, then the user's rename, then the sync's write.
    FixtureSnapshot edited = fixture(onPort0);
    edited.name = QStringLiteral("Renamed");
    QSemaphore hold;
    auto busy = db.c().db().run([&hold](sql::SqlSession&) { hold.acquire(); });
    spec.swOut = {4, 1, 2, 3};
    node.send(kltest::pollReplyBytes(spec), kWorker);
    ASSERT_TRUE(kltest::waitFor([&] { return sync->state().at({kMac.toString(), 0}) == 4; }));
    auto rename = db.c().fixtureRepo->upsert(edited, WriteSource::user);
    hold.release();
    kltest::await(busy);
    kltest::await(rename);
    ASSERT_TRUE(kltest::waitFor([&] { return fixture(onPort0).universe == 4; }));

    const FixtureSnapshot moved = fixture(onPort0);
    EXPECT_EQ(moved.name, "Renamed");
    EXPECT_EQ(fixture(onPort1).universe, 1);
    // Both are user writes for the cloud; the last one carries the rename and the universe.
    const auto pending = db.pending();
    ASSERT_FALSE(pending.empty());
    const auto payload = kltest::payloadOf(pending.back());
    EXPECT_EQ(pending.back().entityLocalId, onPort0);
    EXPECT_EQ(payload["name"], "Renamed");
    EXPECT_EQ(payload["universe"], 4);
}

// A fixture of the patch is linked to a node, and nothing has been sent to it yet. A flood of
// made-up nodes past the registry's bound, a slice every 2 s, makes the node the stalest entry;
// it keeps its place and its routes all the same, and only made-up nodes that have missed the
// polls make room.
TEST_F(AppWiring, AFloodKeepsANodeAFixtureIsLinkedToThoughNothingWasSentToIt) {
    fixtureOnPort(0, 0);
    FakeNode node("127.0.0.2"), flood("127.0.0.4");
    ASSERT_TRUE(node.bound && flood.bound);
    auto engine = startEngine();
    auto registry = container->read(discoveredNodesProvider);
    const NodeId id{kMac, TransportType::udp};
    kltest::ReplyFields mine;
    mine.mac = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    node.send(kltest::artPollReply(mine), kWorker);
    auto links = container->read(patchedFixtureLinksProvider);
    ASSERT_TRUE(kltest::waitFor([&] { return registry->node(id) && links->linksNode(kMac); }));

    const int bound = int(DiscoveredNodesNotifier::kMaxUdpNodes);
    int made = 0;
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 256; ++i, ++made) {
            kltest::ReplyFields f;
            f.ip = {127, 0, 0, 4};
            f.mac = {0x0A, 0x66, 0, quint8(made >> 16), quint8(made >> 8), quint8(made)};
            f.net = 1 + (made >> 8) % 100;
            f.numPorts = 1;
            flood.send(kltest::artPollReply(f), kWorker);
        }
        const NodeId last{Mac{0x0A, 0x66, 0, quint8((made - 1) >> 16), quint8((made - 1) >> 8),
                              quint8(made - 1)}};
        ASSERT_TRUE(kltest::waitFor([&] { return registry->node(last) != nullptr; }, 5000))
            << "round " << round;
        pump(2s);
        ASSERT_LE(registry->count(), bound);
        ASSERT_NE(registry->node(id), nullptr) << "after " << made << " made-up nodes";
        ASSERT_EQ(engine->controller()->routesFor(0).size(), 1u) << "after " << made;
    }
    EXPECT_GT(made, bound);
    // Nothing was sent to it: the link alone kept it.
    for (const auto& d : node.received)
        EXPECT_NE(artnetGetOpCode(d.data()), toInt(ArtnetOpCode::dmx));
}

TEST_F(AppWiring, AConfigurationRequestSucceedsOnlyWhenTheNodeShowsTheChange) {
    struct Case {
        const char* what;
        bool nodeApplies;
        bool rename; // else the universe of port 1
        bool succeeds;
    };
    const Case cases[] = {
        {"name, node ignores ArtAddress", false, true, false},
        {"name, node applies it", true, true, true},
        {"universe, node ignores ArtAddress", false, false, false},
        {"universe, node applies it", true, false, true},
    };
    auto engine = startEngine();
    auto manager = container->read(requestManagerProvider);
    EXPECT_EQ(manager.get(), &engine->requestManager());
    for (const auto& c : cases) {
        // The node lives on the broadcast address, so it also answers the engine's own polls.
        ReplyingNode node(kBroadcast, c.nodeApplies);
        ArtnetAddressPacket request;
        if (c.rename) {
            request.setShortName("Stage left");
            request.setLongName("Stage left");
        } else {
            request.setBindIndex(1);
            request.setNetSwitch(0);
            request.setProgramNetSwitchEnable(true);
            request.setSubSwitch(0);
            request.setProgramSubSwitchEnable(true);
            request.setSwOut(1, 9);
            request.setProgramSwOutEnable(1);
        }
        ConfigRequestArgs args;
        args.ip = QHostAddress(kBroadcast);
        args.opcode = 0x2100;
        args.title = "Changing";
        args.message = "Wait";
        args.packet = request.udpPacket();
        args.targetNode = NodeId{kMac, TransportType::udp};
        args.device = kMac;
        args.successTitle = "Done";
        args.successMessage = "Changed";
        args.failTitle = "It didn't like that";
        args.failMessage = "The device did not respond in time";
        Recorder dialogs;
        auto done = ArtnetConfigRequestHelper::sendConfigRequest(&dialogs, *manager, args);
        pump(6s); // past the 13 sends 300 ms apart, and one poll of the engine
        ASSERT_TRUE(done.isFinished()) << c.what;
        const QString outcome = c.succeeds ? "info:Done:Changed"
                                           : "info:It didn't like that:The device did not "
                                             "respond in time";
        EXPECT_EQ(dialogs.events, (std::vector<QString>{"loading:Changing", "close", outcome}))
            << c.what;
        // A node that ignores the change gets every try; one that applies it, one.
        EXPECT_EQ(node.addressRequests, c.succeeds ? 1 : 13) << c.what;
        EXPECT_GE(node.polls, 1) << c.what; // the engine's own poll was answered too
    }
}
