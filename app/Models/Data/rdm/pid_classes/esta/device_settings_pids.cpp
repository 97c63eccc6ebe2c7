/*
 * Defines the requests for simple device settings, mostly through macros whose arguments are the
 * PID and the texts. Their constructors hand PID, name, byte width and card kind to RdmValuePid,
 * and its value() and onOff() supply the variable part of the toString() texts. The real-time
 * clock holds several numbers, so it derives from RDM_PID_CLASS and builds its own packet: a GET
 * without data or a SET with seven bytes. The dummyGetData() methods defined here prefer the bytes
 * kept in the state map to a fixed fallback. Every macro has a counterpart in the header that
 * declares the members it implements, so the two must change together.
 */
#include "Models/Data/rdm/pid_classes/esta/device_settings_pids.h"

#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"

namespace kl {

namespace {
// Chooses the bytes of a dummy answer: the stored "lastSetData" entry if there is one, else the
// fallback. A null state is allowed and gives the fallback. The helper is local to this file and
// dimmer_pids.cpp has its own copy, so a change of the rule has to be made in both.
QByteArray lastSetOr(const QVariantMap* state, QByteArray fallback) {
    // The null test must come first because contains() is called through the pointer. The presence
    // of the key decides, not its content: an entry with an empty array is returned empty and does
    // not bring back the fallback.
    if (state && state->contains(QStringLiteral("lastSetData"))) {
        return state->value(QStringLiteral("lastSetData")).toByteArray();
    }
    return fallback;
}
} // namespace

// ---- counters ----

#define KL_RDM_COUNTER_IMPL(Class, Pid, Name, Help, Title, Label, Dummy)                           \
    Class::Class(RDMUid uid, Mac mac, bool isSet, qint64 newValue)                                 \
        : RdmValuePid(Pid, QStringLiteral(Name), uid, mac, isSet, newValue, 4,                     \
                      RdmCardKind::genericNumber, true) {}                                         \
    QString Class::pidDescription() const {                                                        \
        return QStringLiteral(Help);                                                               \
    }                                                                                              \
    QByteArray Class::dummyGetData(const QVariantMap* state) const {                               \
        return lastSetOr(state, Dummy);                                                            \
    }                                                                                              \
    QString Class::toString() const {                                                              \
        return QStringLiteral(Title "\n" Label ": ") + value() + u'\n';                            \
    }

// The text arguments must be string literals, since the macro joins Title, the line break and
// Label by literal concatenation inside QStringLiteral. The sample passes its length because its
// first byte is zero: a QByteArray made from the bare pointer would end there and be empty. The
// comma before the length does not split the macro argument, as it stands inside parentheses. The
// other three counters fall back to an empty array.
KL_RDM_COUNTER_IMPL(RDM_DEVICE_HOURS, rdm_pid::DEVICE_HOURS, "Device Hours",
                    "The total number of hours that the device has been on.", "DEVICE HOURS",
                    "Hours", QByteArray("\x00\x00\x00\x64", 4))
KL_RDM_COUNTER_IMPL(RDM_LAMP_HOURS, rdm_pid::LAMP_HOURS, "Lamp Hours",
                    "The total number of hours that the lamp has been on.", "LAMP HOURS", "Hours",
                    QByteArray())
KL_RDM_COUNTER_IMPL(RDM_LAMP_STRIKES, rdm_pid::LAMP_STRIKES, "Lamp Strikes",
                    "The number of times that the lamp has been turned on.", "LAMP STRIKES",
                    "Strikes", QByteArray())
KL_RDM_COUNTER_IMPL(RDM_DEVICE_POWER_CYCLES, rdm_pid::DEVICE_POWER_CYCLES, "Device Power Cycles",
                    "The total number of times that the device has been turned on.",
                    "DEVICE POWER CYCLES", "Power Cycles", QByteArray())
#undef KL_RDM_COUNTER_IMPL

// ---- choices ----

#define KL_RDM_CHOICE_CTOR(Class, Pid, Name)                                                       \
    Class::Class(RDMUid uid, Mac mac, bool isSet, qint64 newValue)                                 \
        : RdmValuePid(Pid, QStringLiteral(Name), uid, mac, isSet, newValue, 1,                     \
                      RdmCardKind::genericButtonList, false) {}

KL_RDM_CHOICE_CTOR(RDM_LAMP_STATE, rdm_pid::LAMP_STATE, "Lamp State")
KL_RDM_CHOICE_CTOR(RDM_LAMP_ON_MODE, rdm_pid::LAMP_ON_MODE, "Lamp On Mode")
KL_RDM_CHOICE_CTOR(RDM_POWER_STATE, rdm_pid::POWER_STATE, "Power State")
KL_RDM_CHOICE_CTOR(RDM_DISPLAY_INVERT, rdm_pid::DISPLAY_INVERT, "Display Invert")
#undef KL_RDM_CHOICE_CTOR

RdmOptions RDM_LAMP_STATE::options() const {
    // The keys are values of a one-byte parameter, so they must stay within 0 to 255, but they
    // need not be consecutive. valueCount() counts the entries, which gives 6 here although the
    // largest key is 127.
    return {{0, QStringLiteral("Off")},         {1, QStringLiteral("On")},
            {2, QStringLiteral("Strike")},      {3, QStringLiteral("Standby")},
            {4, QStringLiteral("Not Present")}, {127, QStringLiteral("Error")}};
}
// The labels of options() are repeated here by hand, so a renamed or added option needs the same
// edit in this text.
QString RDM_LAMP_STATE::pidDescription() const {
    return QStringLiteral(
        "The current operating state of the lamp.\n\nOptions:\n"
        "\nOff: No demonstrable light output.\nOn: Normal.\nStrike: Arc-Lamp ignite."
        "\nStandby: Arc-Lamp Reduced Power Mode.\nNot Present: Lamp not installed.\nError: Lamp "
        "Error");
}
bool RDM_LAMP_STATE::advanced() const {
    return true;
}
QString RDM_LAMP_STATE::toString() const {
    return QStringLiteral("LAMP STATE\nState: ") + value() + u'\n';
}

// Here the keys run from 0 to 3 without a gap, so position and key agree. That does not hold for
// every choice class: RDM_LAMP_STATE and RDM_POWER_STATE both have gaps.
RdmOptions RDM_LAMP_ON_MODE::options() const {
    return {{0, QStringLiteral("Off")},
            {1, QStringLiteral("DMX")},
            {2, QStringLiteral("On")},
            {3, QStringLiteral("After Cal.")}};
}
QString RDM_LAMP_ON_MODE::pidDescription() const {
    return QStringLiteral("The conditions under which a lamp will be struck.\n\nOptions:\n"
                          "\nOff: Lamp Stays off until directly instructed to Strike."
                          "\nDMX: Lamp Strikes upon receiving a DMX512 signal."
                          "\nOn: Lamp Strikes automatically at Power-up."
                          "\nAfter Cal.: Lamp Strikes after Calibration or Homing procedure.");
}
bool RDM_LAMP_ON_MODE::advanced() const {
    return true;
}
QString RDM_LAMP_ON_MODE::toString() const {
    return QStringLiteral("LAMP ON MODE\nMode: ") + value() + u'\n';
}

// Look a state up by key, not by position: the entry at position 3 is "Normal" with key 255, while
// the value 3 has no label.
RdmOptions RDM_POWER_STATE::options() const {
    return {{0, QStringLiteral("Off")},
            {1, QStringLiteral("Shutdown")},
            {2, QStringLiteral("Standby")},
            {255, QStringLiteral("Normal")}};
}
QString RDM_POWER_STATE::pidDescription() const {
    return QStringLiteral(
        "\nOff: Device is not powered.\nShutdown: Reduced power mode. Requires reset to return to "
        "normal.\nStandby: Reduced power mode. Does not require reset to return to normal."
        "\nNormal: Normal operating mode.");
}
bool RDM_POWER_STATE::advanced() const {
    return true;
}
QString RDM_POWER_STATE::toString() const {
    return QStringLiteral("Power State\nMode: ") + value() + u'\n';
}

RdmOptions RDM_DISPLAY_INVERT::options() const {
    return {{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}, {2, QStringLiteral("Auto")}};
}
QString RDM_DISPLAY_INVERT::pidDescription() const {
    return QStringLiteral("Whether the display should be rotated upside down.");
}
// The one choice class in this file that answers false; the lamp and power choices answer true.
bool RDM_DISPLAY_INVERT::advanced() const {
    return false;
}
QString RDM_DISPLAY_INVERT::toString() const {
    return QStringLiteral("DISPLAY INVERT\nSetting: ") + value() + u'\n';
}

// ---- switches ----

#define KL_RDM_SWITCH_IMPL(Class, Pid, Name, Help, Title, Label)                                   \
    Class::Class(RDMUid uid, Mac mac, bool isSet, qint64 newValue)                                 \
        : RdmValuePid(Pid, QStringLiteral(Name), uid, mac, isSet, newValue, 1,                     \
                      RdmCardKind::genericSingleButton, true) {}                                   \
    QString Class::pidDescription() const {                                                        \
        return QStringLiteral(Help);                                                               \
    }                                                                                              \
    QString Class::toString() const {                                                              \
        return QStringLiteral(Title "\n" Label ": ") + onOff() + u'\n';                            \
    }

// A switch sends one byte like a choice but has no option list: the header makes toggles() true,
// and toString() prints onOff() instead of value().
KL_RDM_SWITCH_IMPL(RDM_PAN_INVERT, rdm_pid::PAN_INVERT, "Pan Invert",
                   "The value of the pan invert setting.", "PAN INVERT", "Invert")
KL_RDM_SWITCH_IMPL(RDM_TILT_INVERT, rdm_pid::TILT_INVERT, "Tilt Invert",
                   "The value of the tilt invert setting.", "TILT INVERT", "Invert")
KL_RDM_SWITCH_IMPL(RDM_PAN_TILT_SWAP, rdm_pid::PAN_TILT_SWAP, "Pan / Tilt Swap",
                   "The value of the pan / tilt swap setting.", "PAN / TILT SWAP", "Swap")
#undef KL_RDM_SWITCH_IMPL

// ---- display level ----

RDM_DISPLAY_LEVEL::RDM_DISPLAY_LEVEL(RDMUid uid, Mac mac, bool isSet, qint64 newLevel)
    : RdmValuePid(rdm_pid::DISPLAY_LEVEL, QStringLiteral("Display Intensity"), uid, mac, isSet,
                  newLevel, 1, RdmCardKind::displayLevel, true) {}

// The response to a SET gets a fixed line and returns early, so value() is read only for other
// states of the object.
QString RDM_DISPLAY_LEVEL::toString() const {
    if (isSetResponse()) return QStringLiteral("DISPLAY LEVEL SET");
    return QStringLiteral("DISPLAY LEVEL\nLevel: ") + value() + u'\n';
}

// ---- real-time clock ----

RDM_REAL_TIME_CLOCK::RDM_REAL_TIME_CLOCK(RDMUid uid, Mac mac, bool isSet_, int y, int mo, int d,
                                         int h, int mi, int s)
    : RDM_PID_CLASS(rdm_pid::REAL_TIME_CLOCK, QStringLiteral("Real Time Clock"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::realTimeClock;
    // The widths add up to 2+1+1+1+1+1 = 7 bytes and follow the offsets of the accessors in the
    // header: year at 0, month at 2, second at 6. Reordering or resizing one field here without
    // changing the accessors would shift every field after it. A GET ignores the six numbers and
    // carries no data.
    if (isSet)
        buildRDMPacket(beBytes({{y, 2}, {mo, 1}, {d, 1}, {h, 1}, {mi, 1}, {s, 1}}), true);
    else
        buildRDMPacket();
}

QByteArray RDM_REAL_TIME_CLOCK::dummyGetData(const QVariantMap* state) const {
    // The sample has to be as long as the full layout, seven bytes, because second() reads offset
    // 6.
    return lastSetOr(state, QByteArray("\x07\xE6\x03\x17\x10\x20\x06", 7));
}

// Prints day, month, year and then the time, although the data starts with the year. Numbers are
// not padded: 5 March 2024, 09:07:03 becomes "5/3/2024 9:7:3".
QString RDM_REAL_TIME_CLOCK::toString() const {
    auto n = [](int v) { return QString::number(v); };
    return QStringLiteral("Real time clock: ") + n(day()) + u'/' + n(month()) + u'/' + n(year()) +
           u' ' + n(hour()) + u':' + n(minute()) + u':' + n(second()) + u'\n';
}

} // namespace kl
