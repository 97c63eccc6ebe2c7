/*
 * Drives one playback service and mirrors what it reports into a single state value. Commands go
 * straight to the service; its callbacks, the setters and the bake each copy the state, change the
 * copy and publish it. Loop and chase settings live in that state too, so they can be made before
 * a service is attached and are replayed to it then. Baking is asynchronous, and a shared alive
 * flag tells late callbacks that the player is gone.
 */
#include "Providers/views/show_player_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/ShowPlayback/bake_or_load.h"
#include "Models/Data/color_to_dmx.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"

#include <QPromise>
#include <algorithm>

namespace kl {

// The returned function shares ownership of the position, which therefore lives as long as a
// player can still ask for it.
std::function<std::optional<TimecodeReading>()>
timecodeReaderOf(std::shared_ptr<TimecodePosition> position) {
    return [position = std::move(position)]() -> std::optional<TimecodeReading> {
        const TimecodeState& s = position->state();
        if (!s.receivedAt) return std::nullopt;
        // The division yields milliseconds from a clock that counts microseconds: 2500000 becomes
        // 2500.
        return TimecodeReading{.positionMs = s.positionMs,
                               .receivedAtMs = s.receivedAt->time_since_epoch().count() / 1000};
    };
}
namespace {
const QString kLogger = QStringLiteral("ShowPlayer");

// The service has no error status; that one is set by a failed bake. Idle maps to preparing
// because no show is ready to play yet.
ShowPlayerStatus fromService(ShowPlaybackStatus s) {
    switch (s) {
    case ShowPlaybackStatus::idle:
        return ShowPlayerStatus::preparing;
    case ShowPlaybackStatus::ready:
        return ShowPlayerStatus::ready;
    case ShowPlaybackStatus::playing:
        return ShowPlayerStatus::playing;
    case ShowPlaybackStatus::paused:
        return ShowPlayerStatus::paused;
    case ShowPlaybackStatus::stopped:
        return ShowPlayerStatus::stopped;
    case ShowPlaybackStatus::completed:
        return ShowPlayerStatus::completed;
    }
    return ShowPlayerStatus::preparing;
}

const char* shortName(ShowPlayerStatus s) {
    // Indexed by the enum's integer value, so the order must follow the declaration of
    // ShowPlayerStatus.
    static const char* names[] = {"preparing", "ready",     "playing", "paused",
                                  "stopped",   "completed", "error"};
    return names[int(s)];
}
} // namespace

QString nameOf(ShowPlayerStatus s) {
    return QStringLiteral("ShowPlayerStatus.") + shortName(s);
}

ShowPlayer::ShowPlayer(ShowPlayerDeps deps, QObject* parent)
    : QObject(parent), _deps(std::move(deps)) {
    if (_deps.dropout)
        connect(_deps.dropout.get(), &TimecodeDropout::changed, this, [this] {
            // The service is looked up when the signal arrives, so a change reaches whichever one
            // is attached then; attach passes on the value current at that moment.
            if (_service) _service->dropoutBehavior = _deps.dropout->state();
        });
}

// The flag falls before anything is torn down, so a chase lock report or bake result arriving from
// here on leaves the state alone.
ShowPlayer::~ShowPlayer() {
    *_alive = false;
    if (_service) _service->dispose();
    if (_client) _client->release();
}

QString ShowPlayer::statusName() const {
    return QString::fromLatin1(shortName(_state.status));
}

QString ShowPlayer::chaseLockName() const {
    return nameOf(_state.chaseLock).section('.', 1);
}

// Asks the service for the running position. The copy in the state is refreshed when the status
// changes, not as the show advances.
int ShowPlayer::positionMs() const {
    return _service ? _service->positionMs() : 0;
}

void ShowPlayer::publish(ShowPlayerState s) {
    if (s == _state) return;
    _state = std::move(s);
    emit stateChanged();
}

// The old service is disposed and its channels are released before the new one takes over. Null
// leaves the player without a service.
void ShowPlayer::attach(std::unique_ptr<ShowPlayerService> service) {
    if (_service) _service->dispose();
    if (_client) _client->release();
    _service = std::move(service);
    if (!_service) return;
    _client = std::make_unique<TimelineLayerClient>(_deps.mixer);
    _client->attach(*_service);
    // Live control and panel cues stop contributing while a show plays.
    _deps.mixer->output().releaseSource(DmxSource::manual);
    _deps.mixer->output().releaseSource(DmxSource::effects);
    // A raw pointer is enough: the callback that captures it is stored in the service itself.
    auto* svc = _service.get();
    svc->onStatus = [this, svc](ShowPlaybackStatus s) {
        auto next = _state;
        next.status = fromService(s);
        next.positionMs = svc->positionMs();
        next.error.clear();
        publish(std::move(next));
    };
    svc->timecodeSource = _deps.timecode;
    svc->onChaseLock = [this, alive = _alive](ChaseLockState l) {
        if (!*alive) return;
        auto next = _state;
        next.chaseLock = l;
        next.error.clear();
        publish(std::move(next));
    };
    // Replays the settings held in the state, which may have been chosen before this service
    // existed.
    svc->setLoop(_state.loop);
    if (_deps.dropout) svc->dropoutBehavior = _deps.dropout->state();
    svc->offsetMs = _state.chaseOffsetMs;
    svc->setChase(_state.chaseEnabled, _state.chaseOffsetMs);
}

QFuture<void> ShowPlayer::bake(ShowPtr show) {
    QPromise<void> done;
    QFuture<void> result = done.future();
    done.start();
    // A call during a running bake finishes at once and its show is ignored; it does not wait for
    // the bake in progress.
    if (_baking || !show) {
        done.finish();
        return result;
    }
    _baking = true;
    // Stopping comes before the state is copied, so a status reported by stop() cannot replace the
    // preparing published below.
    if (_service && _service->status() == ShowPlaybackStatus::playing) _service->stop();
    auto preparing = _state;
    preparing.status = ShowPlayerStatus::preparing;
    preparing.error.clear();
    publish(std::move(preparing));
    const bool tracking = showTrackingEnabled();
    // The show plays its colours in the mixing that live control and the preview use.
    const BakeSettings settings{.trackingEnabled = tracking, .standardRgb = useStandardRgbColor()};
    // QPromise can only be moved, yet both the success and the failure continuation have to finish
    // it, so they share it.
    auto promise = std::make_shared<QPromise<void>>(std::move(done));
    auto alive = _alive;
    _guard.on(bakeOrLoadBuffer(show, _deps.cache, _deps.store, settings))
        .then([this, alive, show, tracking, promise](BakeOrLoadResult r) {
            if (!*alive) return;
            _baking = false;
            // Loading comes before the state is copied, so whatever the service reports meanwhile
            // is overwritten by ready and the new totals.
            if (_service) _service->loadBuffer(r.buffer);
            auto next = _state;
            next.status = ShowPlayerStatus::ready;
            next.totalMs = r.buffer.totalMs;
            next.universes = r.buffer.universes;
            std::sort(next.universes.begin(), next.universes.end());
            next.positionMs = 0;
            next.error.clear();
            publish(std::move(next));
            Logs::info.print(QStringLiteral("Loaded \"%1\" (%2): %3 frames, %4 universe(s), "
                                            "%5ms, tracking=%6")
                                 .arg(show->name, r.fromCache ? "cache hit" : "baked")
                                 .arg(r.buffer.frames.size())
                                 .arg(r.buffer.universes.size())
                                 .arg(r.buffer.totalMs)
                                 .arg(tracking ? "true" : "false"),
                             {.name = kLogger});
            // Finished after publishing, so a caller waiting on the future already finds the new
            // state.
            promise->finish();
        })
        .onFailed([this, alive, promise](const std::exception& e) {
            // The failure ends up in the state and not in the future, which finishes normally.
            // Clearing the baking flag lets the next attempt start.
            if (*alive) {
                _baking = false;
                Logs::error.print("Bake failed",
                                  {.error = QString::fromUtf8(e.what()), .name = kLogger});
                auto next = _state;
                next.status = ShowPlayerStatus::error;
                next.error = QString::fromUtf8(e.what());
                publish(std::move(next));
            }
            promise->finish();
        });
    return result;
}

void ShowPlayer::play() {
    if (_service) _service->play();
}
void ShowPlayer::pause() {
    if (_service) _service->pause();
}
void ShowPlayer::blackout() {
    if (_service) _service->blackout();
}

void ShowPlayer::stop() {
    if (!_service) return;
    _service->stop();
    // Only this player's channels leave the timeline layer.
    if (_client) _client->release();
}

void ShowPlayer::setLoop(bool loop) {
    if (_service) _service->setLoop(loop);
    auto next = _state;
    next.loop = loop;
    next.error.clear();
    publish(std::move(next));
}

void ShowPlayer::setChaseEnabled(bool enabled) {
    // The service takes the switch and the offset together, so the current offset goes along
    // unchanged.
    if (_service) _service->setChase(enabled, _state.chaseOffsetMs);
    auto next = _state;
    next.chaseEnabled = enabled;
    next.error.clear();
    publish(std::move(next));
}

void ShowPlayer::setChaseOffset(int offsetMs) {
    // Sets the offset alone, without going through setChase and its on/off switch.
    if (_service) _service->offsetMs = offsetMs;
    auto next = _state;
    next.chaseOffsetMs = offsetMs;
    next.error.clear();
    publish(std::move(next));
}

void ShowPlayer::markNeedsReprime() {
    if (_service) _service->markReprimeNeeded();
    checkEngine(0);
}

// Looks for a running engine at once and then every 200 ms, six times in all (attempts 0 to 5, the
// last after about a second). The first success sends everything again; otherwise it gives up
// quietly. Without an engineStarted function each check counts as not running.
void ShowPlayer::checkEngine(int attempt) {
    if (attempt >= kReprimeChecks) return;
    if (_deps.engineStarted && _deps.engineStarted()) {
        if (_service) _service->reEmitAll();
        return;
    }
    _reprimeTimer = clock().singleShot(kReprimeWait, [this, attempt] { checkEngine(attempt + 1); });
}

Provider<ShowBufferCache> showBufferCacheProvider{
    "showBufferCacheProvider", [](Ref&) {
        // The cache gets a function instead of a path, so the folder is determined when the cache
        // asks for it.
        return std::static_pointer_cast<ShowBufferCache>(
            std::make_shared<FileShowBufferCache>([] { return platformDocumentsFolder(); }));
    }};

} // namespace kl
