#include "Pages/Devices/Rdm_Cards/rdm_network_cards.h"

#include "Models/Data/rdm/pid_classes/esta/dimmer_pids.h"
#include "Views/Widgets/number_pad.h"

#include <cmath>

namespace kl {

// ---- network interfaces ----

RdmNetworkInterfaceCardState::RdmNetworkInterfaceCardState(RdmPidPtr object,
                                                           std::shared_ptr<RdmPidLink> link,
                                                           QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    // Only what the read sequence gathered: no placeholder interface.
    if (auto* list = dynamic_cast<RDM_LIST_INTERFACES*>(this->object().get()))
        _interfaces = list->interfaces;
    _open.assign(_interfaces.size(), false);
}

QVariantList RdmNetworkInterfaceCardState::interfaces() const {
    QVariantList l;
    for (std::size_t i = 0; i < _interfaces.size(); ++i) {
        const auto& n = _interfaces[i];
        const QStringList rows{
            QStringLiteral("Hardware Type: ") + QString::number(n.hardwareType),
            QStringLiteral("MAC: ") + n.hardwareAddress.toString(),
            QStringLiteral("DHCP Mode: ") + QString::number(n.dhcpMode),
            QStringLiteral("DHCP Status: ") + n.dhcpStatus,
            QStringLiteral("Zeroconf Mode: ") + QString::number(n.zeroconfMode),
            QStringLiteral("IPv4 Address: ") + n.currentAddress,
            QStringLiteral("Netmask: ") + QString::number(n.netmask),
            QStringLiteral("Static IPv4 Address: ") + n.staticAddress,
            QStringLiteral("Static Netmask: ") + QString::number(n.staticNetmask),
            QStringLiteral("Default Route: ") + QString::number(n.defaultRoute),
        };
        l.append(QVariantMap{{QStringLiteral("id"), qint64(n.interfaceId)},
                             {QStringLiteral("label"), n.label},
                             {QStringLiteral("rows"), rows},
                             {QStringLiteral("dhcpEnabled"), n.dhcpMode == 1},
                             {QStringLiteral("open"), bool(_open[i])}});
    }
    return l;
}

QVariantList RdmNetworkInterfaceCardState::octets() const {
    QVariantList l;
    for (int o : _octets)
        l.append(o);
    return l;
}

void RdmNetworkInterfaceCardState::toggleOpen(int i) {
    if (i < 0 || i >= int(_open.size())) return;
    _open[std::size_t(i)] = !_open[std::size_t(i)];
    emit changed();
}

void RdmNetworkInterfaceCardState::renewDhcp(int i) {
    if (i < 0 || i >= int(_interfaces.size()) || busy()) return;
    const auto& n = _interfaces[std::size_t(i)];
    if (n.dhcpMode != 1) return;
    sendObject(
        std::make_shared<RDM_INTERFACE_RENEW_DHCP>(object()->uid(), object()->mac(), n.interfaceId),
        {});
}

void RdmNetworkInterfaceCardState::releaseDhcp(int i) {
    if (i < 0 || i >= int(_interfaces.size()) || busy()) return;
    const auto& n = _interfaces[std::size_t(i)];
    if (n.dhcpMode != 1) return;
    sendObject(std::make_shared<RDM_INTERFACE_RELEASE_DHCP>(object()->uid(), object()->mac(),
                                                            n.interfaceId),
               {});
}

void RdmNetworkInterfaceCardState::edit(int i) {
    if (i < 0 || i >= int(_interfaces.size())) return;
    const auto& n = _interfaces[std::size_t(i)];
    _editing = i;
    _dhcp = n.dhcpMode;
    _zeroconf = n.zeroconfMode;
    _netmask = n.staticNetmask;
    for (int k = 0; k < 4; ++k)
        _octets[std::size_t(k)] = n.staticAddressBytes[std::size_t(k)];
    emit changed();
}

void RdmNetworkInterfaceCardState::cancelEdit() {
    _editing = -1;
    emit changed();
}

void RdmNetworkInterfaceCardState::setOctet(int k, double value) {
    if (k < 0 || k > 3) return;
    _octets[std::size_t(k)] = int(std::clamp(std::trunc(value), 0.0, 255.0));
    emit changed();
}

void RdmNetworkInterfaceCardState::openOctetPad(int k, QObject* context) {
    if (k < 0 || k > 3) return;
    QPointer<RdmNetworkInterfaceCardState> self(this);
    NumberPadBottomDrawer pad(
        [self, k](double v) {
            if (self) self->setOctet(k, v);
        },
        QStringLiteral("Set IP Octet"), _octets[std::size_t(k)]);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 255;
    pad.maxDigits = 3;
    pad.clampOnApply = true;
    showNumberPad(context, std::move(pad));
}

void RdmNetworkInterfaceCardState::setNetmask(int prefix) {
    if (!netmaskChoices().contains(prefix)) return;
    _netmask = prefix;
    emit changed();
}

std::vector<RdmPidPtr> RdmNetworkInterfaceCardState::pendingChanges() const {
    std::vector<RdmPidPtr> steps;
    if (_editing < 0) return steps;
    const auto& n = _interfaces[std::size_t(_editing)];
    const RDMUid uid = object()->uid();
    const Mac mac = object()->mac();
    if (_dhcp != n.dhcpMode)
        steps.push_back(std::make_shared<RDM_IPV4_DHCP_MODE>(uid, mac, n.interfaceId, true, _dhcp));
    if (_zeroconf != n.zeroconfMode)
        steps.push_back(
            std::make_shared<RDM_IPV4_ZEROCONF_MODE>(uid, mac, n.interfaceId, true, _zeroconf));
    QByteArray address;
    bool addressChanged = _netmask != n.staticNetmask;
    for (int k = 0; k < 4; ++k) {
        address.append(char(_octets[std::size_t(k)]));
        addressChanged |= _octets[std::size_t(k)] != n.staticAddressBytes[std::size_t(k)];
    }
    if (addressChanged)
        steps.push_back(std::make_shared<RDM_IPV4_STATIC_ADDRESS>(uid, mac, n.interfaceId, true,
                                                                  address, _netmask));
    if (!steps.empty())
        steps.push_back(
            std::make_shared<RDM_INTERFACE_APPLY_CONFIGURATION>(uid, mac, n.interfaceId));
    return steps;
}

void RdmNetworkInterfaceCardState::submit() {
    if (_editing < 0 || busy()) return;
    auto steps = pendingChanges();
    if (steps.empty()) {
        cancelEdit();
        return;
    }
    const int index = _editing;
    const int dhcp = _dhcp, zeroconf = _zeroconf, netmask = _netmask;
    const auto octets = _octets;
    sendSequence(steps, [this, index, dhcp, zeroconf, netmask, octets](int failedAt,
                                                                       const RdmChangeOutcome&) {
        if (failedAt >= 0) return; // the form stays open with the reason; nothing was applied
        auto& n = _interfaces[std::size_t(index)];
        n.dhcpMode = dhcp;
        n.zeroconfMode = zeroconf;
        n.staticNetmask = netmask;
        QByteArray b;
        for (int k = 0; k < 4; ++k) {
            n.staticAddressBytes[std::size_t(k)] = quint8(octets[std::size_t(k)]);
            b.append(char(octets[std::size_t(k)]));
        }
        n.staticAddress = rdmAddressText(b);
        _editing = -1;
        emit changed();
    });
}

// ---- dimmer ----

namespace {
const RDM_DIMMER_INFO* dimmerOf(const RdmPidPtr& p) {
    return dynamic_cast<const RDM_DIMMER_INFO*>(p.get());
}
} // namespace

RdmDimmerInfoCardState::RdmDimmerInfoCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                               QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    if (const auto* d = dimmerOf(this->object())) {
        if (d->maximumLevel && d->maximumLevel->acknowledged())
            _storedMax = d->maximumLevel->maximum();
        if (d->minimumLevel && d->minimumLevel->acknowledged()) {
            _storedMinInc = d->minimumLevel->minimumIncreasing();
            _storedMinDec = d->minimumLevel->minimumDecreasing();
            _storedBelow = d->minimumLevel->onBelowMinimum();
        }
    }
    _max = _storedMax;
    _minInc = _storedMinInc;
    _minDec = _storedMinDec;
}

