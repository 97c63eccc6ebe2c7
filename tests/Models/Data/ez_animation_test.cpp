/*
 * Plays EZAnimation objects against a virtual clock and checks the values they report, together
 * with the easing curves and the conversion to DMX values. A test that plays an animation first
 * installs a ScopedVirtualClock, starts the animation with callbacks that write into local
 * variables, and advances time by hand. It then compares the recorded values, or the directions of
 * travel that Recorder derives from them, with the expected run.
 */
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/ez_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kl;
using namespace std::chrono_literals;

namespace {

struct Recorder {
    std::vector<EZAnimationFrameValue> frames;
    std::vector<int> values;
    // Direction changes seen through the linear value: 'F' forward, 'B' back.
    std::string passes() const {
        std::string out;
        // Linear values 0, 0.5, 1, 0.5, 0 give FB: a run in one direction collapses into one
        // letter, and equal neighbours add nothing.
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const double d = frames[i].linearValue - frames[i - 1].linearValue;
            char dir = d > 0 ? 'F' : (d < 0 ? 'B' : 0);
            // A restart from 0 after a forward pass shows as a drop to near 0.
            if (frames[i - 1].linearValue == 1.0 && frames[i].linearValue < 0.5 &&
                !frames[i].isReversing)
                dir = 'R';
            if (dir && (out.empty() || out.back() != dir)) out += dir;
        }
        return out;
    }
};

// Fields other than duration and curve keep their defaults, and the tests lean on those: looping,
// mirrored, from 0 to 255.
EZAnimation linearAnimation(Micros duration) {
    return EZAnimation(duration, KLCurves::linear());
}

} // namespace

