/*
 * Moves changed universes to their Bluetooth routes as a chain of callbacks, one write at a time.
 * The timer of BleFlushController runs flush, which takes the marked universes, reads their merged
 * data and calls sendRoute for each route; BleDmxTransport then cuts the slots into packets for
 * the connection. Each result goes back to BleFrameRateController, whose interval sets the next
 * timer shot. A failed send marks its universe again, so a later flush repeats it. The chain
 * depends on each done callback being called: until then _flushing stays set and further flushes
 * return at once.
 */
#include "Controllers/Network/ble_dmx_transport.h"

#include "Controllers/Helpers/logs.h"

#include <algorithm>

namespace kl {

namespace {
const QString kTransportLogger = QStringLiteral("BleDmxTransport");
const QString kFlushLogger = QStringLiteral("BleFlushController");

// Bounds of the stored interval. intervalMs() raises what the timer gets to at least 50, so stored
// values from 15 to 49 pace alike.
int clampInterval(int v) {
    return std::clamp(v, 15, 100);
}

// Runs steps one after the other; each step calls its continuation when it is done.
using Step = std::function<void(std::function<void()>)>;
// Each continuation holds the shared vector, so the steps outlive the caller's scope. A step that
// does not call its continuation ends the chain without running end.
void runSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t i, std::function<void()> end) {
    if (i >= steps->size()) {
        if (end) end();
        return;
    }
    (*steps)[i]([steps, i, end] { runSteps(steps, i + 1, end); });
}
} // namespace

// count goes into the header as given, and slots without an entry in data stay 0. Port 1, count
// 256 and start channel 257 give the header 1, 1, 0, 1, 1.
QByteArray ZazezevuBleDmxPacket::packet() const {
    QByteArray out(5 + std::max(0, count), 0);
    out[0] = static_cast<char>(physicalPort & 0xFF);
    out[1] = static_cast<char>((count >> 8) & 0xFF);
    out[2] = static_cast<char>(count & 0xFF);
    out[3] = static_cast<char>((startChannel >> 8) & 0xFF);
    out[4] = static_cast<char>(startChannel & 0xFF);
    const int n = std::min<int>(count, static_cast<int>(data.size()));
    for (int i = 0; i < n; ++i)
        out[5 + i] = static_cast<char>(data[size_t(i)] & 0xFF);
    return out;
}

// ---- transport ----

void BleDmxTransport::sendDmxFrame(const NodeId& node, int universe, const QByteArray& data,
                                   int physicalPort, BleDone done) {
    // Cut or filled with zeros to exactly 512, so both halves have the 256 slots that sendDmxSlots
    // checks for.
    QByteArray frame = data.left(512);
    if (frame.size() < 512) frame.append(QByteArray(512 - frame.size(), 0));
    if (Logs::verbose.enabled())
        Logs::verbose.print(QStringLiteral("sendDmxFrame %1 universe=%2 port=%3")
                                .arg(node.mac.toString())
                                .arg(universe)
                                .arg(physicalPort),
                            {.name = kTransportLogger});
    sendDmxSlots(node, physicalPort, 1, 256, frame.left(256),
                 [this, node, physicalPort, frame, done](std::optional<QString> error) {
                     if (error) {
                         if (done) done(error);
                         return;
                     }
                     // Started from the callback of the first half, so its writes come after all
                     // of that half's. The lambda holds a plain this: the transport must live
                     // until done has run.
                     sendDmxSlots(node, physicalPort, 257, 256, frame.mid(256), done);
                 });
}

void BleDmxTransport::sendDmxSlots(const NodeId& node, int physicalPort, int startChannel,
                                   int count, const QByteArray& data, BleDone done) {
    const int mtu = _connection->getMtu(node.mac);
    // Ends without an error, so the flush controller counts it as a success and does not mark the
    // universe for another try.
    if (mtu <= 8) {
        Logs::warn.print(QStringLiteral("MTU too small for BLE DMX writes (mtu=%1)").arg(mtu),
                         {.name = kTransportLogger});
        if (done) done(std::nullopt);
        return;
    }
    // Start 257 with count 256 ends at 512 and passes; start 258 does not. A count of 0 passes
    // too, builds no steps and ends without an error.
    if (startChannel < 1 || count < 0 || startChannel + count - 1 > 512 || data.size() < count) {
        if (done)
            done(QStringLiteral("slot range %1..%2 outside the universe")
                     .arg(startChannel)
                     .arg(startChannel + count - 1));
        return;
    }
    auto steps = std::make_shared<std::vector<Step>>();
    // Shared by all steps. After the first error the remaining steps skip their write and only
    // move on, so done still runs once, with that error.
    auto failure = std::make_shared<std::optional<QString>>();
    for (int f = 0; f < count;) {
        // 5 header bytes and mtu - 8 slots make mtu - 3 bytes, the room ATT leaves for the value
        // of a write. An MTU of 23 gives 15 slots per write, so 256 slots take 18 writes, the last
        // with one slot.
        const int n = std::min(count - f, mtu - 8);
        ZazezevuBleDmxPacket p{physicalPort, n, startChannel + f, {}};
        p.data.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            p.data.push_back(static_cast<unsigned char>(data[f + i]));
        const QByteArray bytes = p.packet();
        const int ch = startChannel + f;
        steps->push_back([this, node, physicalPort, ch, n, bytes, failure](auto next) {
            if (*failure) {
                next();
                return;
            }
            if (Logs::verbose.enabled())
                Logs::verbose.print(QStringLiteral("sendDmxSlots %1 port=%2 ch=%3 count=%4")
                                        .arg(node.mac.toString())
                                        .arg(physicalPort)
                                        .arg(ch)
                                        .arg(n),
                                    {.name = kTransportLogger});
            _connection->writeDmxData(node.mac, bytes, [failure, next](std::optional<QString> e) {
                if (e) *failure = e;
                next();
            });
        });
        f += n;
    }
    runSteps(steps, 0, [failure, done] {
        if (done) done(*failure);
    });
}

