/*
 * Runs the Art-Net side of the app: it starts and restarts a network worker, sends packets and
 * dispatches what comes in. build hooks the worker's callbacks to this object and makes the first
 * start; datagrams then pass the request manager and go through handlePacket to the registry, the
 * routes or the hooks. The first start, restarts and the self-heal timer share the flags
 * _starting, _restarting, _restartQueued and _hardBlocked, which keep two starts from running at
 * once. Routes are remembered per node and bind index in _bindRoutes and passed on to the worker.
 * dispose takes the callbacks off before it shuts the worker down.
 */
#include "Providers/network/artnet_engine_provider.h"

#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/show_player_status.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/fixture_universe_sync.h"
#include "Providers/network/patched_fixture_links.h"

#include <QGuiApplication>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("ArtnetEngine");
void info(const QString& t) {
    Logs::info.print(t, {.name = kLogger});
}
void warn(const QString& t) {
    Logs::warn.print(t, {.name = kLogger});
}
void err(const QString& t, const QString& e = {}) {
    Logs::error.print(t, {.error = e, .name = kLogger});
}
void debug(const QString& t) {
    if (Logs::debug.enabled()) Logs::debug.print(t, {.name = kLogger});
}
constexpr int kOrvanLogMinLength = 182;
// The shortest ArtPollReply a node may send: through its MAC (offset 201, six bytes). A
// shorter one cannot say which node it is from, and would enter the registry under a zero
// or cut MAC and take routes for it.
constexpr int kPollReplyMinLength = 207;
} // namespace

const QString ArtnetEngine::kWifiErrorText = QStringLiteral(
    "Unable to connect to Wi-Fi network. Check that Wi-Fi is enabled and try again.");
const QString ArtnetEngine::kPortErrorText = QStringLiteral(
    "Something went wrong enabling Art-Net. Please close any other lighting apps that may be "
    "using port 6454 and restart Kelvora.");
const QString ArtnetEngine::kHardBlockText = QStringLiteral(
    "iOS has blocked local network traffic for this app session (this can happen after "
    "switching Wi-Fi networks). Please fully close and reopen the app to restore Art-Net.");
const QString ArtnetEngine::kSendFailureText = QStringLiteral(
    "Art-Net cannot send on this network. Please fully close and reopen the app to restore "
    "Art-Net.");

QString ArtnetEngine::giveUpText(const QString& reason) {
    return QStringLiteral("Unable to restart Art-Net (") + reason +
           QStringLiteral("). Check that the device is connected to your lighting network, then "
                          "pull down on the device list to retry.");
}

void ArtnetEngineError::set(std::optional<QString> text) {
    // Repeating the same text, or clearing an error that is already clear, emits nothing.
    if (_text == text) return;
    _text = std::move(text);
    emit changed();
}

EnginePreferences EnginePreferences::read() {
    auto& s = preferences();
    EnginePreferences p;
    p.flushIntervalMs = s.value(QStringLiteral("engine-flush-interval-ms"), 25).toInt();
    p.fullRefreshTicks = s.value(QStringLiteral("engine-full-refresh-ticks"), 40).toInt();
    p.broadcastFallback = s.value(QStringLiteral("engine-broadcast-fallback"), true).toBool();
    p.bindAddress =
        s.value(QStringLiteral("engine-bind-address"), QStringLiteral("0.0.0.0")).toString();
    p.port = s.value(QStringLiteral("engine-port"), 6454).toInt();
    p.broadcastOverride = s.value(QStringLiteral("engine-broadcast-address")).toString();
    p.allowLoopback = s.value(QStringLiteral("engine-allow-loopback"), false).toBool();
    // toInt gives 0 for text that is not a number, so a damaged entry ends at the default just
    // like a zero or negative one. The port must also fit into 1 to 65535.
    if (p.flushIntervalMs <= 0) p.flushIntervalMs = 25;
    if (p.port <= 0 || p.port > 65535) p.port = 6454;
    return p;
}

// ---------------------------------------------------------------------------------------------

ArtnetEngine::ArtnetEngine(Deps deps, QObject* parent)
    : QObject(parent), _controller(std::move(deps.controller)), _registry(std::move(deps.registry)),
      _links(std::move(deps.links)), _error(std::move(deps.error)),
      _readPreferences(std::move(deps.preferences)),
      _storeFallback(std::move(deps.storeBroadcastFallback)), _server(deps.networkInfo) {
    // The controller, the error holder and the preference reader get defaults here, so the rest of
    // the class uses them without a check. The registry and the links may stay null and are tested
    // before use.
    if (!_controller) _controller = std::make_shared<EngineIsolateController>();
    if (!_error) _error = std::make_shared<ArtnetEngineError>();
    if (!_readPreferences) _readPreferences = &EnginePreferences::read;
    _requestManager = std::make_unique<RequestManager>(
        [this](const QByteArray& bytes, const PacketSendOptions& o) { requestSend(bytes, o); });
}

ArtnetEngine::~ArtnetEngine() {
    dispose();
}

void ArtnetEngine::later(Micros delay, std::function<void()> fn) {
    // Timers that have fired are cleared out on each call, so the list does not grow with the
    // number of retries.
    std::erase_if(_timers, [](const Timer& t) { return !t.active(); });
    std::weak_ptr<bool> alive = _alive;
    _timers.push_back(kl::clock().singleShot(delay, [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
    }));
}

