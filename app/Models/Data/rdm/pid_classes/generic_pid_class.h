#pragma once
// RDM_PID_CLASS: the base of every RDM parameter class. One object is one request for one
// device behind one node: its constructor builds the request frame, `send` carries it through
// the node's RDM link and keeps the answer, getters decode the answer, `onChange` turns a value
// chosen on a card into a new SET object of the same class and sends it.
//
//   auto label = std::make_shared<RDM_DEVICE_LABEL>(uid, mac);
//   co_await label->send(link);                    // the answer, or none after a time-out
//   if (label->acknowledged()) show(label->currentValue());
//   else show(label->outcomeText());               // "NACK: WRITE_PROTECT", "No response"
//
// Rules kept here once for every class:
// - Success is an ACK: only an acknowledged answer (ACK, or an ACK_TIMER or ACK_OVERFLOW the
//   executor has already completed into one) counts as done. A NACK is an answer (so
//   `responseReceived` is true), shown with its reason by `outcomeText`, and never completes a
//   change: every `onChange` that reports completes with `acknowledged()` of its SET object.
// - Decoders read only ACK data and bound every read by the bytes received: `data()` is the
//   parameter data (at most 231 bytes) of an acknowledged answer and empty otherwise, and the
//   readers below give 0 (or "") for any byte beyond it. Nothing decodes a NACK's reason code
//   as a value.
// - Reads of a SET go through the link with the read-back the class asks for
//   (`readBackData`): the SET's own selector bytes, or none for a PID whose value must not be
//   read back (LOCK_PIN) or that has no GET.
// - A class whose request carries a PIN (LOCK_PIN, LOCK_STATE) says so (`carriesSecret`) and
//   never shows its request data in a text form; the link's log must not show it either.
// - Objects are not reused: `onChange` makes a new object with isSet, copies `testMode`, sends
//   it once and drops it. Follow-up requests are made one after the other, after the object's
//   own answer, and inherit uid, mac and testMode.
//
// Test mode: `send` answers from RDMTestResponder without any device.
//
// Threads: the UI thread. A coroutine that reaches `this` keeps the object alive through the
// shared pointer it was made with (objects live in std::shared_ptr; a stack object must
// outlive its own sends).

#include "Models/Data/mac.h"
#include "Models/Data/rdm/raw_rdm_pid_definitions.h"
#include "Models/Data/rdm/rdm.h"
#include "Models/Data/rdm/rdm_pid_result.h"
#include "Models/Data/rdm/rdm_pid_task.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kl {

// What a parameter object sends through: the RDM controller of the node that reaches the
// device (found by the node's MAC; the application's adapter picks the UDP entry first, else
// the Bluetooth one, else a UDP node id of that MAC). Each call completes with the device's
// final answer (ACK_TIMER waits, ACK_OVERFLOW assembly and retries are the executor's), or
// with none after a time-out.
class RdmPidLink {
public:
    virtual ~RdmPidLink() = default;
    // A GET; `pd` none for a request without parameter data.
    virtual QFuture<std::optional<RDMPacket>> get(const Mac& mac, const RDMUid& uid, int pid,
                                                  std::optional<QByteArray> pd) = 0;
    // A SET. `readBack`: the parameter data of the GET that reads the value back after an
    // acknowledged SET (empty for a GET without data), or none to keep the SET's own answer.
    // Completes with the read-back answer when there was one, else the SET's answer.
    virtual QFuture<std::optional<RDMPacket>> set(const Mac& mac, const RDMUid& uid, int pid,
                                                  QByteArray pd,
                                                  std::optional<QByteArray> readBack) = 0;
    // A GET whose acknowledged answer must repeat the first `echoBytes` bytes of `pd` (the
    // personality, sensor or parameter it describes): requests of one PID differ only in that
    // index, and a late answer to the previous index must not be taken for this one. Base: a
    // plain GET, for links that have no reply filter.
    virtual QFuture<std::optional<RDMPacket>> getEchoing(const Mac& mac, const RDMUid& uid, int pid,
                                                         std::optional<QByteArray> pd,
                                                         int echoBytes) {
        (void)echoBytes;
        return get(mac, uid, pid, std::move(pd));
    }
};

// The configuration card that shows a parameter (the QML card the RDM device page loads).
enum class RdmCardKind {
    none,
    deviceInfo,
    detailIdList,
    genericStaticInfo,
    genericTextField,
    genericSingleButton,
    genericButtonList,
    genericNumber,
    bootSoftwareVersion,
    commsStatus,
    statusMessages,
    proxiedDevices,
    supportedParameters,
    genericManufacturer,
    slotInfo,
    blockAddress,
    dmxFailMode,
    dmxStartupMode,
    sensorValue,
    displayLevel,
    realTimeClock,
    dimmerInfo,
    lock,
    presetInfo,
    presetStatus,
    capturePreset,
    presetPlayback,
    networkInterface,
    dnsNameServer,
};

// Ordered choices of a button-list card: value -> label, in the class's order.
using RdmOptions = std::vector<std::pair<int, QString>>;

