/*
 * Sends one-byte commands and Wi-Fi credentials to a Bluetooth node, and turns the universes of
 * such nodes' ports into output routes. A send first checks the link, then starts a write on the
 * connection manager and settles the returned future from the write's callback. On the routing
 * side, a registry change recomputes the port map; if the map differs, or the channel ranges
 * change, a full new set of routes is built and handed to the output.
 */
#include "Providers/network/ble_command.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"

#include <QPromise>

namespace kl {

namespace {
const QString kLogger = QStringLiteral("BleCommand");
void info(const QString& m) {
    Logs::info.print(m, {.name = kLogger});
}
void warn(const QString& m) {
    Logs::warn.print(m, {.name = kLogger});
}

// QPromise can only be moved, so it sits behind a shared_ptr: a lambda that captures a BoolPromise
// by value copies the pointer, and all copies settle the same future.
struct BoolPromise {
    std::shared_ptr<QPromise<bool>> p = std::make_shared<QPromise<bool>>();
    BoolPromise() { p->start(); }
    QFuture<bool> future() const { return p->future(); }
    // The result has to go in before finish(), because a finished future takes no more results.
    void answer(bool v) const {
        p->addResult(v);
        p->finish();
    }
};
} // namespace

// The result has exactly text.size() bytes. U+00E9 becomes the single byte E9, not the two bytes
// UTF-8 would use, and U+20AC becomes AC.
QByteArray BleCommand::credentialBytes(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF));
    return out;
}

// Common path of the four plain commands. The name is used for the log lines only; what goes to
// the node is the single byte.
QFuture<bool> BleCommand::send(const Mac& mac, quint8 byte, const QString& name) {
    if (!_manager->isConnected(mac)) {
        warn(QStringLiteral("Cannot send %1 to %2 — not connected").arg(name, mac.toString()));
        return readyFuture(false);
    }
    BoolPromise promise;
    _manager->writeCommand(mac, QByteArray(1, char(byte)),
                           [promise, name, mac](std::optional<QString> error) {
                               if (error) {
                                   warn(QStringLiteral("Sending %1 to %2 failed: %3")
                                            .arg(name, mac.toString(), *error));
                                   promise.answer(false);
                                   return;
                               }
                               info(QStringLiteral("Sent %1 to %2").arg(name, mac.toString()));
                               promise.answer(true);
                           });
    return promise.future();
}

QFuture<bool> BleCommand::sendWifiMode(const Mac& mac) {
    if (!_manager->isConnected(mac)) {
        warn(QStringLiteral("Cannot send wifiMode to %1 — not connected").arg(mac.toString()));
        return readyFuture(false);
    }
    // Comes before the write, so that a link drop caused by the command itself already finds
    // reconnects suppressed.
    _manager->suppressReconnect(mac);
    BoolPromise promise;
    // Held weakly, since the callbacks run later: a strong pointer inside a callback that the
    // manager stores would make the manager own itself.
    std::weak_ptr<BleConnectionManager> weak = _manager;
    _manager->writeCommand(
        mac, QByteArray(1, char(6)), [promise, weak, mac](std::optional<QString> error) {
            if (error)
                warn(QStringLiteral("Sending wifiMode to %1 failed: %2")
                         .arg(mac.toString(), *error));
            else
                info(QStringLiteral("Sent wifiMode to ") + mac.toString());
            // The node leaves the link either way; close our side of it.
            auto timer = std::make_shared<Timer>();
            *timer =
                kl::clock().singleShot(kWifiModeCloseDelay, [promise, weak, mac, timer, error] {
                    // If the manager is gone by now there is no link left to close, but the
                    // promise must still be answered. The answer is the outcome of the write, so
                    // callers get it only after the delay, on failure too.
                    if (auto m = weak.lock()) m->disconnect(mac);
                    promise.answer(!error.has_value());
                });
        });
    return promise.future();
}

