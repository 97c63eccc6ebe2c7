#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/guarded_zone.h"

#include <QThread>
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

// A periodic timer that nothing cancels (its handle outlives the thread that scheduled it)
// is deleted, with its callback, when that thread finishes; cancelling it afterwards is safe.
TEST(SystemClock, UncancelledTimerDiesWithItsThread) {
    auto sys = std::make_shared<kl::SystemClock>();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    kl::Timer handle;
    std::unique_ptr<QThread> worker(QThread::create([&handle, sys, t = std::move(token)]() mutable {
        handle = sys->periodic(1h, [t = std::move(t)] { ++*t; });
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(handle.active()) << "the clock must not keep a timer its thread took";
    handle.cancel();
}
