#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include "Models/Data/rdm/rdm_test_responder.h"

#include <QStringList>

namespace kl {

QString hex4(int value) {
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QString byteListText(const QByteArray& bytes) {
    QStringList parts;
    for (char c : bytes)
        parts << QString::number(quint8(c));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

RDM_PID_CLASS::RDM_PID_CLASS(int pid_, QString name_, RDMUid uid, Mac mac)
    : pid(pid_), name(std::move(name_)), _uid(uid), _mac(mac) {}

// ---- the request ----

RDMPacket RDM_PID_CLASS::buildRDMPacket(const QByteArray& data, bool isSet) {
    packet = RDMPacket(_uid, isSet ? rdm::SET_COMMAND : rdm::GET_COMMAND, pid, data);
    hasRequest = true;
    return packet;
}

QByteArray RDM_PID_CLASS::requestData() const {
    return packet.pd().left(std::min<int>(packet.pdl(), RDMPacket::kMaxPdl));
}

// ---- the exchange ----

PidTask<void> RDM_PID_CLASS::send(RdmPidLink* link) {
    auto keep = self();
    if (testMode) {
        response = RDMTestResponder::buildRDMDummyResponse(_uid, pid);
        responseReceived = true;
        co_return;
    }
    if (!hasRequest || !link) {
        // Nothing to send (a bare object, a SET-only PID made as a GET) or nowhere to send it:
        // no answer, like a time-out.
        response.reset();
        responseReceived = false;
        co_return;
    }
    // Everything the wait needs is a named local: GCC 12 mishandles temporaries that live
    // across a co_await inside one expression.
    const QByteArray data = requestData();
    QFuture<std::optional<RDMPacket>> pending;
    if (packet.commandClass() == rdm::SET_COMMAND) {
        const std::optional<QByteArray> readBack = readBackData();
        pending = link->set(_mac, _uid, pid, data, readBack);
    } else {
        const std::optional<QByteArray> getData =
            data.isEmpty() ? std::nullopt : std::optional(data);
        const int echo = getData ? std::min<int>(answerEchoBytes(), int(getData->size())) : 0;
        pending = echo > 0 ? link->getEchoing(_mac, _uid, pid, getData, echo)
                           : link->get(_mac, _uid, pid, getData);
    }
    const std::optional<RDMPacket> answer = co_await pending;
    response = answer;
    responseReceived = answer.has_value();
}

// ---- the answer ----

bool RDM_PID_CLASS::acknowledged() const {
    if (!response) return false;
    const auto type = rdm::responseTypeOf(response->portIdResponseType());
    // An ACK_OVERFLOW reaching a class has been assembled by the executor into the whole data.
    return type == rdm::ResponseType::ack || type == rdm::ResponseType::ackOverflow;
}

std::optional<int> RDM_PID_CLASS::nackReason() const {
    if (!response ||
        rdm::responseTypeOf(response->portIdResponseType()) != rdm::ResponseType::nackReason) {
        return std::nullopt;
    }
    return response->pdU16(0);
}

QString RDM_PID_CLASS::outcomeText() const {
    if (!response) return QStringLiteral("No response");
    if (acknowledged()) return {};
    if (const auto reason = nackReason())
        return QStringLiteral("NACK: ") + rdm::nackReasonName(*reason);
    if (rdm::responseTypeOf(response->portIdResponseType()) == rdm::ResponseType::ackTimer) {
        return QStringLiteral("Pending");
    }
    return QStringLiteral("Malformed reply");
}

QByteArray RDM_PID_CLASS::data() const {
    return acknowledged() ? response->parameterData() : QByteArray();
}

int RDM_PID_CLASS::u8(int i) const {
    const QByteArray d = data();
    return i >= 0 && i < d.size() ? quint8(d[i]) : 0;
}

int RDM_PID_CLASS::s8(int i) const {
    return qint8(quint8(u8(i)));
}

int RDM_PID_CLASS::u16(int i) const {
    const QByteArray d = data();
    if (i < 0 || i + 2 > d.size()) return 0;
    return (quint8(d[i]) << 8) | quint8(d[i + 1]);
}

int RDM_PID_CLASS::s16(int i) const {
    return qint16(quint16(u16(i)));
}

quint32 RDM_PID_CLASS::u32(int i) const {
    const QByteArray d = data();
    if (i < 0 || i + 4 > d.size()) return 0;
    return (quint32(quint8(d[i])) << 24) | (quint32(quint8(d[i + 1])) << 16) |
           (quint32(quint8(d[i + 2])) << 8) | quint32(quint8(d[i + 3]));
}

qint32 RDM_PID_CLASS::s32(int i) const {
    return qint32(u32(i));
}

QString RDM_PID_CLASS::text(int start) const {
    return acknowledged() ? response->getStringFromPD(start) : QString();
}

bool RDM_PID_CLASS::isSetResponse() const {
    return response && response->commandClass() == rdm::SET_COMMAND_RESPONSE;
}

// ---- what the cards ask ----

QVariant RDM_PID_CLASS::currentValue() const {
    return acknowledged() ? QVariant(u8(0)) : QVariant();
}

PidTask<std::optional<bool>> RDM_PID_CLASS::onChange(const QVariant&, RdmPidLink*) {
    co_return std::nullopt;
}

PidTask<std::optional<bool>> RDM_PID_CLASS::sendChange(std::shared_ptr<RDM_PID_CLASS> change,
                                                       const RDM_PID_CLASS& from, RdmPidLink* link,
                                                       bool report) {
    change->testMode = from.testMode;
    auto pending1 = change->send(link);
    co_await pending1;
    if (!report) co_return std::nullopt;
    co_return change->acknowledged();
}

// ---- test mode and the RDM tools ----

QByteArray RDM_PID_CLASS::dummyGetData(const QVariantMap* state) const {
    if (state && state->contains(QStringLiteral("lastSetData"))) {
        return state->value(QStringLiteral("lastSetData")).toByteArray();
    }
    return {};
}

PidTask<std::optional<RDMPidResult>> RDM_PID_CLASS::testGet(RDMRawPidDefinition definition,
                                                            RdmPidLink* link) {
    auto keep = self();
    auto pending2 = send(link);
    co_await pending2;
    if (!responseReceived) co_return std::nullopt;
    co_return testResponse(definition);
}

std::optional<RDMPidResult> RDM_PID_CLASS::testResponse(const RDMRawPidDefinition& definition,
                                                        bool setResponse) const {
    if (!response) return std::nullopt;
    const auto& description = setResponse ? definition.setResponse : definition.getResponse;
    if (!description) return std::nullopt;
    RDMPidResult result{self(), {}, {}, false};
    if (!acknowledged()) {
        // A refusal or an unfinished answer has no fields to check.
        result.items.push_back({QStringLiteral("Response"), outcomeText(), false,
                                QStringLiteral("The device did not acknowledge the request")});
        return result;
    }
    const QByteArray d = data();
    int offset = 0;
    auto missing = [&](const RDMRawPidDefinitionRequestItem& item) {
        result.items.push_back(
            {item.name, QVariant(), false, QStringLiteral("Missing from the response")});
    };
    for (const auto& item : description->items) {
        const QString& t = item.type;
        int width = 0;
        if (t == u"uint8" || t == u"int8" || t == u"bool")
            width = 1;
        else if (t == u"uint16" || t == u"int16")
            width = 2;
        else if (t == u"uint32" || t == u"int32")
            width = 4;
        if (width > 0 && offset + width > d.size()) {
            missing(item);
            offset += width;
            continue;
        }
        qint64 value = 0;
        bool numeric = true;
        if (t == u"uint8")
            value = u8(offset);
        else if (t == u"uint16")
            value = u16(offset);
        else if (t == u"uint32")
            value = u32(offset);
        else if (t == u"int8")
            value = s8(offset);
        else if (t == u"int16")
            value = s16(offset);
        else if (t == u"int32")
            value = s32(offset);
        else
            numeric = false;
        if (numeric) {
            const auto r = checkRange(item, value);
            result.items.push_back({item.name, value, r.success, r.warning});
            offset += width;
        } else if (t == u"string") {
            const QString s = text(offset);
            const auto length = s.size();
            bool ok = true;
            QString warning;
            if (item.minSize && item.maxSize) {
                ok = length <= *item.maxSize && length >= *item.minSize;
                if (!ok) warning = QStringLiteral("Data outside of length specifications");
            } else if (item.minSize) {
                ok = length >= *item.minSize;
                if (!ok) warning = QStringLiteral("Data under minimum specified size");
            } else if (item.maxSize) {
                ok = length <= *item.maxSize;
                if (!ok) warning = QStringLiteral("Data exceeds max specified size");
            } else {
                warning = QStringLiteral("Unable to verify string automatically");
            }
            result.items.push_back({item.name, s, ok, warning});
            // A text runs to the end of the data in every definition of the table.
            offset = int(d.size());
        } else if (t == u"bool") {
            const int b = u8(offset);
            offset += 1;
            if (b == 0 || b == 1) {
                result.items.push_back({item.name,
                                        b == 1 ? QStringLiteral("true") : QStringLiteral("false"),
                                        true,
                                        {}});
            } else {
                result.items.push_back({item.name, b, false,
                                        QStringLiteral("Unexpected value returned for boolean.")});
            }
        }
        // Other types (groups, addresses) are listed, not checked: no item, no bytes taken.
    }
    return result;
}

RDM_PID_CLASS::RangeCheck RDM_PID_CLASS::checkRange(const RDMRawPidDefinitionRequestItem& item,
                                                    qint64 value) {
    if (!item.ranges) {
        return {true, item.name + QStringLiteral(" has no specified range. Unable to test value.")};
    }
    for (const auto& r : *item.ranges) {
        if (r.min <= value && value <= r.max) return {true, {}};
    }
    return {false, {}};
}

QString RDM_PID_CLASS::toString() const {
    if (carriesSecret()) return name + u'\n';
    return QStringLiteral("Data From PID GET:\n") + byteListText(packet.pd());
}

} // namespace kl