// The scaled value is truncated, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.999 * 255 =
// 254.745 gives 254. Results outside 0 to 255 are clamped, so max 300 yields 255 and min -50
// yields 0. A range may run downwards, and NAN has to yield 0, since converting it to an integer
// is undefined in C++.
TEST(EZAnimationFrameValueTest, GetDmxEdgeValues) {
    struct Case {
        int min, max;
        double x;
        int expected;
    } cases[] = {
        {0, 255, 0.5, 127},   {10, 20, 1.0, 20},  {200, 100, 1.0, 100}, {0, 300, 1.0, 255},
        {0, 255, 0.999, 254}, {0, 255, 1.0, 255}, {0, 255, 0.0, 0},     {-50, 10, 0.0, 0},
        {0, 255, NAN, 0},     {0, 255, 1.2, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EZAnimationFrameValue::getDMX(c.min, c.max, c.x), c.expected)
            << c.min << " " << c.max << " " << c.x;
}

TEST(KLCurvesTest, ListOrderAndEndpoints) {
    const auto& curves = KLCurves::curves();
    std::vector<QString> names;
    for (const auto& c : curves)
        names.push_back(c.name);
    // The order is checked too, so adding or moving a curve means updating this list, and spooky()
    // has to stay last.
    EXPECT_EQ(names, (std::vector<QString>{"Linear", "Bounce In", "Ease", "Ease In Sin",
                                           "Ease In Cubic", "Sin", "Spooky"}));
    for (const auto& c : curves) {
        EXPECT_NEAR(c.transform(0.0), 0.0, 1e-9) << c.name.toStdString();
        EXPECT_NEAR(c.transform(1.0), 1.0, 1e-9) << c.name.toStdString();
    }
    EXPECT_NEAR(KLCurves::named("Sin")->transform(0.5), std::sin(M_PI / 4), 1e-12);
    EXPECT_NEAR(KLCurves::named("Ease In Cubic")->transform(0.5), 0.125, 1e-12);
    EXPECT_FALSE(KLCurves::named("Wobble").has_value());
    EXPECT_EQ(KLCurves::spooky(), curves.back());
    EXPECT_EQ(*KLCurves::named("Sin"), *KLCurves::named("Sin"));
    EXPECT_FALSE(KLCurves::linear() == *KLCurves::named("Sin"));
}

// The same input has to give changing outputs: 20 calls at 0.5 must yield more than 10 distinct
// values, from 0 up to but not including 1.
TEST(KLCurvesTest, SpookyFlickersBetweenFixedEnds) {
    const auto& spooky = KLCurves::spooky();
    std::set<double> seen;
    for (int i = 0; i < 20; ++i) {
        const double v = spooky.transform(0.5);
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 10u);
    // Truncation makes this stricter than a check with a tolerance: an end value a hair below 1
    // would turn 200 into 199.
    EXPECT_EQ(EZAnimationFrameValue::getDMX(40, 200, spooky.transform(0.0)), 40);
    EXPECT_EQ(EZAnimationFrameValue::getDMX(40, 200, spooky.transform(1.0)), 200);
}

// Inverse turns f(t) into 1 - f(1 - t). Linear maps to itself, while Sin at t = 0.5 goes from
// 0.707 to 1 - 0.707 = 0.293. The curve still ends at 1, so the direction of travel is unchanged.
TEST(EZAnimationTest, InverseFlipsTheCurve) {
    ScopedVirtualClock vc;
    for (const QString& name : {QStringLiteral("Linear"), QStringLiteral("Sin")}) {
        EZAnimation a(1000ms, *KLCurves::named(name));
        a.inverse = true;
        a.loop = false;
        Recorder r;
        a.startAnimation({}, [&](const EZAnimationFrameValue& f) { r.frames.push_back(f); });
        vc->advance(1100ms);
        ASSERT_FALSE(r.frames.empty());
        for (const auto& f : r.frames) {
            const double t = f.linearValue;
            const double expected = name == "Linear" ? t : 1.0 - std::sin((1.0 - t) * M_PI / 2.0);
            EXPECT_NEAR(f.curveValue, expected, 1e-9);
        }
        EXPECT_DOUBLE_EQ(r.frames.back().curveValue, 1.0);
    }
}

// One repeat of a mirrored loop is a pass up and a pass down, so two repeats take 4 * 200 = 800 ms
// and end at min.
TEST(EZAnimationTest, MirroredLoopWithRepeatCountTwoStopsAtMin) {
    ScopedVirtualClock vc;
    auto a = linearAnimation(200ms);
    a.min = 10;
    a.max = 110;
    a.repeatCount = 2;
    Recorder r;
    a.startAnimation([&](int v) { r.values.push_back(v); },
                     [&](const EZAnimationFrameValue& f) { r.frames.push_back(f); });
    vc->advance(2s);
    EXPECT_EQ(r.passes(), "FBFB");
    EXPECT_FALSE(a.isRunning());
    ASSERT_FALSE(r.values.empty());
    EXPECT_EQ(r.values.back(), 10);
    for (const auto& f : r.frames) {
        if (f.linearValue > 0 && f.linearValue < 1) {
            EXPECT_EQ(f.dmxValue, 10 + int(f.curveValue * 100));
        }
    }
    const auto n = r.values.size();
    vc->advance(1s);
    EXPECT_EQ(r.values.size(), n); // no further ticks
}

TEST(EZAnimationTest, RepeatCountMinusOneOrZeroNeverStops) {
    for (int repeat : {-1, 0}) {
        for (bool mirror : {true, false}) {
            ScopedVirtualClock vc;
            auto a = linearAnimation(100ms);
            a.repeatCount = repeat;
            a.mirror = mirror;
            int ticks = 0;
            a.startAnimation([&](int) { ++ticks; });
            vc->advance(10s);
            EXPECT_TRUE(a.isRunning()) << repeat << mirror;
            const int before = ticks;
            vc->advance(1s);
            EXPECT_GT(ticks, before);
            a.dispose();
            EXPECT_FALSE(a.isRunning());
        }
    }
}

// Without mirroring, one repeat is a single forward pass. Three passes contain two jumps back to
// the start, hence FRFRF, and the run ends at max.
TEST(EZAnimationTest, UnmirroredLoopRestartsFromMinAndStopsAtMax) {
    ScopedVirtualClock vc;
    auto a = linearAnimation(100ms);
    a.mirror = false;
    a.repeatCount = 3;
    Recorder r;
    a.startAnimation([&](int v) { r.values.push_back(v); },
                     [&](const EZAnimationFrameValue& f) { r.frames.push_back(f); });
    vc->advance(1s);
    EXPECT_EQ(r.passes(), "FRFRF");
    EXPECT_EQ(r.values.back(), 255);
    EXPECT_FALSE(a.isRunning());
}

TEST(EZAnimationTest, WithoutLoopRunsOnceToMax) {
    ScopedVirtualClock vc;
    auto a = linearAnimation(500ms);
    a.loop = false;
    std::vector<int> values;
    a.startAnimation([&](int v) { values.push_back(v); });
    vc->advance(2s);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 255);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // 500 ms at about 16.667 ms per frame makes 30 ticks, give or take 2.
    EXPECT_NEAR(double(values.size()), 500.0 / 16.667, 2.0);
}

