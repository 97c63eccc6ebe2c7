#include "Models/Data/show_playback_buffer.h"

#include "Models/Data/model_show_fixtures.h"

#include <gtest/gtest.h>

using namespace kl;
using kltest::frame;

namespace {

// A fixture on universe 1 with the channels at start, start + 1, ...
FixturePtr patched(int id, int start, const std::vector<std::string>& channels,
                   std::optional<int> universe = 1) {
    auto f = kltest::fixture(id, "Fx" + std::to_string(id), start, channels);
    f->universe = universe;
    return f;
}

ShowPtr showOf(std::vector<RowPtr> rows, int defaultFrameTime = 0) {
    return std::make_shared<ShowData>(1, QStringLiteral("S"), nullptr, std::move(rows), false, 0,
                                      defaultFrameTime, 0);
}

RowPtr rowOf(int id, FixturePtr f, std::vector<FramePtr> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->layoutIndex = int(i);
    return kltest::row(id, std::move(f), std::move(frames));
}

FramePtr sliders(int id, int duration, ChannelUpdates u) {
    return frame(id, QStringLiteral("sliders"), duration, std::move(u));
}

// The level of a channel that the buffer shows at time tau (the state after every frame
// that started at or before tau).
int levelAt(const ShowPlaybackBuffer& b, int universe, int channel, double tau) {
    int level = 0;
    if (auto it = b.initial.find(universe); it != b.initial.end())
        level = std::uint8_t(it->second[channel - 1]);
    double start = b.leadInMs;
    for (const auto& f : b.frames) {
        if (start > tau) break;
        for (const auto& d : f.diffs)
            if (d.universe == universe && d.channel == channel) level = d.value;
        start += f.durationMs;
    }
    return level;
}

int sumOfTimes(const ShowPlaybackBuffer& b) {
    int sum = b.leadInMs;
    for (const auto& f : b.frames)
        sum += f.durationMs;
    return sum;
}

} // namespace

TEST(ShowBakeTest, EmptyShowsHoldTheirLength) {
    for (int defaultFrameTime : {1000, 0}) {
        const auto b =
            bakeShow(*showOf({rowOf(1, patched(1, 1, {"Dimmer"}), {})}, defaultFrameTime), {});
        EXPECT_TRUE(b.universes.empty());
        EXPECT_TRUE(b.initial.empty());
        EXPECT_TRUE(b.frames.empty());
        EXPECT_EQ(b.totalMs, defaultFrameTime);
        EXPECT_EQ(b.leadInMs, defaultFrameTime);
        EXPECT_EQ(b.tickMs, 25);
    }
}

TEST(ShowBakeTest, StaticScenesAndTrackingOff) {
    // Two rows on one fixture's channels, ending at 1000 and 1500 ms.
    auto fx = patched(1, 1, {"Dimmer", "Red"});
    auto show = showOf({rowOf(1, fx, {sliders(1, 1000, {{"Dimmer", 100}})}),
                        rowOf(2, fx, {sliders(2, 1500, {{"Red", 50}})})});

    const auto on = bakeShow(*show, {.trackingEnabled = true});
    EXPECT_EQ(on.universes, std::vector<int>{1});
    EXPECT_EQ(std::uint8_t(on.initial.at(1)[0]), 100); // the first step is the snapshot
    EXPECT_EQ(std::uint8_t(on.initial.at(1)[1]), 50);
    EXPECT_TRUE(on.frames.empty()); // levels stay; no zero-length frame at the end
    EXPECT_EQ(on.leadInMs, 1500);

    const auto off = bakeShow(*show, {.trackingEnabled = false});
    ASSERT_EQ(off.frames.size(), 2u);
    EXPECT_EQ(off.leadInMs, 1000);
    EXPECT_EQ(off.frames[0], (ShowFrame{500, {{1, 1, 0}}}));
    EXPECT_EQ(off.frames[1], (ShowFrame{0, {{1, 2, 0}}})); // released at the very end
    EXPECT_EQ(sumOfTimes(off), off.totalMs);
}

