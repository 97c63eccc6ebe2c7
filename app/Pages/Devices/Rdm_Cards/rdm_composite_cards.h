#pragma once
// Cards of composite parameters: the lock (states keyed by lock-state number, PIN changes),
// the display level slider, the DNS name servers and the communication status. Rules shared with
// every card: rdm_card_state.h. A PIN is typed on the PIN pad and goes only into the request that
// needs it: it is never kept, shown or logged. UI thread.

#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include <QVariantList>
#include <array>

namespace kl {

class RdmLockCardState : public RdmCardState {
    Q_OBJECT
    // One map per lock state: "state" (the lock-state number, 0 "Unlocked"), "label" ("" for a
    // state whose description the device did not give: an empty place).
    Q_PROPERTY(QVariantList buttons READ buttons CONSTANT)
    Q_PROPERTY(int lockState READ lockState NOTIFY changed)
public:
    RdmLockCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link, QObject* parent = nullptr);
    QVariantList buttons() const { return _buttons; }
    int lockState() const { return _state; }
    // A lock-state button: asks for the PIN, then sets the state.
    Q_INVOKABLE void press(int state, QObject* context = nullptr);
    Q_INVOKABLE void changePin(QObject* context = nullptr);
    // The steps after the pads (the pads call them; tests too).
    void setState(int state, int pin);
    void setPin(int currentPin, int newPin, int confirmedPin);

private:
    QVariantList _buttons;
    int _state = 0;
};

class RdmDisplayLevelCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(int level READ level NOTIFY changed)
public:
    RdmDisplayLevelCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                             QObject* parent = nullptr);
    QString title() const override {
        return QStringLiteral("Display Level (") + QString::number(_shown) + u')';
    }
    QString description() const override {
        return QStringLiteral("Set how your device's display level works");
    }
    int level() const { return _shown; }
    int lastSent() const { return _lastSent; }
    // Every slider change: the first is sent at once; while it is awaited later changes are
    // only shown, and when it ends (in any way) the latest level is sent if it differs.
    Q_INVOKABLE void changeLevel(double value);

private:
    void sendLevel(int level);
    int _shown = 0;
    int _lastSent = 0;
};

class RdmDnsNameServerCardState : public RdmCardState {
    Q_OBJECT
    // One map per server the device reported: "index", "text" (its address or "Unconfigured").
    Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)
    Q_PROPERTY(int editingIndex READ editingIndex NOTIFY changed)
    Q_PROPERTY(QVariantList octets READ octets NOTIFY changed)
public:
    RdmDnsNameServerCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                              QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral("IPv4 name servers for the network device.");
    }
    QVariantList servers() const;
    int editingIndex() const { return _editing; }
    QVariantList octets() const;
    // "Edit" on a row: the four fields start from that server's address.
    Q_INVOKABLE void edit(int index);
    Q_INVOKABLE void cancelEdit();
    // Octet k (0..3) from its pad; values above 255 are brought to 255.
    Q_INVOKABLE void setOctet(int k, double value);
    Q_INVOKABLE void openOctetPad(int k, QObject* context);
    // Sends the edited address when it differs; the row takes it only once acknowledged.
    Q_INVOKABLE void submit();

private:
    std::map<int, QByteArray> _addresses;
    int _editing = -1;
    std::array<int, 4> _octets{};
};

// COMMS_STATUS: the device's three RDM error counters, read again or cleared on request.
class RdmCommsStatusCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(QVariantList counts READ counts NOTIFY changed)
public:
    RdmCommsStatusCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                            QObject* parent = nullptr);
    QString title() const override { return QStringLiteral("Communications Status"); }
    QString description() const override {
        return QStringLiteral("The count of each RDM error type.");
    }
    // Short message, length mismatch, checksum fail.
    QVariantList counts() const { return {_counts[0], _counts[1], _counts[2]}; }
    Q_INVOKABLE void refresh();
    // The counters read 0 only once the device acknowledged the clear.
    Q_INVOKABLE void clear();

private:
    std::array<int, 3> _counts{};
};

} // namespace kl
