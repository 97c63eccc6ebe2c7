// The node registry on virtual time: adding and refreshing nodes, ageing and removal of
// silent UDP nodes, Bluetooth buffering.
#include "Providers/network/discovered_nodes_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/profile_registry.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace kl;
using namespace std::chrono_literals;
using kltest::pollReply;
using kltest::ReplySpec;

namespace {
const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const NodeId kUdp{kMac, TransportType::udp};
const NodeId kBle{kMac, TransportType::zazezevuBle};

struct LogCapture {
    std::vector<LogRecord> records;
    Logs::Sink previous;
    LogLevel previousLevel;
    LogCapture() {
        previousLevel = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        previous = Logs::setSink([this](const LogRecord& r) { records.push_back(r); });
    }
    ~LogCapture() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(previousLevel);
    }
    int count(const QString& text) const {
        int n = 0;
        for (const auto& r : records)
            n += r.message == text ? 1 : 0;
        return n;
    }
};
} // namespace

TEST(DiscoveredNodes, BindIndexZeroFiledUnderOneAndReplaced) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    ReplySpec s;
    s.bindIndex = 0;
    nodes.handlePollReply(kMac, pollReply(s));
    ASSERT_NE(nodes.node(kUdp), nullptr);
    EXPECT_EQ(nodes.node(kUdp)->portReplies.count(1), 1u);
    EXPECT_EQ(nodes.node(kUdp)->ipAddress, QHostAddress("10.0.0.5"));
    s.bindIndex = 1;
    s.swOut = {9, 9, 9, 9};
    nodes.handlePollReply(kMac, pollReply(s));
    EXPECT_EQ(nodes.node(kUdp)->portReplies.size(), 1u);
    EXPECT_EQ(nodes.node(kUdp)->universeForPort(0), 9);
}

TEST(DiscoveredNodes, TwoBindIndicesNumberPortsAcrossReplies) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    ReplySpec a;
    a.bindIndex = 1;
    a.swOut = {0, 1, 2, 3};
    ReplySpec b = a;
    b.bindIndex = 2;
    b.sub = 1;
    b.swOut = {4, 5, 6, 7};
    nodes.handlePollReply(kMac, pollReply(a));
    nodes.handlePollReply(kMac, pollReply(b));
    const ArtnetNodeState* n = nodes.node(kUdp);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->portCount(), 8);
    EXPECT_EQ(n->primaryReply()->bindIndex(), 1);
    EXPECT_EQ(n->universeForPort(5), 0x15);
    EXPECT_EQ(n->universeForPort(8), -1);
    // Both replies' ports stay routable after the second reply.
    const auto ports = n->portUniverses();
    ASSERT_EQ(ports.size(), 8u);
    EXPECT_EQ(ports[2], std::make_pair(2, 2));
    EXPECT_EQ(ports[7], std::make_pair(7, 0x17));
}

TEST(DiscoveredNodes, NumPortsClamp) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    ReplySpec s;
    s.numPorts = 7;
    nodes.handlePollReply(kMac, pollReply(s));
    EXPECT_EQ(nodes.node(kUdp)->portCount(), 4);
    s.numPorts = 0;
    nodes.handlePollReply(kMac, pollReply(s));
    EXPECT_EQ(nodes.node(kUdp)->portCount(), 0);
    EXPECT_EQ(nodes.node(kUdp)->universeForPort(0), -1);
}

TEST(DiscoveredNodes, IdenticalReplyPublishesNothingButKeepsNodeAlive) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    QSignalSpy spy(&nodes, &DiscoveredNodes::changed);
    ReplySpec s;
    nodes.handlePollReply(kMac, pollReply(s));
    EXPECT_EQ(spy.count(), 1);
    // An identical reply every 5 s: never published, never aged.
    for (int i = 0; i < 10; ++i) {
        vc->advance(4900ms);
        nodes.handlePollReply(kMac, pollReply(s));
        vc->advance(100ms);
    }
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(nodes.node(kUdp)->signalStrength, 6);
}

