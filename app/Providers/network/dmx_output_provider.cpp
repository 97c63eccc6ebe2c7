/*
 * Wires a merge buffer to two ways out, the network engine and the Bluetooth flush, and drives the
 * timers around them. Writes go into the buffer, which feeds the sink and calls back here when its
 * held values or its activity change; the Bluetooth flush reads merged universes back through a
 * callback when it sends. Route changes, application state and engine restarts come in from the
 * side and decide what is sent again or paused. After dispose() no promotion is armed any more.
 */
#include "Providers/network/dmx_output_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QGuiApplication>
#include <algorithm>

namespace kl {

namespace {
const QString kDmxOutputTag = QStringLiteral("dmx-output");
}

// The order of construction matters: the sink takes the flush controller, and the buffer takes the
// bare sink by reference and again as its follower, so each must exist before the next. The class
// declares _buffer after _sink, so the buffer is destroyed first.
DmxOutput::DmxOutput(std::shared_ptr<EngineIsolateController> engine,
                     std::shared_ptr<WakelockCoordinator> wakelock, QObject* parent)
    : QObject(parent), _engine(std::move(engine)), _wakelock(std::move(wakelock)) {
    _bleFlush = std::make_shared<BleFlushController>(std::make_shared<BleFrameRateController>());
    _sink = std::make_shared<TransportAwareSink>(_engine, _bleFlush);
    _sink->onMergedChange = [this](int universe) { emit mergedChanged(universe); };
    _buffer = std::make_unique<DmxMergeBuffer>(*_sink);
    _buffer->setFollower(_sink.get());
    _buffer->onHeldChanged = [this] { armPromotion(); };
    _buffer->now = [] { return kl::clock().monotonic(); };
    _bleFlush->mergedBufferReader = [this](int u) { return _buffer->readMergedBuffer(u); };
    _buffer->onOutputActivity = [this](bool active) { handleOutputActivity(active); };
    if (_engine)
        connect(_engine.get(), &EngineIsolateController::runningChanged, this, [this](bool up) {
            if (up) resendAll();
        });
    // The cast gives null under a plain QCoreApplication; onPause() and onResume() are then not
    // called from here.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    // The inactive state matches neither branch, so a mere loss of focus leaves
                    // the Bluetooth output running.
                    if (s == Qt::ApplicationActive)
                        onResume();
                    else if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended)
                        onPause();
                });
}

DmxOutput::~DmxOutput() {
    dispose();
}

// The buffer keeps its mode unless the stored value converts to exactly 0 or 1: a missing entry, a
// text such as "abc" or a 2 changes nothing.
void DmxOutput::applySavedMergeMode() {
    const QVariant v = preferences().value(QStringLiteral("engine-merge-mode"));
    if (!v.isValid()) return;
    bool ok = false;
    const int mode = v.toInt(&ok);
    if (ok && mode == 1)
        _buffer->mode = DmxMergeMode::ltp;
    else if (ok && mode == 0)
        _buffer->mode = DmxMergeMode::htp;
}

void DmxOutput::handleOutputActivity(bool active) {
    if (active) {
        // Activity within the delay keeps the lock without a gap: released at 0 s and written
        // again at 3 s, the release due at 4 s is cancelled.
        _releaseTimer.cancel();
        if (_wakelock) _wakelock->acquire(kDmxOutputTag);
        return;
    }
    _releaseTimer = kl::clock().singleShot(kWakeReleaseDelay, [this] {
        if (_wakelock) _wakelock->release(kDmxOutputTag);
    });
}

void DmxOutput::armPromotion() {
    _promotionTimer.cancel();
    const auto next = _buffer->nextDue();
    // The old timer is already cancelled here, so when nothing is held no promotion stays armed.
    if (!next || _disposed) return;
    // A due time already past gives a zero wait, not a negative one: due at 900 µs and now 1000
    // µs, -100 becomes 0.
    const auto wait = std::max(Micros(0), *next - kl::clock().monotonic());
    _promotionTimer =
        kl::clock().singleShot(wait, [this] { _buffer->promote(kl::clock().monotonic()); });
}

// Releases and blackouts raise the revision; plain value writes do not, so a view that follows
// single values needs mergedChanged instead.
void DmxOutput::bumpRevision() {
    emit revisionChanged(++_revision);
}

void DmxOutput::setValue(DmxSource s, int u, int c, int v) {
    _buffer->setValue(s, u, c, v);
}
void DmxOutput::setValueAndFlush(DmxSource s, int u, int c, int v) {
    // The guard must be a named local: it closes the batch when the function returns, after the
    // flush. The name hides the method, hence this->.
    auto batch = this->batch();
    _buffer->setValue(s, u, c, v);
    _buffer->flush();
}
void DmxOutput::setRange(DmxSource s, int u, int first, const std::vector<int>& values) {
    _buffer->setRange(s, u, first, values);
}
void DmxOutput::setFrameSource(int u, const QByteArray& f, const std::optional<QByteArray>& m) {
    _buffer->setFrameSource(u, f, m);
}
void DmxOutput::setExclusiveSource(DmxSource s) {
    _buffer->setExclusiveSource(s);
}
void DmxOutput::clearExclusiveSource() {
    _buffer->clearExclusiveSource();
}
void DmxOutput::releaseSource(DmxSource s) {
    _buffer->releaseSource(s);
    bumpRevision();
}
bool DmxOutput::sourceHasOutput(DmxSource s) const {
    return _buffer->sourceHasOutput(s);
}
void DmxOutput::setValueBleOnly(int u, int c, int v) {
    _buffer->setValueLocal(u, c, v);
    // The local write is paired with a dirty mark on the universe, which puts it before the
    // Bluetooth flush; releaseBleOnly() does the same.
    if (_bleFlush) _bleFlush->markDirty(u);
}
void DmxOutput::releaseBleOnly(int u, int c) {
    _buffer->releaseLocal(u, c);
    if (_bleFlush) _bleFlush->markDirty(u);
}
void DmxOutput::blackout(int u) {
    _buffer->blackout(u);
    bumpRevision();
}
void DmxOutput::blackoutAll() {
    _buffer->blackoutAll();
    bumpRevision();
}
void DmxOutput::flush() {
    _buffer->flush();
}

