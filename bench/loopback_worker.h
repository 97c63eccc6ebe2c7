#pragma once
// The engine's real worker thread on loopback, started the way the application starts it, for
// the benchmarks that time the path to the wire.
#include "Controllers/Network/engine_isolate_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <optional>

namespace klbench {

// Binds the worker to 127.0.0.1:port with 127.0.0.3 as its broadcast address and waits up to
// 5 s for it to start. False when it did not (the benchmark then skips with an error).
inline bool startLoopbackWorker(kl::EngineIsolateController& controller, quint16 port) {
    controller.setBindAddress(QStringLiteral("127.0.0.1"), port);
    bool started = false;
    std::optional<QString> error;
    controller.start(QStringLiteral("127.0.0.3"), 0, 25, [&](std::optional<QString> e) {
        started = true;
        error = e;
    });
    QElapsedTimer wait;
    wait.start();
    while (!started && wait.elapsed() < 5000)
        QCoreApplication::processEvents();
    return started && !error;
}

} // namespace klbench
