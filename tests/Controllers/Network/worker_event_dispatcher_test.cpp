// The network worker's own event dispatcher on a real thread: the command port's wake-up,
// posted events, deferred deletes, timers, socket notifiers and quit.
#include "Controllers/Network/worker_event_dispatcher.h"

#include <gtest/gtest.h>

#include "support/qt_wait.h"
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <atomic>
#include <mutex>
#include <vector>

#if defined(Q_OS_LINUX)

using namespace kl;

namespace {

// A thread running the dispatcher, with one object of its own to run work on.
class DispatcherThread {
public:
    DispatcherThread() {
        dispatcher = new WorkerEventDispatcher;
        thread.setEventDispatcher(dispatcher);
        thread.start();
        home.moveToThread(&thread);
    }
    ~DispatcherThread() {
        thread.quit();
        thread.wait();
    }
    // Runs f on the thread (through a posted event) and waits for it.
    void run(std::function<void()> f) {
        std::atomic<bool> done{false};
        QMetaObject::invokeMethod(
            &home,
            [&] {
                f();
                done = true;
            },
            Qt::QueuedConnection);
        ASSERT_TRUE(kltest::waitFor([&] { return done.load(); }));
    }
    QThread thread;
    WorkerEventDispatcher* dispatcher;
    QObject home;
};

struct Received {
    std::mutex mutex;
    std::vector<int> values;
    std::vector<QThread*> threads;
    void add(int v) {
        std::lock_guard lock(mutex);
        values.push_back(v);
        threads.push_back(QThread::currentThread());
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return values.size();
    }
};

} // namespace

// Messages sent from another thread reach the port's handler on the dispatcher's thread, in
// order, through the waker; one the handler sends while the port is being drained is handed
// over at once although its wake-up came before the dispatcher reset its fd, with nothing else
// (no timer, no notifier) left to wake the thread.
TEST(WorkerEventDispatcher, WakesThePortAndHandsEveryMessageOver) {
    DispatcherThread t;
    ASSERT_TRUE(t.dispatcher->isValid());
    Received got;
    std::unique_ptr<MessagePort> port;
    SendPort send;
    t.run([&] {
        port = std::make_unique<MessagePort>(&t.home, [&](const EngineMessage& m) {
            const int v = m.at(0).toInt();
            got.add(v);
            if (v == 100) send.send(EngineMessage{101}); // during the drain
        });
        port->wakeThrough(t.dispatcher->waker());
        t.dispatcher->setFirstHandler([&] { port->drain(); });
        send = port->sendPort();
    });
    for (int i = 0; i < 50; ++i)
        send.send(EngineMessage{i});
    ASSERT_TRUE(kltest::waitFor([&] { return got.size() == 50; }));
    send.send(EngineMessage{100});
    ASSERT_TRUE(kltest::waitFor([&] { return got.size() == 52; }, 2000));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(got.values[std::size_t(i)], i);
    EXPECT_EQ(got.values[50], 100);
    EXPECT_EQ(got.values[51], 101);
    for (auto* th : got.threads)
        EXPECT_EQ(th, &t.thread);
    t.run([&] {
        t.dispatcher->setFirstHandler(nullptr);
        port.reset();
    });
    EXPECT_FALSE(send.send(EngineMessage{1})); // closed with the port
}

// Posted events, a deferred delete, a zero timer, a single shot and a periodic timer that
// stops itself all run; a stopped timer runs no more.
TEST(WorkerEventDispatcher, RunsPostedEventsDeferredDeletesAndTimers) {
    DispatcherThread t;
    std::atomic<int> zero{0}, single{0}, periodic{0};
    QPointer<QObject> doomed;
    QTimer* repeat = nullptr;
    t.run([&] {
        QTimer::singleShot(0, &t.home, [&] { ++zero; });
        QTimer::singleShot(20, &t.home, [&] { ++single; });
        repeat = new QTimer(&t.home);
        repeat->setTimerType(Qt::PreciseTimer);
        repeat->setInterval(5);
        QObject::connect(repeat, &QTimer::timeout, [&] {
            if (++periodic == 4) repeat->stop();
        });
        repeat->start();
        doomed = new QObject;
        doomed->moveToThread(&t.thread);
        doomed->deleteLater();
    });
    ASSERT_TRUE(kltest::waitFor([&] { return zero == 1 && single == 1 && periodic == 4; }));
    EXPECT_TRUE(kltest::waitFor([&] { return doomed.isNull(); }));
    kltest::waitFor([] { return false; }, 60); // room for a timer that should not run
    EXPECT_EQ(zero, 1);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(periodic, 4);
    int left = 0;
    t.run([&] {
        repeat->start(10000);
        left = repeat->remainingTime();
    });
    EXPECT_GT(left, 9000);
    EXPECT_LE(left, 10000);
    t.run([&] { repeat->stop(); });
}

// A socket of the thread hears datagrams (a read notifier), and quit() ends the loop while it
// sleeps in its poll with no timer due.
TEST(WorkerEventDispatcher, DeliversSocketReadsAndQuits) {
    auto t = std::make_unique<DispatcherThread>();
    QUdpSocket* socket = nullptr;
    std::atomic<int> datagrams{0};
    quint16 port = 0;
    t->run([&] {
        socket = new QUdpSocket(&t->home);
        ASSERT_TRUE(socket->bind(QHostAddress::LocalHost, 0));
        port = socket->localPort();
        QObject::connect(socket, &QUdpSocket::readyRead, [&] {
            while (socket->hasPendingDatagrams()) {
                socket->receiveDatagram();
                ++datagrams;
            }
        });
    });
    QUdpSocket sender;
    for (int i = 0; i < 3; ++i)
        sender.writeDatagram(QByteArray("x"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(kltest::waitFor([&] { return datagrams == 3; }));
    t->thread.quit();
    EXPECT_TRUE(t->thread.wait(2000));
}

#endif // Q_OS_LINUX
