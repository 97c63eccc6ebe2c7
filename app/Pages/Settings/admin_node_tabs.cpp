#include "Pages/Settings/admin_node_tabs.h"

#include "Controllers/Helpers/preferences.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/tessik_log.h"

#include <QDateTime>

namespace kl {

namespace {

QVariantMap ln(const char* kind, const QString& label, const QString& value = {},
               const QString& key = {}) {
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("label"), label},
            {QStringLiteral("value"), value},
            {QStringLiteral("key"), key}};
}
QString yesNo(bool b) {
    return b ? QStringLiteral("Yes") : QStringLiteral("No");
}
QString tf(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString stateName(BleAdapterConnectionState s) {
    switch (s) {
    case BleAdapterConnectionState::connecting:
        return QStringLiteral("connecting");
    case BleAdapterConnectionState::connected:
        return QStringLiteral("connected");
    case BleAdapterConnectionState::disconnecting:
        return QStringLiteral("disconnecting");
    case BleAdapterConnectionState::disconnected:
        return QStringLiteral("disconnected");
    }
    return QStringLiteral("unknown");
}

} // namespace

// ---- firmware ----

FirmwareSnapshot FirmwareSnapshot::fromPreferences(bool remoteLogs) {
    auto& p = preferences();
    FirmwareSnapshot s;
    s.remoteLogs = remoteLogs;
    s.betaChannel = p.value(QStringLiteral("beta-channel"), false).toBool();
    auto text = [&p](const QString& key) -> std::optional<QString> {
        if (!p.contains(key)) return std::nullopt;
        return p.value(key).toString();
    };
    // The images the application carries, the same as the update controllers' fallbacks.
    const struct {
        const char* name;
        const char* key;
        std::optional<FirmwareVersion> bundled;
    } families[] = {{"Pellix", "pellix", FirmwareVersion{1, 2}},
                    {"Tessik", "tessik", FirmwareVersion{1, 0}},
                    {"Quindle", "quindle", std::nullopt}};
    for (const auto& f : families) {
        const QString k = QString::fromLatin1(f.key);
        s.families.push_back(
            {QString::fromLatin1(f.name), f.bundled,
             FirmwareVersion::tryParse(text(k + QStringLiteral("-firmware-version"))),
             text(k + QStringLiteral("-firmware-checksum"))});
    }
    return s;
}

QVariantList firmwareLines(const FirmwareSnapshot& s) {
    QVariantList out;
    out << ln("section", QStringLiteral("Diagnostics"));
    QVariantMap logs =
        ln("switch", QStringLiteral("Remote Logs"),
           QStringLiteral("Show the OrvanLog remote logging card on supported devices"),
           QStringLiteral("remoteLogs"));
    logs[QStringLiteral("checked")] = s.remoteLogs;
    out << logs;
    out << ln("section", QStringLiteral("OTA Settings"));
    QVariantMap beta = ln("switch", QStringLiteral("Beta Channel"),
                          QStringLiteral("Check for pre-release firmware when updating devices"),
                          QStringLiteral("betaChannel"));
    beta[QStringLiteral("checked")] = s.betaChannel;
    out << beta;
    for (const auto& f : s.families) {
        out << ln("section", f.name + QStringLiteral(" Firmware"));
        out << ln("tile", QStringLiteral("Bundled Version"),
                  f.bundled ? f.bundled->toString() : QStringLiteral("none (download only)"));
        out << ln("tile", QStringLiteral("Latest Fetched"),
                  f.latest ? f.latest->toString() : QStringLiteral("never checked"));
        if (f.checksum && !f.checksum->isEmpty())
            out << ln("tile", QStringLiteral("Checksum"), *f.checksum);
    }
    return out;
}

FirmwareTabState::FirmwareTabState(ProviderContainer& container, QObject* parent)
    : NodeTabState(container, parent) {
    load();
}