TEST(ShowBakeTest, TrackingOffReleasesOnlyWhatTheNextSceneDropsAndKeepsHeldRows) {
    auto fx = patched(1, 1, {"Dimmer", "Red", "Blue"});
    // Row 1 moves from dimmer + red to dimmer alone at 1000; row 2 forces steps at 300, 600.
    auto show = showOf({rowOf(1, fx,
                              {sliders(1, 1000, {{"Dimmer", 10}, {"Red", 20}}),
                               sliders(2, 1000, {{"Dimmer", 10}})}),
                        rowOf(2, fx,
                              {sliders(3, 300, {{"Blue", 1}}), sliders(4, 300, {{"Blue", 2}}),
                               sliders(5, 1400, {{"Blue", 3}})})});
    const auto b = bakeShow(*show, {.trackingEnabled = false});
    EXPECT_EQ(levelAt(b, 1, 2, 900), 20); // held through row 2's steps
    EXPECT_EQ(levelAt(b, 1, 2, 1000), 0);
    EXPECT_EQ(levelAt(b, 1, 1, 1000), 10); // same level again: driven, no diff, not released
    for (const auto& f : b.frames)
        for (const auto& d : f.diffs)
            EXPECT_FALSE(d.channel == 1 && d.value == 10) << d.toString().toStdString();
    EXPECT_EQ(levelAt(b, 1, 1, 2000), 0);
    EXPECT_EQ(sumOfTimes(b), 2000);
}

TEST(ShowBakeTest, FadeStepsOf25msBetweenTwoScenes) {
    auto fx = patched(1, 1, {"Dimmer"});
    auto fade = frame(2, QStringLiteral("fade"), 400, {{"Dimmer", 0}});
    auto show = showOf({rowOf(
        1, fx, {sliders(1, 200, {{"Dimmer", 0}}), fade, sliders(3, 200, {{"Dimmer", 255}})})});
    const auto b = bakeShow(*show, {});
    // x = k/16 at 200 + 25k: level trunc(255 k / 16); the first (0) gives no diff.
    EXPECT_EQ(b.leadInMs, 225);
    ASSERT_EQ(b.frames.size(), 16u);
    for (int k = 1; k < 16; ++k) {
        EXPECT_EQ(b.frames[k - 1].durationMs, 25);
        EXPECT_EQ(b.frames[k - 1].diffs, (std::vector<ShowDiff>{{1, 1, 255 * k / 16}})) << k;
    }
    EXPECT_EQ(b.frames[15], (ShowFrame{200, {{1, 1, 255}}}));
    EXPECT_EQ(sumOfTimes(b), 800);
}

TEST(ShowBakeTest, FadeEndsAtRowEdgesAndOwnEnds) {
    auto fx = patched(1, 1, {"Dimmer", "Red", "Green", "Blue"});
    // A fade first in its row without its own source rises from 0 to the next scene; one
    // last in its row without a target falls to 0.
    auto up = frame(1, QStringLiteral("fade"), 100, {{"Dimmer", 0}});
    auto down = frame(3, QStringLiteral("fade"), 100, {{"Dimmer", 0}});
    auto b = bakeShow(*showOf({rowOf(1, fx, {up, sliders(2, 100, {{"Dimmer", 200}}), down})}), {});
    EXPECT_EQ(levelAt(b, 1, 1, 50), 100);
    EXPECT_EQ(levelAt(b, 1, 1, 150), 200);
    EXPECT_EQ(levelAt(b, 1, 1, 250), 100);

    // Own ends win over the neighbours; a colour side without brightness is black, while a
    // static colour scene without it shows the full colour.
    auto own = frame(4, QStringLiteral("fade"), 100, {{"color", 0}});
    own->effect->fadeFrom = Effect::make(0, "a", "color", ChannelUpdates{{"color", 0}}, 0);
    own->effect->fadeTo =
        Effect::make(0, "b", "color", ChannelUpdates{{"color", 0}, {"brightness", 50}}, 0);
    b = bakeShow(
        *showOf({rowOf(
            1, fx, {sliders(5, 100, {{"color", 240}}), own, sliders(6, 100, {{"Dimmer", 9}})})}),
        {});
    EXPECT_EQ(levelAt(b, 1, 4, 50), 255);  // static blue, lightness 50
    EXPECT_EQ(levelAt(b, 1, 2, 150), 127); // half way from black to full red
    EXPECT_EQ(levelAt(b, 1, 4, 150), 0);   // blue is an emitter of both sides: black to red
}

