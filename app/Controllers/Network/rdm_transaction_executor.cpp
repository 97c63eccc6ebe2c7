/*
 * Runs RDM requests against nodes strictly one after another and turns each into a single final
 * result. execute and drain wrap their work in jobs, and pump awaits those jobs in order, so two
 * exchanges never overlap within one executor. A transaction sends its request, retries silence,
 * backs off from busy nodes, polls the node's message queue after an ACK_TIMER and joins the parts
 * of an ACK_OVERFLOW. The caller's future completes first; only then are messages still queued at
 * the node fetched and handed to the unsolicited handler. The busy cooldown is shared by all
 * transactions of the executor, whichever node they address.
 */
#include "Controllers/Network/rdm_transaction_executor.h"

#include "Controllers/Helpers/logs.h"

#include <algorithm>
#include <exception>

namespace kl {

using namespace std::chrono_literals;

namespace {

const LogArgs kLog{.name = QStringLiteral("RdmTransactionExecutor")};

QString pidHex(int pid) {
    return rdm_pid::hex4(pid);
}
qint64 ms(Micros d) {
    return std::chrono::duration_cast<Millis>(d).count();
}
// Rethrowing is the only way to reach the object behind an exception_ptr. The pointer must not be
// null, so call this only after current_exception has filled it.
QString errorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The reason is the first two data bytes. A NACK too short to hold one yields no reason, which
// isBusyReason counts as not busy, so such a NACK is final and not retried.
std::optional<int> nackReasonOf(const RDMPacket& f) {
    if (f.pdl() < 2) return std::nullopt;
    return f.pdU16(0);
}
bool isBusyReason(const std::optional<int>& reason) {
    return reason == rdm::NR_BUFFER_FULL || reason == rdm::NR_PROXY_BUFFER_FULL;
}

RdmTransactionResult ackOf(const RDMPacket& f) {
    return {RdmTransactionStatus::ack, f, std::nullopt, std::nullopt, f.messageCount()};
}
RdmTransactionResult nackOf(const RDMPacket& f) {
    return {RdmTransactionStatus::nack, f, std::nullopt, nackReasonOf(f), f.messageCount()};
}

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a status added
// later. The return after it covers a value outside the enum.
QString memberName(RdmTransactionStatus s) {
    switch (s) {
    case RdmTransactionStatus::ack:
        return QStringLiteral("ack");
    case RdmTransactionStatus::nack:
        return QStringLiteral("nack");
    case RdmTransactionStatus::ackTimerExpired:
        return QStringLiteral("ackTimerExpired");
    case RdmTransactionStatus::timeout:
        return QStringLiteral("timeout");
    }
    return {};
}

QString toString(RdmTransactionStatus s) {
    return QStringLiteral("RdmTransactionStatus.") + memberName(s);
}

// Empty for anything but an ACK, and also for an ACK that carried no data, so check status to tell
// them apart. overflowData goes first because it is set when the joined payload fits no single
// frame; response then holds just the last part.
QByteArray RdmTransactionResult::data() const {
    if (status != RdmTransactionStatus::ack || !response) return {};
    if (overflowData) return *overflowData;
    return response->parameterData();
}

// One shared default-constructed result for exchanges that gave no usable answer: silence on every
// attempt, a job whose executor is gone, an unexpected exception or an aborted overflow.
const RdmTransactionResult& RdmTransactionExecutor::timeoutResult() {
    static const RdmTransactionResult r{};
    return r;
}

// Called anew for each send, so a retry or an overflow continuation builds its own packet from the
// unchanged request. An absent pd becomes an empty parameter block.
RDMPacket buildRdmRequest(const RdmTransactionRequest& r) {
    return RDMPacket(r.uid, r.commandClass, r.pid, r.pd.value_or(QByteArray()), r.subDevice);
}

// Instances have to be owned by a shared_ptr: enqueue calls shared_from_this, which throws
// bad_weak_ptr without such an owner.
std::shared_ptr<RdmTransactionExecutor>
RdmTransactionExecutor::create(Micros attemptTimeout, int maxAttempts, OnAckTimer onAckTimer,
                               OnUnsolicited onUnsolicited, RdmCarrierOf carrierOf) {
    return std::shared_ptr<RdmTransactionExecutor>(
        new RdmTransactionExecutor(attemptTimeout, maxAttempts, std::move(onAckTimer),
                                   std::move(onUnsolicited), std::move(carrierOf)));
}

RdmTransactionExecutor::RdmTransactionExecutor(Micros attemptTimeout, int maxAttempts,
                                               OnAckTimer onAckTimer, OnUnsolicited onUnsolicited,
                                               RdmCarrierOf carrierOf)
    : _attemptTimeout(attemptTimeout), _maxAttempts(maxAttempts),
      _onAckTimer(std::move(onAckTimer)), _onUnsolicited(std::move(onUnsolicited)),
      _carrierOf(std::move(carrierOf)) {}

// ---- the queue ----

void RdmTransactionExecutor::enqueue(std::function<QFuture<void>()> job) {
    _jobs.push_back(std::move(job));
    if (!_running) {
        // Set before pump starts. A job, or a handler it calls, that enqueues more work finds the
        // flag set and only appends, so a second loop never runs beside the first.
        _running = true;
        pump(shared_from_this());
    }
}

// The shared_ptr parameter lives in the coroutine frame and keeps the executor alive until the
// queue is empty, even if its owner lets go earlier.
rdm::Task<void> RdmTransactionExecutor::pump(std::shared_ptr<RdmTransactionExecutor> self) {
    while (!self->_jobs.empty()) {
        // Moved out and popped before the await: the local keeps the callable and its captures
        // alive while the job runs, and the queue holds only jobs still waiting.
        auto job = std::move(self->_jobs.front());
        self->_jobs.pop_front();
        co_await job();
    }
    // Reached only if no job lets an exception out. transactionJob and drainJob therefore catch
    // their failures; a job that threw here would leave the flag set, and later work would be
    // queued but never started.
    self->_running = false;
}

QFuture<RdmTransactionResult> RdmTransactionExecutor::execute(RdmTransactionRequest request) {
    // Held through a shared_ptr because QPromise can only be moved, while the std::function that
    // stores the job needs a copyable callable.
    auto promise = std::make_shared<QPromise<RdmTransactionResult>>();
    promise->start();
    auto future = promise->future();
    // The job sits in the executor's own queue, so a strong pointer in it would form a cycle and
    // keep the executor alive for as long as the job waits.
    std::weak_ptr<RdmTransactionExecutor> weak = weak_from_this();
    enqueue([weak, request = std::move(request), promise]() -> QFuture<void> {
        auto self = weak.lock();
        if (!self) {
            // The promise is completed here too, so a caller waiting on the future gets an answer
            // although no request was sent.
            promise->addResult(timeoutResult());
            promise->finish();
            return QFuture<void>();
        }
        return self->transactionJob(self, request, promise).future();
    });
    return future;
}

// Takes its turn in the same queue as the transactions, so its polls never fall between the frames
// of one. maximum limits the polls; the future gives the number of messages dispatched, which can
// be lower.
QFuture<int> RdmTransactionExecutor::drain(const RDMUid& uid, int maximum, RdmSendFunction send) {
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    auto future = promise->future();
    std::weak_ptr<RdmTransactionExecutor> weak = weak_from_this();
    enqueue([weak, uid, maximum, send = std::move(send), promise]() -> QFuture<void> {
        auto self = weak.lock();
        if (!self) {
            promise->addResult(0);
            promise->finish();
            return QFuture<void>();
        }
        return self->drainJob(self, uid, maximum, send, promise).future();
    });
    return future;
}

// Parameters are taken by value so they live in this coroutine's frame across every suspension.
// run and drainQueue receive references into that frame, which stays valid because this coroutine
// awaits them.
rdm::Task<void>
RdmTransactionExecutor::transactionJob(std::shared_ptr<RdmTransactionExecutor> self,
                                       RdmTransactionRequest request,
                                       std::shared_ptr<QPromise<RdmTransactionResult>> promise) {
    bool more = false;
    std::exception_ptr failure;
    try {
        const RunOutcome outcome = co_await self->run(request);
        // The caller is answered before the follow-up drain, so it doesn't wait for those extra
        // polls. The next job in the queue does, as this one ends only after the drain.
        promise->addResult(outcome.result);
        promise->finish();
        more = outcome.moreQueued;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logs::error.print(QStringLiteral("Transaction failed unexpectedly: ") + errorText(failure),
                          {.error = errorText(failure), .name = kLog.name});
        // Completes the future only if the exception came before finish; an answer already
        // delivered stands.
        if (!promise->future().isFinished()) {
            promise->addResult(timeoutResult());
            promise->finish();
        }
        co_return;
    }
    // The result is already with the caller, so a failure while draining is logged and changes
    // nothing else.
    if (more) {
        try {
            co_await self->drainQueue(request.uid, request.send, kFollowUpDrain);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            Logs::error.print(QStringLiteral("Queue drain failed unexpectedly: ") +
                                  errorText(failure),
                              {.error = errorText(failure), .name = kLog.name});
    }
}

rdm::Task<void> RdmTransactionExecutor::drainJob(std::shared_ptr<RdmTransactionExecutor> self,
                                                 RDMUid uid, int maximum, RdmSendFunction send,
                                                 std::shared_ptr<QPromise<int>> promise) {
    int count = 0;
    std::exception_ptr failure;
    try {
        count = co_await self->drainQueue(uid, send, maximum);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Logs::error.print(QStringLiteral("Queue drain failed unexpectedly: ") + errorText(failure),
                          {.error = errorText(failure), .name = kLog.name});
        // A drain that throws reports 0, even if some messages had reached the handler by then,
        // because the count arrives only when drainQueue returns.
        count = 0;
    }
    promise->addResult(count);
    promise->finish();
}

// ---- one transaction ----

rdm::Task<RdmTransactionExecutor::RunOutcome>
RdmTransactionExecutor::run(const RdmTransactionRequest& r) {
    // Counts the busy waits allowed, apart from the attempts. With a budget of 3 and nothing to
    // drain, the first two busy NACKs are followed by waits of one and two backoff steps, and the
    // third ends the transaction.
    const int budget = r.busyWaitBudget.value_or(kDefaultBusyBudget);
    const auto started = clock().monotonic();
    // i counts attempts lost to silence or malformed replies, w the busy waits that drained
    // nothing, and m keeps the message count of the latest reply in this loop. sends, silent and
    // busy only feed the closing log line.
    int i = 0, sends = 0, silent = 0, busy = 0, w = 0, drainedTotal = 0, m = 0;
    std::optional<RdmTransactionResult> remembered;
    std::optional<RdmTransactionResult> result;
    const QString uidText = r.uid.toString();

    while (!result) {
        // When attempts run out, an earlier busy NACK is a better answer than a timeout, since it
        // shows the node is there. With three attempts, one busy NACK followed by three silences
        // returns that NACK. A limit of 0 returns without sending.
        if (i >= _maxAttempts) co_return RunOutcome{remembered.value_or(timeoutResult()), m > 0};

        const WallTime now = clock().now();
        // The cooldown may stem from an earlier transaction. It is waited for once per send and
        // only up to kMaxCooldownWait; the request then goes out even if some cooldown is left.
        if (_busyUntil > now) {
            const Micros remaining = _busyUntil - now;
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("TXN 0x") + pidHex(r.pid) + QLatin1Char(' ') +
                                      uidText +
                                      QStringLiteral(" waiting out node busy cooldown (") +
                                      QString::number(ms(remaining)) + QStringLiteral("ms)"),
                                  kLog);
            co_await rdm::sleepFor(std::min(remaining, kMaxCooldownWait));
        }

        ++sends;
        const auto reply =
            co_await r.send(buildRdmRequest(r),
                            r.description + QStringLiteral(" (attempt ") + QString::number(i + 1) +
                                QLatin1Char('/') + QString::number(_maxAttempts) + QLatin1Char(')'),
                            _attemptTimeout, r.verifyResponse);
        if (!reply) {
            ++silent;
            ++i;
            continue;
        }
        // Read before the response type is checked, so even a reply rejected below can lead to a
        // follow-up drain.
        m = reply->messageCount();
        const int type = reply->portIdResponseType();
        const auto known = rdm::responseTypeOf(type);
        if (!known) {
            // Not an answer E1.20 knows: as good as no reply, never read as data.
            Logs::warn.print(QStringLiteral("Unknown RDM response type 0x") +
                                 QString::number(type, 16) + QStringLiteral(" for PID 0x") +
                                 pidHex(r.pid) + QStringLiteral(" from ") + uidText +
                                 QStringLiteral(" — treated as a malformed reply"),
                             kLog);
            ++silent;
            ++i;
            continue;
        }
        // Any known answer other than a NACK, an ACK_TIMER included, shows the node is taking
        // requests again and clears the cooldown. A NACK for a different reason leaves strikes and
        // cooldown as they are.
        if (*known != rdm::ResponseType::nackReason) {
            _busyStrikes = 0;
            _busyUntil = WallTime{};
        }
        switch (*known) {
        case rdm::ResponseType::ack:
            result = ackOf(*reply);
            break;
        case rdm::ResponseType::ackTimer:
            // Whatever awaitDeferred returns is final, an expired wait included; the remaining
            // attempts are not used.
            result = co_await awaitDeferred(r, *reply);
            break;
        case rdm::ResponseType::ackOverflow:
            result = co_await collectOverflow(r, *reply);
            break;
        case rdm::ResponseType::nackReason: {
            const auto reason = nackReasonOf(*reply);
            if (!isBusyReason(reason)) {
                result = nackOf(*reply);
                break;
            }
            // A busy NACK does not use up an attempt, because the node did answer. Only w and the
            // drain budget limit this path.
            ++busy;
            const int n = w + 1;
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("Busy (") +
                                      (reason == rdm::NR_PROXY_BUFFER_FULL
                                           ? QStringLiteral("PROXY_")
                                           : QString()) +
                                      QStringLiteral("BUFFER_FULL) from ") + uidText +
                                      QStringLiteral(" — wait ") + QString::number(n) +
                                      QLatin1Char('/') + QString::number(budget),
                                  kLog);
            remembered = nackOf(*reply);
            int drained = 0;
            // Fetching queued messages may free the buffer the node complains about. Each
            // successful drain raises drainedTotal by at least one, so after kDrainBudget messages
            // draining stops, w has to grow, and the loop ends even if the node stays busy.
            if (drainedTotal < kDrainBudget) {
                drained = co_await drainQueue(r.uid, r.send, kDrainPerBusyNack);
                drainedTotal += drained;
            }
            // Something was drained, so there may be room now: try again after a short pause
            // without counting this as a busy wait.
            if (drained > 0) {
                co_await rdm::sleepFor(kPauseAfterDrain);
            } else if (n >= budget) {
                // Each transaction that gives up this way adds a strike, up to kMaxStrikes, and
                // the cooldown grows with it: one kCooldownStep after the first, two after the
                // second. Later transactions wait it out before sending.
                _busyStrikes = std::max(1, std::min(_busyStrikes + 1, kMaxStrikes));
                _busyUntil = clock().now() + kCooldownStep * _busyStrikes;
                result = remembered;
            } else {
                co_await rdm::sleepFor(kBackoffStep * n);
                w = n;
            }
            break;
        }
        }
    }

