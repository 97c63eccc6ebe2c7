/*
 * Plays a baked show buffer against a clock: the position is an anchor plus elapsed time times a
 * rate, and one timer at a time waits for the next frame, the end of the show or the end of a
 * step. When it fires, the frame diffs are applied to the per-universe looks, overrides and
 * inhibits are laid over a copy, and the result leaves through onFrame and onFlush. With a lead
 * set, frames are sent before they are due and a record of the state before them is kept, so a
 * pause, seek or override change can take them back. The timecode chase runs on a second timer and
 * steers the same rate and anchor. A buffer has to be loaded before the transport calls do
 * anything.
 */
#include "Controllers/ShowPlayback/show_player_service.h"

#include "Controllers/Helpers/logs.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace kl {
namespace {

const QString kLogger = QStringLiteral("ShowPlayerService");
const QByteArray& zeroMask() {
    static const QByteArray z(ShowPlayerService::kChannels, '\0');
    return z;
}
constexpr std::int64_t kTcAgeLimitMs = 2000;
// The three tick limits are compared with `>` after counting up, so a limit of 3 acts on the
// fourth tick in a row, not the third.
constexpr int kStallLimit = 3;
constexpr std::int64_t kResyncThresholdMs = 2000;
constexpr int kResyncTicks = 3;
constexpr double kSmoothing = 0.06;
constexpr int kLockTicks = 3;
constexpr double kMaxTrim = 0.02;

std::int64_t roundHalfAway(double v) {
    return static_cast<std::int64_t>(std::llround(v));
}

// Appends only what is not there yet, which keeps the order of first mention and lets a universe
// named by several sources be sent once.
void add(std::vector<int>& list, int u) {
    if (std::find(list.begin(), list.end(), u) == list.end()) list.push_back(u);
}

} // namespace

// The names are picked by the enum's numeric value, so this list has to keep the order of the
// enumerators. The same holds for the chase states below.
QString nameOf(ShowPlaybackStatus s) {
    static const char* names[] = {"idle", "ready", "playing", "paused", "stopped", "completed"};
    return QStringLiteral("ShowPlaybackStatus.") + names[int(s)];
}

QString nameOf(ChaseLockState s) {
    static const char* names[] = {"off", "acquiring", "locked", "holding", "freewheel"};
    return QStringLiteral("ChaseLockState.") + names[int(s)];
}

ShowPlayerService::ShowPlayerService()
    : nowUs([] {
          return std::chrono::duration_cast<Micros>(clock().now().time_since_epoch()).count();
      }),
      _zeroUniverse(kChannels, '\0') {
    // On real time the last part of a ms is waited out precisely (see landingWait).
    if (dynamic_cast<SystemClock*>(&clock()))
        landingWait = [](Micros d) { std::this_thread::sleep_for(d); };
}

ShowPlayerService::~ShowPlayerService() {
    // Whoever listened to the player's state may be gone already; the channels are still
    // given back through onFrame.
    onStatus = nullptr;
    onChaseLock = nullptr;
    dispose();
}

const std::vector<int>& ShowPlayerService::universes() const {
    static const std::vector<int> none;
    return _buffer ? _buffer->universes : none;
}

std::optional<QByteArray> ShowPlayerService::look(int universe) const {
    auto it = _looks.find(universe);
    if (it == _looks.end()) return std::nullopt;
    // Copies the bytes instead of sharing them, so a result the caller keeps holds no reference to
    // the live look.
    return QByteArray(it->second.constData(), it->second.size());
}

// ---- Output side ----------------------------------------------------------------------------

void ShowPlayerService::loadBuffer(const ShowPlaybackBuffer& buffer) {
    // The forward buffer is kept apart from the playing one because a bounce replaces _buffer with
    // its reversal. The old reversal is dropped here; otherwise the next bounce would play the
    // previous show backwards.
    _forwardBuffer = buffer;
    _reverseBuffer.reset();
    _playingReverse = false;
    _stepTargetMs.reset();
    installBuffer(buffer);
}

void ShowPlayerService::installBuffer(const ShowPlaybackBuffer& buffer) {
    // A buffer loaded from the end's status callback without holding the blackout: the old
    // show goes dark first, as it would have without the callback.
    if (std::exchange(_endBlackoutDue, false) && !_endBlackoutHeld) endBlackout();
    // What the last show made ahead does not come.
    takeBackAhead();
    stopTimers();
    _running = false;
    // The looks of the last show are left in _looks on purpose: resetBaked reads them at the next
    // start to find the universes that only the old show used and that must be released.
    _buffer = buffer;
    _frameIndex = 0;
    _pausedAtMs = 0;
    _reprimeNeeded = false;
    _blackedOut = false;
    computeSchedule();
    // A channel belongs to the show when its initial look or some diff gives it a level above 0.
    // Diffs count channels from 1 and masks from 0, so a diff of 200 on channel 5 sets m[4]. A
    // channel that is only ever set to 0 stays unmasked, and a universe with no lit channel still
    // gets an all-zero mask.
    _bakedMasks.clear();
    auto maskOf = [&](int u) -> QByteArray& {
        auto it = _bakedMasks.find(u);
        if (it == _bakedMasks.end()) it = _bakedMasks.emplace(u, zeroMask()).first;
        return it->second;
    };
    for (int u : _buffer->universes)
        maskOf(u);
    for (const auto& [u, snap] : _buffer->initial) {
        QByteArray& m = maskOf(u);
        const int n = std::min<int>(kChannels, int(snap.size()));
        for (int i = 0; i < n; ++i)
            if (snap[i] != '\0') m[i] = 1;
    }
    for (const auto& f : _buffer->frames)
        for (const auto& d : f.diffs)
            if (d.value >= 1 && d.channel >= 1 && d.channel <= kChannels)
                maskOf(d.universe)[d.channel - 1] = 1;
    rebuildEffectiveMasks();
    setStatus(ShowPlaybackStatus::ready);
}

