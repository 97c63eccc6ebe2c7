/*
 * Builds the rows of the device list from a snapshot of the discovered nodes and carries out what
 * the user taps on them. A row builder walks the snapshot in steps, the page state adds what it
 * alone knows (running scans, identify lamps), and the finished rows, with the RDM entries laid
 * out as rows of their own, go into a keyed model. Registry changes are spaced out and built in
 * slices, while a user action or a link change rebuilds in one go; both go through startRebuild,
 * stepRebuild and finishRebuild, in that order. Navigation, toasts and the legacy transfer are
 * reached through a set of replaceable functions. A firmware update is followed through the shared
 * progress object together with _flow, which says what kind of update this page started.
 */
#include "Pages/Devices/device_list_page.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/memory_trim.h"
#include "Controllers/Helpers/text_helpers.h"
#include "Controllers/Helpers/toast.h"
#include "Controllers/Network/ota/legacy_ota.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/rdm/rdm_constants.h"
#include "Models/Data/rdm/rdm_patch_result.h"
#include "Pages/Devices/Node_Cards/legacy_node_commands.h"
#include "Pages/Devices/device_pages.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/node_queries.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Providers/network/rdm_transaction_log_provider.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <algorithm>
#include <limits>

namespace kl {

namespace {

const QString kOrange = QStringLiteral("#F95D1F");
const QString kRed = QStringLiteral("#E53935");

// The family is read from the profile's admin card type. This test is what keeps the legacy image
// and its version check away from every other family, so both hasCachedFirmwareUpdate and
// checkUpdate go through it.
bool isLegacyFamily(const ArtnetNodeState& node) {
    return node.profile->adminCardType() == AdminCardType::dravo;
}

// Either provider may give null; the button then reads as disconnected with no retries. The map
// carries text and colour but not whether a tap disconnects: blePair works that out again from the
// state at the moment of the tap.
QVariantMap pairButtonRow(ProviderContainer& c, const Mac& mac, bool unpairedRow) {
    auto states = c.read(bleConnectionStatesProvider);
    auto retries = c.read(blePairingRetriesProvider);
    const auto b = DeviceListPageDefines::blePairButton(
        states ? states->of(mac) : BleAdapterConnectionState::disconnected,
        retries ? retries->count(mac) : 0, unpairedRow);
    return {{QStringLiteral("text"), b.text}, {QStringLiteral("color"), b.color}};
}

// Whether a scan found devices behind the node, on any of its ports.
bool foundDevices(const RdmController& controller) {
    const auto ports = controller.state();
    return std::any_of(ports->begin(), ports->end(),
                       [](const auto& p) { return !p.second.devices.empty(); });
}

// A node's identity is its MAC together with its transport, so one device heard over network and
// Bluetooth has two entries in the map. Asking for each transport in turn tells the three cases
// apart.
bool registeredOver(const NodeMap& nodes, const Mac& mac, TransportType t) {
    return nodes.contains(NodeId{mac, t});
}

// Makes the whole map for one tile. The node must have a reply, because the primary reply is
// dereferenced without a test; the row builder keeps to this by passing over entries whose
// portReplies are empty. The scan and identify flags are not set here, as the page state adds them
// in stepRebuild.
QVariantMap nodeRow(ProviderContainer& c, const NodeMap& nodes, const ArtnetNodeState& node,
                    const std::map<Mac, bool>& rdmExpanded, bool rdmDebug,
                    const std::function<bool(const ArtnetNodeState&)>& hasUpdate) {
    const Mac& mac = node.nodeId.mac;
    auto reply = node.primaryReply();
    const bool overUdp = registeredOver(nodes, mac, TransportType::udp);
    const bool overBle = registeredOver(nodes, mac, TransportType::zazezevuBle);
    auto states = c.read(bleConnectionStatesProvider);
    const auto link = states ? states->of(mac) : BleAdapterConnectionState::disconnected;
    QVariantMap row{
        {QStringLiteral("kind"), QStringLiteral("node")},
        {QStringLiteral("mac"), mac.toString()},
        {QStringLiteral("name"), node.profile->displayName(*reply)},
        {QStringLiteral("family"), node.profile->name()},
        {QStringLiteral("signal"), node.signalStrength},
        {QStringLiteral("bluetoothOnly"), overBle && !overUdp},
        {QStringLiteral("alsoBluetooth"), overBle && overUdp},
        {QStringLiteral("linkUp"), link == BleAdapterConnectionState::connected},
        {QStringLiteral("showPair"), node.profile->supportsBle() && overBle},
        {QStringLiteral("pair"), pairButtonRow(c, mac, false)},
        {QStringLiteral("showCommands"),
         node.profile->supportsBle() && overBle && link == BleAdapterConnectionState::connected},
        {QStringLiteral("hasUpdate"), hasUpdate && hasUpdate(node)},
        {QStringLiteral("version"),
         QStringLiteral("%1.%2").arg(reply->versionInfoH()).arg(reply->versionInfoL())}};
    // Bluetooth signal is shown only when there is no network entry. With both transports present
    // the node's own signalStrength is used, so a tile has either the ble keys or the signalGlyph
    // and signalBars keys, not both sets.
    const bool bleOnly = overBle && !overUdp;
    if (bleOnly) {
        const auto ble = DeviceListPageDefines::bleSignal(node.rssi);
        row[QStringLiteral("bleGlyph")] = ble.glyph;
        row[QStringLiteral("bleBars")] = ble.bars;
        row[QStringLiteral("bleColor")] = ble.color;
        row[QStringLiteral("bleTooltip")] = DeviceListPageDefines::bleSignalTooltip(
            node.rssi, link == BleAdapterConnectionState::connected);
    } else {
        row[QStringLiteral("signalGlyph")] =
            DeviceListPageDefines::signalStrengthGlyph(node.signalStrength);
        row[QStringLiteral("signalBars")] =
            DeviceListPageDefines::signalStrengthBars(node.signalStrength);
    }
    // 2 is connected, 0 is disconnected, and 1 stands for any state between them, such as
    // connecting.
    row[QStringLiteral("linkState")] = link == BleAdapterConnectionState::connected      ? 2
                                       : link == BleAdapterConnectionState::disconnected ? 0
                                                                                         : 1;
    // The generic lambda is compiled for each alternative of the variant, so a new kind of
    // proprietary info needs batteryLevel and isCharging too. A node without this info gets no
    // "battery" key at all.
    if (node.proprietaryInfo) {
        const auto [level, charging] = std::visit(
            [](const auto& i) { return std::pair<int, bool>(i.batteryLevel, i.isCharging); },
            *node.proprietaryInfo);
        row[QStringLiteral("battery")] = QVariantMap{
            {QStringLiteral("level"), level},
            {QStringLiteral("charging"), charging},
            {QStringLiteral("glyph"), DeviceListPageDefines::batteryGlyph(level, charging)}};
    }
    row[QStringLiteral("address")] =
        node.ipAddress ? zazezevuIPToString(*node.ipAddress) : QStringLiteral("0.0.0.0");
    const bool rdm = node.profile->supportsRDM(*reply);
    row[QStringLiteral("rdm")] = rdm;
    if (rdm) {
        auto controller = c.read(rdmControllerProvider(node.nodeId));
        QVariantList devices;
        std::vector<const RdmPortState*> ports;
        // Ports without devices are left out before anything is counted. A node with four ports
        // and devices on just one of them therefore has multiPort false and gets no port heading.
        for (const auto& [_, port] : *controller->state())
            if (!port.devices.empty()) ports.push_back(&port);
        std::sort(ports.begin(), ports.end(), [](auto* a, auto* b) { return a->port < b->port; });
        QVariantList entries;
        for (const RdmAreaEntry& e : rdmAreaEntries(ports)) {
            if (e.kind != RdmAreaEntry::Kind::device) {
                entries << QVariantMap{
                    {QStringLiteral("kind"), e.kind == RdmAreaEntry::Kind::portHeading
                                                 ? QStringLiteral("portHeading")
                                                 : QStringLiteral("proxyHeading")},
                    {QStringLiteral("text"), e.text},
                    {QStringLiteral("depth"), e.depth}};
                continue;
            }
            {
                const RdmPortState* port = e.port;
                const RdmDeviceState& d = *e.device;
                const RDMStoreInfo info = rdmStoreInfoOf(d);
                // The UID travels as decimal text, which identify and openRdmDevice turn back into
                // a number with toLongLong; uidText is only for reading. Ports count from 0 inside
                // and from 1 on screen. With nothing pending, pendingSinceMs is 0, and a pending
                // answer without an estimate counts as 3 s, that is 3000 ms.
                QVariantMap device{
                    {QStringLiteral("uid"), QString::number(d.uid.value())},
                    {QStringLiteral("uidText"), d.uid.toFormattedString()},
                    {QStringLiteral("port"), port->port + 1},
                    {QStringLiteral("label"), info.label},
                    {QStringLiteral("proxied"), d.proxyUid.has_value()},
                    {QStringLiteral("pending"), info.pendingPid.has_value()},
                    {QStringLiteral("pendingName"),
                     info.pendingPid ? rdmPidFriendlyName(*info.pendingPid) : QString()},
                    {QStringLiteral("pendingSinceMs"),
                     info.pendingSince
                         ? double(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      info.pendingSince->time_since_epoch())
                                      .count())
                         : 0.0},
                    {QStringLiteral("pendingDelayMs"),
                     double(std::chrono::duration_cast<std::chrono::milliseconds>(
                                info.pendingEstimate.value_or(std::chrono::seconds(3)))
                                .count())},
                    {QStringLiteral("detail"),
                     rdmDebug ? d.uid.toFormattedString() : rdmDeviceDescription(info)}};
                // The map goes into "rdmDevices" first, and the two keys added afterwards reach
                // only the copy put into "rdmEntries". From here on the two lists hold separate
                // copies, so a later change to a device must be made in both, as stepRebuild does.
                devices << device;
                device[QStringLiteral("kind")] = QStringLiteral("device");
                device[QStringLiteral("depth")] = e.depth;
                entries << device;
            }
        }
        row[QStringLiteral("rdmDevices")] = devices;
        row[QStringLiteral("rdmEntries")] = entries;
        row[QStringLiteral("multiPort")] = ports.size() > 1;
        // A MAC the user has not folded or unfolded has no entry and counts as expanded.
        auto it = rdmExpanded.find(mac);
        row[QStringLiteral("rdmExpanded")] = it == rdmExpanded.end() || it->second;
        const int n = int(devices.size());
        // The bar's count: "3 devices" above the rows, "3 RDM devices" when they are folded.
        const bool expanded = row.value(QStringLiteral("rdmExpanded")).toBool();
        row[QStringLiteral("rdmSummary")] =
            n == 0 ? QString()
                   : QStringLiteral("%1 %2device%3")
                         .arg(n)
                         .arg(expanded ? QString() : QStringLiteral("RDM "))
                         .arg(n == 1 ? "" : "s");
    }
    return row;
}

} // namespace

