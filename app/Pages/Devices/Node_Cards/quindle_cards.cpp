#include "Pages/Devices/Node_Cards/quindle_cards.h"

#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/profiles/quindle_profile.h"

namespace kl {

namespace {
struct Mode {
    const char* label;
    const char* key;
    const char* tooltip;
};
const Mode kModes[] = {{"WiFi", "wifi", "Join a WiFi network"},
                       {"Ethernet", "eth", "Use the wired network port"},
                       {"Bluetooth", "ble", "Connect directly to this device over BLE"},
                       {"Off", "off", "Disable all networking"}};

struct Endpoint {
    const char* key;
    const char* label;
    const char* description;
};
const Endpoint kXlr{"xlr", "XLR", "the wired XLR port"};
const Endpoint kNet{"network", "Network", "the network (Art-Net/sACN over the active connection)"};
const Endpoint kCrmx{"crmx", "CRMX", "the built-in CRMX radio"};
const std::pair<Endpoint, Endpoint> kRoutes[] = {{kXlr, kNet},  {kXlr, kCrmx}, {kNet, kXlr},
                                                 {kNet, kCrmx}, {kCrmx, kXlr}, {kCrmx, kNet}};
QString l1(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

bool QuindleCardState::sendQuindleCommand(const QString& text, const QString& description) {
    if (!node()) {
        setMessage(QStringLiteral("Device not found — nothing sent."));
        return false;
    }
    const QString problem = routeProblem();
    if (!problem.isEmpty()) {
        setMessage(problem);
        return false;
    }
    return sendImmediate(ArtnetCommandPacket::withCommand(text).udpPacket(), description) ==
           NodeCommandResult::sent;
}

// ---- network mode ----

QuindleNetworkModeCardState::QuindleNetworkModeCardState(NodeCardServices s, Mac mac,
                                                         QObject* parent)
    : QuindleCardState(QStringLiteral("QuindleNetworkModeCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void QuindleNetworkModeCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Network Mode");
    _description = QStringLiteral(
        "Your Quindle connects over WiFi, Ethernet, or Bluetooth — one at a time. Picking a mode "
        "saves it and reboots the device, so it will drop out of the app and reappear once it's "
        "discovered on the new connection.\n\nOff disables networking entirely: the device keeps "
        "passing DMX on its current route, but this app can't reach it until a network mode is "
        "re-enabled on the device itself.");
    _options.clear();
    for (const Mode& m : kModes)
        _options << option(l1(m.label), QLatin1String(m.key) != QLatin1String("off"),
                           l1(m.tooltip));
}

void QuindleNetworkModeCardState::onChoose(int index) {
    const Mode& m = kModes[index];
    const QString label = l1(m.label), key = l1(m.key);
    if (key == QLatin1String("off")) {
        askFirst(QStringLiteral("Turn networking off?"),
                 QStringLiteral("Your Quindle will disable ALL networking and reboot. It will keep "
                                "passing DMX on its current route, but this app won't be able to "
                                "reach it until a network mode is re-enabled on the device "
                                "itself."),
                 QStringLiteral("TURN OFF"),
                 [this] { sendMode(QStringLiteral("Off"), QStringLiteral("off")); });
        return;
    }
    QString text = QStringLiteral("Your Quindle will save ") + label +
                   QStringLiteral(" mode and reboot. It will drop out of the app and reappear "
                                  "once it's discovered on the new connection.");
    if (key == QLatin1String("wifi"))
        text += QStringLiteral("\n\nIf it hasn't been given WiFi credentials yet, it won't "
                               "reappear — pair over Bluetooth and use the Network Credentials "
                               "card first.");
    askFirst(QStringLiteral("Switch to ") + label + QLatin1Char('?'), text,
             QStringLiteral("SWITCH"), [this, label, key] { sendMode(label, key); });
}

void QuindleNetworkModeCardState::sendMode(const QString& label, const QString& key) {
    if (!node()) return;
    const bool leavingBluetooth =
        node()->nodeId.transport == TransportType::zazezevuBle && key != QLatin1String("ble");
    if (leavingBluetooth && services().suppressReconnect) services().suppressReconnect(mac());
    const bool sent = sendQuindleCommand(QuindleProfile::networkModeCommand(key),
                                         QStringLiteral("Quindle network mode → ") + key);
    if (leavingBluetooth && sent && services().disconnectLink) {
        const Mac m = mac();
        auto disconnect = services().disconnectLink;
        _closeLink = clock().singleShot(kLinkCloseDelay, [disconnect, m] { disconnect(m); });
    }
    if (sent) setMessage(label + QStringLiteral(" mode sent — your Quindle is rebooting."));
}

// ---- operating mode ----

QuindleOperatingModeCardState::QuindleOperatingModeCardState(NodeCardServices s, Mac mac,
                                                             QObject* parent)
    : QuindleCardState(QStringLiteral("QuindleOperatingModeCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void QuindleOperatingModeCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("Operating Mode");
    _description = QStringLiteral(
        "Chooses where your Quindle takes DMX in and where it sends it out. XLR is the wired DMX "
        "port, Network is Art-Net/sACN over the active network connection, and CRMX is the "
        "built-in LumenRadio wireless.\n\nRoute changes take effect immediately and persist "
        "across reboots. The current route isn't reported back to the app.");
    _options.clear();
    for (const auto& [from, to] : kRoutes)
        _options << option(l1(from.label) + QStringLiteral(" → ") + l1(to.label), true,
                           QStringLiteral("DMX in from ") + l1(from.description) +
                               QStringLiteral(", out to ") + l1(to.description));
}

void QuindleOperatingModeCardState::onChoose(int index) {
    const auto& [from, to] = kRoutes[index];
    const QString fromLabel = l1(from.label), toLabel = l1(to.label);
    const QString command = QuindleProfile::routeCommand(l1(to.key), l1(from.key));
    askFirst(QStringLiteral("Change DMX route?"),
             QStringLiteral("Your Quindle will take DMX in from ") + l1(from.description) +
                 QStringLiteral(" and send it out to ") + l1(to.description) +
                 QStringLiteral(".\n\nThe change happens immediately and persists across "
                                "reboots."),
             QStringLiteral("CHANGE ROUTE"), [this, command, fromLabel, toLabel] {
                 if (sendQuindleCommand(command, QStringLiteral("Quindle route → ") + fromLabel +
                                                     QStringLiteral(" → ") + toLabel))
                     setMessage(QStringLiteral("Route sent: ") + fromLabel + QStringLiteral(" → ") +
                                toLabel + QLatin1Char('.'));
             });
}

// ---- CRMX ----

QuindleCrmxCardState::QuindleCrmxCardState(NodeCardServices s, Mac mac, QObject* parent)
    : QuindleCardState(QStringLiteral("QuindleCrmxCard"), std::move(s), mac, -1, parent) {
    rebuild();
}

void QuindleCrmxCardState::refresh() {
    _shown = true;
    _title = QStringLiteral("CRMX Radio");
    _description = QStringLiteral(
        "Controls the built-in LumenRadio CRMX radio.\n\nLink puts the radio into pairing mode "
        "so nearby CRMX receivers can join. It only applies when the operating mode sends DMX "
        "out over CRMX (transmitting) — on CRMX-input routes it does nothing. Unlink clears the "
        "current pairing.\n\nLink status isn't reported back to the app — watch your receivers "
        "to confirm.");
    _options = {
        option(QStringLiteral("Link"), true, QStringLiteral("Start pairing nearby CRMX receivers")),
        option(QStringLiteral("Unlink"), false, QStringLiteral("Clear the current CRMX pairing"))};
}

void QuindleCrmxCardState::onChoose(int index) {
    if (index == 0) {
        if (sendQuindleCommand(QStringLiteral("crmx=link"), QStringLiteral("Quindle CRMX link")))
            setMessage(QStringLiteral("Linking started — set your receivers to pair."));
        return;
    }
    askFirst(QStringLiteral("Unlink CRMX?"),
             QStringLiteral("This clears the current CRMX pairing. Linked receivers will stop "
                            "getting DMX until you link them again."),
             QStringLiteral("UNLINK"), [this] {
                 if (sendQuindleCommand(QStringLiteral("crmx=unlink"),
                                        QStringLiteral("Quindle CRMX unlink")))
                     setMessage(QStringLiteral("CRMX unlink sent."));
             });
}

} // namespace kl