void ArtnetEngine::build() {
    // The callbacks are in place before initialStart at the end of build, so no event of the first
    // worker is missed.
    _server.setController(_controller.get());
    _controller->onDatagram = [this](const EngineDatagram& d) { handlePacket(d); };
    _controller->onPollTick = [this] { onPollTick(); };
    _controller->onSocketClosed = [this] { onSocketClosed(); };
    _controller->onError = [this](const QString& t) { onEngineError(t); };
    _controller->onDiagnostic = [this](const QString& t) { onDiagnostic(t); };
    _controller->onStats = [this](const EngineStats& s) { onStats(s); };
    // The replies of one slice of events reach the pages as one change of the registry.
    _controller->onEventsBegin = [this] {
        // The flag pairs each beginBatch with one endBatch, also when dispose comes between the
        // two callbacks.
        if (!_registry || _registryBatch) return;
        _registryBatch = true;
        _registry->beginBatch();
    };
    _controller->onEventsEnd = [this] { endRegistryBatch(); };
    // A node the patch uses is kept when a flood makes room in the registry.
    if (_registry) _registry->setUseQuery([this](const NodeId& id) { return nodeUse(id); });
    // A node that went takes its routes with it: a flood of made-up nodes leaves no routes.
    if (_registry)
        _registry->onUdpNodesGone = [this](const std::vector<NodeId>& ids) {
            // Only nodes whose routes were really erased are passed on, so the worker hears
            // nothing about nodes that had none.
            std::vector<NodeId> routed;
            for (const auto& id : ids)
                if (_bindRoutes.erase(id) > 0) {
                    routed.push_back(id);
                    _transport->forgetNodeAddress(id);
                }
            if (!routed.empty()) _controller->forgetNodes(routed);
        };
    connect(_controller.get(), &EngineIsolateController::runningChanged, this,
            &ArtnetEngine::statusChanged);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationHidden || s == Qt::ApplicationSuspended ||
                        s == Qt::ApplicationInactive)
                        onApplicationHidden();
                });
    }
    initialStart();
}

void ArtnetEngine::dispose() {
    if (_disposed) return;
    _disposed = true;
    *_alive = false;
    // Replacing the pointer makes each weak reference taken earlier expire. The waiting callbacks
    // test lock() and not the value, so this is what makes them return early.
    _alive = std::make_shared<bool>(false);
    _recoveryTimer.cancel();
    _timers.clear();
    _requestManager->cancelAll();
    // The callbacks hold a bare pointer to this engine, while the controller is shared and may
    // outlive it, so they are removed before the controller is shut down.
    _controller->onDatagram = nullptr;
    _controller->onPollTick = nullptr;
    _controller->onSocketClosed = nullptr;
    _controller->onError = nullptr;
    _controller->onDiagnostic = nullptr;
    _controller->onStats = nullptr;
    _controller->onEventsBegin = nullptr;
    _controller->onEventsEnd = nullptr;
    // The callback that would close an open batch is gone by now; without this call the registry
    // would stay in its batch.
    endRegistryBatch();
    if (_registry) {
        _registry->onUdpNodesGone = nullptr;
        _registry->setUseQuery({});
    }
    _controller->dispose();
    _transport->clearNodeAddresses();
    _server.stopServer();
    _companions.clear();
}

void ArtnetEngine::endRegistryBatch() {
    if (!_registryBatch) return;
    _registryBatch = false;
    if (_registry) _registry->endBatch();
}

void ArtnetEngine::onApplicationHidden() {
    info(QStringLiteral("Window lost focus (desktop) — engine keeps running; desktop apps are not "
                        "suspended, so there is no socket to protect"));
}

void ArtnetEngine::onConnectivity(bool online) {
    // Only connectivity that returns while no engine runs matters. A first start put off for a
    // link-local address leaves no worker and _starting false, so it is taken up again here.
    if (!online || _controller->running() || _starting) return;
    info(QStringLiteral("Connectivity restored — attempting engine start"));
    restart();
}

void ArtnetEngine::breadcrumb(const QString& text) {
    _breadcrumbs.push_back(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")) +
                           QStringLiteral("  ") + text);
    // Only the ten newest notes are kept; the oldest go first.
    while (_breadcrumbs.size() > 10)
        _breadcrumbs.removeFirst();
}

void ArtnetEngine::setError(std::optional<QString> text) {
    // The error holder announces real changes only, while statusChanged goes out even when the
    // text is the same.
    _error->set(std::move(text));
    emit statusChanged();
}

void ArtnetEngine::applyPreferences(const EnginePreferences& prefs) {
    // Called by initialStart and by each restart attempt before startServer, so the server starts
    // with the addresses set here.
    _controller->setBindAddress(prefs.bindAddress, prefs.port);
    // Before the start: the new worker must not flush with another setting than the stored one.
    _controller->setBroadcastFallback(prefs.broadcastFallback);
    _server.setBroadcastOverride(prefs.broadcastOverride);
    // The bind address when it is itself a loopback address, so that the own address and
    // the socket agree; any other loopback fallback is the usual 127.0.0.1.
    QString loopback;
    if (prefs.allowLoopback)
        loopback = QHostAddress(prefs.bindAddress).isLoopback() ? prefs.bindAddress
                                                                : QStringLiteral("127.0.0.1");
    _server.setLoopbackFallback(loopback);
}

// ---- first start ----

