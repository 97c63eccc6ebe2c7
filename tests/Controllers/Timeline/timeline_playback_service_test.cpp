// The live timeline player on virtual time: every value it writes is recorded with the
// virtual time of the write, so the tests read the writes of one channel as a timeline.
#include "Controllers/Timeline/timeline_playback_service.h"

#include <gtest/gtest.h>

#include "Models/Data/model_show_fixtures.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::frame;

namespace {

struct Write {
    int atMs, universe, channel, value;
};

// Dimmer, Red, Green, Blue at 1..4 (fixture 1) or 11..14 (fixture 2) of universe 1.
FixturePtr fixtureAt(int id, int start) {
    auto f =
        kltest::fixture(id, "Fx" + std::to_string(id), start, {"Dimmer", "Red", "Green", "Blue"});
    f->universe = 1;
    return f;
}

FramePtr sliders(int id, int duration, ChannelUpdates u) {
    return frame(id, QStringLiteral("sliders"), duration, std::move(u));
}

RowPtr rowOf(int id, FixturePtr f, std::vector<FramePtr> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->layoutIndex = int(i);
    return kltest::row(id, std::move(f), std::move(frames));
}

ShowPtr showOf(std::vector<RowPtr> rows, int totalTime = 4000) {
    return std::make_shared<ShowData>(1, QStringLiteral("S"), nullptr, std::move(rows), false, 0,
                                      1000, totalTime);
}

std::shared_ptr<const ShowOverrideEffect> overrideOf(ChannelUpdates u, int level,
                                                     std::optional<int> fixtureId = 1) {
    auto o = std::make_shared<ShowOverrideEffect>();
    o->effect = Effect::make(0, QStringLiteral("O"), QStringLiteral("sliders"), std::move(u), 0);
    o->fixtureId = fixtureId;
    o->allFixtures = !fixtureId;
    o->value = level;
    return o;
}

class TimelinePlayer : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    std::vector<Write> writes;
    int flushes = 0;
    std::vector<TimelinePlayerData> emitted;
    std::unique_ptr<TimelinePlaybackService> svc;

    void make(bool tracking = true) {
        svc = std::make_unique<TimelinePlaybackService>(nullptr, tracking);
        svc->setWriter(
            [this](int u, int c, int v) {
                writes.push_back({int(vc->monotonic().time_since_epoch() / 1ms), u, c, v});
            },
            [this] { ++flushes; });
        svc->setOnState([this](TimelinePlayerData d) { emitted.push_back(std::move(d)); });
    }
    void start(ShowPtr show, bool tracking = true) {
        if (!svc) make(tracking);
        svc->initiate(std::move(show), true);
        vc->runDue(); // the preparation yields between rows
    }
    void SetUp() override { vc->advance(1000ms); }
    int nowMs() { return int(vc->monotonic().time_since_epoch() / 1ms); }
    // The writes of one channel of universe 1, times relative to `since`.
    std::vector<std::pair<int, int>> of(int channel, int since) {
        std::vector<std::pair<int, int>> out;
        for (const auto& w : writes)
            if (w.universe == 1 && w.channel == channel) out.push_back({w.atMs - since, w.value});
        return out;
    }
    std::optional<int> last(int channel) {
        std::optional<int> v;
        for (const auto& w : writes)
            if (w.universe == 1 && w.channel == channel) v = w.value;
        return v;
    }
};

TEST_F(TimelinePlayer, AStaticFrameIsWrittenEvery25MsForItsLength) {
    struct Case {
        int duration;
        std::size_t count;
        int lastAt;
    };
    for (const Case c : {Case{1000, 40, 975}, Case{1010, 41, 1000}}) {
        svc.reset();
        writes.clear();
        const int t0 = nowMs();
        start(showOf({rowOf(1, fixtureAt(1, 1), {sliders(1, c.duration, {{"Dimmer", 100}})})}));
        vc->advance(3000ms);
        const auto w = of(1, t0);
        ASSERT_EQ(w.size(), c.count) << c.duration;
        EXPECT_EQ(w.front(), std::make_pair(0, 100));
        EXPECT_EQ(w.back(), std::make_pair(c.lastAt, 100));
        EXPECT_EQ(svc->runningTimers(), 0u); // a finished row keeps its values and its peace
    }
}