// Start times run parallel to _buffer->frames, so this must be run again whenever _buffer is
// replaced. With a lead-in of 100 and lengths 40, 0 and 25 the starts are 100, 140 and 140: a
// frame of length 0 shares its start with the next one.
void ShowPlayerService::computeSchedule() {
    _frameStartMs.clear();
    if (!_buffer) return;
    _frameStartMs.reserve(_buffer->frames.size());
    std::int64_t t = _buffer->leadInMs;
    for (const auto& f : _buffer->frames) {
        _frameStartMs.push_back(t);
        t += f.durationMs;
    }
}

// Puts the cursor and the looks back to the show's first look and returns the universes that had a
// look before, so the caller can release those the new show does not cover.
std::vector<int> ShowPlayerService::resetBaked() {
    _frameIndex = 0;
    _reprimeNeeded = false;
    _blackedOut = false;
    reprimeCount = 0;
    std::vector<int> noted;
    for (const auto& [u, l] : _looks)
        noted.push_back(u);
    _looks.clear();
    if (!_buffer) return noted;
    for (int u : _buffer->universes)
        _looks[u] = _zeroUniverse;
    for (const auto& [u, snap] : _buffer->initial) {
        auto& l = _looks[u];
        // The initial look may name a universe missing from the universe list; operator[] then
        // gives an empty array, which needs its full size before the copy. A short snapshot leaves
        // the remaining channels at 0, a long one is cut.
        if (l.size() != kChannels) l = _zeroUniverse;
        const int n = std::min<int>(kChannels, int(snap.size()));
        std::copy_n(snap.constData(), n, l.data());
    }
    return noted;
}

// Moves the cursor forward only. With starts 100, 140 and 140, position 139 applies the first
// frame and 140 the other two. Going back needs the looks rebuilt from the initial state, as
// seekTo does, because a diff does not hold the value it replaced. The result lists universes a
// diff touched, even if the level stayed the same.
std::vector<int> ShowPlayerService::applyFramesThrough(int position) {
    std::vector<int> changed;
    if (!_buffer) return changed;
    while (_frameIndex < _buffer->frames.size() && position >= _frameStartMs[_frameIndex]) {
        for (const auto& d : _buffer->frames[_frameIndex].diffs) {
            auto& l = _looks[d.universe];
            if (l.size() != kChannels) l = _zeroUniverse;
            if (d.channel >= 1 && d.channel <= kChannels) {
                l[d.channel - 1] = static_cast<char>(d.value);
                add(changed, d.universe);
            }
        }
        ++_frameIndex;
    }
    return changed;
}

// Keeps two sets of masks: the overrides alone, used while the show is not on the output, and the
// overrides joined with the baked channels, used while it is. An override at level 0 still claims
// its channel, so it can hold a lit channel dark. Inhibits claim nothing; they only scale.
void ShowPlayerService::rebuildEffectiveMasks() {
    _overrideMasks.clear();
    _effectiveMasks = _bakedMasks;
    for (const auto& [u, channels] : _overrides) {
        if (channels.empty()) continue;
        QByteArray m = zeroMask();
        for (const auto& [ch, level] : channels)
            if (ch >= 1 && ch <= kChannels) m[ch - 1] = 1;
        _overrideMasks[u] = m;
        auto it = _effectiveMasks.find(u);
        if (it == _effectiveMasks.end()) {
            _effectiveMasks[u] = m;
        } else {
            for (int i = 0; i < kChannels; ++i)
                if (m[i]) it->second[i] = 1;
        }
    }
}

void ShowPlayerService::setOverrideChannels(const ChannelLevels& overrides,
                                            const ChannelFactors& inhibits) {
    // The frames made ahead were made with the old overrides: they go back, the new overrides
    // meet the look as it stands now, and the frames are made again below.
    const bool remake = _running && takeBackAhead();
    // Collects the universes of the old and the new settings. Without the old ones, a universe
    // whose override was just lifted would keep showing it until its next frame.
    std::vector<int> affected;
    for (const auto& [u, c] : _overrides)
        add(affected, u);
    for (const auto& [u, c] : overrides)
        add(affected, u);
    for (const auto& [u, c] : _inhibits)
        add(affected, u);
    for (const auto& [u, c] : inhibits)
        add(affected, u);
    _overrides = overrides;
    _inhibits = inhibits;
    rebuildEffectiveMasks();
    emitUniverses(affected);
    if (remake) armNext();
}

