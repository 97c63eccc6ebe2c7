/*
 * Pairs constructors that build requests with accessors that read the answer by byte offset, so
 * the offsets here must agree with the widths packed in the .cpp. For the selectable settings,
 * send() fills descriptions and options() is derived from that list, which is therefore empty
 * before send() has run. The three lists treat an unanswered description differently (dropped,
 * null or kept), so code that walks them has to follow the rule of its class. RDM_DIMMER_INFO
 * obtains its two level objects in the same way, through its own send().
 */
#pragma once
// Dimmer parameters (E1.37-1): dimmer information with its minimum and maximum level, the
// curve, output response time and modulation frequency with the descriptions that name their
// settings, and burn-in. Shared rules: generic_pid_class.h and value_pid_class.h.

#include "Models/Data/rdm/pid_classes/value_pid_class.h"

namespace kl {

class RDM_MINIMUM_LEVEL : public RDM_PID_CLASS {
public:
    RDM_MINIMUM_LEVEL(RDMUid uid, Mac mac, bool isSet = false, int newMinimumIncreasing = 0,
                      int newMinimumDecreasing = 0, int newOnBelowMinimum = 0);
    bool isSet;
    // The values to send in a SET. They are not updated from an answer; the device's values come
    // from the three accessors below.
    int newMinimumIncreasing, newMinimumDecreasing, newOnBelowMinimum;
    int minimumIncreasing() const { return u16(0); }
    int minimumDecreasing() const { return u16(2); }
    int onBelowMinimum() const { return u8(4); }
    QString toString() const override;
};

class RDM_MAXIMUM_LEVEL : public RDM_PID_CLASS {
public:
    RDM_MAXIMUM_LEVEL(RDMUid uid, Mac mac, bool isSet = false, int newMaximum = 0);
    bool isSet;
    // The value for a SET, separate from maximum(), which reads the answer.
    int newMaximum;
    int maximum() const { return u16(0); }
    QString toString() const override;
};

class RDM_DIMMER_INFO : public RDM_PID_CLASS {
public:
    RDM_DIMMER_INFO(RDMUid uid, Mac mac);
    // Both level pointers are null until send() reaches them. Check the pointer first and then
    // acknowledged() before using the values.
    std::shared_ptr<RDM_MINIMUM_LEVEL> minimumLevel;
    std::shared_ptr<RDM_MAXIMUM_LEVEL> maximumLevel;
    int minimumLower() const { return u16(0); }
    int minimumUpper() const { return u16(2); }
    int maximumLower() const { return u16(4); }
    int maximumUpper() const { return u16(6); }
    // A single byte follows the four two-byte limits, hence offset 8.
    int supportedCurves() const { return u8(8); }
    int resolutionLevels() const { return u8(9); }
    // Only the value 1 counts as true; 2 or 255 reads as false.
    bool splitSupported() const { return u8(10) == 1; }
    PidTask<void> send(RdmPidLink* link) override;
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
};

class RDM_CURVE_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_CURVE_DESCRIPTION(RDMUid uid, Mac mac, int curveNumber);
    int curveNumber;
    // Falls back to the requested number while there is no acknowledged answer, so toString() can
    // still name the curve.
    int getCurveNumber() const { return acknowledged() ? u8(0) : curveNumber; }
    QString curveDescription() const {
        // The text starts after the number byte and has a placeholder, so it can be called at any
        // time. The other two description classes have no such guard, and their callers test
        // acknowledged() first.
        return acknowledged() ? text(1) : QStringLiteral("Empty Description");
    }
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION(RDMUid uid, Mac mac, int setting);
    // The requested setting; the answer's own number is at u8(0).
    int setting;
    QString responseTimeDescription() const { return text(1); }
    QString toString() const override;
};

class RDM_MODULATION_FREQUENCY_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_MODULATION_FREQUENCY_DESCRIPTION(RDMUid uid, Mac mac, int setting);
    int setting;
    // Four bytes after the setting number, at offsets 1 to 4, which is why the text begins at 5.
    quint32 getFrequency() const { return u32(1); }
    QString modulationFrequencyDescription() const { return text(5); }
    // Throws when a description is not answered: the audit records the PID as untested.
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

// The three selectable settings: a current setting and a count, one description per setting.
class RDM_CURVE : public RDM_PID_CLASS {
public:
    RDM_CURVE(RDMUid uid, Mac mac, bool isSet = false, std::optional<int> newCurve = std::nullopt);
    bool isSet;
    // Empty in a GET and required in a SET, where the constructor throws without it.
    std::optional<int> newCurve;
    std::vector<std::shared_ptr<RDM_CURVE_DESCRIPTION>> descriptions; // answered ones only
    int curveCount() const { return u8(1); }
    // The device's count, not the size of options(); the two differ when a description is missing.
    int valueCount() const override { return curveCount(); }
    RdmOptions options() const override;
    QString pidDescription() const override;
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
};

class RDM_OUTPUT_RESPONSE_TIME : public RDM_PID_CLASS {
public:
    RDM_OUTPUT_RESPONSE_TIME(RDMUid uid, Mac mac, bool isSet = false, int responseTime = 0);
    bool isSet;
    // The setting number to send, not a duration: it selects one of the settings numbered from 1.
    int responseTime;
    std::vector<std::shared_ptr<RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION>>
        descriptions; // null: unanswered
    int numberOfResponseTimeOptions() const { return u8(1); }
    int valueCount() const override { return numberOfResponseTimeOptions(); }
    RdmOptions options() const override;
    QString pidDescription() const override;
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_MODULATION_FREQUENCY : public RDM_PID_CLASS {
public:
    RDM_MODULATION_FREQUENCY(RDMUid uid, Mac mac, bool isSet = false,
                             std::optional<int> newModulationFrequency = std::nullopt);
    bool isSet;
    // Optional so that a SET without a value can be told from setting 0.
    std::optional<int> newModulationFrequency;
    std::vector<std::shared_ptr<RDM_MODULATION_FREQUENCY_DESCRIPTION>>
        descriptions; // all, answered or not
    // Byte 1 of the answer; byte 0 is the current setting.
    int numberModulationFrequencies() const { return u8(1); }
    int valueCount() const override { return numberModulationFrequencies(); }
    RdmOptions options() const override;
    QString pidDescription() const override;
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

// A plain one-byte number, so RdmValuePid does the work and only the texts are added here.
class RDM_BURN_IN : public RdmValuePid<RDM_BURN_IN> {
public:
    RDM_BURN_IN(RDMUid uid, Mac mac, bool isSet = false, qint64 newHours = 0);
    QString pidDescription() const override;
    QString toString() const override {
        return QStringLiteral("BURN IN\nHours: ") + value() + u'\n';
    }
};

} // namespace kl
