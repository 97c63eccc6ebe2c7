#pragma once
// The legacy node's recorder controls: record, monitor and stop, and the recorder's state as
// the node reports it in its ArtPollReply. After a command the card waits for the state the
// command should bring, asking the node with ArtPoll meanwhile.
//
// A command goes out as a burst of 5. While the card waits it sends one ArtPoll a build, and a
// stop the node has not taken yet goes again with each build that still sees the old state; a
// reply that changes the node's entry rebuilds the card (one that changes nothing rebuilds
// nothing), so the card asks about as fast as the node's state moves, besides the engine's own
// ArtPoll every 5 s. It gives up after 20 s, settling on what the node reports.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/artnet/profiles/proprietary_node_info.h"
#include "Pages/Devices/Node_Cards/node_card.h"

namespace kl {

// The recorder button state that the Tools tab's card and the monitor page's card share, so
// the two always show the same state. A card publishes what it settled on and the other
// rebuilds; that rebuild reads the same value and the same report, so it settles on the same
// state. Should it still land elsewhere, its publish while the first is being delivered only
// records the value: the two cards never hand a change back and forth.
class RecorderButtonState : public QObject {
    Q_OBJECT
public:
    int value = 256; // not yet known
    void publish(int seen) {
        if (seen == _published) return;
        _published = seen;
        if (_delivering) return;
        _delivering = true;
        emit changed();
        _delivering = false;
    }

signals:
    void changed();

private:
    int _published = 256;
    bool _delivering = false;
};

class RecordingControlsCardState final : public NodeCardState {
    Q_OBJECT
    Q_PROPERTY(int buttonState READ buttonState NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
public:
    static constexpr Micros kTimeout = std::chrono::seconds(20);
    static constexpr int kBurst = 5;

    // `shared`: the state of the card that opened the monitor page; none makes one of its own.
    RecordingControlsCardState(NodeCardServices s, Mac mac, bool onMonitorPage, QObject* parent,
                               std::shared_ptr<RecorderButtonState> shared = nullptr);
    const std::shared_ptr<RecorderButtonState>& sharedState() const { return _shared; }

    int buttonState() const { return _s; }
    bool waiting() const { return _waiting; }
    static QString statusText(int s);

signals:
    // "Monitor DMX", "Observe" and a confirmed "Record" on the Tools tab open the monitor page.
    void monitorRequested();

protected:
    void refresh() override;
    void onChoose(int index) override;

private:
    // The recorder's part of the node's report as the registry holds it now, none without one.
    // Both cards of a pair read it there rather than from their own copies of the entry, which
    // each takes in turn when a reply lands: one card would otherwise settle on the new report
    // and the other, rebuilt by that change, on the old one.
    std::optional<DravoNodeInfo> recorderInfo() const;
    int reported() const; // D: the recorder state of the node's report, 0 without one
    void evaluate();
    void settle(int d);
    void sendSignal(int action, bool setState = true);

    bool _onMonitorPage;
    std::shared_ptr<RecorderButtonState> _shared;
    int& _s; // S, the shared value
    Timer _timeout;
    bool _waiting = false; // a poll is out and the progress indicator shows
    bool _publishing = false;
    QStringList _buttons;
};

} // namespace kl