class RDM_PID_CLASS : public std::enable_shared_from_this<RDM_PID_CLASS> {
public:
    // A bare object (the manual request tool): `pid` and `name` only, no request frame;
    // give it `response` and `responseReceived` to run testResponse on a raw answer.
    RDM_PID_CLASS(int pid, QString name, RDMUid uid = {}, Mac mac = Mac::broadcast);
    virtual ~RDM_PID_CLASS() = default;
    RDM_PID_CLASS(const RDM_PID_CLASS&) = delete;
    RDM_PID_CLASS& operator=(const RDM_PID_CLASS&) = delete;

    int pid;
    QString name;
    bool settable = false;
    RdmCardKind cardKind = RdmCardKind::none;
    RDMPacket packet;
    bool hasRequest = false; // false: nothing to send (a bare object, RESET_DEVICE as a GET)
    bool responseReceived = false;
    std::optional<RDMPacket> response;
    bool testMode = false;

    const RDMUid& uid() const { return _uid; }
    const Mac& mac() const { return _mac; }

    // ---- the request ----
    RDMPacket buildRDMPacket(const QByteArray& data = {}, bool isSet = false);
    bool isSetRequest() const { return hasRequest && packet.commandClass() == rdm::SET_COMMAND; }
    // The request's parameter data (PDL bytes).
    QByteArray requestData() const;
    // The read-back GET data after an acknowledged SET, or none to skip it. Base: a GET
    // without data.
    virtual std::optional<QByteArray> readBackData() const { return QByteArray(); }
    // How many leading bytes of the GET's data its answer repeats (an index), so the link can
    // refuse an answer to another index. Base: 0, no check.
    virtual int answerEchoBytes() const { return 0; }
    virtual bool carriesSecret() const { return false; }

    // ---- the exchange ----
    virtual PidTask<void> send(RdmPidLink* link);

    // ---- the answer ----
    // An answer that is an acknowledgement (its data may be read).
    bool acknowledged() const;
    // The NACK reason of a NACK answer.
    std::optional<int> nackReason() const;
    // "No response", "NACK: " + reason name, "Pending" (an ACK_TIMER not completed) or "".
    QString outcomeText() const;
    // The parameter data of an acknowledged answer, at most 231 bytes; empty otherwise.
    QByteArray data() const;
    int pdl() const { return int(data().size()); }
    int u8(int i) const;
    int s8(int i) const;
    int u16(int i) const;
    int s16(int i) const;
    quint32 u32(int i) const;
    qint32 s32(int i) const;
    // Text of the acknowledged data from `start` (printable ASCII, trimmed); "" otherwise.
    QString text(int start = 0) const;
    // The answer is the SET's own acknowledgement (not a read-back).
    bool isSetResponse() const;

    // ---- what the cards ask ----
    // Base: data byte 0 of an acknowledged answer; none without one.
    virtual QVariant currentValue() const;
    virtual RdmOptions options() const { return {}; }
    virtual int valueCount() const { return 1; }
    // Completes with whether the change was acknowledged, or with none for classes that do not
    // report. Base: nothing.
    virtual PidTask<std::optional<bool>> onChange(const QVariant& value, RdmPidLink* link);
    virtual QString activeLabel() const { return QStringLiteral("On"); }
    virtual QString inactiveLabel() const { return QStringLiteral("Off"); }
    virtual QString confirmationMessage() const { return QStringLiteral("Are you sure?"); }
    virtual QString pidDescription() const { return name; }
    virtual int maxStringLength() const { return 32; }
    virtual bool advanced() const { return true; }
    virtual bool needsConfirmation() const { return false; }
    virtual bool toggles() const { return false; }
    // The number card's bounds.
    virtual std::pair<qint64, qint64> numberRange() const { return {0, 255}; }

    // ---- test mode and the RDM tools ----
    // The data a test-mode GET answers with. Base: state["lastSetData"] when given, else none.
    virtual QByteArray dummyGetData(const QVariantMap* state) const;
    virtual PidTask<std::optional<RDMPidResult>> testGet(RDMRawPidDefinition definition,
                                                         RdmPidLink* link);
    virtual std::optional<RDMPidResult> testResponse(const RDMRawPidDefinition& definition,
                                                     bool setResponse = false) const;
    struct RangeCheck {
        bool success = false;
        QString warning;
    };
    static RangeCheck checkRange(const RDMRawPidDefinitionRequestItem& item, qint64 value);

    virtual QString toString() const;

protected:
    // Runs a SET object that the caller made (copying testMode) and completes with whether it
    // was acknowledged.
    static PidTask<std::optional<bool>> sendChange(std::shared_ptr<RDM_PID_CLASS> change,
                                                   const RDM_PID_CLASS& from, RdmPidLink* link,
                                                   bool report);
    // The result's handle on this object (empty for an object not held in a shared pointer).
    std::shared_ptr<const RDM_PID_CLASS> self() const { return weak_from_this().lock(); }

private:
    RDMUid _uid;
    Mac _mac;
};

using RdmPidPtr = std::shared_ptr<RDM_PID_CLASS>;

// Makes follow-up objects share testMode with the object that made them.
template <class T, class... A>
std::shared_ptr<T> makeFollowUp(const RDM_PID_CLASS& from, A&&... args) {
    auto p = std::make_shared<T>(std::forward<A>(args)...);
    p->testMode = from.testMode;
    return p;
}

// Text helpers shared by the text forms.
QString hex4(int value);                       // four upper-case hexadecimal digits
QString byteListText(const QByteArray& bytes); // "[1, 2, 3]"

} // namespace kl
