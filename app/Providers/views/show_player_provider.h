#pragma once
// The state holder of the play-show page: owns the page's ShowPlayerService, wires it to the
// shared timeline layer, bakes or loads the show's buffer through the cache and publishes a
// ShowPlayerState (a value: readers get their own copy).
//
//   auto player = std::make_shared<kl::ShowPlayer>(deps);
//   player->attach(std::make_unique<kl::ShowPlayerService>());
//   player->bake(show);            // preparing, then ready (or error)
//   player->play();
//
// UI thread only. Destroying the holder stops the service's timers and releases the channels
// its show claimed (and nobody else's).

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/show_store.h"
#include "Controllers/ShowPlayback/show_buffer_cache.h"
#include "Controllers/ShowPlayback/show_player_service.h"
#include "Providers/core/state_container.h"
#include "Providers/views/timeline_layer_mixer.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class DmxOutput;
class TimecodeDropout;
class TimecodePosition;

// The players' view of the timecode input: its last position and when that came, or nothing
// before the first frame.
std::function<std::optional<TimecodeReading>()>
timecodeReaderOf(std::shared_ptr<TimecodePosition> position);

enum class ShowPlayerStatus { preparing, ready, playing, paused, stopped, completed, error };
QString nameOf(ShowPlayerStatus s); // "ShowPlayerStatus.ready"

struct ShowPlayerState {
    ShowPlayerStatus status = ShowPlayerStatus::preparing;
    int positionMs = 0;
    int totalMs = 0;
    std::vector<int> universes; // sorted
    QString error;              // empty: none
    bool loop = false;
    bool chaseEnabled = false;
    int chaseOffsetMs = 0;
    ChaseLockState chaseLock = ChaseLockState::off;
    bool operator==(const ShowPlayerState&) const = default;
};

struct ShowPlayerDeps {
    std::shared_ptr<TimelineLayerMixer> mixer;
    std::shared_ptr<ShowBufferCache> cache;
    ShowStore store;
    std::function<std::optional<TimecodeReading>()> timecode;
    std::shared_ptr<TimecodeDropout> dropout; // may be null
    std::function<bool()> engineStarted;      // the network worker runs
};

class ShowPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString status READ statusName NOTIFY stateChanged)
    Q_PROPERTY(int positionMs READ positionMs NOTIFY stateChanged)
    Q_PROPERTY(int totalMs READ totalMs NOTIFY stateChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool loop READ loop NOTIFY stateChanged)
    Q_PROPERTY(bool chaseEnabled READ chaseEnabled NOTIFY stateChanged)
    Q_PROPERTY(int chaseOffsetMs READ chaseOffsetMs NOTIFY stateChanged)
    Q_PROPERTY(QString chaseLock READ chaseLockName NOTIFY stateChanged)
public:
    static constexpr int kReprimeChecks = 6;
    static constexpr auto kReprimeWait = std::chrono::milliseconds(200);

    explicit ShowPlayer(ShowPlayerDeps deps, QObject* parent = nullptr);
    ~ShowPlayer() override;

    ShowPlayerState state() const { return _state; }
    QString statusName() const;
    int positionMs() const;
    int totalMs() const { return _state.totalMs; }
    QString errorText() const { return _state.error; }
    bool loop() const { return _state.loop; }
    bool chaseEnabled() const { return _state.chaseEnabled; }
    int chaseOffsetMs() const { return _state.chaseOffsetMs; }
    QString chaseLockName() const;
    bool baking() const { return _baking; }

    void attach(std::unique_ptr<ShowPlayerService> service);
    // Finishes when the buffer is loaded or the bake has failed (the state says which).
    QFuture<void> bake(ShowPtr show);

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void blackout();
    Q_INVOKABLE void setLoop(bool loop);
    Q_INVOKABLE void setChaseEnabled(bool enabled);
    Q_INVOKABLE void setChaseOffset(int offsetMs);
    Q_INVOKABLE void markNeedsReprime();

    Q_INVOKABLE int chaseErrorMs() const { return _service ? _service->chaseErrorMs() : 0; }
    Q_INVOKABLE double chaseRate() const { return _service ? _service->rate() : 1.0; }
    Q_INVOKABLE int chaseMaxDriftMs() const { return _service ? _service->maxDriftMs : 0; }
    Q_INVOKABLE int chaseDropoutCount() const { return _service ? _service->dropoutCount : 0; }
    Q_INVOKABLE int chaseResyncCount() const { return _service ? _service->resyncCount : 0; }
    Q_INVOKABLE int chaseTcAgeMs() const { return _service ? _service->tcAgeMs : 0; }
    Q_INVOKABLE int chaseTcUpdateIntervalMs() const {
        return _service ? _service->tcUpdateIntervalMs : 0;
    }
    Q_INVOKABLE int reprimeCount() const { return _service ? _service->reprimeCount : 0; }
    ShowPlayerService* service() const { return _service.get(); }

signals:
    void stateChanged();

private:
    void publish(ShowPlayerState s);
    void checkEngine(int attempt);

    ShowPlayerDeps _deps;
    std::unique_ptr<ShowPlayerService> _service;
    std::unique_ptr<TimelineLayerClient> _client;
    ShowPlayerState _state;
    bool _baking = false;
    Timer _reprimeTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    FutureGuard _guard; // last: pending continuations go first
};

// The application's buffer cache: "playback_buffers" in the platform's documents folder.
extern Provider<ShowBufferCache> showBufferCacheProvider;

} // namespace kl
