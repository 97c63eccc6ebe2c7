/*
 * Builds the dimmer requests, runs their follow-up requests and turns the answers into option
 * lists and text. The constructors pack the data, so an object is fixed as GET or SET from the
 * start. The send() coroutines first await the base request, because its answer tells how many
 * settings exist, and then ask for each description in turn. options() merges those descriptions
 * by setting number. onChange() does not alter its own object's setting but creates a second
 * object as a SET and passes both to sendChange().
 */
#include "Models/Data/rdm/pid_classes/esta/dimmer_pids.h"

#include "Models/Data/kl_exception.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"

namespace kl {

namespace {
// Takes qint64 so that a quint32 such as a frequency prints in full: 4294967295 would turn
// negative in a 32-bit int.
QString n(qint64 v) {
    return QString::number(v);
}
QString line(const char* label, qint64 v) {
    return QLatin1String(label) + n(v) + u'\n';
}

// Returns the stored entry whenever the key exists, even if it is empty; a null state or a missing
// key gives the fallback.
QByteArray lastSetOr(const QVariantMap* state, QByteArray fallback) {
    if (state && state->contains(QStringLiteral("lastSetData"))) {
        return state->value(QStringLiteral("lastSetData")).toByteArray();
    }
    return fallback;
}

// Puts key -> text into the options, a repeated key replacing the text in its first place.
void putOption(RdmOptions& out, int key, const QString& text) {
    // A linear search keeps the options in order of arrival. With 1:A and 2:B in the list, putting
    // 1:C gives 1:C, 2:B, and not a third entry.
    for (auto& o : out) {
        if (o.first == key) {
            o.second = text;
            return;
        }
    }
    out.emplace_back(key, text);
}
} // namespace

// ---- levels ----

RDM_MINIMUM_LEVEL::RDM_MINIMUM_LEVEL(RDMUid uid, Mac mac, bool isSet_, int inc, int dec, int below)
    : RDM_PID_CLASS(rdm_pid::MINIMUM_LEVEL, QStringLiteral("Minimum Level"), uid, mac),
      isSet(isSet_), newMinimumIncreasing(inc), newMinimumDecreasing(dec),
      newOnBelowMinimum(below) {
    settable = true;
    // The SET data is 2+2+1 = 5 bytes, matching the accessors at offsets 0, 2 and 4. Without isSet
    // the three numbers are stored but not sent.
    if (isSet)
        buildRDMPacket(beBytes({{inc, 2}, {dec, 2}, {below, 1}}), true);
    else
        buildRDMPacket();
}

QString RDM_MINIMUM_LEVEL::toString() const {
    return QStringLiteral("MINIMUM LEVEL\n") + line("Increasing: ", minimumIncreasing()) +
           line("Decreasing: ", minimumDecreasing()) + line("On Below: ", onBelowMinimum());
}

RDM_MAXIMUM_LEVEL::RDM_MAXIMUM_LEVEL(RDMUid uid, Mac mac, bool isSet_, int newMaximum_)
    : RDM_PID_CLASS(rdm_pid::MAXIMUM_LEVEL, QStringLiteral("Maximum Level"), uid, mac),
      isSet(isSet_), newMaximum(newMaximum_) {
    settable = true;
    // One two-byte field, read back by maximum() at offset 0.
    if (isSet)
        buildRDMPacket(beBytes({{newMaximum, 2}}), true);
    else
        buildRDMPacket();
}

QString RDM_MAXIMUM_LEVEL::toString() const {
    return QStringLiteral("MAXIMUM LEVEL\n") + line("Max: ", maximum());
}

RDM_DIMMER_INFO::RDM_DIMMER_INFO(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::DIMMER_INFO, QStringLiteral("Dimmer Information"), uid, mac) {
    // This class leaves settable alone and has no SET form; the levels are changed through the
    // separate minimum and maximum classes.
    cardKind = RdmCardKind::dimmerInfo;
    buildRDMPacket();
}

// Sends three requests strictly one after another: the information itself, then the minimum level,
// then the maximum level. The later two are sent without testing whether the earlier ones were
// acknowledged.
PidTask<void> RDM_DIMMER_INFO::send(RdmPidLink* link) {
    // Holds a shared reference in the coroutine frame, so the object outlives every suspension
    // even if the caller drops its own pointer. Without it, the assignments after an await could
    // write to a destroyed object.
    auto keep = self();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    // The member is set before the request is sent, so a non-null minimumLevel does not mean that
    // an answer has arrived.
    minimumLevel = makeFollowUp<RDM_MINIMUM_LEVEL>(*this, uid(), mac());
    auto pending2 = minimumLevel->send(link);
    co_await pending2;
    maximumLevel = makeFollowUp<RDM_MAXIMUM_LEVEL>(*this, uid(), mac());
    auto pending3 = maximumLevel->send(link);
    co_await pending3;
}

QByteArray RDM_DIMMER_INFO::dummyGetData(const QVariantMap* state) const {
    // The length is explicit because the data contains zero bytes, at which a bare C string would
    // end. Eleven bytes cover the layout: four two-byte limits and three single bytes, the last at
    // offset 10.
    return lastSetOr(state, QByteArray("\x00\x00\x00\xFA\x00\x00\x00\xFA\x03\x08\x01", 11));
}

QString RDM_DIMMER_INFO::toString() const {
    return QStringLiteral("DIMMER INFO\n") + line("Minimum - Lower: ", minimumLower()) +
           line("Minimum - Upper: ", minimumUpper()) + line("Maximum - Lower: ", maximumLower()) +
           line("Maximum - upper: ", maximumUpper()) +
           line("Supported Curves: ", supportedCurves()) +
           line("Resolution Level: ", resolutionLevels()) + QStringLiteral("Split Supported: ") +
           (splitSupported() ? QStringLiteral("true") : QStringLiteral("false")) + u'\n';
}

// ---- descriptions ----

RDM_CURVE_DESCRIPTION::RDM_CURVE_DESCRIPTION(RDMUid uid, Mac mac, int curveNumber_)
    : RDM_PID_CLASS(rdm_pid::CURVE_DESCRIPTION, QStringLiteral("Curve Description"), uid, mac),
      curveNumber(curveNumber_) {
    // The number goes out as one byte, so only its low eight bits count: 258 would be sent as 2.
    buildRDMPacket(QByteArray(1, char(curveNumber & 0xFF)));
}

// Ignores the definition and asks for curves 0 to 9, each with a fresh object, so this object's
// own answer stays untouched. The result always has ten items, as an unacknowledged curve
// contributes the text "Empty Description".
PidTask<std::optional<RDMPidResult>> RDM_CURVE_DESCRIPTION::testGet(RDMRawPidDefinition,
                                                                    RdmPidLink* link) {
    auto keep = self();
    RDMPidResult result{self(), {}, {}, true};
    for (int i = 0; i < 10; ++i) {
        auto one = std::make_shared<RDM_CURVE_DESCRIPTION>(uid(), mac(), i);
        auto pending4 = one->send(link);
        co_await pending4;
        result.items.push_back(
            {QStringLiteral("Curve ") + n(i), one->curveDescription(), true, {}});
    }
    co_return result;
}

QString RDM_CURVE_DESCRIPTION::toString() const {
    return n(getCurveNumber()) + QStringLiteral(": ") + curveDescription() + u'\n';
}

RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION::RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION(RDMUid uid, Mac mac,
                                                                           int setting_)
    : RDM_PID_CLASS(rdm_pid::OUTPUT_RESPONSE_TIME_DESCRIPTION,
                    QStringLiteral("Output Response Time Description"), uid, mac),
      setting(setting_) {
    buildRDMPacket(QByteArray(1, char(setting & 0xFF)));
}

// Prints the setting number found in the answer, not the one that was asked for.
QString RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION::toString() const {
    return n(u8(0)) + QStringLiteral(": ") + responseTimeDescription() + u'\n';
}

RDM_MODULATION_FREQUENCY_DESCRIPTION::RDM_MODULATION_FREQUENCY_DESCRIPTION(RDMUid uid, Mac mac,
                                                                           int setting_)
    : RDM_PID_CLASS(rdm_pid::MODULATION_FREQUENCY_DESCRIPTION,
                    QStringLiteral("Modulation Frequency Description"), uid, mac),
      setting(setting_) {
    buildRDMPacket(QByteArray(1, char(setting & 0xFF)));
}

// Probes settings 0 to 9 like the curve test, but is stricter: the first one without a response
// ends the whole test by exception, and the items gathered so far are lost with it.
PidTask<std::optional<RDMPidResult>>
RDM_MODULATION_FREQUENCY_DESCRIPTION::testGet(RDMRawPidDefinition, RdmPidLink* link) {
    auto keep = self();
    RDMPidResult result{self(), {}, {}, true};
    for (int i = 0; i < 10; ++i) {
        auto one = std::make_shared<RDM_MODULATION_FREQUENCY_DESCRIPTION>(uid(), mac(), i);
        auto pending5 = one->send(link);
        co_await pending5;
        // Tests for a response of any kind, not for acknowledged().
        if (!one->responseReceived)
            throw KLException("No answer to MODULATION_FREQUENCY_DESCRIPTION", false);
        result.items.push_back(
            {QStringLiteral("Frequency ") + n(i), one->modulationFrequencyDescription(), true, {}});
    }
    co_return result;
}

// The heading shows the setting number from byte 0; the second line shows the frequency from bytes
// 1 to 4 and then the text.
QString RDM_MODULATION_FREQUENCY_DESCRIPTION::toString() const {
    return QStringLiteral("MODULATION_FREQUENCY ") + n(u8(0)) + QStringLiteral(" DESCRIPTION\n") +
           n(getFrequency()) + QStringLiteral(": ") + modulationFrequencyDescription() + u'\n';
}

// ---- CURVE ----

RDM_CURVE::RDM_CURVE(RDMUid uid, Mac mac, bool isSet_, std::optional<int> newCurve_)
    : RDM_PID_CLASS(rdm_pid::CURVE, QStringLiteral("Curve"), uid, mac), isSet(isSet_),
      newCurve(newCurve_) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet) {
        // A SET without a curve throws out of the constructor, so no such object can exist. The
        // check also protects the dereference in the next step. A GET may leave newCurve empty.
        if (!newCurve) throw KLException("A curve SET needs the curve", false);
        buildRDMPacket(QByteArray(1, char(*newCurve & 0xFF)), true);
    } else {
        buildRDMPacket();
    }
}