TEST(DiscoveredNodes, SilentUdpNodeAgesAndIsRemovedAtSixthStaleTick) {
    ScopedVirtualClock vc;
    LogCapture logs;
    DiscoveredNodes nodes;
    nodes.handlePollReply(kMac, pollReply(ReplySpec{}));
    // Ticks at 5 s, 10 s, ...: the first one is exactly 5 s after the reply, so stale.
    std::vector<int> seen;
    for (int tick = 1; tick <= 5; ++tick) {
        vc->advance(5s);
        ASSERT_NE(nodes.node(kUdp), nullptr) << tick;
        seen.push_back(nodes.node(kUdp)->signalStrength);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 4, 3, 2, 1}));
    vc->advance(5s);
    EXPECT_EQ(nodes.node(kUdp), nullptr);
    EXPECT_EQ(logs.count(QStringLiteral("Node ") + kUdp.toString() +
                         QStringLiteral(" expired (TTL reached 0)")),
              1);
}

TEST(DiscoveredNodes, ReplyAfterMissedTickRestoresFullStrength) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    QSignalSpy spy(&nodes, &DiscoveredNodes::changed);
    ReplySpec s;
    nodes.handlePollReply(kMac, pollReply(s));
    vc->advance(5s);
    EXPECT_EQ(nodes.node(kUdp)->signalStrength, 5);
    const int before = spy.count();
    nodes.handlePollReply(kMac, pollReply(s)); // same bytes, but strength 5: published
    EXPECT_EQ(spy.count(), before + 1);
    EXPECT_EQ(nodes.node(kUdp)->signalStrength, 6);
}

namespace {
Mac macOf(int n) {
    return Mac{0x0A, 0, 0, (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF};
}
PollReplyPtr replyOf(int n) {
    ReplySpec s;
    s.mac = macOf(n);
    return pollReply(s);
}
} // namespace

// The replies of one slice of received datagrams are one publication; a reader in between
// sees every change so far and keeps the snapshot it got.
TEST(DiscoveredNodes, ABatchPublishesOnceAndReadersSeeEveryChange) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    QSignalSpy spy(&nodes, &DiscoveredNodes::changed);
    nodes.beginBatch();
    nodes.handlePollReply(macOf(1), replyOf(1));
    nodes.handlePollReply(macOf(2), replyOf(2));
    EXPECT_EQ(nodes.count(), 2);
    EXPECT_NE(nodes.node(NodeId{macOf(2), TransportType::udp}), nullptr);
    const auto held = nodes.state();
    nodes.handlePollReply(macOf(3), replyOf(3));
    nodes.removeNode(NodeId{macOf(1), TransportType::udp});
    EXPECT_EQ(held->size(), 2u); // never changed under its reader
    EXPECT_EQ(spy.count(), 0);
    nodes.endBatch();
    EXPECT_EQ(spy.count(), 1);
    ASSERT_EQ(nodes.state()->size(), 2u);
    EXPECT_EQ(nodes.state()->entries()[0].first.mac, macOf(2)); // insertion order kept
    EXPECT_EQ(nodes.state()->entries()[1].first.mac, macOf(3));
    // Nothing changed in a batch: nothing published.
    nodes.beginBatch();
    nodes.handlePollReply(macOf(2), replyOf(2));
    nodes.endBatch();
    EXPECT_EQ(spy.count(), 1);
}

