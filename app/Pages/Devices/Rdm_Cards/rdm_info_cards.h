#pragma once
// Cards that mostly show what the device reported: one sensor (its values scaled and with
// their unit, and "RECORD"), the DMX slots of the current personality (one panel per
// channel), the devices behind a proxy (read again with "REFRESH") and the preset
// capabilities. Rules shared with every card: rdm_card_state.h. UI thread.

#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include <QStringList>
#include <QVariantList>

namespace kl {

class RdmSensorCardState : public RdmCardState {
    Q_OBJECT
    // Present, lowest, highest and recorded value texts.
    Q_PROPERTY(QStringList values READ values CONSTANT)
public:
    using RdmCardState::RdmCardState;
    QString title() const override;
    QString description() const override;
    QStringList values() const;
    // The value text of a raw reading: scaled by the definition's prefix, with its unit.
    QString valueText(int raw) const;
    // Asks the device to record the sensor; a refusal or silence shows its reason.
    Q_INVOKABLE void record();

private:
    bool definitionCounts() const;
};

// Text lines, and at most one button under them.
class RdmLinesCardState : public RdmCardState {
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
public:
    using RdmCardState::RdmCardState;
    virtual QStringList lines() const = 0;
    virtual QString actionLabel() const { return {}; }
    Q_INVOKABLE virtual void action() {}
};

class RdmPresetInfoCardState : public RdmLinesCardState {
    Q_OBJECT
public:
    using RdmLinesCardState::RdmLinesCardState;
    QString description() const override {
        return QStringLiteral("Describes the device's preset playback capabilities.");
    }
    QStringList lines() const override;
};

class RdmProxiedDevicesCardState : public RdmLinesCardState {
    Q_OBJECT
public:
    RdmProxiedDevicesCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                               QObject* parent = nullptr);
    QString description() const override {
        return QStringLiteral("The child devices controlled by a single proxy device.");
    }
    QStringList lines() const override;
    QString actionLabel() const override { return QStringLiteral("REFRESH"); }
    // Reads the list and the count again; the card takes them once both were acknowledged.
    void action() override;

private:
    std::vector<RDMUid> _uids;
    int _count = 0;
    bool _changed = false;
};

class RdmSlotInfoCardState : public RdmCardState {
    Q_OBJECT
    // One map per slot: "header", "description", "lines", "open".
    Q_PROPERTY(QVariantList slotList READ slotList NOTIFY changed)
public:
    RdmSlotInfoCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link,
                         QObject* parent = nullptr);
    QString title() const override { return QStringLiteral("DMX Slot Information"); }
    QString description() const override {
        return QStringLiteral("Information about the device's DMX channels.");
    }
    QVariantList slotList() const;
    Q_INVOKABLE void toggle(int i);

private:
    std::vector<bool> _open;
};

// What the device is: DEVICE_INFO, the boot software version, the product details and the
// supported parameters with their descriptions.
class RdmDeviceInfoCardState : public RdmLinesCardState {
    Q_OBJECT
public:
    using RdmLinesCardState::RdmLinesCardState;
    QString title() const override { return QStringLiteral("Device Info"); }
    QString description() const override {
        return QStringLiteral("Some basic details on your RDM device:\n\n ") + object()->toString();
    }
    QStringList lines() const override;
};

class RdmBootSoftwareCardState : public RdmLinesCardState {
    Q_OBJECT
public:
    using RdmLinesCardState::RdmLinesCardState;
    QString title() const override { return QStringLiteral("Boot Software Version"); }
    QString description() const override {
        return QStringLiteral("Version information for the device's boot software.");
    }
    QStringList lines() const override;
};

class RdmDetailIdListCardState : public RdmLinesCardState {
    Q_OBJECT
public:
    using RdmLinesCardState::RdmLinesCardState;
    QString description() const override {
        return QStringLiteral("The product details the device reports: what kind of device it "
                              "is and what it is built with.");
    }
    QStringList lines() const override;
};

class RdmSupportedParametersCardState : public RdmLinesCardState {
    Q_OBJECT
public:
    using RdmLinesCardState::RdmLinesCardState;
    QString title() const override { return QStringLiteral("Supported Parameters"); }
    QString description() const override {
        return QStringLiteral("All of the parameters reported by the device");
    }
    // "name - description (0xPPPP)" per supported PID, in the device's order.
    QStringList lines() const override;
};

// STATUS_MESSAGES: tabs for the queued message and the last, advisory, warning and error
// messages the device reports; each tab is fetched when it is pressed, and the refresh icon
// empties the lists and fetches the selected tab again.
class RdmStatusMessagesCardState : public RdmCardState {
    Q_OBJECT
    // -1 the queued message, 1 last, 2 advisory, 3 warning, 4 error.
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(QStringList messages READ messages NOTIFY changed)
    Q_PROPERTY(QString queuedText READ queuedText NOTIFY changed)
public:
    using RdmCardState::RdmCardState;
    QString title() const override { return QStringLiteral("Status Messages"); }
    QString description() const override { return QStringLiteral("A message from the RDM device"); }
    int tab() const { return _tab; }
    QStringList messages() const;
    QString queuedText() const { return _queued; }
    Q_INVOKABLE void selectTab(int key);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshQueuedMessage();
    Q_INVOKABLE void clearStatusId();

private:
    void fetch(int type, std::function<void()> then);
    int _tab = 2;
    QString _queued = QStringLiteral("None");
};

} // namespace kl