// Flattens the ports into display order, with depth as the indent. For one port holding proxy A,
// device B behind A and a plain device C, the result is A at depth 0, the proxy heading at depth
// 1, B at depth 1, then C at depth 0. A port heading comes first only when more than one port is
// passed. The entries point into the ports given, so they must not outlive them.
std::vector<RdmAreaEntry> rdmAreaEntries(const std::vector<const RdmPortState*>& ports) {
    std::vector<RdmAreaEntry> out;
    auto count = [](std::size_t n) {
        return QStringLiteral("%1 device%2").arg(n).arg(n == 1 ? "" : "s");
    };
    for (const RdmPortState* port : ports) {
        if (ports.size() > 1)
            out.push_back({RdmAreaEntry::Kind::portHeading, 0,
                           QStringLiteral("Port %1 · Universe %2 · ")
                                   .arg(port->port + 1)
                                   .arg(port->universe) +
                               count(port->devices.size()),
                           port, nullptr});
        // The UIDs already placed, started afresh for each port. It keeps a device from being
        // listed twice on a port and also ends the recursion when proxies refer to each other in a
        // circle.
        std::set<qint64> shown;
        std::function<void(const RdmDeviceState&, int)> add = [&](const RdmDeviceState& d,
                                                                  int depth) {
            if (!shown.insert(d.uid.value()).second) return;
            out.push_back({RdmAreaEntry::Kind::device, depth, {}, port, &d});
            // The nesting stops at depth 3: a device there is still listed, but nothing is
            // gathered beneath it. What hangs below it, or below a device without proxiedChildren,
            // is picked up by the last loop at depth 0, so it moves to the margin but does not
            // vanish.
            if (!d.proxiedChildren || depth >= 3) return;
            std::vector<const RdmDeviceState*> children;
            for (const RdmDeviceState& c : port->devices)
                if (c.proxyUid && *c.proxyUid == d.uid && !shown.count(c.uid.value()))
                    children.push_back(&c);
            // The heading is added even when no child is known, since a proxy that reports nothing
            // is worth telling the user about. Its count covers the direct children not yet shown,
            // not those nested deeper.
            out.push_back(
                {RdmAreaEntry::Kind::proxyHeading, depth + 1,
                 children.empty()
                     ? QStringLiteral("RDM proxy — no devices reported. If wireless receivers "
                                      "are expected, check the transmitter's Downstream RDM "
                                      "setting.")
                     : QStringLiteral("PROXIED DEVICES (%1)").arg(children.size()),
                 port, nullptr});
            for (const RdmDeviceState* c : children)
                add(*c, depth + 1);
        };
        // First the roots: devices without a proxy, and those whose proxy is not on this port. A
        // proxied device whose proxy is present is left for that proxy to list, whatever order the
        // two have in the port.
        for (const RdmDeviceState& d : port->devices)
            if (!d.proxyUid || !port->device(*d.proxyUid)) add(d, 0);
        // Then whatever the roots did not reach, for example two devices that each name the other
        // as proxy. Devices already placed are turned away by the set inside add, so for an
        // ordinary port this loop adds nothing.
        for (const RdmDeviceState& d : port->devices)
            add(d, 0);
    }
    return out;
}

// The category name wins when there is one. Otherwise a footprint of 16 with address 33 gives
// "16ch. starting at 33", and the same footprint with address -1 or none gives just "16ch.".
// Without a known footprint the text is empty, even if the address is known.
QString rdmDeviceDescription(const RDMStoreInfo& info) {
    if (info.categoryName) return *info.categoryName;
    if (!info.footprint || *info.footprint == -1) return {};
    QString text = QStringLiteral("%1ch.").arg(*info.footprint);
    if (info.address && *info.address != -1)
        text += QStringLiteral(" starting at %1").arg(*info.address);
    return text;
}

RDMStoreInfo rdmStoreInfoOf(const RdmDeviceState& d) {
    RDMStoreInfo info;
    info.uid = d.uid;
    // The promise of a late answer shown on the row: the oldest ACK_TIMER of the last 30 s.
    const WallTime now = clock().now();
    const RdmPidValue* pending = nullptr;
    for (const auto& [_, v] : d.pidValues) {
        if (v.lastStatus != RdmResponseStatus::ackTimer ||
            now - v.lastAttemptAt > std::chrono::seconds(30))
            continue;
        // The comparison keeps the earliest attempt. With late answers promised 10 s and 4 s ago
        // the one from 10 s ago is shown, while one from 31 s ago was already passed over above.
        if (!pending || v.lastAttemptAt < pending->lastAttemptAt) pending = &v;
    }
    // The PID and the start time are set together, but the estimate may still be empty; nodeRow
    // then puts its default in place of it.
    if (pending) {
        info.pendingPid = pending->pid;
        info.pendingSince = pending->lastAttemptAt;
        info.pendingEstimate = pending->ackTimerEstimate;
    }
    if (d.summary) {
        if (d.summary->label && !d.summary->label->isEmpty()) info.label = *d.summary->label;
        info.address = d.summary->address;
        info.footprint = d.summary->footprint;
        // Fixtures, their accessories and projectors are told apart by their footprint; any
        // other kind of device (a splitter, a dimmer rack) by its category's name.
        const auto code = d.summary->productCategory;
        // The high byte of the category code is its family: 0x0102 gives 0x01, so no category name
        // is set and the row describes the device by its channels. A code of 0x0509 gives 0x05 and
        // takes the category's name. A device that sent no code is treated like the first case.
        const int family = code ? (*code >> 8) & 0xFF : 0;
        if (code && family != 0x01 && family != 0x02 && family != 0x03)
            info.categoryName = ProductCategoryNames::nameFor(code);
    }
    return info;
}

