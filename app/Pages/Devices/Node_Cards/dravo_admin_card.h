#pragma once
// The legacy node's "Admin Tools" card: Reboot, Update, Fix Show and Reset. Reboot and Reset are
// asked first. Any reply that happens to arrive says nothing about a reboot (the engine's own
// polls keep bringing replies), so after the command the card probes the node with ArtPoll at
// its address: a reboot counts ("Rebooted Successfully") only once the node went silent and
// then answered again, and is "It stayed asleep" otherwise; a reset (after which the node
// leaves for its own access point) is "Success!" once the node went silent, and "Factory Reset
// Complete" with the advice to try again when it kept answering.
//
// Update and Fix Show run the legacy block transfer to the node's IP address (never over
// Bluetooth) with the progress dialog of TransferCard.qml. Only images the application ships
// are sent: a file of the same name in the user's folders carries no checksum anyone vouched
// for, and a wrong image leaves the node unusable. The commands after a transfer and the polls
// after "Finish Upload!" go to the node's address, not to the whole network.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class DravoAdminCardState final : public NodeCardState {
    Q_OBJECT
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY progressChanged)
    Q_PROPERTY(QString progressTitle READ progressTitle NOTIFY progressChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString progressAction READ progressAction NOTIFY progressChanged)
    Q_PROPERTY(QString progressCancel READ progressCancel CONSTANT)
public:
    static constexpr auto kPollDelay = std::chrono::milliseconds(34);

    // Probing: one ArtPoll a second; the node counts as silent when a probe goes unanswered.
    static constexpr Micros kProbeWait = std::chrono::seconds(1);
    static constexpr int kProbesBeforeGivingUp = 10; // still answering after these: no reboot
    static constexpr int kReturnProbes = 30;         // waiting for a rebooted node to return

    DravoAdminCardState(NodeCardServices s, Mac mac, QObject* parent);
    ~DravoAdminCardState() override;

    bool progressShown() const { return _flow != Flow::none; }
    QString progressTitle() const;
    // The transfer's state as the dialog shows it: the percentage, or the outcome.
    QString progressText() const;
    // The button after a good transfer ("Finish Update!", "Finish Upload!"), else empty.
    QString progressAction() const;
    QString progressCancel() const { return QStringLiteral("Cancel"); }
    Q_INVOKABLE void cancelProgress();
    Q_INVOKABLE void finishProgress();

signals:
    void progressChanged();

protected:
    void refresh() override;
    void onChoose(int index) override;

private:
    enum class Watch { reboot, reset };
    enum class Flow { none, firmware, show };
    void checkUpdate();
    void askFixShow();
    void startTransfer(Flow flow);
    // Why a transfer cannot go to the node (no IP address, no engine), or empty.
    bool refuseTransfer(const QString& what);
    void start(Watch what, int action, const QString& loadingTitle, const QString& loadingText);
    void probeSilence(int left);
    void probeReturn();
    void rebootNotSeen();
    void finish(const QString& title, const QString& message);
    QFuture<RequestResult> probe(int sends, Micros wait);

    Watch _watch = Watch::reboot;
    bool _running = false;
    Timer _next;
    FutureGuard _probeGuard;
    Flow _flow = Flow::none;
    Timer _pollAfterUpload;
};

} // namespace kl
