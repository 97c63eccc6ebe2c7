#include "Pages/Devices/Rdm_Cards/rdm_composite_cards.h"

#include "Controllers/Helpers/toast.h"
#include "Models/Data/rdm/pid_classes/esta/device_settings_pids.h"
#include "Models/Data/rdm/pid_classes/esta/network_pids.h"
#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"
#include "Models/Data/rdm/pid_classes/esta/status_pids.h"
#include "Views/Widgets/hex_pin_pads.h"
#include "Views/Widgets/number_pad.h"

#include <cmath>

namespace kl {

// ---- lock ----

RdmLockCardState::RdmLockCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                   QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    _state = this->object()->acknowledged() ? this->object()->u8(0) : 0;
    // The class keys its options by lock-state number: 0 "Unlocked", n the description of n.
    const RdmOptions options = this->object()->options();
    for (int s = 0; s < this->object()->valueCount(); ++s) {
        QString label;
        for (const auto& [k, l] : options)
            if (k == s) label = l;
        if (s == 0 && label.isEmpty()) label = QStringLiteral("Unlocked");
        _buttons.append(
            QVariantMap{{QStringLiteral("state"), s}, {QStringLiteral("label"), label}});
    }
}

void RdmLockCardState::press(int state, QObject* context) {
    if (busy()) return;
    QPointer<RdmLockCardState> self(this);
    showPinPad(context, {[self, state](int pin) {
                             if (self) self->setState(state, pin);
                         },
                         QStringLiteral("Enter the device's PIN")});
}

void RdmLockCardState::setState(int state, int pin) {
    auto change =
        std::make_shared<RDM_LOCK_STATE>(object()->uid(), object()->mac(), true, state, pin);
    sendObject(change, [this, state](const RdmChangeOutcome& o) {
        if (o.acknowledged) _state = state;
        emit changed();
    });
}

void RdmLockCardState::changePin(QObject* context) {
    if (busy()) return;
    QPointer<RdmLockCardState> self(this);
    QPointer<QObject> ctx(context);
    // Three pads one after the other; closing any of them ends the change.
    showPinPad(context, {[self, ctx](int current) {
                             if (!self) return;
                             showPinPad(ctx,
                                        {[self, ctx, current](int next) {
                                             if (!self) return;
                                             showPinPad(ctx,
                                                        {[self, current, next](int again) {
                                                             if (self)
                                                                 self->setPin(current, next, again);
                                                         },
                                                         QStringLiteral("Confirm the new PIN")});
                                         },
                                         QStringLiteral("Enter the new PIN")});
                         },
                         QStringLiteral("Enter the device's PIN")});
}

void RdmLockCardState::setPin(int currentPin, int newPin, int confirmedPin) {
    if (newPin != confirmedPin) {
        toast(QStringLiteral("New PIN entries did not match."));
        setMessage(QStringLiteral("New PIN entries did not match."));
        return;
    }
    auto change =
        std::make_shared<RDM_LOCK_PIN>(object()->uid(), object()->mac(), currentPin, newPin);
    sendObject(change, [this](const RdmChangeOutcome& o) {
        if (o.acknowledged) toast(QStringLiteral("PIN changed."));
    });
}

// ---- display level ----

RdmDisplayLevelCardState::RdmDisplayLevelCardState(RdmPidPtr object,
                                                   std::shared_ptr<RdmPidLink> link,
                                                   QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    _shown = this->object()->acknowledged() ? this->object()->u8(0) : 0;
    _lastSent = _shown;
}

void RdmDisplayLevelCardState::changeLevel(double value) {
    const int l = int(std::clamp(std::round(value), 0.0, 255.0)); // halves away from zero
    if (busy()) {
        _shown = l;
        emit changed();
        return;
    }
    _shown = l;
    sendLevel(l);
}

void RdmDisplayLevelCardState::sendLevel(int level) {
    _lastSent = level;
    auto change =
        std::make_shared<RDM_DISPLAY_LEVEL>(object()->uid(), object()->mac(), true, level);
    sendObject(change, [this](const RdmChangeOutcome&) {
        // Busy is clear whatever the answer was; the level the user moved to meanwhile follows.
        if (_shown != _lastSent) sendLevel(_shown);
    });
}

