/*
 * Runs one network worker at a time from the UI thread and talks to it through message ports.
 * After start() spawns it, the worker's first message delivers the command port; the settings, the
 * holds and the start command go out on that port in this order, and a later "started" event sets
 * the running flag. Operations then travel as command messages or compact port commands, while
 * events come back through handleEvent() to the installed callbacks. Routes and node addresses are
 * edited locally and reach the worker only when a sync method or forgetNodes() sends them. The
 * store of sent buffers is shared with the worker, so reading it needs no message.
 */
#include "Controllers/Network/engine_isolate_controller.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/memory_trim.h"
#include "Models/Data/artnet/artnet_poll_packet.h"

#include <algorithm>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("EngineIsolateController");
void info(const QString& t) {
    Logs::info.print(t, {.name = kLogger});
}
void warn(const QString& t) {
    Logs::warn.print(t, {.name = kLogger});
}
void error(const QString& t) {
    Logs::error.print(t, {.name = kLogger});
}
} // namespace

// An empty spawner falls back to the real thread, so _spawner can be called without a check.
EngineIsolateController::EngineIsolateController(EngineWorkerSpawner spawner, QObject* parent)
    : QObject(parent), _spawner(spawner ? std::move(spawner) : spawnEngineThread) {}

// The exit port is tested too because stop() leaves it open: after a plain stop() there is no
// worker or main port, yet dispose() still has something to close.
EngineIsolateController::~EngineIsolateController() {
    if (_worker || _mainPort || _exitPort) dispose();
}

void EngineIsolateController::setBindAddress(const QString& address, int port) {
    _bindAddress = address;
    _port = port;
}

// Emits only on a real change. A stop, a closed socket and an exit may each report false for the
// same worker, and listeners hear of it once.
void EngineIsolateController::setRunning(bool value) {
    if (_running == value) return;
    _running = value;
    emit runningChanged(value);
}

// Between start() and the worker's first message there is no command port, so a command given then
// is lost, not queued. State that must outlast that gap is kept in members and sent during the
// handshake, as the holds and the broadcast fallback are.
void EngineIsolateController::send(EngineMessage message) {
    if (_commandPort.isValid()) _commandPort.send(std::move(message));
}

void EngineIsolateController::closePorts(bool includingExit) {
    _mainPort.reset();
    _errorPort.reset();
    if (includingExit) _exitPort.reset();
}