// A group row's prepared looks hold every fixture's values in one list: each fixture gets its
// own values at its own addresses, and one without the look's channels gets none.
TEST_F(TimelinePlayer, AGroupRowsLooksReachEachFixtureAtItsOwnAddresses) {
    auto group = std::make_shared<FixtureGroup>(
        7, QStringLiteral("G"),
        std::vector<FixturePtr>{fixtureAt(1, 1), fixtureAt(2, 11),
                                kltest::fixture(3, "Mover", 21, {"Pan", "Tilt"})},
        std::vector<FixtureProfileChannel>{}, 0);
    std::vector<FramePtr> frames{sliders(1, 1000, {{"Dimmer", 100}, {"Blue", 7}}),
                                 sliders(2, 1000, {{"Red", 50}})};
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i]->layoutIndex = int(i);
    const int t0 = nowMs();
    start(showOf({std::make_shared<TimelineRowData>(1, group, nullptr, std::move(frames),
                                                    QStringLiteral("Row"), 0)}));
    for (int channel : {1, 11})
        EXPECT_EQ(of(channel, t0).front(), std::make_pair(0, 100)) << channel;
    for (int channel : {4, 14})
        EXPECT_EQ(of(channel, t0).front(), std::make_pair(0, 7)) << channel;
    EXPECT_TRUE(of(2, t0).empty());
    vc->advance(1000ms);
    for (int channel : {2, 12})
        EXPECT_EQ(of(channel, t0).front(), std::make_pair(1000, 50)) << channel;
    for (int channel : {21, 22})
        EXPECT_TRUE(of(channel, t0).empty()) << channel;
}

TEST_F(TimelinePlayer, AFadeStepsFromTheFrameBeforeToTheFrameAfter) {
    struct Case {
        int duration;
        std::vector<std::pair<int, int>> expected; // (ms, value) checked among the writes
        int endAt;
    };
    for (const Case& c : {Case{1000, {{25, 10}, {50, 15}, {950, 195}}, 975},
                          Case{1010, {{25, 9}}, 1000}, Case{0, {}, 25}}) {
        svc.reset();
        writes.clear();
        const int t0 = nowMs();
        // The only frame of the row: no frame before, so it fades from 0, to its own end.
        auto fade = frame(1, QStringLiteral("fade"), c.duration, {{"Dimmer", 0}});
        fade->effect->fadeTo = Effect::make(5, QStringLiteral("To"), QStringLiteral("sliders"),
                                            ChannelUpdates{{"Dimmer", 200}}, 1000);
        start(showOf({rowOf(1, fixtureAt(1, 1), {fade})}));
        vc->advance(2000ms);
        const auto w = of(1, t0);
        ASSERT_FALSE(w.empty()) << c.duration;
        EXPECT_GT(w.front().first, 0) << "a fade writes nothing when it starts";
        for (const auto& e : c.expected)
            EXPECT_NE(std::find(w.begin(), w.end(), e), w.end())
                << c.duration << ": " << e.first << " -> " << e.second;
        // The end value comes on the tick where the fade is complete; then the fade is over.
        EXPECT_EQ(w.back(), std::make_pair(c.endAt, 200)) << c.duration;
    }
}

// Each fade step tells the output, inside the step's group, the time its values are for (its
// tick's value is the fade's 25 ms on), so the output can carry the steps 25 ms apart however
// late the UI thread made them; a static frame's writes carry no time.
TEST_F(TimelinePlayer, AFadeStepsValuesComeWithTheTimeTheyStandFor) {
    svc = std::make_unique<TimelinePlaybackService>(nullptr, true);
    bool open = false;
    std::vector<std::pair<int, int>> steps; // made at, for (ms)
    svc->setWriter([](int, int, int) {}, [] {}, [&](bool begin) { open = begin; });
    svc->setStepTime([&](Monotonic due) {
        EXPECT_TRUE(open);
        steps.push_back({nowMs(), int(due.time_since_epoch() / 1ms)});
    });
    const int t0 = nowMs();
    auto fade = frame(2, QStringLiteral("fade"), 1000, {{"Dimmer", 0}});
    fade->effect->fadeTo = Effect::make(5, QStringLiteral("To"), QStringLiteral("sliders"),
                                        ChannelUpdates{{"Dimmer", 200}}, 1000);
    start(showOf({rowOf(1, fixtureAt(1, 1), {sliders(1, 500, {{"Dimmer", 50}}), fade})}));
    vc->advance(2000ms);
    ASSERT_EQ(steps.size(), 39u);
    EXPECT_EQ(steps.front().first - t0, 525);
    for (const auto& [made, due] : steps)
        EXPECT_EQ(due - made, 25);
    EXPECT_EQ(steps.back().second - t0, 1500);
}

