#include "Models/Data/rdm/pid_classes/esta/status_pids.h"

#include "Models/Data/rdm/rdm_pid_factory.h"

#include <algorithm>

namespace kl {

// ---- STATUS_ID_DESCRIPTION ----

RDM_STATUS_ID_DESCRIPTION::RDM_STATUS_ID_DESCRIPTION(RDMUid uid, Mac mac, int statusId_)
    : RDM_PID_CLASS(rdm_pid::STATUS_ID_DESCRIPTION, QStringLiteral("Status ID Description"), uid,
                    mac),
      statusId(statusId_) {
    const char pd[2] = {char((statusId >> 8) & 0xFF), char(statusId & 0xFF)};
    buildRDMPacket(QByteArray(pd, 2));
}

QString RDM_STATUS_ID_DESCRIPTION::toString() const {
    return QString::number(statusId) + QStringLiteral(": ") + getLabel() + u'\n';
}

QString RDMStatusMessage::toString() const {
    return QStringLiteral("{ message_id: 0x") + QString::number(statusMessageId, 16).toUpper() +
           QStringLiteral(", status_type: ") + QString::number(statusType) +
           QStringLiteral(", sub_device: ") + QString::number(subDevice) +
           QStringLiteral(", value1: ") + QString::number(value1) + QStringLiteral(", value2: ") +
           QString::number(value2) + QStringLiteral(" } \n");
}

// ---- QUEUED_MESSAGE ----

RDM_QUEUED_MESSAGE::RDM_QUEUED_MESSAGE(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::QUEUED_MESSAGE, QStringLiteral("Queued Message"), uid, mac) {
    buildRDMPacket(QByteArray(1, char(0x04)));
}

PidTask<void> RDM_QUEUED_MESSAGE::send(RdmPidLink* link) {
    auto keep = self();
    auto pending1 = RDM_PID_CLASS::send(link);
    co_await pending1;
    if (!response) co_return;
    if (!acknowledged()) {
        messageText = outcomeText();
        co_return;
    }
    const int answeredPid = response->pid();
    if (answeredPid == rdm_pid::STATUS_MESSAGES) {
        messageText = QStringLiteral("No Queued Message");
        pidName = QStringLiteral("None");
        co_return;
    }
    pidName = RdmPidFactory::pidToString(answeredPid);
    if (auto decoder = RdmPidFactory::pidToClass(answeredPid, uid(), mac())) {
        decoder->response = response; // decoded only; its responseReceived stays false
        messageText = decoder->toString();
    } else {
        messageText = QStringLiteral("Unknown Response PID in Queued Message");
    }
}

// ---- STATUS_MESSAGES ----

RDM_STATUS_MESSAGES::RDM_STATUS_MESSAGES(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::STATUS_MESSAGES, QStringLiteral("Status Messages"), uid, mac) {
    cardKind = RdmCardKind::statusMessages;
    buildRDMPacket(QByteArray(1, char(0x02)));
    noMessage.text = QStringLiteral("No Messages Found");
}

const std::map<int, QString>& RDM_STATUS_MESSAGES::statusTypeNames() {
    static const std::map<int, QString> names{{0, QStringLiteral("None")},
                                              {1, QStringLiteral("Last Message")},
                                              {2, QStringLiteral("Advisory")},
                                              {3, QStringLiteral("Warning")},
                                              {4, QStringLiteral("Error")},
                                              {18, QStringLiteral("Advisory Cleared")},
                                              {19, QStringLiteral("Warning Cleared")},
                                              {20, QStringLiteral("Error Cleared")}};
    return names;
}

PidTask<void> RDM_STATUS_MESSAGES::fetchMessages(RdmPidLink* link, int statusType) {
    auto keep = self();
    responseReceived = false;
    buildRDMPacket(QByteArray(1, char(statusType & 0xFF)));
    auto pending2 = RDM_PID_CLASS::send(link);
    co_await pending2;
    if (!acknowledged()) co_return;
    const auto built = buildMessages(link);
    if (statusType == 1) lastMessage = built.empty() ? nullptr : built.front();
}

std::vector<std::shared_ptr<RDMStatusMessage>>
RDM_STATUS_MESSAGES::buildMessages(RdmPidLink* link) {
    std::vector<std::shared_ptr<RDMStatusMessage>> result;
    const int n = pdl() / 9;
    for (int i = 0; i < n; ++i) {
        const int b = 9 * i;
        auto m = std::make_shared<RDMStatusMessage>();
        m->subDevice = u16(b);
        m->statusType = u8(b + 2);
        m->statusMessageId = u16(b + 3);
        m->value1 = s16(b + 5);
        m->value2 = s16(b + 7);
        m->description =
            makeFollowUp<RDM_STATUS_ID_DESCRIPTION>(*this, uid(), mac(), m->statusMessageId);
        // Not awaited: the text fills in when its answer arrives.
        std::weak_ptr<RDMStatusMessage> weak = m;
        m->description->send(link).future().then([weak](QFuture<void>) {
            if (auto message = weak.lock(); message && message->description->acknowledged()) {
                message->text = message->description->getLabel();
            }
        });
        result.push_back(m);
        auto replaceIn = [&](std::vector<std::shared_ptr<RDMStatusMessage>>& list) {
            list.erase(std::remove_if(
                           list.begin(), list.end(),
                           [&](const auto& o) { return o->statusMessageId == m->statusMessageId; }),
                       list.end());
            list.push_back(m);
        };
        switch (m->statusType) {
        case 2:
        case 18:
            replaceIn(advisoryMessages);
            break;
        case 3:
        case 19:
            replaceIn(warningMessages);
            break;
        case 4:
        case 20:
            replaceIn(errorMessages);
            break;
        default:
            break;
        }
    }
    return result;
}

void RDM_STATUS_MESSAGES::clearMessages() {
    errorMessages.clear();
    warningMessages.clear();
    advisoryMessages.clear();
    lastMessage.reset();
}

// ---- CLEAR_STATUS_ID ----

RDM_CLEAR_STATUS_ID::RDM_CLEAR_STATUS_ID(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::CLEAR_STATUS_ID, QStringLiteral("Clear Status ID"), uid, mac) {
    settable = true;
    buildRDMPacket({}, true);
}

// ---- SUB_DEVICE_STATUS_REPORT_THRESHOLD ----

RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD::RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD(RDMUid uid, Mac mac,
                                                                               bool isSet_,
                                                                               int newState_)
    : RDM_PID_CLASS(rdm_pid::SUB_DEVICE_STATUS_REPORT_THRESHOLD,
                    QStringLiteral("Sub Device Status Report Threshold"), uid, mac),
      isSet(isSet_), newState(newState_) {
    settable = true;
    cardKind = RdmCardKind::genericButtonList;
    if (isSet)
        buildRDMPacket(QByteArray(1, char(newState & 0xFF)), true);
    else
        buildRDMPacket();
}

RdmOptions RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD::options() const {
    return {{0, QStringLiteral("STATUS_NONE")},
            {1, QStringLiteral("STATUS_GET_LAST_MESSAGE")},
            {2, QStringLiteral("STATUS_ADVISORY")},
            {3, QStringLiteral("STATUS_WARNING")},
            {4, QStringLiteral("STATUS_ERROR")},
            {18, QStringLiteral("STATUS_ADVISORY_CLEARED")},
            {19, QStringLiteral("STATUS_WARNING_CLEARED")},
            {20, QStringLiteral("STATUS_ERROR_CLEARED")}};
}

PidTask<std::optional<bool>> RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD::onChange(const QVariant& value,
                                                                              RdmPidLink* link) {
    auto change =
        std::make_shared<RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD>(uid(), mac(), true, value.toInt());
    auto pending3 = sendChange(change, *this, link, false);
    co_return co_await pending3;
}

QString RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD::toString() const {
    return QStringLiteral("SUB DEVICE STATUS REPORT THRESHOLD\n") + QStringLiteral("Mode: ") +
           QString::number(u8(0)) + u'\n';
}

// ---- PROXIED_DEVICES ----

RDM_PROXIED_DEVICE_COUNT::RDM_PROXIED_DEVICE_COUNT(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::PROXIED_DEVICE_COUNT, QStringLiteral("Proxied Device Count"), uid,
                    mac) {
    buildRDMPacket();
}

QString RDM_PROXIED_DEVICE_COUNT::toString() const {
    return QStringLiteral("PROXIED DEVICE COUNT\n") + QStringLiteral("Device Count: ") +
           QString::number(u16(0)) + u'\n' + QStringLiteral("Changes Found: ") +
           QString::number(u8(2)) + u'\n';
}

RDM_PROXIED_DEVICES::RDM_PROXIED_DEVICES(RDMUid uid, Mac mac)
    : RDM_PID_CLASS(rdm_pid::PROXIED_DEVICES, QStringLiteral("Proxied Devices"), uid, mac) {
    cardKind = RdmCardKind::proxiedDevices;
    buildRDMPacket();
}

void RDM_PROXIED_DEVICES::parseResponse() {
    uids.clear();
    const QByteArray d = data();
    for (int i = 0; i + 6 <= d.size(); i += 6)
        uids.push_back(RDMUid::fromBytes(d.mid(i, 6)));
}

PidTask<void> RDM_PROXIED_DEVICES::send(RdmPidLink* link) {
    auto keep = self();
    auto pending4 = RDM_PID_CLASS::send(link);
    co_await pending4;
    parseResponse();
    auto count = makeFollowUp<RDM_PROXIED_DEVICE_COUNT>(*this, uid(), mac());
    auto pending5 = count->send(link);
    co_await pending5;
    if (count->acknowledged()) {
        deviceCount = count->u16(0);
        listChanged = count->u8(2) == 1;
    }
}

PidTask<std::optional<RDMPidResult>> RDM_PROXIED_DEVICES::testGet(RDMRawPidDefinition,
                                                                  RdmPidLink* link) {
    auto keep = self();
    auto pending6 = send(link);
    co_await pending6;
    RDMPidResult result{self(), {}, {}, true};
    for (const auto& u : uids)
        result.items.push_back({QStringLiteral("Proxied Device"), u.toString(), true, {}});
    co_return result;
}

QString RDM_PROXIED_DEVICES::toString() const {
    QString s = QStringLiteral("PROXIED DEVICES\n");
    for (const auto& u : uids)
        s += u.toString() + u'\n';
    return s;
}

// ---- COMMS_STATUS ----

RDM_COMMS_STATUS::RDM_COMMS_STATUS(RDMUid uid, Mac mac, bool isSet_)
    : RDM_PID_CLASS(rdm_pid::COMMS_STATUS, QStringLiteral("Communication Status"), uid, mac),
      isSet(isSet_) {
    settable = true;
    cardKind = RdmCardKind::commsStatus;
    buildRDMPacket({}, isSet);
}

QByteArray RDM_COMMS_STATUS::dummyGetData(const QVariantMap* state) const {
    const QByteArray last = RDM_PID_CLASS::dummyGetData(state);
    return last.isEmpty() ? QByteArray("\x00\x01\x00\x02\x00\x03", 6) : last;
}

QString RDM_COMMS_STATUS::toString() const {
    return QStringLiteral("COMMS STATUS\n") + QStringLiteral("Short Message: ") +
           QString::number(shortMessage()) + u'\n' + QStringLiteral("Length Mismatch: ") +
           QString::number(lengthMismatch()) + u'\n' + QStringLiteral("Checksum Fail: ") +
           QString::number(checksumFail()) + u'\n';
}

} // namespace kl
