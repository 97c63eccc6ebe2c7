#include "Controllers/Helpers/future_guard.h"

#include "support/qt_wait.h"

#include <QPromise>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace {

// A holder as pages are: its continuations capture `this`, the guard is its last member.
struct Holder {
    std::optional<int> value;
    std::string error;
    int ran = 0;
    kl::FutureGuard guard;

    void watch(QFuture<int> f) {
        guard.on(f)
            .then([this](int v) {
                ++ran;
                value = v;
            })
            .onFailed([this](const std::exception& e) { error = e.what(); });
    }
};

} // namespace

TEST(FutureGuard, RunsValueAndFailureContinuationsWhileTheHolderLives) {
    Holder h;
    QPromise<int> ok;
    ok.start();
    h.watch(ok.future());
    ok.addResult(7);
    ok.finish();
    EXPECT_TRUE(kltest::waitFor([&] { return h.value.has_value(); }));
    EXPECT_EQ(h.value, 7);

    QPromise<int> bad;
    bad.start();
    h.watch(bad.future());
    bad.setException(std::make_exception_ptr(std::runtime_error("server said no")));
    bad.finish();
    EXPECT_TRUE(kltest::waitFor([&] { return !h.error.empty(); }));
    EXPECT_EQ(h.error, "server said no");
    EXPECT_EQ(h.ran, 1);
}

// The fault: a continuation attached with the holder as context, whose future finishes after
// the holder is gone (here: the promise is dropped unfinished, so Qt cancels it; then it
// finishes with a value, then with a failure). A Debug build asserted on "context".
TEST(FutureGuard, HolderGoneFirstDropsEveryPendingContinuation) {
    auto dropped = std::make_unique<QPromise<int>>();
    QPromise<int> late;
    QPromise<int> failing;
    for (auto* p : {dropped.get(), &late, &failing})
        p->start();
    bool touched = false;
    {
        auto h = std::make_unique<Holder>();
        h->watch(dropped->future());
        h->watch(late.future());
        h->watch(failing.future());
        h->guard.on(late.future()).then([&touched](int) { touched = true; });
    }
    dropped.reset();
    late.addResult(3);
    late.finish();
    failing.setException(std::make_exception_ptr(std::runtime_error("late")));
    failing.finish();
    QCoreApplication::processEvents();
    EXPECT_FALSE(touched);
}

TEST(FutureGuard, FutureFinishedOnAnotherThreadRunsOnTheGuardThread) {
    Holder h;
    QThread* ranOn = nullptr;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    h.guard.on(promise->future()).then([&ranOn](int) { ranOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([promise] {
        promise->addResult(1);
        promise->finish();
    }));
    worker->start();
    worker->wait();
    EXPECT_TRUE(kltest::waitFor([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(FutureGuard, DropPendingSkipsEarlierContinuationsOnly) {
    kl::FutureGuard guard;
    QPromise<void> before;
    QPromise<void> after;
    before.start();
    after.start();
    int runs = 0;
    guard.on(before.future()).then([&runs] { runs += 1; });
    guard.dropPending();
    guard.on(after.future()).then([&runs] { runs += 10; });
    before.finish();
    after.finish();
    EXPECT_TRUE(kltest::waitFor([&] { return runs != 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 10);
}

TEST(FutureGuard, DroppedContinuationWithAValueFailsItsFuture) {
    QPromise<int> p;
    p.start();
    QFuture<int> next;
    {
        kl::FutureGuard guard;
        next = guard.on(p.future()).then([](int v) { return v * 2; });
    }
    p.addResult(2);
    p.finish();
    EXPECT_TRUE(kltest::waitFor([&] { return next.isFinished(); }));
    EXPECT_THROW(next.waitForFinished(), kl::ContinuationDropped);
}
