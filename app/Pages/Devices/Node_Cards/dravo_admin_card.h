#pragma once
// The legacy node's "Admin Tools" card: Reboot and Reset (each asked first). Any reply that
// happens to arrive says nothing about a reboot (the engine's own polls keep bringing
// replies), so after the command the card probes the node with ArtPoll at its address: a
// reboot counts only once the node went silent and then answered again; a reset (after which
// the node leaves for its own access point) counts once it went silent. Otherwise the card
// says neutrally what was sent and what it saw.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

class DravoAdminCardState final : public NodeCardState {
public:
    // Probing: one ArtPoll a second; the node counts as silent when a probe goes unanswered.
    static constexpr Micros kProbeWait = std::chrono::seconds(1);
    static constexpr int kProbesBeforeGivingUp = 10; // still answering after these: no reboot
    static constexpr int kReturnProbes = 30;         // waiting for a rebooted node to return

    DravoAdminCardState(NodeCardServices s, Mac mac, QObject* parent);
    ~DravoAdminCardState() override;

protected:
    void refresh() override;
    void onChoose(int index) override;

private:
    enum class Watch { reboot, reset };
    void start(Watch what, int action, const QString& loadingTitle, const QString& loadingText);
    void probeSilence(int left);
    void probeReturn();
    void finish(const QString& title, const QString& message);
    QFuture<RequestResult> probe(int sends, Micros wait);

    Watch _watch = Watch::reboot;
    bool _running = false;
    Timer _next;
    FutureGuard _probeGuard;
};

} // namespace kl
