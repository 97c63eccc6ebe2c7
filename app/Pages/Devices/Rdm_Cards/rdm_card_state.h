#pragma once
// RdmCardState: what every RDM configuration card shares. A card holds the parameter object the
// page loaded (it already carries the device's answer) and the link the page sends through;
// the card never changes its own object: a change is a new object of the same class, made by
// the class (`onChange`) or by the card, and sent once.
//
// Rules kept here once for every card:
// - Success is an acknowledgement: the card takes a new value only when the device's final
//   answer to the change (the read-back after the SET, or the SET's own answer) is an ACK (an
//   ACK_TIMER counts once the executor has completed it). A NACK or a time-out keeps the old
//   value and shows why in `message` ("NACK: WRITE_PROTECT", "No response").
// - Test mode: every object a card makes copies the test-mode flag of the card's object
//   (test-mode objects answer from the offline test responder and never reach a device).
// - `busy` is set while a change is awaited and cleared when it ends in any way.
//
// Errors: a change that fails (an exception inside the parameter class) ends like a time-out
// with its text in `message`; nothing escapes to the UI. Threads: the UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/rdm/pid_classes/generic_pid_class.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

namespace kl {

// How a change ended.
struct RdmChangeOutcome {
    bool acknowledged = false;
    QString reason; // why not: "No response", "NACK: ..."; empty after an ACK
};

class RdmCardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pid READ pid CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool testMode READ testMode CONSTANT)
public:
    RdmCardState(RdmPidPtr object, std::shared_ptr<RdmPidLink> link, QObject* parent = nullptr);
    ~RdmCardState() override;

    int pid() const { return _object->pid; }
    virtual QString title() const { return _object->name; }
    virtual QString description() const { return _object->pidDescription(); }
    bool busy() const { return _busy; }
    QString message() const { return _message; }
    bool testMode() const { return _object->testMode; }
    const RdmPidPtr& object() const { return _object; }
    RdmPidLink* link() const { return _link.get(); }

    // Runs the class's own change for `value` and calls `done` with its outcome (not when the
    // card went away meanwhile). Sets busy until then; a failed outcome's reason becomes the
    // message, an acknowledged one clears it.
    void sendValue(const QVariant& value, std::function<void(const RdmChangeOutcome&)> done);
    // Sends an object the card made (the test-mode flag is copied first), likewise.
    void sendObject(RdmPidPtr change, std::function<void(const RdmChangeOutcome&)> done);

    // Sends the objects one after the other, each after the previous one was acknowledged;
    // `done` gets the index of the first one that was not (-1 when all were) and its outcome.
    void sendSequence(std::vector<RdmPidPtr> steps,
                      std::function<void(int failedAt, const RdmChangeOutcome&)> done);

    // The judgement of a change from what the link saw (for the cards and their tests).
    static RdmChangeOutcome judge(const std::optional<RDMPacket>& answer, bool answered, int pid);

signals:
    void changed();

protected:
    void setMessage(const QString& m);
    const std::shared_ptr<RdmPidLink>& sharedLink() const { return _link; }
    // Runs an exchange of the card's own making under the same busy / message rules.
    void track(QFuture<RdmChangeOutcome> f, std::function<void(const RdmChangeOutcome&)> done);
    // Asks for a confirmation ("Confirm" / "Cancel") before `then` runs; `context` is an item
    // of the card's window (the dialog host is found through it).
    static void confirm(QObject* context, const QString& message, std::function<void()> then);

private:
    RdmPidPtr _object;
    std::shared_ptr<RdmPidLink> _link;
    bool _busy = false;
    QString _message;
    FutureGuard _guard; // last: its continuations go before the members they touch
};

} // namespace kl
