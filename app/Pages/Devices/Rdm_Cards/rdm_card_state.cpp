/*
 * Runs a card's changes as coroutines and turns each ending into one RdmChangeOutcome. sendValue()
 * lets the parameter class make the change and watches the link through a recorder, while
 * sendObject() sends a ready object and asks that object how it went. Both end in track(), which
 * owns the busy flag and the message and calls the card back. sendSequence() is built on
 * sendObject(), so each of its steps follows the same rules.
 */
#include "Pages/Devices/Rdm_Cards/rdm_card_state.h"

#include "Models/Data/rdm/pid_classes/generic_pid_class.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/Widgets/kl_dialogs.h"

#include <exception>

namespace kl {

namespace {

// The node link as a change sees it: passes every request on and keeps the final answer of
// the last SET, so a card can judge a change whose class reports nothing itself.
class RecordingLink : public RdmPidLink {
public:
    // The inner link may be null; requests are then answered at once with an empty result.
    explicit RecordingLink(std::shared_ptr<RdmPidLink> inner) : _inner(std::move(inner)) {}
    // Tells "a SET was tried and got no answer" from "no SET was made", which an empty
    // lastSetAnswer alone cannot do.
    bool setSeen = false;
    std::optional<RDMPacket> lastSetAnswer;

    QFuture<std::optional<RDMPacket>> get(const Mac& mac, const RDMUid& uid, int pid,
                                          std::optional<QByteArray> pd) override {
        if (!_inner) return noAnswer();
        return _inner->get(mac, uid, pid, std::move(pd));
    }
    QFuture<std::optional<RDMPacket>> set(const Mac& mac, const RDMUid& uid, int pid, QByteArray pd,
                                          std::optional<QByteArray> readBack) override {
        // Marked before the link is tested, so a SET without a link still counts as tried and is
        // judged as "No response". The reset keeps an earlier SET's answer from standing in for
        // this one.
        setSeen = true;
        lastSetAnswer.reset();
        if (!_inner) return noAnswer();
        auto f = _inner->set(mac, uid, pid, std::move(pd), std::move(readBack));
        // Kept before the caller resumes: the continuation is attached first.
        return f.then([this](std::optional<RDMPacket> a) {
            lastSetAnswer = a;
            return a;
        });
    }

private:
    // Returns a future that is already finished, so awaiting it does not wait for anything.
    static QFuture<std::optional<RDMPacket>> noAnswer() {
        QPromise<std::optional<RDMPacket>> p;
        p.start();
        p.addResult(std::optional<RDMPacket>());
        p.finish();
        return p.future();
    }
    std::shared_ptr<RdmPidLink> _inner;
};

// Parameters are taken by value because the coroutine outlives the call that starts it; references
// could dangle after the first suspension.
PidTask<RdmChangeOutcome> runValue(RdmPidPtr object, QVariant value,
                                   std::shared_ptr<RdmPidLink> link) {
    // Lives in the coroutine frame across the await, since both the class's change and the
    // recorder's continuation use it by plain pointer.
    auto recorder = std::make_shared<RecordingLink>(link);
    auto pending = object->onChange(value, recorder.get());
    const std::optional<bool> reported = co_await pending;
    // The recorded answer decides first. An ACK is overruled only when the class reports false; a
    // NACK keeps its own reason whatever the class says, and a class that reports nothing leaves
    // the verdict to the answer.
    if (recorder->setSeen) {
        RdmChangeOutcome o = RdmCardState::judge(recorder->lastSetAnswer,
                                                 recorder->lastSetAnswer.has_value(), object->pid);
        // A class that reports may know better (a follow-up of its own that failed).
        if (reported && !*reported && o.acknowledged) o = {false, QStringLiteral("No response")};
        co_return o;
    }
    // Nothing reached the link: a test-mode change, answered by the test responder, or a
    // change the class could not build.
    if (reported)
        co_return RdmChangeOutcome{*reported,
                                   *reported ? QString() : QStringLiteral("No response")};
    if (object->testMode) co_return RdmChangeOutcome{true, {}};
    co_return RdmChangeOutcome{false, QStringLiteral("No response")};
}

PidTask<RdmChangeOutcome> runObject(RdmPidPtr change, std::shared_ptr<RdmPidLink> link) {
    auto pending = change->send(link.get());
    co_await pending;
    co_return RdmChangeOutcome{change->acknowledged(),
                               change->acknowledged() ? QString() : change->outcomeText()};
}

} // namespace

RdmCardState::RdmCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link, QObject* parent)
    : QObject(parent), _object(std::move(object)), _link(std::move(link)) {}

