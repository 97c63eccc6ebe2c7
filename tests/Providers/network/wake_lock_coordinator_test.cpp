/*
 * Drives a WakelockCoordinator through two injected callbacks, one that enables the platform lock
 * and one that disables it, and checks when they run. The first test counts the calls as tags come
 * and go. The second makes enabling throw at once and disabling fail late, and reads the warnings
 * through a log sink, putting the previous sink and verbosity back at its end.
 */
#include "Controllers/Helpers/logs.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QPromise>
#include <gtest/gtest.h>
#include <stdexcept>

#include "support/qt_wait.h"

using namespace kl;

namespace {
// The future is finished before it is returned, so the callback's result is ready without an event
// loop.
QFuture<void> ok() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

struct Calls {
    int enables = 0;
    int disables = 0;
};
} // namespace

TEST(WakelockCoordinator, OnlyTransitionsCallThePlatform) {
    Calls calls;
    WakelockCoordinator c(
        [&] {
            ++calls.enables;
            return ok();
        },
        [&] {
            ++calls.disables;
            return ok();
        });
    c.release("never"); // nothing held: no call
    EXPECT_EQ(calls.disables, 0);
    c.acquire("a");
    c.acquire("b");
    c.release("a");
    EXPECT_EQ(calls.enables, 1);
    EXPECT_EQ(calls.disables, 0);
    c.release("b");
    EXPECT_EQ(calls.disables, 1);
    // Tags are a set: two acquires, one release lets go.
    c.acquire("a");
    // The tag is already in the set, so enables stays at 2, and the single release takes disables
    // from 1 to 2.
    c.acquire("a");
    c.release("a");
    EXPECT_EQ(calls.enables, 2);
    EXPECT_EQ(calls.disables, 2);
}

TEST(WakelockCoordinator, FailuresAreLoggedAndStateFollowsTags) {
    std::vector<QString> warnings;
    const auto level = Logs::minVerbosity();
    Logs::setMinVerbosity(LogLevel::verbose);
    auto prev = Logs::setSink([&](const LogRecord& r) {
        if (r.name == "WakelockCoordinator") warnings.push_back(r.message);
    });
    int disables = 0;
    QPromise<void> pending;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    WakelockCoordinator c([&]() -> QFuture<void> { throw std::runtime_error("no bus"); },
                          [&] {
                              ++disables;
                              pending.start();
                              return pending.future();
                          });
    c.acquire("dmx-output");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "WakelockCoordinator enable failed: no bus");
    // The tag counts as held although enabling failed, so the release below still reaches the
    // disable callback.
    EXPECT_TRUE(c.isHeld("dmx-output"));
    c.release("dmx-output");
    EXPECT_EQ(disables, 1);
    // A failure that arrives later is logged too.
    pending.setException(std::make_exception_ptr(std::runtime_error("late")));
    pending.finish();
    EXPECT_TRUE(kltest::waitFor([&] { return warnings.size() == 2; }, 2000));
    EXPECT_EQ(warnings.back(), "WakelockCoordinator disable failed: late");
    Logs::setSink(prev);
    Logs::setMinVerbosity(level);
}