void ShowPlayerService::emitUniverses(const std::vector<int>& list) {
    if (!onFrame) return;
    if (_emitDue && onAhead) onAhead(*_emitDue);
    // Decides whether the show's channels are claimed: while running, while paused, and after an
    // end that kept its last look. In the other states only overridden channels carry a mask, so a
    // start must set _running, and a jump its status, before sending.
    const bool active = _running || _status == ShowPlaybackStatus::paused ||
                        (_status == ShowPlaybackStatus::completed && !_blackedOut);
    const auto& masks = active ? _effectiveMasks : _overrideMasks;
    for (int u : list) {
        auto lookIt = _looks.find(u);
        const QByteArray* lookData = lookIt == _looks.end() ? nullptr : &lookIt->second;
        auto mIt = masks.find(u);
        const QByteArray& mask = mIt == masks.end() ? zeroMask() : mIt->second;
        auto oIt = _overrides.find(u);
        auto iIt = _inhibits.find(u);
        const bool hasO = oIt != _overrides.end() && !oIt->second.empty();
        const bool hasI = iIt != _inhibits.end() && !iIt->second.empty();
        if (hasO || hasI) {
            // Overrides and inhibits go onto a copy and stay out of _looks, so lifting them brings
            // back the show's own level without replaying any frames.
            _composeBuffer = lookData ? *lookData : _zeroUniverse;
            _composeBuffer.detach();
            if (hasO)
                for (const auto& [ch, level] : oIt->second)
                    if (ch >= 1 && ch <= kChannels)
                        _composeBuffer[ch - 1] = static_cast<char>(std::clamp(level, 0, 255));
            // Inhibits come after overrides and so dim them too: an override of 200 with a factor
            // of 0.5 leaves as 100, and 255 gives 127.5, rounded to 128.
            if (hasI)
                for (const auto& [ch, factor] : iIt->second)
                    if (ch >= 1 && ch <= kChannels) {
                        // Read as unsigned first; where char is signed, a level above 127 would
                        // otherwise turn negative and be clamped to 0.
                        const int v = static_cast<std::uint8_t>(_composeBuffer[ch - 1]);
                        _composeBuffer[ch - 1] = static_cast<char>(std::clamp<std::int64_t>(
                            roundHalfAway(v * std::clamp(factor, 0.0, 1.0)), 0, 255));
                    }
            onFrame(u, _composeBuffer, mask);
        } else {
            onFrame(u, lookData ? *lookData : _zeroUniverse, mask);
        }
    }
    flushOut();
}

void ShowPlayerService::flushOut() {
    if (onFlush) onFlush();
}

// Forgets the records whose due time has come: those frames are out and can no longer be taken
// back. Relies on _ahead being in order of due time.
void ShowPlayerService::settleAhead(Monotonic now) {
    const auto gone =
        std::find_if(_ahead.begin(), _ahead.end(), [now](const Ahead& a) { return a.due > now; });
    _ahead.erase(_ahead.begin(), gone);
}

// Undoes what was sent ahead and is not yet due. The oldest pending record holds the look and
// cursor from before its frame, which is the state on the output now, so restoring that one undoes
// the later ones as well. With frames due at 100 and 140 and the time at 120, the first is settled
// and the state before the second returns. True means the caller has to arm the timer again if the
// show goes on.
bool ShowPlayerService::takeBackAhead() {
    const Monotonic now = clock().monotonic();
    settleAhead(now);
    if (_ahead.empty()) return false;
    Ahead& first = _ahead.front();
    _looks = std::move(first.looks);
    _frameIndex = first.frameIndex;
    // Back to the pass that was playing when a loop's next one was made ahead.
    for (const auto& a : _ahead)
        if (a.anchor) {
            _anchorPositionMs = a.anchor->first;
            _anchorClockUs = a.anchor->second;
            break;
        }
    _ahead.clear();
    // Passes the same instant that settled the records, so both sides draw the line between sent
    // and cancelled at one point.
    if (onCancelAhead) onCancelAhead(now);
    return true;
}

void ShowPlayerService::internalBlackout() {
    if (!_buffer) return;
    for (int u : _buffer->universes) {
        _looks[u] = _zeroUniverse;
        if (onFrame) onFrame(u, _looks[u], zeroMask());
    }
    if (onFlush) onFlush();
}

std::vector<int> ShowPlayerService::overrideUniverses() const {
    std::vector<int> out;
    for (const auto& [u, c] : _overrides)
        add(out, u);
    for (const auto& [u, c] : _inhibits)
        add(out, u);
    return out;
}

std::vector<int> ShowPlayerService::bufferAndOverrideUniverses() const {
    std::vector<int> out = universes();
    for (int u : overrideUniverses())
        add(out, u);
    return out;
}

// Gives back universes in `noted` that are not in `kept`, with a zero look and a zero mask. It
// does not flush; the caller sends these together with its own frames.
void ShowPlayerService::releaseStale(const std::vector<int>& noted, const std::vector<int>& kept) {
    if (!onFrame) return;
    for (int u : noted)
        if (std::find(kept.begin(), kept.end(), u) == kept.end())
            onFrame(u, _zeroUniverse, zeroMask());
}

void ShowPlayerService::reEmitAll() {
    _reprimeNeeded = false;
    // Sent whole as it stands now; what was made ahead is made again after it.
    const bool remake = _running && takeBackAhead();
    if (_buffer) emitUniverses(_buffer->universes);
    if (remake) armNext();
}

// Several requests before the next send count as one, since a single full send answers them all.
void ShowPlayerService::markReprimeNeeded() {
    if (!_reprimeNeeded) ++reprimeCount;
    _reprimeNeeded = true;
}

// ---- Transport ------------------------------------------------------------------------------