void EngineIsolateController::start(const QString& broadcastAddress, int fullRefreshTicks,
                                    int flushIntervalMs, StartDone done) {
    if (_running) {
        if (done) done(std::nullopt);
        return;
    }
    // The second caller gets the error through its own callback; the first start goes on
    // undisturbed.
    if (_pendingStart) {
        if (done) done(QStringLiteral("a start is already in progress"));
        return;
    }
    EngineStartParams params;
    params.flushIntervalMs = flushIntervalMs;
    params.fullRefreshTicks = fullRefreshTicks;
    params.broadcastAddress = broadcastAddress;
    params.pollDatagram = ArtnetPollPacket().udpPacket();
    params.bindAddress = _bindAddress;
    params.port = _port;
    // The pointer is shared, not the contents: what the worker records at a flush is what
    // getBuffer() reads here.
    params.sentBuffers = _sent;

    // Each start has its own signal, captured by the main port's handler. Its completed flag makes
    // sure that done is called at most once, whether the worker starts, fails or is stopped first.
    auto startSignal = std::make_shared<StartSignal>();
    startSignal->done = std::move(done);
    _pendingStart = startSignal;

    _mainPort =
        std::make_unique<MessagePort>(this, [this, startSignal, params](const EngineMessage& m) {
            // While no command port is known, each message is first tried as the handshake. One
            // that does not decode as a port is treated as an ordinary event, and the handshake
            // itself is not counted toward the memory trim.
            if (!_commandPort.isValid()) {
                if (auto port = EngineMessages::decodeCommandPort(m)) {
                    _commandPort = *port;
                    // The worker starts with the setting in force: its first flush (the
                    // stage sent again, with no routes yet) must not broadcast against it.
                    _commandPort.send(EngineMessages::setBroadcastFallback(_broadcastFallback));
                    // The holds must precede the start command, since the worker may flush as soon
                    // as it has started.
                    handOverHolds();
                    _commandPort.send(EngineMessages::start(params));
                    return;
                }
            }
            ++_eventsSinceTrim;
            handleEvent(m, startSignal);
        });
    // A storm of datagrams must not hold the UI thread: its timers and input run between
    // slices.
    _mainPort->setDrainSlice(kEventSlice);
    _mainPort->setDrainHooks(
        [this] {
            if (onEventsBegin) onEventsBegin();
        },
        [this] {
            if (onEventsEnd) onEventsEnd();
            // Once the events have stopped for a moment: by then the worker has taken the
            // routes they changed too, and freed their messages.
            if (_eventsSinceTrim >= kEventsBeforeTrim && _mainPort && _mainPort->waiting() == 0)
                _trimTimer = kl::clock().singleShot(kTrimDelay, [this] { giveBackFreedMemory(); });
        });

    const auto nowMs =
        std::chrono::duration_cast<Millis>(kl::clock().now().time_since_epoch()).count();
    _workerName = QStringLiteral("engine-") + QString::number(nowMs);

    // The previous worker's exit port goes before _stopping is cleared; otherwise its late exit
    // would be taken for an unexpected end of the new worker. A stopAndWait() still waiting for
    // that old exit then finishes by its timeout.
    _exitPort.reset();
    _stopping = false;
    auto exitSignal = std::make_shared<ExitSignal>();
    _exitSignal = exitSignal;
    _exitPort = std::make_unique<MessagePort>(this, [this, exitSignal](const EngineMessage&) {
        exitSignal->complete();
        // Completing the signal comes first, so waiters are served for planned and unplanned exits
        // alike. Only an exit that nobody asked for is logged as an error and passed on as a
        // closed socket.
        if (!_stopping) {
            error(QStringLiteral("Engine isolate exited unexpectedly"));
            setRunning(false);
            if (onSocketClosed) onSocketClosed();
        }
    });

    _errorPort = std::make_unique<MessagePort>(this, [this](const EngineMessage& m) {
        QString text;
        // A pair that begins with a string is shown as two lines, the first element above the
        // second; a message of another shape is joined with commas so that its text still reaches
        // the log.
        if (m.size() == 2 && m[0].typeId() == QMetaType::QString)
            text = m[0].toString() + QStringLiteral("\n") + m[1].toString();
        else
            text = QVariant(m).toStringList().join(QStringLiteral(", "));
        error(QStringLiteral("Uncaught engine isolate error: ") + text);
        if (onError) onError(text);
    });

    // The spawner comes last because it needs the send ports of all three message ports, and their
    // handlers must be in place before the worker can post to them.
    _worker =
        _spawner(_workerName, _mainPort->sendPort(), _exitPort->sendPort(), _errorPort->sendPort());
}

// The allocator keeps what a flood's datagrams and replaced replies took (spread over the UI
// thread's and the worker's heaps) unless told; a trim is a fraction of a millisecond.
void EngineIsolateController::giveBackFreedMemory() {
    _eventsSinceTrim = 0;
    kl::giveBackFreedMemory();
}

// Tears down a worker that reported an error before it started. _stopping is set and the exit port
// closed, so the worker's end is not reported a second time. done is moved out and called last,
// when no start is pending any more, so a caller that starts again from it is not refused.
void EngineIsolateController::failStart(const std::shared_ptr<StartSignal>& start,
                                        const QString& text) {
    if (start->completed) return;
    start->completed = true;
    if (_pendingStart == start) _pendingStart.reset();
    _stopping = true;
    closePorts(true);
    if (_worker) _worker->kill();
    _worker.reset();
    _commandPort = SendPort();
    auto done = std::move(start->done);
    if (done) done(text);
}

