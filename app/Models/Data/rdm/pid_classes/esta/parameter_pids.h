#pragma once
// Which parameters a device supports, the E1.20 description of one of them, and the generic
// class that reads and writes a maker's own parameter by the data type its description
// declares. Shared rules: generic_pid_class.h.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include <map>

namespace kl {

class RDM_PARAMETER_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_PARAMETER_DESCRIPTION(RDMUid uid, Mac mac, int requestedPid);
    int requestedPid;
    int describedPid() const { return u16(0); }
    int pdlSize() const { return u8(2); }
    int dataType() const { return u8(3); }
    int commandClass() const { return u8(4); }
    int type() const { return u8(5); }
    int unit() const { return u8(6); }
    int prefix() const { return u8(7); }
    quint32 minValidValue() const { return u32(8); }
    quint32 maxValidValue() const { return u32(12); }
    quint32 defaultValue() const { return u32(16); }
    QString description() const { return pdl() > 20 ? text(20) : QString(); }
    int answerEchoBytes() const override { return 2; } // the described PID
    QString toString() const override;
};

class RDM_SUPPORTED_PARAMETERS : public RDM_PID_CLASS {
public:
    RDM_SUPPORTED_PARAMETERS(RDMUid uid, Mac mac);
    std::vector<int> pids;
    std::map<int, std::shared_ptr<RDM_PARAMETER_DESCRIPTION>> descriptions;
    PidTask<void> send(RdmPidLink* link) override;
    QString toString() const override;
};

// Any manufacturer PID (0x8000-0xFFDF). A SET needs the PID's description with its answer:
// its data type decides how `newValue` is written.
class RDM_GENERIC_MANUFACTURER_PID : public RDM_PID_CLASS {
public:
    RDM_GENERIC_MANUFACTURER_PID(int pid, RDMUid uid, Mac mac, bool isSet = false,
                                 QVariant newValue = {},
                                 std::shared_ptr<RDM_PARAMETER_DESCRIPTION> description = nullptr);
    bool isSet;
    QVariant newValue;
    std::shared_ptr<RDM_PARAMETER_DESCRIPTION> pidParameterDescription;
    QString title = QStringLiteral("Manufacturer PID");
    QVariant currentValue() const override;
    QString toString() const override { return title + QStringLiteral(":\n"); }
    // The SET data of a value for a data type.
    static QByteArray encode(int dataType, const QVariant& value);
};

} // namespace kl
