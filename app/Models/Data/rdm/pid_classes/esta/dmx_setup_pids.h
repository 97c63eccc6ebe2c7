#pragma once
// How a fixture sits on the DMX line (E1.20, E1.37-1): personality with its descriptions,
// start address, slot information with descriptions and defaults, block address, and the fail
// and startup modes. Shared rules: generic_pid_class.h.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include <map>

namespace kl {

class RDM_DMX_PERSONALITY_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_DMX_PERSONALITY_DESCRIPTION(RDMUid uid, Mac mac, int personalityNumber);
    int personalityNumber;
    int dmxSlotsRequired() const { return u16(1); }
    QString description() const { return pdl() > 3 ? text(3) : QString(); }
    int answerEchoBytes() const override { return 1; } // the personality number
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_DMX_PERSONALITY : public RDM_PID_CLASS {
public:
    RDM_DMX_PERSONALITY(RDMUid uid, Mac mac, bool isSet = false,
                        std::optional<int> newPersonality = std::nullopt);
    bool isSet;
    std::optional<int> newPersonality;
    // One entry per personality 1..N, answered or not.
    std::vector<std::shared_ptr<RDM_DMX_PERSONALITY_DESCRIPTION>> descriptions;
    int personalityCount() const { return u8(1); }
    QVariant currentValue() const override;
    RdmOptions options() const override;
    int valueCount() const override { return personalityCount(); }
    QString pidDescription() const override;
    bool advanced() const override { return false; }
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_DMX_START_ADDRESS : public RDM_PID_CLASS {
public:
    RDM_DMX_START_ADDRESS(RDMUid uid, Mac mac, bool isSet = false,
                          std::optional<int> newStartAddress = std::nullopt);
    bool isSet;
    std::optional<int> newStartAddress;
    QVariant currentValue() const override;
    QString pidDescription() const override {
        return QStringLiteral("Here is where you set the DMX starting address!");
    }
    bool advanced() const override { return false; }
    std::pair<qint64, qint64> numberRange() const override { return {1, 512}; }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

// One slot of the footprint: its 1-based channel, type, label, description and default.
struct DMXSlotInfo {
    int slotNumber = 0;
    QString slotType;
    QString slotLabel;
    QString description;
    int defaultValue = 0;
    QString toString() const;
};

class RDM_SLOT_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_SLOT_DESCRIPTION(RDMUid uid, Mac mac, int slotOffset);
    int slotOffset;
    QString description() const { return text(2); }
    QString toString() const override;
};

class RDM_DEFAULT_SLOT_VALUE : public RDM_PID_CLASS {
public:
    RDM_DEFAULT_SLOT_VALUE(RDMUid uid, Mac mac);
    // Slot offset -> default value, in answer order (a later record replaces an earlier one).
    std::vector<std::pair<int, int>> defaultValues() const;
    QString toString() const override;
};

class RDM_SLOT_INFO : public RDM_PID_CLASS {
public:
    RDM_SLOT_INFO(RDMUid uid, Mac mac);
    std::vector<DMXSlotInfo> slotInfos; // one per slot record, after send
    static QString slotTypeName(int type);
    static QString slotLabelName(int id);
    // Throws when an answer the walk needs is missing; the slots gathered so far stay.
    PidTask<void> send(RdmPidLink* link) override;
    QByteArray dummyGetData(const QVariantMap* state) const override;
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_BLOCK_ADDRESS : public RDM_PID_CLASS {
public:
    RDM_BLOCK_ADDRESS(RDMUid uid, Mac mac, bool isSet = false, int newStartAddress = 0);
    bool isSet;
    int newStartAddress;
    int footprint() const { return u16(0); }
    int startAddress() const { return u16(2); }
    QString toString() const override;
};

// The fail and startup modes share the E1.20 layout: scene, delay, hold (tenths of a
// second; 0xFFFF infinite) and level.
class RDM_DMX_FAIL_MODE : public RDM_PID_CLASS {
public:
    RDM_DMX_FAIL_MODE(RDMUid uid, Mac mac, bool isSet = false, int newSceneNumber = 1,
                      int newLossDelay = 0, int newHoldTime = 0, int newLevel = 0);
    bool isSet;
    int sceneNumber() const { return u16(0); }
    int lossDelay() const { return u16(2); }
    int holdTime() const { return u16(4); }
    int level() const { return u8(6); }
    QString toString() const override;
};

class RDM_DMX_STARTUP_MODE : public RDM_PID_CLASS {
public:
    RDM_DMX_STARTUP_MODE(RDMUid uid, Mac mac, bool isSet = false, int newSceneNumber = 0,
                         int newStartupDelay = 0, int newHoldTime = 0, int newLevel = 0);
    bool isSet;
    int sceneNumber() const { return u16(0); }
    int startupDelay() const { return u16(2); }
    int holdTime() const { return u16(4); }
    int level() const { return u8(6); }
    QString toString() const override;
};

// Shared by the fixed-layout classes: the big-endian bytes of a value list.
QByteArray beBytes(std::initializer_list<std::pair<qint64, int>> valuesAndWidths);

} // namespace kl
