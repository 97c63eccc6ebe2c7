/*
 * Plays a timed animation by turning ticker time into a position from 0 to 1, bending it with a
 * curve and passing frames and DMX values to callbacks. Each start copies the settings into a new
 * shared run, so later changes to the settings affect only the next start. A run chains passes:
 * forward, back when mirrored, and again until the repeat count is met. Starting again, assigning
 * or disposing stops the current run first.
 */
#include "Models/Data/ez_animation.h"

#include "Controllers/Helpers/logs.h"
#include "Models/Data/kl_ticker.h"

#include <QPromise>
#include <cmath>

namespace kl {

int EZAnimationFrameValue::getDMX(int min, int max, double x) {
    // A non-finite position counts as 0 and so gives min.
    if (!std::isfinite(x)) x = 0.0;
    const double span = x * static_cast<double>(max - min);
    // The span is truncated before min is added, so the result leans towards min in either
    // direction: 0 to 255 at 0.5 gives 127, and 200 down to 100 at 0.125 gives 200 - 12 = 188.
    const double v = static_cast<double>(min) + std::trunc(span);
    // Curves may overshoot 0..1, for example 1.2 over 0 to 255 gives 306. Clamping is done on the
    // double, before the narrowing cast.
    if (v < 0.0) return 0;
    if (v > 255.0) return 255;
    return static_cast<int>(v);
}

// One started run: the controller (a value 0..1 driven by ticks, forward or in reverse), the
// curve applied to it, and the loop rules. Shared so that a tick in progress keeps it alive
// when the owner disposes the animation from inside a callback.
struct EZAnimation::Run : std::enable_shared_from_this<EZAnimation::Run> {
    enum class Direction { forward, reverse };

    // Settings captured at start.
    Micros passDuration{0};
    int min = 0;
    int max = 255;
    bool loop = true;
    bool mirror = true;
    // Compared with runCounter, which starts at 1 and counts up, so -1 is not met and the run
    // loops until stopped.
    int repeatCount = -1;
    std::shared_ptr<const Curve> curve;
    ValueCallback onValue;
    FrameCallback onFrame;

    // Controller state.
    double value = 0.0;
    // Position at which the current pass began; tick adds or subtracts the elapsed share from it.
    double passStart = 0.0;
    Direction direction = Direction::forward;
    bool reversing = false;
    int runCounter = 1;
    // Set once by stop and not cleared; a new start uses a new Run.
    bool stopped = false;
    bool running = false;
    std::unique_ptr<Ticker> ticker;
    Timer delay;
    // Finished when the run begins or is stopped, not when the animation ends.
    std::optional<QPromise<void>> started;

    void finishStarted() {
        // Both begin and stop come here, and the reset makes the second call do nothing.
        if (started) {
            started->finish();
            started.reset();
        }
    }

    void begin() {
        if (stopped) return;
        // The run owns the ticker, so a strong pointer in its callback would form a cycle and keep
        // the run alive for good.
        std::weak_ptr<Run> weak = weak_from_this();
        ticker = KLTicker::createTicker([weak](Micros elapsed) {
            if (auto self = weak.lock()) self->tick(elapsed);
        });
        running = true;
        reversing = false;
        runForward();
        finishStarted();
    }

    void runForward() {
        value = 0.0;
        passStart = 0.0;
        direction = Direction::forward;
        ticker->start();
    }

    void runReverse() {
        // In practice this is 1.0, since a reverse pass follows a completed forward one.
        passStart = value;
        direction = Direction::reverse;
        ticker->start();
    }

    void tick(Micros elapsed) {
        if (stopped) return;
        // A callback may dispose the owner and drop its reference to this run; this one keeps the
        // members valid until tick returns.
        auto keepAlive = shared_from_this();
        // Elapsed time is taken as counting from the latest ticker start. With a 2 s pass, 500 ms
        // gives 0.25, hence 0.25 going forward and 0.75 coming back from 1. A zero duration
        // completes the pass in one tick and avoids dividing by zero.
        const double frac =
            passDuration.count() <= 0
                ? 1.0
                : static_cast<double>(elapsed.count()) / static_cast<double>(passDuration.count());
        bool done = false;
        if (direction == Direction::forward) {
            value = passStart + frac;
            if (value >= 1.0) {
                // Pinned so that the last frame lands exactly on the end, however late the tick
                // came.
                value = 1.0;
                done = true;
            }
        } else {
            value = passStart - frac;
            if (value <= 0.0) {
                value = 0.0;
                done = true;
            }
        }
        // Must come before the completion handlers, which may start this same ticker for the next
        // pass.
        if (done) ticker->stop();

        const double curved = curve ? curve->transform(value) : value;
        if (onFrame) {
            EZAnimationFrameValue f{curved, value, reversing, 0};
            f.setDMX(min, max);
            onFrame(f);
            // The callback may have stopped the run; going on would call the second callback or
            // start another pass.
            if (stopped) return;
        }
        if (onValue) {
            onValue(EZAnimationFrameValue::getDMX(min, max, curved));
            if (stopped) return;
        }
        if (!done) return;

        if (direction == Direction::forward)
            onCompleted();
        else
            onDismissed();
    }