void ArtnetEngine::initialStart() {
    if (_starting) return;
    // Stays set through all attempts and the pauses between them, and is cleared on each way out.
    // While it is set, restart only queues.
    _starting = true;
    breadcrumb(QStringLiteral("initial start"));
    info(QStringLiteral("Starting Art-Net Engine"));
    (void)WifiPresenceCheck::check();
    const auto prefs = _readPreferences();
    applyPreferences(prefs);
    const int result = _server.startServer();
    // The first start does not retry after this failure; a later restart takes it up.
    if (result != 0) {
        err(QStringLiteral("Server failed to start: %1").arg(result));
        setError(kWifiErrorText);
        _starting = false;
        return;
    }
    const QString own = _server.ownAddress().toString();
    if (own.startsWith(QStringLiteral("169.254."))) {
        info(QStringLiteral("Deferring engine start — link-local IP (%1), waiting for real Wi-Fi")
                 .arg(own));
        _server.stopServer();
        _starting = false;
        return;
    }
    initialAttempt(1, prefs);
}

void ArtnetEngine::initialAttempt(int attempt, EnginePreferences prefs) {
    std::weak_ptr<bool> alive = _alive;
    // A worker that never answers would leave the engine starting for good, and every later
    // restart (the user's Retry included) only queued behind it: such an attempt fails after
    // the same limit a restart gives a spawn.
    auto settled = std::make_shared<bool>(false);
    // The timeout and the worker's answer race for settled. Whichever comes first sets it and the
    // other one does nothing, so an attempt ends exactly once and cannot both succeed and be
    // retried.
    auto timeout = std::make_shared<Timer>();
    *timeout = kl::clock().singleShot(kSpawnTimeout, [this, alive, settled, attempt, prefs] {
        if (!alive.lock() || *settled) return;
        *settled = true;
        std::weak_ptr<bool> still = _alive;
        // The slow worker is stopped before the attempt counts as failed, so the next attempt does
        // not start while it is still coming up. The engine may be disposed during that wait,
        // hence the new weak reference.
        _controller->stopAndWait([this, still, attempt, prefs] {
            if (!still.lock()) return;
            initialAttemptFailed(attempt, prefs,
                                 QStringLiteral("engine isolate did not start within 10s"));
        });
    });
    _controller->start(
        _server.broadcastAddress().toString(), prefs.fullRefreshTicks, prefs.flushIntervalMs,
        [this, alive, settled, timeout, attempt, prefs](std::optional<QString> error) {
            if (!alive.lock() || *settled) return;
            *settled = true;
            timeout->cancel();
            if (!error) {
                _controller->setBroadcastFallback(prefs.broadcastFallback);
                setError(std::nullopt);
                _starting = false;
                emit engineStarted();
                return;
            }
            initialAttemptFailed(attempt, prefs, *error);
        });
}

void ArtnetEngine::initialAttemptFailed(int attempt, const EnginePreferences& prefs,
                                        const QString& error) {
    err(QStringLiteral("Socket bind failed (attempt %1/%2): ").arg(attempt).arg(kInitialAttempts) +
        error);
    // The pause in seconds equals the number of the attempt that failed: one second after the
    // first, two after the second, as long as attempts are left. _starting stays set meanwhile.
    if (attempt < kInitialAttempts) {
        later(std::chrono::seconds(attempt),
              [this, attempt, prefs] { initialAttempt(attempt + 1, prefs); });
        return;
    }
    err(QStringLiteral("Engine failed to start after %1 attempts").arg(kInitialAttempts));
    setError(kPortErrorText);
    // Has to be cleared before the queued restart below, which would otherwise find it set and
    // only queue itself again.
    _starting = false;
    // A restart asked for meanwhile (a Retry, returning connectivity) was only remembered;
    // after a first start that gave up it is the way back.
    if (_restartQueued && !_hardBlocked) {
        _restartQueued = false;
        restart();
    }
}

// ---- restart ----

void ArtnetEngine::restart(bool fromSelfHeal, bool fromUser, std::function<void()> done) {
    // done is called at once when the engine is disposed or the request is only queued. Otherwise
    // it is called when the run ends in finishRestart, whether the engine came up or not.
    if (_disposed) {
        if (done) done();
        return;
    }
    // A restart from elsewhere takes over from the self-heal timer, and a run that gives up arms
    // it again. A self-heal tick passes true and leaves its own timer running.
    if (!fromSelfHeal) _recoveryTimer.cancel();
    // Requests made during a start are folded into one flag: three of them lead to one further
    // restart, not three.
    if (_starting || _restarting) {
        _restartQueued = true;
        if (done) done();
        return;
    }
    // _closeExpected tells onSocketClosed that the old worker's socket closes on purpose; without
    // it that close would ask for yet another restart.
    _starting = _restarting = _closeExpected = true;
    // Only a restart that the user asked for lifts the hard block.
    if (fromUser) _hardBlocked = false;
    if (done) _restartWaiters.push_back(std::move(done));
    breadcrumb(QStringLiteral("restart begin (selfHeal=%1)")
                   .arg(fromSelfHeal ? QStringLiteral("true") : QStringLiteral("false")));
    info(QStringLiteral("Restarting engine"));
    _server.stopServer();
    _requestManager->cancelAll();
    std::weak_ptr<bool> alive = _alive;
    _controller->stopAndWait([this, alive] {
        if (!alive.lock()) return;
        // Runs once the old worker has stopped. _bindRoutes goes together with the worker's state,
        // because updateEngineRoutes compares replies with it to tell what is new; the nodes bring
        // their routes back with their next poll replies.
        _controller->clearNetworkState();
        _transport->clearNodeAddresses();
        _bindRoutes.clear();
        // The run object carries the timeout count through the attempts of one restart, so each
        // restart counts for itself.
        restartAttempt(1, std::make_shared<RestartRun>());
    });
}