namespace DeviceListPageDefines {

// Strengths 0 to 3 have a glyph of their own, and any other value, a negative one included, takes
// the last. signalStrengthBars draws the same line, so glyph and bars agree for every input.
uint signalStrengthGlyph(int strength) {
    switch (strength) {
    case 0:
        return 0xF092B;
    case 1:
        return 0xF091F;
    case 2:
        return 0xF0922;
    case 3:
        return 0xF0925;
    default:
        return 0xF0928;
    }
}

// Values outside 0 to 3 read as 4 bars: 3 stays 3, while both 7 and -1 become 4.
int signalStrengthBars(int strength) {
    return strength >= 0 && strength < 4 ? strength : 4;
}

// A missing reading and a reading of 0 both mean unknown and give -1 bars, which sets them apart
// from 0 bars for a very weak signal. The limits are tested from the strongest down and belong to
// the better step: -60 gives 4 bars, -61 gives 3, and -96 gives 0.
BleSignal bleSignal(std::optional<int> rssi) {
    if (!rssi || *rssi == 0) return {0xF08FE, -1, QStringLiteral("#9E9E9E")};
    const int r = *rssi;
    if (r >= -60) return {0xF08FA, 4, QStringLiteral("#4CAF50")};
    if (r >= -75) return {0xF08F8, 3, QStringLiteral("#4CAF50")};
    if (r >= -85) return {0xF08F6, 2, QStringLiteral("#FF9800")};
    if (r >= -95) return {0xF08F4, 1, QStringLiteral("#FF9800")};
    return {0xF08FD, 0, QStringLiteral("#F44336")};
}

// The order of the tests matters. On an unpaired row, retries under way win over a connected link,
// so the button goes on saying "Pairing..." until the retries end; a node's tile does not look at
// the retries. The last value says that a tap disconnects, which also holds for "Pairing...", so
// tapping it gives up the attempt.
BlePairButton blePairButton(BleAdapterConnectionState link, int retries, bool unpairedRow) {
    if (unpairedRow && (retries > 0 || link == BleAdapterConnectionState::connecting))
        return {QStringLiteral("Pairing..."), QStringLiteral("grey"), true};
    if (link == BleAdapterConnectionState::connected)
        return {QStringLiteral("Disconnect"), QStringLiteral("blue"), true};
    if (!unpairedRow && link == BleAdapterConnectionState::connecting)
        return {QStringLiteral("Pairing..."), QStringLiteral("orange"), true};
    return {QStringLiteral("Pair"), QStringLiteral("orange"), false};
}

// The same test for an unknown reading as in bleSignal, so that text and icon agree. The suffix
// for a connected node tells that the figure comes from the last advertisement and not from the
// live link.
QString bleSignalTooltip(std::optional<int> rssi, bool connected) {
    if (!rssi || *rssi == 0) return QStringLiteral("BLE signal: unknown");
    return QStringLiteral("BLE signal: %1 dBm").arg(*rssi) +
           (connected ? QStringLiteral(" (last advertisement)") : QString());
}

// Charging hides the level. The limits are exclusive: 91 gives the first glyph below and 90
// already the second. At 25 and under the last glyph is used, the same limit at which
// batteryDefaultColor turns red.
uint batteryGlyph(int level, bool charging) {
    if (charging) return 0xE877;
    if (level > 90) return 0xE879;
    if (level > 75) return 0xE87D;
    if (level > 50) return 0xE87A;
    if (level > 25) return 0xE87B;
    return 0xE878;
}

QString batteryDefaultColor(int level, bool charging) {
    return !charging && level <= 25 ? QStringLiteral("#E53935") : QStringLiteral("#2196F3");
}

} // namespace DeviceListPageDefines