// ---- DNS name servers ----

namespace {
QString serverText(const QByteArray& b) {
    if (b.size() < 4 || b.count('\0') == 4) return QStringLiteral("Unconfigured");
    return rdmAddressText(b.left(4));
}
} // namespace

RdmDnsNameServerCardState::RdmDnsNameServerCardState(RdmPidPtr object,
                                                     std::shared_ptr<RdmPidLink> link,
                                                     QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    if (auto* dns = dynamic_cast<RDM_DNS_IPV4_NAME_SERVER*>(this->object().get()))
        _addresses = dns->addresses; // only what the device answered
}

QVariantList RdmDnsNameServerCardState::servers() const {
    QVariantList l;
    for (const auto& [index, bytes] : _addresses)
        l.append(QVariantMap{{QStringLiteral("index"), index},
                             {QStringLiteral("text"), serverText(bytes)}});
    return l;
}

QVariantList RdmDnsNameServerCardState::octets() const {
    QVariantList l;
    for (int o : _octets)
        l.append(o);
    return l;
}

void RdmDnsNameServerCardState::edit(int index) {
    auto it = _addresses.find(index);
    if (it == _addresses.end()) return;
    for (int k = 0; k < 4; ++k)
        _octets[std::size_t(k)] = k < it->second.size() ? quint8(it->second[k]) : 0;
    _editing = index;
    emit changed();
}

void RdmDnsNameServerCardState::cancelEdit() {
    _editing = -1;
    emit changed();
}

void RdmDnsNameServerCardState::setOctet(int k, double value) {
    if (k < 0 || k > 3) return;
    _octets[std::size_t(k)] = int(std::clamp(std::trunc(value), 0.0, 255.0));
    emit changed();
}

void RdmDnsNameServerCardState::openOctetPad(int k, QObject* context) {
    QPointer<RdmDnsNameServerCardState> self(this);
    NumberPadBottomDrawer pad(
        [self, k](double v) {
            if (self) self->setOctet(k, v);
        },
        QStringLiteral("Set IP Octet"), k >= 0 && k < 4 ? _octets[std::size_t(k)] : 0);
    pad.isDouble = false;
    pad.min = 0;
    pad.max = 255;
    pad.maxDigits = 3;
    pad.clampOnApply = true;
    showNumberPad(context, std::move(pad));
}

void RdmDnsNameServerCardState::submit() {
    if (_editing < 0 || busy()) return;
    const int index = _editing;
    QByteArray bytes;
    for (int o : _octets)
        bytes.append(char(o));
    if (_addresses[index] == bytes) {
        cancelEdit();
        return;
    }
    auto change = std::make_shared<RDM_DNS_IPV4_NAME_SERVER>(object()->uid(), object()->mac(),
                                                             index, true, bytes);
    sendObject(change, [this, index, bytes](const RdmChangeOutcome& o) {
        if (o.acknowledged) {
            _addresses[index] = bytes;
            _editing = -1;
        }
        emit changed();
    });
}

// ---- communication status ----

RdmCommsStatusCardState::RdmCommsStatusCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                                 QObject* parent)
    : RdmCardState(std::move(object), std::move(link), parent) {
    const auto& o = *this->object();
    _counts = {o.u16(0), o.u16(2), o.u16(4)};
}

void RdmCommsStatusCardState::refresh() {
    if (busy()) return;
    auto read = std::make_shared<RDM_COMMS_STATUS>(object()->uid(), object()->mac());
    sendObject(read, [this, read](const RdmChangeOutcome& o) {
        if (o.acknowledged)
            _counts = {read->shortMessage(), read->lengthMismatch(), read->checksumFail()};
        emit changed();
    });
}

void RdmCommsStatusCardState::clear() {
    if (busy()) return;
    sendObject(std::make_shared<RDM_COMMS_STATUS>(object()->uid(), object()->mac(), true),
               [this](const RdmChangeOutcome& o) {
                   if (o.acknowledged) _counts = {0, 0, 0};
                   emit changed();
               });
}

} // namespace kl
