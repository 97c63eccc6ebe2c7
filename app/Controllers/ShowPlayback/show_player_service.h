#pragma once
// The player of one baked show. It keeps the current look (512 channel values) of every
// universe of the buffer, applies the frames when their time comes and hands whole universes
// with the mask of the channels the show claims to `onFrame`; it knows nothing of the DMX
// output. Transport: play, pause, stop, step, blackout, in loop, once, step or bounce mode,
// at a speed of 0.25..4, or chasing an external timecode.
//
//   kl::ShowPlayerService p;
//   p.onFrame = [&](int u, const QByteArray& data, const QByteArray& mask) { ... };
//   p.onFlush = [&] { ... };
//   p.loadBuffer(buffer);
//   p.play();
//
// Timing: the position is computed from the clock (an anchor and the rate), never summed from
// timer ticks, and the one-shot timer is armed only for the next frame start, step end or
// show end, rounded up to the next ms, so a late wake-up catches up in one tick and a long
// show ends within a ms of its length. UI thread only; callbacks run synchronously and must
// copy what they keep.
//
// Ahead of time: with a `lead` and onAhead set (the DMX output's timeline layer sets both),
// each frame of a playing show, and the first look of a loop's next pass, is made `lead`
// before its time: onAhead(its time) comes before its universes, and the output holds them
// until then (the network worker merges them with the other layers at that time and sends
// them), so a turn of the UI thread shorter than the lead (a page drawn, a save's rows taken
// in) delays no frame. Steps, bounces, the end of a show played once and every transport action
// are sent at once, as without a lead. Whatever stops or moves time (a pause, a stop, a step,
// a seek, a blackout, a new speed, a new show) takes back what was made ahead and has not come
// due, with onCancelAhead, and the player's looks go back to the position: nothing made for a
// later time leaves.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/show_playback_buffer.h"
#include "Providers/network/timecode_settings.h"

#include <QByteArray>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kl {

enum class ShowPlaybackStatus { idle, ready, playing, paused, stopped, completed };
enum class ShowPlayMode { loop, once, step, bounce };
enum class ChaseLockState { off, acquiring, locked, holding, freewheel };
QString nameOf(ShowPlaybackStatus s); // "ShowPlaybackStatus.playing"
QString nameOf(ChaseLockState s);     // "ChaseLockState.locked"

struct TimecodeReading {
    std::int64_t positionMs = 0;
    std::int64_t receivedAtMs = 0; // same clock as the service's nowMs()
};

class ShowPlayerService {
public:
    static constexpr int kChannels = 512;
    static constexpr auto kChasePeriod = Millis(250);

    using ChannelLevels = std::map<int, std::map<int, int>>;     // universe -> channel -> level
    using ChannelFactors = std::map<int, std::map<int, double>>; // universe -> channel -> 0..1

    ShowPlayerService();
    ~ShowPlayerService();
    ShowPlayerService(const ShowPlayerService&) = delete;
    ShowPlayerService& operator=(const ShowPlayerService&) = delete;

    std::function<void(int universe, const QByteArray& data, const QByteArray& mask)> onFrame;
    std::function<void()> onFlush;
    // With a lead: called before the universes of a send made ahead of its time, with the
    // time they are for (the clock's monotonic time); the flush that ends the send follows as
    // ever. Used only while onFlush is set.
    std::function<void(Monotonic due)> onAhead;
    // With a lead: what was made ahead of its time and has not come due by `at` must not
    // leave.
    std::function<void(Monotonic at)> onCancelAhead;
    static constexpr Micros kOutputLead = Millis(40);
    Micros lead{0};
    std::function<void(ShowPlaybackStatus)> onStatus;
    std::function<void(ChaseLockState)> onChaseLock;
    std::function<std::optional<TimecodeReading>()> timecodeSource;
    // Replaceable for tests; by default the injectable clock's wall time in microseconds
    // (the position keeps sub-ms precision so that no frame leaves early).
    std::function<std::int64_t()> nowUs;
    std::int64_t nowMs() const { return nowUs() / 1000; }
    // Real time only (set when the clock is the system clock): the frame timer is armed to the
    // whole ms before a frame's time and this waits out the rest, at most kLandingMax, so a
    // frame leaves on its µs rather than up to two timer roundings late. Unset (virtual time),
    // the timer is armed rounded up to the ms instead.
    static constexpr Micros kLandingMax{2000};
    std::function<void(Micros)> landingWait;

    // Public settings and counters.
    bool endHold = true;
    bool stepJump = true;
    TimecodeDropoutBehavior dropoutBehavior = TimecodeDropoutBehavior::freeRun;
    int offsetMs = 0;
    int resyncCount = 0;
    int dropoutCount = 0;
    int maxDriftMs = 0;
    int tcAgeMs = 0;
    int tcUpdateIntervalMs = 0;
    int reprimeCount = 0;

    ShowPlaybackStatus status() const { return _status; }
    double rate() const { return _rate; }
    double userRate() const { return _userRate; }
    ShowPlayMode playMode() const { return _playMode; }
    ChaseLockState chaseLock() const { return _chaseLock; }
    bool chaseEnabled() const { return _chaseEnabled; }
    bool hasBuffer() const { return _buffer.has_value(); }
    // Never below 0, so that clamping a position to [0, total] always has its bounds in order.
    int totalMs() const { return _buffer ? std::max(0, _buffer->totalMs) : 0; }
    const std::vector<int>& universes() const;
    // The current look of a universe (a copy), or none.
    std::optional<QByteArray> look(int universe) const;

    void loadBuffer(const ShowPlaybackBuffer& buffer);
    void setOverrideChannels(const ChannelLevels& overrides, const ChannelFactors& inhibits);
    void reEmitAll();
    void markReprimeNeeded();