void ArtnetEngine::restartAttempt(int attempt, std::shared_ptr<RestartRun> run) {
    (void)WifiPresenceCheck::check();
    // Preferences and the own address are read again for each attempt, so a network that comes up
    // between two attempts is picked up.
    const auto prefs = _readPreferences();
    applyPreferences(prefs);
    const int result = _server.startServer();
    if (result != 0) {
        restartAttemptFailed(attempt, run, QStringLiteral("IP fetch failed (%1)").arg(result),
                             false);
        return;
    }
    const QString own = _server.ownAddress().toString();
    // The first start only waits on a link-local address; here it counts as a failed attempt, so
    // it is retried and ends in an error text if nothing changes.
    if (own.startsWith(QStringLiteral("169.254."))) {
        _server.stopServer();
        restartAttemptFailed(attempt, run, QStringLiteral("link-local IP (%1)").arg(own), false);
        return;
    }
    // Decides between the timeout and the worker's answer, as in initialAttempt.
    auto settled = std::make_shared<bool>(false);
    std::weak_ptr<bool> alive = _alive;
    auto timeout = std::make_shared<Timer>();
    *timeout = kl::clock().singleShot(kSpawnTimeout, [this, alive, settled, attempt, run] {
        if (!alive.lock() || *settled) return;
        *settled = true;
        // Counted over the whole run, because the verdict after the last attempt depends on the
        // number of timeouts.
        ++run->timeouts;
        restartAttemptFailed(attempt, run,
                             QStringLiteral("engine isolate did not start within 10s"), true);
    });
    _controller->start(
        _server.broadcastAddress().toString(), prefs.fullRefreshTicks, prefs.flushIntervalMs,
        [this, alive, settled, timeout, attempt, run, prefs](std::optional<QString> error) {
            if (!alive.lock() || *settled) return;
            *settled = true;
            timeout->cancel();
            if (error)
                restartAttemptFailed(attempt, run, *error, false);
            else
                restartSucceeded(attempt, prefs);
        });
}

void ArtnetEngine::restartAttemptFailed(int attempt, std::shared_ptr<RestartRun> run,
                                        const QString& reason, bool timedOut) {
    run->lastTimedOut = timedOut;
    run->reason = reason;
    std::weak_ptr<bool> alive = _alive;
    // The worker is stopped whatever the reason was, so the next attempt does not meet one that is
    // still running or starting.
    _controller->stopAndWait([this, alive, attempt, run, reason] {
        if (!alive.lock()) return;
        warn(QStringLiteral("Restart attempt %1/%2 failed: ").arg(attempt).arg(kRestartAttempts) +
             reason);
        if (attempt < kRestartAttempts) {
            later(std::chrono::seconds(attempt),
                  [this, attempt, run] { restartAttempt(attempt + 1, run); });
            return;
        }
        // A hard block needs a timeout on the last attempt and at least two in the run. With three
        // attempts, the order timeout, bind error, timeout blocks, while timeout, timeout, bind
        // error only gives up and arms the self-heal.
        if (run->lastTimedOut && run->timeouts >= 2) {
            _hardBlocked = true;
            err(QStringLiteral("Restart failed after %1 attempts — engine isolate would not start "
                               "(%2 timeouts): ")
                    .arg(kRestartAttempts)
                    .arg(run->timeouts) +
                reason);
            breadcrumb(QStringLiteral("restart end: hard-blocked (isolate won't start)"));
            setError(kHardBlockText);
        } else {
            err(QStringLiteral("Restart failed after %1 attempts: ").arg(kRestartAttempts) +
                reason);
            breadcrumb(QStringLiteral("restart end: gave up"));
            setError(giveUpText(reason));
            // Only this branch keeps trying by itself; after a hard block the engine waits for the
            // user.
            armSelfHeal();
        }
        // Comes after the verdict, because finishRestart drops a queued restart when _hardBlocked
        // is set.
        finishRestart();
    });
}

void ArtnetEngine::restartSucceeded(int attempt, const EnginePreferences& prefs) {
    _controller->setBroadcastFallback(prefs.broadcastFallback);
    setError(std::nullopt);
    breadcrumb(QStringLiteral("restart end: success (attempt %1)").arg(attempt));
    // A restart made by the self-heal left its timer running, so success has to end it here.
    _recoveryTimer.cancel();
    // The restart cleared the routes, and only poll replies bring them back, so polls go out now
    // instead of waiting for the next regular one.
    _server.sendBurst(3, ArtnetPollPacket().udpPacket(), QStringLiteral("Post-restart discovery"));
    emit engineStarted();
    finishRestart();
}

void ArtnetEngine::finishRestart() {
    // Cleared first: the queued restart below, or a waiter that calls restart, would only be
    // queued again while these are set.
    _closeExpected = _starting = _restarting = false;
    emit statusChanged();
    // Moved out before a queued restart can begin, so the waiters of this run do not mix with
    // those of the next, and a waiter that asks for a restart does not change the list being
    // walked.
    auto waiters = std::move(_restartWaiters);
    _restartWaiters.clear();
    if (_hardBlocked) {
        _restartQueued = false;
    } else if (_restartQueued) {
        _restartQueued = false;
        restart();
    }
    // The waiters are called even when a queued restart has just begun, so their call means that
    // this run has ended and not that the engine is up.
    for (auto& w : waiters)
        w();
}