void ShowPlayerService::setStatus(ShowPlaybackStatus s) {
    if (s == _status) return;
    // Stored before the callback, because a listener may call straight back into the player and
    // must then meet the new status.
    _status = s;
    Logs::verbose.print("status -> " + nameOf(s), {.name = kLogger});
    if (onStatus) onStatus(s);
}

double ShowPlayerService::exactPositionMs() const {
    if (!_running) return _pausedAtMs;
    // With an anchor of 1000 ms, 500,000 µs elapsed and a rate of 2, the position is 2000. A rate
    // of 0 freezes it at the anchor.
    const double pos =
        double(_anchorPositionMs) + double(nowUs() - _anchorClockUs) / 1000.0 * _rate;
    // A loop's next pass made ahead starts a little after now: until then the position is
    // short of 0 (positionMs() shows 0), so its frames are timed from that start.
    const double from = -double(lead.count()) / 1000.0 * std::max(_rate, 1.0);
    return std::clamp(pos, std::min(0.0, from), double(totalMs()));
}

int ShowPlayerService::positionMs() const {
    if (!_running) return _pausedAtMs;
    return int(std::clamp<std::int64_t>(roundHalfAway(exactPositionMs()), 0, totalMs()));
}

// Fixes the position reached so far before the rate changes; otherwise the time since the old
// anchor would be recounted at the new rate, and 10 s played at 1.0 would jump to 20 s on
// switching to 2.0. The order matters: positionMs() still needs the old clock anchor and the old
// rate.
void ShowPlayerService::reanchor(double rate) {
    _anchorPositionMs = positionMs();
    _anchorClockUs = nowUs();
    _rate = rate;
}

// Divides by the rate, so callers make sure it is above 0. From 100.4 to 140 at rate 2 there are
// 19.8 ms left: 19 when land() waits out the rest, 20 otherwise.
Micros ShowPlayerService::delayTo(int targetMs) const {
    // Rounded up: the timer never fires before the target is due.
    const double pos = exactPositionMs();
    if (targetMs <= pos) return Micros(0);
    const double ms = (targetMs - pos) / _rate;
    // Whole ms, as timers count them. Rounded down when the rest is waited out on landing
    // (the timer's own rounding would add up to a ms more); otherwise rounded up, which keeps
    // the wake-up at or after the target.
    if (landingWait) return Millis(std::int64_t(std::floor(ms)));
    // The small subtraction keeps floating-point noise, such as 20.0000000001, from costing a
    // whole extra ms.
    return Millis(std::int64_t(std::ceil(ms - 1e-9)));
}

// Waits out the fraction that delayTo rounded off, blocking the timer's thread for at most
// kLandingMax. False means the timer was armed again and the caller must do nothing more.
bool ShowPlayerService::land(int targetMs) {
    if (!landingWait || !_running || !(_rate > 0)) return true;
    const double us = (targetMs - exactPositionMs()) / _rate * 1000.0;
    if (us <= 0) return true;
    if (us > double(kLandingMax.count())) {
        armNext(); // woken far too early: wait again
        return false;
    }
    landingWait(Micros(std::int64_t(std::ceil(us))));
    return true;
}

void ShowPlayerService::stopTimers() {
    _frameTimer.cancel();
    stopChaseTimer();
}

// Replaces the frame timer with one for the nearest event: the next frame, else the end of the
// show, unless a step ends earlier. At rate 0 or when not running it returns without touching an
// existing timer, so callers that freeze the show cancel it themselves.
void ShowPlayerService::armNext() {
    if (!_running || !(_rate > 0)) return;
    _frameTimer.cancel();
    const bool frameDue = _buffer && _frameIndex < _buffer->frames.size();
    const int next = frameDue ? int(_frameStartMs[_frameIndex]) : totalMs();
    const bool loopsOn = !frameDue && _playMode == ShowPlayMode::loop && totalMs() > 0;
    // Only frames and the turn of a loop are made ahead. A plain end, a bounce and anything under
    // a step target wait for their real time.
    if (leading() && !_stepTargetMs && (frameDue || loopsOn)) {
        // Made ahead: the timer fires `lead` before the frame's time; the worker keeps the time.
        const Micros wait = std::max(Micros(0), delayTo(next) - lead);
        _frameTimer = clock().singleShot(wait, [this, frameDue, next] {
            if (frameDue)
                onLeadTick(next);
            else
                onLeadLoop();
        });
        return;
    }
    // On a tie the frame goes first: with a step target of 140 and a frame at 140, the frame is
    // sent and the next arming ends the step. A target equal to the total length therefore
    // completes the show instead of pausing it.
    if (!_stepTargetMs || *_stepTargetMs >= next) {
        _frameTimer = clock().singleShot(delayTo(next), [this, frameDue, next] {
            if (!land(next)) return;
            if (frameDue)
                onTick();
            else
                onComplete();
        });
    } else {
        const int target = *_stepTargetMs;
        _frameTimer = clock().singleShot(delayTo(target), [this, target] {
            if (land(target)) onStepEnd();
        });
    }
}

void ShowPlayerService::onTick() {
    if (!_running) return;
    const bool reprime = _reprimeNeeded;
    _reprimeNeeded = false;
    // Whole ms that have passed: a frame never leaves before its time.
    const auto changed = applyFramesThrough(int(std::floor(exactPositionMs())));
    if (reprime)
        emitUniverses(_buffer->universes);
    else if (!changed.empty())
        emitUniverses(changed);
    armNext();
}

