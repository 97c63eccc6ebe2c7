#pragma once
// IPv4 network interfaces and DNS (E1.37-2). The interface list and the name servers hold
// only what the device answered: both start empty and are rebuilt by each send.
// Shared rules: generic_pid_class.h.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include <array>
#include <map>

namespace kl {

// Four address bytes as the cards write them: "10:0:0:2".
QString rdmAddressText(const QByteArray& fourBytes);

// One interface as gathered from its seven answers.
struct RDM_NETWORK_INTERFACE {
    quint32 interfaceId = 0;
    int hardwareType = 0;
    QString label;
    Mac hardwareAddress;
    int dhcpMode = 0;
    int zeroconfMode = 0;
    QString dhcpStatus;
    QString currentAddress;
    int netmask = 0;
    QString staticAddress;
    std::array<quint8, 4> staticAddressBytes{};
    int staticNetmask = 0;
    quint32 defaultRoute = 0;
};

// The per-interface requests: the identifier in four bytes.
class RdmInterfacePid : public RDM_PID_CLASS {
public:
    quint32 interfaceId;
    std::optional<QByteArray> readBackData() const override;

protected:
    RdmInterfacePid(int pid, QString name, RDMUid uid, Mac mac, quint32 interfaceId);
    QByteArray idBytes() const;
};

class RDM_INTERFACE_LABEL : public RdmInterfacePid {
public:
    RDM_INTERFACE_LABEL(RDMUid uid, Mac mac, quint32 interfaceId);
    QString label() const { return text(4); }
    QString toString() const override;
};

class RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1 : public RdmInterfacePid {
public:
    RDM_INTERFACE_HARDWARE_ADDRESS_TYPE1(RDMUid uid, Mac mac, quint32 interfaceId);
    Mac hardwareAddress() const;
    QString toString() const override;
};

class RDM_IPV4_CURRENT_ADDRESS : public RdmInterfacePid {
public:
    RDM_IPV4_CURRENT_ADDRESS(RDMUid uid, Mac mac, quint32 interfaceId);
    QString ipv4AddressString() const { return rdmAddressText(data().mid(4, 4)); }
    int netmask() const { return u8(8); }
    QString dhcpStatusString() const;
    QString toString() const override;
};

class RDM_IPV4_DHCP_MODE : public RdmInterfacePid {
public:
    RDM_IPV4_DHCP_MODE(RDMUid uid, Mac mac, quint32 interfaceId, bool isSet = false,
                       int newMode = 0);
    int dhcpMode() const { return u8(4); }
    QString toString() const override;
};

class RDM_IPV4_ZEROCONF_MODE : public RdmInterfacePid {
public:
    RDM_IPV4_ZEROCONF_MODE(RDMUid uid, Mac mac, quint32 interfaceId, bool isSet = false,
                           int newMode = 0);
    int zeroconfMode() const { return u8(4); }
    QString toString() const override;
};

class RDM_IPV4_STATIC_ADDRESS : public RdmInterfacePid {
public:
    // Throws for an address of fewer than four bytes; only the first four are used.
    RDM_IPV4_STATIC_ADDRESS(RDMUid uid, Mac mac, quint32 interfaceId, bool isSet = false,
                            std::optional<QByteArray> newAddress = std::nullopt,
                            int newNetmask = 0);
    QString address() const { return rdmAddressText(data().mid(4, 4)); }
    int netmask() const { return u8(8); }
    QString toString() const override;
};

class RDM_INTERFACE_RENEW_DHCP : public RdmInterfacePid {
public:
    RDM_INTERFACE_RENEW_DHCP(RDMUid uid, Mac mac, quint32 interfaceId);
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QString toString() const override { return QStringLiteral("INTERFACE RENEW DHCP\n"); }
};

class RDM_INTERFACE_RELEASE_DHCP : public RdmInterfacePid {
public:
    RDM_INTERFACE_RELEASE_DHCP(RDMUid uid, Mac mac, quint32 interfaceId);
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QString toString() const override { return QStringLiteral("INTERFACE RELEASE DHCP\n"); }
};

class RDM_INTERFACE_APPLY_CONFIGURATION : public RdmInterfacePid {
public:
    RDM_INTERFACE_APPLY_CONFIGURATION(RDMUid uid, Mac mac, quint32 interfaceId);
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QString toString() const override { return QStringLiteral("INTERFACE APPLY CONFIGURATION\n"); }
};

class RDM_IPV4_DEFAULT_ROUTE : public RDM_PID_CLASS {
public:
    RDM_IPV4_DEFAULT_ROUTE(RDMUid uid, Mac mac);
    quint32 routeInterface() const { return u32(0); }
    quint32 route() const { return u32(4); }
    QString toString() const override;
};

class RDM_LIST_INTERFACES : public RDM_PID_CLASS {
public:
    RDM_LIST_INTERFACES(RDMUid uid, Mac mac);
    std::vector<RDM_NETWORK_INTERFACE> interfaces;
    // Throws when an answer is missing; the interfaces gathered before stay.
    PidTask<void> send(RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_DNS_IPV4_NAME_SERVER : public RDM_PID_CLASS {
public:
    RDM_DNS_IPV4_NAME_SERVER(RDMUid uid, Mac mac, int serverIndex = 0, bool isSet = false,
                             std::optional<QByteArray> newAddress = std::nullopt);
    int serverIndex;
    bool isSet;
    // Name-server index (as the device answered it) -> its four address bytes.
    std::map<int, QByteArray> addresses;
    QByteArray address() const { return data().mid(1, 4); }
    std::optional<QByteArray> readBackData() const override;
    // Throws when an answer is missing.
    PidTask<void> send(RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_DNS_HOSTNAME : public RDM_PID_CLASS {
public:
    RDM_DNS_HOSTNAME(RDMUid uid, Mac mac, bool isSet = false, QString newHostname = {});
    bool isSet;
    QString hostname() const { return text(0); }
    QVariant currentValue() const override;
    int maxStringLength() const override { return 63; }
    QString pidDescription() const override {
        return QStringLiteral("The connected DNS hostname.");
    }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override {
        return QStringLiteral("DNS HOSTNAME\nHostname: ") + hostname() + u'\n';
    }
};

class RDM_DNS_DOMAIN_NAME : public RDM_PID_CLASS {
public:
    RDM_DNS_DOMAIN_NAME(RDMUid uid, Mac mac, bool isSet = false, QString newDomain = {});
    bool isSet;
    QVariant currentValue() const override;
    int maxStringLength() const override { return 231; }
    QString pidDescription() const override {
        return QStringLiteral("The connected DNS domain name.");
    }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override {
        return QStringLiteral("DNS DOMAIN NAME\nDomain: ") + text(0) + u'\n';
    }
};

} // namespace kl