// Turns one worker event into state changes and callbacks. A datagram, diagnostic or stats message
// that does not decode is dropped, and an event type outside the listed cases does nothing.
void EngineIsolateController::handleEvent(const EngineMessage& m,
                                          const std::shared_ptr<StartSignal>& start) {
    switch (static_cast<EngineEvent>(EngineMessages::typeOf(m))) {
    case EngineEvent::datagram:
        if (auto d = EngineMessages::decodeDatagram(m); d && onDatagram) onDatagram(*d);
        return;
    case EngineEvent::pollTick:
        if (onPollTick) onPollTick();
        return;
    case EngineEvent::started:
        if (!start->completed) {
            start->completed = true;
            if (_pendingStart == start) _pendingStart.reset();
            // The running state is set before done is called, so the caller already sees running()
            // as true inside its callback.
            setRunning(true);
            info(QStringLiteral("Started (isolate: %1)").arg(_workerName));
            auto done = std::move(start->done);
            if (done) done(std::nullopt);
        }
        return;
    case EngineEvent::error: {
        const QString text = EngineMessages::decodeError(m).value_or(QString());
        error(QStringLiteral("Engine error: ") + text);
        // The same event has two meanings: before the start has completed it ends the attempt,
        // afterwards it is only reported and the worker goes on. Text that does not decode becomes
        // empty but still fails a pending start.
        if (start->completed) {
            if (onError) onError(text);
        } else {
            failStart(start, text);
        }
        return;
    }
    case EngineEvent::socketDone:
        warn(QStringLiteral("Socket closed on isolate"));
        // Only the flag changes here; the worker handle and the ports stay until stop(), dispose()
        // or another start deals with them.
        setRunning(false);
        if (onSocketClosed) onSocketClosed();
        return;
    case EngineEvent::diagnostic:
        if (auto t = EngineMessages::decodeDiagnostic(m); t && onDiagnostic) onDiagnostic(*t);
        return;
    case EngineEvent::stats:
        if (auto s = EngineMessages::decodeStats(m); s && onStats) onStats(*s);
        return;
    }
}

// The order matters: _stopping is set first so that the coming exit counts as planned, and the
// stop command is sent while the command port is still valid. The exit port stays open on purpose,
// because stopAndWait() learns of the worker's end through it.
void EngineIsolateController::stop() {
    _stopping = true;
    send(EngineMessages::stop());
    const QString name = _workerName;
    _mainPort.reset();
    _errorPort.reset();
    if (_worker) _worker->kill();
    _worker.reset();
    _commandPort = SendPort();
    info(QStringLiteral("Killed isolate: ") + name);
    setRunning(false);
    info(QStringLiteral("Stopped"));
    // A start that was still waiting will never hear from this worker.
    if (auto pending = std::exchange(_pendingStart, nullptr); pending && !pending->completed) {
        pending->completed = true;
        auto done = std::move(pending->done);
        if (done) done(QStringLiteral("stopped before the worker started"));
    }
}

// The exit signal and the presence of a worker are noted before stop(), which drops the worker
// handle. Without a worker, done is called at once; that is also what a second call gets while the
// first is still waiting.
void EngineIsolateController::stopAndWait(std::function<void()> done) {
    auto exitSignal = _exitSignal;
    const bool hadWorker = static_cast<bool>(_worker);
    stop();
    if (!exitSignal || !hadWorker) {
        if (done) done();
        return;
    }
    struct Wait {
        bool finished = false;
        std::function<void()> done;
    };
    auto wait = std::make_shared<Wait>();
    wait->done = std::move(done);
    // Called by the exit or by the timeout, whichever comes first; the finished flag makes the
    // other call do nothing. The exit port is closed only if _exitSignal is still the one waited
    // for, since a start() made meanwhile has installed a port and signal of its own.
    auto finish = [this, exitSignal, wait] {
        if (wait->finished) return;
        wait->finished = true;
        if (_exitSignal == exitSignal) {
            _exitPort.reset();
            _exitSignal.reset();
        }
        if (wait->done) wait->done();
    };
    // The worker may have ended by itself before the stop, with its handle still kept here. Its
    // exit will not be reported again, so waiting would only run into the timeout.
    if (exitSignal->completed) {
        finish();
        return;
    }
    // Spent timers are removed before the next is added, so repeated restarts do not make the list
    // grow.
    std::erase_if(_waitTimers, [](const Timer& t) { return !t.active(); });
    _waitTimers.push_back(kl::clock().singleShot(std::chrono::seconds(2), [finish, wait] {
        if (wait->finished) return;
        warn(QStringLiteral("Timed out waiting for isolate exit"));
        finish();
    }));
    exitSignal->waiters.push_back(finish);
}

