#pragma once
// The RDM transaction discipline of one node: its transactions run strictly one after
// another; a silent device is asked again up to maxAttempts times; a busy NACK (BUFFER_FULL,
// PROXY_BUFFER_FULL) drains the device's queue, backs off and retries, and after repeated
// failure cools the whole node down; ACK_TIMER is followed by polling QUEUED_MESSAGE (and now
// and then by asking again) until the deferred answer comes or a budget runs out;
// ACK_OVERFLOW is followed by asking again and joining the parameter data up to the final ACK.
// Queued and stray frames are handed to onUnsolicited.
//
// The executor never sends a byte itself: every transaction carries the send function of its
// node (one frame out, the first matching reply or nothing back). Every wait runs on
// kl::clock(). UI thread only; owned through a shared pointer (running jobs keep it alive).
//
//   auto ex = RdmTransactionExecutor::create(1s, 3, onAckTimer, onUnsolicited);
//   RdmTransactionResult r = co_await ex->execute({.commandClass = rdm::GET_COMMAND,
//       .description = "RDM GET PID 0x0060", .pid = 0x0060, .send = send, .uid = uid});

#include "Controllers/Helpers/clock.h"
#include "Models/Data/rdm/rdm.h"
#include "Models/Data/rdm/rdm_async.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

enum class RdmTransactionStatus { ack, nack, ackTimerExpired, timeout };
QString toString(RdmTransactionStatus s); // "RdmTransactionStatus.ack"
QString memberName(RdmTransactionStatus s);

struct RdmTransactionResult {
    RdmTransactionStatus status = RdmTransactionStatus::timeout;
    // The ACK (or the frame assembled from an ACK_OVERFLOW transfer), or the NACK frame.
    std::optional<RDMPacket> response;
    // The whole parameter data of an ACK_OVERFLOW transfer longer than one frame.
    std::optional<QByteArray> overflowData;
    std::optional<int> nackReason;
    int messageCount = 0;

    // The answer's parameter data, assembled: the overflow data when there is some, else the
    // response's PD cut to its PDL; empty without an ACK. Decoders read this, never the frame.
    QByteArray data() const;
    bool isAck() const { return status == RdmTransactionStatus::ack; }
};

// A reply filter of the request layer over (request carrier, reply carrier) bytes.
using RdmReplyFilter = std::function<bool(const QByteArray&, const QByteArray&)>;
// One try: sends the frame once and yields the first matching reply frame within `timeout`.
using RdmSendFunction = std::function<QFuture<std::optional<RDMPacket>>(
    const RDMPacket& frame, const QString& description, Micros timeout,
    const RdmReplyFilter& verifyResponse)>;
// The carrier bytes a reply filter sees for a frame (an ArtRdm around it).
using RdmCarrierOf = std::function<QByteArray(const RDMPacket&)>;

struct RdmTransactionRequest {
    std::optional<int> busyWaitBudget; // none: 5
    int commandClass = rdm::GET_COMMAND;
    std::optional<Micros> deferredDeadline; // none: 10 s
    QString description;
    std::optional<QByteArray> pd;
    int pid = 0;
    RdmSendFunction send;
    int subDevice = 0;
    RDMUid uid;
    RdmReplyFilter verifyResponse;
};

class RdmTransactionExecutor : public std::enable_shared_from_this<RdmTransactionExecutor> {
public:
    using OnAckTimer = std::function<void(const RDMUid&, int pid, int subDevice, Micros estimate)>;
    using OnUnsolicited = std::function<void(const RDMUid&, const RDMPacket&)>;

