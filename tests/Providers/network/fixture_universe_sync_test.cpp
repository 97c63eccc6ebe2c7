// The fixture universe sync over the node registry and a counting store: a round of many new
// nodes reads the fixture list once, whatever the number of ports, and moves only the
// fixtures whose port changed universe; a node a fixture is linked to keeps its ports when it
// goes, the ports of the others are forgotten.
#include "Providers/network/fixture_universe_sync.h"

#include "Controllers/Helpers/clock.h"
#include "Models/Data/artnet/poll_reply_builder.h"

#include <QCoreApplication>
#include <QFuture>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;

namespace {

struct CountingStore : FixtureUniverseStore {
    std::vector<FixtureSnapshot> fixtures;
    int reads = 0;
    std::vector<std::tuple<std::vector<int>, QString, int, int>> moves;
    QFuture<std::vector<FixtureSnapshot>> currentFixtures() override {
        ++reads;
        return QtFuture::makeReadyFuture(fixtures);
    }
    QFuture<std::vector<int>> moveToUniverse(std::vector<int> ids, QString mac, int port,
                                             int universe) override {
        moves.emplace_back(ids, mac, port, universe);
        return QtFuture::makeReadyFuture(ids);
    }
};

Mac macOf(int n) {
    return Mac{0x0A, 0x1B, 0x2C, 0x3D, quint8(n >> 8), quint8(n & 0xFF)};
}

} // namespace

TEST(FixtureUniverseSync,
     ARoundOfNewNodesReadsTheFixturesOnceAndGoneNodesNothingLinksAreForgotten) {
    constexpr int kNodes = 300;
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    auto store = std::make_shared<CountingStore>();
    // Patched to node 7's port 2 on universe 9 (the node says 2) and to node 8's port 0,
    // already on the node's universe.
    store->fixtures = {
        FixtureSnapshot{
            .localId = 1, .universe = 9, .deviceMac = macOf(7).toString(), .devicePortIndex = 2},
        FixtureSnapshot{
            .localId = 2, .universe = 0, .deviceMac = macOf(8).toString(), .devicePortIndex = 0}};
    // A fixture is linked to node 7 only (node 8's fixture says no node).
    FixtureUniverseSyncNotifier sync(registry, store, [](const Mac& m) { return m == macOf(7); });
    registry->beginBatch();
    for (int n = 0; n < kNodes; ++n) {
        kltest::ReplySpec spec;
        spec.mac = macOf(n);
        registry->handlePollReply(spec.mac, kltest::pollReply(spec)); // ports on 0, 1, 2, 3
    }
    registry->endBatch();
    QCoreApplication::processEvents();
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(sync.state().size(), std::size_t(kNodes * 4));
    ASSERT_EQ(store->moves.size(), 1u);
    EXPECT_EQ(std::get<0>(store->moves[0]), std::vector<int>{1});
    EXPECT_EQ(std::get<1>(store->moves[0]), macOf(7).toString());
    EXPECT_EQ(std::get<3>(store->moves[0]), 2);

    // The same round again changes nothing and reads nothing.
    for (int n = 0; n < kNodes; ++n) {
        kltest::ReplySpec spec;
        spec.mac = macOf(n);
        registry->handlePollReply(spec.mac, kltest::pollReply(spec));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(store->reads, 1);

    // All go: the ports of the nodes nothing is linked to are forgotten; node 7's stay.
    for (int n = 0; n < kNodes; ++n)
        registry->removeNode(NodeId{macOf(n), TransportType::udp});
    EXPECT_EQ(sync.state().size(), 4u);
    EXPECT_EQ(sync.state().count({macOf(7).toString(), 2}), 1u);
}

// A node a fixture is linked to ages out and comes back with the universes it had: its ports
// were kept, so nothing is written, not even the fixture the user moved to another universe
// while the node was away (the node did not change; the user's universe stands). A port that
// does change moves the fixture as before.
TEST(FixtureUniverseSync, ALinkedNodeBackWithTheSameUniversesWritesNothing) {
    ScopedVirtualClock vc;
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    auto store = std::make_shared<CountingStore>();
    store->fixtures = {FixtureSnapshot{
        .localId = 1, .universe = 2, .deviceMac = macOf(7).toString(), .devicePortIndex = 2}};
    FixtureUniverseSyncNotifier sync(registry, store, [](const Mac& m) { return m == macOf(7); });
    kltest::ReplySpec spec;
    spec.mac = macOf(7);
    const auto answer = [&] {
        registry->handlePollReply(spec.mac, kltest::pollReply(spec));
        QCoreApplication::processEvents();
    };
    answer(); // ports on 0, 1, 2, 3: the fixture is on its port's universe already
    EXPECT_TRUE(store->moves.empty());

    store->fixtures[0].universe = 9; // moved by hand
    vc->advance(40s);
    ASSERT_EQ(registry->count(), 0) << "aged out";
    EXPECT_EQ(sync.state().count({macOf(7).toString(), 2}), 1u);
    answer();
    EXPECT_TRUE(store->moves.empty()) << "the node came back unchanged";

    spec.swOut = {0, 1, 5, 3};
    answer();
    ASSERT_EQ(store->moves.size(), 1u);
    EXPECT_EQ(std::get<3>(store->moves[0]), 5);
}