// ---- frame rate ----

int BleFrameRateController::intervalMs() const {
    if (_heartbeat) return 500;
    return std::max(50, _intervalMs);
}

// Must run before a flush chooses its universes, because it decides whether the heartbeat is on.
void BleFrameRateController::tick(std::int64_t nowMs) {
    if (_activityPending) {
        _lastActivityMs = nowMs;
        _activityPending = false;
        if (_heartbeat) {
            _heartbeat = false;
            // Results reported during the heartbeat have moved _intervalMs; the pace from before
            // it is put back.
            _intervalMs = _savedIntervalMs;
        }
    } else if (!_heartbeat && _lastActivityMs > 0 && nowMs - _lastActivityMs >= 5000) {
        // With the last activity at 10000, the tick at 15000 turns the heartbeat on. Before a
        // first activity _lastActivityMs is 0 and it stays off.
        _savedIntervalMs = _intervalMs;
        _heartbeat = true;
    }
}

// Ten successes with no failure between them take 5 ms off, for example 60 to 55.
void BleFrameRateController::reportSuccess() {
    _failures = 0;
    if (++_successes >= 10) {
        _intervalMs = clampInterval(_intervalMs - 5);
        _successes = 0;
    }
}

// The first two failures in a row add 5 ms each, later ones double: 40, 45, 50, 100, where the
// upper bound holds it.
void BleFrameRateController::reportFailure() {
    _successes = 0;
    ++_failures;
    if (_failures < 3)
        _intervalMs = clampInterval(_intervalMs + 5);
    else
        _intervalMs = clampInterval(_intervalMs * 2);
}

// ---- flush ----

BleFlushController::BleFlushController(std::shared_ptr<BleFrameRateController> rc)
    : rateController(rc ? std::move(rc) : std::make_shared<BleFrameRateController>()) {}

// Timer and send callbacks hold a weak pointer to _alive and give up once it no longer locks, so
// they do not touch a destroyed controller.
BleFlushController::~BleFlushController() {
    *_alive = false;
}

void BleFlushController::start() {
    if (_running) return;
    Logs::info.print(QStringLiteral("Starting BLE flush timer"), {.name = kFlushLogger});
    _running = true;
    scheduleNext();
}

// A flush under way is not cut short; its chain runs on and clears _flushing at its end.
void BleFlushController::stop() {
    _timer.cancel();
    _running = false;
}

void BleFlushController::dispose() {
    stop();
    _dirty.clear();
    _routes.clear();
}

// The activity counts from the next tick. A timer already set for the heartbeat is not shortened,
// so a first change can wait up to 500 ms.
void BleFlushController::markDirty(int universe) {
    _dirty.insert(universe);
    rateController->markActivity();
}

void BleFlushController::markAllDirty() {
    for (const auto& [u, list] : _routes)
        _dirty.insert(u);
    rateController->markActivity();
}

void BleFlushController::updateBleRoutes(const BleRoutes& routes) {
    _routes = routes;
    std::size_t count = 0;
    for (const auto& [u, list] : _routes)
        count += list.size();
    Logs::debug.print(QStringLiteral("updateBleRoutes: %1 universe(s), %2 route(s)")
                          .arg(_routes.size())
                          .arg(count),
                      {.name = kFlushLogger});
    if (!_routes.empty() && !_running)
        start();
    else if (_routes.empty() && _running)
        stop();
}

void BleFlushController::scheduleNext() {
    _timer.cancel();
    std::weak_ptr<bool> alive = _alive;
    // A single shot, set anew after each flush, so that a changed interval takes effect. If the
    // previous flush is still sending, flush() returns early and leaves the marks for the next
    // shot.
    _timer = kl::clock().singleShot(Millis(rateController->intervalMs()), [this, alive] {
        if (!alive.lock()) return;
        flush();
        if (_running) scheduleNext();
    });
}

