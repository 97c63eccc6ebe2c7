#include "Models/Data/rdm/pid_classes/esta/network_pids.h"

#include "Models/Data/kl_exception.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"

#include <QStringList>

namespace kl {

namespace {
QString line(const char* label, qint64 v) {
    return QLatin1String(label) + QString::number(v) + u'\n';
}

QByteArray textBytes(const QString& text) {
    QByteArray b;
    for (QChar c : text)
        b.append(char(c.unicode() & 0xFF));
    return b.left(RDMPacket::kMaxPdl);
}
} // namespace

QString rdmAddressText(const QByteArray& fourBytes) {
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(i < fourBytes.size() ? quint8(fourBytes[i]) : 0);
    return parts.join(u':');
}

// ---- per-interface requests ----

RdmInterfacePid::RdmInterfacePid(int pid, QString name, RDMUid uid, Mac mac, quint32 interfaceId_)
    : RDM_PID_CLASS(pid, std::move(name), uid, mac), interfaceId(interfaceId_) {}

QByteArray RdmInterfacePid::idBytes() const {
    return beBytes({{qint64(interfaceId), 4}});
}

std::optional<QByteArray> RdmInterfacePid::readBackData() const {
    return idBytes();
}

RDM_INTERFACE_LABEL::RDM_INTERFACE_LABEL(RDMUid uid, Mac mac, quint32 id)
    : RdmInterfacePid(rdm_pid::INTERFACE_LABEL, QStringLiteral("Interface Label"), uid, mac, id) {
    buildRDMPacket(idBytes());
}

QString RDM_INTERFACE_LABEL::toString() const {
    return QStringLiteral("INTERFACE LABEL\n") + line("Interface ID: ", u32(0)) +
           QStringLiteral("Label: ") + label() + u'\n';
}

RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1::RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1(RDMUid uid, Mac mac,
                                                                           quint32 id)
    : RdmInterfacePid(rdm_pid::INTERFACE_HARDWARE_ADDRESS_TYPE1,
                      QStringLiteral("Interface Hardware Address"), uid, mac, id) {
    buildRDMPacket(idBytes());
}

Mac RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1::hardwareAddress() const {
    QByteArray bytes = data().mid(4, 6);
    bytes.resize(6, '\0');
    return Mac::fromBytes(bytes);
}

QString RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1::toString() const {
    return QStringLiteral("INTERFACE HARDWARE ADDRESS\n") + line("Interface ID: ", u32(0)) +
           QStringLiteral("Address: ") + hardwareAddress().toString() + u'\n';
}

RDM_IPV4_CURRENT_ADDRESS::RDM_IPV4_CURRENT_ADDRESS(RDMUid uid, Mac mac, quint32 id)
    : RdmInterfacePid(rdm_pid::IPV4_CURRENT_ADDRESS, QStringLiteral("IPv4 Current Address"), uid,
                      mac, id) {
    buildRDMPacket(idBytes());
}

QString RDM_IPV4_CURRENT_ADDRESS::dhcpStatusString() const {
    switch (u8(9)) {
    case 0:
        return QStringLiteral("DHCP_STATUS_INACTIVE");
    case 1:
        return QStringLiteral("DHCP_STATUS_ACTIVE");
    default:
        return QStringLiteral("DHCP_STATUS_UNKNOWN");
    }
}

QString RDM_IPV4_CURRENT_ADDRESS::toString() const {
    return QStringLiteral("INTERFACE IPv4 ADDRESS\n") + line("Interface ID: ", u32(0)) +
           QStringLiteral("Address: ") + ipv4AddressString() + u'\n' +
           line("Netmask: ", netmask()) + QStringLiteral("DHCP Status: ") + dhcpStatusString() +
           u'\n';
}

RDM_IPV4_DHCP_MODE::RDM_IPV4_DHCP_MODE(RDMUid uid, Mac mac, quint32 id, bool isSet, int newMode)
    : RdmInterfacePid(rdm_pid::IPV4_DHCP_MODE, QStringLiteral("IPv4 DHCP Mode"), uid, mac, id) {
    settable = true;
    if (isSet)
        buildRDMPacket(idBytes() + QByteArray(1, char(newMode & 0xFF)), true);
    else
        buildRDMPacket(idBytes());
}

QString RDM_IPV4_DHCP_MODE::toString() const {
    return QStringLiteral("INTERFACE IPV4 DHCP MODE\n") + line("Interface ID: ", u32(0)) +
           line("DCHP Mode: ", dhcpMode());
}

RDM_IPV4_ZEROCONF_MODE::RDM_IPV4_ZEROCONF_MODE(RDMUid uid, Mac mac, quint32 id, bool isSet,
                                               int newMode)
    : RdmInterfacePid(rdm_pid::IPV4_ZEROCONF_MODE, QStringLiteral("IPv4 Zeroconf Mode"), uid, mac,
                      id) {
    settable = true;
    if (isSet)
        buildRDMPacket(idBytes() + QByteArray(1, char(newMode & 0xFF)), true);
    else
        buildRDMPacket(idBytes());
}

QString RDM_IPV4_ZEROCONF_MODE::toString() const {
    return QStringLiteral("INTERFACE IPV4 DHCP MODE\n") + line("Interface ID: ", u32(0)) +
           line("Zeroconf Mode: ", zeroconfMode());
}

RDM_IPV4_STATIC_ADDRESS::RDM_IPV4_STATIC_ADDRESS(RDMUid uid, Mac mac, quint32 id, bool isSet,
                                                 std::optional<QByteArray> newAddress,
                                                 int newNetmask)
    : RdmInterfacePid(rdm_pid::IPV4_STATIC_ADDRESS, QStringLiteral("IPv4 Static Address"), uid, mac,
                      id) {
    settable = true;
    if (isSet) {
        const QByteArray address = newAddress.value_or(QByteArray(4, '\0'));
        if (address.size() < 4) throw KLException("A static address needs four bytes", false);
        buildRDMPacket(idBytes() + address.left(4) + QByteArray(1, char(newNetmask & 0xFF)), true);
    } else {
        buildRDMPacket(idBytes());
    }
}

QString RDM_IPV4_STATIC_ADDRESS::toString() const {
    return QStringLiteral("STATIC IPv4 ADDRESS\n") + line("Identifier: ", u32(0)) +
           QStringLiteral("Address: ") + address() + u'\n' + line("Netmask: ", netmask());
}

RDM_INTERFACE_RENEW_DHCP::RDM_INTERFACE_RENEW_DHCP(RDMUid uid, Mac mac, quint32 id)
    : RdmInterfacePid(rdm_pid::INTERFACE_RENEW_DHCP, QStringLiteral("Interface Renew DHCP"), uid,
                      mac, id) {
    settable = true;
    buildRDMPacket(idBytes(), true);
}

RDM_INTERFACE_RELEASE_DHCP::RDM_INTERFACE_RELEASE_DHCP(RDMUid uid, Mac mac, quint32 id)
    : RdmInterfacePid(rdm_pid::INTERFACE_RELEASE_DHCP, QStringLiteral("Interface Release DHCP"),
                      uid, mac, id) {
    settable = true;
    buildRDMPacket(idBytes(), true);
}

RDM_INTERFACE_APPLY_CONFIGURATION::RDM_INTERFACE_APPLY_CONFIGURATION(RDMUid uid, Mac mac,
                                                                     quint32 id)
    : RdmInterfacePid(rdm_pid::INTERFACE_APPLY_CONFIGURATION,
                      QStringLiteral("Interface Apply Configuration"), uid, mac, id) {
    settable = true;
    buildRDMPacket(idBytes(), true);
}

RDM_IPV4_DEFAULT_ROUTE::RDM_IPV4_DEFAULT_ROUTE(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::IPV4_DEFAULT_ROUTE, QStringLiteral("IPv4 Default Route"), uid, mac) {
    settable = true;
    buildRDMPacket();
}

QString RDM_IPV4_DEFAULT_ROUTE::toString() const {
    return QStringLiteral("IPV4 DEFAULT ROUTE\n") + line("Interface ID: ", routeInterface()) +
           line("Default Route: ", route());
}

// ---- the interface list ----

RDM_LIST_INTERFACES::RDM_LIST_INTERFACES(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::LIST_INTERFACES, QStringLiteral("Network Interfaces"), uid, mac) {
    cardKind = RdmCardKind::networkInterface;
    buildRDMPacket();
}

PidTask<void> RDM_LIST_INTERFACES::send(RdmPidLink* link) {
    auto keep = self();
    interfaces.clear();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    if (!acknowledged()) throw KLException("No answer to LIST_INTERFACES: " + outcomeText(), false);
    const int count = pdl() / 6;
    for (int i = 0; i < count; ++i) {
        const quint32 id = u32(6 * i);
        auto label = makeFollowUp<RDM_INTERFACE_LABEL>(*this, uid(), mac(), id);
        auto pending2 = label->send(link);
        co_await pending2;
        auto hardware = makeFollowUp<RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1>(*this, uid(), mac(), id);
        auto pending3 = hardware->send(link);
        co_await pending3;
        auto dhcp = makeFollowUp<RDM_IPV4_DHCP_MODE>(*this, uid(), mac(), id);
        auto pending4 = dhcp->send(link);
        co_await pending4;
        auto zeroconf = makeFollowUp<RDM_IPV4_ZEROCONF_MODE>(*this, uid(), mac(), id);
        auto pending5 = zeroconf->send(link);
        co_await pending5;
        auto current = makeFollowUp<RDM_IPV4_CURRENT_ADDRESS>(*this, uid(), mac(), id);
        auto pending6 = current->send(link);
        co_await pending6;
        auto fixed = makeFollowUp<RDM_IPV4_STATIC_ADDRESS>(*this, uid(), mac(), id);
        auto pending7 = fixed->send(link);
        co_await pending7;
        auto route = makeFollowUp<RDM_IPV4_DEFAULT_ROUTE>(*this, uid(), mac());
        auto pending8 = route->send(link);
        co_await pending8;
        for (const RDM_PID_CLASS* answer : {static_cast<const RDM_PID_CLASS*>(label.get()),
                                            static_cast<const RDM_PID_CLASS*>(hardware.get()),
                                            static_cast<const RDM_PID_CLASS*>(dhcp.get()),
                                            static_cast<const RDM_PID_CLASS*>(zeroconf.get()),
                                            static_cast<const RDM_PID_CLASS*>(current.get()),
                                            static_cast<const RDM_PID_CLASS*>(fixed.get()),
                                            static_cast<const RDM_PID_CLASS*>(route.get())}) {
            if (!answer->acknowledged()) {
                throw KLException(QStringLiteral("No answer to ") + answer->name +
                                      QStringLiteral(" of interface ") + QString::number(id),
                                  false);
            }
        }
        RDM_NETWORK_INTERFACE n;
        n.interfaceId = id;
        n.hardwareType = u16(6 * i + 4);
        n.label = label->label();
        n.hardwareAddress = hardware->hardwareAddress();
        n.dhcpMode = dhcp->dhcpMode();
        n.zeroconfMode = zeroconf->zeroconfMode();
        n.dhcpStatus = current->dhcpStatusString();
        n.currentAddress = current->ipv4AddressString();
        n.netmask = current->netmask();
        n.staticAddress = fixed->address();
        for (int b = 0; b < 4; ++b)
            n.staticAddressBytes[b] = quint8(fixed->u8(4 + b));
        n.staticNetmask = fixed->netmask();
        n.defaultRoute = route->route();
        interfaces.push_back(n);
    }
}

QString RDM_LIST_INTERFACES::toString() const {
    QString s = QStringLiteral("LIST INTERFACES\n");
    for (const auto& i : interfaces)
        s += line("Interface ID: ", i.interfaceId) + line("Hardware Type: ", i.hardwareType);
    return s;
}

// ---- DNS ----

RDM_DNS_IPV4_NAME_SERVER::RDM_DNS_IPV4_NAME_SERVER(RDMUid uid, Mac mac, int serverIndex_,
                                                   bool isSet_,
                                                   std::optional<QByteArray> newAddress)
    : RDM_PID_CLASS(rdm_pid::DNS_IPV4_NAME_SERVER, QStringLiteral("DNS Name Servers"), uid, mac),
      serverIndex(serverIndex_), isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::dnsNameServer;
    if (isSet) {
        if (!newAddress) throw KLException("A name server SET needs the address", false);
        buildRDMPacket(QByteArray(1, char(serverIndex & 0xFF)) +
                           newAddress->left(RDMPacket::kMaxPdl - 1),
                       true);
    } else {
        buildRDMPacket(QByteArray(1, char(serverIndex & 0xFF)));
    }
}

