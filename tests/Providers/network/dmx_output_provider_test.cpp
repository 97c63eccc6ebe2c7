#include "Controllers/Network/engine_isolate_controller.h"
#include "Models/Data/flat/fixture_profile_snapshot.h"
#include "Models/Data/flat/fixture_snapshot.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QPromise>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"

using namespace kl;

namespace {
QFuture<void> ok() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}
} // namespace

TEST(DmxOutput, WakeLockHeldUntil4sAfterTheLastSourceIsReleased) {
    ScopedVirtualClock vc;
    int on = 0, off = 0;
    auto wl = std::make_shared<WakelockCoordinator>(
        [&] {
            ++on;
            return ok();
        },
        [&] {
            ++off;
            return ok();
        });
    DmxOutput output(nullptr, wl);
    output.setValue(DmxSource::manual, 1, 1, 10);
    EXPECT_EQ(on, 1);
    output.releaseSource(DmxSource::manual);
    EXPECT_EQ(output.revision(), 1);
    vc->advance(std::chrono::seconds(3));
    output.setValue(DmxSource::manual, 1, 1, 10); // back within 4 s: stays held
    vc->advance(std::chrono::seconds(5));
    EXPECT_EQ(off, 0);
    output.releaseSource(DmxSource::manual);
    vc->advance(std::chrono::seconds(4));
    EXPECT_EQ(off, 1);
    EXPECT_EQ(on, 1);
    output.releaseSource(DmxSource::test); // never wrote: still a revision
    EXPECT_EQ(output.revision(), 3);
}

TEST(DmxOutput, BleRoutedUniversesAreMarkedDirtyAndBlePauses) {
    ScopedVirtualClock vc;
    auto wl = std::make_shared<WakelockCoordinator>(WakelockCoordinator::Operation{},
                                                    WakelockCoordinator::Operation{});
    DmxOutput output(nullptr, wl);
    const NodeId node{Mac{1, 2, 3, 4, 5, 6}, TransportType::zazezevuBle};
    BleRoutes routes;
    routes[7] = {UniverseRoute(7, node, 0, nullptr)};
    output.configureBle(nullptr, routes);
    EXPECT_TRUE(output.isBleFlushRunning());
    output.setValue(DmxSource::manual, 7, 1, 1);
    output.setValue(DmxSource::manual, 8, 1, 1);
    EXPECT_EQ(output.bleFlush().dirty(), std::set<int>{7});
    output.setValueBleOnly(9, 1, 5); // marked whether or not it is routed
    EXPECT_EQ(output.bleFlush().dirty(), (std::set<int>{7, 9}));
    // Hidden 5 s: nothing stops; hidden 12 s: stopped after 10 s, started again on resume.
    output.onPause();
    vc->advance(std::chrono::seconds(5));
    output.onResume();
    EXPECT_TRUE(output.isBleFlushRunning());
    output.onPause();
    vc->advance(std::chrono::seconds(12));
    EXPECT_FALSE(output.isBleFlushRunning());
    output.onResume();
    EXPECT_TRUE(output.isBleFlushRunning());
}

// A worker that starts again gets the stage as the network had it: a value the miniconsole
// wrote for a node on the Bluetooth link alone stays off the network (here the broadcast).
TEST(DmxOutput, ARestartedWorkerGetsTheStageWithoutTheBluetoothOnlyValues) {
    kltest::FakeNode bcast("127.0.0.3");
    ASSERT_TRUE(bcast.bound);
    auto engine = std::make_shared<EngineIsolateController>(spawnEngineThread);
    engine->setBindAddress("127.0.0.1", kltest::kTestPort);
    auto start = [&] {
        std::optional<std::optional<QString>> result;
        engine->start("127.0.0.3", 0, 25, [&](std::optional<QString> e) { result = e; });
        return kltest::waitFor([&] { return result.has_value(); }) && !result->has_value();
    };
    ASSERT_TRUE(start());
    auto wl = std::make_shared<WakelockCoordinator>(WakelockCoordinator::Operation{},
                                                    WakelockCoordinator::Operation{});
    DmxOutput output(engine, wl);
    output.setValue(DmxSource::manual, 1, 1, 100);
    output.setValueBleOnly(1, 2, 200);
    output.flush();
    ASSERT_TRUE(bcast.waitFor(1));
    EXPECT_EQ(kltest::slotOf(bcast.data(0), 2), 0);

    bool stopped = false;
    engine->stopAndWait([&] { stopped = true; });
    ASSERT_TRUE(kltest::waitFor([&] { return stopped; }));
    ASSERT_TRUE(start());
    ASSERT_TRUE(bcast.waitFor(2));
    EXPECT_EQ(kltest::universeOf(bcast.data(1)), 1);
    EXPECT_EQ(kltest::slotOf(bcast.data(1), 1), 100);
    EXPECT_EQ(kltest::slotOf(bcast.data(1), 2), 0);
    engine->dispose();
}

