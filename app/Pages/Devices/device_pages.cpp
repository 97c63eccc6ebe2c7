/*
 * Backs the node configuration page and the universe routing page with QObject states that QML
 * reads through properties. Both read their providers from the container in DevicePageServices and
 * recompute when a notifier reports a change. The configuration page looks its node up by MAC each
 * time instead of storing it, and the title of its current tab decides badge, battery and hosted
 * cards. Both leave through the injected pop, so neither state touches the navigator itself.
 */
#include "Pages/Devices/device_pages.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/text_helpers.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Pages/Devices/Node_Cards/node_card_dialogs.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/node_queries.h"
#include "Providers/network/ota_progress.h"

#include <QFile>
#include <map>
#include <variant>

namespace kl {

// The path is needed in two forms: "universe-routing" is checked as
// ":/Pages/Devices/UniverseRoutingRoute.qml", which QFile understands, and returned with "qrc" in
// front, which makes it a URL for QML. A listed file that is absent from the resources also gives
// an empty URL.
QUrl devicePageUrl(const QString& route) {
    static const std::map<QString, QString> files{
        {QStringLiteral("configuration"), QStringLiteral("Pages/Devices/DeviceListRoute.qml")},
        {QStringLiteral("device-configuration"),
         QStringLiteral("Pages/Devices/DeviceConfigRoute.qml")},
        {QStringLiteral("universe-routing"),
         QStringLiteral("Pages/Devices/UniverseRoutingRoute.qml")},
        {QStringLiteral("rdm-tools"), QStringLiteral("Pages/Devices/RdmToolsRoute.qml")},
    };
    auto it = files.find(route);
    if (it == files.end()) return {};
    const QString path = QStringLiteral(":/") + it->second;
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}

// Stores only a pointer to the container, which must outlive the pages using it. The navigator is
// looked up at each call, so pop and push do nothing while there is none; push also ignores a
// route without a URL.
DevicePageServices defaultDevicePageServices(ProviderContainer& container) {
    DevicePageServices s;
    s.container = &container;
    s.pop = [] {
        if (auto* nav = AppNavigator::instance()) nav->pop();
    };
    s.push = [](const QString& route, const QVariantMap& props) {
        auto* nav = AppNavigator::instance();
        const QUrl url = devicePageUrl(route);
        if (nav && !url.isEmpty()) nav->push(route, url, RouteKind::swipeable, props);
    };
    return s;
}

// The order matters: node() needs _registry, and rebuildHostedCards() needs _tab and _dialogs.
// initialTab is clamped to the tabs of this kind of page, so 7 becomes 3 for a single node and 1
// for broadcast.
DeviceConfigPageState::DeviceConfigPageState(Mac mac, int initialTab, DevicePageServices services,
                                             QObject* parent)
    : QObject(parent), _mac(std::move(mac)), _s(std::move(services)) {
    _registry = _s.container->read(discoveredNodesProvider);
    _ota = _s.container->read(otaProgressProvider);
    _tab = std::clamp(initialTab, 0, int(tabs().size()) - 1);
    _present = node() != nullptr;
    _dialogs = new NodeCardDialogs(this);
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &DeviceConfigPageState::onRegistry);
    rebuildHostedCards();
    if (!broadcast() && _tab == 0) pollNetworkConfig();
}

DeviceConfigPageState::~DeviceConfigPageState() = default;

// These strings are also keys: badge(), battery() and rebuildHostedCards() compare title() with
// them, so a renamed tab must be renamed there too.
QStringList DeviceConfigPageState::tabs() const {
    if (broadcast()) return {QStringLiteral("Tools"), QStringLiteral("Miniconsole")};
    return {QStringLiteral("Network"), QStringLiteral("Protocols"), QStringLiteral("Tools"),
            QStringLiteral("Miniconsole")};
}

QString DeviceConfigPageState::title() const {
    return tabs().value(_tab);
}

// The UDP entry wins when the node is known over both transports; the BLE entry is the fallback.
// The pointer leads into the registry's state, so callers ask again instead of keeping it.
const ArtnetNodeState* DeviceConfigPageState::node() const {
    if (broadcast()) return nullptr;
    const auto map = _registry->state();
    if (auto* n = map->find(NodeId{_mac, TransportType::udp})) return n;
    return map->find(NodeId{_mac, TransportType::zazezevuBle});
}