void ArtnetEngine::armSelfHeal() {
    // An active timer is left alone, so a self-heal restart that fails does not shift the 20
    // second rhythm.
    if (_hardBlocked || _recoveryTimer.active()) return;
    info(QStringLiteral("Arming Art-Net self-heal — retrying every 20s until recovered"));
    std::weak_ptr<bool> alive = _alive;
    _recoveryTimer = kl::clock().periodic(kSelfHealPeriod, [this, alive] {
        if (!alive.lock()) return;
        // The block can also be set by onEngineError while this timer runs, so each tick checks it
        // again.
        if (_hardBlocked) {
            _recoveryTimer.cancel();
            return;
        }
        // A tick that falls into a running start or restart is skipped, not queued; the next tick
        // looks again.
        if (!_starting && !_restarting) {
            info(QStringLiteral("Art-Net self-heal tick — re-attempting restart"));
            restart(true);
        }
    });
}

void ArtnetEngine::stop() {
    _server.stopServer();
}

void ArtnetEngine::setBroadcastFallback(bool value) {
    // Stored and also passed to the worker, so the setting takes effect without a restart, and a
    // later start can read it back.
    preferences().setValue(QStringLiteral("engine-broadcast-fallback"), value);
    _controller->setBroadcastFallback(value);
}

// ---- worker callbacks ----

void ArtnetEngine::onSocketClosed() {
    // A close during a planned restart is only logged, and a hard-blocked engine is left as it is.
    // Any other close counts as a failure and leads to a restart.
    if (_closeExpected) {
        debug(QStringLiteral("Socket closed (intentional=true, backgrounded=false)"));
    } else if (_hardBlocked) {
        warn(QStringLiteral("Socket died while hard-blocked — not auto-restarting"));
    } else {
        warn(QStringLiteral("Socket died — attempting auto-restart"));
        // restart returns before its own stopServer when it is only queued, so the server is
        // stopped here as well.
        _server.stopServer();
        restart();
    }
    emit statusChanged();
}

void ArtnetEngine::onEngineError(const QString& text) {
    // Only "no route to host" counts as a sign of a block; it is errno 65 on Apple systems. Other
    // errors of the worker are not acted on here.
    if (!text.contains(QStringLiteral("errno = 65")) &&
        !text.contains(QStringLiteral("No route to host")))
        return;
    // Without a bound server or a real address such a failure is to be expected and proves
    // nothing, so it is not counted.
    if (!_server.bound() || _server.ownAddress().toString().startsWith(QStringLiteral("169.254.")))
        return;
    ++_sendFailureCount;
    warn(QStringLiteral("Send failure on a valid interface (%1): ").arg(_sendFailureCount) + text);
    // The first failure makes the count 1 and only warns; the second makes it 2 and sets the
    // block. onStats resets the count once sends succeed, so the two must come without a reported
    // success between them.
    if (_sendFailureCount > 1 && !_hardBlocked) {
        _hardBlocked = true;
        _sendFailureCount = 0;
        setError(kSendFailureText);
    }
}

void ArtnetEngine::onStats(const EngineStats& s) {
    // The number of successful sends is compared with the last report: 120 followed by 125 means
    // that sending works again and clears the strikes, while 125 followed by 125 leaves them.
    if (s.succeeded > _sendsOk && _sendFailureCount > 0) {
        info(QStringLiteral("Sends succeeding again — clearing %1 send-failure strike(s)")
                 .arg(_sendFailureCount));
        _sendFailureCount = 0;
    }
    _sendsOk = s.succeeded;
    _sendsFailed = s.failed;
    _sendsSkipped = s.skipped;
    _lastSendErrno = s.errnoValue;
    _lastSendError = s.lastError;
    _lastStatsAt = kl::clock().now();
}

void ArtnetEngine::onDiagnostic(const QString& text) {
    _lastBindDiagnostic = text;
    breadcrumb(QStringLiteral("BIND DIAGNOSTIC captured"));
    err(QStringLiteral("[") + QDateTime::currentDateTime().toString(Qt::ISODateWithMs) +
        QStringLiteral("] Art-Net ") + text);
}

void ArtnetEngine::onPollTick() {
    _lastPollAt = kl::clock().now();
    if (Logs::verbose.enabled())
        Logs::verbose.print(QStringLiteral("Sending Poll Packet to all devices"),
                            {.name = kLogger});
}

// ---- sending ----

void ArtnetEngine::requestSend(const QByteArray& bytes, const PacketSendOptions& o) {
    const QString description = o.description.isEmpty() ? QStringLiteral("NA") : o.description;
    // A node reached over BLE has no use for the socket: its packet goes to the BLE writer by MAC,
    // and the IP in the options is not looked at.
    if (o.targetNode && o.targetNode->transport == TransportType::zazezevuBle) {
        const auto mac = o.targetNode->mac;
        if (_bleWriter) {
            debug(QStringLiteral("Routing \"%1\" via BLE to %2").arg(description, mac.toString()));
            _bleWriter(mac, bytes);
        } else {
            // The packet is dropped with a log entry only; the caller gets no error.
            warn(QStringLiteral("BLE write not available — dropping \"%1\" for %2")
                     .arg(description, mac.toString()));
        }
        return;
    }
    _server.sendPacket(bytes, description, o.ip);
}

