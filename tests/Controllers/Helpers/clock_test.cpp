#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/guarded_zone.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>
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

// A callback may end or replace its own timer while it runs; what it captured stays alive
// until it returns, and the replacement runs at its own time.
TEST(VirtualClock, CallbackCancelsOrReplacesItsOwnTimer) {
    kl::ScopedVirtualClock vc;
    auto owned = std::make_shared<int>(7);
    std::vector<int> seen;
    kl::Timer p;
    p = kl::clock().periodic(10ms, [&, owned] {
        p.cancel();
        seen.push_back(*owned); // the capture is still there
    });
    kl::Timer s;
    s = kl::clock().singleShot(15ms, [&] {
        seen.push_back(15);
        s = kl::clock().singleShot(5ms, [&] { seen.push_back(20); });
    });
    kl::Timer r;
    r = kl::clock().periodic(12ms, [&] {
        seen.push_back(12);
        r = kl::clock().periodic(30ms, [&] { seen.push_back(42); });
    });
    vc->advance(50ms);
    EXPECT_EQ(seen, (std::vector<int>{7, 12, 15, 20, 42}));
    EXPECT_FALSE(p.active());
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(r.active());
    EXPECT_EQ(vc->pendingCount(), 1u);
    EXPECT_EQ(vc->nextDue(), 22ms); // the replacement, due at 72 ms
}

// Ties run in scheduling order, a periodic timer keeping its place among them; timers
// cancelled before they fall due (many of them, as a restarted timeout leaves) neither run nor
// count, and nextDue looks past them.
TEST(VirtualClock, TiesInSchedulingOrderAndCancelledTimersSkipped) {
    kl::ScopedVirtualClock vc;
    std::vector<int> order;
    auto p = kl::clock().periodic(10ms, [&] { order.push_back(0); });
    auto a = kl::clock().singleShot(20ms, [&] { order.push_back(1); });
    auto b = kl::clock().singleShot(20ms, [&] { order.push_back(2); });
    kl::Timer timeout;
    for (int i = 0; i < 500; ++i)
        timeout = kl::clock().singleShot(5ms + 1ms * i, [&] { order.push_back(-1); });
    timeout.cancel();
    auto early = kl::clock().singleShot(3ms, [&] { order.push_back(3); });
    early.cancel();
    EXPECT_EQ(vc->pendingCount(), 3u);
    EXPECT_EQ(vc->nextDue(), 10ms);
    vc->advance(20ms);
    EXPECT_EQ(order, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(vc->nextDue(), 10ms);
    p.cancel();
    EXPECT_EQ(vc->nextDue(), -1us);
    vc->advance(1s);
    EXPECT_EQ(order.size(), 4u);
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