// A fade that ends its row reaches its target where it ends: at the end of the show in a last
// frame of no length, before it in a frame that holds until the show's end. Its steps fall all
// the way, and the show ends on the target, not on the last step 25 ms short of it. A fade
// followed by a scene is left to that scene (FadeStepsOf25msBetweenTwoScenes), and with
// tracking off the row's levels fall to 0 as it ends, as any row's do.
TEST(ShowBakeTest, AFadeThatEndsItsRowEndsOnItsTarget) {
    auto fx = patched(1, 1, {"Dimmer", "Red"});
    auto out = [] { return frame(2, QStringLiteral("fade"), 2000, {{"Dimmer", 0}}); };
    // To an empty frame (no target: the end of the row), and to a target of its own.
    auto own = out();
    own->effect->fadeTo = Effect::make(0, "to", "sliders", ChannelUpdates{{"Dimmer", 100}}, 0);
    struct Case {
        const char* what;
        FramePtr fade;
        int target;
    };
    for (const auto& c : {Case{"to nothing", out(), 0}, Case{"to its own target", own, 100}}) {
        SCOPED_TRACE(c.what);
        const auto b = bakeShow(
            *showOf({rowOf(1, fx, {sliders(1, 1000, {{"Dimmer", 255}, {"Red", 9}}), c.fade})}),
            {.trackingEnabled = true});
        EXPECT_EQ(b.totalMs, 3000);
        EXPECT_EQ(sumOfTimes(b), 3000);
        ASSERT_FALSE(b.frames.empty());
        EXPECT_EQ(b.frames.back(), (ShowFrame{0, {{1, 1, c.target}}}));
        EXPECT_EQ(levelAt(b, 1, 1, 3000), c.target);
        EXPECT_EQ(levelAt(b, 1, 2, 3000), 9); // what the fade does not name stays
        int last = 255;
        for (const auto& f : b.frames)
            for (const auto& d : f.diffs) {
                EXPECT_LT(d.value, last) << d.toString().toStdString();
                last = d.value;
            }
    }

    // Ending its row before the show ends: the target from the fade's end on.
    auto longer = showOf({rowOf(1, fx, {sliders(1, 1000, {{"Dimmer", 255}}), out()}),
                          rowOf(2, fx, {sliders(3, 4000, {{"Red", 9}})})});
    const auto b = bakeShow(*longer, {.trackingEnabled = true});
    EXPECT_EQ(levelAt(b, 1, 1, 2990), 3); // the fade's last step
    EXPECT_EQ(levelAt(b, 1, 1, 3000), 0);
    EXPECT_EQ(levelAt(b, 1, 1, 4000), 0);
    EXPECT_EQ(sumOfTimes(b), 4000);

    // Tracking off: as before, the row's channels fall to 0 when it ends.
    const auto off = bakeShow(*showOf({rowOf(1, fx, {sliders(1, 1000, {{"Dimmer", 255}}), own})}),
                              {.trackingEnabled = false});
    EXPECT_EQ(levelAt(off, 1, 1, 2990), 101); // the last step, at x = 79/80
    EXPECT_EQ(levelAt(off, 1, 1, 3000), 0);
}

