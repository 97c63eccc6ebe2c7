#pragma once
// The network interface card (the device's IPv4 interfaces as its read sequence gathered them,
// DHCP renew and release, and the edit form: DHCP and zeroconf modes, static address and one of
// the netmasks /0, /8, /16 and /32; SUBMIT sends what changed and the apply request at once)
// and the dimmer card (maximum and minimum levels,
// the behaviour below the minimum). Rules shared with every card: rdm_card_state.h. UI thread.

#include "Models/Data/rdm/pid_classes/esta/network_pids.h"
#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include <QVariantList>
#include <array>

namespace kl {

class RdmNetworkInterfaceCardState : public RdmCardState {
    Q_OBJECT
    // One map per interface: "id", "label", "rows" (the panel's lines), "dhcpEnabled", "open".
    Q_PROPERTY(QVariantList interfaces READ interfaces NOTIFY changed)
    Q_PROPERTY(int editingIndex READ editingIndex NOTIFY changed)
    Q_PROPERTY(bool dhcpOn READ dhcpOn NOTIFY changed)
    Q_PROPERTY(bool zeroconfOn READ zeroconfOn NOTIFY changed)
    Q_PROPERTY(QVariantList octets READ octets NOTIFY changed)
    Q_PROPERTY(int netmask READ netmask NOTIFY changed)
    Q_PROPERTY(QVariantList netmaskChoices READ netmaskChoices CONSTANT)
public:
    RdmNetworkInterfaceCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                                 QObject* parent = nullptr);
    QString title() const override { return QStringLiteral("Network Interfaces"); }
    QString description() const override {
        return QStringLiteral("Settings related to network connectivity.");
    }
    QVariantList interfaces() const;
    const std::vector<RDM_NETWORK_INTERFACE>& records() const { return _interfaces; }
    int editingIndex() const { return _editing; }
    bool dhcpOn() const { return _dhcp == 1; }
    bool zeroconfOn() const { return _zeroconf == 1; }
    QVariantList octets() const;
    int netmask() const { return _netmask; }
    // The form's four netmask buttons. A device's other prefix (say /24) shows none of them
    // chosen and is kept unless one is tapped.
    QVariantList netmaskChoices() const { return {0, 8, 16, 32}; }

    Q_INVOKABLE void toggleOpen(int i);
    Q_INVOKABLE void renewDhcp(int i);
    Q_INVOKABLE void releaseDhcp(int i);
    Q_INVOKABLE void edit(int i);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void toggleDhcp() { _dhcp = _dhcp == 1 ? 0 : 1, emit changed(); }
    Q_INVOKABLE void toggleZeroconf() { _zeroconf = _zeroconf == 1 ? 0 : 1, emit changed(); }
    Q_INVOKABLE void setOctet(int k, double value);
    Q_INVOKABLE void openOctetPad(int k, QObject* context);
    Q_INVOKABLE void setNetmask(int prefix);
    // Sends the changed settings and then the apply request, each after the previous one was
    // acknowledged; with nothing changed it closes the form and sends nothing. The form takes
    // the values as they stand: the device answers for what it accepts.
    Q_INVOKABLE void submit();
    // The requests a submit would send (empty: nothing changed).
    std::vector<RdmPidPtr> pendingChanges() const;

private:
    std::vector<RDM_NETWORK_INTERFACE> _interfaces;
    std::vector<bool> _open;
    int _editing = -1;
    int _dhcp = 0, _zeroconf = 0, _netmask = 0;
    std::array<int, 4> _octets{};
};

class RdmDimmerInfoCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(double maximum READ maximum NOTIFY changed)
    Q_PROPERTY(double minimumIncreasing READ minimumIncreasing NOTIFY changed)
    Q_PROPERTY(double minimumDecreasing READ minimumDecreasing NOTIFY changed)
    Q_PROPERTY(int maximumFrom READ maximumFrom CONSTANT)
    Q_PROPERTY(int maximumTo READ maximumTo CONSTANT)
    Q_PROPERTY(int minimumFrom READ minimumFrom CONSTANT)
    Q_PROPERTY(int minimumTo READ minimumTo CONSTANT)
    Q_PROPERTY(bool split READ split CONSTANT)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool modified READ modified NOTIFY changed)
    Q_PROPERTY(bool holdMinimum READ holdMinimum NOTIFY changed)
    Q_PROPERTY(QString resolutionText READ resolutionText CONSTANT)
    Q_PROPERTY(QString curvesText READ curvesText CONSTANT)
public:
    RdmDimmerInfoCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                           QObject* parent = nullptr);
    QString title() const override { return QStringLiteral("Dimmer Information"); }
    QString description() const override {
        return QStringLiteral("Settings related to the device's dimmer functionality.");
    }
    double maximum() const { return _max; }
    double minimumIncreasing() const { return _minInc; }
    double minimumDecreasing() const { return _minDec; }
    int storedMaximum() const { return _storedMax; }
    int storedMinimumIncreasing() const { return _storedMinInc; }
    int storedMinimumDecreasing() const { return _storedMinDec; }
    int maximumFrom() const;
    int maximumTo() const;
    int minimumFrom() const;
    int minimumTo() const;
    bool split() const;
    bool editing() const { return _editing; }
    bool modified() const { return _modified; }
    bool holdMinimum() const { return _storedBelow != 0; }
    QString resolutionText() const;
    QString curvesText() const;

    Q_INVOKABLE void startEditing() { _editing = true, emit changed(); }
    // Slider moves (taken only while editing).
    Q_INVOKABLE void moveMaximum(double v);
    Q_INVOKABLE void moveMinimumIncreasing(double v);
    Q_INVOKABLE void moveMinimumDecreasing(double v);
    // Sends only the levels that changed; each takes the new value once acknowledged, else
    // its sliders return to what the device holds.
    Q_INVOKABLE void save();
    Q_INVOKABLE void toggleBelowMinimum();

private:
    void saveMinimum(int inc, int dec, const QString& maximumRefused);
    double _max = 0, _minInc = 0, _minDec = 0;
    int _storedMax = 0, _storedMinInc = 0, _storedMinDec = 0, _storedBelow = 0;
    bool _editing = false, _modified = false;
};

} // namespace kl
