#pragma once
// The network worker's thread and lifecycle: a worker is spawned on a thread of its own (or,
// for tests on virtual time, inline on the calling thread), the UI side keeps a handle on it,
// and it ends when killed, on command 10, or on an uncaught error. Whichever way it ends, its
// exit port is told once it is gone.
//
// Handles are made and used on the UI thread (EngineIsolateController owns them); the worker
// itself runs IsolateEngine (engine_isolate_entrypoint.h) behind its command port:
//
//     auto worker = spawnEngineThread("artnet", mainPort, exitPort, errorPort);
//     // mainPort's first message carries the command port; send commands there
//     worker->kill(); // or let the handle go

#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Controllers/Network/message_port.h"

#include <QString>
#include <functional>
#include <memory>

namespace kl {

// The UI side's handle on one worker. Destroying it kills the worker; nothing waits for the
// thread to end.
class EngineWorkerHandle {
public:
    virtual ~EngineWorkerHandle() = default;
    virtual QString name() const = 0;
    // Ends the worker: it handles no further command; the exit port is told when it is gone.
    virtual void kill() = 0;
};

// Spawns a worker named `name` that sends its command port and then its events to mainPort,
// one (empty) message to exitPort when it ends, and [error text, stack text] to errorPort on an
// uncaught error (which ends it).
using EngineWorkerSpawner = std::function<std::unique_ptr<EngineWorkerHandle>(
    const QString& name, SendPort mainPort, SendPort exitPort, SendPort errorPort)>;

// The worker on a thread of its own (its timers use a real clock of their own).
std::unique_ptr<EngineWorkerHandle> spawnEngineThread(const QString& name, SendPort mainPort,
                                                      SendPort exitPort, SendPort errorPort);

// The worker on the calling thread with the process clock: the same messages, for tests that
// run on virtual time.
std::unique_ptr<EngineWorkerHandle> spawnEngineInline(const QString& name, SendPort mainPort,
                                                      SendPort exitPort, SendPort errorPort);

} // namespace kl