// Keys come from the number the device put in its answer. The list can be shorter than
// valueCount(), which reports the count claimed by the device: 3 curves with one unanswered
// description give 2 options.
RdmOptions RDM_CURVE::options() const {
    RdmOptions out;
    for (const auto& d : descriptions) {
        if (d && d->acknowledged()) putOption(out, d->getCurveNumber(), d->curveDescription());
    }
    return out;
}

QString RDM_CURVE::pidDescription() const {
    QString s = QStringLiteral(
        "Sometimes called dimmer laws, curves set a relationship between the control level and "
        "the output level.\n\n Available modes:");
    for (const auto& d : descriptions) {
        // The description's toString() already ends in a line break, so the one added in front
        // leaves a blank line between entries: "\n1: A\n" followed by "\n2: B\n".
        if (d && d->acknowledged()) s += u'\n' + d->toString();
    }
    return s;
}

PidTask<void> RDM_CURVE::send(RdmPidLink* link) {
    auto keep = self();
    auto pending6 = RDM_PID_CLASS::send(link);
    co_await pending6;
    // The count is meaningful only in an acknowledged GET answer, so a SET or a failed request
    // stops here and asks for no descriptions.
    if (isSet || !acknowledged()) co_return;
    const int count = curveCount();
    // Settings are numbered from 1, so a count of 3 requests 1, 2 and 3, and a count of 0 requests
    // nothing. The int counter can pass 255, the largest count one byte can give, so the loop
    // ends.
    for (int c = 1; c <= count; ++c) {
        auto d = makeFollowUp<RDM_CURVE_DESCRIPTION>(*this, uid(), mac(), c);
        auto pending7 = d->send(link);
        co_await pending7;
        // Unanswered curves are dropped, so position and number can part: if curve 2 of 3 fails on
        // the first send, position 1 holds curve 3. Use getCurveNumber() to identify an entry.
        if (d->acknowledged()) descriptions.push_back(d);
    }
}