void DmxOutput::configureBle(std::shared_ptr<BleDmxTransport> transport, const BleRoutes& routes) {
    if (_lastBleRoutes && *_lastBleRoutes == routes) return;
    // Universes that gain a route to a node (a node connected, or moved to the universe), or
    // whose route now carries other channel ranges (a fixture patched there), are sent as
    // they stand at the next tick: the flush sends only what changes, and a node joining a
    // still look would otherwise wait for the next change.
    std::vector<int> gained;
    for (const auto& [u, list] : routes) {
        const std::vector<UniverseRoute>* old = nullptr;
        if (_lastBleRoutes)
            if (auto it = _lastBleRoutes->find(u); it != _lastBleRoutes->end()) old = &it->second;
        // A route counts as old only if node, port and active ranges all match. With A routed
        // before and A and B now, B has no match and the universe gains; dropping B again gains
        // nothing. On the first call there is no old list, so any route is a gain.
        const bool gains = std::any_of(list.begin(), list.end(), [&](const UniverseRoute& r) {
            return !old || std::none_of(old->begin(), old->end(), [&](const UniverseRoute& o) {
                return o.node() == r.node() && o.physicalPort() == r.physicalPort() &&
                       o.activeRanges() == r.activeRanges();
            });
        });
        if (gains && _buffer->readMergedBuffer(u)) gained.push_back(u);
    }
    // Replaced only after the comparison, since old points into the previous routes.
    _lastBleRoutes = routes;
    std::size_t count = 0;
    for (const auto& [u, list] : routes)
        count += list.size();
    Logs::debug.print(
        QStringLiteral("configureBle: %1 universe(s), %2 route(s)").arg(routes.size()).arg(count),
        {.name = QStringLiteral("DmxOutput")});
    if (_bleFlush) {
        _bleFlush->transport = std::move(transport);
        _bleFlush->updateBleRoutes(routes);
        // Marked after the new routes are in place, so that the resend goes by them.
        for (int u : gained)
            _bleFlush->markDirty(u);
    }
    // Routes may change while suspended; they are kept, but the flush stays stopped until
    // onResume().
    if (_bleSuspended && _bleFlush) _bleFlush->stop();
    if (_sink) {
        std::set<int> universes;
        for (const auto& [u, list] : routes)
            universes.insert(u);
        _sink->updateBleUniverses(universes);
    }
}

void DmxOutput::onPause() {
    // A second pause signal does not extend the delay: hidden at 0 s and suspended at 6 s still
    // stops at 10 s.
    if (_pauseTimer.active()) return;
    _pauseTimer = kl::clock().singleShot(kBlePauseDelay, [this] {
        _bleSuspended = true;
        if (_bleFlush) _bleFlush->stop();
    });
}

void DmxOutput::onResume() {
    _pauseTimer.cancel();
    // A return before the delay has run out only cancels the timer, as the flush was never
    // stopped.
    if (!_bleSuspended) return;
    _bleSuspended = false;
    if (_bleFlush && _bleFlush->hasRoutes() && !_bleFlush->running()) _bleFlush->start();
}

void DmxOutput::resendAll() {
    if (!_engine) return;
    // What the worker had been told, not the merged values: those written for the Bluetooth
    // link alone must not reach the network now.
    auto batch = this->batch();
    _buffer->tellFollowerAll();
    _buffer->flush();
}

void DmxOutput::dispose() {
    // Runs once, though both the provider's disposal and the destructor call it.
    if (_disposed) return;
    _disposed = true;
    _pauseTimer.cancel();
    _releaseTimer.cancel();
    _promotionTimer.cancel();
    if (_wakelock) _wakelock->release(kDmxOutputTag);
    if (_bleFlush) _bleFlush->dispose();
}

Provider<DmxOutput> dmxOutputProvider{"dmxOutputProvider", [](Ref& ref) {
                                          auto engine = ref.read(artnetEngineProvider);
                                          auto output = std::make_shared<DmxOutput>(
                                              engine->controller(),
                                              ref.read(wakelockCoordinatorProvider));
                                          // Applied before the output is handed out, so no caller
                                          // of the provider writes under another mode first.
                                          output->applySavedMergeMode();
                                          // The disposal callback holds a weak pointer, so it does
                                          // not keep the output alive by itself.
                                          std::weak_ptr<DmxOutput> weak = output;
                                          ref.onDispose([weak] {
                                              if (auto o = weak.lock()) o->dispose();
                                          });
                                          return output;
                                      }};

std::optional<QByteArray> mergedDmxValues(ProviderContainer& container, int universe) {
    return container.read(dmxOutputProvider)->readMergedBuffer(universe);
}

} // namespace kl