TEST(ShowBakeTest, FadeAllMovesEveryNamedChannel) {
    auto fx = patched(1, 1, {"Dimmer", "Red", "Green", "Blue", "Pan"});
    auto all = frame(2, QStringLiteral("fade"), 100, {{"all", 0}});
    auto show = showOf({rowOf(1, fx,
                              {sliders(1, 100, {{"Pan", 100}, {"color", 0}, {"brightness", 50}}),
                               all, sliders(3, 100, {{"Intensity", 200}})})});
    const auto b = bakeShow(*show, {});
    EXPECT_EQ(levelAt(b, 1, 5, 150), 50);  // pan 100 -> 0
    EXPECT_EQ(levelAt(b, 1, 2, 150), 127); // red 255 -> black
    EXPECT_EQ(levelAt(b, 1, 1, 150), 100); // "intensity" drives the dimmer channel: 0 -> 200
}

TEST(ShowBakeTest, SequencesPlayTheirChildrenAtAnyDepth) {
    auto fx = patched(1, 1, {"Dimmer"});
    auto leaf = [](int v, int d) {
        return Effect::make(0, "c", "sliders", ChannelUpdates{{"Dimmer", v}}, d);
    };
    auto inner = Effect::make(0, "inner", "sequence", ChannelUpdates{}, 999, std::nullopt,
                              std::vector<EffectPtr>{leaf(20, 100), leaf(30, 100)});
    auto seq = frame(1, QStringLiteral("sequence"), 5000, {});
    seq->effect->sequenceList = std::vector<EffectPtr>{leaf(10, 100), inner, leaf(40, 100)};
    const auto b = bakeShow(*showOf({rowOf(1, fx, {seq, sliders(2, 100, {{"Dimmer", 50}})})}), {});
    for (auto [tau, level] : {std::pair{50, 10}, {150, 20}, {250, 30}, {350, 40}, {5050, 50}})
        EXPECT_EQ(levelAt(b, 1, 1, tau), level) << tau;
    EXPECT_EQ(b.totalMs, 5100); // the show's length still counts the frame's own duration
}

TEST(ShowBakeTest, AnimationSamplesTheCurveUpAndBack) {
    auto fx = patched(1, 1, {"Dimmer", "Pan"});
    AnimationChannelFunction a;
    a.curve = KLCurves::linear();
    a.loopTime = 1000;
    a.minValue = 0;
    a.maxValue = 200;
    auto anim =
        frame(1, QStringLiteral("animation"), 2000, {{"Dimmer", 0, std::nullopt, a}, {"Pan", 77}});
    const auto b = bakeShow(*showOf({rowOf(1, fx, {anim})}), {});
    for (auto [tau, level] :
         {std::pair{0, 0}, {250, 100}, {500, 200}, {750, 100}, {1250, 100}, {1500, 200}})
        EXPECT_EQ(levelAt(b, 1, 1, tau + 1), level) << tau;
    EXPECT_EQ(levelAt(b, 1, 2, 1000), 77); // an update without animation is its value

    a.loopTime = 0; // plays as a 1 ms loop: every step samples phase 0
    auto fast = frame(2, QStringLiteral("animation"), 200, {{"Dimmer", 0, std::nullopt, a}});
    const auto c = bakeShow(*showOf({rowOf(1, fx, {fast})}), {});
    EXPECT_EQ(levelAt(c, 1, 1, 130), 0);
}

TEST(ShowBakeTest, OverlappingRowsWriteInRowOrder) {
    auto fx = patched(1, 1, {"Dimmer"});
    auto show =
        showOf({rowOf(1, fx, {sliders(1, 100, {{"Dimmer", 10}})}),
                rowOf(2, fx, {sliders(2, 50, {{"Dimmer", 1}}), sliders(3, 50, {{"Dimmer", 20}})})});
    const auto b = bakeShow(*show, {});
    EXPECT_EQ(std::uint8_t(b.initial.at(1)[0]), 1);
    ASSERT_EQ(b.frames.size(), 1u);
    EXPECT_EQ(b.frames[0].diffs, (std::vector<ShowDiff>{{1, 1, 20}}));
    // Both rows change the channel in one step: both diffs, the later row's level stands.
    auto both =
        showOf({rowOf(1, fx, {sliders(1, 50, {{"Dimmer", 1}}), sliders(2, 50, {{"Dimmer", 5}})}),
                rowOf(2, fx, {sliders(3, 50, {{"Dimmer", 2}}), sliders(4, 50, {{"Dimmer", 6}})})});
    const auto c = bakeShow(*both, {});
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(c.frames[0].diffs, (std::vector<ShowDiff>{{1, 1, 5}, {1, 1, 6}}));
}