// Each step starts inside the success callback of the one before, so the node gets them strictly
// in order and an error ends the chain with the later steps unsent. Every way out of the chain
// answers the promise.
QFuture<bool> BleCommand::programNetworkCredentials(const Mac& mac, const QString& ssid,
                                                    const QString& password) {
    if (!_manager->isConnected(mac)) {
        warn(QStringLiteral("Cannot program network credentials for %1 — not connected")
                 .arg(mac.toString()));
        return readyFuture(false);
    }
    // Checked before command 7 goes out, so a refusal sends the node nothing at all.
    if (!_manager->isLinkEncrypted(mac)) {
        warn(QStringLiteral("Refusing to send network credentials to %1: the link is not paired "
                            "and encrypted")
                 .arg(mac.toString()));
        return readyFuture(false);
    }
    BoolPromise promise;
    std::weak_ptr<BleConnectionManager> weak = _manager;
    auto fail = [promise, mac](const QString& error) {
        Logs::error.print(QStringLiteral("Failed to program network credentials for %1: %2")
                              .arg(mac.toString(), error),
                          {.name = kLogger});
        promise.answer(false);
    };
    // Converted before the first write because the callbacks may run after this function has
    // returned, when the caller's strings may be gone. The lambdas copy these byte arrays and not
    // the QString references.
    const QByteArray ssidBytes = credentialBytes(ssid);
    const QByteArray passwordBytes = credentialBytes(password);
    _manager->writeCommand(mac, QByteArray(1, char(7)), [=](std::optional<QString> error) {
        // Tested before the error because the next step needs the manager; if it is gone, the log
        // says "link closed" whatever the write reported.
        auto m = weak.lock();
        if (!m) return fail(QStringLiteral("link closed"));
        if (error) return fail(*error);
        m->writeEncrypted(mac, ssidBytes, [=](std::optional<QString> error) {
            // This m is a new local that hides the outer one, so [=] does not capture the outer
            // strong pointer. The manager is thus held only while a callback runs.
            auto m = weak.lock();
            if (!m) return fail(QStringLiteral("link closed"));
            if (error) return fail(*error);
            m->writeEncrypted(mac, passwordBytes, [=](std::optional<QString> error) {
                auto m = weak.lock();
                if (!m) return fail(QStringLiteral("link closed"));
                if (error) return fail(*error);
                m->readCommandResponse(mac, [=](std::optional<QByteArray> bytes, QString err) {
                    // A missing response without an error text is not caught here; it falls
                    // through to the warning below, which logs "null".
                    if (!bytes && !err.isEmpty()) return fail(err);
                    // isEmpty() must be tested before at(0), which needs a valid index. A response
                    // of 04 ends in the warning with "response: 04" and answers false.
                    if (bytes && !bytes->isEmpty() && quint8(bytes->at(0)) == 3) {
                        info(QStringLiteral("Network credentials programmed successfully for ") +
                             mac.toString());
                        promise.answer(true);
                        return;
                    }
                    warn(QStringLiteral("Network credential programming failed for %1 "
                                        "(response: %2)")
                             .arg(mac.toString(), bytes ? QString::fromLatin1(bytes->toHex(' '))
                                                        : QStringLiteral("null")));
                    promise.answer(false);
                });
            });
        });
    });
    return promise.future();
}

// ---- routes ----

BleNodePortConfigs computeBlePortConfigs(const DiscoveredNodesNotifier& registry) {
    BleNodePortConfigs out;
    for (const auto& [id, node] : *registry.state()) {
        if (id.transport != TransportType::zazezevuBle || node.portReplies.empty()) continue;
        std::map<int, int> ports;
        // Ports with a negative universe get no entry, and the others keep their index: universes
        // 5, -1, 7 give {0: 5, 2: 7}.
        for (int i = 0; i < node.portCount(); ++i)
            if (const int u = node.universeForPort(i); u >= 0) ports[i] = u;
        // Nodes without any usable port are left out, so an empty result means there is nothing to
        // route. The wiring relies on that when it tests _configs.empty().
        if (!ports.empty()) out[id] = std::move(ports);
    }
    return out;
}

BleRoutes computeBleRoutes(const BleNodePortConfigs& configs,
                           const std::shared_ptr<BleDmxTransport>& transport,
                           const ChannelRangeMap& ranges) {
    BleRoutes routes;
    if (!transport) return routes;
    for (const auto& [id, ports] : configs)
        for (const auto& [port, universe] : ports) {
            // Stays empty both when the universe has no entry in the ranges and when its list is
            // empty.
            std::optional<std::vector<ChannelRange>> active;
            if (auto it = ranges.find(universe); it != ranges.end() && !it->second.empty())
                active = it->second;
            // Routes are grouped by universe: two ports on universe 5, on one node or on two, give
            // two routes under key 5.
            routes[universe].emplace_back(universe, id, port, transport, std::move(active));
        }
    return routes;
}

BleRouteWiring::BleRouteWiring(std::shared_ptr<DiscoveredNodesNotifier> registry,
                               std::shared_ptr<DmxOutput> output,
                               std::shared_ptr<BleDmxTransport> transport,
                               std::shared_ptr<ChannelRangesNotifier> ranges)
    : _registry(std::move(registry)), _output(std::move(output)), _transport(std::move(transport)),
      _ranges(std::move(ranges)) {
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this, &BleRouteWiring::recompute);
    if (_ranges)
        connect(_ranges.get(), &ChannelRangesNotifier::changed, this, [this] {
            // Without port configs there are no routes that new ranges could change.
            if (!_configs.empty()) wire();
        });
    // Picks up nodes that are already in the registry, without waiting for its next change.
    recompute();
}

void BleRouteWiring::recompute() {
    auto configs = computeBlePortConfigs(*_registry);
    // _first lets the initial run through even if no node has a universe, when the new map equals
    // the still empty _configs. Later registry changes that leave the ports' universes alone stop
    // here.
    if (!_first && configs == _configs) return;
    _first = false;
    _configs = std::move(configs);
    if (_ranges && !_configs.empty()) _ranges->ensureStarted();
    wire();
}

void BleRouteWiring::wire() {
    if (!_transport || !_output) return;
    try {
        _output->configureBle(
            _transport,
            computeBleRoutes(_configs, _transport, _ranges ? _ranges->state() : ChannelRangeMap{}));
        // Reached only if configureBle did not throw, so failed attempts are not counted. The
        // exception is caught here because this runs from signal handlers, and Qt does not support
        // exceptions leaving a slot.
        ++_wired;
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("configureBle failed: ") + QString::fromUtf8(e.what()),
                          {.name = QStringLiteral("bleRouteWiring")});
    }
}

// Uses the connection manager that discovery owns, so commands go over the links that discovery
// opened.
Provider<BleCommand> bleCommandProvider{"bleCommandProvider", [](Ref& ref) {
                                            auto discovery = ref.read(bleDiscoveryProvider);
                                            return std::make_shared<BleCommand>(
                                                discovery->connectionManager());
                                        }};

} // namespace kl