void BleFlushController::flush(std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (_flushing || _routes.empty()) return finish();
    if (!transport || !mergedBufferReader) {
        Logs::warn.print(
            QStringLiteral("flush skipped: transport=%1, mergedBufferReader=%2")
                .arg(transport ? QStringLiteral("true") : QStringLiteral("false"),
                     mergedBufferReader ? QStringLiteral("true") : QStringLiteral("false")),
            {.name = kFlushLogger});
        return finish();
    }
    _flushing = true;
    rateController->tick(
        std::chrono::duration_cast<Millis>(kl::clock().now().time_since_epoch()).count());
    std::vector<int> chosen;
    if (_dirty.empty()) {
        if (rateController->inHeartbeat())
            for (const auto& [u, list] : _routes)
                chosen.push_back(u);
    } else {
        chosen.assign(_dirty.begin(), _dirty.end());
        // Cleared before the sending starts, so that marks made meanwhile by new changes or failed
        // sends are kept for the next flush.
        _dirty.clear();
    }
    if (chosen.empty()) {
        _flushing = false;
        return finish();
    }
    if (Logs::verbose.enabled()) {
        QStringList names;
        for (int u : chosen)
            names << QString::number(u);
        Logs::verbose.print(
            QStringLiteral("flush %1 universe(s): {%2} (interval=%3ms, heartbeat=%4)")
                .arg(chosen.size())
                .arg(names.join(QStringLiteral(", ")))
                .arg(rateController->intervalMs())
                .arg(rateController->inHeartbeat() ? QStringLiteral("true")
                                                   : QStringLiteral("false")),
            {.name = kFlushLogger});
    }
    auto steps = std::make_shared<std::vector<Step>>();
    const BleRoutes routes = _routes; // the flush goes on with the routes it took
    std::weak_ptr<bool> alive = _alive;
    for (int u : chosen) {
        // Read once per universe, so all its routes get the same frame. A universe without data or
        // routes is passed over, and its mark is gone.
        auto data = mergedBufferReader(u);
        auto r = routes.find(u);
        if (!data || r == routes.end() || r->second.empty()) continue;
        for (const auto& route : r->second)
            steps->push_back([this, alive, route, d = *data](auto next) {
                if (!alive.lock()) return;
                sendRoute(route, d, next);
            });
    }
    runSteps(steps, 0, [this, alive, finish] {
        if (!alive.lock()) return;
        _flushing = false;
        finish();
    });
}

void BleFlushController::sendRoute(const UniverseRoute& route, const QByteArray& data,
                                   std::function<void()> next) {
    std::weak_ptr<bool> alive = _alive;
    const auto& ranges = route.activeRanges();
    if (!ranges || ranges->empty()) {
        transport->sendDmxFrame(route.node(), route.universe(), data, route.physicalPort(),
                                [this, alive, route, next](std::optional<QString> e) {
                                    if (!alive.lock()) return;
                                    if (!e) {
                                        rateController->reportSuccess();
                                    } else {
                                        rateController->reportFailure();
                                        // The mark is for the universe, so the next flush sends to
                                        // all its routes again. It is not activity and does not
                                        // hold off the heartbeat.
                                        _dirty.insert(route.universe());
                                        Logs::warn.print(
                                            QStringLiteral("BLE sendDmxFrame failed for %1: %2")
                                                .arg(route.node().mac.toString(), *e),
                                            {.name = kFlushLogger});
                                    }
                                    next();
                                });
        return;
    }
    auto steps = std::make_shared<std::vector<Step>>();
    for (const auto& range : *ranges) {
        steps->push_back([this, alive, route, range, data](auto step) {
            if (!alive.lock()) return;
            // Range starts count from 1: start 257 with length 16 takes bytes 256 to 271.
            const QByteArray slotBytes =
                range.start >= 1 ? data.mid(range.start - 1, range.length) : QByteArray();
            transport->sendDmxSlots(
                route.node(), route.physicalPort(), range.start, range.length, slotBytes,
                [this, alive, route, step](std::optional<QString> e) {
                    if (!alive.lock()) return;
                    if (!e) {
                        rateController->reportSuccess();
                    } else {
                        // A failed range does not stop the ones after it. Each range reports for
                        // itself, so three sent ranges count as three successes.
                        rateController->reportFailure();
                        _dirty.insert(route.universe());
                        Logs::warn.print(QStringLiteral("BLE sendDmxSlots failed for %1: %2")
                                             .arg(route.node().mac.toString(), *e),
                                         {.name = kFlushLogger});
                    }
                    step();
                });
        });
    }
    runSteps(steps, 0, next);
}

} // namespace kl