void FirmwareTabState::load() {
    auto logs = _container.read(showTessikLogControlsProvider);
    _lines = firmwareLines(FirmwareSnapshot::fromPreferences(logs && logs->value()));
    _loading = false;
    emit changed();
}

void FirmwareTabState::toggle(const QString& key, bool value) {
    if (key == QLatin1String("remoteLogs")) {
        if (auto logs = _container.read(showTessikLogControlsProvider)) logs->setValue(value);
    } else if (key == QLatin1String("betaChannel")) {
        preferences().setValue(QStringLiteral("beta-channel"), value);
        preferences().sync();
    }
    load();
}

// ---- server ----

QString adminAgo(const std::optional<WallTime>& t, WallTime now) {
    if (!t) return QStringLiteral("never");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *t).count();
    if (seconds > 0) return QString::number(seconds) + QStringLiteral("s ago");
    return QStringLiteral("just now");
}

QVariantList serverLines(const ServerSnapshot& s, WallTime now) {
    QVariantList out;
    QString bound = s.broadcastIP;
    bound.replace(QStringLiteral(".255"), QStringLiteral(".x"));
    out << ln("section", QStringLiteral("Art-Net Engine"))
        << ln("tile", QStringLiteral("Status"),
              s.connected ? QStringLiteral("Running") : QStringLiteral("Stopped"))
        << ln("tile", QStringLiteral("Bound IP"), bound)
        << ln("tile", QStringLiteral("Broadcast IP"), s.broadcastIP);
    out << ln("section", QStringLiteral("Liveness (Signal 1)"))
        << ln("tile", QStringLiteral("connected"), tf(s.connected))
        << ln("tile", QStringLiteral("isolate alive"), tf(s.isolateAlive))
        << ln("tile", QStringLiteral("last poll"), adminAgo(s.lastPoll, now))
        << ln("hint",
              QString::fromUtf8(
                  "connected=true + isolate alive=false, OR a last-poll age that keeps "
                  "growing (no fresh polls) ⇒ the ISOLATE IS DEAD while \"connected\" lies. "
                  "(A dead isolate can't post, so poll age freezes/grows — that staleness "
                  "is the signal.)"));
    out << ln("section", QStringLiteral("Send Outcome (Signal 2)"))
        << ln("tile", QStringLiteral("sends ok / fail / skipped"),
              QStringLiteral("%1 / %2 / %3").arg(s.sendsOk).arg(s.sendsFailed).arg(s.sendsSkipped))
        << ln("tile", QStringLiteral("last send error (errno)"),
              s.lastSendError == QLatin1String("none")
                  ? QStringLiteral("none")
                  : s.lastSendError + QStringLiteral(" (errno=") +
                        QString::number(s.lastSendErrno) + QLatin1Char(')'))
        << ln("tile", QStringLiteral("last stats"), adminAgo(s.lastStats, now))
        << ln("hint", QString::fromUtf8(
                          "sends skipped climbing while fail stays flat ⇒ isolate alive but socket "
                          "dead → sends skipped SILENTLY (the \"connected but dead, no error\" "
                          "case). fail climbing with errno 65 ⇒ the iOS process-level send block. "
                          "last-stats age frozen/growing ⇒ isolate dead (can no longer post)."));
    out << ln("section", QStringLiteral("Recovery Flags (Signal 3)"))
        << ln("tile", QStringLiteral("hardBlocked"), tf(s.hardBlocked))
        << ln("tile", QStringLiteral("sendFailureCount"), QString::number(s.sendFailureCount))
        << ln("tile", QStringLiteral("starting"), tf(s.starting))
        << ln("tile", QStringLiteral("restarting"), tf(s.restarting))
        << ln("tile", QStringLiteral("restartQueued"), tf(s.restartQueued))
        << ln("tile", QStringLiteral("backgrounded"), QStringLiteral("false"))
        << ln("hint",
              QString::fromUtf8(
                  "backgrounded stuck true (app is foreground) ⇒ resume never fired / restart "
                  "never re-armed. restartQueued stuck true, or starting/restarting stuck true ⇒ "
                  "a restart wedged mid-flight (cross-check with a \"restart begin\" that has no "
                  "matching \"restart end\" breadcrumb below). hardBlocked=true ⇒ errno-65 "
                  "block, needs an app relaunch."));
    if (s.lastError)
        out << ln("section", QStringLiteral("Last Error")) << ln("error", *s.lastError);
    out << ln("section", QStringLiteral("Socket-Bind Diagnostic (last)"));
    if (s.lastBindDiagnostic)
        out << ln("mono", *s.lastBindDiagnostic, {}, QStringLiteral("amber"));
    else
        out << ln("note", QStringLiteral("No bind failure observed this session. Pull down to "
                                         "refresh after a lock/unlock that wedges Art-Net."));
    out << ln("section", QStringLiteral("Lifecycle Breadcrumbs"));
    if (s.breadcrumbs.isEmpty())
        out << ln("note", QStringLiteral("No lifecycle events recorded yet."));
    else
        out << ln("mono", s.breadcrumbs.join(QLatin1Char('\n')));
    return out;
}