TEST(ShowBakeTest, ZeroLengthFramesAndPlaceholdersAreSkipped) {
    auto fx = patched(1, 1, {"Dimmer", "Red"});
    auto gap = frame(9, QStringLiteral("placeholder"), 500, {});
    auto show = showOf({rowOf(1, fx,
                              {sliders(1, 0, {{"Red", 99}}), sliders(2, 100, {{"Dimmer", 40}}), gap,
                               sliders(3, 100, {{"Dimmer", 80}})})});
    const auto b = bakeShow(*show, {});
    EXPECT_EQ(std::uint8_t(b.initial.at(1)[0]), 40); // the static frame behind applies
    EXPECT_EQ(std::uint8_t(b.initial.at(1)[1]), 0);  // the zero-length frame never shows
    EXPECT_EQ(levelAt(b, 1, 1, 150), 80);            // the placeholder between frames takes no time
    EXPECT_EQ(b.totalMs, 700);                       // but counts in the show's length
}

TEST(ShowBakeTest, FixturesWithoutUniverseAreWarnedOnceAndAddressesChecked) {
    kltest::LogCapture logs;
    auto lost = patched(7, 1, {"Dimmer"}, std::nullopt);
    auto high = patched(8, 511, {"Dimmer", "Red", "Green"}); // Green at 513
    auto show = showOf({rowOf(1, lost, {sliders(1, 100, {{"Dimmer", 10}})}),
                        rowOf(2, lost, {sliders(2, 100, {{"Dimmer", 10}})}),
                        rowOf(3, high, {sliders(3, 100, {{"Green", 300}, {"Red", 300}})})});
    const auto b = bakeShow(*show, {});
    int warnings = 0;
    for (const auto& r : logs.records)
        if (r.message == QStringLiteral("Fixture 7 (\"Fx7\") has no universe \u2014 skipping "
                                        "during bake.")) {
            ++warnings;
            EXPECT_EQ(r.name, "ShowPlaybackBuffer");
        }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(b.universes, std::vector<int>{1});
    EXPECT_EQ(std::uint8_t(b.initial.at(1)[511]), 255); // clamped
}

// A scene that reaches a fixture only past the universe's end still makes the universe one the
// show writes: it is in the snapshot (as zeros) and the player takes it over, as it does for a
// fixture whose other channels fit.
TEST(ShowBakeTest, AFixtureDrivenOnlyPastTheUniverseEndStillClaimsItsUniverse) {
    auto edge = patched(9, 511, {"Dimmer", "Red", "Pan"}, 2); // Pan at 513
    auto low = patched(10, 1, {"Dimmer"}, 3);
    auto show = showOf({rowOf(1, edge, {sliders(1, 100, {{"Pan", 40}})}),
                        rowOf(2, low, {sliders(2, 100, {{"Dimmer", 7}})})});
    for (bool tracking : {true, false}) {
        const auto b = bakeShow(*show, {.trackingEnabled = tracking});
        EXPECT_EQ(b.universes, (std::vector<int>{2, 3})) << tracking;
        ASSERT_TRUE(b.initial.count(2)) << tracking;
        EXPECT_EQ(b.initial.at(2), QByteArray(512, '\0')) << tracking;
        for (const auto& f : b.frames)
            for (const auto& d : f.diffs)
                EXPECT_NE(d.universe, 2) << tracking;
    }
}

