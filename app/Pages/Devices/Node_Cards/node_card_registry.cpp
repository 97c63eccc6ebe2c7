#include "Pages/Devices/Node_Cards/node_card_registry.h"

#include "Controllers/Helpers/qml_registry.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Pages/Devices/Node_Cards/ble_admin_card.h"
#include "Pages/Devices/Node_Cards/ble_link_cards.h"
#include "Pages/Devices/Node_Cards/device_monitor_page.h"
#include "Pages/Devices/Node_Cards/dravo_admin_card.h"
#include "Pages/Devices/Node_Cards/ez_animation_player.h"
#include "Pages/Devices/Node_Cards/halvex_mode_cards.h"
#include "Pages/Devices/Node_Cards/halvex_setup_cards.h"
#include "Pages/Devices/Node_Cards/ip_cards.h"
#include "Pages/Devices/Node_Cards/node_card_dialogs.h"
#include "Pages/Devices/Node_Cards/node_card_pages.h"
#include "Pages/Devices/Node_Cards/node_identity_cards.h"
#include "Pages/Devices/Node_Cards/port_cards.h"
#include "Pages/Devices/Node_Cards/quindle_cards.h"
#include "Pages/Devices/Node_Cards/recording_controls_card.h"
#include "Pages/Devices/Node_Cards/wifi_cards.h"
#include "Pages/Devices/node_log_card.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_command.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command_provider.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/tessik_log.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QtQml>

namespace kl {

namespace {
const QUrl kCardQml(QStringLiteral("qrc:/Pages/Devices/Node_Cards/ConfigurationCard.qml"));
const QUrl kHeadingQml(QStringLiteral("qrc:/Pages/Devices/Node_Cards/PortHeading.qml"));
const QUrl kLogQml(QStringLiteral("qrc:/Pages/Devices/NodeLogCard.qml"));
const QUrl kTransferQml(QStringLiteral("qrc:/Pages/Devices/Node_Cards/TransferCard.qml"));

struct Builder {
    const NodeCardServices& s;
    const Mac& mac;
    QObject* parent;
    std::vector<NodeCardEntry> out;