int RdmDimmerInfoCardState::maximumFrom() const {
    const auto* d = dimmerOf(object());
    return d ? d->maximumLower() : 0;
}
int RdmDimmerInfoCardState::maximumTo() const {
    const auto* d = dimmerOf(object());
    return d ? std::max(d->maximumUpper(), d->maximumLower()) : 0;
}
int RdmDimmerInfoCardState::minimumFrom() const {
    const auto* d = dimmerOf(object());
    return d ? d->minimumLower() : 0;
}
int RdmDimmerInfoCardState::minimumTo() const {
    const auto* d = dimmerOf(object());
    return d ? std::max(d->minimumUpper(), d->minimumLower()) : 0;
}
bool RdmDimmerInfoCardState::split() const {
    const auto* d = dimmerOf(object());
    return d && d->splitSupported();
}
QString RdmDimmerInfoCardState::resolutionText() const {
    const auto* d = dimmerOf(object());
    return QStringLiteral("Dimmer Resolution: ") + QString::number(d ? d->resolutionLevels() : 0);
}
QString RdmDimmerInfoCardState::curvesText() const {
    const auto* d = dimmerOf(object());
    return QStringLiteral("Number of Curves: ") + QString::number(d ? d->supportedCurves() : 0);
}

void RdmDimmerInfoCardState::moveMaximum(double v) {
    if (!_editing) return;
    _max = v;
    _modified = true;
    emit changed();
}
void RdmDimmerInfoCardState::moveMinimumIncreasing(double v) {
    if (!_editing) return;
    _minInc = v;
    _modified = true;
    emit changed();
}
void RdmDimmerInfoCardState::moveMinimumDecreasing(double v) {
    if (!_editing) return;
    _minDec = v;
    _modified = true;
    emit changed();
}