// The value must convert to an int, as toInt() gives 0 for anything else. The new object is a SET,
// so its send() would stop after the base request and not fetch the descriptions again.
PidTask<std::optional<bool>> RDM_CURVE::onChange(const QVariant& value, RdmPidLink* link) {
    auto change = std::make_shared<RDM_CURVE>(uid(), mac(), true, value.toInt());
    auto pending8 = sendChange(change, *this, link, false);
    co_return co_await pending8;
}

QByteArray RDM_CURVE::dummyGetData(const QVariantMap* state) const {
    // Two bytes, as in the real answer: current curve and count. The explicit length keeps the
    // leading zero byte from ending the array.
    return lastSetOr(state, QByteArray("\x00\x01", 2));
}

QString RDM_CURVE::toString() const {
    return QStringLiteral("CURVE\n") + line("currentCurve: ", u8(0)) + line("curveCount: ", u8(1));
}

// ---- OUTPUT_RESPONSE_TIME ----

RDM_OUTPUT_RESPONSE_TIME::RDM_OUTPUT_RESPONSE_TIME(RDMUid uid, Mac mac, bool isSet_,
                                                   int responseTime_)
    : RDM_PID_CLASS(rdm_pid::OUTPUT_RESPONSE_TIME, QStringLiteral("Output Response Time"), uid,
                    mac),
      isSet(isSet_), responseTime(responseTime_) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    // A plain int has no empty state, so unlike the curve there is no check here: a SET sends
    // whatever number it holds, including the default 0.
    if (isSet)
        buildRDMPacket(QByteArray(1, char(responseTime & 0xFF)), true);
    else
        buildRDMPacket();
}

