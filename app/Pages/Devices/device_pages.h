#pragma once
// The node pages beside the device list: one node's configuration page ("device-configuration",
// also for every node at once on the broadcast MAC) with the cards its profile allows per tab,
// and the universe routing page ("universe-routing"). Their routes, and the small helpers the
// device list shares with them. UI thread only.

#include "Controllers/Network/ota/legacy_ota.h"
#include "Models/Data/node_id.h"
#include "Models/Data/rdm/rdm_state.h"
#include "Models/Data/universe_route.h"
#include "Pages/Devices/Node_Cards/node_card_dialogs.h"
#include "Providers/core/state_container.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace kl {

class DiscoveredNodesNotifier;
class NodeCommandNotifier;
class OtaProgress;
struct ArtnetNodeState;

// The QML file of each route of these pages, empty for another route.
QUrl devicePageUrl(const QString& route);

// The device row's texts of an RDM device.
RDMStoreInfo rdmStoreInfoOf(const RdmDeviceState& device);
QString rdmDeviceDescription(const RDMStoreInfo& info);

// The legacy node's firmware: the image shipped with the application only.
LegacyOtaOptions legacyFirmwareOptions();
// The legacy node's reboot after a transfer: ArtCommand {"Action":50}, three copies.
void sendLegacyReboot(NodeCommandNotifier& commands, const NodeId& node,
                      const std::optional<QHostAddress>& address);

struct DevicePageServices {
    ProviderContainer* container = nullptr;
    std::function<void()> pop;
    std::function<void(const QString& route, const QVariantMap& properties)> push;
};
DevicePageServices defaultDevicePageServices(ProviderContainer& container);

class DeviceConfigPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mac READ macText CONSTANT)
    Q_PROPERTY(bool broadcast READ broadcast CONSTANT)
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY tabChanged)
    Q_PROPERTY(QString title READ title NOTIFY tabChanged)
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY nodeChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY nodeChanged)
    // The app bar's battery on the Protocols and Tools tabs: {level, charging}, or empty.
    Q_PROPERTY(QVariantMap battery READ battery NOTIFY nodeChanged)
    Q_PROPERTY(QVariantMap header READ header NOTIFY nodeChanged)
    // The node cards of the current tab from the node card registry: {kind, qml, state, port}.
    Q_PROPERTY(QVariantList hostedCards READ hostedCards NOTIFY hostedCardsChanged)
    Q_PROPERTY(NodeCardDialogs* dialogs READ dialogs CONSTANT)
public:
    DeviceConfigPageState(Mac mac, int initialTab, DevicePageServices services,
                          QObject* parent = nullptr);
    ~DeviceConfigPageState() override;

    QString macText() const { return _mac.toString(); }
    bool broadcast() const { return _mac == Mac::broadcast; }
    QStringList tabs() const;
    int currentTab() const { return _tab; }
    QString title() const;
    bool disconnected() const;
    // The app bar's right side: the temperature ("31 °C") on a fourth-family node's Network
    // tab, the battery ("80%", "80% ⚡") on Protocols and Tools, nothing otherwise.
    QString badge() const;
    QVariantMap battery() const;
    // The Network tab's header: {name, signal, address, mac, battery}; empty keys without a node.
    QVariantMap header() const;

    QVariantList hostedCards() const { return _hostedCards; }
    NodeCardDialogs* dialogs() const;
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void back();
    bool leftOnDisconnect() const { return _leftOnDisconnect; }

signals:
    void tabChanged();
    void nodeChanged();
    void hostedCardsChanged();

private:
    void rebuildHostedCards();
    QString entryShape() const;
    void onRegistry();
    void pollNetworkConfig();
    const ArtnetNodeState* node() const;

    Mac _mac;
    DevicePageServices _s;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<OtaProgress> _ota;
    int _tab = 0;
    bool _leftOnDisconnect = false;
    bool _present = false;
    QObject* _dialogs = nullptr;
    QObject* _cardParent = nullptr; // owns the hosted cards' states of the current tab
    QVariantList _hostedCards;
    QString _hostedFor; // tab and entry shape the hosted cards were made for
};

// Universe groups in ascending order: [{universe, heading, routes: [{name, subtitle, ble}]}].
QVariantList universeRouteGroups(const std::vector<UniverseRouteInfo>& routes);

class UniverseRoutingPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
public:
    UniverseRoutingPageState(DevicePageServices services, QObject* parent = nullptr);
    QVariantList groups() const { return _groups; }
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    void rebuild();
    DevicePageServices _s;
    std::shared_ptr<QObject> _routes;
    QVariantList _groups;
};

} // namespace kl
