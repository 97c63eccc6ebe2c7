#pragma once
// EZAnimation: moves one DMX value between min and max along a named curve, looping, mirrored
// or inverted, and reports the value on every display frame (ticks of KLTicker).
//
//   EZAnimation a(std::chrono::milliseconds(1000), KLCurves::linear());
//   a.mirror = false;
//   a.startAnimation([](int dmx) { ... });
//   ...
//   a.dispose();   // the owner stops it when it no longer needs it
//
// A duration of zero (or below) is not divided by: each pass then completes on its first tick,
// so even a looping zero-length animation advances one pass per frame and never spins.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/ez_curves.h"

#include <QFuture>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

struct EZAnimationFrameValue {
    double curveValue = 0.0;  // curved progress 0..1
    double linearValue = 0.0; // the controller's raw progress 0..1
    bool isReversing = false;
    int dmxValue = 0;

    // min + trunc(x * (max - min)), clamped to 0..255. A non-finite x counts as 0.
    static int getDMX(int min, int max, double x);
    void setDMX(int min, int max) { dmxValue = getDMX(min, max, curveValue); }
};

struct EZAnimationChanges {
    std::optional<EZAnimationCurve> curve;
    std::optional<Micros> duration;
    std::optional<bool> inverse;
    std::optional<bool> loop;
    std::optional<int> max;
    std::optional<int> min;
    std::optional<Micros> startDelay;
};

class EZAnimation {
public:
    using ValueCallback = std::function<void(int dmxValue)>;
    using FrameCallback = std::function<void(const EZAnimationFrameValue&)>;

    EZAnimation(Micros duration, EZAnimationCurve curve)
        : duration(duration), curve(std::move(curve)) {}
    // Copies the settings only; the copy is not running.
    EZAnimation(const EZAnimation& o);
    EZAnimation& operator=(const EZAnimation& o);
    EZAnimation(EZAnimation&&) noexcept;
    EZAnimation& operator=(EZAnimation&&) noexcept;
    ~EZAnimation();

    Micros duration;
    Micros startDelay{0};
    int min = 0;
    int max = 255;
    int startValue = 0; // kept for the owner; the animation does not use it
    EZAnimationCurve curve;
    bool loop = true;
    int repeatCount = -1; // a count the run counter (from 1) never reaches loops for ever
    bool inverse = false;
    bool mirror = true;
    bool halfDuration = false;

    // True while a mirrored pass runs backwards.
    bool isReversing() const;
    bool isRunning() const;

    // (Re)starts the animation. The future completes once the controller runs (after the start
    // delay), or when the animation is disposed before that.
    QFuture<void> startAnimation(ValueCallback onValue, FrameCallback animationCallback = {});
    // Stops and releases the controller; safe on an animation that never started.
    void dispose();

    // A new, unstarted animation; repeatCount and halfDuration are copied, mirror is reset to true
    // and startValue to 0.
    EZAnimation copyWith(const EZAnimationChanges& changes) const;

private:
    struct Run;
    std::shared_ptr<Run> _run;
};

} // namespace kl