// With halfDuration each direction gets half the time, 200 ms up and 200 ms down. The animation
// must still run at 390 ms and be done by 440 ms, instead of taking 800 ms.
TEST(EZAnimationTest, HalfDurationMakesMirroredLoopOneDuration) {
    ScopedVirtualClock vc;
    auto a = linearAnimation(400ms);
    a.halfDuration = true;
    a.repeatCount = 1;
    std::vector<int> values;
    a.startAnimation([&](int v) { values.push_back(v); });
    vc->advance(390ms);
    EXPECT_TRUE(a.isRunning());
    vc->advance(50ms);
    EXPECT_FALSE(a.isRunning());
    EXPECT_EQ(values.back(), 0);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 255);
}

TEST(EZAnimationTest, ZeroDurationNeitherDividesNorSpins) {
    ScopedVirtualClock vc;
    auto once = linearAnimation(0ms);
    once.loop = false;
    std::vector<int> values;
    once.startAnimation([&](int v) { values.push_back(v); });
    vc->advance(100ms);
    // With no duration there is no elapsed fraction to work out, so the run must be a single jump
    // to max.
    EXPECT_EQ(values, std::vector<int>{255});

    // A looping zero-length animation advances one pass per frame, never within one call.
    auto looping = linearAnimation(0ms);
    int ticks = 0;
    looping.startAnimation([&](int) { ++ticks; });
    vc->advance(1s);
    EXPECT_NEAR(ticks, 60, 1);
    EXPECT_TRUE(looping.isRunning());
}

TEST(EZAnimationTest, StartDelayAndDispose) {
    ScopedVirtualClock vc;
    std::vector<QString> logged;
    auto oldSink = Logs::setSink([&](const LogRecord& r) { logged.push_back(r.message); });
    const auto oldLevel = Logs::minVerbosity();
    Logs::setMinVerbosity(LogLevel::verbose);

    auto never = linearAnimation(100ms);
    never.dispose();
    EXPECT_TRUE(logged.empty());

    auto a = linearAnimation(100ms);
    a.startDelay = 300ms;
    int ticks = 0;
    auto started = a.startAnimation([&](int) { ++ticks; });
    EXPECT_FALSE(started.isFinished());
    vc->advance(290ms);
    EXPECT_EQ(ticks, 0);
    vc->advance(20ms);
    // Time now stands at 310 ms, just past the 300 ms delay; at 290 ms no tick had arrived yet.
    EXPECT_TRUE(started.isFinished());
    vc->advance(50ms);
    EXPECT_GT(ticks, 0);

    // Disposed during the delay: the future completes and nothing ticks.
    auto b = linearAnimation(100ms);
    b.startDelay = 1s;
    int bTicks = 0;
    auto bStarted = b.startAnimation([&](int) { ++bTicks; });
    b.dispose();
    EXPECT_TRUE(bStarted.isFinished());
    vc->advance(3s);
    EXPECT_EQ(bTicks, 0);

    // Disposed from inside its own callback, then restarted.
    auto c = linearAnimation(100ms);
    int cTicks = 0;
    c.startAnimation([&](int) {
        if (++cTicks == 2) c.dispose();
    });
    vc->advance(1s);
    EXPECT_EQ(cTicks, 2);
    c.startAnimation([&](int) { ++cTicks; });
    vc->advance(100ms);
    EXPECT_GT(cTicks, 2);
    EXPECT_TRUE(logged.empty());

    // The sink writes into the local logged vector, so it must be replaced before this function
    // returns. The checks above are EXPECT, which carry on after a failure; an ASSERT would return
    // early and skip these two lines.
    Logs::setMinVerbosity(oldLevel);
    Logs::setSink(oldSink);
}

TEST(EZAnimationTest, CopyWithResetsMirrorAndStartValue) {
    auto a = linearAnimation(100ms);
    a.mirror = false;
    a.startValue = 40;
    a.repeatCount = 5;
    a.halfDuration = true;
    // mirror and startValue go back to their defaults, true and 0, even though the source holds
    // false and 40. repeatCount and halfDuration carry over, and the copy isn't running.
    const auto b = a.copyWith({.duration = Micros(250ms), .max = 200});
    EXPECT_EQ(b.duration, Micros(250ms));
    EXPECT_EQ(b.max, 200);
    EXPECT_EQ(b.min, 0);
    EXPECT_TRUE(b.mirror);
    EXPECT_EQ(b.startValue, 0);
    EXPECT_EQ(b.repeatCount, 5);
    EXPECT_TRUE(b.halfDuration);
    EXPECT_FALSE(b.isRunning());
}
