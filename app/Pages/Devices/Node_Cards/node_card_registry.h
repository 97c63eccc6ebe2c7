#pragma once
// The cards of one node configuration tab. The node configuration page asks once per tab
// (again when the node's registry entry changes its shape: another profile, port count or
// transport) and lays the answer out top to bottom: each entry is a QML component and the
// C++ state it binds to. The page only loads them:
//
//   auto cards = nodeCardsFor(services, NodeCardTarget{mac, entry}, NodeCardTab::protocols, this);
//   for (auto& c : cards) { /* Loader { source: c.qml; item.cardState = c.state } */ }
//
// Every card's QML has `property var cardState` (the state object) and nothing else the page
// must set. Each state object watches the registry entry of its MAC itself, so a card always
// shows what the node last reported; the entry handed in here only chooses which cards exist.
// States are parented to `parent` and go with it. UI thread only.

#include "Controllers/Network/ota/legacy_ota.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Models/Data/mac.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class ConfigRequestDialogs;
class DiscoveredNodesNotifier;
class NodeCommandNotifier;
class ProviderContainer;
class RequestManager;
class BleAutoConnect;
class BleCommand;
class TessikLogStream;
class TessikLogController;
class OtaProgress;
class DeviceProfile;
class ZazezevuOtaController;

enum class NodeCardTab { network, protocols, tools };

// Everything a card reaches outside itself; each part is replaceable in tests. Missing parts
// make the cards that need them say so instead of sending.
struct NodeCardEntry;

// The legacy node's recording cards on its Tools tab: the show player inside the node and the
// card that opens its recordings, or on the broadcast page the broadcast show player. They
// live with the recording pages, which install the maker (a container setup); without it the
// tab has none of them.
struct NodeRecordingCards {
    struct Made;
    std::function<Made(const Mac& mac, QObject* parent)> make;
};
extern Provider<NodeRecordingCards> nodeRecordingCardsProvider;

struct NodeCardServices {
    std::shared_ptr<DiscoveredNodesNotifier> registry;
    // The request layer of the Art-Net engine (confirmed sends).
    std::function<RequestManager*()> requests;
    // Fire-and-forget packets (immediate commands, bursts).
    std::shared_ptr<NodeCommandNotifier> commands;
    // The page's dialogs: loading, info, and the confirmations of destructive commands.
    ConfigRequestDialogs* dialogs = nullptr;
    // Bluetooth link commands of the maker's wireless nodes (admin and link cards).
    std::shared_ptr<BleCommand> ble;
    // The node log card's stream and commands.
    std::shared_ptr<TessikLogStream> logStream;
    std::shared_ptr<TessikLogController> logController;
    // Whether the admin switch shows the node log card.
    std::function<bool()> showNodeLog;
    // Whether a node's Bluetooth link is connected (the route of a node known only over it).
    std::function<bool(const Mac&)> linkConnected;
    // The per-node auto-connect choice of Bluetooth discovery.
    std::shared_ptr<BleAutoConnect> autoConnect;
    // A link the node is about to drop: no automatic reconnection, and closing it.
    std::function<void(const Mac&)> suppressReconnect;
    std::function<void(const Mac&)> disconnectLink;
    // The application's one transfer progress, and the legacy node's block transfer into it
    // (the device, the send operation and the image options; the wake lock held meanwhile).
    std::shared_ptr<OtaProgress> ota;
    std::function<void(std::optional<QHostAddress>, LegacySendPacket, LegacyOtaOptions)>
        runLegacyTransfer;
    std::function<void()> cancelLegacyTransfer;
    // The firmware controller of a node's family (none for a family without one), and its
    // transfer to the node over the transport the registry reaches it by, progress in `ota`.
    std::function<std::unique_ptr<ZazezevuOtaController>(const DeviceProfile&)> otaController;
    std::function<QFuture<bool>(ZazezevuOtaController&, const NodeId&)> runFirmwareUpdate;
    // Opens a page of the node cards' own ("dravo-monitor", "ez-animation-maker") with its
    // properties; none in tests that open no pages.
    std::function<void(const QString& route, const QVariantMap& properties)> push;
    // The legacy node's recording cards (empty: none).
    std::shared_ptr<NodeRecordingCards> recordingCards;

    // The application's services from its state container.
    static NodeCardServices fromContainer(ProviderContainer& container,
                                          ConfigRequestDialogs* dialogs);
};

// The node a page is about: its MAC (the broadcast MAC stands for all nodes) and its registry
// entry when it has one (profile, transport: an IP over UDP or the Bluetooth link, ports).
struct NodeCardTarget {
    Mac mac;
    std::optional<ArtnetNodeState> entry;
};

struct NodeCardEntry {
    // The card's type name, e.g. "PortUniverseCard", or "PortHeading" for a port's heading.
    QString kind;
    QUrl qml;
    QObject* state = nullptr;
    // The node-wide port number of a port card (or heading), else -1.
    int port = -1;
};

struct NodeRecordingCards::Made {
    std::optional<NodeCardEntry> showPlayer;      // a node's page
    std::optional<NodeCardEntry> recordings;      // a node's page
    std::optional<NodeCardEntry> broadcastPlayer; // the broadcast page
};

std::vector<NodeCardEntry> nodeCardsFor(const NodeCardServices& services,
                                        const NodeCardTarget& target, NodeCardTab tab,
                                        QObject* parent);

// The entries as ConfigurationPage.qml takes them: a list of {kind, qml, state, port}.
QVariantList nodeCardsToQml(const std::vector<NodeCardEntry>& cards);

} // namespace kl