    static constexpr int kDefaultBusyBudget = 5;
    static constexpr Micros kDefaultDeferredDeadline = std::chrono::seconds(10);
    static constexpr Micros kBackoffStep = std::chrono::milliseconds(750);
    static constexpr Micros kPauseAfterDrain = std::chrono::milliseconds(150);
    static constexpr int kDrainPerBusyNack = 24;
    static constexpr int kDrainBudget = 60;
    static constexpr Micros kCooldownStep = std::chrono::seconds(2);
    static constexpr int kMaxStrikes = 4;
    static constexpr Micros kMaxCooldownWait = std::chrono::seconds(8);
    static constexpr Micros kMinDeferred = std::chrono::milliseconds(100);
    static constexpr Micros kMaxDeferred = std::chrono::milliseconds(10000);
    static constexpr Micros kPollStart = std::chrono::milliseconds(250);
    static constexpr Micros kPollMax = std::chrono::milliseconds(2000);
    static constexpr Micros kStrayPause = std::chrono::milliseconds(25);
    static constexpr int kFollowUpDrain = 4;
    static constexpr int kOverflowFrames = 20;
    static constexpr int kOverflowBytes = 4096;

    static std::shared_ptr<RdmTransactionExecutor> create(Micros attemptTimeout, int maxAttempts,
                                                          OnAckTimer onAckTimer,
                                                          OnUnsolicited onUnsolicited,
                                                          RdmCarrierOf carrierOf = {});

    // Queues one transaction; completes with its result (before any follow-up drain). Never
    // fails: an error inside completes it as a timeout.
    QFuture<RdmTransactionResult> execute(RdmTransactionRequest request);
    // Queues a job that fetches up to `maximum` queued messages; the number handed on.
    QFuture<int> drain(const RDMUid& uid, int maximum, RdmSendFunction send);

    Micros attemptTimeout() const { return _attemptTimeout; }
    int maxAttempts() const { return _maxAttempts; }
    int busyStrikes() const { return _busyStrikes; }
    WallTime busyUntil() const { return _busyUntil; }
    // Jobs waiting or running.
    std::size_t queued() const { return _jobs.size() + (_running ? 1 : 0); }

    static const RdmTransactionResult& timeoutResult();

private:
    RdmTransactionExecutor(Micros attemptTimeout, int maxAttempts, OnAckTimer onAckTimer,
                           OnUnsolicited onUnsolicited, RdmCarrierOf carrierOf);

    struct RunOutcome {
        RdmTransactionResult result;
        bool moreQueued = false;
    };

    void enqueue(std::function<QFuture<void>()> job);
    rdm::Task<void> pump(std::shared_ptr<RdmTransactionExecutor> self);
    rdm::Task<void> transactionJob(std::shared_ptr<RdmTransactionExecutor> self,
                                   RdmTransactionRequest request,
                                   std::shared_ptr<QPromise<RdmTransactionResult>> promise);
    rdm::Task<void> drainJob(std::shared_ptr<RdmTransactionExecutor> self, RDMUid uid, int maximum,
                             RdmSendFunction send, std::shared_ptr<QPromise<int>> promise);
    rdm::Task<RunOutcome> run(const RdmTransactionRequest& r);
    rdm::Task<RdmTransactionResult> awaitDeferred(const RdmTransactionRequest& r,
                                                  const RDMPacket& ackTimer);
    rdm::Task<RdmTransactionResult> collectOverflow(const RdmTransactionRequest& r,
                                                    const RDMPacket& first);
    rdm::Task<int> drainQueue(const RDMUid& uid, const RdmSendFunction& send, int maximum);
    QFuture<std::optional<RDMPacket>>
    pollQueuedMessage(const RDMUid& uid, const RdmSendFunction& send, bool recoverLast);
    void dispatchUnsolicited(const RDMUid& uid, const RDMPacket& frame);
    bool isAnswerTo(const RdmTransactionRequest& r, const RDMPacket& reply) const;

    Micros _attemptTimeout;
    int _maxAttempts;
    OnAckTimer _onAckTimer;
    OnUnsolicited _onUnsolicited;
    RdmCarrierOf _carrierOf;
    std::deque<std::function<QFuture<void>()>> _jobs;
    bool _running = false;
    WallTime _busyUntil{};
    int _busyStrikes = 0;
};

// The request frame of a transaction: the build form with the request's fields.
RDMPacket buildRdmRequest(const RdmTransactionRequest& r);

} // namespace kl