// The time from now until the show reaches `targetMs`, on the clock's monotonic time.
namespace {
Monotonic dueAt(double fromMs, int targetMs, double rate) {
    // A target already passed is due now. From 100 to 140 at rate 2 gives 20,000 µs.
    const double us = std::max(0.0, (targetMs - fromMs) / rate * 1000.0);
    return clock().monotonic() + Micros(std::int64_t(std::ceil(us)));
}
} // namespace

void ShowPlayerService::onLeadTick(int targetMs) {
    if (!_running) return;
    const bool reprime = _reprimeNeeded;
    _reprimeNeeded = false;
    // While _emitDue is set, emitUniverses announces this time through onAhead before its frames.
    // It is reset at the end so that a later send, such as an override change, goes out for now.
    _emitDue = dueAt(exactPositionMs(), targetMs, _rate);
    settleAhead(clock().monotonic());
    // Taken before the frames are applied, as it is what takeBackAhead returns to. It is kept only
    // if something is sent. Copying the looks is cheap because QByteArray shares its bytes until
    // one is written.
    Ahead before{*_emitDue, _looks, _frameIndex, std::nullopt};
    const auto changed = applyFramesThrough(targetMs);
    if (reprime || !changed.empty()) _ahead.push_back(std::move(before));
    if (reprime)
        emitUniverses(_buffer->universes);
    else if (!changed.empty())
        emitUniverses(changed);
    _emitDue.reset();
    armNext();
}

void ShowPlayerService::onLeadLoop() {
    if (!_running) return;
    const double from = exactPositionMs();
    _emitDue = dueAt(from, totalMs(), _rate);
    settleAhead(clock().monotonic());
    // Also carries the running pass's position and clock, because startFromZero below moves the
    // anchor to the next pass. Without it, a pause before the turn would show a position in a pass
    // that has not begun.
    _ahead.push_back(Ahead{*_emitDue, _looks, _frameIndex,
                           std::pair<std::int64_t, std::int64_t>{positionMs(), nowUs()}});
    if (_reprimeNeeded) {
        _reprimeNeeded = false;
        emitUniverses(_buffer->universes);
    }
    if (const auto changed = applyFramesThrough(totalMs()); !changed.empty())
        emitUniverses(changed);
    const Micros startIn(
        std::int64_t(std::ceil(std::max(0.0, (totalMs() - from) / _rate * 1000.0))));
    // Runs while _emitDue is still set, so the first look of the next pass is due at the very end
    // of this one. At 9980 of 10000 ms and rate 1, the new anchor lies 20 ms ahead and the
    // position counts up from -20.
    startFromZero(startIn);
    _emitDue.reset();
}

void ShowPlayerService::startFromZero(Micros startIn) {
    if (!_buffer) return;
    // Started now: nothing made ahead before comes (a loop's next pass made ahead keeps what
    // was made for it).
    if (startIn == Micros(0)) takeBackAhead();
    _frameTimer.cancel();
    // A held end blackout travels with this first look: the universes only the last show lit
    // are released below, the others take the new look, in one send.
    _endBlackoutDue = false;
    _endBlackoutHeld = false;
    const auto noted = resetBaked();
    _rateTrim = 0;
    _rate = wantedRate();
    _anchorPositionMs = 0;
    _anchorClockUs = nowUs() + startIn.count();
    _running = true;
    if (_playMode == ShowPlayMode::step) {
        if (!_stepTargetMs) _stepTargetMs = std::min(_stepMs, totalMs());
    } else {
        _stepTargetMs.reset();
    }
    // Frames that start at 0 belong to the first look.
    applyFramesThrough(0);
    const auto all = bufferAndOverrideUniverses();
    if (onFrame) {
        // One flush for the start: the show's universes and the release of those only the last
        // show used.
        auto flush = std::move(onFlush);
        emitUniverses(all);
        releaseStale(noted, all);
        onFlush = std::move(flush);
        flushOut();
    }
    setStatus(ShowPlaybackStatus::playing);
    armNext();
    // Starting the chase timer also clears its counters and lock, so a loop or bounce acquires the
    // timecode anew on each pass.
    if (_chaseEnabled) startChaseTimer();
}

void ShowPlayerService::resume() {
    if (!_buffer) return;
    _frameTimer.cancel();
    _rateTrim = 0;
    _rate = wantedRate();
    _anchorPositionMs = _pausedAtMs;
    _anchorClockUs = nowUs();
    _running = true;
    emitUniverses(_buffer->universes);
    setStatus(ShowPlaybackStatus::playing);
    armNext();
    if (_chaseEnabled) startChaseTimer();
}

void ShowPlayerService::play() {
    if (!_buffer) return;
    if (_playMode == ShowPlayMode::step) {
        step();
        return;
    }
    // Only a pause is resumed. After blackout() the position stays on show, but the status is
    // stopped and play starts from 0.
    if (_status == ShowPlaybackStatus::playing) return;
    _stepTargetMs.reset();
    if (_status == ShowPlaybackStatus::paused)
        resume();
    else
        startFromZero();
}

void ShowPlayerService::pause() {
    if (!_running) return;
    // The output keeps the look of the position the pause shows: what was made for later
    // does not come.
    takeBackAhead();
    // Read after takeBackAhead, which may restore the anchor of the earlier pass, and before
    // _running is cleared, since positionMs() then returns the stored value.
    _pausedAtMs = positionMs();
    stopTimers();
    _running = false;
    setStatus(ShowPlaybackStatus::paused);
}