RdmOptions RDM_OUTPUT_RESPONSE_TIME::options() const {
    RdmOptions out;
    for (const auto& d : descriptions) {
        // The null test is needed because send() stores null for an unanswered setting. The key is
        // byte 0 of the answer.
        if (d && d->acknowledged()) putOption(out, d->u8(0), d->responseTimeDescription());
    }
    return out;
}

QString RDM_OUTPUT_RESPONSE_TIME::pidDescription() const {
    return QStringLiteral(
        "Dimmers often have a variable response time that smoothes fades that might otherwise "
        "exhibit a stepping "
        "behavior between levels. The consequence of smoothing fades using this method is that the "
        "dimmer may not "
        "turn on or off as quickly as it would without the slowed response. Dimmers with variable "
        "response times "
        "allow the user to achieve a balance between speed and smoothness in fades.");
}

PidTask<void> RDM_OUTPUT_RESPONSE_TIME::send(RdmPidLink* link) {
    auto keep = self();
    auto pending9 = RDM_PID_CLASS::send(link);
    co_await pending9;
    if (isSet || !acknowledged()) co_return;
    const int count = numberOfResponseTimeOptions();
    for (int s = 1; s <= count; ++s) {
        auto d = makeFollowUp<RDM_OUTPUT_RESPONSE_TIME_DESCRIPTION>(*this, uid(), mac(), s);
        auto pending10 = d->send(link);
        co_await pending10;
        // The null placeholder keeps positions aligned with numbers: after a first send, setting s
        // is at position s - 1 even when an earlier one failed.
        descriptions.push_back(d->acknowledged() ? d : nullptr);
    }
}

PidTask<std::optional<bool>> RDM_OUTPUT_RESPONSE_TIME::onChange(const QVariant& value,
                                                                RdmPidLink* link) {
    auto change = std::make_shared<RDM_OUTPUT_RESPONSE_TIME>(uid(), mac(), true, value.toInt());
    auto pending11 = sendChange(change, *this, link, false);
    co_return co_await pending11;
}