// Goes further than stop(): the exit port is closed as well, so the worker's end is not waited
// for, and routes and addresses are dropped. The hold counts and the broadcast fallback remain for
// a later start().
void EngineIsolateController::dispose() {
    _stopping = true;
    send(EngineMessages::disposeEngine());
    closePorts(true);
    if (_worker) _worker->kill();
    _worker.reset();
    _commandPort = SendPort();
    _pendingStart.reset();
    _exitSignal.reset();
    setRunning(false);
    // A fresh store: whatever the ending worker still writes goes to the old one.
    _sent = std::make_shared<EngineSentBuffers>();
    clearRoutes();
    _nodeAddresses.clear();
    _waitTimers.clear();
    info(QStringLiteral("Disposed"));
}

// Clears the local tables and the contents of the shared store, which stays the same object the
// worker uses. Nothing is sent, so the worker keeps its own routes until the next sync.
void EngineIsolateController::clearNetworkState() {
    clearRoutes();
    _nodeAddresses.clear();
    _sent->clear();
}

void EngineIsolateController::sendOrHandle(EngineMessage message) {
    if (_commandPort.isValid()) _commandPort.sendOrHandle(std::move(message));
}

namespace {
// Builds the full message from the four integers for when the command has to be queued. The last
// field is the flush flag: {1, 10, 255, 1} becomes channel 10 of universe 1 at 255, with a flush.
EngineMessage setChannelMessage(const PortCommand& c) {
    return EngineMessages::setChannel(c.fields[0], c.fields[1], c.fields[2], c.fields[3] != 0);
}
} // namespace

// A channel's write goes to the worker's engine as four integers: when the engine takes it on
// this thread, no message is made or decoded (a fader's datagram leaves sooner).
void EngineIsolateController::setValue(int u, int ch, int v) {
    if (_commandPort.isValid())
        _commandPort.sendOrHandle(
            PortCommand{static_cast<int>(EngineCommand::setChannel), {u, ch, v, 0}},
            setChannelMessage);
}
void EngineIsolateController::setValueAndFlush(int u, int ch, int v) {
    if (_commandPort.isValid())
        _commandPort.sendOrHandle(
            PortCommand{static_cast<int>(EngineCommand::setChannel), {u, ch, v, 1}},
            setChannelMessage);
}
void EngineIsolateController::setUniverse(int u, const QByteArray& data) {
    send(EngineMessages::setUniverse(u, data));
}
void EngineIsolateController::writeBatch(const EngineWriteBatch& batch) {
    send(EngineMessages::writeBatch(batch));
}
void EngineIsolateController::writeBatch(EngineWriteBatchWriter& records, bool blackoutAllFirst,
                                         bool flush) {
    sendOrHandle(records.take(blackoutAllFirst, flush));
}
void EngineIsolateController::mergeCalls(EngineMergeWriter& calls) {
    if (_commandPort.isValid())
        _commandPort.sendOrHandle(calls.take());
    else
        calls.take();
}

namespace {
// fields: universe, channel, value, source | flush << 4
EngineMessage layerChannelMessage(const PortCommand& c) {
    return EngineMessages::setLayerChannel(static_cast<DmxSource>(c.fields[3] & 0xF), c.fields[0],
                                           c.fields[1], c.fields[2], (c.fields[3] >> 4) != 0);
}
} // namespace

// The source shares the fourth field with the flush flag, so its value must fit in four bits (0 to
// 15). Source 2 with a flush is packed as 2 | 16 = 18; unpacking gives 18 & 15 = 2 and 18 >> 4 =
// 1.
void EngineIsolateController::setLayerChannel(DmxSource source, int u, int ch, int v, bool flush) {
    if (_commandPort.isValid())
        _commandPort.sendOrHandle(
            PortCommand{static_cast<int>(EngineCommand::setLayerChannel),
                        {u, ch, v, static_cast<int>(source) | (flush ? 0x10 : 0)}},
            layerChannelMessage);
}
void EngineIsolateController::blackout(int u) {
    send(EngineMessages::blackout(u));
}
void EngineIsolateController::blackoutAll() {
    send(EngineMessages::blackoutAll());
}

