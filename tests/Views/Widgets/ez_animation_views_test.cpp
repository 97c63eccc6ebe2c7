/*
 * Covers the animation editor, its level visualizer, the timeline that draws a trail of the curve,
 * and the dialog that joins them. The editor state hands out number pad configurations whose
 * onApply writes back into its own copy of the animation, and the tests call those callbacks
 * directly. Everything that moves runs on a virtual clock, so a test advances the time and then
 * inspects levels, dot positions or trail points. The dialog test goes through the real view and
 * checks what the save callback receives.
 */
#include "Views/Widgets/ez_animation_views.h"

#include "Controllers/Helpers/clock.h"
#include "Views/Decorations/kl_colors.h"
#include "Views/qml_test_support.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using kl::EZAnimation;
using kl::EZAnimationConfiguratorState;
using kl::KLCurves;

namespace {

EZAnimation defaultAnimation() {
    EZAnimation a(3s, KLCurves::linear());
    return a; // loop, mirrored, 0..255, no delay
}

TEST(AnimationConfigurator, secondsAreShownWithTwoSignificantDigits) {
    EXPECT_EQ(kl::formatAnimationSeconds(1500ms), "1.5s");
    EXPECT_EQ(kl::formatAnimationSeconds(250ms), "0.25s");
    EXPECT_EQ(kl::formatAnimationSeconds(1000ms), "1.0s");
    EXPECT_EQ(kl::formatAnimationSeconds(12000ms), "12s");
    EXPECT_EQ(kl::formatAnimationSeconds(0ms), "0.0s");
    // 120 does not fit in two significant digits, so the text switches to an exponent. Smaller
    // values keep their trailing zero, as in "1.0s" and "0.10s".
    EXPECT_EQ(kl::formatAnimationSeconds(120000ms), "1.2e+2s");
    EXPECT_EQ(kl::formatAnimationSeconds(100ms), "0.10s");
    EXPECT_EQ(kl::formatAnimationSeconds(kl::Micros(1500999)), "1.5s"); // whole milliseconds
}

TEST(AnimationConfigurator, padsAndEdits) {
    kl::ScopedVirtualClock vc;
    EZAnimationConfiguratorState s(defaultAnimation());
    // Each pad is built from the animation as it is at the call, so a new one has to be requested
    // after an edit to see fresh values and limits. Times are edited in seconds.
    auto d = s.durationPad();
    EXPECT_EQ(d.name, "Select Duration");
    EXPECT_DOUBLE_EQ(d.value, 3.0);
    EXPECT_TRUE(d.isDouble);
    EXPECT_EQ(d.min, 0);
    EXPECT_EQ(d.max, 99);
    EXPECT_EQ(d.color, kl::KLColors::darkBlue);
    EXPECT_EQ(d.applyText, "SET");
    d.onApply(2.5);
    EXPECT_EQ(s.animation().duration, kl::Micros(2500ms));
    // Seconds are cut to whole milliseconds: 1.2345 becomes 1234 ms. The text then rounds this to
    // "1.2s".
    s.durationPad().onApply(1.2345);
    EXPECT_EQ(s.animation().duration, kl::Micros(1234ms));
    EXPECT_EQ(s.durationText(), "1.2s");
    s.startDelayPad().onApply(0.5);
    EXPECT_EQ(s.animation().startDelay, kl::Micros(500ms));
    EXPECT_EQ(s.startDelayPad().name, "Select Start Delay");

    // The two level pads keep at least one step between minimum and maximum. A minimum of 10 makes
    // the max pad start at 11, and a maximum of 200 makes the min pad end at 199.
    s.setMin(10);
    auto mx = s.maxPad();
    EXPECT_EQ(mx.name, "Select Max");
    EXPECT_EQ(mx.min, 11);
    EXPECT_EQ(mx.max, 255);
    EXPECT_FALSE(mx.isDouble);
    EXPECT_EQ(mx.color, kl::KLColors::blue);
    mx.onApply(200);
    auto mn = s.minPad();
    EXPECT_EQ(mn.min, 0);
    EXPECT_EQ(mn.max, 199);
    // A fraction is cut and not rounded, so 20.9 is stored as 20.
    mn.onApply(20.9);
    EXPECT_EQ(s.minValue(), 20);
    EXPECT_EQ(s.maxValue(), 200);

    EXPECT_TRUE(s.loop());
    s.toggleLoop();
    EXPECT_FALSE(s.loop());
    s.toggleInverse();
    EXPECT_TRUE(s.inverse());
    s.setCurve("Ease In Cubic");
    EXPECT_EQ(s.curveName(), "Ease In Cubic");
    // An unknown name is ignored and the previous curve stays in place.
    s.setCurve("No Such Curve");
    EXPECT_EQ(s.curveName(), "Ease In Cubic");
    EXPECT_EQ(s.curveNames(), (QStringList{"Linear", "Bounce In", "Ease", "Ease In Sin",
                                           "Ease In Cubic", "Sin", "Spooky"}));
    // every edit keeps the mirror flag and restarts the preview on the copy
    EXPECT_TRUE(s.animation().mirror);
    vc->advance(700ms); // past the start delay
    EXPECT_TRUE(s.preview()->isRunning());
}

TEST(AnimationVisualizer, dotFollowsLevelAndDirection) {
    kl::ScopedVirtualClock vc;
    kl::EZAnimationVisualizerState v;
    // Before any animation is shown the level is 0, which gives a black fill with white text.
    EXPECT_EQ(v.levelColor(), QColor(0, 0, 0));
    EXPECT_EQ(v.levelTextColor(), QColor(255, 255, 255));
    EXPECT_DOUBLE_EQ(v.dotY(), 1); // level 0: bottom edge
    EZAnimation a(1s, KLCurves::linear());
    v.show(a);
    // Halfway through a linear run from 0 to 255 the level is near 127. The wide bounds leave room
    // for where the last frame fell.
    vc->advance(500ms);
    EXPECT_GT(v.level(), 100);
    EXPECT_LT(v.level(), 155);
    EXPECT_LT(v.dotX(), 0); // forward run: left half
    // A mirrored animation runs one second forward and one second back, so 1500 ms in total is the
    // middle of the way back. The dot has crossed to the positive side by then.
    vc->advance(1000ms);    // into the reverse run
    EXPECT_TRUE(v.frame().isReversing);
    EXPECT_GT(v.dotX(), 0);
    v.stop();
    EXPECT_FALSE(v.isRunning());
}

TEST(TimelineVisualizer, notPlayingShowsTheMarkerAtBottomLeftOnly) {
    kl::ScopedVirtualClock vc;
    kl::TimelineAnimationVisualizerState t;
    int frames = 0;
    t.onFrame = [&](const kl::EZAnimationFrameValue&) { ++frames; };
    // Playing was never switched on, so firstShown() places the marker but no frames follow,
    // however far the clock moves.
    t.setAnimation(defaultAnimation());
    t.firstShown();
    vc->advance(1s);
    EXPECT_EQ(frames, 0);
    ASSERT_EQ(t.trailLength(), 1);
    EXPECT_EQ(t.trail()[0], QPointF(0, 2));
    EXPECT_EQ(kl::LinePainter::polyline(t.trail(), QSizeF(200, 100)).size(), 1);
}

TEST(TimelineVisualizer, mirroredRunDrawsForwardLegLeftAndReverseLegRight) {
    kl::ScopedVirtualClock vc;
    kl::TimelineAnimationVisualizerState t;
    std::vector<int> levels;
    t.onFrame = [&](const kl::EZAnimationFrameValue& f) { levels.push_back(f.dmxValue); };
    t.setAnimation(EZAnimation(1s, KLCurves::linear()));
    t.setIsPlaying(true);
    t.firstShown();
    // The forward leg takes trail x from 0 to 1 and the reverse leg from 1 to 2. 990 ms stops just
    // before the turn, so no point may lie beyond 1 yet.
    vc->advance(990ms);
    double maxForwardX = 0;
    for (const auto& p : t.trail())
        maxForwardX = std::max(maxForwardX, p.x());
    EXPECT_LE(maxForwardX, 1.0);
    // 1990 ms is just short of the full two-second cycle. In a 200 pixel wide area the line must
    // now start near the left edge and end near the right one.
    vc->advance(1000ms);
    auto pts = kl::LinePainter::polyline(t.trail(), QSizeF(200, 100));
    ASSERT_GT(pts.size(), 10);
    EXPECT_LT(pts.front().x(), 10);
    EXPECT_GT(pts.back().x(), 190);
    EXPECT_FALSE(levels.empty());
    // stopping playback keeps the trail
    const int before = t.trailLength();
    t.setIsPlaying(false);
    vc->advance(500ms);
    EXPECT_EQ(t.trailLength(), before);
}

// A preview left looping keeps one cycle of trail, not every frame since it started.
TEST(TimelineVisualizer, loopingPreviewKeepsOneCycleOfTrail) {
    for (bool mirrored : {true, false}) {
        kl::ScopedVirtualClock vc;
        kl::TimelineAnimationVisualizerState t;
        EZAnimation a(1s, KLCurves::linear());
        a.mirror = mirrored;
        a.loop = true;
        t.setAnimation(a);
        t.setIsPlaying(true);
        t.firstShown();
        // 2.5 s covers at least one full cycle in both cases, two seconds when mirrored and one
        // second when not. The trail length at this point is therefore a fair measure of one
        // cycle.
        vc->advance(2500ms);
        const int cycle = t.trailLength();
        ASSERT_GT(cycle, 10);
        // Another minute adds 30 mirrored or 60 plain cycles. A trail that kept them all would be
        // far beyond twice the measured length, while the factor of two allows for checking at a
        // different point in the cycle.
        vc->advance(60s);
        EXPECT_LE(t.trailLength(), cycle * 2) << "mirrored " << mirrored;
        // and what is kept still spans the curve drawn so far
        auto pts = kl::LinePainter::polyline(t.trail(), QSizeF(200, 100));
        EXPECT_GT(pts.size(), 10);
    }
}

TEST(TimelineVisualizer, tidyDropsLeadingPointsRightOfTheirSuccessorAndSorts) {
    // 1.5 goes because 1.2 follows it, then 1.2 goes because 0.1 follows it. 0.1 is left of 0.5,
    // so the dropping ends there, and the remaining 0.1, 0.5, 0.3 are sorted by x.
    std::vector<QPointF> trail{{1.5, 0}, {1.2, 0}, {0.1, 1}, {0.5, 1}, {0.3, 1}};
    kl::TimelineAnimationVisualizerState::tidyTrail(trail);
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[0].x(), 0.1);
    EXPECT_EQ(trail[1].x(), 0.3);
    EXPECT_EQ(trail[2].x(), 0.5);
}

