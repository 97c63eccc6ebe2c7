#include "Controllers/Network/engine_worker_thread.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/worker_event_dispatcher.h"

#include <QThread>
#include <mutex>

#if defined(Q_OS_LINUX)
#include <cstdint>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kl {

namespace {

#if defined(Q_OS_LINUX)
// The worker sends a show's frames at their time (see EngineWriteBatch): it asks the scheduler
// for a short slice, which a kernel that takes a fair task's runtime as its slice (Linux 6.12
// and later) gives it, so that a worker woken for a frame runs before the longer turns of the
// other threads on a busy core. Its share of the core does not change; an older kernel, or
// one that refuses, leaves it as it was.
void askForAShortSlice() {
#if defined(SYS_sched_setattr)
    struct SchedAttr {
        std::uint32_t size;
        std::uint32_t policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime;
        std::uint64_t deadline;
        std::uint64_t period;
    } attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    attr.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    attr.runtime = 500'000; // ns
    ::syscall(SYS_sched_setattr, 0, &attr, 0);
#endif
}
#endif

// Received datagrams wait for the UI thread in a bounded queue: a node's newer reply replaces
// its waiting one, and what comes on top of the bounds is dropped.
IsolateEngine::Forward boundedForward(SendPort main) {
    return [main = std::move(main)](const std::string* key, EngineMessage m) {
        return key ? main.sendLatest(*key, std::move(m), IsolateEngine::kRepliesWaiting)
                   : main.sendBounded(std::move(m), IsolateEngine::kOthersWaiting);
    };
}

class EngineThread final : public QThread {
public:
    EngineThread(SendPort mainPort, SendPort exitPort, SendPort errorPort)
        : _main(std::move(mainPort)), _exit(std::move(exitPort)), _error(std::move(errorPort)) {}

    // Thread-safe: closes the command port so nothing more is handled, then ends the loop.
    void killWorker() {
        {
            std::lock_guard lock(_mutex);
            _killed = true;
            if (_commandPort) _commandPort.close(); // a send end can't close; see run()
        }
        quit();
    }

protected:
    void run() override {
#if defined(Q_OS_LINUX)
        askForAShortSlice();
#endif
        {
            auto clock = std::make_shared<SystemClock>();
            IsolateEngine engine([main = _main](EngineMessage m) { main.send(std::move(m)); },
                                 clock);
            engine.onEnded = [this] { quit(); };
            engine.setForward(boundedForward(_main));
            // With the worker's own dispatcher a command wakes the thread straight into the
            // port's drain (see WorkerEventDispatcher).
            std::shared_ptr<PortWaker> waker;
#if defined(Q_OS_LINUX)
            auto* dispatcher = qobject_cast<WorkerEventDispatcher*>(eventDispatcher());
            if (dispatcher) waker = dispatcher->waker();
#endif
            // A fader's lone write may be handled on the UI thread while this one sleeps
            // (IsolateEngine::handleDirect): its datagram need not wait for the wake-up.
            auto port = engineIsolateEntrypoint(
                engine, _main, _error, [this] { quit(); }, waker, /*senderMayHandle=*/true);
#if defined(Q_OS_LINUX)
            if (dispatcher) dispatcher->setFirstHandler([p = port.get()] { p->drain(); });
#endif
            {
                std::lock_guard lock(_mutex);
                _commandPort.set(port.get());
                if (_killed) port->close();
            }
            if (!_killed) exec();
#if defined(Q_OS_LINUX)
            if (dispatcher) dispatcher->setFirstHandler(nullptr);
#endif
            {
                std::lock_guard lock(_mutex);
                _commandPort.set(nullptr);
            }
            {
                // Under the work lock: a write the UI thread is handling ends before the
                // engine goes, and none starts after.
                std::lock_guard work(*engine.workLock());
                port->close();
            }
        }
        _exit.send(EngineMessage{});
    }

private:
    struct PortRef {
        MessagePort* port = nullptr;
        void set(MessagePort* p) { port = p; }
        explicit operator bool() const { return port != nullptr; }
        void close() { port->close(); }
    };
    SendPort _main, _exit, _error;
    std::mutex _mutex;
    PortRef _commandPort;
    bool _killed = false;
};

class ThreadHandle final : public EngineWorkerHandle {
public:
    ThreadHandle(QString name, EngineThread* thread) : _name(std::move(name)), _thread(thread) {}
    ~ThreadHandle() override {
        if (!_thread) return;
        _thread->killWorker();
        // The thread object is deleted once the thread has ended; nothing waits for it here.
        if (_thread->isFinished()) {
            delete _thread;
        } else {
            QObject::connect(_thread, &QThread::finished, _thread, &QObject::deleteLater);
            if (_thread->isFinished()) delete _thread; // ended between the two checks
        }
    }
    QString name() const override { return _name; }
    void kill() override {
        if (_thread) _thread->killWorker();
    }

private:
    QString _name;
    EngineThread* _thread;
};

class InlineHandle final : public EngineWorkerHandle {
public:
    InlineHandle(QString name, SendPort mainPort, SendPort exitPort, SendPort errorPort)
        : _name(std::move(name)), _exit(std::move(exitPort)) {
        _engine = std::make_unique<IsolateEngine>(
            [main = mainPort](EngineMessage m) { main.send(std::move(m)); }, clockPtr());
        _engine->onEnded = [this] { end(); };
        _engine->setForward(boundedForward(mainPort));
        _port =
            engineIsolateEntrypoint(*_engine, mainPort, std::move(errorPort), [this] { end(); });
    }
    ~InlineHandle() override { end(); }
    QString name() const override { return _name; }
    void kill() override { end(); }

private:
    void end() {
        if (_ended) return;
        _ended = true;
        if (_port) _port->close();
        // The socket is released now; the object goes once no handler of it runs any more.
        _engine->handle(EngineMessages::stop());
        // Deleted later: end() may run inside one of the engine's own handlers.
        _engine.release()->deleteLater();
        _exit.send(EngineMessage{});
    }
    QString _name;
    SendPort _exit;
    std::unique_ptr<IsolateEngine> _engine;
    std::unique_ptr<MessagePort> _port;
    bool _ended = false;
};

} // namespace

std::unique_ptr<EngineWorkerHandle> spawnEngineThread(const QString& name, SendPort mainPort,
                                                      SendPort exitPort, SendPort errorPort) {
    auto* thread = new EngineThread(std::move(mainPort), std::move(exitPort), std::move(errorPort));
    thread->setObjectName(name);
#if defined(Q_OS_LINUX)
    auto dispatcher = std::make_unique<WorkerEventDispatcher>();
    if (dispatcher->isValid()) thread->setEventDispatcher(dispatcher.release());
#endif
    thread->start();
    return std::make_unique<ThreadHandle>(name, thread);
}

std::unique_ptr<EngineWorkerHandle> spawnEngineInline(const QString& name, SendPort mainPort,
                                                      SendPort exitPort, SendPort errorPort) {
    return std::make_unique<InlineHandle>(name, std::move(mainPort), std::move(exitPort),
                                          std::move(errorPort));
}

} // namespace kl