std::optional<QString>
EngineIsolateController::destinationText(const std::optional<QHostAddress>& address) {
    if (!address) return std::nullopt;
    // A console sends to the same node at every move: its address is written out once.
    if (*address != _lastDestination) {
        _lastDestination = *address;
        _lastDestinationText = address->toString();
    }
    return _lastDestinationText;
}

void EngineIsolateController::sendRawPacket(const QByteArray& bytes,
                                            const std::optional<QHostAddress>& address) {
    sendOrHandle(EngineMessages::sendRaw(bytes, destinationText(address)));
}

void EngineIsolateController::sendBurst(int count, const QByteArray& bytes,
                                        const std::optional<QHostAddress>& address) {
    sendOrHandle(EngineMessages::sendBurst(count, bytes, destinationText(address)));
}

// Only the first hold and the last release send a message. For two senders on one key the count
// goes 1, 2, 1, 0, and the worker hears of the first and fourth calls. Counting goes on without a
// worker, so the next one is told the right state.
void EngineIsolateController::holdUniverse(int universe, const QHostAddress& address, bool hold) {
    const std::pair<int, QString> key{universe, address.toString()};
    if (hold) {
        if (++_holds[key] == 1) send(EngineMessages::holdUniverse(universe, key.second, true));
        return;
    }
    const auto it = _holds.find(key);
    if (it == _holds.end()) return; // a release of nothing held changes nothing
    if (--it->second > 0) return;
    _holds.erase(it);
    send(EngineMessages::holdUniverse(universe, key.second, false));
}

// A console or a recording that drives a universe across a restart keeps it: the new worker's
// first flush (the stage sent again) must not write over its frame.
void EngineIsolateController::handOverHolds() {
    // One message per key is enough, whatever its count: the worker is told held or not held, and
    // the counting stays here.
    for (const auto& [key, count] : _holds)
        _commandPort.send(EngineMessages::holdUniverse(key.first, key.second, true));
}

void EngineIsolateController::flush() {
    sendOrHandle(EngineMessages::flush());
}
void EngineIsolateController::setBroadcastFallback(bool v) {
    _broadcastFallback = v; // kept for the next worker too
    send(EngineMessages::setBroadcastFallback(v));
}

void EngineIsolateController::syncRoutes() {
    QList<EngineRouteEntry> entries;
    for (const auto& [universe, list] : _routes)
        for (const auto& r : list) {
            auto a = _nodeAddresses.find(r.node());
            // A route whose node has no known address yet is left out; it is sent by a sync made
            // after updateNodeAddress().
            if (a == _nodeAddresses.end()) continue;
            entries.push_back(
                {universe, r.node().mac.toString(), r.physicalPort(), a->second.toString()});
        }
    send(EngineMessages::updateRoutes(entries));
}

// The message goes out even when the list is empty, as for a node with no address or no routes:
// that is how the worker drops what it had for the node.
void EngineIsolateController::syncNodeRoutes(const NodeId& node) {
    const QString key = node.mac.toString();
    QList<EngineRouteEntry> entries;
    if (auto a = _nodeAddresses.find(node); a != _nodeAddresses.end()) {
        const QString address = a->second.toString();
        if (auto mine = _nodeUniverses.find(node); mine != _nodeUniverses.end()) {
            // In the order of the whole table, as syncRoutes() sends them.
            std::vector<std::size_t> places;
            for (int universe : mine->second)
                places.push_back(_routeAt.at(universe));
            std::sort(places.begin(), places.end());
            for (std::size_t place : places)
                for (const auto& r : _routes[place].second)
                    if (r.node() == node)
                        entries.push_back({_routes[place].first, key, r.physicalPort(), address});
        }
    }
    send(EngineMessages::updateNodeRoutes(key, entries));
}

