/*
 * Declares the parameter classes in three macro families plus two written out in full. The
 * families fix what their members share (number range, option count, toggling), so a macro line
 * only names the class, while the matching macro in the .cpp supplies PID, texts and constructor.
 * Each object is either a GET or, with isSet true, a SET carrying the new value; the default
 * arguments make a GET. The clock stands apart from RdmValuePid because its answer holds six
 * fields, which its accessors read by byte offset.
 */
#pragma once
// Usage counters, lamp and power states, display settings, pan and tilt orientation and the
// device clock (E1.20). Shared rules: generic_pid_class.h and value_pid_class.h.

#include "Models/Data/rdm/pid_classes/value_pid_class.h"

namespace kl {

// ---- counters: 4 bytes, number card 0 .. 2^31-1, the change reports ----

#define KL_RDM_COUNTER(Class)                                                                      \
    class Class : public RdmValuePid<Class> {                                                      \
    public:                                                                                        \
        Class(RDMUid uid, Mac mac, bool isSet = false, qint64 newValue = 0);                       \
        QString pidDescription() const override;                                                   \
        std::pair<qint64, qint64> numberRange() const override { return {0, 2147483647}; }         \
        QByteArray dummyGetData(const QVariantMap* state) const override;                          \
        QString toString() const override;                                                         \
    };
// Each line here needs a matching KL_RDM_COUNTER_IMPL line in the .cpp, otherwise the class is
// declared but its constructor and overrides are undefined at link time.
KL_RDM_COUNTER(RDM_DEVICE_HOURS)
KL_RDM_COUNTER(RDM_LAMP_HOURS)
KL_RDM_COUNTER(RDM_LAMP_STRIKES)
KL_RDM_COUNTER(RDM_DEVICE_POWER_CYCLES)
#undef KL_RDM_COUNTER

// ---- choices: 1 byte, button list, the change does not report ----

#define KL_RDM_CHOICE(Class)                                                                       \
    class Class : public RdmValuePid<Class> {                                                      \
    public:                                                                                        \
        Class(RDMUid uid, Mac mac, bool isSet = false, qint64 newValue = 0);                       \
        RdmOptions options() const override;                                                       \
        int valueCount() const override { return int(options().size()); }                          \
        QString pidDescription() const override;                                                   \
        bool advanced() const override;                                                            \
        QString toString() const override;                                                         \
    };
KL_RDM_CHOICE(RDM_LAMP_STATE)
KL_RDM_CHOICE(RDM_LAMP_ON_MODE)
KL_RDM_CHOICE(RDM_POWER_STATE)
KL_RDM_CHOICE(RDM_DISPLAY_INVERT)
#undef KL_RDM_CHOICE

// ---- switches: 1 byte, single toggling button, the change reports ----

#define KL_RDM_SWITCH(Class)                                                                       \
    class Class : public RdmValuePid<Class> {                                                      \
    public:                                                                                        \
        Class(RDMUid uid, Mac mac, bool isSet = false, qint64 newValue = 0);                       \
        QString pidDescription() const override;                                                   \
        bool advanced() const override { return false; }                                           \
        bool toggles() const override { return true; }                                             \
        QString toString() const override;                                                         \
    };
KL_RDM_SWITCH(RDM_PAN_INVERT)
KL_RDM_SWITCH(RDM_TILT_INVERT)
KL_RDM_SWITCH(RDM_PAN_TILT_SWAP)
#undef KL_RDM_SWITCH

// The display-level card builds its own SET objects from its slider.
class RDM_DISPLAY_LEVEL : public RdmValuePid<RDM_DISPLAY_LEVEL> {
public:
    // newLevel matters only when isSet is true. It is sent as a single byte.
    RDM_DISPLAY_LEVEL(RDMUid uid, Mac mac, bool isSet = false, qint64 newLevel = 0);
    QString toString() const override;
};

// Reads and sets the clock as one unit: a SET always carries date and time together, so changing
// only the minute means passing the other five numbers too.
class RDM_REAL_TIME_CLOCK : public RDM_PID_CLASS {
public:
    // The six numbers are plain ints in the order year to second, so swapped arguments still
    // compile. The defaults stand for 1 January 2022, 00:00:00, and are used only if a SET is
    // built without naming a time.
    RDM_REAL_TIME_CLOCK(RDMUid uid, Mac mac, bool isSet = false, int newYear = 2022,
                        int newMonth = 1, int newDay = 1, int newHour = 0, int newMinute = 0,
                        int newSecond = 0);
    // Tells which kind of packet the constructor built. Assigning it later does not rebuild the
    // packet.
    bool isSet;
    // The year takes two bytes, which is why the month follows at offset 2 and not 1. These
    // accessors read the answer, not the constructor arguments.
    int year() const { return u16(0); }
    int month() const { return u8(2); }
    int day() const { return u8(3); }
    int hour() const { return u8(4); }
    int minute() const { return u8(5); }
    int second() const { return u8(6); }
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
};

} // namespace kl