ServerTabState::ServerTabState(ProviderContainer& container, QObject* parent)
    : NodeTabState(container, parent) {
    if (auto err = _container.read(artnetEngineErrorProvider))
        connect(err.get(), &ArtnetEngineError::changed, this, &ServerTabState::refresh);
    refresh();
}

void ServerTabState::refresh() {
    ServerSnapshot s;
    if (auto e = _container.read(artnetEngineProvider)) {
        s.connected = e->isConnected();
        s.broadcastIP = e->broadcastIPText();
        s.isolateAlive = e->isIsolateAlive();
        s.lastPoll = e->lastPollAt();
        s.sendsOk = e->sendsOk();
        s.sendsFailed = e->sendsFailed();
        s.sendsSkipped = e->sendsSkipped();
        s.lastSendError = e->lastSendError();
        s.lastSendErrno = e->lastSendErrno();
        s.lastStats = e->lastStatsAt();
        s.hardBlocked = e->hardBlocked();
        s.sendFailureCount = e->sendFailureCount();
        s.starting = e->starting();
        s.restarting = e->restarting();
        s.restartQueued = e->restartQueued();
        s.lastBindDiagnostic = e->lastBindDiagnostic();
        s.breadcrumbs = e->lifecycleBreadcrumbs();
    }
    if (auto err = _container.read(artnetEngineErrorProvider)) s.lastError = err->state();
    _lines = serverLines(s, kl::clock().now());
    emit changed();
}

// ---- Bluetooth routes ----