// A Bluetooth node that connects (or is moved to a universe) while a still look is on stage
// gets that look at the next flush tick, not only with the next change.
TEST(DmxOutput, AUniverseGainingABluetoothRouteIsSentAsItStands) {
    ScopedVirtualClock vc;
    auto wl = std::make_shared<WakelockCoordinator>(WakelockCoordinator::Operation{},
                                                    WakelockCoordinator::Operation{});
    DmxOutput output(nullptr, wl);
    output.setValue(DmxSource::manual, 7, 1, 50); // before any Bluetooth route
    EXPECT_TRUE(output.bleFlush().dirty().empty());
    const NodeId node{Mac{1, 2, 3, 4, 5, 6}, TransportType::zazezevuBle};
    BleRoutes routes;
    routes[7] = {UniverseRoute(7, node, 0, nullptr)};
    routes[8] = {UniverseRoute(8, node, 1, nullptr)}; // nobody wrote it: nothing to send
    output.configureBle(nullptr, routes);
    EXPECT_EQ(output.bleFlush().dirty(), std::set<int>{7});
}

TEST(ChannelRanges, AFixtureSpansUpToItsHighestChannelNumber) {
    // A channel sits at start + number - 1 (as the fixture's addresses are worked out), so a
    // profile numbered with gaps reaches past its channel count; the Bluetooth flush sends
    // only these ranges, so a range cut at the count would never send the last channels.
    struct Case {
        const char* what;
        const char* channels;
        ChannelRange range;
    };
    const Case cases[] = {
        {"numbered in order",
         R"([{"channelNumber":1},{"channelNumber":2},{"channelNumber":3}])",
         {100, 3}},
        {"a gap in the numbers",
         R"([{"channelNumber":1},{"channelNumber":2},{"channelNumber":5}])",
         {100, 5}},
        {"read under number", R"([{"number":4},{"name":"Dimmer"}])", {100, 4}},
        {"no numbers: the place in the list", R"([{},{},{}])", {100, 3}},
        {"numbers below the count", R"([{"channelNumber":1},{"channelNumber":1}])", {100, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureProfileSnapshot profile;
        profile.localId = 3;
        profile.channelsJson = QString::fromUtf8(c.channels);
        FixtureSnapshot f;
        f.universe = 1;
        f.startingDmxAddress = 100;
        f.activeProfileId = 3;
        auto active = computeActiveChannelRanges({f}, {profile});
        ASSERT_EQ(active[1].size(), 1u);
        EXPECT_EQ(active[1][0], c.range);
    }
}

TEST(ChannelRanges, FixtureRangesAreCutAtChannel512AndCombined) {
    FixtureProfileSnapshot profile;
    profile.localId = 3;
    profile.channelsJson = QStringLiteral("[{},{},{},{},{},{},{},{}]");
    FixtureProfileSnapshot broken;
    broken.localId = 4;
    broken.channelsJson = QStringLiteral("{not json");
    FixtureSnapshot f;
    f.universe = 1;
    f.startingDmxAddress = 510;
    f.activeProfileId = 3;
    FixtureSnapshot g = f;
    g.activeProfileId = 4;
    auto active = computeActiveChannelRanges({f, g}, {profile, broken});
    ASSERT_EQ(active[1].size(), 1u);
    EXPECT_EQ(active[1][0], (ChannelRange{510, 3}));

    ManualChannelRanges manual;
    int changes = 0;
    QObject::connect(&manual, &ManualChannelRanges::changed, [&] { ++changes; });
    manual.registerRanges(2, {{1, 512}});
    manual.registerRanges(2, {{1, 512}});
    EXPECT_EQ(changes, 1);
    ChannelRangeMap a{{2, {{1, 10}, {100, 5}}}};
    auto combined = combineChannelRanges(a, manual.state());
    ASSERT_EQ(combined[2].size(), 1u);
    EXPECT_EQ(combined[2][0], (ChannelRange{1, 512}));
    manual.unregister();
    EXPECT_TRUE(manual.state().empty());
}