// A flood of made-up nodes: the registry stays bounded and logs the flood once. The nodes in
// it answer the polls, so the flood's newcomers stay out (admits() says so first); once the
// first ones have missed the polls, newcomers take their places, the least recently heard
// first, and the node that kept answering stays. A Bluetooth node is never what makes room.
TEST(DiscoveredNodes, AFloodOfNodesIsBoundedAndWaitsForPlacesThatFellSilent) {
    ScopedVirtualClock vc;
    LogCapture logs;
    DiscoveredNodes nodes;
    const int bound = int(DiscoveredNodes::kMaxUdpNodes);
    const auto present = [&](int n) {
        return nodes.node(NodeId{macOf(n), TransportType::udp}) != nullptr;
    };
    nodes.beginBatch();
    for (int n = 0; n < bound; ++n) {
        nodes.handlePollReply(macOf(n), replyOf(n));
        vc->advance(std::chrono::microseconds(100));
    }
    for (int n = bound; n < 2 * bound; ++n) {
        nodes.handlePollReply(macOf(n), replyOf(n));
        ASSERT_LE(nodes.count(), bound);
    }
    nodes.endBatch();
    EXPECT_TRUE(present(1));
    EXPECT_TRUE(present(bound - 1));
    EXPECT_FALSE(present(bound));
    EXPECT_FALSE(nodes.admits(NodeId{macOf(2 * bound), TransportType::udp}));
    EXPECT_TRUE(nodes.admits(NodeId{macOf(5), TransportType::udp})) << "a node it holds";

    // All but node 0 fall silent; once they have missed the polls, the flood takes their places.
    for (int poll = 0; poll < 2; ++poll) {
        vc->advance(DiscoveredNodes::kPruneInterval);
        nodes.handlePollReply(macOf(0), replyOf(0));
    }
    EXPECT_TRUE(nodes.admits(NodeId{macOf(2 * bound), TransportType::udp}));
    nodes.beginBatch();
    for (int n = 2 * bound; n < 3 * bound - 1; ++n) {
        nodes.handlePollReply(macOf(n), replyOf(n));
        ASSERT_LE(nodes.count(), bound);
    }
    nodes.endBatch();
    EXPECT_TRUE(present(0));
    EXPECT_FALSE(present(1));
    EXPECT_TRUE(present(3 * bound - 2));
    EXPECT_EQ(nodes.count(), bound);
    EXPECT_FALSE(nodes.admits(NodeId{macOf(3 * bound - 1), TransportType::udp}))
        << "every place answers the polls again";
    EXPECT_EQ(nodes.udpCount(), std::size_t(nodes.count()));
    int floodLines = 0;
    for (const auto& r : logs.records)
        floodLines += r.message.contains(QStringLiteral("left out")) ? 1 : 0;
    EXPECT_EQ(floodLines, 1);
    // A Bluetooth node is never what makes room.
    nodes.handleBleDevice(QStringLiteral("ble"), QStringLiteral("dev"), kMac,
                          identifyProfileByOem(0), -50);
    vc->advance(DiscoveredNodes::kAnsweringWindow);
    for (int n = 3 * bound; n < 3 * bound + bound / 4; ++n)
        nodes.handlePollReply(macOf(n), replyOf(n));
    EXPECT_NE(nodes.node(kBle), nullptr);
    EXPECT_TRUE(present(3 * bound + bound / 4 - 1));
}

