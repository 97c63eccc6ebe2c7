// The node registry on virtual time: adding and refreshing nodes, ageing and removal of
// silent UDP nodes, Bluetooth buffering.
#include "Providers/network/discovered_nodes_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/profile_registry.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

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
