#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/guarded_zone.h"

#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;

TEST(VirtualClock, RunsTimersInTimeOrderAndPeriodicRepeats) {
    kl::ScopedVirtualClock vc;
    std::vector<int> order;
    auto a = kl::clock().singleShot(30ms, [&] { order.push_back(30); });
    auto b = kl::clock().singleShot(10ms, [&] { order.push_back(10); });
    auto p = kl::clock().periodic(25ms, [&] { order.push_back(25); });
    vc->advance(60ms);
    EXPECT_EQ(order, (std::vector<int>{10, 25, 30, 25}));
    EXPECT_FALSE(a.active());
    EXPECT_TRUE(p.active());
    p.cancel();
    vc->advance(100ms);
    EXPECT_EQ(order.size(), 4u);
}

TEST(VirtualClock, DestroyedTimerNeverFiresAndNowAdvances) {
    kl::ScopedVirtualClock vc;
    auto start = kl::clock().now();
    bool fired = false;
    {
        auto t = kl::clock().singleShot(5ms, [&] { fired = true; });
    }
    vc->advance(1s);
    EXPECT_FALSE(fired);
    EXPECT_EQ(kl::clock().now() - start, 1s);
}

TEST(VirtualClock, ThrowingCallbackGoesToZoneHandler) {
    kl::ScopedVirtualClock vc;
    std::string seen;
    auto prev = kl::setZoneHandler(
        [&](std::exception_ptr e, const std::string&) { seen = kl::errorText(e); });
    auto t = kl::clock().singleShot(1ms, [] { throw std::runtime_error("boom"); });
    bool later = false;
    auto t2 = kl::clock().singleShot(2ms, [&] { later = true; });
    vc->advance(5ms);
    EXPECT_EQ(seen, "boom");
    EXPECT_TRUE(later);
    kl::setZoneHandler(prev);
}