TEST(ShowBakeTest, StandardRgbChangesTheBakeAndItsFingerprint) {
    auto fx = patched(1, 1, {"Red", "Green", "Blue", "White"});
    fx->activeProfile->colorChannelMode = QStringLiteral("rgbw");
    auto show = showOf(
        {rowOf(1, fx, {sliders(1, 100, {{"color", 0}, {"saturation", 0}, {"brightness", 100}})})});
    const auto layout = bakeShow(*show, {.standardRgb = false});
    const auto rgb = bakeShow(*show, {.standardRgb = true});
    EXPECT_EQ(std::uint8_t(layout.initial.at(1)[3]), 191);
    EXPECT_EQ(std::uint8_t(rgb.initial.at(1)[3]), 0);
    EXPECT_EQ(std::uint8_t(rgb.initial.at(1)[0]), 255);

    const auto fp = showBakeFingerprint(*show, {});
    EXPECT_EQ(fp.size(), 32);
    EXPECT_EQ(fp, showBakeFingerprint(*show, {}));
    EXPECT_NE(fp, showBakeFingerprint(*show, {.standardRgb = true}));
    EXPECT_NE(fp, showBakeFingerprint(*show, {.trackingEnabled = false}));
    show->timelineRows[0]->frames[0]->effect->channelUpdates[0].value = 120;
    EXPECT_NE(fp, showBakeFingerprint(*show, {}));
}

TEST(ShowBakeTest, ReverseMirrorsEveryState) {
    auto fx = patched(1, 1, {"Dimmer", "Red"});
    auto show =
        showOf({rowOf(1, fx,
                      {sliders(1, 200, {{"Dimmer", 30}}),
                       frame(2, QStringLiteral("fade"), 300, {{"all", 0}}),
                       sliders(3, 250, {{"Dimmer", 200}, {"Red", 9}})}),
                rowOf(2, fx, {sliders(4, 90, {{"Red", 60}}), sliders(5, 400, {{"Red", 61}})})});
    const auto fwd = bakeShow(*show, {.trackingEnabled = false});
    const auto rev = reverseShowBuffer(fwd);
    EXPECT_EQ(rev.totalMs, fwd.totalMs);
    EXPECT_EQ(sumOfTimes(rev), fwd.totalMs);
    const auto twice = reverseShowBuffer(rev);
    for (double tau = 0.5; tau < fwd.totalMs; tau += 5)
        for (int ch : {1, 2}) {
            EXPECT_EQ(levelAt(rev, 1, ch, tau), levelAt(fwd, 1, ch, fwd.totalMs - tau))
                << tau << " ch" << ch;
            EXPECT_EQ(levelAt(twice, 1, ch, tau), levelAt(fwd, 1, ch, tau)) << tau;
        }

    ShowPlaybackBuffer still;
    still.totalMs = still.leadInMs = 700;
    still.universes = {3};
    const auto r = reverseShowBuffer(still);
    EXPECT_EQ(r.leadInMs, 700);
    EXPECT_EQ(r.initial.at(3), QByteArray(512, '\0'));
}

TEST(ShowDiffTest, TextForms) {
    EXPECT_EQ(ShowDiff({1, 3, 255}).toString(), "ShowDiff(u1 ch3 = 255)");
    EXPECT_EQ((ShowFrame{25, {{1, 1, 1}, {1, 2, 2}}}).toString(), "ShowFrame(delay 25ms, 2 diffs)");
    EXPECT_NE(ShowDiff({1, 2, 3}).hashCode(), ShowDiff({3, 2, 1}).hashCode());
}

TEST(ShowDiffTest, HoldsTheFullRangesAndALevelAsThePlayerWritesIt) {
    struct Case {
        int universe, channel, value;
        int wantUniverse, wantChannel, wantValue;
    };
    for (const Case& c : {Case{32767, 512, 255, 32767, 512, 255}, Case{0, 1, 0, 0, 1, 0},
                          Case{5, 513, 300, 5, 513, 255}, Case{5, 0, -5, 5, 0, 0}}) {
        const ShowDiff d(c.universe, c.channel, c.value);
        EXPECT_EQ(int(d.universe), c.wantUniverse);
        EXPECT_EQ(int(d.channel), c.wantChannel);
        EXPECT_EQ(int(d.value), c.wantValue) << c.value;
    }
}
