#include "Pages/Devices/device_pages.h"

#include "Controllers/Helpers/app_navigator.h"
#include "Controllers/Helpers/text_helpers.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/node_queries.h"
#include "Providers/network/ota_progress.h"

#include <QFile>
#include <map>
#include <variant>

namespace kl {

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

QVariantMap NodeCardSlot::toMap() const {
    return {{QStringLiteral("card"), card},
            {QStringLiteral("port"), port},
            {QStringLiteral("heading"), heading},
            {QStringLiteral("divider"), divider}};
}

std::vector<NodeCardSlot> networkCards(const ArtnetNodeState* node) {
    std::vector<NodeCardSlot> out;
    if (!node) return out;
    const DeviceProfile& p = *node->profile;
    auto add = [&](const char* card) { out.push_back({QString::fromLatin1(card)}); };
    if (p.supportsBleNetworkCredentials()) add("BleNetworkCredentialsCard");
    if (p.supportsAccessPoint()) {
        add("ConnectSSIDCard");
        add("APPasswordCard");
    }
    if (p.supportsArtNet4Config()) {
        add("CombinedNetworkCard");
    } else if (p.supportsIpProgramming()) {
        add("DHCPCard");
        add("IPCard");
        add("SubnetCard");
    }
    if (p.supportsSsid()) add("HalvexSSIDCard");
    if (p.supportsAccessPoint()) add("ForceAPCard");
    return out;
}

std::vector<NodeCardSlot> protocolCards(const ArtnetNodeState* node) {
    std::vector<NodeCardSlot> out;
    if (node && !node->profile->supportsPortConfig()) {
        out.push_back({QStringLiteral("PortUniverseCard"), 0});
        out.push_back({QStringLiteral("HalvexDMXAddressCard")});
        return out;
    }
    const bool artnet4 = node && node->profile->supportsArtNet4Config();
    const PollReplyPtr primary = node ? node->primaryReply() : nullptr;
    const int ports = node ? node->portCount() : 1;
    auto portCards = [&](int i, const QString& heading, bool divider) {
        out.push_back({QStringLiteral("PortProtocolCard"), i, heading, divider});
        out.push_back({QStringLiteral("PortUniverseCard"), i});
        out.push_back({QStringLiteral("DMXMergeCard"), i});
        if (artnet4 && primary && (primary->status3() & 0x08))
            out.push_back({QStringLiteral("PortDirectionCard"), i});
        if (primary && (primary->status2() & 0x40))
            out.push_back({QStringLiteral("PortSendModeCard"), i});
        if (node) {
            auto info = NodePortInfo::of(*node, i);
            if (info && info->reply && info->reply->getGoodOutputProtocol())
                out.push_back({QStringLiteral("SACNPriorityCard"), i});
        }
    };
    if (ports > 1) {
        for (int i = 0; i < ports; ++i)
            portCards(i, QStringLiteral("Port %1").arg(i + 1), i > 0);
    } else {
        portCards(0, {}, false);
    }
    if (artnet4) out.push_back({QStringLiteral("FailsafeModeCard")});
    return out;
}

std::vector<NodeCardSlot> toolCards(const ArtnetNodeState* node, bool broadcast) {
    std::vector<NodeCardSlot> out;
    auto add = [&](const char* card) { out.push_back({QString::fromLatin1(card)}); };
    const DeviceProfile* p = node ? node->profile : nullptr;
    auto has = [&](bool (DeviceProfile::*f)() const) { return p && (p->*f)(); };
    if (has(&DeviceProfile::supportsWorkingMode)) add("HalvexWorkingModeCard");
    if (!broadcast) add("DeviceNameCard");
    if (!broadcast && has(&DeviceProfile::supportsShowPlayer)) add("ShowPlayerCard");
    if (!broadcast && has(&DeviceProfile::supportsRecordings)) {
        add("RecordingControlsCard");
        add("DravoRecordingsCard");
    }
    if (broadcast) add("BroadcastShowPlayerCard");
    if (!broadcast && has(&DeviceProfile::supportsIndication)) add("IndicationCard");
    if (!broadcast && has(&DeviceProfile::supportsNodeReport)) add("NodeReportCard");
    if (has(&DeviceProfile::supportsFactoryResetCommand)) add("HalvexFactoryResetCard");
    const auto admin = p ? p->adminCardType() : std::nullopt;
    if (!broadcast && admin == AdminCardType::dravo) add("EZAnimationCard");
    if (has(&DeviceProfile::supportsBle)) add("BleAutoConnectCard");
    if (!broadcast && has(&DeviceProfile::supportsOrvanLog)) add("TessikLogCard");
    if (!broadcast && has(&DeviceProfile::supportsNetworkMode)) add("QuindleNetworkModeCard");
    if (!broadcast && has(&DeviceProfile::supportsOperatingMode)) add("QuindleOperatingModeCard");
    if (!broadcast && has(&DeviceProfile::supportsCrmx)) add("QuindleCrmxCard");
    if (admin) add(*admin == AdminCardType::dravo ? "DravoAdminCard" : "ZazezevuBleAdminCard");
    return out;
}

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

DeviceConfigPageState::DeviceConfigPageState(Mac mac, int initialTab, DevicePageServices services,
                                             QObject* parent)
    : QObject(parent), _mac(std::move(mac)), _s(std::move(services)) {
    _registry = _s.container->read(discoveredNodesProvider);
    _ota = _s.container->read(otaProgressProvider);
    _tab = std::clamp(initialTab, 0, int(tabs().size()) - 1);
    _present = node() != nullptr;
    connect(_registry.get(), &DiscoveredNodesNotifier::changed, this,
            &DeviceConfigPageState::onRegistry);
    if (!broadcast() && _tab == 0) pollNetworkConfig();
}

DeviceConfigPageState::~DeviceConfigPageState() = default;

QStringList DeviceConfigPageState::tabs() const {
    if (broadcast()) return {QStringLiteral("Tools"), QStringLiteral("Miniconsole")};
    return {QStringLiteral("Network"), QStringLiteral("Protocols"), QStringLiteral("Tools"),
            QStringLiteral("Miniconsole")};
}

QString DeviceConfigPageState::title() const {
    return tabs().value(_tab);
}

const ArtnetNodeState* DeviceConfigPageState::node() const {
    if (broadcast()) return nullptr;
    const auto map = _registry->state();
    if (auto* n = map->find(NodeId{_mac, TransportType::udp})) return n;
    return map->find(NodeId{_mac, TransportType::zazezevuBle});
}

bool DeviceConfigPageState::disconnected() const {
    return !broadcast() && !node();
}

void DeviceConfigPageState::onRegistry() {
    const bool present = node() != nullptr;
    if (present != _present) {
        _present = present;
        emit nodeChanged();
    }
    emit nodeChanged();
    emit cardsChanged();
    if (broadcast() || present || _leftOnDisconnect) return;
    // A node reboots at the end of its update and drops out meanwhile: stay for its return.
    if (_ota->status() == OtaStatus::updating) return;
    _leftOnDisconnect = true;
    if (_s.pop) _s.pop();
}

void DeviceConfigPageState::selectTab(int index) {
    if (index == _tab || index < 0 || index >= tabs().size()) return;
    _tab = index;
    emit tabChanged();
    emit nodeChanged();
    emit cardsChanged();
    if (!broadcast() && _tab == 0) pollNetworkConfig();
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
    if (tab != QLatin1String("Protocols") && tab != QLatin1String("Tools")) return {};
    return std::visit(
        [](const auto& info) {
            return QStringLiteral("%1%").arg(info.batteryLevel) +
                   (info.isCharging ? QStringLiteral(" ⚡") : QString());
        },
        *n->proprietaryInfo);
}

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

QVariantList DeviceConfigPageState::cards() const {
    std::vector<NodeCardSlot> chosen;
    const QString tab = title();
    if (tab == QLatin1String("Network"))
        chosen = networkCards(node());
    else if (tab == QLatin1String("Protocols"))
        chosen = protocolCards(node());
    else if (tab == QLatin1String("Tools"))
        chosen = toolCards(node(), broadcast());
    else
        chosen.push_back({QStringLiteral("MiniconsoleNewSubPage")});
    QVariantList out;
    for (const auto& s : chosen)
        out << s.toMap();
    return out;
}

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

void UniverseRoutingPageState::rebuild() {
    _groups =
        universeRouteGroups(std::static_pointer_cast<UniverseRoutesNotifier>(_routes)->routes());
    emit changed();
}

void UniverseRoutingPageState::back() {
    if (_s.pop) _s.pop();
}

} // namespace kl