// The fraction 25 (n + 1) / d is exact in whole numbers; as a real, 0.575 or 0.525 lies a
// shade below itself, and the cut value came out one step short.
TEST_F(TimelinePlayer, AFadeWritesTheExactFractionOfItsSpan) {
    struct Case {
        int from, to, duration;
        int atMs, value;
    };
    for (const Case& c :
         {Case{0, 200, 1000, 550, 115}, Case{0, 200, 3000, 1700, 115}, Case{100, 0, 1000, 525, 45},
          Case{5, 175, 1000, 675, 124}, Case{255, 0, 400, 25, 223}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " over " << c.duration);
        svc.reset();
        writes.clear();
        const int t0 = nowMs();
        auto fade = frame(1, QStringLiteral("fade"), c.duration, {{"Dimmer", 0}});
        fade->effect->fadeFrom = Effect::make(4, QStringLiteral("From"), QStringLiteral("sliders"),
                                              ChannelUpdates{{"Dimmer", c.from}}, 1000);
        fade->effect->fadeTo = Effect::make(5, QStringLiteral("To"), QStringLiteral("sliders"),
                                            ChannelUpdates{{"Dimmer", c.to}}, 1000);
        start(showOf({rowOf(1, fixtureAt(1, 1), {fade})}));
        vc->advance(std::chrono::milliseconds(c.duration + 500));
        const auto w = of(1, t0);
        const auto at = std::find_if(w.begin(), w.end(), [&](auto e) { return e.first == c.atMs; });
        ASSERT_NE(at, w.end());
        EXPECT_EQ(at->second, c.value);
        EXPECT_EQ(w.back().second, c.to);
    }
}

TEST_F(TimelinePlayer, WithTrackingOffADroppedChannelFallsToZeroOrItsOverride) {
    struct Case {
        bool tracking;
        bool overridden;
        std::optional<int> green; // at the start of the second frame
    };
    for (const Case c : {Case{true, false, 50}, Case{false, false, 0}, Case{false, true, 77}}) {
        svc.reset();
        writes.clear();
        make(c.tracking);
        auto show = showOf({rowOf(
            1, fixtureAt(1, 1),
            {sliders(1, 1000, {{"Red", 100}, {"Green", 50}}), sliders(2, 1000, {{"Red", 10}})})});
        svc->initiate(show, false);
        vc->runDue();
        if (c.overridden) {
            // An override holds green, on its own fixture selection.
            svc->setOverrides({{9, overrideOf({{"Green", 77}}, 255)}});
            svc->play();
        } else {
            svc->play();
        }
        const int t0 = nowMs();
        vc->advance(1000ms);
        EXPECT_EQ(last(2), 10);
        EXPECT_EQ(last(3), c.green) << c.tracking << c.overridden;
        auto atStart = of(3, t0);
        if (!c.tracking) {
            EXPECT_EQ(atStart.back(), std::make_pair(1000, *c.green)); // right after the writes
        }
    }
}