std::optional<QByteArray> EngineIsolateController::getBuffer(int u) const {
    return _sent->read(u);
}

// The three containers describe the same routes and must be emptied together: a place left in
// _routeAt would point past the end of _routes.
void EngineIsolateController::clearRoutes() {
    _routes.clear();
    _routeAt.clear();
    _nodeUniverses.clear();
}

// Keeps the three containers in step: a new universe gets the next place at the end, and an equal
// route is ignored. A node with several ports on one universe has that universe listed once, so a
// removal visits it once.
void EngineIsolateController::addRoute(const UniverseRoute& route) {
    const int universe = route.universe();
    auto at = _routeAt.find(universe);
    if (at == _routeAt.end()) {
        at = _routeAt.emplace(universe, _routes.size()).first;
        _routes.emplace_back(universe, std::vector<UniverseRoute>{});
    }
    auto& list = _routes[at->second].second;
    if (std::find(list.begin(), list.end(), route) != list.end()) return;
    list.push_back(route);
    auto& mine = _nodeUniverses[route.node()];
    if (std::find(mine.begin(), mine.end(), universe) == mine.end()) mine.push_back(universe);
}

// Universes left without a route go, the others keep their order; one pass however many went.
void EngineIsolateController::dropEmptyUniverses() {
    std::erase_if(_routes, [](const auto& e) { return e.second.empty(); });
    _routeAt.clear();
    for (std::size_t i = 0; i < _routes.size(); ++i)
        _routeAt.emplace(_routes[i].first, i);
}

// The node's address is kept and the worker is not told; a sync has to follow for the change to
// take effect there.
void EngineIsolateController::removeRoutesForNode(const NodeId& node) {
    // Only the universes the node routes are looked at: a network of many nodes costs a
    // reply no walk over every route.
    auto mine = _nodeUniverses.find(node);
    if (mine == _nodeUniverses.end()) return;
    bool emptied = false;
    for (int universe : mine->second) {
        auto& list = _routes[_routeAt.at(universe)].second;
        std::erase_if(list, [&](const UniverseRoute& r) { return r.node() == node; });
        emptied = emptied || list.empty();
    }
    _nodeUniverses.erase(mine);
    // Empty universes go only after the loop, because the places in _routeAt must stay valid while
    // the node's universes are visited.
    if (emptied) dropEmptyUniverses();
}

void EngineIsolateController::forgetNodes(const std::vector<NodeId>& nodes) {
    bool emptied = false;
    for (const auto& node : nodes) {
        if (auto mine = _nodeUniverses.find(node); mine != _nodeUniverses.end()) {
            for (int universe : mine->second) {
                auto& list = _routes[_routeAt.at(universe)].second;
                std::erase_if(list, [&](const UniverseRoute& r) { return r.node() == node; });
                emptied = emptied || list.empty();
            }
            _nodeUniverses.erase(mine);
        }
        _nodeAddresses.erase(node);
        // Sent for a node without local routes too, so that routes the worker may still hold from
        // an earlier sync are removed.
        send(EngineMessages::updateNodeRoutes(node.mac.toString(), {}));
    }
    if (emptied) dropEmptyUniverses();
}

// Changes only the local table; routes already sent keep the old address until the node or the
// whole table is synced again.
void EngineIsolateController::updateNodeAddress(const NodeId& node, const QHostAddress& a) {
    _nodeAddresses[node] = a;
}

// Returns a copy, so a caller may add or remove routes while going through the result.
std::vector<UniverseRoute> EngineIsolateController::routesFor(int universe) const {
    auto at = _routeAt.find(universe);
    return at == _routeAt.end() ? std::vector<UniverseRoute>{} : _routes[at->second].second;
}

std::vector<int> EngineIsolateController::routedUniverses() const {
    std::vector<int> out;
    for (const auto& [u, list] : _routes)
        out.push_back(u);
    return out;
}

std::optional<QHostAddress> EngineIsolateController::nodeAddress(const NodeId& node) const {
    auto it = _nodeAddresses.find(node);
    if (it == _nodeAddresses.end()) return std::nullopt;
    return it->second;
}

} // namespace kl