    void onCompleted() {
        // Without loop there is a single forward pass, even when mirror is set.
        if (!loop) {
            running = false;
            return;
        }
        // A mirrored round is counted only after its way back. With repeatCount 2 it goes forward,
        // back, forward, back and ends at 0; unmirrored, it goes forward twice and ends at 1.
        if (mirror) {
            reversing = true;
            runReverse();
        } else if (runCounter != repeatCount) {
            ++runCounter;
            reversing = false;
            runForward();
        } else {
            running = false;
        }
    }

    void onDismissed() {
        if (loop && mirror && runCounter != repeatCount) {
            ++runCounter;
            reversing = false;
            runForward();
        } else {
            running = false;
        }
    }

    void stop() {
        // Set first so that a pending delay or tick that still fires returns at once.
        stopped = true;
        running = false;
        delay.cancel();
        if (ticker) ticker->stop();
        // Releases whoever waits on the start future when the run is stopped during its delay.
        finishStarted();
    }
};

// Copies the settings but not the run, so the copy is idle even if the source is playing.
EZAnimation::EZAnimation(const EZAnimation& o)
    : duration(o.duration), startDelay(o.startDelay), min(o.min), max(o.max),
      startValue(o.startValue), curve(o.curve), loop(o.loop), repeatCount(o.repeatCount),
      inverse(o.inverse), mirror(o.mirror), halfDuration(o.halfDuration) {}

EZAnimation& EZAnimation::operator=(const EZAnimation& o) {
    // Without this check, self-assignment would stop the animation's own run.
    if (this == &o) return *this;
    dispose();
    duration = o.duration;
    startDelay = o.startDelay;
    min = o.min;
    max = o.max;
    startValue = o.startValue;
    curve = o.curve;
    loop = o.loop;
    repeatCount = o.repeatCount;
    inverse = o.inverse;
    mirror = o.mirror;
    halfDuration = o.halfDuration;
    return *this;
}

EZAnimation::EZAnimation(EZAnimation&&) noexcept = default;
EZAnimation& EZAnimation::operator=(EZAnimation&& o) noexcept {
    if (this != &o) {
        dispose();
        duration = o.duration;
        startDelay = o.startDelay;
        min = o.min;
        max = o.max;
        startValue = o.startValue;
        curve = std::move(o.curve);
        loop = o.loop;
        repeatCount = o.repeatCount;
        inverse = o.inverse;
        mirror = o.mirror;
        halfDuration = o.halfDuration;
        // A playing run goes on under its new owner, as its callbacks refer to the run and not to
        // the EZAnimation object.
        _run = std::move(o._run);
    }
    return *this;
}

EZAnimation::~EZAnimation() {
    dispose();
}

bool EZAnimation::isReversing() const {
    return _run && _run->reversing;
}
bool EZAnimation::isRunning() const {
    return _run && _run->running;
}

// The returned future marks the start: with no delay it is already finished on return.
QFuture<void> EZAnimation::startAnimation(ValueCallback onValue, FrameCallback animationCallback) {
    dispose();
    auto run = std::make_shared<Run>();
    // Halving applies to each pass: 2 s becomes 1 s forward and 1 s back, so a mirrored round
    // still takes 2 s.
    run->passDuration = halfDuration ? duration / 2 : duration;
    run->min = min;
    run->max = max;
    run->loop = loop;
    run->mirror = mirror;
    run->repeatCount = repeatCount;
    run->curve = inverse ? std::make_shared<FlippedCurve>(curve.curve) : curve.curve;
    if (!run->curve) run->curve = KLCurves::linear().curve;
    run->onValue = std::move(onValue);
    run->onFrame = std::move(animationCallback);
    run->started.emplace();
    run->started->start();
    QFuture<void> future = run->started->future();
    // Stored before begin, so a dispose made from a callback finds the run.
    _run = run;
    if (startDelay.count() > 0) {
        // Weak because the run owns the delay timer.
        std::weak_ptr<Run> weak = run;
        run->delay = clock().singleShot(startDelay, [weak] {
            if (auto r = weak.lock()) r->begin();
        });
    } else {
        run->begin();
    }
    return future;
}

void EZAnimation::dispose() {
    if (!_run) return;
    try {
        // Moved out first, so a nested dispose during stop finds no run and returns. Exceptions
        // are logged and not passed on, as the destructor and the noexcept move assignment call
        // this.
        auto run = std::move(_run);
        run->stop();
    } catch (const std::exception& e) {
        Logs::error.print("Failed to dispose EZ animation", {.error = QString::fromUtf8(e.what())});
    } catch (...) {
        Logs::error.print("Failed to dispose EZ animation", {.error = QStringLiteral("unknown")});
    }
}

EZAnimation EZAnimation::copyWith(const EZAnimationChanges& c) const {
    EZAnimation a(c.duration.value_or(duration), c.curve.value_or(curve));
    a.startDelay = c.startDelay.value_or(startDelay);
    a.min = c.min.value_or(min);
    a.max = c.max.value_or(max);
    a.inverse = c.inverse.value_or(inverse);
    a.loop = c.loop.value_or(loop);
    // repeatCount and halfDuration come from this object, whereas mirror and startValue are set to
    // fixed values: a copy of an unmirrored animation is mirrored.
    a.repeatCount = repeatCount;
    a.halfDuration = halfDuration;
    a.mirror = true;
    a.startValue = 0;
    return a;
}

} // namespace kl
