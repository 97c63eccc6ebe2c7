#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "support/qt_wait.h"

#include <QPromise>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
struct HooksFixture : ::testing::Test {
    kl::ScopedVirtualClock vc;
    std::vector<kl::LogRecord> logs;
    kl::Logs::Sink previousSink;
    kl::LogLevel previousLevel = kl::Logs::minVerbosity();
    void SetUp() override {
        kl::AppShutdownHooks::clear();
        kl::databaseCloseOnExit() = nullptr;
        previousSink = kl::Logs::setSink([this](const kl::LogRecord& r) { logs.push_back(r); });
        kl::Logs::setMinVerbosity(kl::LogLevel::verbose);
    }
    void TearDown() override {
        kl::AppShutdownHooks::clear();
        kl::databaseCloseOnExit() = nullptr;
        kl::Logs::setSink(previousSink);
        kl::Logs::setMinVerbosity(previousLevel);
    }
    // Runs events and virtual time in small steps until the future is done.
    bool settle(QFuture<void> f, std::chrono::milliseconds maxVirtual = 10s) {
        auto start = kl::clock().monotonic();
        while (!f.isFinished()) {
            QCoreApplication::processEvents();
            if (f.isFinished()) break;
            if (kl::clock().monotonic() - start > maxVirtual) return false;
            vc->advance(10ms);
        }
        QCoreApplication::processEvents();
        return true;
    }
};
} // namespace

TEST_F(HooksFixture, HangingHookDelaysByTwoSecondsAndNextStillRuns) {
    auto never = std::make_shared<QPromise<void>>();
    never->start();
    bool secondRan = false;
    kl::Monotonic secondAt{};
    int a = 0, b = 0;
    kl::AppShutdownHooks::registerHook(&a, [never] { return never->future(); });
    kl::AppShutdownHooks::registerHook(&b, [&] {
        secondRan = true;
        secondAt = kl::clock().monotonic();
        return QtFuture::makeReadyFuture();
    });
    const auto start = kl::clock().monotonic();
    ASSERT_TRUE(settle(kl::AppShutdownHooks::runAll()));
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(secondAt - start), 2000ms);
}

TEST_F(HooksFixture, ThrowingHookAndUnregisterDuringRun) {
    int a = 0, b = 0;
    std::vector<int> calls;
    kl::AppShutdownHooks::registerHook(&a, [&]() -> QFuture<void> {
        calls.push_back(1);
        kl::AppShutdownHooks::unregisterHook(&b); // does not change this run
        throw std::runtime_error("boom");
    });
    kl::AppShutdownHooks::registerHook(&b, [&] {
        calls.push_back(2);
        return QtFuture::makeReadyFuture();
    });
    const auto start = kl::clock().monotonic();
    ASSERT_TRUE(settle(kl::AppShutdownHooks::runAll()));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(kl::clock().monotonic(), start); // nothing waited
    EXPECT_EQ(kl::AppShutdownHooks::count(), 1u);
}

TEST_F(HooksFixture, ExitWithoutDatabaseLogsOneShutdownWarning) {
    ASSERT_TRUE(settle(kl::runExitSequence()));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].name, "Shutdown");
    EXPECT_TRUE(logs[0].message.startsWith("Database close on exit failed: "));
}

TEST_F(HooksFixture, HangingDatabaseCloseIsCutAfterTwoSeconds) {
    auto never = std::make_shared<QPromise<void>>();
    never->start();
    kl::databaseCloseOnExit() = [never] { return never->future(); };
    const auto start = kl::clock().monotonic();
    ASSERT_TRUE(settle(kl::runExitSequence()));
    EXPECT_EQ(
        std::chrono::duration_cast<std::chrono::milliseconds>(kl::clock().monotonic() - start),
        2000ms);
    EXPECT_TRUE(logs.empty());
}