std::optional<QByteArray> RDM_DNS_IPV4_NAME_SERVER::readBackData() const {
    return QByteArray(1, char(serverIndex & 0xFF));
}

PidTask<void> RDM_DNS_IPV4_NAME_SERVER::send(RdmPidLink* link) {
    auto keep = self();
    if (isSet) {
        auto pending9 = RDM_PID_CLASS::send(link);
        co_await pending9;
        co_return;
    }
    addresses.clear();
    auto pending10 = RDM_PID_CLASS::send(link);
    co_await pending10;
    if (!acknowledged())
        throw KLException("No answer to DNS_IPV4_NAME_SERVER: " + outcomeText(), false);
    addresses[u8(0)] = address();
    if (serverIndex != 0) co_return;
    for (int index = 1; index <= 2; ++index) {
        auto other = makeFollowUp<RDM_DNS_IPV4_NAME_SERVER>(*this, uid(), mac(), index);
        auto pending11 = other->send(link);
        co_await pending11;
        for (const auto& [k, v] : other->addresses)
            addresses[k] = v;
    }
}

QString RDM_DNS_IPV4_NAME_SERVER::toString() const {
    return QStringLiteral("DNS IPv4 NAME SERVER\n") + line("Index: ", u8(0)) +
           QStringLiteral("Address: ") + byteListText(address()) + u'\n';
}