RdmCardState::~RdmCardState() = default;

// Puts the answer into a throwaway parameter object, so ACK and NACK are read by the same code the
// parameter classes use. A failure with no text of its own becomes "No response", so a refusal is
// never without a reason.
RdmChangeOutcome RdmCardState::judge(const std::optional<RDMPacket>& answer, bool answered,
                                     int pid) {
    if (!answered || !answer) return {false, QStringLiteral("No response")};
    RDM_PID_CLASS probe(pid, QString());
    probe.response = answer;
    probe.responseReceived = true;
    if (probe.acknowledged()) return {true, {}};
    const QString why = probe.outcomeText();
    return {false, why.isEmpty() ? QStringLiteral("No response") : why};
}

void RdmCardState::setMessage(const QString& m) {
    if (_message == m) return;
    _message = m;
    emit changed();
}

// The single place where busy goes up and down. It covers a result and an exception alike, the
// latter becoming an unacknowledged outcome with the exception's text.
void RdmCardState::track(QFuture<RdmChangeOutcome> f,
                         std::function<void(const RdmChangeOutcome&)> done) {
    _busy = true;
    emit changed();
    auto finish = [this, done](const RdmChangeOutcome& o) {
        // State is settled before `done` runs, because `done` may start the next change, as
        // sendSequence() does. Clearing busy afterwards would wipe the flag that new change has
        // just set.
        _busy = false;
        _message = o.acknowledged ? QString() : o.reason;
        emit changed();
        if (done) done(o);
    };
    _guard.on(f).then(finish).onFailed([finish](const std::exception& e) {
        finish(RdmChangeOutcome{false, QString::fromUtf8(e.what())});
    });
}

void RdmCardState::sendValue(const QVariant& value,
                             std::function<void(const RdmChangeOutcome&)> done) {
    track(runValue(_object, value, _link).future(), std::move(done));
}

void RdmCardState::sendObject(RdmPidPtr change, std::function<void(const RdmChangeOutcome&)> done) {
    // Overwrites whatever the new object carried, in both directions, so it follows the card's own
    // object.
    change->testMode = _object->testMode;
    track(runObject(std::move(change), _link).future(), std::move(done));
}

// With three steps and a NACK on the second, `done` gets index 1 and the third is never sent. Busy
// drops and rises again between steps, since each is a tracked change of its own.
void RdmCardState::sendSequence(std::vector<RdmPidPtr> steps,
                                std::function<void(int, const RdmChangeOutcome&)> done) {
    using Step = std::function<void(std::size_t)>;
    auto shared = std::make_shared<std::vector<RdmPidPtr>>(std::move(steps));
    auto next = std::make_shared<Step>();
    // Only the continuation of the step under way holds the chain: a card that goes away
    // drops it, and the chain with it.
    std::weak_ptr<Step> weak = next;
    *next = [this, shared, done, weak](std::size_t i) {
        // Reached after the last acknowledgement, and also at once for an empty list, which
        // therefore counts as success.
        if (i >= shared->size()) {
            if (done) done(-1, {true, {}});
            return;
        }
        // The lock turns the weak pointer into the strong one that keeps the chain alive while
        // this step is awaited; `next` itself is gone once sendSequence() returns.
        sendObject((*shared)[i], [i, done, self = weak.lock()](const RdmChangeOutcome& o) {
            if (!o.acknowledged) {
                if (done) done(int(i), o);
                return;
            }
            if (self) (*self)(i + 1);
        });
    };
    (*next)(0);
}

void RdmCardState::confirm(QObject* context, const QString& message, std::function<void()> then) {
    KLDialogs::showActionDialog(context, QStringLiteral("Confirm"), KLColors::deepOrange, message,
                                QStringLiteral("Confirm"), {.action = std::move(then)});
}

} // namespace kl
