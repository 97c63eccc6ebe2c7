#include "Controllers/Network/engine_isolate_controller.h"

#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"

using namespace kl;
using kltest::FakeNode;

namespace {
NodeId nodeA() {
    return NodeId{Mac{0xAA, 0, 0, 0, 0, 1}, TransportType::udp};
}
} // namespace

// The real threaded path: a worker thread with its own event loop on loopback.
TEST(EngineControllerThreaded, StartsSendsReportsAndStops) {
    FakeNode a("127.0.0.2"), bcast("127.0.0.3");
    EngineIsolateController c(spawnEngineThread);
    c.setBindAddress("127.0.0.1", kltest::kTestPort);
    std::optional<std::optional<QString>> result;
    c.start("127.0.0.3", 40, 25, [&](std::optional<QString> e) { result = e; });
    ASSERT_TRUE(kltest::waitFor([&] { return result.has_value(); }));
    ASSERT_FALSE(result->has_value()) << result->value().toStdString();
    EXPECT_TRUE(c.running());

    c.updateNodeAddress(nodeA(), QHostAddress("127.0.0.2"));
    c.addRoute(UniverseRoute(3, nodeA(), 0, nullptr));
    c.addRoute(UniverseRoute(3, nodeA(), 0, nullptr)); // equal: kept once
    EXPECT_EQ(c.routesFor(3).size(), 1u);
    c.syncRoutes();
    c.setValue(3, 1, 55);
    c.flush();
    ASSERT_TRUE(a.waitFor(1));
    EXPECT_EQ(kltest::slotOf(a.data(0), 1), 55);
    EXPECT_EQ(kltest::seqOf(a.data(0)), 1);
    ASSERT_TRUE(kltest::waitFor([&] { return c.getBuffer(3).has_value(); }));
    EXPECT_EQ(static_cast<unsigned char>(c.getBuffer(3)->at(0)), 55);
    EXPECT_FALSE(c.getBuffer(4).has_value());

    // Datagrams from a node reach the callback with the sender.
    std::vector<EngineDatagram> got;
    c.onDatagram = [&](const EngineDatagram& d) { got.push_back(d); };
    a.send(QByteArray("Art-Net\0\x00\x21", 10), "127.0.0.1");
    ASSERT_TRUE(kltest::waitFor([&] { return !got.empty(); }));
    EXPECT_EQ(got[0].address, "127.0.0.2");

    // A start while running returns at once.
    bool again = false;
    c.start("127.0.0.3", 40, 25, [&](std::optional<QString> e) { again = !e; });
    EXPECT_TRUE(again);

    bool waited = false;
    c.stopAndWait([&] { waited = true; });
    ASSERT_TRUE(kltest::waitFor([&] { return waited; }));
    EXPECT_FALSE(c.running());
    c.setValue(3, 1, 1); // dropped: no command port
    c.dispose();
    EXPECT_FALSE(c.getBuffer(3).has_value());
}

// A fader's writes leave in the order they were made, each with the next sequence number,
// whether the UI thread sends a write itself or the worker does: a write queued before it (of
// two universes, so the worker's) lands first, and a queued route change holds it back too.
TEST(EngineControllerThreaded, WritesLeaveInOrderWhicheverThreadSendsThem) {
    FakeNode a("127.0.0.2");
    ASSERT_TRUE(a.bound);
    EngineIsolateController c(spawnEngineThread);
    c.setBindAddress("127.0.0.1", kltest::kTestPort);
    std::optional<std::optional<QString>> result;
    c.start("127.0.0.3", 0, 1000, [&](std::optional<QString> e) { result = e; });
    ASSERT_TRUE(kltest::waitFor([&] { return result.has_value(); }));
    ASSERT_FALSE(result->has_value());
    c.updateNodeAddress(nodeA(), QHostAddress("127.0.0.2"));
    c.addRoute(UniverseRoute(3, nodeA(), 0, nullptr));
    c.addRoute(UniverseRoute(4, nodeA(), 0, nullptr));
    c.syncRoutes();
    constexpr int kWrites = 200;
    std::vector<QByteArray> ours; // universe 3's datagrams, as they came
    const auto collect = [&](std::size_t count) {
        return kltest::waitFor([&] {
            ours.clear();
            for (const auto& d : a.received)
                if (kltest::universeOf(d.data()) == 3) ours.push_back(d.data());
            return ours.size() >= count;
        });
    };
    std::vector<int> second(kWrites); // what channel 2 holds when write i goes out
    int held = 0;
    for (int i = 0; i < kWrites; ++i) {
        if (i % 7 == 0) {
            held = i % 250 + 1;
            EngineWriteBatchWriter both;
            both.beginUniverse(3);
            both.change(2, held);
            both.beginUniverse(4);
            both.change(1, held);
            c.writeBatch(both, false, false);
        }
        if (i % 11 == 0) c.syncRoutes();
        second[std::size_t(i)] = held;
        c.setValueAndFlush(3, 1, i % 250 + 1);
        // At a fader's pace: the node reads each before the next (its buffer is small).
        ASSERT_TRUE(collect(std::size_t(i) + 1)) << i;
    }
    a.settle();
    collect(0);
    ASSERT_EQ(ours.size(), std::size_t(kWrites)); // one datagram per write, none more
    for (int i = 0; i < kWrites; ++i) {
        const auto& d = ours[std::size_t(i)];
        EXPECT_EQ(kltest::slotOf(d, 1), i % 250 + 1) << i;
        EXPECT_EQ(kltest::slotOf(d, 2), second[std::size_t(i)]) << i;
        EXPECT_EQ(kltest::seqOf(d), i % 255 + 1) << i;
    }
    c.dispose();
}

TEST(EngineControllerThreaded, BindFailureFailsTheStart) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress("127.0.0.1"), kltest::kTestPort,
                            QAbstractSocket::DontShareAddress));
    EngineIsolateController c(spawnEngineThread);
    c.setBindAddress("127.0.0.1", kltest::kTestPort);
    std::optional<std::optional<QString>> result;
    c.start("127.0.0.3", 40, 25, [&](std::optional<QString> e) { result = e; });
    ASSERT_TRUE(kltest::waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE(result->value().contains("SocketException"));
    EXPECT_FALSE(c.running());
    EXPECT_FALSE(c.hasWorker());
}

TEST(EngineControllerRoutes, SyncLeavesOutNodesWithoutAddressAndRemovesEmptyUniverses) {
    EngineIsolateController c(spawnEngineInline);
    const NodeId b{Mac{0xBB, 0, 0, 0, 0, 2}, TransportType::udp};
    c.addRoute(UniverseRoute(5, nodeA(), 0, nullptr));
    c.addRoute(UniverseRoute(5, b, 1, nullptr));
    c.addRoute(UniverseRoute(6, b, 0, nullptr));
    c.removeRoutesForNode(b);
    EXPECT_EQ(c.routedUniverses(), std::vector<int>{5});
    c.removeRoutesForNode(nodeA());
    EXPECT_TRUE(c.routedUniverses().empty());
}