QString rdmConsoleTimestamp(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

namespace {
// The list's key of a row ("kind:mac") and its gap below (none between a node and its RDM
// rows, set where those follow), set while the row is made: the rows the list shows are then
// the rows themselves, shared and not copied.
QVariantMap keyed(QVariantMap row) {
    // Rows without a MAC, such as the banner and the broadcast tile, end up with a key like
    // "broadcast:", which stays unique because there is one of each. An unpaired device that
    // answers its first poll changes kind and so also its key: the list sees one row go and
    // another come.
    row[QStringLiteral("key")] = row.value(QStringLiteral("kind")).toString() + QLatin1Char(':') +
                                 row.value(QStringLiteral("mac")).toString();
    row[QStringLiteral("gapAfter")] = 8;
    return row;
}
} // namespace

// The builder shares ownership of the map it was given, so its position in the entries keeps its
// meaning between steps even when the registry has moved on to another map. The rows that stand
// above the nodes are made here, before the first step.
DeviceListRowBuilder::DeviceListRowBuilder(ProviderContainer& container,
                                           std::shared_ptr<const NodeMap> nodes,
                                           bool bluetoothRadioOff, std::map<Mac, bool> rdmExpanded,
                                           bool rdmDebug,
                                           std::function<bool(const ArtnetNodeState&)> hasUpdate)
    : _c(container), _nodes(std::move(nodes)), _rdmExpanded(std::move(rdmExpanded)),
      _rdmDebug(rdmDebug), _hasUpdate(std::move(hasUpdate)) {
    _rows.reserve(qsizetype(_nodes->size()) + 4);
    if (bluetoothRadioOff)
        _rows << keyed({{QStringLiteral("kind"), QStringLiteral("banner")},
                        {QStringLiteral("title"), QStringLiteral("Bluetooth Is Off")},
                        {QStringLiteral("text"),
                         QStringLiteral("Turn Bluetooth on from Quick Settings to discover "
                                        "nearby fixtures over BLE.")}});
    _rows << keyed({{QStringLiteral("kind"), QStringLiteral("broadcast")}});
}

// Handles up to count further entries and returns true once all have been seen, which is at once
// for an empty map. The count is of entries and not of rows: entries without a reply and repeated
// MACs use it up without adding a row.
bool DeviceListRowBuilder::step(std::size_t count) {
    const auto& entries = _nodes->entries();
    // The count is cut to the number of entries before it is added, so the largest size_t cannot
    // wrap around. At position 5 of 20 with that count, the sum is 25 and the step ends at 20.
    const std::size_t until = std::min(entries.size(), _next + std::min(count, entries.size()));
    for (; _next < until; ++_next) {
        const auto& [id, node] = entries[_next];
        // An entry without a reply is left for finish(), which lists the Bluetooth ones as
        // unpaired. The set of shown MACs lets the first entry with a reply stand for the device,
        // so the second transport adds no second tile.
        if (node.portReplies.empty() || _shown.count(id.mac)) continue;
        _shown.insert(id.mac);
        // A MAC heard over both transports shows its UDP entry, as the node pages do.
        const ArtnetNodeState* udp = _nodes->find(NodeId{id.mac, TransportType::udp});
        const ArtnetNodeState& best = udp && !udp->portReplies.empty() ? *udp : node;
        _rows << keyed(nodeRow(_c, *_nodes, best, _rdmExpanded, _rdmDebug, _hasUpdate));
    }
    return _next == entries.size();
}

// Call this once, after step has returned true: it moves the rows out and leaves the builder
// without any. The header goes in ahead of the unpaired rows, and only when there is at least one,
// which is why they are gathered in a list of their own first.
QVariantList DeviceListRowBuilder::finish() {
    QVariantList unpaired;
    for (const auto& [id, node] : *_nodes) {
        if (id.transport != TransportType::zazezevuBle || !node.profile->supportsBle() ||
            !node.portReplies.empty())
            continue;
        unpaired << keyed(
            {{QStringLiteral("kind"), QStringLiteral("unpaired")},
             {QStringLiteral("mac"), id.mac.toString()},
             {QStringLiteral("name"), node.bleAdvertisedName.value_or(node.profile->name())},
             {QStringLiteral("family"), node.profile->name()},
             {QStringLiteral("rssi"), node.rssi.value_or(0)},
             {QStringLiteral("pair"), pairButtonRow(_c, id.mac, true)}});
    }
    if (!unpaired.isEmpty())
        _rows << keyed({{QStringLiteral("kind"), QStringLiteral("bleHeader")},
                        {QStringLiteral("title"), QStringLiteral("Nearby BLE Devices")}});
    _rows << unpaired;
    return std::move(_rows);
}

// The same build in a single call, for a caller that has no need of slices; the largest count
// makes the one step cover the whole map.
QVariantList deviceListRows(ProviderContainer& c, bool bluetoothRadioOff,
                            const std::map<Mac, bool>& rdmExpanded, bool rdmDebug,
                            const std::function<bool(const ArtnetNodeState&)>& hasUpdate) {
    DeviceListRowBuilder builder(c, c.read(discoveredNodesProvider)->state(), bluetoothRadioOff,
                                 rdmExpanded, rdmDebug, hasUpdate);
    builder.step(std::numeric_limits<std::size_t>::max());
    return builder.finish();
}

// Connects the page to the real navigator, toasts and firmware transfer. Several of the functions
// keep a plain pointer to the container, so it must outlive the returned services.
DeviceListServices defaultDeviceListServices(ProviderContainer& container) {
    DeviceListServices s;
    s.container = &container;
    s.push = [](const QString& route, const QVariantMap& props) {
        auto* nav = AppNavigator::instance();
        const QUrl url = devicePageUrl(route);
        // A route without a page URL, or a call made while there is no navigator, does nothing.
        if (nav && !url.isEmpty()) nav->push(route, url, RouteKind::swipeable, props);
    };
    s.pop = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.toast = [](const QString& text) { toast(text); };
    s.otaController = [](const ArtnetNodeState& node) {
        return std::shared_ptr<ZazezevuOtaController>(otaControllerForProfile(*node.profile));
    };
    s.legacyUpdateAvailable = [](int major, int minor) {
        return checkForNewDravoFirmwareVerison(major, minor);
    };
    ProviderContainer* c = &container;
    // The node's id and address are copied, since the callbacks run long after the reference has
    // ended. They hold the command notifier weakly: the transfer does not keep it alive, and once
    // it is gone the packets and the closing reboot are simply not sent.
    s.startLegacyUpdate = [c](const ArtnetNodeState& node) {
        auto commands = c->read(nodeCommandProvider);
        const NodeId id = node.nodeId;
        const auto address = node.ipAddress;
        auto reply = node.primaryReply();
        LegacyOtaOptions options = legacyFirmwareOptions();
        options.isLegacy = reply && reply->isLegacyDravo();
        std::weak_ptr<NodeCommandNotifier> weak = commands;
        options.onSuccess = [weak, id, address] {
            if (auto cmd = weak.lock()) sendLegacyReboot(*cmd, id, address);
        };
        LegacySendPacket send = [weak, id](const QByteArray& bytes, const QHostAddress& ip) {
            if (auto cmd = weak.lock()) cmd->sendPacket(bytes, {QStringLiteral("OTA"), ip, id});
        };
        runLegacyOta(address, std::move(send), std::move(options), c->read(otaProgressProvider),
                     c->read(wakelockCoordinatorProvider));
    };
    s.cancelLegacyUpdate = [] { cancelOTA(); };
    s.rebootLegacy = [c](const NodeId& node, const std::optional<QHostAddress>& address) {
        sendLegacyReboot(*c->read(nodeCommandProvider), node, address);
    };
    // Must be called right after the push it belongs to, because the depth at this moment is taken
    // as that page's depth. If the page sits at depth 3, going from 4 back to 3 does not fire and
    // going from 3 to 2 does.
    s.onNextClose = [](std::function<void()> fn) {
        auto* nav = AppNavigator::instance();
        if (!nav) return;
        // Fires when the navigator drops back below the depth of the page just pushed; owned
        // by the navigator, so it goes with it.
        struct CloseWatch : QObject, NavigatorObserver {
            using QObject::QObject;
            int depth = 0;
            std::function<void()> fn;
            void didPush(const RouteInfo&, const RouteInfo*) override {}
            void didPop(const RouteInfo&, const RouteInfo*) override {
                auto* n = static_cast<AppNavigator*>(parent());
                if (!fn || n->depth() >= depth) return;
                // The function is moved out and the observer removed before it runs, so navigation
                // started from inside it cannot fire it again. The deletion is deferred because
                // the watch is still inside its own method here.
                auto run = std::move(fn);
                fn = {};
                n->removeObserver(this);
                deleteLater();
                run();
            }
        };
        auto* w = new CloseWatch(nav);
        w->depth = nav->depth();
        w->fn = std::move(fn);
        nav->addObserver(w);
    };
    return s;
}

LegacyOtaOptions legacyFirmwareOptions() {
    LegacyOtaOptions o;
    o.binPath = QStringLiteral("firmware.bin");
    // Only the image shipped with the application: a file of that name in the user's folder
    // carries no checksum anyone vouched for, and a wrong image bricks the node.
    o.readDocument = [](const QString&) -> std::optional<FirmwareWords> { return std::nullopt; };
    return o;
}

void sendLegacyReboot(NodeCommandNotifier& commands, const NodeId& node,
                      const std::optional<QHostAddress>& address) {
    // The whole 528-byte JSON command, as every other command to the legacy node.
    commands.sendBurst(3, dravoActionCommand(50).packet,
                       {QStringLiteral("Reboot after OTA"), address, node});
}

// Link, retry and radio changes rebuild the list at once, while registry changes go through
// registryChanged, which spaces them out. The Bluetooth providers may give null, in which case
// that source is just not followed.
DeviceListPageState::DeviceListPageState(DeviceListServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    _registry = _s.container->read(discoveredNodesProvider);
    _ota = _s.container->read(otaProgressProvider);
    _itemModel = new KeyedListModel(QStringLiteral("key"), this);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &DeviceListPageState::registryChanged);
    connect(_ota.get(), &OtaProgress::changed, this, [this] {
        emit progressChanged();
        if (_ota->status() != OtaStatus::updating && _flow == QLatin1String("legacy") &&
            _ota->status() == OtaStatus::success && _s.toast)
            _s.toast(QStringLiteral("Firmware has successfully updated. Rebooting %1 now.")
                         .arg(_flowNodeName.isEmpty() ? QStringLiteral("device") : _flowNodeName));
    });
    if (auto states = _s.container->read(bleConnectionStatesProvider))
        connect(states.get(), &BleConnectionStates::changed, this, &DeviceListPageState::rebuild);
    if (auto retries = _s.container->read(blePairingRetriesProvider))
        connect(retries.get(), &BlePairingRetries::changed, this, &DeviceListPageState::rebuild);
    connect(_s.container->read(rdmTransactionLogProvider).get(), &RdmTransactionLog::changed, this,
            [this] {
                // Outside debug mode consoleLines returns nothing, so a new log entry has nothing
                // to update.
                if (_rdmDebugMode) emit consoleChanged();
            });
    if (auto radio = _s.container->read(bleRadioStatusProvider))
        connect(radio.get(), &BleRadioStatusNotifier::changed, this, &DeviceListPageState::rebuild);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) {
                    if (s == Qt::ApplicationActive) resumed();
                });
    // The first rows are built in one go, so the list already has its content when the constructor
    // returns.
    rebuild();
    // Nearby Bluetooth nodes are looked for as soon as the list opens, once its constructor
    // has returned to whoever is building the page.
    QMetaObject::invokeMethod(this, &DeviceListPageState::requestBleScan, Qt::QueuedConnection);
}

// Leaving the page cancels the transfer it runs, as its Cancel does. The shared progress then
// reads failed, not running on for a transfer nobody follows (which would keep every later
// update from starting).
DeviceListPageState::~DeviceListPageState() {
    // _flow is empty unless this page started the update, so a transfer started elsewhere on the
    // same shared progress is left running.
    if (updateRunning() && !_flow.isEmpty()) cancelUpdate();
    cancelScheduledRefresh();
}

// A refresh still waiting for its second half has stopped the engine: it is started again
// now, or every node would stay without output until the next refresh.
void DeviceListPageState::cancelScheduledRefresh() {
    // An active timer is the sign that refresh() stopped the engine and finishRefresh has not yet
    // run. Without it there is nothing to undo, and the engine is left as it is.
    if (!_refreshTimer.active()) return;
    _refreshTimer.cancel();
    _keptBle.clear();
    auto engine = _s.container->read(artnetEngineProvider);
    if (engine && !engine->isConnected()) engine->restart(false, true);
}

void DeviceListPageState::requestBleScan() {
    if (auto discovery = _s.container->read(bleDiscoveryProvider)) discovery->requestScan();
}