    void play();
    void pause();
    void stop();
    void step();
    void blackout();
    void dispose();
    int positionMs() const;
    void setUserRate(double rate);
    void setStepMs(int ms);
    void setPlayMode(ShowPlayMode mode);
    void setLoop(bool loop) { setPlayMode(loop ? ShowPlayMode::loop : ShowPlayMode::once); }

    // The blackout at the end of a show played once without end hold, held back for the show
    // that follows (a queue moving on): while the status listener hears `completed`,
    // endBlackoutDue() is true, and holdEndBlackout() keeps the last look on stage instead.
    // The next loadBuffer() and play() then send the old show's zeros and the new show's first
    // look as one frame, so the rig never shows black in between; releaseHeldBlackout() sends
    // the blackout after all (the next show could not be had).
    bool endBlackoutDue() const { return _endBlackoutDue; }
    bool endBlackoutHeld() const { return _endBlackoutHeld; }
    void holdEndBlackout();
    void releaseHeldBlackout();

    void setChase(bool enabled, int offset);
    int chaseErrorMs() const;

    // For the chase: jumps the look to `targetMs` without changing the status.
    void seekTo(int targetMs);

private:
    void installBuffer(const ShowPlaybackBuffer& buffer);
    void computeSchedule();
    std::vector<int> resetBaked();
    std::vector<int> applyFramesThrough(int positionMs);
    void rebuildEffectiveMasks();
    void emitUniverses(const std::vector<int>& universes);
    void internalBlackout();
    // The end's blackout (its zeros and the overrides that stay) in one send.
    void endBlackout();
    std::vector<int> bufferAndOverrideUniverses() const;
    std::vector<int> overrideUniverses() const;
    void releaseStale(const std::vector<int>& noted, const std::vector<int>& kept);

    void setStatus(ShowPlaybackStatus s);
    void armNext();
    void onTick();
    // A frame (or a loop's next pass) made ahead of its time `targetMs`.
    bool leading() const { return lead > Micros(0) && onAhead && onFlush; }
    void onLeadTick(int targetMs);
    void onLeadLoop();
    // The flush of what was just emitted.
    void flushOut();
    // A send made ahead of its time, until that time: how the player stood before it.
    struct Ahead {
        Monotonic due;
        std::map<int, QByteArray> looks;
        std::size_t frameIndex = 0;
        // Before a loop's next pass made ahead: the position then and the clock's reading.
        std::optional<std::pair<std::int64_t, std::int64_t>> anchor; // (position ms, clock us)
    };
    // Forgets the sends whose time has come by `now`.
    void settleAhead(Monotonic now);
    // Time stops or jumps: what was made ahead and has not come due is taken back from the
    // output (onCancelAhead), and the looks, the frame index and the anchor go back to where
    // they stood before the first of it. True when anything was taken back.
    bool takeBackAhead();
    // startIn: the first look is due that much later (a loop's next pass made ahead).
    void startFromZero(Micros startIn = Micros(0));
    void resume();
    void onComplete();
    void bounceSwap();
    void onStepEnd();
    void jumpStep();
    void restoreForward();
    // Stops and releases the show's channels, leaving the position at `atMs` and frame `index`
    // before anyone hears of the stop.
    void halt(int atMs, std::size_t index);
    void reanchor(double rate);
    Micros delayTo(int targetMs) const;
    // Waits out the rest of the way to targetMs; false when the timer woke far too early and
    // was armed again.
    bool land(int targetMs);
    double exactPositionMs() const;
    void stopTimers();

    void startChaseTimer();
    void stopChaseTimer();
    void setChaseLock(ChaseLockState s);
    void chaseTick();
    void onDropout();
    void coast();
    double wantedRate() const { return _chaseEnabled ? 1.0 : _userRate; }

    std::optional<ShowPlaybackBuffer> _buffer;
    std::vector<std::int64_t> _frameStartMs;
    std::map<int, QByteArray> _looks;
    ShowPlaybackStatus _status = ShowPlaybackStatus::idle;
    bool _running = false;
    std::size_t _frameIndex = 0;
    int _pausedAtMs = 0;
    bool _reprimeNeeded = false;
    Timer _frameTimer;
    double _rate = 1.0;
    std::int64_t _anchorClockUs = 0;
    std::int64_t _anchorPositionMs = 0;
    double _userRate = 1.0;
    double _rateTrim = 0.0;
    ChannelLevels _overrides;
    ChannelFactors _inhibits;
    QByteArray _composeBuffer;
    QByteArray _zeroUniverse;
    std::map<int, QByteArray> _bakedMasks;
    std::map<int, QByteArray> _effectiveMasks;
    std::map<int, QByteArray> _overrideMasks;
    ShowPlayMode _playMode = ShowPlayMode::once;
    int _stepMs = 1000;
    bool _blackedOut = false;
    bool _endBlackoutDue = false;
    bool _endBlackoutHeld = false;
    std::optional<int> _stepTargetMs;
    std::optional<Monotonic> _emitDue; // while a frame made ahead of its time is emitted
    std::vector<Ahead> _ahead;         // in time order
    std::optional<ShowPlaybackBuffer> _forwardBuffer;
    std::optional<ShowPlaybackBuffer> _reverseBuffer;
    bool _playingReverse = false;

    bool _chaseEnabled = false;
    Timer _chaseTimer;
    ChaseLockState _chaseLock = ChaseLockState::off;
    std::int64_t _lastTcPositionMs = -1;
    std::int64_t _lastTcReceivedAtMs = -1;
    int _stallTicks = 0;
    int _lockTicks = 0;
    double _errorEmaMs = 0.0;
    bool _errorEmaPrimed = false;
    int _driftTicks = 0;
    std::int64_t _lastTcChangeAtMs = 0;
};

} // namespace kl