void ShowPlayerService::stop() {
    halt(0, 0);
}

void ShowPlayerService::halt(int atMs, std::size_t index) {
    takeBackAhead();
    // A held end blackout goes with the stop's: universes of the last show that the loaded
    // one does not use go dark too, in the same send.
    _endBlackoutDue = false;
    if (std::exchange(_endBlackoutHeld, false) && onFrame && _buffer)
        for (auto& [u, look] : _looks)
            if (std::find(_buffer->universes.begin(), _buffer->universes.end(), u) ==
                _buffer->universes.end()) {
                look = _zeroUniverse;
                onFrame(u, look, zeroMask());
            }
    stopTimers();
    _running = false;
    // A stop or blackout also drops the overrides and inhibits, so nothing stays lit by them and
    // the caller must set them again for the next start.
    _overrides.clear();
    _inhibits.clear();
    rebuildEffectiveMasks();
    _stepTargetMs.reset();
    restoreForward();
    // Set before the status goes out: a listener reads the position it then shows.
    _frameIndex = index;
    _pausedAtMs = atMs;
    internalBlackout();
    setStatus(ShowPlaybackStatus::stopped);
}

void ShowPlayerService::blackout() {
    // Where the show stands now, not where the frames made ahead would have taken it.
    takeBackAhead();
    halt(positionMs(), _frameIndex);
}

void ShowPlayerService::restoreForward() {
    if (_playingReverse && _forwardBuffer) {
        _playingReverse = false;
        _buffer = _forwardBuffer;
        computeSchedule();
    }
}

void ShowPlayerService::dispose() {
    takeBackAhead();
    stopTimers();
    _running = false;
}

void ShowPlayerService::setUserRate(double rate) {
    rate = std::clamp(rate, 0.25, 4.0);
    if (rate == _userRate) return;
    _userRate = rate;
    // With the chase on, the value is only stored, because the chase sets the rate itself.
    if (_running && !_chaseEnabled) {
        // The frames made ahead were timed at the old speed: they are made again.
        takeBackAhead();
        reanchor(rate);
        armNext();
    }
}

void ShowPlayerService::setStepMs(int ms) {
    if (ms > 0) _stepMs = ms;
}

void ShowPlayerService::setPlayMode(ShowPlayMode mode) {
    _playMode = mode;
    if (mode != ShowPlayMode::step) _stepTargetMs.reset();
}

void ShowPlayerService::onComplete() {
    if (!_running) return;
    if (_reprimeNeeded) {
        _reprimeNeeded = false;
        emitUniverses(_buffer->universes);
    }
    // Frames of length 0 at the very end still belong to the show.
    if (const auto changed = applyFramesThrough(totalMs()); !changed.empty())
        emitUniverses(changed);
    // The length check keeps a show of 0 ms from restarting itself without end.
    if (_playMode == ShowPlayMode::loop && totalMs() > 0) {
        startFromZero();
        return;
    }
    if (_playMode == ShowPlayMode::bounce && totalMs() > 0) {
        bounceSwap();
        return;
    }
    _running = false;
    stopTimers();
    _pausedAtMs = totalMs();
    _stepTargetMs.reset();
    if (!endHold) {
        // Whoever hears of the end may hold the blackout back for the show it plays next, or
        // have started one already; otherwise it goes out now.
        _endBlackoutDue = true;
        setStatus(ShowPlaybackStatus::completed);
        // Already cleared when the callback loaded or started another show: installBuffer has then
        // sent the blackout, or startFromZero has replaced it with the new look, so it does not go
        // out a second time.
        if (std::exchange(_endBlackoutDue, false) && !_endBlackoutHeld) endBlackout();
        return;
    }
    setStatus(ShowPlaybackStatus::completed);
}

void ShowPlayerService::endBlackout() {
    // The blackout and the overrides that stay leave in one send, so an overridden channel of
    // the show's universes never goes out at 0. Every universe the show lit goes dark, even
    // when another buffer was loaded while the blackout was held.
    auto flush = std::move(onFlush);
    onFlush = nullptr;
    for (auto& [u, look] : _looks) {
        look = _zeroUniverse;
        if (onFrame) onFrame(u, look, zeroMask());
    }
    // Set before the overrides are sent, so emitUniverses uses the override masks and no longer
    // claims the show's own channels.
    _blackedOut = true;
    if (!_overrides.empty()) emitUniverses(overrideUniverses());
    onFlush = std::move(flush);
    if (onFlush) onFlush();
}

// Has an effect only from within the status callback of the show's end, the one time the blackout
// is due. The hold then lasts until the next start, a stop or releaseHeldBlackout().
void ShowPlayerService::holdEndBlackout() {
    if (_endBlackoutDue) _endBlackoutHeld = true;
}

void ShowPlayerService::releaseHeldBlackout() {
    if (std::exchange(_endBlackoutHeld, false)) endBlackout();
}

void ShowPlayerService::bounceSwap() {
    const ShowPlaybackBuffer& forward = _forwardBuffer ? *_forwardBuffer : *_buffer;
    if (_playingReverse) {
        _playingReverse = false;
        _buffer = forward;
    } else {
        // Reversed once and reused for later bounces until loadBuffer drops it.
        if (!_reverseBuffer) _reverseBuffer = reverseShowBuffer(forward);
        _playingReverse = true;
        _buffer = *_reverseBuffer;
    }
    computeSchedule();
    startFromZero();
}