// Coming back to the foreground ends a refresh that was still waiting, looks for Bluetooth nodes
// again and redraws. Whether a refresh was waiting has to be read first, because the cancel clears
// the very timer that tells it.
void DeviceListPageState::resumed() {
    const bool wasRefreshing = _refreshTimer.active();
    cancelScheduledRefresh();
    if (wasRefreshing) emit refreshingChanged();
    requestBleScan();
    rebuild();
}

bool DeviceListPageState::updateRunning() const {
    return _ota->status() == OtaStatus::updating;
}

// Takes a flood of registry changes and turns it into few rebuilds. During a build the change is
// only noted, and while a rebuild is waiting it is dropped, since that rebuild will read the
// newest map anyway. Otherwise it waits out the rest of the spacing: a change that comes a third
// of the spacing after the last rebuild waits the other two thirds. Before the first rebuild the
// elapsed time counts as the maximum, so it starts at once.
void DeviceListPageState::registryChanged() {
    if (_building) {
        _changedWhileBuilding = true;
        return;
    }
    if (_rebuildTimer.active()) return;
    const WallTime now = clock().now();
    const auto since = _lastRebuild ? now - *_lastRebuild : Micros::max();
    if (since >= kRebuildSpacing) {
        rebuildInSlices();
        return;
    }
    _rebuildTimer = clock().singleShot(std::chrono::duration_cast<Micros>(kRebuildSpacing - since),
                                       [this] { rebuildInSlices(); });
}

QObject* DeviceListPageState::itemModel() const {
    return _itemModel;
}

// Builds and shows everything before returning, and replaces a sliced build that is under way. For
// changes the user should see immediately.
void DeviceListPageState::rebuild() {
    startRebuild();
    stepRebuild(std::numeric_limits<std::size_t>::max());
}

// The first slice runs now, so a small list is finished within this call and nothing is queued.
void DeviceListPageState::rebuildInSlices() {
    startRebuild();
    if (stepRebuild(kRebuildSlice)) return;
    continueRebuild(_buildGeneration);
}

// The next slice goes on the next turn of the loop, after the events and the frame that
// wait: a count of turns, not a time, so it runs on no timer.
void DeviceListPageState::continueRebuild(std::uint64_t generation) {
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            // A queued slice may arrive after its build was finished or replaced. Without the
            // generation test the old chain would go on stepping the new builder beside the chain
            // that belongs to it.
            if (!_building || generation != _buildGeneration) return;
            if (!stepRebuild(kRebuildSlice)) continueRebuild(generation);
        },
        Qt::QueuedConnection);
}

// A rebuild started now replaces one under way: it reads the newer map.
void DeviceListPageState::startRebuild() {
    // This build covers what a waiting rebuild would have shown, so the timer is dropped. The
    // spacing is measured from the start of a build and not from its end. The two flags are
    // cleared here because they gather over all slices of one build.
    _rebuildTimer.cancel();
    _lastRebuild = clock().now();
    ++_buildGeneration;
    _changedWhileBuilding = false;
    _buildingPending = false;
    auto radio = _s.container->read(bleRadioStatusProvider);
    _building = std::make_shared<DeviceListRowBuilder>(
        *_s.container, _registry->state(), radio && radio->radioOff(), _rdmExpanded, _rdmDebugMode,
        [this](const ArtnetNodeState& n) { return hasCachedFirmwareUpdate(n); });
}

// Returns true when the caller has nothing more to do, which means either that the list was
// finished and shown or that another build has taken over.
bool DeviceListPageState::stepRebuild(std::size_t count) {
    // Held here: what a step reads could start a rebuild of its own, which replaces this one.
    const std::shared_ptr<DeviceListRowBuilder> held = _building;
    DeviceListRowBuilder& b = *held;
    const auto& entries = b.nodes().entries();
    // Entry position and row count before the step mark what this step adds, so later slices do
    // not go over earlier rows again. The rows made by the builder's constructor fall before the
    // mark and need nothing added.
    const std::size_t from = b.position();
    const qsizetype firstRow = b.rows().size();
    const bool done = b.step(count);
    // If reading a provider set off a rebuild, this builder is out of date and its rows are
    // dropped. Returning true ends the chain of slices that was driving it.
    if (_building != held) return true;
    // Each node with RDM is followed through its controller, so new devices show at once.
    for (std::size_t i = from; i < b.position(); ++i) {
        const auto& [id, node] = entries[i];
        auto reply = node.primaryReply();
        if (!reply || !node.profile->supportsRDM(*reply) || _rdmWatches.count(id.mac)) continue;
        auto controller = _s.container->read(rdmControllerProvider(node.nodeId));
        // The holder is the context object of the connection, so taking it out of _rdmWatches
        // destroys it and with it the connection. No explicit disconnect is needed when a node
        // goes.
        auto holder = std::make_shared<QObject>();
        connect(controller.get(), &RdmController::changed, holder.get(), [this] { rebuild(); });
        _rdmWatches[id.mac] = holder;
    }
    QVariantList& rows = b.rows();
    for (qsizetype r = firstRow; r < rows.size(); ++r) {
        QVariant& v = rows[r];
        // toMap and toList give copies, so each level that is changed here has to be written back:
        // the device into its list, the list into the row and the row into the variant. Leave one
        // of these out and the change is lost.
        QVariantMap row = v.toMap();
        // Only a node with RDM shows its scan and its devices; the other rows stay shared.
        if (row.value(QStringLiteral("kind")) != QLatin1String("node") ||
            !row.value(QStringLiteral("rdm")).toBool())
            continue;
        const Mac mac = Mac::fromString(row.value(QStringLiteral("mac")).toString());
        auto scanning = _rdmScanning.find(mac);
        row[QStringLiteral("rdmScanning")] = scanning != _rdmScanning.end() && scanning->second;
        QVariantList devices = row.value(QStringLiteral("rdmDevices")).toList();
        for (QVariant& d : devices) {
            QVariantMap dm = d.toMap();
            dm[QStringLiteral("identifyOn")] =
                identifyOn(RDMUid(dm.value(QStringLiteral("uid")).toLongLong()));
            // Gathered over all devices and slices; finishRebuild uses the result to run or stop
            // the ticker of the pending indicators.
            _buildingPending = _buildingPending || dm.value(QStringLiteral("pending")).toBool();
            d = dm;
        }
        row[QStringLiteral("rdmDevices")] = devices;
        // The entries hold their own copies of the device maps, and they are what items() lays out
        // as rows, so the identify flag has to be set here as well. Headings have no UID and are
        // passed over.
        QVariantList entries = row.value(QStringLiteral("rdmEntries")).toList();
        for (QVariant& e : entries) {
            QVariantMap em = e.toMap();
            if (em.value(QStringLiteral("kind")) != QLatin1String("device")) continue;
            em[QStringLiteral("identifyOn")] =
                identifyOn(RDMUid(em.value(QStringLiteral("uid")).toLongLong()));
            e = em;
        }
        row[QStringLiteral("rdmEntries")] = entries;
        v = row;
    }
    if (!done) return false;
    finishRebuild();
    return true;
}

void DeviceListPageState::finishRebuild() {
    // Moving the builder out leaves _building null, which is how the rest of the class knows that
    // no build is under way. It must happen before registryChanged is called below, or that call
    // would only note the change and start nothing.
    const std::shared_ptr<DeviceListRowBuilder> built = std::move(_building);
    const bool changedMeanwhile = _changedWhileBuilding;
    _changedWhileBuilding = false;
    // A node that has gone is followed no longer: a rig that aged out leaves no watch behind.
    // Its controller stays when a scan found devices behind it: a node that blinks off and
    // answers again shows them at once, as they were. A controller that found nothing goes
    // once nothing else holds it (a node page that shows it keeps it), with its slot in the
    // family, so that a flood of made-up nodes leaves none behind; such a node that answers
    // again starts with a controller of its own.
    if (!_rdmWatches.empty()) {
        std::set<Mac> present;
        for (const auto& [id, node] : built->nodes())
            present.insert(id.mac);
        std::erase_if(_rdmWatches, [&](const auto& w) {
            if (present.count(w.first)) return false;
            // A watch records just the MAC, so the controllers of both transports are looked at.
            // The family forgets its slot only when the container has really let the controller
            // go; one that is still in use keeps both.
            for (const TransportType t : {TransportType::udp, TransportType::zazezevuBle}) {
                const NodeId id{w.first, t};
                const auto* p = rdmControllerProvider.find(id);
                if (!p) continue;
                if (const auto c = _s.container->peek(*p); c && foundDevices(*c)) continue;
                if (_s.container->disposeIfUnused(*p)) rdmControllerProvider.forget(id);
            }
            return true;
        });
    }
    QVariantList rows = built->finish();
    followPending(_buildingPending);
    showRows(std::move(rows));
    // What came while the slices ran on an older map is shown by the next rebuild.
    if (changedMeanwhile) registryChanged();
}