bool DeviceConfigPageState::disconnected() const {
    return !broadcast() && !node();
}

// Leaves the page when its node is missing, at most once however many changes follow. The
// broadcast page has no node to lose, so it stays.
void DeviceConfigPageState::onRegistry() {
    const bool present = node() != nullptr;
    if (present != _present) {
        _present = present;
        emit nodeChanged();
    }
    emit nodeChanged();
    rebuildHostedCards();
    if (broadcast() || present || _leftOnDisconnect) return;
    // A node reboots at the end of its update and drops out meanwhile: stay for its return.
    if (_ota->status() == OtaStatus::updating) return;
    // Set only past the update check, so a node still missing at a registry change after the
    // update can yet close the page.
    _leftOnDisconnect = true;
    if (_s.pop) _s.pop();
}

// Choosing the current tab again does nothing, not even a new poll. nodeChanged goes out too
// because badge and battery depend on the tab but notify through that signal. _tab must change
// before rebuildHostedCards(), which reads it through title().
void DeviceConfigPageState::selectTab(int index) {
    if (index == _tab || index < 0 || index >= tabs().size()) return;
    _tab = index;
    emit tabChanged();
    emit nodeChanged();
    rebuildHostedCards();
    if (!broadcast() && _tab == 0) pollNetworkConfig();
}

NodeCardDialogs* DeviceConfigPageState::dialogs() const {
    return static_cast<NodeCardDialogs*>(_dialogs);
}

// Covers only the traits whose change calls for new cards. A node going from 4 to 8 ports gets a
// different text, while a new temperature or signal strength leaves it the same.
QString DeviceConfigPageState::entryShape() const {
    const ArtnetNodeState* n = node();
    if (!n) return QStringLiteral("none");
    return QStringLiteral("%1/%2/%3")
        .arg(n->profile->name())
        .arg(n->portCount())
        .arg(int(n->nodeId.transport));
}

// Made again only when the tab or the node's shape changes: the card states follow the
// node's entry themselves, and a rebuild would drop what the user is typing.
void DeviceConfigPageState::rebuildHostedCards() {
    const QString tab = title();
    const QString key = tab + QLatin1Char('|') + entryShape();
    if (key == _hostedFor) return;
    _hostedFor = key;
    // deleteLater keeps the old card states alive until the event loop runs again, as QML may
    // still use them until hostedCardsChanged brings the new list.
    if (_cardParent) _cardParent->deleteLater();
    _cardParent = new QObject(this);
    std::optional<NodeCardTab> which;
    if (tab == QLatin1String("Network")) which = NodeCardTab::network;
    if (tab == QLatin1String("Protocols")) which = NodeCardTab::protocols;
    if (tab == QLatin1String("Tools")) which = NodeCardTab::tools;
    _hostedCards.clear();
    // Miniconsole matches none of the tabs above and so gets no hosted cards. The broadcast page
    // never counts as disconnected: its target simply has no entry.
    if (which && !disconnected()) {
        NodeCardTarget target{_mac, std::nullopt};
        if (const ArtnetNodeState* n = node()) target.entry = *n;
        const auto services =
            NodeCardServices::fromContainer(*_s.container, static_cast<NodeCardDialogs*>(_dialogs));
        _hostedCards = nodeCardsToQml(nodeCardsFor(services, target, *which, _cardParent));
    }
    emit hostedCardsChanged();
}

void DeviceConfigPageState::back() {
    if (_s.pop) _s.pop();
}

void DeviceConfigPageState::pollNetworkConfig() {
    auto commands = _s.container->read(nodeCommandProvider);
    if (!commands) return;
    const ArtnetNodeState* n = node();
    NodeCommandOptions options{QStringLiteral("Net Packet Poll"), std::nullopt, std::nullopt};
    if (n) {
        options.ip = n->ipAddress;
        options.targetNode = n->nodeId;
    }
    commands->sendBurst(13, ArtnetIpProgPacket().udpPacket(), options);
}