void ArtnetEngine::sendOrvanLogCmd(const QByteArray& packet, const NodeId& node,
                                   const std::optional<QHostAddress>& address) {
    // Splits by transport in the same way as requestSend, but takes the node and the address as
    // arguments instead of options.
    if (node.transport == TransportType::zazezevuBle) {
        if (!_bleWriter) {
            warn(QStringLiteral("BLE write not available — dropping OrvanLogCmd for ") +
                 node.mac.toString());
            return;
        }
        debug(QStringLiteral("Routing OrvanLogCmd via BLE to ") + node.mac.toString());
        _bleWriter(node.mac, packet);
        return;
    }
    _server.sendPacket(packet, QStringLiteral("OrvanLogCmd"), address);
}

// ---- dispatch ----

std::optional<Mac> ArtnetEngine::knownNodeAt(const QHostAddress& address) const {
    if (!_registry) return std::nullopt;
    // A datagram names its sender by address alone, so packets that need a node count only once
    // the registry knows that address, which in practice means after a poll reply.
    return _registry->macAt(address);
}

void ArtnetEngine::handlePacket(const EngineDatagram& d) {
    const QHostAddress sender(d.address);
    const ArtnetDatagram datagram{d.bytes, sender, static_cast<quint16>(d.port)};
    // The request manager sees each datagram first, before the opcode is looked at. Of the cases
    // below only RDM asks whether it was consumed; the others handle their packet either way.
    const bool consumed = _requestManager->handleIncoming(datagram);
    const int opcode = artnetGetOpCode(d.bytes);
    if (Logs::verbose.enabled())
        Logs::verbose.print(
            QStringLiteral("Received packet from %1 with opcode %2").arg(d.address).arg(opcode),
            {.name = kLogger});
    switch (opcode) {
    case toInt(ArtnetOpCode::pollReply): {
        if (d.bytes.size() < kPollReplyMinLength) {
            debug(QStringLiteral("ArtPollReply from %1 too short (%2 bytes, expected >= %3) — "
                                 "ignored")
                      .arg(d.address)
                      .arg(d.bytes.size())
                      .arg(kPollReplyMinLength));
            return;
        }
        // The first node is when the registry may need to know what the patch uses.
        if (_links) _links->ensureStarted();
        auto reply = std::make_shared<ArtnetPollReplyPacket>(QByteArrayView(d.bytes));
        const Mac mac = registryMacOf(*reply, sender.toIPv4Address());
        // A node a full registry leaves out gets no routes: they would go again at once, and
        // the nodes past the bound answer every poll.
        if (!_registry || _registry->admits(NodeId{mac, TransportType::udp})) {
            // If the routes cannot be updated the packet ends here, so the registry does not list
            // a node on the strength of a reply whose routes are incomplete.
            try {
                updateEngineRoutes(mac, *reply, sender);
            } catch (const std::exception& e) {
                err(QStringLiteral("Failed to update engine routes"), QString::fromUtf8(e.what()));
                return;
            }
            if (_registry) _registry->handlePollReply(mac, reply);
        }
        // Also called for a node that the full registry has left out.
        if (_hooks.pollReplySeen) _hooks.pollReplySeen(mac, d.bytes);
        return;
    }
    case toInt(ArtnetOpCode::command): {
        // Commands from an address the registry does not know are ignored, since the playback
        // status has to be filed under a MAC.
        auto mac = knownNodeAt(sender);
        if (!mac) return;
        const auto packet = ArtnetCommandPacket::fromRaw(QByteArrayView(d.bytes));
        if (packet.estaMan() == 0xFFFF) return;
        handleShowPlayback(*mac, d.bytes, TransportType::udp);
        return;
    }
    case toInt(ArtnetOpCode::todData): {
        auto mac = knownNodeAt(sender);
        if (mac && _hooks.todData) _hooks.todData({NodeId{*mac, TransportType::udp}, datagram});
        return;
    }
    case toInt(ArtnetOpCode::rdm): {
        // A consumed packet was the answer to a request and has reached its requester; the hook
        // gets only what a node sent unasked.
        if (consumed) return;
        auto mac = knownNodeAt(sender);
        if (mac && _hooks.rdmUnsolicited)
            _hooks.rdmUnsolicited({NodeId{*mac, TransportType::udp}, datagram});
        return;
    }
    case toInt(ArtnetOpCode::timeCode):
        if (ArtTimeCodePacket::validate(QByteArrayView(d.bytes))) {
            if (_hooks.timeCode) _hooks.timeCode(d.bytes, d.address);
        } else {
            warn(QStringLiteral("TimeCode packet failed validation (len=%1, expected %2)")
                     .arg(d.bytes.size())
                     .arg(kArtTimeCodeMinSize));
        }
        return;
    case toInt(ArtnetOpCode::firmwareReply):
        // No registry lookup is made here; the receiver gets the sender's address and has to match
        // it itself.
        if (_hooks.otaPacket) _hooks.otaPacket(d.bytes, sender);
        return;
    case toInt(ArtnetOpCode::ipProgReply): {
        auto mac = knownNodeAt(sender);
        if (mac && _registry)
            _registry->handleIpProgReply(*mac, sender,
                                         ArtnetIpProgReplyPacket(QByteArrayView(d.bytes)));
        return;
    }
    case toInt(ArtnetOpCode::orvanLog):
        debug(QStringLiteral("OrvanLog packet from %1 len=%2").arg(d.address).arg(d.bytes.size()));
        if (d.bytes.size() >= kOrvanLogMinLength && artnetCheckPacket(QByteArrayView(d.bytes))) {
            // Over UDP the log is identified by the sender's address and the MAC stays empty;
            // handleBleArtnetOpcode passes the MAC and no address.
            if (_hooks.nodeLog) _hooks.nodeLog(d.bytes, sender, std::nullopt);
        } else {
            warn(QStringLiteral("OrvanLog packet failed validation (len=%1, expected >= %2)")
                     .arg(d.bytes.size())
                     .arg(kOrvanLogMinLength));
        }
        return;
    default:
        return;
    }
}

