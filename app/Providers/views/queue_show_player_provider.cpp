/*
 * Plays queued shows one at a time through a single playback service that is made when first
 * needed. A request runs from playIndex through play, which bakes its buffer or takes it from the
 * cache, to afterBuffer, which loads and starts it, and ends in finish. One request is prepared at
 * a time and at most one waits behind it; `_inFlight`, `_pending` and `_generation` keep that
 * order and let stop() overtake a request. Settings and overrides are kept in members, so they
 * survive until a service exists to take them. A failed play shows in the published state, not in
 * the request's future.
 */
#include "Providers/views/queue_show_player_provider.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/color_to_dmx.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/timecode_position.h"
#include "Providers/network/timecode_settings.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_player_provider.h"

#include <QElapsedTimer>

namespace kl {
namespace {

const QString kLogger = QStringLiteral("QueuePlayer");

// The service knows neither preparing nor error; this class sets those two itself. A loaded show
// that has not started (ready) counts as idle. Leaving out a default case lets the compiler point
// at a status that is not handled; the last return covers values outside the enum.
QueuePlayerStatus fromService(ShowPlaybackStatus s) {
    switch (s) {
    case ShowPlaybackStatus::idle:
    case ShowPlaybackStatus::ready:
        return QueuePlayerStatus::idle;
    case ShowPlaybackStatus::playing:
        return QueuePlayerStatus::playing;
    case ShowPlaybackStatus::paused:
        return QueuePlayerStatus::paused;
    case ShowPlaybackStatus::stopped:
        return QueuePlayerStatus::stopped;
    case ShowPlaybackStatus::completed:
        return QueuePlayerStatus::completed;
    }
    return QueuePlayerStatus::idle;
}

} // namespace

QString nameOf(QueuePlayerStatus s) {
    // Indexed by the enum's value, so the order must match the declaration of QueuePlayerStatus,
    // and a new status needs its name at the same place.
    static const char* names[] = {"idle",    "preparing", "playing", "paused",
                                  "stopped", "completed", "error"};
    return QStringLiteral("QueuePlayerStatus.") + QLatin1String(names[int(s)]);
}

// A nullopt index, position or total keeps the old value, but a nullopt error erases the old text.
// For example, status playing with position 1500 and nothing else keeps index and total and drops
// an earlier error.
QueuePlayerState QueuePlayerState::copyWith(QueuePlayerStatus s, std::optional<int> i,
                                            std::optional<int> position, std::optional<int> total,
                                            std::optional<QString> e) const {
    QueuePlayerState n = *this;
    n.status = s;
    if (i) n.index = *i;
    if (position) n.positionMs = *position;
    if (total) n.totalMs = *total;
    n.error = std::move(e);
    return n;
}

// The stopwatch of one request, for its log line.
struct QueueShowPlayer::Timing {
    QElapsedTimer watch;
    qint64 service = 0, prefs = 0, buffer = 0, load = 0, play = 0;
    // Travels with the timing so that whichever path ends the request, finish() can complete the
    // caller's future.
    std::shared_ptr<QPromise<void>> done;
};

QueueShowPlayer::QueueShowPlayer(QueueShowPlayerDeps deps, QObject* parent)
    : QObject(parent), _deps(std::move(deps)) {
    if (_deps.dropout)
        connect(_deps.dropout.get(), &TimecodeDropout::changed, this, [this] {
            // Without a service there is nothing to update: ensureService() reads the current
            // behaviour when it makes one.
            if (_service) _service->dropoutBehavior = _deps.dropout->state();
        });
}

QueueShowPlayer::~QueueShowPlayer() {
    // Set first, so that anything called during the teardown finds publish() and the other entry
    // points switched off.
    _disposed = true;
    _guard.dropPending();
    if (_service) {
        // Detached before dispose(), so that a status reported while the service shuts down cannot
        // call into a player that is being destroyed.
        _service->onStatus = nullptr;
        _service->dispose();
    }
    // Only the channels this player claimed leave the layer.
    if (_client) _client->release();
}

// May throw. play() turns that into a failed request, while warmAll() logs it and goes on.
bool QueueShowPlayer::tracking() const {
    return _deps.trackingEnabled ? _deps.trackingEnabled() : showTrackingEnabled();
}

// Every change of `_state` passes through here. An equal state is dropped, so stateChanged means a
// real change, and slots already read the new state when it is emitted.
void QueueShowPlayer::publish(QueuePlayerState s) {
    if (_disposed || s == _state) return;
    _state = std::move(s);
    emit stateChanged();
}

// Does nothing once a service exists, so callers may call it freely. After disposal it makes none.
void QueueShowPlayer::ensureService() {
    if (_service || _disposed) return;
    auto service = std::make_unique<ShowPlayerService>();
    _client = std::make_unique<TimelineLayerClient>(_deps.mixer);
    _client->attach(*service);
    // The callback is stored in the very service it points to, so a raw pointer cannot outlast it.
    // `_service` stays null until the end of this function and could not be used during the setup.
    auto* svc = service.get();
    svc->onStatus = [this, svc](ShowPlaybackStatus s) {
        // The service stopped on its own (the timecode went away and the dropout behaviour
        // is to stop): its stop cleared the overrides, whose tiles are still on.
        if (s == ShowPlaybackStatus::stopped && !_stopping && !_disposed &&
            (!_overrides.empty() || !_inhibits.empty()))
            svc->setOverrideChannels(_overrides, _inhibits);
        // While a request is prepared, only its own outcome is published.
        if (_disposed || _inFlight) return;
        // Index and total stay those of the last request; the service supplies only status and
        // position.
        publish(_state.copyWith(fromService(s), std::nullopt, svc->positionMs()));
    };
    // Live control and panel cues stop contributing while a queued show plays.
    _deps.mixer->output().releaseSource(DmxSource::manual);
    _deps.mixer->output().releaseSource(DmxSource::effects);
    svc->timecodeSource = _deps.timecode;
    if (_deps.dropout) svc->dropoutBehavior = _deps.dropout->state();
    // While there is no service the setters below only fill members. A setting added to them must
    // be applied here too, or a value chosen before the first show would be lost.
    svc->setUserRate(_userRate);
    svc->setOverrideChannels(_overrides, _inhibits);
    svc->setChase(_chaseEnabled, _chaseOffsetMs);
    svc->setPlayMode(_playMode);
    svc->endHold = _holdAtEnd;
    if (_stepMs) svc->setStepMs(*_stepMs);
    svc->stepJump = _stepJump;
    _service = std::move(service);
}

// The returned future finishes when the request has been dealt with: played, failed, replaced by a
// newer one or overtaken by a stop. A finished future therefore does not mean that the show is
// playing.
QFuture<void> QueueShowPlayer::playIndex(int index, QueueShowRef ref) {
    if (_disposed) return readyFuture();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    return play(Request{index, std::move(ref), std::move(done)});
}

QFuture<void> QueueShowPlayer::play(Request request) {
    QFuture<void> result = request.done->future();
    if (_inFlight) {
        // Only the latest request waits; the one it replaces never plays, and its caller
        // hears so now.
        if (_pending) _pending->done->finish();
        _pending = std::move(request);
        return result;
    }
    const int index = request.index;
    QueueShowRef ref = std::move(request.ref);
    // Asked for from the end of the last show (the queue moving on): its blackout waits for
    // this show's first look, so the rig holds the last look until the new one and never
    // shows a black frame in between.
    if (_service && _service->endBlackoutDue()) _service->holdEndBlackout();
    // Set before the service is made and the state published, so that a slot asking for another
    // show meanwhile is queued instead of starting a second preparation inside this one.
    _inFlight = true;
    // Remembers which round this request belongs to. If it gets 4 and stop() raises the counter to
    // 5, afterBuffer sees 4 and drops the buffer without playing it.
    const int generation = ++_generation;
    auto t = std::make_shared<Timing>();
    t->watch.start();
    t->done = std::move(request.done);
    ensureService();
    t->service = t->watch.elapsed();
    // Position and total still describe the previous show until the new buffer is loaded.
    publish(_state.copyWith(QueuePlayerStatus::preparing, index));
    bool trackingOn = true;
    try {
        trackingOn = tracking();
    } catch (const std::exception& e) {
        // Even this early failure has to go through finish(): otherwise `_inFlight` would stay set
        // and every later request would wait for ever.
        afterFailure(QString::fromUtf8(e.what()));
        finish(t);
        return result;
    }
    // Counts all the time since the service was ready, so the slots that ran on the preparing
    // state are included.
    t->prefs = t->watch.elapsed() - t->service;
    BakeOrLoadArgs args{.cache = _deps.cache,
                        .store = _deps.store,
                        .showLocalId = ref.showLocalId,
                        .defaultFrameTime = ref.defaultFrameTime,
                        .hydrate = ref.hydrate,
                        .settings = BakeSettings{.trackingEnabled = trackingOn,
                                                 .standardRgb = useStandardRgbColor()}};
    const qint64 before = t->watch.elapsed();
    _guard.on(bakeOrLoadBufferLazy(std::move(args)))
        .then([this, generation, index, t, before](BakeOrLoadResult r) {
            t->buffer = t->watch.elapsed() - before;
            afterBuffer(generation, index, t, std::move(r));
        })
        .onFailed([this, t](const std::exception& e) {
            // Reached when baking or loading fails. afterBuffer catches its own standard
            // exceptions, so they do not come here and finish the request a second time.
            afterFailure(QString::fromUtf8(e.what()));
            finish(t);
        });
    return result;
}

void QueueShowPlayer::afterBuffer(int generation, int index, const std::shared_ptr<Timing>& t,
                                  BakeOrLoadResult r) {
    if (_disposed || generation != _generation) {
        finish(t); // overtaken by a stop
        return;
    }
    if (_pending) {
        // A newer request came in meanwhile: this buffer stays in the cache, unplayed.
        finish(t);
        return;
    }
    try {
        qint64 mark = t->watch.elapsed();
        _service->loadBuffer(r.buffer);
        t->load = t->watch.elapsed() - mark;
        mark = t->watch.elapsed();
        // `_inFlight` is still set, so status reports from loading and starting are not published
        // one by one; listeners get the single state below, with index and total included. A slot
        // that asks for another show at that point is queued, and finish() starts it.
        _service->play();
        t->play = t->watch.elapsed() - mark;
        const qint64 publishStart = t->watch.elapsed();
        publish(_state.copyWith(fromService(_service->status()), index, _service->positionMs(),
                                r.buffer.totalMs));
        Logs::info.print(
            QStringLiteral("play index %1 (%2): %3ms long; service %4ms, prefs %5ms, "
                           "buffer %6ms, loadBuffer %7ms, play %8ms, publish %9ms, "
                           "total %10ms")
                .arg(index)
                .arg(r.fromCache ? QStringLiteral("cache hit") : QStringLiteral("baked"))
                .arg(r.buffer.totalMs)
                .arg(t->service)
                .arg(t->prefs)
                .arg(t->buffer)
                .arg(t->load)
                .arg(t->play)
                .arg(t->watch.elapsed() - publishStart)
                .arg(t->watch.elapsed()),
            {.name = kLogger});
    } catch (const std::exception& e) {
        afterFailure(QString::fromUtf8(e.what()));
    }
    finish(t);
}

// Index, position and total are kept, so listeners can see which entry of the queue failed. The
// log line is written even when the player is already disposed.
void QueueShowPlayer::afterFailure(const QString& error) {
    Logs::error.print("play failed", {.error = error, .name = kLogger});
    if (_disposed) return;
    publish(
        _state.copyWith(QueuePlayerStatus::error, std::nullopt, std::nullopt, std::nullopt, error));
}

// Ends a request on every path. Starting the waiting one sets `_inFlight` again, so the held
// blackout stays held for it; if that one fails at once, its own finish() has already let the
// blackout go.
void QueueShowPlayer::finish(const std::shared_ptr<Timing>& t) {
    // Cleared before the waiting request is started, or play() would only queue it again.
    _inFlight = false;
    std::optional<Request> next = std::move(_pending);
    // Moving out of an optional leaves it engaged, so without the reset an emptied request would
    // still count as waiting.
    _pending.reset();
    t->done->finish();
    if (next) {
        // The newest request plays now, and finishes the future its caller was handed.
        if (_disposed)
            next->done->finish();
        else
            play(std::move(*next));
    }
    // Nothing more is on its way (the show failed, or was overtaken and nothing followed):
    // the last show's held blackout goes out after all.
    if (!_inFlight && _service) _service->releaseHeldBlackout();
}

void QueueShowPlayer::stop() {
    // Makes the buffer being prepared worthless, but leaves `_inFlight` set until that buffer
    // arrives. After playIndex(2), stop(), playIndex(3), show 3 waits; when the buffer of 2 comes
    // in it is dropped and finish() starts 3.
    ++_generation;
    if (_pending) _pending->done->finish();
    _pending.reset();
    if (_service) {
        // The stop, the release and the overrides coming back leave in one send: the
        // service's stop clears its overrides, and sent on its own it would put every
        // overridden channel at 0 on stage until they are applied again.
        DmxWriteBatch batch = _deps.mixer->output().batch();
        // Tells the status callback that this stop was asked for. Otherwise it would put the
        // overrides back at once, before the channels are released below.
        _stopping = true;
        _service->stop();
        _stopping = false;
        // Only this player's channels leave the layer; another player's stay on stage.
        if (_client) _client->release();
        // The overridden channels stay lit.
        if (!_overrides.empty() || !_inhibits.empty())
            _service->setOverrideChannels(_overrides, _inhibits);
        _deps.mixer->output().flush();
    } else if (_client) {
        _client->release();
    }
    // The callback publishes nothing while a request is being prepared, and there is none without
    // a service, so the stopped state is made certain here. The check spares a second publish when
    // the callback has already done it.
    if (!_disposed && _state.status != QueuePlayerStatus::stopped)
        publish(_state.copyWith(QueuePlayerStatus::stopped));
}

void QueueShowPlayer::step() {
    if (!_service) return;
    _service->step();
    // The step itself is carried out even while another show is prepared; only its state is held
    // back, so that preparing stays visible.
    if (_disposed || _inFlight) return;
    publish(_state.copyWith(fromService(_service->status()), std::nullopt, _service->positionMs()));
}

void QueueShowPlayer::setTempo(int bpm) {
    // 60 beats per minute is normal speed: 120 gives a rate of 2.0 and 90 gives 1.5. Zero or a
    // negative tempo falls back to 1.0.
    _userRate = bpm > 0 ? bpm / 60.0 : 1.0;
    if (_service) _service->setUserRate(_userRate);
}

void QueueShowPlayer::setPlayMode(ShowPlayMode mode, bool stepJump, std::optional<int> stepMs) {
    _playMode = mode;
    _stepJump = stepJump;
    // Without a new step length the earlier one stays, and as long as none was given the service
    // keeps its own default.
    if (stepMs) _stepMs = stepMs;
    if (!_service) return;
    _service->setPlayMode(mode);
    if (stepMs) _service->setStepMs(*stepMs);
    _service->stepJump = stepJump;
}

void QueueShowPlayer::setHoldAtEnd(bool hold) {
    _holdAtEnd = hold;
    if (_service) _service->endHold = hold;
}

void QueueShowPlayer::setChase(bool enabled, int offsetMs) {
    _chaseEnabled = enabled;
    _chaseOffsetMs = offsetMs;
    if (_service) _service->setChase(enabled, offsetMs);
}

// Non-empty overrides or inhibits make a service even when no show was played, so the channels can
// light on their own. Making it also releases the manual and effects sources. Empty sets without a
// service need no output and stop early.
void QueueShowPlayer::setOverrideChannels(const ShowPlayerService::ChannelLevels& overrides,
                                          const ShowPlayerService::ChannelFactors& inhibits) {
    _overrides = overrides;
    _inhibits = inhibits;
    if (_disposed) return;
    if (!_service && overrides.empty() && inhibits.empty()) return;
    ensureService();
    _service->setOverrideChannels(_overrides, _inhibits);
}

// Unlike setOverrideChannels, this does not make a service: inhibits alone wait in the member
// until one exists.
void QueueShowPlayer::setInhibits(const ShowPlayerService::ChannelFactors& inhibits) {
    _inhibits = inhibits;
    if (_disposed || !_service) return;
    _service->setOverrideChannels(_overrides, _inhibits);
}

// Asks the service directly, because the position in the published state moves only when something
// is published.
int QueueShowPlayer::positionMs() const {
    return _service ? _service->positionMs() : 0;
}

// Prepares buffers ahead of time without playing them. The tracking setting is read once for the
// whole run; if that fails, the run goes on as if tracking were on. The future finishes after the
// last show, even if some of them failed.
QFuture<void> QueueShowPlayer::warmAll(std::vector<QueueShowRef> refs) {
    if (_disposed) return readyFuture();
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> result = done->future();
    done->start();
    bool trackingOn = true;
    try {
        trackingOn = tracking();
    } catch (const std::exception& e) {
        Logs::warn.print(QStringLiteral("warm failed: ") + QString::fromUtf8(e.what()),
                         {.name = kLogger});
    }
    warmNext(std::make_shared<std::vector<QueueShowRef>>(std::move(refs)), 0, trackingOn, done);
    return result;
}

// Handles show `i` and then calls itself for the next, so one buffer is prepared at a time. With
// three shows it runs for 0, 1 and 2, and the call with 3 finishes the future. The list is shared
// so that it lives as long as a continuation needs it.
void QueueShowPlayer::warmNext(std::shared_ptr<std::vector<QueueShowRef>> refs, std::size_t i,
                               bool trackingOn, std::shared_ptr<QPromise<void>> done) {
    if (_disposed) {
        done->finish();
        return;
    }
    if (i >= refs->size()) {
        // The number is the length of the list, shows that failed included.
        Logs::info.print(QStringLiteral("warmed %1 queued show(s)").arg(refs->size()),
                         {.name = kLogger});
        done->finish();
        return;
    }
    const QueueShowRef& ref = (*refs)[i];
    BakeOrLoadArgs args{.cache = _deps.cache,
                        .store = _deps.store,
                        .showLocalId = ref.showLocalId,
                        .defaultFrameTime = ref.defaultFrameTime,
                        .hydrate = ref.hydrate,
                        .settings = BakeSettings{.trackingEnabled = trackingOn,
                                                 .standardRgb = useStandardRgbColor()}};
    // The continuation runs from the event loop, so other work gets its turn between shows.
    _guard.on(bakeOrLoadBufferLazy(std::move(args)))
        .then([this, refs, i, trackingOn, done](QFuture<BakeOrLoadResult> f) {
            try {
                // The continuation takes the future itself so that it also runs after a failure.
                // The future has already ended, so this does not block; it only rethrows the
                // error.
                f.waitForFinished();
            } catch (const std::exception& e) {
                Logs::warn.print(QStringLiteral("warm failed for show %1: %2")
                                     .arg((*refs)[i].showLocalId)
                                     .arg(QString::fromUtf8(e.what())),
                                 {.name = kLogger});
            }
            // Reached after a logged failure as well, so one bad show does not keep the rest from
            // being warmed.
            warmNext(refs, i + 1, trackingOn, done);
        });
}

Provider<QueueShowPlayer> queueShowPlayerProvider{
    "queueShowPlayerProvider",
    [](Ref& ref) {
        // trackingEnabled is left unset, so tracking() falls back to showTrackingEnabled().
        return std::make_shared<QueueShowPlayer>(
            QueueShowPlayerDeps{.mixer = ref.read(timelineLayerMixerProvider),
                                .cache = ref.read(showBufferCacheProvider),
                                .store = ShowStore::of(*ref.read(databaseProvider)),
                                .timecode = timecodeReaderOf(ref.read(timecodePositionProvider)),
                                .dropout = ref.read(timecodeDropoutProvider)});
    },
    true};

} // namespace kl