QVariantList bleLines(const BleSnapshot& s) {
    QVariantList out;
    QStringList connected;
    for (const auto& [mac, state] : s.states)
        if (state == BleAdapterConnectionState::connected) connected << mac.toString();
    out << ln("section", QStringLiteral("BLE Infrastructure"))
        << ln("tile", QStringLiteral("Transport"),
              s.transportAvailable ? QStringLiteral("Available") : QStringLiteral("NULL"))
        << ln("tile", QStringLiteral("Connected MACs"),
              connected.isEmpty() ? QStringLiteral("(none)") : connected.join(QStringLiteral(", ")))
        << ln("tile", QStringLiteral("BLE Flush Running"), yesNo(s.flushRunning))
        << ln("tile", QStringLiteral("BLE Flush Has Routes"), yesNo(s.flushHasRoutes));
    out << ln("section", QStringLiteral("Port Configs (from PollReply)"));
    if (s.portConfigs.empty())
        out << ln("tile", QStringLiteral("Status"), QStringLiteral("No BLE nodes with port data"));
    for (const auto& [node, ports] : s.portConfigs) {
        QStringList entries;
        for (const auto& [port, uni] : ports)
            entries << QString::fromUtf8("port %1 → uni %2").arg(port).arg(uni);
        out << ln("tile",
                  node.mac.toString() + QStringLiteral(" (") + transportTypeName(node.transport) +
                      QLatin1Char(')'),
                  entries.join(QStringLiteral(", ")));
    }
    out << ln("section", QStringLiteral("Computed BLE Routes"));
    if (s.routesLoading) {
        out << ln("tile", QStringLiteral("Status"), QStringLiteral("Computing..."));
    } else {
        out << ln("tile", QStringLiteral("Universe Count"), QString::number(s.routes.size()));
        if (s.routes.empty())
            out << ln("tile", QStringLiteral("Status"), QStringLiteral("No BLE routes computed"));
    }
    if (!s.routesLoading)
        for (const auto& [uni, routes] : s.routes) {
            out << ln("heading", QStringLiteral("Universe ") + QString::number(uni));
            for (const UniverseRoute& r : routes) {
                QStringList ranges;
                if (r.activeRanges())
                    for (const ChannelRange& c : *r.activeRanges())
                        ranges << QStringLiteral("%1..%2").arg(c.start).arg(c.last());
                const Mac& mac = r.node().mac;
                const auto state = s.states.find(mac);
                const auto mtu = s.mtu.find(mac);
                out << ln("tile", QStringLiteral("Node"), mac.toString())
                    << ln("tile", QStringLiteral("Physical Port"),
                          QString::number(r.physicalPort()))
                    << ln("tile", QStringLiteral("Transport Type"),
                          transportTypeName(r.transportType()))
                    << ln("tile", QStringLiteral("Active Ranges"),
                          ranges.isEmpty() ? QStringLiteral("Full frame (no ranges)")
                                           : ranges.join(QStringLiteral(", ")))
                    << ln("tile", QStringLiteral("Connection"),
                          state == s.states.end() ? QStringLiteral("unknown")
                                                  : stateName(state->second))
                    << ln("tile", QStringLiteral("MTU"),
                          QString::number(mtu == s.mtu.end() ? 23 : mtu->second));
            }
        }
    out << ln("section", QStringLiteral("All BLE Connection States"));
    if (s.states.empty())
        out << ln("tile", QStringLiteral("Status"), QStringLiteral("No BLE devices tracked"));
    for (const auto& [mac, state] : s.states)
        out << ln("tile", mac.toString(), stateName(state));
    return out;
}

BleRoutesTabState::BleRoutesTabState(ProviderContainer& container, QObject* parent)
    : NodeTabState(container, parent) {
    if (auto states = _container.read(bleConnectionStatesProvider))
        connect(states.get(), &BleConnectionStates::changed, this, &BleRoutesTabState::refresh);
    refresh();
}

void BleRoutesTabState::refresh() {
    BleSnapshot s;
    auto discovery = _container.read(bleDiscoveryProvider);
    std::shared_ptr<BleDmxTransport> transport = discovery ? discovery->dmxTransport() : nullptr;
    s.transportAvailable = transport != nullptr;
    if (auto states = _container.read(bleConnectionStatesProvider)) s.states = states->state();
    if (auto out = _container.read(dmxOutputProvider)) {
        s.flushRunning = out->isBleFlushRunning();
        s.flushHasRoutes = out->hasBleFlushRoutes();
    }
    if (auto registry = _container.read(discoveredNodesProvider)) {
        s.portConfigs = computeBlePortConfigs(*registry);
        s.routes = computeBleRoutes(s.portConfigs, transport);
    }
    if (discovery && discovery->connectionManager()) {
        for (const auto& [uni, routes] : s.routes)
            for (const UniverseRoute& r : routes)
                s.mtu[r.node().mac] = discovery->connectionManager()->getMtu(r.node().mac);
    }
    _lines = bleLines(s);
    emit changed();
}

} // namespace kl