TEST_F(TimelinePlayer, AnOverrideWinsOverFramesAndScalesWithItsLevel) {
    start(showOf({rowOf(1, fixtureAt(1, 1), {sliders(1, 4000, {{"Dimmer", 30}})})}));
    const std::size_t emits = emitted.size();
    svc->setOverrides({{1, overrideOf({{"Dimmer", 200}}, 255)}});
    EXPECT_EQ(last(1), 200);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(emitted.size(), emits + 1);
    vc->advance(100ms);
    EXPECT_EQ(last(1), 200); // the frame's repeats are replaced

    // Only the level: the held channels are rewritten, and the state is not published.
    svc->setOverrides({{1, overrideOf({{"Dimmer", 200}}, 128)}});
    EXPECT_EQ(last(1), 100); // 200 x 128 / 255 = 100.39
    EXPECT_EQ(emitted.size(), emits + 1);
    EXPECT_EQ(svc->state().overrides->at(1)->value, 128);

    // The same map again changes and sends nothing.
    const std::size_t before = writes.size();
    const int flushed = flushes;
    svc->setOverrides(*svc->state().overrides);
    EXPECT_EQ(writes.size(), before);
    EXPECT_EQ(flushes, flushed);

    // Removed: 0 at once, then the frame drives the channel again.
    svc->setOverrides({});
    EXPECT_EQ(last(1), 0);
    EXPECT_FALSE(svc->overrideValue(1, 1));
    vc->advance(25ms);
    EXPECT_EQ(last(1), 30);
}

TEST_F(TimelinePlayer, OverridesReleaseOnlyTheirOwnChannels) {
    auto a = fixtureAt(1, 1);
    auto b = fixtureAt(2, 11);
    start(showOf({rowOf(1, a, {sliders(1, 4000, {})}), rowOf(2, b, {sliders(2, 4000, {})})}));
    // Two overrides share the dimmer of fixture 1: the one applied last holds it.
    svc->setOverrides({{1, overrideOf({{"Dimmer", 100}}, 255)}});
    svc->setOverrides({{1, overrideOf({{"Dimmer", 100}}, 255)},
                       {2, overrideOf({{"Dimmer", 150}, {"Red", 60}}, 255)}});
    EXPECT_EQ(last(1), 150);
    // Releasing the later one leaves the other's value, not a dark channel.
    svc->setOverrides({{1, overrideOf({{"Dimmer", 100}}, 255)}});
    EXPECT_EQ(last(1), 100);
    EXPECT_EQ(svc->overrideValue(1, 1), 100);
    EXPECT_FALSE(svc->overrideValue(1, 2)); // red was only the released one's
    EXPECT_EQ(last(2), 0);

    // A new selection for override 1 (fixture 2): the old fixture's channel is freed.
    svc->setOverrides({{1, overrideOf({{"Dimmer", 100}}, 255, 2)}});
    EXPECT_FALSE(svc->overrideValue(1, 1));
    EXPECT_EQ(last(1), 0);
    EXPECT_EQ(svc->overrideValue(1, 11), 100);
    svc->setOverrides({});
    EXPECT_FALSE(svc->overrideValue(1, 11));

    // All fixtures: every row of the show.
    svc->setOverrides({{3, overrideOf({{"Blue", 9}}, 255, std::nullopt)}});
    EXPECT_EQ(svc->overrideValue(1, 4), 9);
    EXPECT_EQ(svc->overrideValue(1, 14), 9);
}

TEST_F(TimelinePlayer, ASequencesItemsStopWhenItsFrameEnds) {
    std::vector<EffectPtr> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(Effect::make(10 + i, QStringLiteral("I"), QStringLiteral("sliders"),
                                     ChannelUpdates{{"Red", 10 * (i + 1)}}, 300, i));
    auto seq = std::make_shared<TimelineFrameData>(
        1, QStringLiteral("Seq"),
        Effect::make(1, QStringLiteral("Seq"), QStringLiteral("sequence"), ChannelUpdates{}, 500,
                     std::nullopt, items),
        false, 0, 500);
    auto emptySeq = std::make_shared<TimelineFrameData>(
        3, QStringLiteral("Empty"),
        Effect::make(3, QStringLiteral("E"), QStringLiteral("sequence"), ChannelUpdates{}, 500,
                     std::nullopt, std::vector<EffectPtr>{}),
        false, 2, 500);
    const int t0 = nowMs();
    start(showOf({rowOf(1, fixtureAt(1, 1), {seq, sliders(2, 500, {{"Dimmer", 5}}), emptySeq})}));
    vc->advance(2000ms);
    const auto red = of(2, t0);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(red.front(), std::make_pair(0, 10));
    EXPECT_NE(std::find(red.begin(), red.end(), std::make_pair(300, 20)), red.end());
    // The third item would start at 600, after the sequence's frame ended at 500.
    for (const auto& w : red)
        EXPECT_NE(w.second, 30) << "at " << w.first;
    // An empty sequence writes nothing for its length.
    for (const auto& w : writes)
        EXPECT_LT(w.atMs - t0, 1000);
}