void DeviceListPageState::showRows(QVariantList rows) {
    // A round in which nothing changed changes nothing on screen.
    if (rows == _rows) return;
    const qsizetype before = _rows.size();
    // _rows has to be replaced before items() is called, because items() lays out the model's rows
    // from it.
    _rows = std::move(rows);
    _itemModel->set(items());
    emit rowsChanged();
    // A rig that aged out (or a refresh) took many tiles at once: the script memory their
    // bindings made is collected once the tiles are gone, and what that frees goes back with
    // the trim after it (scriptCollected).
    if (before - _rows.size() >= kManyRowsGone)
        _collectTimer = clock().singleShot(kCollectDelay, [this] { emit manyRowsGone(); });
}

void DeviceListPageState::scriptCollected() {
    giveBackFreedMemorySoon();
    emit scriptMemoryCollected();
}

// Lays out each expanded node's entries as rows of their own beneath it. With two entries the node
// gets gap 0, the first entry gap 0 and the last one 8, so the group reads as one block. An
// entry's key is the node's key followed by its index, and its own kind moves to "entryKind"
// because "kind" now says "rdmEntry".
QVariantList DeviceListPageState::items() const {
    QVariantList out;
    out.reserve(_rows.size());
    for (const QVariant& v : _rows) {
        const QVariantMap shown = v.toMap();
        const QVariantList entries = shown.value(QStringLiteral("rdm")).toBool() &&
                                             shown.value(QStringLiteral("rdmExpanded")).toBool()
                                         ? shown.value(QStringLiteral("rdmEntries")).toList()
                                         : QVariantList();
        // The row carries its key and gap (see keyed()): shared as it is, unless RDM rows
        // follow it without a gap.
        if (entries.isEmpty()) {
            out << v;
            continue;
        }
        QVariantMap row = shown;
        row[QStringLiteral("gapAfter")] = 0;
        const QString key = row.value(QStringLiteral("key")).toString();
        out << row;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QVariantMap e = entries[i].toMap();
            e[QStringLiteral("entryKind")] = e.value(QStringLiteral("kind"));
            e[QStringLiteral("kind")] = QStringLiteral("rdmEntry");
            e[QStringLiteral("mac")] = row.value(QStringLiteral("mac"));
            e[QStringLiteral("entryIndex")] = int(i);
            e[QStringLiteral("gapAfter")] = i + 1 == entries.size() ? 8 : 0;
            e[QStringLiteral("key")] = key + QLatin1Char(':') + QString::number(i);
            out << e;
        }
    }
    return out;
}

// A UID with no acknowledged identify on record counts as off.
bool DeviceListPageState::identifyOn(const RDMUid& uid) const {
    auto it = _identifyOn.find(uid.value());
    return it != _identifyOn.end() && it->second;
}

// The first half of a refresh. The devices are cleared while the registry still lists the nodes,
// since afterwards there would be no ids left to reach their controllers by. Pending requests are
// cancelled before the engine stops. The engine stays stopped until finishRefresh or
// cancelScheduledRefresh starts it again, so each way out of here must lead to one of the two.
void DeviceListPageState::refresh() {
    auto& c = *_s.container;
    for (const auto& [id, _] : *_registry->state())
        if (auto controller = c.read(rdmControllerProvider(id))) controller->clearDevices();
    auto engine = c.read(artnetEngineProvider);
    engine->requestManager().cancelAll();
    _keptBle = _registry->removeAllExceptConnectedBle();
    engine->stop();
    rebuild(); // the user's own refresh shows the emptied list at once
    _refreshTimer = clock().singleShot(kRefreshDelay, [this] { finishRefresh(); });
    emit refreshingChanged();
}

// The second half: the engine starts again and Bluetooth is scanned. The nodes whose links were
// kept get a poll written over those links, so that they answer and return to the list. The timer
// is cancelled first so that it reads inactive by the time refreshingChanged goes out.
void DeviceListPageState::finishRefresh() {
    _refreshTimer.cancel();
    auto& c = *_s.container;
    c.read(artnetEngineProvider)->restart(false, true);
    auto discovery = c.read(bleDiscoveryProvider);
    if (discovery) {
        discovery->requestScan();
        if (auto manager = discovery->connectionManager()) {
            const QByteArray poll = ArtnetPollPacket().udpPacket();
            for (const Mac& mac : _keptBle)
                manager->writeArtnetRequest(mac, poll);
        }
    }
    _keptBle.clear();
    emit refreshingChanged();
}

void DeviceListPageState::back() {
    if (_s.pop) _s.pop();
}

void DeviceListPageState::openNode(const QString& mac) {
    if (_s.push) _s.push(QStringLiteral("device-configuration"), {{QStringLiteral("mac"), mac}});
}

void DeviceListPageState::openBroadcast() {
    openNode(Mac::broadcast.toString());
}

void DeviceListPageState::openRouting() {
    if (_s.push) _s.push(QStringLiteral("universe-routing"), {});
}

void DeviceListPageState::toggleDebugMode() {
    _rdmDebugMode = !_rdmDebugMode;
    rebuild();
    emit rowsChanged(); // the mode itself, whether or not a row changed
    emit consoleChanged();
}

QVariantList DeviceListPageState::consoleLines() const {
    QVariantList out;
    if (!_rdmDebugMode) return out;
    auto log = _s.container->read(rdmTransactionLogProvider);
    for (const RdmLogEntry& e : *log->state())
        out << QVariantMap{
            {QStringLiteral("text"), rdmConsoleTimestamp(e.time) + QStringLiteral("  ") + e.text},
            {QStringLiteral("kind"), e.kind == RdmLogKind::ok     ? QStringLiteral("ok")
                                     : e.kind == RdmLogKind::fail ? QStringLiteral("fail")
                                                                  : QStringLiteral("info")}};
    return out;
}

void DeviceListPageState::clearConsole() {
    _s.container->read(rdmTransactionLogProvider)->clear();
}

// Gives the filled part from 0 up to 1, or -1 when there is no part to show. Since 1000 with a
// delay of 3000, the time 2500 gives 0.5 and 4000 gives -1, as the promised time has run out. A
// delay of 0 or less is caught before the division, and a time before the start gives 0.
double DeviceListPageState::pendingProgress(double sinceMs, double delayMs, double nowMs) const {
    if (delayMs <= 0) return -1;
    const double p = std::clamp((nowMs - sinceMs) / delayMs, 0.0, 1.0);
    return p >= 1.0 ? -1 : p;
}

// One ticker for every pending indicator on the page, running only while one shows; the
// rows themselves are rebuilt by the controller's changes, so a promise answered, replaced
// or older than 30 s leaves at the next of them.
void DeviceListPageState::followPending(bool anyPending) {
    auto stamp = [this] {
        _nowMs = double(
            std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
                .count());
        emit nowChanged();
    };
    if (!anyPending) {
        _pendingTicker.cancel();
        return;
    }
    // The time is stamped at once so that a new indicator does not wait for the first tick. A
    // ticker already running is left alone: started afresh by every rebuild, it might not tick at
    // all while rebuilds come faster than every 200 ms.
    stamp();
    if (!_pendingTicker.active())
        _pendingTicker = clock().periodic(std::chrono::milliseconds(200), stamp);
}

// There is one dialog at a time, so this replaces whatever is open, its action included.
void DeviceListPageState::ask(const QString& title, const QString& body, const QString& action,
                              const QString& color, std::function<void()> onAccept) {
    _dialog = {{QStringLiteral("title"), title},
               {QStringLiteral("body"), body},
               {QStringLiteral("action"), action},
               {QStringLiteral("close"), QStringLiteral("Cancel")},
               {QStringLiteral("color"), color}};
    _dialogAction = std::move(onAccept);
    emit dialogChanged();
}