void ArtnetEngine::handleBleArtnetOpcode(const Mac& mac, const QByteArray& bytes, bool consumed) {
    const NodeId node{mac, TransportType::zazezevuBle};
    // A BLE packet has no IP sender, but the datagram type needs one, so it gets the loopback
    // address and port 0. The node is known from the MAC, which also means that no registry lookup
    // is needed.
    const ArtnetDatagram datagram{bytes, QHostAddress(QStringLiteral("127.0.0.1")), 0};
    // Poll replies and time code have no case here and are ignored over BLE.
    switch (artnetGetOpCode(bytes)) {
    case toInt(ArtnetOpCode::command):
        // Bytes 12 and 13 hold the manufacturer code, high byte first: 0x12 and 0x34 give 0x1234.
        // Reading them needs at least 14 bytes, and the casts to quint8 keep a byte such as 0xFF
        // from being sign-extended where char is signed.
        if (bytes.size() >= 14 &&
            ((static_cast<quint8>(bytes[12]) << 8) | static_cast<quint8>(bytes[13])) != 0xFFFF)
            handleShowPlayback(mac, bytes, TransportType::zazezevuBle);
        return;
    case toInt(ArtnetOpCode::todData):
        if (_hooks.todData) _hooks.todData({node, datagram});
        return;
    case toInt(ArtnetOpCode::rdm):
        // The same rule as for UDP: an answer that a request has already taken is not reported
        // again.
        if (!consumed && _hooks.rdmUnsolicited) _hooks.rdmUnsolicited({node, datagram});
        return;
    case toInt(ArtnetOpCode::firmwareReply):
        if (_hooks.otaPacket) _hooks.otaPacket(bytes, std::nullopt);
        return;
    case toInt(ArtnetOpCode::ipProgReply):
        if (_registry) {
            // The reply's own address field is ProgIp (16..19); bytes 10..13, where an
            // ArtPollReply keeps its address, are the version and filler here.
            ArtnetIpProgReplyPacket reply{QByteArrayView(bytes)};
            _registry->handleIpProgReply(mac, reply.ipAddress(), reply, TransportType::zazezevuBle);
        }
        return;
    case toInt(ArtnetOpCode::orvanLog):
        if (bytes.size() >= kOrvanLogMinLength && artnetCheckPacket(QByteArrayView(bytes))) {
            debug(QStringLiteral("OrvanLog packet over BLE from %1 len=%2")
                      .arg(mac.toString())
                      .arg(bytes.size()));
            if (_hooks.nodeLog) _hooks.nodeLog(bytes, std::nullopt, mac);
        }
        return;
    default:
        return;
    }
}

void ArtnetEngine::handleShowPlayback(const Mac& mac, const QByteArray& bytes,
                                      TransportType transport) {
    const auto packet = ArtnetCommandPacket::fromRaw(QByteArrayView(bytes));
    // Held in a local variable because the view given to parse does not own the bytes it points
    // to.
    const auto data = packet.data();
    QString error;
    auto status = ShowPlayerStatus::parse(
        QByteArrayView(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())), &error);
    if (!status) {
        // A payload that cannot be parsed leaves the status in the registry as it was.
        err(QStringLiteral("Failed to parse show playback file info"), error);
        return;
    }
    if (_registry) _registry->handleShowPlaybackFileInfo(mac, *status, transport);
}

DiscoveredNodesNotifier::NodeUse ArtnetEngine::nodeUse(const NodeId& node) const {
    using Use = DiscoveredNodesNotifier::NodeUse;
    if (!_links) return Use::none;
    // A direct link to the node outranks a shared universe. The link is looked up by MAC alone, so
    // it holds for either transport.
    if (_links->linksNode(node.mac)) return Use::linked;
    const auto it = _bindRoutes.find(node);
    // Routes are filed under the UDP identity, so a BLE node that is not linked ends here.
    if (it == _bindRoutes.end()) return Use::none;
    for (const auto& [bind, ports] : it->second)
        for (const auto& [universe, local] : ports)
            if (_links->usesUniverse(universe)) return Use::routesPatch;
    return Use::none;
}