QString DeviceConfigPageState::badge() const {
    const ArtnetNodeState* n = node();
    if (!n || !n->proprietaryInfo) return {};
    const QString tab = title();
    if (tab == QLatin1String("Network")) {
        if (auto* h = std::get_if<HalvexNodeInfo>(&*n->proprietaryInfo))
            return QStringLiteral("%1 °C").arg(h->temperature);
        return {};
    }
    return {};
}

QVariantMap DeviceConfigPageState::battery() const {
    const ArtnetNodeState* n = node();
    const QString tab = title();
    if (!n || !n->proprietaryInfo ||
        (tab != QLatin1String("Protocols") && tab != QLatin1String("Tools")))
        return {};
    // The generic lambda is compiled for each alternative of proprietaryInfo, so a new info type
    // must have batteryLevel and isCharging as well.
    return std::visit(
        [](const auto& info) {
            return QVariantMap{{QStringLiteral("level"), info.batteryLevel},
                               {QStringLiteral("charging"), info.isCharging}};
        },
        *n->proprietaryInfo);
}

// mac and address are set even without a node. name, signal, family and universes need a primary
// reply, while battery needs only proprietaryInfo. Ports count from 0 inside and from 1 on screen:
// port 0 on universe 5 reads "Port 1: universe 5".
QVariantMap DeviceConfigPageState::header() const {
    const ArtnetNodeState* n = node();
    QVariantMap h{{QStringLiteral("mac"), _mac.toString()},
                  {QStringLiteral("address"), n && n->ipAddress ? zazezevuIPToString(*n->ipAddress)
                                                                : QStringLiteral("0.0.0.0")}};
    if (n && n->primaryReply()) {
        h[QStringLiteral("name")] = n->profile->displayName(*n->primaryReply());
        h[QStringLiteral("signal")] = n->signalStrength;
        h[QStringLiteral("family")] = n->profile->name();
        h[QStringLiteral("universes")] = [n] {
            QStringList parts;
            for (const auto& [port, uni] : n->portUniverses())
                parts << QStringLiteral("Port %1: universe %2").arg(port + 1).arg(uni);
            return parts.join(QStringLiteral("   "));
        }();
    }
    if (n && n->proprietaryInfo)
        h[QStringLiteral("battery")] = std::visit(
            [](const auto& info) { return QStringLiteral("%1%").arg(info.batteryLevel); },
            *n->proprietaryInfo);
    return h;
}

// The std::map sorts the universes, and routes keep their input order within a group: routes on
// universes 3, 1, 3 give universe 1 with one route, then universe 3 with two.
QVariantList universeRouteGroups(const std::vector<UniverseRouteInfo>& routes) {
    std::map<int, QVariantList> byUniverse;
    for (const UniverseRouteInfo& r : routes) {
        const bool ble = r.transport != TransportType::udp;
        byUniverse[r.uni] << QVariantMap{
            {QStringLiteral("name"), r.nodeName},
            {QStringLiteral("ble"), ble},
            {QStringLiteral("subtitle"),
             QStringLiteral("Port %1  ·  %2  ·  %3")
                 .arg(r.portIndex + 1)
                 .arg(ble ? QStringLiteral("BLE") : QStringLiteral("UDP"), r.mac.toString())}};
    }
    QVariantList out;
    for (auto& [uni, list] : byUniverse)
        out << QVariantMap{{QStringLiteral("universe"), uni},
                           {QStringLiteral("heading"), QStringLiteral("Universe %1").arg(uni)},
                           {QStringLiteral("routes"), list}};
    return out;
}

UniverseRoutingPageState::UniverseRoutingPageState(DevicePageServices services, QObject* parent)
    : QObject(parent), _s(std::move(services)) {
    auto routes = _s.container->read(universeRoutesProvider);
    _routes = routes;
    connect(routes.get(), &UniverseRoutesNotifier::changed, this,
            &UniverseRoutingPageState::rebuild);
    rebuild();
}

// _routes is typed as QObject and the static cast checks nothing at run time, so it must hold only
// the UniverseRoutesNotifier set in the constructor.
void UniverseRoutingPageState::rebuild() {
    _groups =
        universeRouteGroups(std::static_pointer_cast<UniverseRoutesNotifier>(_routes)->routes());
    emit changed();
}

void UniverseRoutingPageState::back() {
    if (_s.pop) _s.pop();
}

} // namespace kl