void ShowPlayerService::onStepEnd() {
    if (!_running) return;
    stopTimers();
    const int at = _stepTargetMs ? *_stepTargetMs : positionMs();
    _running = false;
    // Takes the target rather than the clock's position, so steps of 500 land on 500, 1000 and
    // 1500 without adding up timer delays. The current position is used if the target was dropped
    // in the meantime.
    _pausedAtMs = at;
    setStatus(ShowPlaybackStatus::paused);
}

void ShowPlayerService::step() {
    if (!_buffer || _stepMs <= 0) return;
    if (stepJump) {
        jumpStep();
        return;
    }
    switch (_status) {
    case ShowPlaybackStatus::completed:
        return;
    case ShowPlaybackStatus::paused:
        _stepTargetMs = std::min(_pausedAtMs + _stepMs, totalMs());
        resume();
        return;
    case ShowPlaybackStatus::playing:
        // The step ends where it ends: no frame made ahead past it comes.
        takeBackAhead();
        // A step asked for during a step extends it: at 200 ms with a target of 500 and steps of
        // 500, the new target is 1000. Without a target it counts from the position, giving 700.
        _stepTargetMs =
            std::min((_stepTargetMs ? *_stepTargetMs : positionMs()) + _stepMs, totalMs());
        armNext();
        return;
    default:
        _stepTargetMs = std::min(_stepMs, totalMs());
        startFromZero();
        return;
    }
}

// Goes to the step's end at once, without playing the time between. The frames passed over are
// applied to the looks together, and only the final look is sent. From a state other than playing
// or paused it begins at the first look.
void ShowPlayerService::jumpStep() {
    if (_status != ShowPlaybackStatus::completed) takeBackAhead();
    std::vector<int> noted;
    int base = 0;
    switch (_status) {
    case ShowPlaybackStatus::completed:
        return;
    case ShowPlaybackStatus::paused:
        base = _pausedAtMs;
        break;
    case ShowPlaybackStatus::playing:
        base = positionMs();
        break;
    default:
        noted = resetBaked();
        break;
    }
    stopTimers();
    _running = false;
    _stepTargetMs.reset();
    _reprimeNeeded = false;
    const int target = std::min(base + _stepMs, totalMs());
    _pausedAtMs = target;
    applyFramesThrough(target);
    auto flush = std::move(onFlush);
    if (target < totalMs()) {
        // The status changes before the look is sent because _running is false by now, and only
        // the paused status makes emitUniverses claim the show's channels.
        setStatus(ShowPlaybackStatus::paused);
    } else {
        _frameIndex = _buffer->frames.size();
        if (!endHold) {
            internalBlackout();
            _blackedOut = true;
        }
        setStatus(ShowPlaybackStatus::completed);
    }
    const auto all = bufferAndOverrideUniverses();
    emitUniverses(_blackedOut ? overrideUniverses() : all);
    releaseStale(noted, all);
    onFlush = std::move(flush);
    if (onFlush) onFlush();
}

void ShowPlayerService::seekTo(int target) {
    if (!_buffer) return;
    takeBackAhead();
    target = std::clamp(target, 0, totalMs());
    // Rebuilt from the initial look in both directions: a seek from 5000 back to 1200 starts over
    // and applies the frames that start at 1200 or earlier.
    _looks.clear();
    for (int u : _buffer->universes)
        _looks[u] = _zeroUniverse;
    for (const auto& [u, snap] : _buffer->initial) {
        auto& l = _looks[u];
        if (l.size() != kChannels) l = _zeroUniverse;
        std::copy_n(snap.constData(), std::min<int>(kChannels, int(snap.size())), l.data());
    }
    _frameIndex = 0;
    applyFramesThrough(target);
    _anchorPositionMs = target;
    _anchorClockUs = nowUs();
    _reprimeNeeded = false;
    emitUniverses(_buffer->universes);
    // Cancelled here as well, since armNext leaves the old timer in place when the rate is 0.
    _frameTimer.cancel();
    armNext();
}

// ---- Timecode chase -------------------------------------------------------------------------

void ShowPlayerService::setChase(bool enabled, int offset) {
    _chaseEnabled = enabled;
    offsetMs = offset;
    if (enabled && _running) {
        startChaseTimer();
    } else {
        stopChaseTimer();
        if (_running) coast();
    }
}

int ShowPlayerService::chaseErrorMs() const {
    return int(roundHalfAway(_errorEmaMs));
}

void ShowPlayerService::startChaseTimer() {
    stopChaseTimer();
    // -1 stands for no reading yet; accepted readings have a position above 0, so the first one
    // counts as a change.
    _lastTcPositionMs = _lastTcReceivedAtMs = -1;
    _stallTicks = _lockTicks = 0;
    _errorEmaMs = 0;
    _errorEmaPrimed = false;
    _driftTicks = resyncCount = dropoutCount = maxDriftMs = tcAgeMs = tcUpdateIntervalMs = 0;
    _lastTcChangeAtMs = 0;
    setChaseLock(ChaseLockState::acquiring);
    _chaseTimer = clock().periodic(kChasePeriod, [this] { chaseTick(); });
}

void ShowPlayerService::stopChaseTimer() {
    _chaseTimer.cancel();
    setChaseLock(ChaseLockState::off);
}