TEST(AnimationDialog, saveHandsOverTheEditedAnimation) {
    kltest::QmlWindow w;
    kl::ScopedVirtualClock vc;
    std::optional<EZAnimation> saved;
    // No parent item is given, yet the dialog opens in the test window. The returned handle turns
    // null once the dialog has closed, which the last check relies on.
    auto c = kl::KLDialogs::showAnimationConfigurationDialog(
        nullptr, [&](const EZAnimation& a) { saved = a; }, defaultAnimation());
    kltest::settle();
    ASSERT_TRUE(c);
    EXPECT_EQ(w.find("dialog-title")->property("text").toString(), "Build-A-Namation");
    EXPECT_EQ(w.find("curve-name")->property("text").toString(), "Linear");
    EXPECT_EQ(w.find("duration-button")->property("text").toString(), "3.0s");
    EXPECT_EQ(w.find("inverse-button")->property("hint").toString(), "Inverse-Inverse! 🙃");
    ASSERT_TRUE(w.click("loop-button")); // off
    ASSERT_TRUE(w.click("loop-button")); // on again
    EXPECT_EQ(w.find("loop-button")->property("color").value<QColor>(), QColor(Qt::white));
    ASSERT_TRUE(w.click("inverse-button"));
    vc->advance(100ms);
    kltest::settle();
    // Opens a list of curve names on top of this dialog. Its items count from 0, so item 2 is the
    // third name.
    ASSERT_TRUE(w.click("curve-button"));
    ASSERT_TRUE(w.click("list-item-2")); // "Ease"
    EXPECT_EQ(w.find("curve-name")->property("text").toString(), "Ease");
    ASSERT_TRUE(w.click("dialog-action"));
    // Checked with ASSERT because the lines below read through the optional, which must hold a
    // value for that.
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->inverse);
    EXPECT_TRUE(saved->loop);
    EXPECT_EQ(saved->curve.name, "Ease");
    EXPECT_FALSE(c);
}

} // namespace
