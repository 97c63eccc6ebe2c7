// Node queries over the registry, and the fixture universe sync.
#include "Providers/network/fixture_universe_sync.h"
#include "Providers/network/node_queries.h"

#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"

#include <QCoreApplication>
#include <QPromise>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;
using kltest::pollReply;
using kltest::ReplySpec;

namespace {
const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};

template <class T> QFuture<T> ready(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

struct FakeStore : FixtureUniverseStore {
    std::vector<FixtureSnapshot> fixtures;
    std::vector<std::vector<int>> writes; // ids per write
    QFuture<std::vector<FixtureSnapshot>> currentFixtures() override { return ready(fixtures); }
    QFuture<std::vector<int>> moveToUniverse(std::vector<int> ids, QString, int,
                                             int universe) override {
        writes.push_back(ids);
        for (int id : ids)
            for (auto& mine : fixtures)
                if (mine.localId == id) mine.universe = universe;
        return ready(ids);
    }
};

// The store's answers come back through the event loop.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

FixtureSnapshot fixture(int id, int port, int universe) {
    FixtureSnapshot f;
    f.localId = id;
    f.deviceMac = kMac.toString();
    f.devicePortIndex = port;
    f.universe = universe;
    return f;
}
} // namespace

TEST(NodeQueries, MacUnderBothTransports) {
    ScopedVirtualClock vc;
    ProviderContainer c;
    auto registry = c.read(discoveredNodesProvider);
    auto byMac = c.read(nodeByMacProvider(kMac));
    auto transports = c.read(nodeTransportsProvider(kMac));
    auto online = c.read(isNodeOnlineProvider(kMac));
    EXPECT_FALSE(byMac->present());
    EXPECT_FALSE(online->online());
    EXPECT_TRUE(transports->transports().empty());

    registry->handleBleDevice(QStringLiteral("T"), "dev", kMac, TessikProfile::instance(), -50);
    registry->handlePollReply(kMac, pollReply(ReplySpec{}));
    ASSERT_TRUE(byMac->present());
    EXPECT_EQ(byMac->state()->nodeId.transport, TransportType::udp);
    EXPECT_TRUE(online->online());
    EXPECT_EQ(transports->transports(),
              (std::vector<TransportType>{TransportType::udp, TransportType::zazezevuBle}));

    auto routes = c.read(universeRoutesProvider);
    EXPECT_EQ(routes->count(), 4); // the Bluetooth entry has no reply yet
    registry->handlePollReply(kMac, pollReply(ReplySpec{}), TransportType::zazezevuBle);
    EXPECT_EQ(routes->count(), 8); // two rows per port

    // After the UDP entry ages out the Bluetooth one answers.
    QSignalSpy spy(byMac.get(), &NodeByMacNotifier::changed);
    vc->advance(35s);
    ASSERT_TRUE(byMac->present());
    EXPECT_EQ(byMac->state()->nodeId.transport, TransportType::zazezevuBle);
    EXPECT_GE(spy.count(), 1);
}

TEST(NodeQueries, PortInfoAcrossBindIndices) {
    ScopedVirtualClock vc;
    ProviderContainer c;
    auto registry = c.read(discoveredNodesProvider);
    ReplySpec a;
    ReplySpec b;
    b.bindIndex = 2;
    b.swOut = {4, 5, 6, 7};
    registry->handlePollReply(kMac, pollReply(a));
    registry->handlePollReply(kMac, pollReply(b));
    auto info = c.read(nodePortInfoProvider({kMac, 6}));
    ASSERT_TRUE(info->info().has_value());
    EXPECT_EQ(info->info()->bindIndex, 2);
    EXPECT_EQ(info->info()->localIndex, 2);
    EXPECT_EQ(info->info()->uni, 6);
    EXPECT_EQ(info->info()->toString(),
              "NodePortInfo(port: 6, bindIndex: 2, localIndex: 2, uni: 6)");
    EXPECT_FALSE(c.read(nodePortInfoProvider({kMac, 8}))->info().has_value());
    EXPECT_EQ(c.read(selectedPortProvider(kMac))->port(), 0);
}

TEST(NodeQueries, RoutesSortedByUniverseThenName) {
    ScopedVirtualClock vc;
    DiscoveredNodes nodes;
    auto add = [&](Mac mac, QByteArray name, int universe) {
        ReplySpec s;
        s.mac = mac;
        s.shortName = name;
        s.numPorts = 1;
        s.swOut = {universe};
        nodes.handlePollReply(mac, pollReply(s));
    };
    add(Mac{1}, "B", 5);
    add(Mac{2}, "Z", 1);
    add(Mac{3}, "A", 5);
    const auto rows = UniverseRoutesNotifier::build(*nodes.state());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nodeName, "Z");
    EXPECT_EQ(rows[1].nodeName, "A");
    EXPECT_EQ(rows[2].nodeName, "B");
    EXPECT_TRUE(rows[0].online);
}

TEST(FixtureUniverseSync, MovesFixturesOnceWhenAPortChanges) {
    ScopedVirtualClock vc;
    ProviderContainer c;
    auto store = std::make_shared<FakeStore>();
    store->fixtures = {fixture(1, 0, 3), fixture(2, 1, 1), fixture(3, 0, 0)};
    c.overrideValue<FixtureUniverseStore>(fixtureUniverseStoreProvider, store);
    auto registry = c.read(discoveredNodesProvider);
    auto sync = c.read(fixtureUniverseSyncProvider);

    ReplySpec s; // ports 0..3 on universes 0..3
    registry->handlePollReply(kMac, pollReply(s));
    settle();
    // First sight: every port compared with an empty map; only differing fixtures written.
    ASSERT_EQ(store->writes.size(), 1u);
    EXPECT_EQ(store->writes[0], std::vector<int>{1});
    EXPECT_EQ(store->fixtures[0].universe, 0);

    s.swOut = {4, 1, 2, 3};
    registry->handlePollReply(kMac, pollReply(s));
    settle();
    ASSERT_EQ(store->writes.size(), 2u);
    EXPECT_EQ(store->writes[1], (std::vector<int>{1, 3})); // the fixtures on port 0
    registry->handlePollReply(kMac, pollReply(s));
    settle();
    EXPECT_EQ(store->writes.size(), 2u);

    // Removed and back with the same universes: no writes.
    registry->removeNode(NodeId{kMac, TransportType::udp});
    registry->handlePollReply(kMac, pollReply(s));
    settle();
    EXPECT_EQ(store->writes.size(), 2u);
    EXPECT_EQ((sync->state().at({kMac.toString(), 0})), 4);
}