QString RDM_OUTPUT_RESPONSE_TIME::toString() const {
    return line("Current Response Time: ", u8(0));
}

// ---- MODULATION_FREQUENCY ----

RDM_MODULATION_FREQUENCY::RDM_MODULATION_FREQUENCY(RDMUid uid, Mac mac, bool isSet_,
                                                   std::optional<int> newValue)
    : RDM_PID_CLASS(rdm_pid::MODULATION_FREQUENCY, QStringLiteral("Modulation Frequency"), uid,
                    mac),
      isSet(isSet_), newModulationFrequency(newValue) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet) {
        // Same rule as for the curve: a SET without a value is refused before the optional is
        // dereferenced.
        if (!newModulationFrequency)
            throw KLException("A modulation frequency SET needs the frequency", false);
        buildRDMPacket(QByteArray(1, char(*newModulationFrequency & 0xFF)), true);
    } else {
        buildRDMPacket();
    }
}

RdmOptions RDM_MODULATION_FREQUENCY::options() const {
    RdmOptions out;
    for (const auto& d : descriptions) {
        // The key is the setting that was asked for, whereas the curve and response time lists use
        // the number in the answer.
        if (d && d->acknowledged()) putOption(out, d->setting, d->modulationFrequencyDescription());
    }
    return out;
}

QString RDM_MODULATION_FREQUENCY::pidDescription() const {
    QString s = QStringLiteral("Available frequency modes:");
    for (const auto& d : descriptions) {
        // Unanswered descriptions stay in the list as objects, so acknowledged() is what keeps
        // them out of the text.
        if (d && d->acknowledged()) s += u'\n' + d->toString();
    }
    return s;
}

PidTask<void> RDM_MODULATION_FREQUENCY::send(RdmPidLink* link) {
    auto keep = self();
    auto pending12 = RDM_PID_CLASS::send(link);
    co_await pending12;
    // Only an acknowledged GET goes on to the descriptions; the count below is read from its
    // answer.
    if (isSet || !acknowledged()) co_return;
    const int count = numberModulationFrequencies();
    for (int s = 1; s <= count; ++s) {
        auto d = makeFollowUp<RDM_MODULATION_FREQUENCY_DESCRIPTION>(*this, uid(), mac(), s);
        auto pending13 = d->send(link);
        co_await pending13;
        // Stored whether answered or not. The entry is added after the await, so options() called
        // while send() is still running sees only the settings handled so far.
        descriptions.push_back(d);
    }
}

// Builds the SET with a value always present, so the constructor's exception for a missing
// frequency cannot occur on this path.
PidTask<std::optional<bool>> RDM_MODULATION_FREQUENCY::onChange(const QVariant& value,
                                                                RdmPidLink* link) {
    auto change = std::make_shared<RDM_MODULATION_FREQUENCY>(uid(), mac(), true, value.toInt());
    auto pending14 = sendChange(change, *this, link, false);
    co_return co_await pending14;
}

QString RDM_MODULATION_FREQUENCY::toString() const {
    return QStringLiteral("Modulation Frequencies:\n") +
           line("currentModulationFrequency: ", u8(0)) +
           line("numberModulationFrequencies: ", u8(1));
}

// ---- BURN_IN ----

RDM_BURN_IN::RDM_BURN_IN(RDMUid uid, Mac mac, bool isSet, qint64 newHours)
    : RdmValuePid(rdm_pid::BURN_IN, QStringLiteral("Burn In"), uid, mac, isSet, newHours, 1,
                  RdmCardKind::genericNumber, true) {}

// Zero is a command here, not an empty value: it stops a running burn-in, while 1 to 255 start
// one. The parameter is one byte wide, which matches that range.
QString RDM_BURN_IN::pidDescription() const {
    return QStringLiteral(
        "The remaining burn-in time of the device. Setting this value from 1 - 255 will set the "
        "remaining burn-in hours and start the burn-in process. Setting a burn-in time of 0 will "
        "stop any burn-in in progress.");
}

} // namespace kl
