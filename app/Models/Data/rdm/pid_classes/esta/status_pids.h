#pragma once
// Status reporting and link health (E1.20): queued and status messages with their texts,
// clearing them, the sub-device reporting threshold, the devices behind a proxy and the
// communication error counters. Shared rules: generic_pid_class.h.

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include <map>

namespace kl {

class RDM_STATUS_ID_DESCRIPTION : public RDM_PID_CLASS {
public:
    RDM_STATUS_ID_DESCRIPTION(RDMUid uid, Mac mac, int statusId);
    int statusId;
    QString getLabel() const { return text(0); }
    QString toString() const override;
};

// One E1.20 status message; `text` fills in when its description arrives.
struct RDMStatusMessage {
    int subDevice = 0;
    int statusType = 0;
    int statusMessageId = 0;
    int value1 = 0;
    int value2 = 0;
    QString text;
    std::shared_ptr<RDM_STATUS_ID_DESCRIPTION> description;
    QString toString() const;
};

class RDM_QUEUED_MESSAGE : public RDM_PID_CLASS {
public:
    RDM_QUEUED_MESSAGE(RDMUid uid, Mac mac);
    QString messageText = QStringLiteral("No Queued Message");
    QString pidName = QStringLiteral("None");
    PidTask<void> send(RdmPidLink* link) override;
    QString toString() const override {
        return pidName + QStringLiteral(": ") + messageText + u'\n';
    }
};

class RDM_STATUS_MESSAGES : public RDM_PID_CLASS {
public:
    RDM_STATUS_MESSAGES(RDMUid uid, Mac mac);
    // Shared with the description requests, whose answers arrive after buildMessages returned.
    std::vector<std::shared_ptr<RDMStatusMessage>> errorMessages;
    std::vector<std::shared_ptr<RDMStatusMessage>> warningMessages;
    std::vector<std::shared_ptr<RDMStatusMessage>> advisoryMessages;
    std::shared_ptr<RDMStatusMessage> lastMessage;
    static const std::map<int, QString>& statusTypeNames();
    RDMStatusMessage noMessage;

    PidTask<void> fetchMessages(RdmPidLink* link, int statusType);
    std::vector<std::shared_ptr<RDMStatusMessage>> buildMessages(RdmPidLink* link);
    void clearMessages();
    QString toString() const override { return QStringLiteral("Status Messages"); }
};

class RDM_CLEAR_STATUS_ID : public RDM_PID_CLASS {
public:
    RDM_CLEAR_STATUS_ID(RDMUid uid, Mac mac);
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QString toString() const override { return QStringLiteral("Clear Status ID"); }
};

class RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD : public RDM_PID_CLASS {
public:
    RDM_SUB_DEVICE_STATUS_REPORT_THRESHOLD(RDMUid uid, Mac mac, bool isSet = false,
                                           int newState = 0);
    bool isSet;
    int newState;
    RdmOptions options() const override;
    int valueCount() const override { return 8; }
    QString pidDescription() const override {
        return QStringLiteral("The verbosity of sub-device reporting.");
    }
    PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_PROXIED_DEVICE_COUNT : public RDM_PID_CLASS {
public:
    RDM_PROXIED_DEVICE_COUNT(RDMUid uid, Mac mac);
    QString toString() const override;
};

class RDM_PROXIED_DEVICES : public RDM_PID_CLASS {
public:
    RDM_PROXIED_DEVICES(RDMUid uid, Mac mac);
    std::vector<RDMUid> uids;
    int deviceCount = 0;
    bool listChanged = false;
    void parseResponse();
    PidTask<void> send(RdmPidLink* link) override;
    PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                 RdmPidLink* link) override;
    QString toString() const override;
};

class RDM_COMMS_STATUS : public RDM_PID_CLASS {
public:
    RDM_COMMS_STATUS(RDMUid uid, Mac mac, bool isSet = false);
    bool isSet;
    int shortMessage() const { return u16(0); }
    int lengthMismatch() const { return u16(2); }
    int checksumFail() const { return u16(4); }
    // The clear's own acknowledgement is what the card waits for; a read-back would only
    // show the zeroed counters again.
    std::optional<QByteArray> readBackData() const override { return std::nullopt; }
    QByteArray dummyGetData(const QVariantMap* state) const override;
    QString toString() const override;
};

} // namespace kl