void RdmDimmerInfoCardState::save() {
    if (busy()) return;
    _editing = false;
    _modified = false;
    emit changed();
    const int max = int(std::trunc(_max));
    const int inc = int(std::trunc(_minInc));
    const int dec = split() ? int(std::trunc(_minDec)) : _storedMinDec;
    const bool minChanged = inc != _storedMinInc || dec != _storedMinDec;
    if (max != _storedMax) {
        sendObject(std::make_shared<RDM_MAXIMUM_LEVEL>(object()->uid(), object()->mac(), true, max),
                   [this, max, minChanged, inc, dec](const RdmChangeOutcome& o) {
                       if (o.acknowledged)
                           _storedMax = max;
                       else
                           _max = _storedMax;
                       emit changed();
                       if (minChanged) saveMinimum(inc, dec, o.reason);
                   });
        return;
    }
    if (minChanged) saveMinimum(inc, dec, {});
}

void RdmDimmerInfoCardState::saveMinimum(int inc, int dec, const QString& maximumRefused) {
    sendObject(std::make_shared<RDM_MINIMUM_LEVEL>(object()->uid(), object()->mac(), true, inc, dec,
                                                   _storedBelow),
               [this, inc, dec, maximumRefused](const RdmChangeOutcome& o) {
                   if (o.acknowledged) {
                       _storedMinInc = inc;
                       _storedMinDec = dec;
                       // The refused maximum's reason stays in view.
                       if (!maximumRefused.isEmpty()) setMessage(maximumRefused);
                   } else {
                       _minInc = _storedMinInc;
                       _minDec = _storedMinDec;
                   }
                   emit changed();
               });
}

void RdmDimmerInfoCardState::toggleBelowMinimum() {
    if (busy()) return;
    const int next = _storedBelow == 0 ? 1 : 0;
    sendObject(std::make_shared<RDM_MINIMUM_LEVEL>(object()->uid(), object()->mac(), true,
                                                   _storedMinInc, _storedMinDec, next),
               [this, next](const RdmChangeOutcome& o) {
                   if (o.acknowledged) _storedBelow = next;
                   emit changed();
               });
}

} // namespace kl
