// The process's application object: an exception that escapes an event handler reaches the
// uncaught-error handler, and the event loop goes on.
#include "kl_application.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>

namespace {
std::string textOf(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "?";
    }
}
} // namespace

TEST(GuardedApplication, AnEscapedErrorReachesTheHandlerAndTheLoopGoesOn) {
    std::vector<std::string> reported;
    auto previous = kl::engine::setUncaughtErrorHandler(
        [&reported](std::exception_ptr e) { reported.push_back(textOf(e)); });
    QObject context;
    // A queued call, then a timer's signal handler, each throwing; the loop still reaches the
    // last call.
    QMetaObject::invokeMethod(
        &context, [] { throw std::runtime_error("queued"); }, Qt::QueuedConnection);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &context, [] { throw 42; });
    timer.start(1);
    bool reachedTheEnd = false;
    QTimer::singleShot(50, &context, [&] {
        reachedTheEnd = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    kl::engine::setUncaughtErrorHandler(previous);
    EXPECT_TRUE(reachedTheEnd);
    EXPECT_EQ(reported, (std::vector<std::string>{"queued", "?"}));
}

// On a worker's thread the error ends that worker's loop; the UI thread's loop goes on.
TEST(GuardedApplication, AnEscapedErrorOnAWorkerThreadEndsThatWorker) {
    std::vector<std::string> reported;
    std::mutex m;
    auto previous = kl::engine::setUncaughtErrorHandler([&](std::exception_ptr e) {
        std::lock_guard lock(m);
        reported.push_back(textOf(e));
    });
    QThread worker;
    QObject inWorker;
    inWorker.moveToThread(&worker);
    bool uiLoopRan = false;
    worker.start();
    QMetaObject::invokeMethod(
        &inWorker, [] { throw std::runtime_error("in the worker"); }, Qt::QueuedConnection);
    EXPECT_TRUE(worker.wait(5000));
    QMetaObject::invokeMethod(
        qApp, [&] { uiLoopRan = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    kl::engine::setUncaughtErrorHandler(previous);
    EXPECT_TRUE(worker.isFinished());
    EXPECT_TRUE(uiLoopRan);
    EXPECT_EQ(reported, std::vector<std::string>{"in the worker"});
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    kl::engine::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
