#pragma once
// A fixture's sensors (E1.20): the definition of a sensor, its readings and the command that
// records them. Sensors are numbered from 0; the factory makes its objects for 0xFF.
//
// The audit (`testGet`) asks every sensor the device has: 0 to DEVICE_INFO's sensor count − 1
// (up to 255). A caller that has DEVICE_INFO already sets `auditSensorCount`; otherwise
// `testGet` asks DEVICE_INFO first, and without an answer probes sensors 0 to 4. The result
// holds one item per sensor asked and counts the acknowledged ones in `answered`.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

namespace kl {

class RDM_SENSOR_DEFINITION : public RDM_PID_CLASS {
public:
    RDM_SENSOR_DEFINITION(RDMUid uid, Mac mac, int sensorNumber);
    int sensorNumber;
    int sensorType() const { return u8(1); }
    int unit() const { return u8(2); }
    int prefix() const { return u8(3); }
    int rangeMinimum() const { return s16(4); }
    int rangeMaximum() const { return s16(6); }
    int normalMinimum() const { return s16(8); }
    int normalMaximum() const { return s16(10); }
    // Bit 0 of the support byte (bit 1 is the lowest/highest support, beside it).
    bool recordedValueSupport() const { return (u8(12) & 0x01) != 0; }
    QString description() const { return pdl() > 13 ? text(13) : QString(); }
    int answerEchoBytes() const override { return 1; } // the sensor number
    std::optional<int> auditSensorCount;
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_SENSOR_VALUE : public RDM_PID_CLASS {
public:
    RDM_SENSOR_VALUE(RDMUid uid, Mac mac, int sensorNumber);
    int sensorNumber;
    std::shared_ptr<RDM_SENSOR_DEFINITION> definition;
    int presentValue() const { return s16(1); }
    int lowestValue() const { return s16(3); }
    int highestValue() const { return s16(5); }
    int recordedValue() const { return s16(7); }
    bool advanced() const override { return false; }
    int answerEchoBytes() const override { return 1; } // the sensor number
    std::optional<int> auditSensorCount;
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_RECORD_SENSORS : public RDM_PID_CLASS {
public:
    RDM_RECORD_SENSORS(RDMUid uid, Mac mac, int sensorNumber);
    int sensorNumber;
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QString toString() const override { return QStringLiteral("RECORD SENSORS\n"); }
};

} // namespace kl