RDM_DNS_HOSTNAME::RDM_DNS_HOSTNAME(RDMUid uid, Mac mac, bool isSet_, QString newHostname)
    : RDM_PID_CLASS(rdm_pid::DNS_HOSTNAME, QStringLiteral("DNS Hostname"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::genericTextField;
    if (isSet)
        buildRDMPacket(textBytes(newHostname), true);
    else
        buildRDMPacket();
}

QVariant RDM_DNS_HOSTNAME::currentValue() const {
    return acknowledged() ? QVariant(hostname()) : QVariant();
}

PidTask<std::optional<bool>> RDM_DNS_HOSTNAME::onChange(const QVariant& value, RdmPidLink* link) {
    auto change = std::make_shared<RDM_DNS_HOSTNAME>(uid(), mac(), true, value.toString());
    auto pending12 = sendChange(change, *this, link, true);
    co_return co_await pending12;
}

RDM_DNS_DOMAIN_NAME::RDM_DNS_DOMAIN_NAME(RDMUid uid, Mac mac, bool isSet_, QString newDomain)
    : RDM_PID_CLASS(rdm_pid::DNS_DOMAIN_NAME, QStringLiteral("DNS Domain Name"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::genericTextField;
    if (isSet)
        buildRDMPacket(textBytes(newDomain), true);
    else
        buildRDMPacket();
}

QVariant RDM_DNS_DOMAIN_NAME::currentValue() const {
    return acknowledged() ? QVariant(text(0)) : QVariant();
}

PidTask<std::optional<bool>> RDM_DNS_DOMAIN_NAME::onChange(const QVariant& value,
                                                           RdmPidLink* link) {
    auto change = std::make_shared<RDM_DNS_DOMAIN_NAME>(uid(), mac(), true, value.toString());
    auto pending13 = sendChange(change, *this, link, true);
    co_return co_await pending13;
}

} // namespace kl