    if (Logs::debug.enabled())
        Logs::debug.print(
            QStringLiteral("TXN 0x") + pidHex(r.pid) + QLatin1Char(' ') + uidText +
                QStringLiteral(" → ") + memberName(result->status) + QStringLiteral(" in ") +
                QString::number(ms(clock().monotonic() - started)) + QStringLiteral("ms (sends=") +
                QString::number(sends) + QStringLiteral(" silent=") + QString::number(silent) +
                QStringLiteral(" busy=") + QString::number(busy) + QLatin1Char(')'),
            kLog);
    // Falls back to the last count seen in the loop when the result has none of its own. If an
    // ACK_TIMER reported 2 messages and the wait then expired with count 0, the drain still runs.
    const int count = result->messageCount >= 1 ? result->messageCount : m;
    co_return RunOutcome{*result, count > 0};
}

// Tells the deferred answer from other queued messages with the same PID; the caller compares the
// PID itself.
bool RdmTransactionExecutor::isAnswerTo(const RdmTransactionRequest& r,
                                        const RDMPacket& reply) const {
    if (reply.sourceUid() != r.uid) return false;
    const int cc = reply.commandClass();
    // A response class is the request class with its lowest bit set: GET 0x20 is answered by 0x21,
    // SET 0x30 by 0x31. A frame carrying the request's own class is accepted as well.
    if (cc != (r.commandClass | 1) && cc != r.commandClass) return false;
    if (reply.subDevice() != r.subDevice) return false;
    // Only an ACK carries the data the caller's check is meant for, so NACK, ACK_TIMER and
    // ACK_OVERFLOW pass on source, class and sub-device alone. Without _carrierOf the check is
    // skipped, since its arguments cannot be built.
    if (reply.portIdResponseType() == int(rdm::ResponseType::ack) && r.verifyResponse && _carrierOf)
        return r.verifyResponse(_carrierOf(buildRdmRequest(r)), _carrierOf(reply));
    return true;
}

rdm::Task<RdmTransactionResult>
RdmTransactionExecutor::awaitDeferred(const RdmTransactionRequest& r, const RDMPacket& ackTimer) {
    // The estimate comes in tenths of a second: 15 means 1500 ms. A frame without one counts as
    // 100 ms.
    const auto estimateOf = [](const RDMPacket& f) -> Micros {
        if (f.pdl() >= 2) return std::chrono::milliseconds(qint64(f.pdU16(0)) * 100);
        return std::chrono::milliseconds(100);
    };
    const QString uidText = r.uid.toString();
    const Micros e = estimateOf(ackTimer);
    const Micros t = std::clamp(e, kMinDeferred, kMaxDeferred);
    if (Logs::debug.enabled())
        Logs::debug.print(
            QStringLiteral("ACK_TIMER from ") + uidText + QStringLiteral(" for PID 0x") +
                pidHex(r.pid) + QStringLiteral(": device asked for ") + QString::number(ms(e)) +
                QStringLiteral("ms (waiting ") + QString::number(ms(t)) + QStringLiteral("ms)"),
            kLog);
    // The handler gets the clamped wait, not the device's raw estimate. Its exceptions stop here
    // so that a faulty observer cannot end the transaction.
    if (_onAckTimer) {
        try {
            _onAckTimer(r.uid, r.pid, r.subDevice, t);
        } catch (const std::exception& ex) {
            Logs::error.print(
                QStringLiteral("onAckTimer handler failed: ") + QString::fromUtf8(ex.what()), kLog);
        } catch (...) {
            Logs::error.print(QStringLiteral("onAckTimer handler failed: unknown error"), kLog);
        }
    }
    co_await rdm::sleepFor(t);

    // The polling budget is twice the device's estimate, never below the deadline. With a 10 s
    // deadline and a 30 s cap, say, estimates of 1, 8 and 20 s give 10, 16 and 30 s. Taking the
    // larger of cap and deadline as upper bound also keeps clamp's lower bound from exceeding its
    // upper one.
    const Micros deadline = r.deferredDeadline.value_or(kDefaultDeferredDeadline);
    // A caller that asks for more than the usual cap (a saturated node) gets its deadline.
    const Micros b = std::clamp(e * 2, deadline, std::max(kMaxDeferred, deadline));
    if (b != deadline && Logs::debug.enabled())
        Logs::debug.print(QStringLiteral("Deferred budget for PID 0x") + pidHex(r.pid) +
                              QStringLiteral(" raised to ") + QString::number(ms(b)) +
                              QStringLiteral("ms (device estimate ") + QString::number(ms(e)) +
                              QStringLiteral("ms)"),
                          kLog);
    // The budget starts after the first wait, so the two add up. Monotonic time keeps a change of
    // the system clock from shortening or stretching it.
    const auto end = clock().monotonic() + b;
    Micros interval = kPollStart;
    int k = 0;
    // True for the one poll after a silent one: the missing reply may have been lost on the way,
    // so the node is asked to repeat its last message rather than move on.
    bool recover = false;

    // One idle step: every third idle poll asks the original question again; then the poll
    // interval doubles (250 ms to 2 s).
    auto backoffOrRetryOriginal = [&]() -> rdm::Task<std::optional<RdmTransactionResult>> {
        ++k;
        std::optional<RdmTransactionResult> out;
        if (k % 3 == 0) {
            RdmTransactionRequest again = r;
            const auto reply = co_await r.send(
                buildRdmRequest(again), r.description + QStringLiteral(" (re-GET after deferral)"),
                _attemptTimeout, r.verifyResponse);
            // Only a final answer ends the wait. Silence, a busy NACK or another ACK_TIMER leaves
            // out empty, and polling goes on.
            if (reply && reply->pid() == r.pid) {
                const int type = reply->portIdResponseType();
                if (type == int(rdm::ResponseType::ack)) {
                    out = ackOf(*reply);
                } else if (type == int(rdm::ResponseType::nackReason) &&
                           !isBusyReason(nackReasonOf(*reply))) {
                    out = nackOf(*reply);
                } else if (type == int(rdm::ResponseType::ackOverflow)) {
                    out = co_await collectOverflow(r, *reply);
                }
            }
        }
        if (out) co_return out;
        co_await rdm::sleepFor(interval);
        interval = std::clamp(interval * 2, kPollStart, kPollMax);
        co_return std::nullopt;
    };

    for (;;) {
        // Checked only between steps, so a send or sleep already under way is completed and the
        // wait can run somewhat past the budget.
        if (clock().monotonic() >= end) {
            Logs::warn.print(
                QStringLiteral("ACK_TIMER deferred response for PID 0x") + pidHex(r.pid) +
                    QStringLiteral(" from ") + uidText + QStringLiteral(" never arrived within ") +
                    QString::number(
                        std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
                    QStringLiteral("s"),
                kLog);
            co_return RdmTransactionResult{RdmTransactionStatus::ackTimerExpired, std::nullopt,
                                           std::nullopt, std::nullopt, 0};
        }
        const auto reply = co_await pollQueuedMessage(r.uid, r.send, recover);
        recover = false;
        if (!reply) {
            auto done = co_await backoffOrRetryOriginal();
            if (done) co_return *done;
            recover = true;
            continue;
        }
        const int pid = reply->pid();
        // A reply under the QUEUED_MESSAGE PID itself brings no message, so it counts as an idle
        // poll. The node did answer, so recover stays false.
        if (pid == rdm_pid::QUEUED_MESSAGE) {
            auto done = co_await backoffOrRetryOriginal();
            if (done) co_return *done;
            continue;
        }
        if (pid == r.pid && isAnswerTo(r, *reply)) {
            const auto type = rdm::responseTypeOf(reply->portIdResponseType());
            if (type == rdm::ResponseType::ack) co_return ackOf(*reply);
            // Here any NACK is final, a busy reason included, because it is the queued answer to
            // the original question.
            if (type == rdm::ResponseType::nackReason) co_return nackOf(*reply);
            if (type == rdm::ResponseType::ackOverflow)
                co_return co_await collectOverflow(r, *reply);
            if (type == rdm::ResponseType::ackTimer) {
                // The node asks for more time. Its new estimate is slept through, but the end of
                // the budget does not move.
                co_await rdm::sleepFor(std::clamp(estimateOf(*reply), kMinDeferred, kMaxDeferred));
                continue;
            }
        }
        // Comes after the match above, so a transaction that itself asked for STATUS_MESSAGES gets
        // its answer first. Otherwise this is the node's reply when nothing else waits: entries
        // are passed on, yet the poll counts as idle.
        if (pid == rdm_pid::STATUS_MESSAGES) {
            if (reply->pdl() > 0) dispatchUnsolicited(r.uid, *reply);
            auto done = co_await backoffOrRetryOriginal();
            if (done) co_return *done;
            continue;
        }
        // An unrelated message, or one that failed isAnswerTo, goes to the handler. More may be
        // queued behind it, so the next poll follows after a short pause and the backoff is left
        // alone.
        dispatchUnsolicited(r.uid, *reply);
        co_await rdm::sleepFor(kStrayPause);
    }
}

// Gets each further part by sending the same request again and appends the data in order of
// arrival. A missing or unexpected part discards everything collected, so partial data is never
// returned as an ACK.
rdm::Task<RdmTransactionResult>
RdmTransactionExecutor::collectOverflow(const RdmTransactionRequest& r, const RDMPacket& first) {
    QByteArray collected = first.parameterData();
    // Starts at 1 because the first frame is already in hand: a limit of 3 allows two
    // continuations.
    int j = 1;
    while (j < kOverflowFrames) {
        // Tested before asking for more, so the final ACK can still carry the total past
        // kOverflowBytes by up to one frame's data.
        if (collected.size() > kOverflowBytes) {
            Logs::warn.print(QStringLiteral("ACK_OVERFLOW transfer for PID 0x") + pidHex(r.pid) +
                                 QStringLiteral(" exceeded ") + QString::number(kOverflowBytes) +
                                 QStringLiteral(" bytes — aborting"),
                             kLog);
            co_return timeoutResult();
        }
        const auto reply = co_await r.send(buildRdmRequest(r),
                                           r.description + QStringLiteral(" (overflow frame ") +
                                               QString::number(j) + QLatin1Char(')'),
                                           _attemptTimeout, r.verifyResponse);
        if (!reply) {
            Logs::warn.print(QStringLiteral("ACK_OVERFLOW continuation for PID 0x") +
                                 pidHex(r.pid) + QStringLiteral(" timed out after ") +
                                 QString::number(collected.size()) + QStringLiteral(" bytes"),
                             kLog);
            co_return timeoutResult();
        }
        const int type = reply->portIdResponseType();
        if (type == int(rdm::ResponseType::ackOverflow)) {
            collected += reply->parameterData();
            ++j;
            continue;
        }
        if (type == int(rdm::ResponseType::nackReason)) co_return nackOf(*reply);
        if (type != int(rdm::ResponseType::ack)) {
            Logs::warn.print(QStringLiteral("Unexpected response type 0x") +
                                 QString::number(type, 16) +
                                 QStringLiteral(" mid-overflow for PID 0x") + pidHex(r.pid),
                             kLog);
            co_return timeoutResult();
        }
        collected += reply->parameterData();
        RdmTransactionResult out{RdmTransactionStatus::ack, *reply, std::nullopt, std::nullopt,
                                 reply->messageCount()};
        // A joined payload that fits one frame is written into the last reply, so callers see an
        // ordinary ACK. Byte 16 is the response type, byte 23 the data length and byte 2 the
        // message length including the header: parts of 100 and 60 bytes give 160 and, with a
        // 24-byte header, 184.
        if (collected.size() <= RDMPacket::kMaxPdl) {
            QByteArray bytes = reply->toByteArray();
            bytes[16] = 0;
            bytes[23] = char(collected.size());
            bytes.replace(RDMPacket::kHeaderSize, collected.size(), collected);
            bytes[2] = char(collected.size() + RDMPacket::kHeaderSize);
            out.response = RDMPacket::fromBytes(bytes);
        } else {
            // Too long for the one-byte length field, so the data travels beside the response,
            // which remains the last frame as received.
            out.overflowData = collected;
        }
        co_return out;
    }
    Logs::warn.print(QStringLiteral("ACK_OVERFLOW transfer for PID 0x") + pidHex(r.pid) +
                         QStringLiteral(" exceeded ") + QString::number(kOverflowFrames) +
                         QStringLiteral(" frames without a final ACK — aborting"),
                     kLog);
    co_return timeoutResult();
}

// ---- queued messages ----

QFuture<std::optional<RDMPacket>>
RdmTransactionExecutor::pollQueuedMessage(const RDMUid& uid, const RdmSendFunction& send,
                                          bool recoverLast) {
    const RDMPacket poll(uid, rdm::GET_COMMAND, rdm_pid::QUEUED_MESSAGE,
                         QByteArray(1, char(recoverLast ? 0x01 : 0x04)));
    // No verifier is passed, because the node may answer with any queued PID and not just the one
    // polled.
    return send(poll,
                recoverLast ? QStringLiteral("GET QUEUED_MESSAGE (recover last)")
                            : QStringLiteral("GET QUEUED_MESSAGE"),
                _attemptTimeout, {});
}

// Stops at silence, at a reply without a message, or when a frame reports nothing left. Frames
// reporting 2, 1 and 0 remaining take three polls and return 3. An empty STATUS_MESSAGES uses up a
// poll but is not counted.
rdm::Task<int> RdmTransactionExecutor::drainQueue(const RDMUid& uid, const RdmSendFunction& send,
                                                  int maximum) {
    int count = 0;
    for (int k = 0; k < maximum; ++k) {
        if (k > 0) co_await rdm::sleepFor(kStrayPause);
        const auto reply = co_await pollQueuedMessage(uid, send, false);
        if (!reply || reply->pid() == rdm_pid::QUEUED_MESSAGE) break;
        if (!(reply->pid() == rdm_pid::STATUS_MESSAGES && reply->pdl() == 0)) {
            dispatchUnsolicited(uid, *reply);
            ++count;
        }
        if (reply->messageCount() == 0) break;
    }
    co_return count;
}

void RdmTransactionExecutor::dispatchUnsolicited(const RDMUid& uid, const RDMPacket& frame) {
    if (frame.pid() == rdm_pid::QUEUED_MESSAGE) return;
    // A frame whose source UID is zero is attributed to the node that was polled.
    const RDMUid from = frame.sourceUid().value() != 0 ? frame.sourceUid() : uid;
    if (Logs::debug.enabled())
        Logs::debug.print(QStringLiteral("Unsolicited queued message from ") + from.toString() +
                              QStringLiteral(": PID 0x") + pidHex(frame.pid()) +
                              QStringLiteral(" (") + QString::number(frame.messageCount()) +
                              QStringLiteral(" more pending)"),
                          kLog);
    if (!_onUnsolicited) return;
    // The handler runs inside the current job, so a transaction it starts waits until this job is
    // done. Its exceptions are logged here and the drain or deferred wait carries on.
    try {
        _onUnsolicited(from, frame);
    } catch (const std::exception& ex) {
        Logs::error.print(
            QStringLiteral("onUnsolicited handler failed: ") + QString::fromUtf8(ex.what()), kLog);
    } catch (...) {
        Logs::error.print(QStringLiteral("onUnsolicited handler failed: unknown error"), kLog);
    }
}

} // namespace kl