// More nodes answer every poll than the registry holds: 3,000, each round's replies in a new
// order over the half second after the poll, in slices of the engine's size. The first 2,048
// stay, in their order, and the others stay out round after round: nothing is published once
// the first round is in, so the list has nothing to rebuild. When nodes of the registry fall
// silent, as many of the others take their places once the silent ones have missed the polls,
// every node that kept answering stays where it was, and the registry is stable again.
TEST(DiscoveredNodes, NodesPastTheBoundStayOutWhileTheOthersAnswerEveryPoll) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    constexpr int kNodes = 3000;
    constexpr int kSlice = 64;
    const std::size_t bound = DiscoveredNodes::kMaxUdpNodes;
    std::vector<PollReplyPtr> replies;
    std::vector<int> order;
    for (int n = 0; n < kNodes; ++n) {
        replies.push_back(replyOf(n));
        order.push_back(n);
    }
    std::mt19937 shuffle(7);
    std::set<int> silent;
    const auto round = [&] {
        std::shuffle(order.begin(), order.end(), shuffle);
        auto spent = std::chrono::milliseconds(0);
        for (int i = 0; i < kNodes; i += kSlice) {
            vc->advance(std::chrono::milliseconds(10));
            spent += std::chrono::milliseconds(10);
            nodes.beginBatch();
            for (int k = i; k < std::min(kNodes, i + kSlice); ++k)
                if (const int n = order[std::size_t(k)]; !silent.count(n))
                    nodes.handlePollReply(macOf(n), replies[std::size_t(n)]);
            nodes.endBatch();
        }
        vc->advance(DiscoveredNodes::kPruneInterval - spent); // to the next poll
    };
    const auto numberOf = [](const Mac& m) {
        const auto& b = m.mac();
        return (int(b[3]) << 16) | (int(b[4]) << 8) | int(b[5]);
    };
    const auto members = [&] {
        std::vector<int> out;
        for (const auto& [id, node] : *nodes.state())
            out.push_back(numberOf(id.mac));
        return out;
    };
    round();
    const std::vector<int> first = members();
    ASSERT_EQ(first.size(), bound);
    QSignalSpy published(&nodes, &DiscoveredNodes::changed);
    for (int r = 0; r < 6; ++r) {
        round();
        ASSERT_EQ(members(), first) << "round " << r;
    }
    EXPECT_EQ(published.count(), 0);

    // 300 of the registry's nodes are unplugged.
    for (std::size_t i = 0; i < 300; ++i)
        silent.insert(first[i * 5]);
    for (int r = 0; r < 4; ++r)
        round();
    const std::vector<int> after = members();
    ASSERT_EQ(after.size(), bound);
    std::vector<int> stayed;
    for (int n : after)
        if (std::find(first.begin(), first.end(), n) != first.end()) stayed.push_back(n);
    std::vector<int> kept;
    for (int n : first)
        if (!silent.count(n)) kept.push_back(n);
    EXPECT_EQ(stayed, kept) << "every node that kept answering stayed, in its place";
    round();
    EXPECT_EQ(members(), after);
}

