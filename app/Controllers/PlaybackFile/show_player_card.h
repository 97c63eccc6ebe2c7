#pragma once
// The remote control of the show player inside the legacy node (ShowPlayerCard's state) and
// the play-all / stop-all of every legacy node (BroadcastShowPlayerCard's state). The node's
// player state comes only from its ArtPollReply (DravoNodeInfo in the registry); commands
// are the node's JSON commands in ArtCommand packets, sent as bursts of 3, each followed
// 233 ms later by an ArtPoll to the node. While the node plays (and its recorder is idle) the
// card polls it every 250 ms so its progress moves.
//
// Self-contained: the node configuration page hosts these cards once it exists; until then
// the recording list opens them on a route of their own.
//
// UI thread only; timers on kl::clock().

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Models/Data/show_playback_file_info.h"

#include <QFuture>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <vector>

namespace kl {

struct DravoNodeInfo;

struct ShowPlayerServices {
    std::function<std::optional<ArtnetNodeState>(const Mac&)> node;
    std::function<void(int count, const QByteArray& bytes, const std::optional<QHostAddress>& ip,
                       const std::optional<NodeId>& target)>
        sendBurst;
    std::function<QFuture<std::vector<ShowPlaybackFileInfo>>()> recordings;
    std::function<void(const Mac&)> openList;
    std::function<std::optional<QHostAddress>()> broadcastAddress;
};

class ShowPlayerCardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool hasShow READ hasShow NOTIFY changed)
    Q_PROPERTY(bool repeat READ repeat NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(bool playOnStart READ playOnStart NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
public:
    static constexpr auto kPollPeriod = std::chrono::milliseconds(250);
    static constexpr auto kRefreshDelay = std::chrono::milliseconds(233);

    ShowPlayerCardState(Mac mac, ShowPlayerServices services, QObject* parent = nullptr);

    // After the first frame: loads the stored recordings and starts the poll.
    Q_INVOKABLE void start();
    // The registry changed (the node's reply came in).
    Q_INVOKABLE void nodeChanged() { emit changed(); }

    QString message() const;
    bool hasShow() const;
    bool repeat() const;
    bool playing() const;
    bool started() const;
    bool playOnStart() const;
    double progress() const;

    Q_INVOKABLE void pressRepeat();
    Q_INVOKABLE void pressStop();
    Q_INVOKABLE void pressPrevious();
    Q_INVOKABLE void pressPlay();
    Q_INVOKABLE void pressNext();
    Q_INVOKABLE void pressAutoPlay();
    Q_INVOKABLE void openList();
    // The recording list closed: match the show again and refresh.
    Q_INVOKABLE void listClosed();

signals:
    void changed();

private:
    std::optional<DravoNodeInfo> info() const;
    void fire(int action, const QString& member = {}, int value = 0);
    void update();
    void tick();
    void loadShows();

    Mac _mac;
    ShowPlayerServices _s;
    Timer _tickTimer;
    std::vector<Timer> _refreshes;
    std::optional<std::vector<ShowPlaybackFileInfo>> _shows;
    std::optional<ShowPlaybackFileInfo> _current;
    FutureGuard _guard; // last: its continuations go before the state they touch
};

class BroadcastShowPlayerCardState : public QObject {
    Q_OBJECT
public:
    BroadcastShowPlayerCardState(ShowPlayerServices services, QObject* parent = nullptr)
        : QObject(parent), _s(std::move(services)) {}
    Q_INVOKABLE void playAll();
    Q_INVOKABLE void stopAll();

private:
    void fire(int action);
    ShowPlayerServices _s;
};

} // namespace kl