void ShowPlayerService::setChaseLock(ChaseLockState s) {
    if (s == _chaseLock) return;
    // Counts entries into a dropout state, not the ticks spent in it: the return above filters out
    // repeats.
    if (s == ChaseLockState::holding || s == ChaseLockState::freewheel) ++dropoutCount;
    _chaseLock = s;
    if (onChaseLock) onChaseLock(s);
}

void ShowPlayerService::coast() {
    _rateTrim = 0;
    const double wanted = wantedRate();
    if (_rate == wanted) return;
    reanchor(wanted);
    armNext();
}

void ShowPlayerService::onDropout() {
    _errorEmaPrimed = false;
    switch (dropoutBehavior) {
    case TimecodeDropoutBehavior::hold:
        setChaseLock(ChaseLockState::holding);
        // Freezes the position while the show stays running, so the chase timer keeps ticking and
        // can set a rate above 0 again. The check keeps later ticks of the same dropout from
        // repeating this.
        if (_rate != 0) {
            takeBackAhead();
            reanchor(0);
            _frameTimer.cancel();
        }
        break;
    case TimecodeDropoutBehavior::freeRun:
        setChaseLock(ChaseLockState::freewheel);
        coast();
        break;
    case TimecodeDropoutBehavior::stop:
        stop();
        break;
    }
}

void ShowPlayerService::chaseTick() {
    if (!_running || !_chaseEnabled) return;
    const auto reading = timecodeSource ? timecodeSource() : std::nullopt;
    // No reading at all is not treated as a dropout: the show goes on at its wanted rate, whatever
    // dropoutBehavior says.
    if (!reading) {
        setChaseLock(ChaseLockState::acquiring);
        coast();
        return;
    }
    const std::int64_t age = nowMs() - reading->receivedAtMs;
    tcAgeMs = int(std::max<std::int64_t>(0, age));
    if (age < 0 || age > kTcAgeLimitMs) {
        _stallTicks = 0;
        _lastTcPositionMs = _lastTcReceivedAtMs = -1;
        onDropout();
        return;
    }
    if (reading->positionMs <= 0) {
        _stallTicks = 0;
        _driftTicks = 0;
        _lastTcPositionMs = _lastTcReceivedAtMs = -1;
        onDropout();
        return;
    }
    const std::int64_t previousReceived = _lastTcReceivedAtMs;
    _lastTcReceivedAtMs = reading->receivedAtMs;
    if (reading->positionMs != _lastTcPositionMs) {
        const std::int64_t now = nowMs();
        if (_lastTcChangeAtMs != 0) tcUpdateIntervalMs = int(now - _lastTcChangeAtMs);
        _lastTcChangeAtMs = now;
        _stallTicks = 0;
        _lastTcPositionMs = reading->positionMs;
        if (!(_rate > 0)) {
            reanchor(1.0);
            armNext();
        }
    } else if (reading->receivedAtMs != previousReceived) {
        if (++_stallTicks > kStallLimit) {
            onDropout();
            return;
        }
    }
    // The reading is carried forward by its age: 5000 ms received 30 ms ago with an offset of 20
    // gives a target of 5050.
    const int target =
        int(std::clamp<std::int64_t>(reading->positionMs + age + offsetMs, 0, totalMs()));
    const int position = positionMs();
    const int error = target - position;
    const int magnitude = std::abs(error);
    maxDriftMs = std::max(maxDriftMs, magnitude);
    if (magnitude <= kResyncThresholdMs) {
        _driftTicks = 0;
    } else if (++_driftTicks > kResyncTicks) {
        _driftTicks = 0;
        ++resyncCount;
        Logs::info.print(QStringLiteral("re-sync #%1: %2ms off — snapping to audio (pos=%3ms -> "
                                        "%4ms)")
                             .arg(resyncCount)
                             .arg(error)
                             .arg(position)
                             .arg(target),
                         {.name = kLogger});
        seekTo(target);
        _errorEmaMs = 0;
        _errorEmaPrimed = false;
        setChaseLock(ChaseLockState::acquiring);
        return;
    }
    // The first error is taken whole so the average need not climb from 0. After that a tick moves
    // it by 6% of the difference: 100 followed by an error of 0 gives 94.
    if (_errorEmaPrimed) {
        _errorEmaMs += (error - _errorEmaMs) * kSmoothing;
    } else {
        _errorEmaMs = error;
        _errorEmaPrimed = true;
    }
    // The window is wider once locked, ±250 ms against ±120 ms, so an average of 200 keeps an
    // existing lock but does not gain one, and the state does not flicker at the edge.
    const double window = _chaseLock == ChaseLockState::locked ? 500.0 : 240.0;
    if (std::abs(_errorEmaMs) > window / 2) {
        _lockTicks = 0;
        setChaseLock(ChaseLockState::acquiring);
    } else if (++_lockTicks > kLockTicks) {
        setChaseLock(ChaseLockState::locked);
    }
    // A positive error means the show is behind and must run faster. An average of 40 ms gives 1%,
    // and from 80 ms on the trim stays at 2%.
    _rateTrim = std::clamp(_errorEmaMs / 4000.0, -kMaxTrim, kMaxTrim);
    reanchor(1.0 + _rateTrim);
    // The pending timer was set for the old rate, so its delay is worked out again.
    armNext();
}

} // namespace kl