void DeviceListPageState::acceptDialog() {
    // The action is taken out and the dialog closed before the action runs. An action that opens a
    // dialog of its own would otherwise have it wiped by the clearing.
    auto action = std::move(_dialogAction);
    _dialogAction = {};
    _dialog.clear();
    emit dialogChanged();
    if (action) action();
}

void DeviceListPageState::dismissDialog() {
    _dialogAction = {};
    _dialog.clear();
    emit dialogChanged();
}

// Finds the entry the actions work on: the network one first, then the Bluetooth one, each only if
// it has a reply. Callers may therefore use primaryReply of the result without a test. It returns
// a copy, which stays usable after the registry moves to another map; text that is no MAC gives
// nothing.
std::optional<ArtnetNodeState> DeviceListPageState::nodeOf(const QString& mac) const {
    auto m = Mac::tryParse(mac);
    if (!m) return std::nullopt;
    const auto map = _registry->state();
    if (auto* n = map->find(NodeId{*m, TransportType::udp}); n && n->primaryReply()) return *n;
    if (auto* n = map->find(NodeId{*m, TransportType::zazezevuBle}); n && n->primaryReply())
        return *n;
    return std::nullopt;
}

void DeviceListPageState::blePair(const QString& mac) {
    auto m = Mac::tryParse(mac);
    auto discovery = _s.container->read(bleDiscoveryProvider);
    if (!m || !discovery) return;
    // The button tapped is the node's tile once the MAC has answered a poll, else its
    // unpaired row; each has its own reading of the retry count.
    const bool unpairedRow = !nodeOf(mac).has_value();
    auto states = _s.container->read(bleConnectionStatesProvider);
    auto retries = _s.container->read(blePairingRetriesProvider);
    // The same function that drew the button decides what the tap does, so label and action follow
    // one rule.
    const auto button = DeviceListPageDefines::blePairButton(
        states ? states->of(*m) : BleAdapterConnectionState::disconnected,
        retries ? retries->count(*m) : 0, unpairedRow);
    if (button.disconnects)
        discovery->manualDisconnect(*m);
    else
        discovery->manualConnect(*m);
}

void DeviceListPageState::bleCommand(const QString& mac, const QString& command) {
    auto m = Mac::tryParse(mac);
    auto commands = _s.container->read(bleCommandProvider);
    if (!m || !commands) return;
    const Mac target = *m;
    std::weak_ptr<BleCommand> weak = commands;
    // For a reboot this runs only when the dialog is accepted, which can be much later, so the
    // command object is held weakly and looked up again then. An unknown command name sends
    // nothing and shows no toast.
    auto run = [this, weak, target, command] {
        auto cmd = weak.lock();
        if (!cmd) return;
        QFuture<bool> f;
        QString done;
        if (command == QLatin1String("blackout")) {
            f = cmd->sendBlackout(target);
            done = QStringLiteral("Blackout sent");
        } else if (command == QLatin1String("whiteout")) {
            f = cmd->sendWhiteout(target);
            done = QStringLiteral("White Out sent");
        } else if (command == QLatin1String("reboot")) {
            f = cmd->sendReboot(target);
            done = QStringLiteral("Reboot sent");
        } else {
            return;
        }
        _guard.on(f).then([this, done](bool ok) {
            // The command goes out only over a connected link: false means it had none.
            if (_s.toast) _s.toast(ok ? done : QStringLiteral("Device not connected"));
        });
    };
    // A reboot drops the link for a while, so it is asked first; blackout and white out go
    // at once.
    if (command == QLatin1String("reboot"))
        ask(QStringLiteral("Reboot Device?"),
            QStringLiteral("This will reboot the BLE device. It will disconnect briefly and "
                           "reconnect automatically."),
            QStringLiteral("REBOOT"), kOrange, run);
    else
        run();
}

// Decides the update mark on a tile from versions already known, without asking the network,
// because it runs for each node row at every rebuild. A node without an update controller can get
// the mark only through the legacy check.
bool DeviceListPageState::hasCachedFirmwareUpdate(const ArtnetNodeState& node) const {
    auto reply = node.primaryReply();
    if (!reply || !node.profile->supportsOta()) return false;
    const FirmwareVersion running{reply->versionInfoH(), reply->versionInfoL()};
    auto controller = _s.otaController ? _s.otaController(node) : nullptr;
    if (!controller)
        return isLegacyFamily(node) && _s.legacyUpdateAvailable &&
               _s.legacyUpdateAvailable(running.major, running.minor);
    // Over Bluetooth a node must already run the profile's minimum version. With a minimum of 2.0,
    // a node on 1.9 shows no update even when 2.3 is known, while the same node over the network
    // does.
    if (node.nodeId.transport == TransportType::zazezevuBle)
        if (auto min = node.profile->minBleOtaVersion(); min && running < *min) return false;
    return running < controller->latestKnownVersion();
}

// There are two ways through. A legacy node is compared at once and the result is shown; any other
// node first gets a loading dialog, which the controller's answer replaces. Both offer the update
// even when the node is up to date, under a button that says it is forced.
void DeviceListPageState::checkUpdate(const QString& mac) {
    auto node = nodeOf(mac);
    if (!node || updateRunning()) return;
    auto reply = node->primaryReply();
    const int major = reply->versionInfoH();
    const int minor = reply->versionInfoL();
    auto controller = _s.otaController ? _s.otaController(*node) : nullptr;
    const Mac m = node->nodeId.mac;
    // The legacy image is the legacy node's only: no other family is ever offered it.
    if (!controller && !isLegacyFamily(*node)) return;
    if (!controller) {
        const bool newer = _s.legacyUpdateAvailable && _s.legacyUpdateAvailable(major, minor);
        QString body;
        if (newer) {
            body = QStringLiteral("Your device is currently %1.%2. A new version of your Dravo's "
                                  "firmware is available.")
                       .arg(major)
                       .arg(minor);
            if (reply->isLegacyDravo())
                body += QStringLiteral(
                    "\n\nWARNING: We have detected that your Dravo is a first generation model. "
                    "Updating this device the newest version of the firmware is not advised!");
        } else {
            body = QStringLiteral("Your device is up to date! The current version is %1.%2 "
                                  "\n\nNo updating required.")
                       .arg(major)
                       .arg(minor);
        }
        ask(newer ? QStringLiteral("Update Available!") : QStringLiteral("Up to date!"), body,
            newer ? QStringLiteral("UPDATE") : QStringLiteral("FORCE"), kOrange,
            [this, m] { startLegacyUpdate(m); });
        return;
    }
    const QString family = node->profile->name();
    _dialog = {
        {QStringLiteral("title"), QStringLiteral("Checking for update...")},
        {QStringLiteral("body"), QStringLiteral("Make sure you have a valid internet connection.")},
        {QStringLiteral("loading"), true},
        {QStringLiteral("color"), kOrange}};
    _dialogAction = {};
    emit dialogChanged();
    // Kept for startBleUpdate, which runs the transfer with this very controller once the dialog
    // is accepted.
    _otaController = controller;
    // The dialog's action carries the id and not the node, because the node may change or leave
    // while the question is open; startBleUpdate looks it up anew.
    const NodeId id = node->nodeId;
    _guard.on(controller->checkForNewFirmwareVersion(major, minor))
        .then([this, controller, family, major, minor, id](bool newer) {
            const QString latest = controller->latestKnownVersion().toString();
            _dialog.clear();
            if (newer)
                ask(QStringLiteral("Update Available!"),
                    QStringLiteral("Your %1 is currently v%2.%3. A new firmware version is "
                                   "available: v%4.")
                        .arg(family)
                        .arg(major)
                        .arg(minor)
                        .arg(latest),
                    QStringLiteral("UPDATE"), kOrange, [this, id] { startBleUpdate(id); });
            else
                ask(QStringLiteral("Up to date!"),
                    QStringLiteral("Your %1 is up to date at v%2.%3.\n\nNo update required.")
                        .arg(family)
                        .arg(major)
                        .arg(minor),
                    QStringLiteral("FORCE UPDATE"), kOrange, [this, id] { startBleUpdate(id); });
        });
}

