#include "Pages/Devices/Node_Cards/ip_cards.h"

#include "Controllers/Validators/validators.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"

namespace kl {

namespace {
QString dhcpFail() {
    return QStringLiteral("The device did not respond in time... But not all is lost, it may "
                          "just be taking its sweet time. If this is the case, this page will "
                          "update automatically 🤗");
}
QString dotted(const QHostAddress& a) {
    bool ok = false;
    const quint32 v = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v).toString() : QStringLiteral("0.0.0.0");
}
bool sameV4(const QHostAddress& a, const QHostAddress& b) {
    return a.toIPv4Address() == b.toIPv4Address();
}
ArtnetIpProgReplyPacket ipProgReply(const QByteArray& bytes) {
    return ArtnetIpProgReplyPacket(QByteArrayView(bytes));
}
} // namespace

// ---- shared ----

const ArtnetIpProgReplyPacket* IpSettingsCardState::netConfig() const {
    const auto& n = node();
    return n && n->netConfig ? &*n->netConfig : nullptr;
}

void IpSettingsCardState::querySettings(const QHostAddress& at) {
    ArtnetIpProgPacket query; // Command 0: only asks for the node's ArtIpProgReply
    sendImmediate(query.udpPacket(), QStringLiteral("IP settings query"), 1, at);
}

IpSettingsCardState::ConfirmedRequest
IpSettingsCardState::ipProgRequest(const QByteArray& packet) const {
    ConfirmedRequest request;
    request.packet = packet;
    request.opcode = 0xF900;
    request.expectMac = false;
    return request;
}

// ---- DHCP ----