    void add(NodeCardState* state) {
        out.push_back({state->kind(), kCardQml, state, state->port()});
    }
};

void ipCards(Builder& b, const DeviceProfile& p);

void networkTab(Builder& b, const ArtnetNodeState& node) {
    const DeviceProfile& p = *node.profile;
    // The link's credentials come first: on a family that has them, they are what a user sets
    // before anything else on the network can be reached.
    if (p.supportsBleNetworkCredentials())
        b.add(new BleNetworkCredentialsCardState(b.s, b.mac, b.parent));
    if (p.supportsAccessPoint()) {
        b.add(new ConnectSsidCardState(b.s, b.mac, b.parent));
        b.add(new ApPasswordCardState(b.s, b.mac, b.parent));
    }
    if (p.supportsIpProgramming()) ipCards(b, p);
    if (p.supportsSsid()) b.add(new HalvexSsidCardState(b.s, b.mac, b.parent));
    if (p.supportsAccessPoint()) b.add(new ForceApCardState(b.s, b.mac, b.parent));
}

void ipCards(Builder& b, const DeviceProfile& p) {
    if (p.supportsArtNet4Config()) {
        b.add(new CombinedNetworkCardState(b.s, b.mac, b.parent));
    } else {
        b.add(new DhcpCardState(b.s, b.mac, b.parent));
        b.add(new StaticAddressCardState(StaticAddressCardState::What::ip, b.s, b.mac, b.parent));
        b.add(
            new StaticAddressCardState(StaticAddressCardState::What::subnet, b.s, b.mac, b.parent));
    }
}

void portCards(Builder& b, const ArtnetNodeState& node, int port) {
    const DeviceProfile& p = *node.profile;
    b.add(new PortProtocolCardState(b.s, b.mac, port, b.parent));
    b.add(new PortUniverseCardState(b.s, b.mac, port, b.parent));
    b.add(new DmxMergeCardState(b.s, b.mac, port, b.parent));
    const PollReplyPtr primary = node.primaryReply();
    if (p.supportsArtNet4Config() && primary && (primary->status3() & 0x08))
        b.add(new PortDirectionCardState(b.s, b.mac, port, b.parent));
    if (primary && (primary->status2() & 0x40))
        b.add(new PortSendModeCardState(b.s, b.mac, port, b.parent));
    const auto loc = node.locatePort(port);
    if (loc && loc->reply && loc->localIndex < 4 &&
        (loc->reply->goodOutput()[size_t(loc->localIndex)] & 0x01))
        b.add(new SacnPriorityCardState(b.s, b.mac, port, b.parent));
}

void protocolsTab(Builder& b, const ArtnetNodeState& node) {
    const DeviceProfile& p = *node.profile;
    if (!p.supportsPortConfig()) {
        b.add(new PortUniverseCardState(b.s, b.mac, 0, b.parent));
        if (p.supportsWorkingMode()) b.add(new HalvexDmxAddressCardState(b.s, b.mac, b.parent));
        return;
    }
    const int ports = node.portCount();
    if (ports >= 2) {
        for (int i = 0; i < ports; ++i) {
            b.out.push_back({QStringLiteral("PortHeading"), kHeadingQml,
                             new PortHeadingState(QStringLiteral("Port ") + QString::number(i + 1),
                                                  i > 0, b.parent),
                             i});
            portCards(b, node, i);
        }
    } else {
        portCards(b, node, 0);
    }
    if (p.supportsArtNet4Config()) b.add(new FailsafeModeCardState(b.s, b.mac, b.parent));
}

void toolsTab(Builder& b, const std::optional<ArtnetNodeState>& node) {
    const bool broadcast = b.mac.isBroadcast();
    const DeviceProfile* p = node && node->profile ? node->profile : nullptr;
    const bool wantsRecordings =
        broadcast || (p && (p->supportsShowPlayer() || p->supportsRecordings()));
    const NodeRecordingCards::Made recordings =
        wantsRecordings && b.s.recordingCards && b.s.recordingCards->make
            ? b.s.recordingCards->make(b.mac, b.parent)
            : NodeRecordingCards::Made{};
    if (broadcast) {
        // The page of every node holds its broadcast show player and nothing else.
        if (recordings.broadcastPlayer) b.out.push_back(*recordings.broadcastPlayer);
        return;
    }
    if (p && p->supportsWorkingMode()) {
        auto* mode = new HalvexWorkingModeCardState(b.s, b.mac, b.parent);
        b.add(mode);
        // One of the two below shows: the running programme's options, or in DMX mode the
        // channel mode.
        b.add(new HalvexModeOptionsCardState(b.s, b.mac, mode, b.parent));
        b.add(new HalvexChannelModeCardState(b.s, b.mac, mode, b.parent));
    }
    b.add(new DeviceNameCardState(b.s, b.mac, b.parent));
    if (!p) return;
    if (p->supportsShowPlayer() && recordings.showPlayer) b.out.push_back(*recordings.showPlayer);
    if (p->supportsRecordings()) {
        auto* recorder = new RecordingControlsCardState(b.s, b.mac, false, b.parent);
        if (b.s.push)
            QObject::connect(recorder, &RecordingControlsCardState::monitorRequested, recorder,
                             [push = b.s.push, recorder, mac = b.mac] {
                                 // The monitor page's recorder shows the same state as this one.
                                 shareRecorderState(mac, recorder->sharedState());
                                 push(QStringLiteral("dravo-monitor"),
                                      {{QStringLiteral("mac"), mac.toString()}});
                             });
        b.add(recorder);
        if (recordings.recordings) b.out.push_back(*recordings.recordings);
    }
    if (p->supportsIndication()) b.add(new IndicationCardState(b.s, b.mac, b.parent));
    if (p->supportsNodeReport()) b.add(new NodeReportCardState(b.s, b.mac, b.parent));
    if (p->supportsFactoryResetCommand())
        b.add(new HalvexFactoryResetCardState(b.s, b.mac, b.parent));
    if (p->adminCardType() == AdminCardType::dravo)
        b.add(new EzAnimationCardState(b.s, b.mac, b.parent));
    if (p->supportsBle()) b.add(new BleAutoConnectCardState(b.s, b.mac, b.parent));
    if (p->supportsOrvanLog() && b.s.logStream && b.s.logController &&
        (!b.s.showNodeLog || b.s.showNodeLog()))
        b.out.push_back(
            {QStringLiteral("TessikLogCard"), kLogQml,
             new NodeLogCardState(b.s.logStream, b.s.logController, b.mac, b.parent, b.s.registry),
             -1});
    if (p->supportsNetworkMode()) b.add(new QuindleNetworkModeCardState(b.s, b.mac, b.parent));
    if (p->supportsOperatingMode()) b.add(new QuindleOperatingModeCardState(b.s, b.mac, b.parent));
    if (p->supportsCrmx()) b.add(new QuindleCrmxCardState(b.s, b.mac, b.parent));
    if (p->adminCardType() == AdminCardType::dravo) {
        auto* admin = new DravoAdminCardState(b.s, b.mac, b.parent);
        b.out.push_back({admin->kind(), kTransferQml, admin, -1});
    } else if (p->adminCardType()) {
        b.add(new ZazezevuBleAdminCardState(b.s, b.mac, b.parent));
    }
}
} // namespace

std::vector<NodeCardEntry> nodeCardsFor(const NodeCardServices& services,
                                        const NodeCardTarget& target, NodeCardTab tab,
                                        QObject* parent) {
    Builder b{services, target.mac, parent, {}};
    switch (tab) {
    case NodeCardTab::network:
        if (target.entry && target.entry->profile && !target.mac.isBroadcast())
            networkTab(b, *target.entry);
        break;
    case NodeCardTab::protocols:
        if (target.mac.isBroadcast()) break;
        if (target.entry && target.entry->profile) {
            protocolsTab(b, *target.entry);
        } else {
            // A node not (or no longer) in the registry: port 0's protocol, universe and merge.
            b.add(new PortProtocolCardState(b.s, b.mac, 0, b.parent));
            b.add(new PortUniverseCardState(b.s, b.mac, 0, b.parent));
            b.add(new DmxMergeCardState(b.s, b.mac, 0, b.parent));
        }
        break;
    case NodeCardTab::tools:
        toolsTab(b, target.entry && target.entry->profile ? target.entry : std::nullopt);
        break;
    }
    return b.out;
}

QVariantList nodeCardsToQml(const std::vector<NodeCardEntry>& cards) {
    QVariantList out;
    for (const NodeCardEntry& c : cards)
        out << QVariantMap{{"kind", c.kind},
                           {"qml", c.qml},
                           {"state", QVariant::fromValue(c.state)},
                           {"port", c.port}};
    return out;
}

Provider<NodeRecordingCards> nodeRecordingCardsProvider{
    "nodeRecordingCardsProvider", [](Ref&) { return std::make_shared<NodeRecordingCards>(); }};

NodeCardServices NodeCardServices::fromContainer(ProviderContainer& container,
                                                 ConfigRequestDialogs* dialogs) {
    NodeCardServices s;
    s.recordingCards = container.read(nodeRecordingCardsProvider);
    s.registry = container.read(discoveredNodesProvider);
    ProviderContainer* c = &container;
    s.requests = [c]() -> RequestManager* { return c->read(requestManagerProvider).get(); };
    s.commands = container.read(nodeCommandProvider);
    s.dialogs = dialogs;
    s.ble = container.read(bleCommandProvider);
    s.logStream = container.read(tessikLogStreamProvider);
    s.logController = container.read(tessikLogControllerProvider);
    auto showLog = container.read(showTessikLogControlsProvider);
    s.showNodeLog = [showLog] { return showLog->value(); };
    auto states = container.read(bleConnectionStatesProvider);
    s.autoConnect = container.read(bleAutoConnectProvider);
    std::weak_ptr<BleConnectionManager> links =
        container.read(bleDiscoveryProvider)->connectionManager();
    s.suppressReconnect = [links](const Mac& mac) {
        if (auto m = links.lock()) m->suppressReconnect(mac);
    };
    s.disconnectLink = [links](const Mac& mac) {
        if (auto m = links.lock()) m->disconnect(mac);
    };
    s.linkConnected = [states](const Mac& mac) {
        return states->of(mac) == BleAdapterConnectionState::connected;
    };
    s.ota = container.read(otaProgressProvider);
    std::weak_ptr<OtaProgress> ota = s.ota;
    std::weak_ptr<WakelockCoordinator> wakelock = container.read(wakelockCoordinatorProvider);
    s.runLegacyTransfer = [ota, wakelock](std::optional<QHostAddress> device, LegacySendPacket send,
                                          LegacyOtaOptions options) {
        runLegacyOta(std::move(device), std::move(send), std::move(options), ota.lock(),
                     wakelock.lock());
    };
    s.cancelLegacyTransfer = [] { cancelOTA(); };
    s.push = pushNodeCardPage;
    s.otaController = [](const DeviceProfile& p) { return otaControllerForProfile(p); };
    s.runFirmwareUpdate = [c](ZazezevuOtaController& controller, const NodeId& node) {
        return startNodeFirmwareUpdate(*c, controller, node);
    };
    return s;
}

static void registerNodeCardTypes() {
    qmlRegisterUncreatableType<NodeCardState>("Kelvora", 1, 0, "NodeCardState",
                                              "made by the node card registry");
    qmlRegisterUncreatableType<NodeCardDialogs>("Kelvora", 1, 0, "NodeCardDialogs",
                                                "made by the node page");
    qmlRegisterUncreatableType<DeviceMonitorPageState>("Kelvora", 1, 0, "DeviceMonitorPageState",
                                                       "made by the recorder card's route");
    qmlRegisterUncreatableType<PortHeadingState>("Kelvora", 1, 0, "PortHeadingState",
                                                 "made by the node card registry");
    qmlRegisterUncreatableType<DravoAdminCardState>("Kelvora", 1, 0, "DravoAdminCardState",
                                                    "made by the node card registry");
}
KL_REGISTER_QML(registerNodeCardTypes)

} // namespace kl