// A node something uses (a fixture is linked to it, or it routes the patch's universes) is
// never what makes room: a flood passes it by, whatever its age, and it goes only when it ages
// out. With every node in use, a new node is taken past the bound only when a fixture is linked
// to it: made-up nodes claiming the patch's universes wait for room, and the engine is told of
// each so that their routes go.
TEST(DiscoveredNodes, ANodeInUseOutlastsAFloodAndOnlyAgesOut) {
    using Use = DiscoveredNodes::NodeUse;
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    const int bound = int(DiscoveredNodes::kMaxUdpNodes);
    bool everyNode = false;
    nodes.setUseQuery([&](const NodeId& id) {
        if (id.mac == macOf(0) || id.mac == macOf(9 * bound + 2)) return Use::linked;
        if (id.mac == macOf(5)) return Use::routesPatch;
        return everyNode && id.mac != macOf(9 * bound) ? Use::routesPatch : Use::none;
    });
    std::vector<NodeId> gone;
    nodes.onUdpNodesGone = [&](const std::vector<NodeId>& ids) {
        gone.insert(gone.end(), ids.begin(), ids.end());
    };
    const auto present = [&](int n) {
        return nodes.node(NodeId{macOf(n), TransportType::udp}) != nullptr;
    };
    nodes.beginBatch();
    for (int n = 0; n < bound; ++n)
        nodes.handlePollReply(macOf(n), replyOf(n));
    nodes.endBatch();
    // The first nodes have missed the polls when the flood comes: the stalest of them.
    vc->advance(DiscoveredNodes::kAnsweringWindow + std::chrono::seconds(1));
    nodes.beginBatch();
    for (int n = bound; n < 3 * bound; ++n) {
        nodes.handlePollReply(macOf(n), replyOf(n));
        ASSERT_LE(nodes.count(), bound);
    }
    nodes.endBatch();
    EXPECT_TRUE(present(0));
    EXPECT_TRUE(present(5));
    EXPECT_FALSE(present(1));
    EXPECT_TRUE(present(bound));
    EXPECT_FALSE(present(3 * bound - 1)) << "the flood's own places answer the polls";

    // Every node is in use and has missed the polls.
    everyNode = true;
    vc->advance(DiscoveredNodes::kAnsweringWindow + std::chrono::seconds(1));
    const int full = nodes.count();
    gone.clear();
    // Nothing uses it; then it claims the patch's universes; then a fixture is linked to it.
    for (int n : {9 * bound, 9 * bound + 1}) {
        nodes.handlePollReply(macOf(n), replyOf(n));
        EXPECT_FALSE(present(n)) << n - 9 * bound;
        EXPECT_EQ(nodes.count(), full);
    }
    EXPECT_EQ(gone, (std::vector<NodeId>{NodeId{macOf(9 * bound), TransportType::udp},
                                         NodeId{macOf(9 * bound + 1), TransportType::udp}}));
    nodes.handlePollReply(macOf(9 * bound + 2), replyOf(9 * bound + 2));
    EXPECT_TRUE(present(9 * bound + 2));
    EXPECT_EQ(nodes.count(), full + 1);
    EXPECT_EQ(nodes.udpCount(), std::size_t(nodes.count()));

    // Silent, the used nodes age out on the usual clock.
    nodes.handlePollReply(macOf(0), replyOf(0));
    vc->advance(std::chrono::seconds(29));
    EXPECT_TRUE(present(0));
    vc->advance(std::chrono::seconds(7));
    EXPECT_EQ(nodes.count(), 0);
    EXPECT_EQ(nodes.udpCount(), 0u);
}

// Ageing keeps its 30 to 35 s while other nodes flood the registry with replies.
TEST(DiscoveredNodes, ASilentNodeAgesOutOnTimeDuringAFlood) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    const NodeId silent{macOf(999999), TransportType::udp};
    nodes.handlePollReply(silent.mac, replyOf(999999));
    std::optional<std::chrono::milliseconds> goneAt;
    int next = 0;
    for (auto t = std::chrono::milliseconds(0); t < std::chrono::seconds(40);
         t += std::chrono::milliseconds(50)) {
        nodes.beginBatch();
        for (int i = 0; i < 20; ++i, ++next) // new nodes and the same ones again
            nodes.handlePollReply(macOf(next % 1500), replyOf(next % 1500));
        nodes.endBatch();
        vc->advance(std::chrono::milliseconds(50));
        if (!goneAt && !nodes.node(silent)) goneAt = t + std::chrono::milliseconds(50);
    }
    ASSERT_TRUE(goneAt);
    EXPECT_GE(*goneAt, std::chrono::seconds(30));
    EXPECT_LE(*goneAt, std::chrono::seconds(35));
    EXPECT_EQ(nodes.count(), 1500);
    // Once the flood stops, every node ages out and the registry is empty again.
    vc->advance(std::chrono::seconds(36));
    EXPECT_EQ(nodes.count(), 0);
    EXPECT_EQ(nodes.udpCount(), 0u);
}