DhcpCardState::DhcpCardState(NodeCardServices s, Mac mac, QObject* parent)
    : IpSettingsCardState(QStringLiteral("DHCPCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _radio = true;
    rebuild();
}

void DhcpCardState::setValueToCurrent() {
    if (const auto* c = netConfig()) _on = c->dhcpEnabled();
}

void DhcpCardState::refresh() {
    const auto* c = netConfig();
    _shown = c != nullptr;
    _title = QStringLiteral("DHCP is ") +
             (c && c->dhcpEnabled() ? QStringLiteral("On") : QStringLiteral("Off"));
    _description = QStringLiteral(
        "When DHCP is ON, your router will do all of the work. Only turn DHCP OFF if you want to "
        "manually configure this device's IP address and network settings.");
    _options = {
        option(QStringLiteral("On"), _on, QStringLiteral("I recommend you use this option")),
        option(QStringLiteral("Off"), !_on, QStringLiteral("Warning, for advanced users only"))};
}

void DhcpCardState::onSave() {
    if (!node()) return;
    const bool on = _on;
    ArtnetIpProgPacket p;
    p.setCommandDHCPEnable(on);
    p.setCommandProgrammingEnable(true);
    ConfirmedRequest request;
    request.packet = p.udpPacket();
    request.opcode = 0x2100;
    request.loadingTitle =
        QStringLiteral("Coaxing DHCP ") + (on ? QStringLiteral("On") : QStringLiteral("Off"));
    request.loadingMessage = QStringLiteral("Beep Boop");
    request.resendCount = 1;
    request.resendFrequency = std::chrono::seconds(21);
    request.successTitle = QStringLiteral("Success!");
    request.successMessage = QStringLiteral("DHCP has been updated.");
    request.failTitle = QStringLiteral("DHCP Update Failed");
    request.failMessage = dhcpFail();
    // Status2 bit 0x02 is set while the node's address came from DHCP.
    request.shows = [on](const QByteArray&, const QByteArray& answer) {
        return !ArtnetPollReplyPacket(QByteArrayView(answer)).status2IpIsSetManually() == on;
    };
    request.onSuccess = [this](const ArtnetDatagram& d) { querySettings(d.address); };
    confirmedSend(std::move(request));
}

// ---- static address / mask ----

StaticAddressCardState::StaticAddressCardState(What what, NodeCardServices s, Mac mac,
                                               QObject* parent)
    : IpSettingsCardState(what == What::ip ? QStringLiteral("IPCard")
                                           : QStringLiteral("SubnetCard"),
                          std::move(s), mac, -1, parent),
      _what(what) {
    _hasSave = true;
    _fields = {Field{}};
    rebuild();
}

void StaticAddressCardState::setValueToCurrent() {
    const auto* c = netConfig();
    if (!c) return;
    _fields[0].text = dotted(_what == What::ip ? c->ipAddress() : c->subnetAddress());
    _fields[0].error.clear();
}

void StaticAddressCardState::refresh() {
    const auto* c = netConfig();
    _shown = c != nullptr;
    const bool ip = _what == What::ip;
    _title = (ip ? QStringLiteral("Static Ip Address: ") : QStringLiteral("Static Subnet Mask: ")) +
             (c ? dotted(ip ? c->ipAddress() : c->subnetAddress()) : QString());
    if (c && c->dhcpEnabled())
        _description = ip ? QStringLiteral("DHCP must be off to set the IP")
                          : QStringLiteral("DHCP must be off to set the Subnet");
    else
        _description =
            ip ? QStringLiteral("Setting your device's ip allows for finer control, but letting "
                                "DHCP do its magic is reccomended.")
               : QStringLiteral("Setting your device's subnet mask allows for finer control, but "
                                "letting DHCP do its magic is reccomended.");
}

void StaticAddressCardState::onSave() {
    const QString text = _fields[0].text.trimmed();
    const auto error = validateInternetAddress(text);
    _fields[0].error = error.value_or(QString());
    if (error) return;
    if (!node()) return;
    const QHostAddress wanted(text);
    const bool ip = _what == What::ip;
    ArtnetIpProgPacket p;
    if (ip) {
        p.setIpAddress(wanted);
        p.setCommandProgramIp(true);
    } else {
        p.setSmAddress(wanted);
        p.setCommandProgramSubnet(true);
    }
    p.setCommandProgrammingEnable(true);
    ConfirmedRequest request = ipProgRequest(p.udpPacket());
    request.loadingMessage = ip ? QStringLiteral("0110 1001") : QStringLiteral("🎉🎉🎉");
    request.loadingTitle =
        (ip ? QStringLiteral("Setting IP to ") : QStringLiteral("Setting Subnet Mask to ")) + text;
    request.successTitle = ip ? QStringLiteral("Booyeah!") : QStringLiteral("Done");
    request.successMessage =
        ip ? QStringLiteral("IP set!") : QStringLiteral("The subnet mask has been set!");
    request.failTitle = ip ? QStringLiteral("Booo") : QStringLiteral("...");
    request.failMessage = dhcpFail();
    request.shows = [ip, wanted](const QByteArray&, const QByteArray& answer) {
        const auto r = ipProgReply(answer);
        return sameV4(ip ? r.ipAddress() : r.subnetAddress(), wanted);
    };
    request.onSuccess = [this](const ArtnetDatagram& d) { querySettings(d.address); };
    confirmedSend(std::move(request));
}

// ---- combined ----

CombinedNetworkCardState::CombinedNetworkCardState(NodeCardServices s, Mac mac, QObject* parent)
    : IpSettingsCardState(QStringLiteral("CombinedNetworkCard"), std::move(s), mac, -1, parent) {
    _hasSave = true;
    _radio = true;
    _fields = {Field{.label = QStringLiteral("IP Address:")},
               Field{.label = QStringLiteral("Subnet Mask:")},
               Field{.label = QStringLiteral("Gateway:")}};
    rebuild();
}

void CombinedNetworkCardState::setValueToCurrent() {
    const auto* c = netConfig();
    if (!c) return;
    _on = c->dhcpEnabled();
    _fields[0].text = dotted(c->ipAddress());
    _fields[1].text = dotted(c->subnetAddress());
    _fields[2].text = dotted(c->gateway());
    for (Field& f : _fields)
        f.error.clear();
    _loaded = true;
}

void CombinedNetworkCardState::refresh() {
    const auto* c = netConfig();
    _shown = c != nullptr;
    if (c && !_loaded) setValueToCurrent(); // later replies never overwrite the entries
    _title = QStringLiteral("Network Settings");
    _description = QStringLiteral(
        "When DHCP is on, your router will do all of the work. Only turn DHCP off if you want to "
        "manually set this device's IP, subnet mask or gateway.");
    _lead = QStringLiteral("DHCP:");
    _options = {
        option(QStringLiteral("On"), _on, QStringLiteral("Let your router take the wheel.")),
        option(QStringLiteral("Off"), !_on, QStringLiteral("Warning, for advanced users only!"))};
    for (Field& f : _fields)
        f.enabled = !_on;
    _actions = {actionButton(QStringLiteral("Reset All"))};
}

void CombinedNetworkCardState::onSave() {
    if (!_shown) return;
    bool bad = false;
    for (Field& f : _fields) {
        f.text = f.text.trimmed();
        const auto error = validateInternetAddress(f.text);
        f.error = error.value_or(QString());
        bad = bad || error.has_value();
    }
    if (bad) return;
    const bool on = _on;
    const QHostAddress ip(_fields[0].text), mask(_fields[1].text), gateway(_fields[2].text);
    ArtnetIpProgPacket p;
    p.setCommandProgrammingEnable(true);
    if (on) {
        p.setCommandDHCPEnable(true);
    } else {
        p.setCommandProgramIp(true);
        p.setIpAddress(ip);
        p.setCommandProgramSubnet(true);
        p.setSmAddress(mask);
        p.setCommandProgramGateway(true);
        p.setGateway(gateway);
    }
    if (!node()) return;
    ConfirmedRequest request = ipProgRequest(p.udpPacket());
    request.loadingMessage = QStringLiteral("Beep Boop");
    request.loadingTitle = QStringLiteral("Updating Network Configuration");
    request.resendCount = 1;
    request.resendFrequency = std::chrono::seconds(21);
    request.successTitle = QStringLiteral("Success!");
    request.successMessage = QStringLiteral("Configuration updated.");
    request.failTitle = QStringLiteral("Update Failed");
    request.failMessage = QStringLiteral(
        "The device did not respond in time. But not all is lost, it may just be taking its "
        "sweet time. If this is the case, this page will update automatically.");
    request.shows = [on, ip, mask, gateway](const QByteArray&, const QByteArray& answer) {
        const auto r = ipProgReply(answer);
        if (on) return r.dhcpEnabled();
        return !r.dhcpEnabled() && sameV4(r.ipAddress(), ip) && sameV4(r.subnetAddress(), mask) &&
               sameV4(r.gateway(), gateway);
    };
    request.onSuccess = [this](const ArtnetDatagram& d) { querySettings(d.address); };
    confirmedSend(std::move(request));
}

// "Reset All" goes at once and awaits nothing: the card changes when the node next reports
// its settings. Only a packet that could not leave says so (sendImmediate).
void CombinedNetworkCardState::onTrigger(int) {
    if (!node()) return;
    ArtnetIpProgPacket p;
    p.setCommandProgrammingEnable(true);
    p.setCommandResetIpSubnetPortToDefault(true);
    sendImmediate(p.udpPacket(), QStringLiteral("Reset IP settings"));
}

} // namespace kl
