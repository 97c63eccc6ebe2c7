#include "Controllers/Network/ble_dmx_transport.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// A link that records the writes; optionally fails some of them.
class FakeLink : public BleDmxConnection {
public:
    int mtu = 23;
    int failFrom = -1; // index of the first write that fails, -1 for none
    std::vector<QByteArray> writes;
    int getMtu(const Mac&) const override { return mtu; }
    void writeDmxData(const Mac&, const QByteArray& bytes, BleDone done) override {
        const int i = static_cast<int>(writes.size());
        writes.push_back(bytes);
        done(failFrom >= 0 && i >= failFrom ? std::optional<QString>("write failed")
                                            : std::nullopt);
    }
};

const NodeId kNode{Mac{1, 2, 3, 4, 5, 6}, TransportType::zazezevuBle};

QByteArray ramp() {
    QByteArray d(512, 0);
    for (int i = 0; i < 512; ++i)
        d[i] = char(i & 0xFF);
    return d;
}

} // namespace

TEST(BleDmxTransport, FrameSplitsToTheMtu) {
    auto link = std::make_shared<FakeLink>();
    BleDmxTransport t(link);
    bool done = false;
    t.sendDmxFrame(kNode, 1, ramp(), 2, [&](auto e) { done = !e; });
    ASSERT_TRUE(done);
    ASSERT_EQ(link->writes.size(), 36u);
    const QByteArray p = link->writes[16]; // channels 241..255
    EXPECT_EQ(p.size(), 20);
    EXPECT_EQ(p.mid(1, 4), QByteArray("\x00\x0F\x00\xF1", 4));
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(link->writes[17].size(), 6); // channel 256 alone
    EXPECT_EQ(static_cast<unsigned char>(link->writes[17][5]), 255);

    link->writes.clear();
    link->mtu = 300;
    t.sendDmxFrame(kNode, 1, ramp(), 0, [](auto) {});
    ASSERT_EQ(link->writes.size(), 2u);
    EXPECT_EQ(link->writes[0].size(), 261);
    EXPECT_EQ(link->writes[0].mid(1, 4), QByteArray("\x01\x00\x00\x01", 4));
    EXPECT_EQ(link->writes[1].mid(1, 4), QByteArray("\x01\x00\x01\x01", 4));

    link->writes.clear();
    link->mtu = 8; // too small: nothing written, no error
    bool ok = false;
    t.sendDmxSlots(kNode, 0, 1, 10, ramp(), [&](auto e) { ok = !e; });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(link->writes.empty());
}

TEST(BleDmxTransport, FirstHalfErrorEndsTheFrame) {
    auto link = std::make_shared<FakeLink>();
    link->mtu = 300;
    link->failFrom = 0;
    BleDmxTransport t(link);
    std::optional<QString> error;
    t.sendDmxFrame(kNode, 1, ramp(), 0, [&](auto e) { error = e; });
    EXPECT_TRUE(error);
    EXPECT_EQ(link->writes.size(), 1u);
}

TEST(BleFrameRate, BacksOffAndCreepsBack) {
    BleFrameRateController rc;
    rc.reportFailure();
    EXPECT_EQ(rc.rawIntervalMs(), 45);
    rc.reportFailure();
    EXPECT_EQ(rc.rawIntervalMs(), 50);
    rc.reportFailure();
    EXPECT_EQ(rc.rawIntervalMs(), 100);
    EXPECT_EQ(rc.intervalMs(), 100);
    BleFrameRateController up;
    for (int i = 0; i < 10; ++i)
        up.reportSuccess();
    EXPECT_EQ(up.rawIntervalMs(), 35);
    EXPECT_EQ(up.intervalMs(), 50); // never below 50
    // Heartbeat after 5 s without activity, never before the first activity.
    BleFrameRateController hb;
    hb.tick(100000);
    EXPECT_FALSE(hb.inHeartbeat());
    hb.markActivity();
    hb.tick(100000);
    hb.tick(104999);
    EXPECT_FALSE(hb.inHeartbeat());
    hb.tick(105000);
    EXPECT_TRUE(hb.inHeartbeat());
    EXPECT_EQ(hb.intervalMs(), 500);
    hb.markActivity();
    hb.tick(105050);
    EXPECT_FALSE(hb.inHeartbeat());
}

TEST(BleFlush, SendsDirtyUniversesToRoutesAndRangesAndRetriesFailures) {
    ScopedVirtualClock vc;
    auto link = std::make_shared<FakeLink>();
    BleFlushController flush(std::make_shared<BleFrameRateController>());
    flush.transport = std::make_shared<BleDmxTransport>(link);
    std::map<int, QByteArray> merged{{1, ramp()}};
    flush.mergedBufferReader = [&](int u) -> std::optional<QByteArray> {
        auto it = merged.find(u);
        return it == merged.end() ? std::nullopt : std::optional(it->second);
    };
    BleRoutes routes;
    routes[1] = {
        UniverseRoute(1, kNode, 0, flush.transport, std::vector<ChannelRange>{{1, 10}, {100, 4}})};
    routes[2] = {UniverseRoute(2, kNode, 1, flush.transport)};
    flush.updateBleRoutes(routes);
    EXPECT_TRUE(flush.running());
    // Routes but nothing written: nothing goes out.
    vc->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(link->writes.empty());
    flush.markDirty(1);
    flush.markDirty(2); // no merged values: skipped
    vc->advance(std::chrono::milliseconds(50));
    ASSERT_EQ(link->writes.size(), 2u);
    EXPECT_EQ(link->writes[0].size(), 5 + 10);
    EXPECT_EQ(link->writes[1].size(), 5 + 4);
    EXPECT_TRUE(flush.dirty().empty());
    // A failed write puts the universe back for the next tick.
    link->failFrom = 2;
    flush.markDirty(1);
    vc->advance(std::chrono::milliseconds(50));
    EXPECT_EQ(flush.dirty(), std::set<int>{1});
    flush.updateBleRoutes({});
    EXPECT_FALSE(flush.running());
}