TEST(DiscoveredNodes, BluetoothNodesAreNotAgedAndAdvertisementsAreBuffered) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    QSignalSpy spy(&nodes, &DiscoveredNodes::changed);
    nodes.handleBleDevice(QString(), "dev-1", kMac, TessikProfile::instance(), -60);
    ASSERT_NE(nodes.node(kBle), nullptr);
    EXPECT_FALSE(nodes.node(kBle)->bleAdvertisedName.has_value()); // empty name -> none
    EXPECT_EQ(spy.count(), 1);
    nodes.handleBleDevice(QStringLiteral("Tessik 1"), "dev-1", kMac, TessikProfile::instance(),
                          -50);
    nodes.handleBleDevice(QString(), "dev-1", kMac, TessikProfile::instance(), -40);
    EXPECT_EQ(spy.count(), 1); // buffered
    vc->advance(2s);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(nodes.node(kBle)->rssi, -40);
    EXPECT_FALSE(nodes.node(kBle)->bleAdvertisedName.has_value());
    nodes.handleBleDevice(QStringLiteral("Tessik 1"), "dev-1", kMac, TessikProfile::instance(),
                          -50);
    vc->advance(2s);
    EXPECT_EQ(nodes.node(kBle)->bleAdvertisedName, QStringLiteral("Tessik 1"));
    nodes.handleBleDevice(QString(), "dev-1", kMac, TessikProfile::instance(), -50);
    vc->advance(2s);
    EXPECT_EQ(nodes.node(kBle)->bleAdvertisedName, QStringLiteral("Tessik 1")); // kept
    vc->advance(120s);
    EXPECT_EQ(nodes.node(kBle)->signalStrength, 6);
}

TEST(DiscoveredNodes, RemovedNodeIsNotBroughtBackByBufferedAdvertisement) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    nodes.handleBleDevice(QStringLiteral("A"), "dev", kMac, TessikProfile::instance(), -60);
    nodes.handleBleDevice(QStringLiteral("A"), "dev", kMac, TessikProfile::instance(), -61);
    nodes.removeNode(kBle);
    vc->advance(2s);
    EXPECT_EQ(nodes.node(kBle), nullptr);
}

TEST(DiscoveredNodes, RemoveUnpairedAndAllExceptConnected) {
    ScopedVirtualClock vc;
    LogCapture logs;
    DiscoveredNodes nodes;
    EXPECT_TRUE(nodes.removeAllExceptConnectedBle().empty());
    EXPECT_TRUE(logs.records.empty());

    const Mac m1{1, 1, 1, 1, 1, 1}, m2{2, 2, 2, 2, 2, 2}, m3{3, 3, 3, 3, 3, 3};
    nodes.handleBleDevice(QStringLiteral("1"), "d1", m1, TessikProfile::instance(), -1);
    nodes.handleBleDevice(QStringLiteral("2"), "d2", m2, TessikProfile::instance(), -1);
    nodes.handleBleDevice(QStringLiteral("3"), "d3", m3, TessikProfile::instance(), -1);
    for (int i = 0; i < 3; ++i) {
        ReplySpec s;
        s.mac = Mac{9, 9, 9, 9, 9, i};
        nodes.handlePollReply(s.mac, pollReply(s));
    }
    nodes.setLinkUpQuery([&](const Mac& m) { return m == m1 || m == m2; });
    nodes.removeUnpairedBle();
    EXPECT_EQ(nodes.count(), 5);
    const std::set<Mac> kept = nodes.removeAllExceptConnectedBle();
    EXPECT_EQ(kept, (std::set<Mac>{m1, m2}));
    EXPECT_EQ(nodes.count(), 2);
    EXPECT_EQ(logs.count("Removing all nodes except 2 connected BLE device(s)"), 1);
}

// The same bytes again cost only their freshness, unless the entry's address was set since
// by another means: then the reply's address is taken again, as a changed reply would be.
TEST(DiscoveredNodes, AnIdenticalReplyRestoresItsAddressAfterAnotherWasSet) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    QSignalSpy spy(&nodes, &DiscoveredNodes::changed);
    nodes.handlePollReply(kMac, pollReply(ReplySpec{}));
    QByteArray raw(34, 0);
    nodes.handleIpProgReply(kMac, QHostAddress("10.0.0.9"), ArtnetIpProgReplyPacket{raw});
    const int before = spy.count();
    nodes.handlePollReply(kMac, pollReply(ReplySpec{}));
    EXPECT_EQ(spy.count(), before + 1);
    EXPECT_EQ(nodes.node(kUdp)->ipAddress, QHostAddress("10.0.0.5"));
    // A node of two bind indices whose second reply named another address: the first
    // reply again takes its own back.
    const Mac other{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x70};
    ReplySpec one, two;
    one.mac = two.mac = other;
    two.bindIndex = 2;
    two.ip = QByteArray::fromHex("0A000007");
    nodes.handlePollReply(other, pollReply(one));
    nodes.handlePollReply(other, pollReply(two));
    nodes.handlePollReply(other, pollReply(one));
    EXPECT_EQ(nodes.node(NodeId{other, TransportType::udp})->ipAddress, QHostAddress("10.0.0.5"));
}