TEST_F(TimelinePlayer, AnimatedChannelsRunForTheFrameAndEndAtTheirMinimum) {
    AnimationChannelFunction f;
    f.channelName = "Dimmer";
    f.loopTime = 500;
    f.minValue = 20;
    f.maxValue = 220;
    f.curve = KLCurves::linear();
    f.mirrorCurve = false;
    AnimationChannelFunction still = f;
    still.channelName = "Red";
    still.loopTime = 0; // nothing to divide by: the start value, once
    still.startValue = 66;
    const int t0 = nowMs();
    start(showOf({rowOf(1, fixtureAt(1, 1),
                        {frame(1, QStringLiteral("animation"), 2000,
                               {ChannelValueUpdateData("Dimmer", 0, std::nullopt, f),
                                ChannelValueUpdateData("Red", 0, std::nullopt, still)})})}));
    vc->advance(3000ms);
    const auto dim = of(1, t0);
    ASSERT_GT(dim.size(), 20u);
    int high = 0;
    for (const auto& [at, v] : dim) {
        EXPECT_GE(v, 20);
        EXPECT_LE(v, 220);
        high = std::max(high, v);
    }
    EXPECT_GT(high, 150);
    EXPECT_EQ(dim.back(), std::make_pair(1975, 20)); // the end watch sets the minimum
    EXPECT_EQ(of(2, t0), (std::vector<std::pair<int, int>>{{0, 66}}));
    EXPECT_EQ(svc->runningTimers(), 0u);
}

TEST_F(TimelinePlayer, TransportStopWritesNothingAndRestartClearsWhatTheRunLeft) {
    auto show = showOf({rowOf(
        1, fixtureAt(1, 1), {sliders(1, 1000, {{"Green", 50}}), sliders(2, 1000, {{"Red", 9}})})});
    start(show);
    vc->advance(1500ms);
    svc->stop();
    EXPECT_FALSE(svc->state().isPlaying);
    EXPECT_EQ(svc->state().currentFrames.at(1), 0);
    const std::size_t n = writes.size();
    vc->advance(2000ms);
    EXPECT_EQ(writes.size(), n); // stopped: the last values stay as they are
    EXPECT_EQ(svc->runningTimers(), 0u);

    // Restart: the first frame runs again, and red (touched by the last run, not by the new
    // start) goes back to 0.
    svc->restart();
    EXPECT_TRUE(svc->state().isPlaying);
    EXPECT_EQ(last(3), 50);
    EXPECT_EQ(last(2), 0);
}

TEST_F(TimelinePlayer, ALaterInitiateSupersedesOneStillPreparing) {
    make();
    auto first = showOf({rowOf(1, fixtureAt(1, 1), {sliders(1, 1000, {{"Dimmer", 1}})}),
                         rowOf(2, fixtureAt(2, 11), {sliders(2, 1000, {{"Dimmer", 2}})})});
    auto second = showOf({rowOf(3, fixtureAt(1, 1), {sliders(3, 1000, {{"Red", 3}})})});
    auto f1 = svc->initiate(first, true);
    EXPECT_TRUE(svc->state().isPlaying);
    EXPECT_FALSE(svc->state().buffered);
    auto f2 = svc->initiate(second, false);
    vc->runDue();
    EXPECT_TRUE(f2.isFinished());
    EXPECT_TRUE(svc->state().buffered);
    EXPECT_FALSE(svc->state().isPlaying);
    EXPECT_EQ(svc->prebuiltRows().size(), 1u);
    EXPECT_TRUE(svc->prebuiltRows().count(3));
    EXPECT_TRUE(writes.empty()); // the first show never started
}

} // namespace