// Serves every update that runs through a controller, over the network as well: _flow says "ble"
// in both cases, and _flowOverBle tells the transport apart. The checks are made again here
// because the node may have gone, or another update may have started, while the dialog was open.
void DeviceListPageState::startBleUpdate(const NodeId& id) {
    if (!_otaController || !_registry->node(id) || updateRunning()) return;
    _flow = QStringLiteral("ble");
    _flowFamily = _registry->node(id)->profile->name();
    _flowOverBle = id.transport == TransportType::zazezevuBle;
    auto controller = _otaController;
    // The controller stays alive with the transfer, not with the page.
    startNodeFirmwareUpdate(*_s.container, *controller, id).then([controller](bool) {});
    emit progressChanged();
}

void DeviceListPageState::startLegacyUpdate(const Mac& mac) {
    auto node = nodeOf(mac.toString());
    if (!node || updateRunning() || !_s.startLegacyUpdate) return;
    _flow = QStringLiteral("legacy");
    _flowFamily = node->profile->name();
    _flowNodeName = node->primaryReply() ? node->primaryReply()->shortName() : QString();
    _flowOverBle = false;
    // Id and address are kept for the second reboot in finishUpdate, by which time the node may no
    // longer be in the registry.
    _flowNode = node->nodeId;
    _flowAddress = node->ipAddress;
    _s.startLegacyUpdate(*node);
    emit progressChanged();
}

void DeviceListPageState::cancelUpdate() {
    if (_flow == QLatin1String("ble") && _otaController) {
        _otaController->cancel();
        _ota->fail();
    } else if (_flow == QLatin1String("legacy")) {
        if (_s.cancelLegacyUpdate) _s.cancelLegacyUpdate();
        // The transfer's own stop reports its end, which lets the shared progress and the
        // wake lock go; a progress nobody is transferring for is failed here.
        if (_ota->status() == OtaStatus::updating) _ota->fail();
    }
    // An empty _flow is what hides the progress panel, so it is cleared last, after both branches
    // have used it.
    _flow.clear();
    emit progressChanged();
}

void DeviceListPageState::finishUpdate() {
    if (_flow != QLatin1String("legacy") || _ota->status() != OtaStatus::success) return;
    // The first reboot went out with the last block; a node that missed it (it was still
    // writing its flash) gets it again from here.
    if (_s.rebootLegacy && _flowNode) _s.rebootLegacy(*_flowNode, _flowAddress);
    _flow.clear();
    emit progressChanged();
}

void DeviceListPageState::closeProgress() {
    // A running update is not closed away; cancelUpdate is the way to stop it.
    if (updateRunning()) return;
    if (_flow == QLatin1String("ble")) _ota->reset();
    _flow.clear();
    emit progressChanged();
}

// The buttons are present as keys: "finish" or "close" after success, "close" after a failure,
// "cancel" while updating, and none while idle. A fraction of 0.4237 is shown as "42.4%".
QVariantMap DeviceListPageState::progress() const {
    QVariantMap p{{QStringLiteral("visible"), !_flow.isEmpty()},
                  {QStringLiteral("fraction"), _ota->progress()},
                  {QStringLiteral("status"), _ota->statusValue()}};
    const QString percent = QString::number(_ota->progress() * 100, 'f', 1) + QLatin1Char('%');
    switch (_ota->status()) {
    case OtaStatus::success:
        p[QStringLiteral("title")] = QStringLiteral("Complete!");
        p[QStringLiteral("text")] = QStringLiteral("Flashing complete!");
        if (_flow == QLatin1String("legacy"))
            p[QStringLiteral("finish")] = true;
        else
            p[QStringLiteral("close")] = true;
        break;
    case OtaStatus::failed:
        p[QStringLiteral("title")] = QStringLiteral("Update Failed");
        // Both texts go in through one arg call, which fills the places in a single pass, so a
        // percent sign within the family name is not taken for a place to fill.
        p[QStringLiteral("text")] =
            _flow == QLatin1String("legacy")
                ? QStringLiteral("Failed - Reboot Dravo, and try again")
                : QStringLiteral("Something went wrong. Please try again.\nMake sure the %1 has "
                                 "a strong %2 connection and try again.")
                      .arg(_flowFamily,
                           _flowOverBle ? QStringLiteral("Bluetooth") : QStringLiteral("network"));
        p[QStringLiteral("close")] = true;
        break;
    case OtaStatus::updating:
        p[QStringLiteral("title")] = _flow == QLatin1String("legacy")
                                         ? QStringLiteral("Flashing...")
                                         : QStringLiteral("Updating...");
        p[QStringLiteral("text")] = percent;
        p[QStringLiteral("cancel")] = true;
        break;
    case OtaStatus::idle:
        p[QStringLiteral("title")] = QStringLiteral("Updating...");
        p[QStringLiteral("text")] = percent;
        break;
    }
    return p;
}

void DeviceListPageState::setRdmExpanded(const QString& mac, bool expanded) {
    if (auto m = Mac::tryParse(mac)) _rdmExpanded[*m] = expanded;
    rebuild();
}

void DeviceListPageState::scanRdm(const QString& mac) {
    auto node = nodeOf(mac);
    if (!node) return;
    const Mac m = node->nodeId.mac;
    // One scan at a time for each MAC: a second tap during a scan does nothing. The flag is set
    // before the rebuild because stepRebuild copies it into the row, and it is cleared the same
    // way when the scan ends.
    if (_rdmScanning[m]) return;
    auto controller = _s.container->read(rdmControllerProvider(node->nodeId));
    _rdmScanning[m] = true;
    rebuild();
    _guard.on(controller->discoverAll().future()).then([this, m] {
        _rdmScanning[m] = false;
        rebuild();
    });
}

// Asks for the opposite of the last acknowledged state and sends it as a single byte, 1 or 0. The
// stored state does not change until the acknowledgement arrives, so a refusal or a missing reply
// leaves the row as it was and shows the toast.
void DeviceListPageState::identify(const QString& mac, const QString& uidText) {
    auto node = nodeOf(mac);
    bool ok = false;
    const qint64 value = uidText.toLongLong(&ok);
    if (!node || !ok) return;
    const RDMUid u(value);
    const bool target = !identifyOn(u);
    auto controller = _s.container->read(rdmControllerProvider(node->nodeId));
    _guard
        .on(controller->set(u, rdm_pid::IDENTIFY_DEVICE, QByteArray(1, char(target ? 1 : 0)), false)
                .future())
        .then([this, u, target](std::optional<RDMPacket> reply) {
            // Only the device's acknowledgement says its lamp really changed.
            const bool acked = reply && reply->portIdResponseType() == int(rdm::ResponseType::ack);
            if (acked) {
                _identifyOn[u.value()] = target;
                rebuild();
            } else if (_s.toast) {
                _s.toast(QStringLiteral("Identify was not acknowledged"));
            }
        });
}

// The transport of the entry found by nodeOf goes along with the MAC, so that the page opened can
// tell which of two entries with the same MAC is meant. UID text that is no number opens nothing.
void DeviceListPageState::openRdmDevice(const QString& mac, const QString& uid,
                                        const QString& label) {
    auto node = nodeOf(mac);
    bool ok = false;
    const qint64 value = uid.toLongLong(&ok);
    if (!node || !_s.push || !ok) return;
    const NodeId id = node->nodeId;
    _s.push(QStringLiteral("device-configuration"),
            {{QStringLiteral("mac"), id.mac.toString()},
             {QStringLiteral("transport"), int(id.transport)},
             {QStringLiteral("uid"), uid},
             {QStringLiteral("label"), label}});
    // A label, address or footprint changed on the device page shows in the row: its summary
    // is read again once the page closes, while this list is still open.
    if (_s.onNextClose)
        _s.onNextClose([self = QPointer<DeviceListPageState>(this), id, value] {
            if (!self) return;
            if (auto controller = self->_s.container->read(rdmControllerProvider(id)))
                controller->refreshSummary(RDMUid(value));
        });
}

// Here the UID is passed on as text without being parsed, so unlike openRdmDevice this does not
// turn away text that is no number.
void DeviceListPageState::openRdmTools(const QString& mac, const QString& uid,
                                       const QString& label) {
    auto node = nodeOf(mac);
    if (!node || !_s.push) return;
    _s.push(QStringLiteral("rdm-tools"),
            {{QStringLiteral("mac"), node->nodeId.mac.toString()},
             {QStringLiteral("transport"), int(node->nodeId.transport)},
             {QStringLiteral("uid"), uid},
             {QStringLiteral("label"), label}});
}

} // namespace kl