TEST(DiscoveredNodes, IpProgReplyAndStatusOnlyForKnownNodes) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    QByteArray raw(34, 0);
    raw[26] = 0x40;
    const ArtnetIpProgReplyPacket reply{QByteArrayView(raw)};
    nodes.handleIpProgReply(kMac, QHostAddress("10.0.0.9"), reply);
    EXPECT_EQ(nodes.count(), 0);
    nodes.handlePollReply(kMac, pollReply(ReplySpec{}));
    nodes.handleIpProgReply(kMac, QHostAddress("10.0.0.9"), reply);
    EXPECT_EQ(nodes.node(kUdp)->ipAddress, QHostAddress("10.0.0.9"));
    ASSERT_TRUE(nodes.node(kUdp)->netConfig.has_value());
    EXPECT_TRUE(nodes.node(kUdp)->netConfig->dhcpEnabled());
    ShowPlayerStatus st;
    st.playing = true;
    nodes.handleShowPlaybackFileInfo(kMac, st, TransportType::udp);
    nodes.handlePollReply(kMac, pollReply(ReplySpec{.swOut = {5}}));
    EXPECT_TRUE(nodes.node(kUdp)->showPlayerInfo->playing); // a reply keeps it
    EXPECT_TRUE(nodes.node(kUdp)->netConfig.has_value());
}

TEST(DiscoveredNodes, ProviderStopsTimersOnDispose) {
    ScopedVirtualClock vc;
    {
        ProviderContainer c;
        auto nodes = c.read(discoveredNodesProvider);
        nodes->handlePollReply(kMac, pollReply(ReplySpec{}));
        EXPECT_GT(vc->pendingCount(), 0u);
        c.dispose(discoveredNodesProvider);
        EXPECT_EQ(vc->pendingCount(), 0u);
    }
}

TEST(ShowPlayerStatus, WireFormat) {
    auto empty = ShowPlayerStatus::parse(QByteArrayView("[]\0junk", 7));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->filename, "unknown.opf");
    EXPECT_EQ(empty->recordingLength, 1);
    EXPECT_EQ(empty->currentScene, 1);
    EXPECT_EQ(empty->frameCount, 1);
    EXPECT_FALSE(empty->playing);
    auto full = ShowPlayerStatus::parse(
        R"([{"filename":"a.opf","currentTime":5,"playing":true,"id":3,"x":1},{"y":2}])");
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->filename, "a.opf");
    EXPECT_EQ(full->currentTime, 5);
    EXPECT_TRUE(full->playing);
    EXPECT_EQ(full->id, 3);
    QString error;
    EXPECT_FALSE(ShowPlayerStatus::parse(R"({"filename":"a"})", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ShowPlayerStatus::parse(R"([{"playing":1}])").has_value());
    EXPECT_FALSE(ShowPlayerStatus::parse("not json").has_value());
    EXPECT_FALSE(ShowPlayerStatus::parse(QByteArrayView()).has_value());
    // A datagram nested far deeper than any status is refused before it is parsed.
    const QByteArray deep = QByteArray(60000, '[') + QByteArray(60000, ']');
    EXPECT_FALSE(ShowPlayerStatus::parse(deep, &error).has_value());
    EXPECT_EQ(error, "JSON nested too deep");
}
