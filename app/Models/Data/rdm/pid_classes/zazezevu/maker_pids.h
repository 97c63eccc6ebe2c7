#pragma once
// The maker's own parameters: the internal fan speed with a text per speed, and the behaviour
// on loss of DMX with its two fixed choices. Shared rules: generic_pid_class.h.

#include "Models/Data/rdm/pid_classes/value_pid_class.h"

namespace kl {

class RDM_ORVAN_FAN_SPEED_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_ORVAN_FAN_SPEED_DESCRIPTION(RDMUid uid, Mac mac, int fanSpeedNumber);
    int fanSpeedNumber;
    QString description() const { return pdl() > 0 ? text(1) : QString(); }
    QString toString() const override;
};

class RDM_ORVAN_FAN_SPEED : public RDM_PID_CLASS {
public:
    RDM_ORVAN_FAN_SPEED(RDMUid uid, Mac mac, bool isSet = false,
                        std::optional<int> newFanSpeed = std::nullopt);
    bool isSet;
    std::optional<int> newFanSpeed;
    // One entry per fan speed 1..N; null where the description was not answered.
    std::vector<std::shared_ptr<RDM_ORVAN_FAN_SPEED_DESCRIPTION>> descriptions;
    int numberFanSpeeds() const { return u8(1); }
    int valueCount() const override { return numberFanSpeeds(); }
    RdmOptions options() const override;
    QString pidDescription() const override;
    bool advanced() const override { return false; }
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_ORVAN_DMX_FAIL_MODE : public RdmValuePid<RDM_ORVAN_DMX_FAIL_MODE> {
public:
    RDM_ORVAN_DMX_FAIL_MODE(RDMUid uid, Mac mac, bool isSet = false, qint64 newFailMode = 0);
    int currentFailMode() const { return u8(0); }
    RdmOptions options() const override {
        return {{0, QStringLiteral("Blackout")}, {1, QStringLiteral("Hold")}};
    }
    int valueCount() const override { return 2; }
    QString pidDescription() const override {
        return QStringLiteral("Set how your device handles when a DMX signal is lost.");
    }
    bool advanced() const override { return false; }
    QString toString() const override;
};

class RDM_ORVAN_DMX_FAIL_MODE_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_ORVAN_DMX_FAIL_MODE_DESCRIPTION(RDMUid uid, Mac mac, int failModeNumber);
    int failModeNumber;
    QString description() const { return text(0); }
    QString toString() const override;
};

} // namespace kl
