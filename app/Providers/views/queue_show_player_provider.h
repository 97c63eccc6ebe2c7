#pragma once
// The queue show player: plays show number N of a caller's list (the show-queue page, the
// show buttons of queue playback panels) through one ShowPlayerService, made at first need
// and kept for every later show. Requests that arrive while one is being prepared are
// coalesced (only the latest waits), a whole list can be pre-baked into the buffer cache, and
// tempo, play mode, end hold, chase, override and inhibit channels are passed on to the
// service, stored until it exists. It publishes a QueuePlayerState (a value: readers get a
// copy).
//
//   kl::QueueShowPlayer q(deps);
//   q.setTempo(120);                       // twice the normal speed
//   q.playIndex(2, ref);                   // preparing, then playing (or error)
//   q.stop();                              // only this player's channels leave the layer
//
// The service writes into the shared `timeline` layer as a client of its own, so stopping
// this player never takes the channels of another player (the play-show page's) off stage.
// UI thread only.

#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/ShowPlayback/bake_or_load.h"
#include "Controllers/ShowPlayback/show_buffer_cache.h"
#include "Controllers/ShowPlayback/show_player_service.h"
#include "Providers/core/state_container.h"
#include "Providers/views/timeline_layer_mixer.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class TimecodeDropout;

enum class QueuePlayerStatus { idle, preparing, playing, paused, stopped, completed, error };
QString nameOf(QueuePlayerStatus s); // "QueuePlayerStatus.playing"

struct QueuePlayerState {
    QueuePlayerStatus status = QueuePlayerStatus::idle;
    int index = -1; // none
    int positionMs = 0;
    int totalMs = 0;
    std::optional<QString> error;

    // index, positionMs and totalMs are kept unless given; error always takes the given value.
    QueuePlayerState copyWith(QueuePlayerStatus s, std::optional<int> index = std::nullopt,
                              std::optional<int> positionMs = std::nullopt,
                              std::optional<int> totalMs = std::nullopt,
                              std::optional<QString> error = std::nullopt) const;
    bool operator==(const QueuePlayerState&) const = default;
};

// One show as the callers hand it in.
struct QueueShowRef {
    int defaultFrameTime = 1000;
    // Gives the complete show, or null. Runs on a pool thread, and only on a cache miss.
    std::function<ShowPtr()> hydrate;
    std::int64_t showLocalId = 0;
};

struct QueueShowPlayerDeps {
    std::shared_ptr<TimelineLayerMixer> mixer;
    std::shared_ptr<ShowBufferCache> cache;
    ShowStore store;
    std::function<std::optional<TimecodeReading>()> timecode;
    std::shared_ptr<TimecodeDropout> dropout; // may be null
    // The tracking preference; showTrackingEnabled() when not given.
    std::function<bool()> trackingEnabled;
};

class QueueShowPlayer : public QObject {
    Q_OBJECT
public:
    explicit QueueShowPlayer(QueueShowPlayerDeps deps, QObject* parent = nullptr);
    ~QueueShowPlayer() override;

    QueuePlayerState state() const { return _state; }

    // Finishes when this request has played, was superseded, stopped or failed.
    QFuture<void> playIndex(int index, QueueShowRef ref);
    void stop();
    void step();
    void setTempo(int bpm);
    void setPlayMode(ShowPlayMode mode, bool stepJump, std::optional<int> stepMs = std::nullopt);
    void setHoldAtEnd(bool hold);
    void setChase(bool enabled, int offsetMs = 0);
    void setOverrideChannels(const ShowPlayerService::ChannelLevels& overrides,
                             const ShowPlayerService::ChannelFactors& inhibits);
    void setInhibits(const ShowPlayerService::ChannelFactors& inhibits);
    // Bakes or loads every show of the list into the cache, one after the other; a failure
    // is logged and the walk goes on. Loads nothing into the service, publishes nothing.
    QFuture<void> warmAll(std::vector<QueueShowRef> refs);
    int positionMs() const;

    // For tests and diagnostics.
    ShowPlayerService* service() const { return _service.get(); }
    double userRate() const { return _userRate; }
    bool chaseEnabled() const { return _chaseEnabled; }

signals:
    void stateChanged();

private:
    struct Request {
        int index;
        QueueShowRef ref;
        std::shared_ptr<QPromise<void>> done; // the future its caller was handed
    };
    QFuture<void> play(Request request);
    struct Timing;
    void ensureService();
    void publish(QueuePlayerState s);
    void afterBuffer(int generation, int index, const std::shared_ptr<Timing>& t,
                     BakeOrLoadResult r);
    void afterFailure(const QString& error);
    void finish(const std::shared_ptr<Timing>& t);
    void warmNext(std::shared_ptr<std::vector<QueueShowRef>> refs, std::size_t i, bool tracking,
                  std::shared_ptr<QPromise<void>> done);
    bool tracking() const;

    QueueShowPlayerDeps _deps;
    std::unique_ptr<ShowPlayerService> _service;
    std::unique_ptr<TimelineLayerClient> _client;
    QueuePlayerState _state;
    bool _disposed = false;
    bool _inFlight = false;
    bool _stopping = false; // inside stop(), which applies the overrides again itself
    int _generation = 0;
    std::optional<Request> _pending;
    double _userRate = 1.0;
    ShowPlayMode _playMode = ShowPlayMode::once;
    bool _holdAtEnd = false;
    std::optional<int> _stepMs;
    bool _stepJump = true;
    ShowPlayerService::ChannelLevels _overrides;
    ShowPlayerService::ChannelFactors _inhibits;
    bool _chaseEnabled = false;
    int _chaseOffsetMs = 0;
    FutureGuard _guard; // last: pending continuations go first
};

// The application's queue show player over the shared parts; disposed (its channels
// released) when its last user lets go.
extern Provider<QueueShowPlayer> queueShowPlayerProvider;

} // namespace kl