void ArtnetEngine::updateEngineRoutes(const Mac& mac, const ArtnetPollReplyPacket& reply,
                                      const QHostAddress& sender) {
    const NodeId node{mac, TransportType::udp};
    // This reply's ports replace only the ports of its own bind index; a node with more than
    // four ports answers with one reply per bind index and keeps all of them.
    const int bindIndex = reply.bindIndex() == 0 ? 1 : reply.bindIndex();
    // The port count comes from the network; the clamp keeps the reads of swOut at indices 0 to 3
    // and turns a negative count into no ports.
    const int n = std::clamp(reply.numPorts(), 0, 4);
    const auto swOut = reply.swOut();
    std::vector<std::pair<int, int>> ports; // (universe, local port)
    for (int i = 0; i < n; ++i) {
        // An Art-Net port address has 7 bits of net, 4 of sub-net and 4 of universe. Net 1,
        // sub-net 2 and output 3 give 0x100 + 0x20 + 0x03 = 0x123, which is 291. The masks keep a
        // value that is too large from spilling into the neighbouring field.
        const int universe = ((reply.netSwitch() << 8) & 0x7FFF) |
                             ((reply.subSwitch() * 16) & 0xFF) | (swOut[size_t(i)] & 0x0F);
        ports.emplace_back(universe, i);
    }
    auto& byBind = _bindRoutes[node];
    // A node answers every poll, mostly with what it said before: the same ports at the same
    // address leave every route as it is and the worker is not told.
    if (auto known = byBind.find(bindIndex); known != byBind.end() && known->second == ports) {
        // Equal ports are not enough: after a change of the node's address the worker has to be
        // told again. An address that the controller does not know counts as changed.
        const auto address = _controller->nodeAddress(node);
        if (address && address->isEqual(sender)) return;
    }
    _transport->updateNodeAddress(node, sender);
    _controller->updateNodeAddress(node, sender);
    // All routes of the node go, not just those of this bind index, because a different port count
    // here shifts the numbers of the ports under later bind indices.
    _controller->removeRoutesForNode(node);
    byBind[bindIndex] = std::move(ports);
    // Node-wide port numbers follow the bind indices in order (as the registry numbers them).
    int base = 0;
    // With four ports under bind index 1 and two under bind index 2, base is 0 and then 4, so the
    // second index gets the node ports 4 and 5.
    for (const auto& [b, list] : byBind) {
        for (const auto& [universe, local] : list)
            _controller->addRoute(UniverseRoute(universe, node, base + local, _transport));
        base += static_cast<int>(list.size());
    }
    // Called once, after the node's whole set has been rebuilt, and not for each route.
    _controller->syncNodeRoutes(node);
}

// ---------------------------------------------------------------------------------------------
// Providers

ArtnetEngineProviderConfig& artnetEngineProviderConfig() {
    // One object for the whole process. It is read when artnetEngineProvider creates the engine,
    // so it has to be filled in before the first read of that provider.
    static ArtnetEngineProviderConfig config;
    return config;
}

Provider<ArtnetEngineError> artnetEngineErrorProvider{
    "artnetEngineErrorProvider", [](Ref&) { return std::make_shared<ArtnetEngineError>(); }};

Provider<ArtnetEngine> artnetEngineProvider{
    "artnetEngineProvider", [](Ref& ref) {
        auto& config = artnetEngineProviderConfig();
        ArtnetEngine::Deps deps;
        deps.controller = std::make_shared<EngineIsolateController>(config.spawner);
        deps.networkInfo = config.networkInfo ? config.networkInfo() : nullptr;
        deps.registry = ref.read(discoveredNodesProvider);
        deps.error = ref.read(artnetEngineErrorProvider);
        deps.links = ref.read(patchedFixtureLinksProvider);
        auto engine = std::make_shared<ArtnetEngine>(deps);
        // The callbacks below hold the engine weakly; a strong reference in them would keep it
        // alive after the container has let it go.
        std::weak_ptr<ArtnetEngine> weak = engine;
        if (config.connectivity) {
            QObject::connect(&ConnectionStatusSingleton::instance(),
                             &ConnectionStatusSingleton::connectionChanged, engine.get(),
                             [weak](bool online) {
                                 if (auto e = weak.lock()) e->onConnectivity(online);
                             });
            // Restart when the own address changed after a connectivity event.
            auto* monitor = new NetworkChangeMonitor(
                engine->server(),
                NetworkChangeMonitor::Actions{.clearRegistry =
                                                  [registry = deps.registry] {
                                                      if (registry)
                                                          registry->removeAllExceptConnectedBle();
                                                  },
                                              .restartEngine =
                                                  [weak] {
                                                      if (auto e = weak.lock()) e->restart();
                                                  },
                                              .toast = {},
                                              .notificationsSilenced = {}},
                engine.get());
            QObject::connect(&ConnectionStatusSingleton::instance().monitor(),
                             &ConnectivityMonitor::changed, monitor,
                             &NetworkChangeMonitor::onConnectivityChanged);
        }
        // Comes after the connectivity connections, so a change during the first start is not
        // missed.
        engine->build();
        // The sync follows the registry from the engine's build on, whether or not a page
        // is open, and lives as long as the engine.
        engine->keepAlive(ref.read(fixtureUniverseSyncProvider));
        ref.onDispose([weak] {
            if (auto e = weak.lock()) e->dispose();
        });
        return engine;
    }};

Provider<RequestManager> requestManagerProvider{"requestManagerProvider", [](Ref& ref) {
                                                    auto engine = ref.read(artnetEngineProvider);
                                                    // Shares the engine's ownership: the manager is
                                                    // a part of the engine.
                                                    return std::shared_ptr<RequestManager>(
                                                        engine, &engine->requestManager());
                                                }};

} // namespace kl
