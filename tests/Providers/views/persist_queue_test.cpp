// The editors' serial queue when its owner goes while a step still runs: the step's answer
// arrives later and must neither reach the gone owner nor leave its waiters hanging.

#include "Providers/views/persist_queue.h"

#include "support/qt_wait.h"

#include <QObject>
#include <QPromise>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace kl;

namespace {

TEST(PersistQueue, AStepEndingAfterTheQueueAndItsOwnerWentEndsItsWaitersAndTouchesNothing) {
    auto step = std::make_shared<QPromise<void>>();
    step->start();
    int failures = 0;
    QFuture<void> stored;
    {
        auto owner = std::make_unique<QObject>();
        PersistQueue queue(owner.get(), QStringLiteral("Could not save"),
                           [&failures](std::exception_ptr) { ++failures; });
        stored = queue.enqueue([step] { return step->future(); });
        EXPECT_TRUE(queue.processing());
        owner.reset(); // the editor goes first, then its queue
    }
    step->finish(); // the store answers afterwards
    ASSERT_TRUE(kltest::waitFor([&] { return stored.isFinished(); }));
    EXPECT_THROW(stored.waitForFinished(), std::runtime_error);
    EXPECT_EQ(failures, 0);
}

TEST(PersistQueue, StepsRunOneAfterAnotherAndAFlushWaitsForThem) {
    QObject owner;
    PersistQueue queue(&owner, QStringLiteral("Could not save"));
    auto first = std::make_shared<QPromise<void>>();
    first->start();
    int second = 0;
    auto a = queue.enqueue([first] { return first->future(); });
    auto b = queue.enqueue([&second] {
        ++second;
        return QtFuture::makeReadyFuture();
    });
    auto flushed = queue.flush();
    EXPECT_EQ(second, 0); // waits for the first
    first->finish();
    ASSERT_TRUE(kltest::waitFor([&] { return flushed.isFinished(); }));
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(a.isFinished());
    EXPECT_TRUE(b.isFinished());
}

// A step that has already failed when the queue sees it (a write refused at once) or that
// throws: its answer comes from the event loop, never inside enqueue(), where the owner's
// failure handling would run in the middle of the edit that queued it.
TEST(PersistQueue, AStepThatFailedAtOnceIsAnsweredFromTheEventLoop) {
    const std::vector<std::pair<const char*, PersistQueue::Step>> steps = {
        {"failed future",
         [] {
             return QtFuture::makeExceptionalFuture(
                 std::make_exception_ptr(std::runtime_error("refused")));
         }},
        {"throws", []() -> QFuture<void> { throw std::runtime_error("refused"); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        QObject owner;
        int failures = 0;
        PersistQueue queue(&owner, QStringLiteral("Could not save"),
                           [&failures](std::exception_ptr) { ++failures; });
        auto stored = queue.enqueue(step);
        auto flushed = queue.flush();
        EXPECT_EQ(failures, 0);
        EXPECT_FALSE(stored.isFinished());
        EXPECT_TRUE(queue.processing());
        ASSERT_TRUE(kltest::waitFor([&] { return flushed.isFinished(); }));
        EXPECT_EQ(failures, 1);
        EXPECT_THROW(stored.waitForFinished(), std::runtime_error);
        EXPECT_FALSE(queue.processing());
    }
}

} // namespace
