#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_messages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <tuple>
#include <vector>

using namespace kl;
using namespace std::chrono_literals;

namespace {

struct RecordingSink : DmxSink {
    std::vector<std::tuple<int, int, int>> values;
    int flushes = 0;
    std::vector<int> blackouts;
    int blackoutAlls = 0;
    void setValue(int u, int c, int v) override { values.emplace_back(u, c, v); }
    void flush() override { ++flushes; }
    void blackout(int u) override { blackouts.push_back(u); }
    void blackoutAll() override { ++blackoutAlls; }
};

struct LogCapture {
    std::vector<QString> messages;
    Logs::Sink previous;
    LogLevel previousLevel;
    LogCapture() {
        previousLevel = Logs::minVerbosity();
        Logs::setMinVerbosity(LogLevel::verbose);
        previous = Logs::setSink([this](const LogRecord& r) { messages.push_back(r.message); });
    }
    ~LogCapture() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(previousLevel);
    }
};

class MergeBufferTest : public ::testing::Test {
protected:
    RecordingSink sink;
    DmxMergeBuffer buffer{sink};
    std::vector<bool> activity;
    void SetUp() override {
        buffer.onOutputActivity = [this](bool a) { activity.push_back(a); };
    }
    int merged(int u, int c) {
        auto m = buffer.readMergedBuffer(u);
        return m ? static_cast<unsigned char>((*m)[c - 1]) : -1;
    }
};

} // namespace

TEST_F(MergeBufferTest, OutOfRangeChannelsAreRejectedWithWarning) {
    LogCapture logs;
    buffer.setValue(DmxSource::manual, 1, 0, 10);
    buffer.setValue(DmxSource::manual, 1, 513, 10);
    buffer.setValue(DmxSource::manual, 1, 600, 10);
    buffer.setValueLocal(1, 0, 10);
    ASSERT_EQ(logs.messages.size(), 4u);
    EXPECT_EQ(logs.messages[0], "setValue: channel 0 out of range 1-512");
    EXPECT_EQ(logs.messages[2], "setValue: channel 600 out of range 1-512");
    EXPECT_EQ(logs.messages[3], "setValueLocal: channel 0 out of range 1-512");
    EXPECT_TRUE(sink.values.empty());
    EXPECT_TRUE(activity.empty());
    EXPECT_FALSE(buffer.readMergedBuffer(1).has_value());
}

TEST_F(MergeBufferTest, ValuesAreClamped) {
    buffer.setValue(DmxSource::manual, 1, 1, 300);
    buffer.setValue(DmxSource::manual, 1, 2, -5);
    EXPECT_EQ(merged(1, 1), 255);
    EXPECT_EQ(merged(1, 2), 0);
    ASSERT_EQ(sink.values.size(), 1u);
    EXPECT_EQ(sink.values[0], std::make_tuple(1, 1, 255));
}

TEST_F(MergeBufferTest, FirstZeroWriteCreatesLayerButTellsSinkNothing) {
    buffer.setValue(DmxSource::manual, 4, 10, 0);
    EXPECT_EQ(activity, std::vector<bool>{true});
    EXPECT_TRUE(sink.values.empty());
    buffer.setValue(DmxSource::effects, 4, 10, 0);
    EXPECT_EQ(activity.size(), 1u); // one call per transition
    EXPECT_FALSE(buffer.sourceHasOutput(DmxSource::manual));
}

TEST_F(MergeBufferTest, RepeatedWriteOfSameValueSendsOnce) {
    buffer.setValue(DmxSource::manual, 1, 5, 80);
    buffer.setValue(DmxSource::manual, 1, 5, 80);
    EXPECT_EQ(sink.values.size(), 1u);
}

// Merge tables: (mode, writes in order, merged value, value after releasing `effects`).
struct MergeCase {
    DmxMergeMode mode;
    int manualValue;
    int effectsValue;
    bool manualFirst;
    int expectMerged;
    int expectAfterRelease;
};

class MergeTableTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTableTest, MergesAndFallsBack) {
    const auto& c = GetParam();
    RecordingSink sink;
    DmxMergeBuffer buffer(sink);
    buffer.mode = c.mode;
    if (c.manualFirst) {
        buffer.setValue(DmxSource::manual, 2, 7, c.manualValue);
        buffer.setValue(DmxSource::effects, 2, 7, c.effectsValue);
    } else {
        buffer.setValue(DmxSource::effects, 2, 7, c.effectsValue);
        buffer.setValue(DmxSource::manual, 2, 7, c.manualValue);
    }
    EXPECT_EQ(static_cast<unsigned char>((*buffer.readMergedBuffer(2))[6]), c.expectMerged);
    buffer.releaseSource(DmxSource::effects);
    EXPECT_EQ(static_cast<unsigned char>((*buffer.readMergedBuffer(2))[6]), c.expectAfterRelease);
    ASSERT_FALSE(sink.values.empty());
    EXPECT_EQ(std::get<2>(sink.values.back()), c.expectAfterRelease);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeTableTest,
    ::testing::Values(
        // HTP: the highest wins whatever the order.
        MergeCase{DmxMergeMode::htp, 100, 200, true, 200, 100},
        MergeCase{DmxMergeMode::htp, 100, 200, false, 200, 100},
        MergeCase{DmxMergeMode::htp, 250, 10, true, 250, 250},
        // LTP: the latest writer owns the channel; its release falls back to HTP of the rest.
        MergeCase{DmxMergeMode::ltp, 200, 100, true, 100, 200},
        MergeCase{DmxMergeMode::ltp, 200, 100, false, 200, 200},
        MergeCase{DmxMergeMode::ltp, 0, 100, true, 100, 0}));

TEST_F(MergeBufferTest, LtpOwnerWithoutLayerInUniverseGivesZeroOnlyThere) {
    buffer.mode = DmxMergeMode::ltp;
    buffer.setValue(DmxSource::manual, 1, 1, 50);
    buffer.setValue(DmxSource::effects, 2, 1, 70);
    EXPECT_EQ(merged(1, 1), 50);
    EXPECT_EQ(merged(2, 1), 70);
}

TEST_F(MergeBufferTest, ExclusiveSourceDrivesOtherUniversesToZeroAndBack) {
    buffer.setValue(DmxSource::manual, 3, 1, 90);
    buffer.setValue(DmxSource::manual, 5, 2, 40);
    buffer.setValue(DmxSource::editor, 5, 2, 10);
    sink.values.clear();
    buffer.setExclusiveSource(DmxSource::editor);
    EXPECT_EQ(merged(3, 1), 0);
    EXPECT_EQ(merged(5, 2), 10);
    // Only changed channels are forwarded.
    EXPECT_EQ(sink.values, (std::vector<std::tuple<int, int, int>>{{3, 1, 0}, {5, 2, 10}}));
    // Writes of other sources stay hidden while the editor is exclusive.
    sink.values.clear();
    buffer.setValue(DmxSource::manual, 3, 1, 95);
    EXPECT_TRUE(sink.values.empty());
    buffer.clearExclusiveSource();
    EXPECT_EQ(merged(3, 1), 95);
    EXPECT_EQ(merged(5, 2), 40);
}

TEST_F(MergeBufferTest, ReleasingExclusiveSourceKeepsZeroUntilCleared) {
    buffer.setValue(DmxSource::manual, 1, 1, 60);
    buffer.setValue(DmxSource::editor, 1, 1, 30);
    buffer.setExclusiveSource(DmxSource::editor);
    buffer.releaseSource(DmxSource::editor);
    EXPECT_EQ(merged(1, 1), 0);
    buffer.clearExclusiveSource();
    EXPECT_EQ(merged(1, 1), 60);
}

TEST_F(MergeBufferTest, ReleaseOfUnwrittenSourceDoesNothing) {
    buffer.releaseSource(DmxSource::test);
    EXPECT_TRUE(activity.empty());
    buffer.setValue(DmxSource::manual, 1, 1, 5);
    buffer.releaseSource(DmxSource::manual);
    EXPECT_EQ(activity, (std::vector<bool>{true, false}));
    EXPECT_EQ(merged(1, 1), 0);
    // A new layer starts a new active period.
    buffer.setValue(DmxSource::test, 1, 1, 5);
    EXPECT_EQ(activity, (std::vector<bool>{true, false, true}));
}

TEST_F(MergeBufferTest, BlackoutRules) {
    buffer.blackout(9);
    EXPECT_TRUE(sink.blackouts.empty());
    buffer.blackoutAll();
    EXPECT_EQ(sink.blackoutAlls, 1);

    buffer.setValue(DmxSource::manual, 1, 1, 200);
    buffer.setValue(DmxSource::effects, 1, 2, 100);
    sink.values.clear();
    buffer.blackout(1);
    EXPECT_EQ(sink.blackouts, std::vector<int>{1});
    EXPECT_TRUE(sink.values.empty()); // one blackout, no per-channel calls
    EXPECT_EQ(merged(1, 1), 0);
    EXPECT_FALSE(buffer.sourceHasOutput(DmxSource::manual));
    EXPECT_TRUE(buffer.hasOutput()); // layers remain until released
    // The cache was zeroed, so writing the old value again is a change.
    buffer.setValue(DmxSource::manual, 1, 1, 200);
    EXPECT_EQ(sink.values.size(), 1u);
}

TEST_F(MergeBufferTest, FrameSourceFillsWholeLayerAndMaskGivesUpOwnership) {
    buffer.mode = DmxMergeMode::ltp;
    buffer.setValue(DmxSource::manual, 1, 20, 120);
    QByteArray frame(10, char(7));
    buffer.setFrameSource(1, frame);
    EXPECT_EQ(merged(1, 1), 7);
    EXPECT_EQ(merged(1, 11), 0);
    EXPECT_EQ(merged(1, 20), 0); // timeline owns every channel without a mask
    buffer.setFrameSource(1, frame, QByteArray(512, 0));
    EXPECT_EQ(merged(1, 20), 120); // back to HTP of the layers
    EXPECT_EQ(merged(1, 1), 7);
}

TEST_F(MergeBufferTest, SetValuesTruncatesWithWarning) {
    LogCapture logs;
    buffer.setValues(DmxSource::editor, 1, std::vector<int>{});
    EXPECT_FALSE(buffer.readMergedBuffer(1).has_value());
    buffer.setValues(DmxSource::editor, 1, std::vector<int>(600, 300));
    ASSERT_EQ(logs.messages.size(), 1u);
    EXPECT_EQ(logs.messages[0], "setValues: range 1..600 truncated to 1..512");
    EXPECT_EQ(merged(1, 512), 255);
    EXPECT_EQ(sink.values.size(), 512u);
}

TEST_F(MergeBufferTest, SetValueLocalUpdatesCacheSilently) {
    buffer.setValueLocal(1, 3, 77);
    EXPECT_EQ(merged(1, 3), 77);
    EXPECT_TRUE(sink.values.empty());
    buffer.setValue(DmxSource::manual, 1, 3, 77);
    EXPECT_TRUE(sink.values.empty());
}

TEST_F(MergeBufferTest, ReadMergedBufferIsACopy) {
    buffer.setValue(DmxSource::manual, 1, 1, 1);
    auto copy = buffer.readMergedBuffer(1);
    (*copy)[0] = 99;
    EXPECT_EQ(merged(1, 1), 1);
    EXPECT_EQ(copy->size(), 512);
}

// Universes are found by number through a table for the numbers a node carries and a map for
// any other; a writer hopping between them, on either side of the table's end, keeps each
// universe its own.
TEST_F(MergeBufferTest, EveryUniverseNumberKeepsItsOwnSlotsWhileWritesHopBetweenThem) {
    const std::vector<int> universes = {1, 32767, 32768, -1, 0, 100000, 2};
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < universes.size(); ++i)
            buffer.setValue(DmxSource::effects, universes[i], 1 + round, int(i) * 10 + round);
    for (std::size_t i = 0; i < universes.size(); ++i)
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(merged(universes[i], 1 + round), int(i) * 10 + round)
                << "universe " << universes[i];
    EXPECT_EQ(merged(3, 1), -1); // never written: no cache
    auto listed = universes;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(buffer.mergedUniverses(), listed);
    // Every write told but the first, a 0 where the universe already held 0.
    EXPECT_EQ(sink.values.size(), universes.size() * 3 - 1);
}

namespace {

// A frame of the timeline layer made for later: the values at the given channels, 0 elsewhere.
QByteArray frameOf(std::initializer_list<std::pair<int, int>> values) {
    QByteArray f(512, '\0');
    for (const auto& [c, v] : values)
        f[c - 1] = char(v);
    return f;
}

} // namespace

// A show's next frame made ahead: held beside the layer, so that every write until its time
// merges with the look as it stands now, and merged when it comes due with the other layers as
// they stand then (HTP: the higher of each channel; LTP: the frame takes back its channels at its
// time, the latest writer there).
TEST_F(MergeBufferTest, AFrameMadeForLaterMergesAtItsTimeWithTheLayersAsTheyStandThen) {
    for (const auto mode : {DmxMergeMode::htp, DmxMergeMode::ltp}) {
        SCOPED_TRACE(int(mode));
        RecordingSink out;
        DmxMergeBuffer b{out};
        b.mode = mode;
        const auto at = [&](int c) { return int(std::uint8_t(b.readMergedBuffer(1)->at(c - 1))); };
        const Monotonic t0{Micros(1'000'000)};
        b.setFrameSource(1, frameOf({{1, 90}, {2, 100}}));
        {
            DmxWriteBatch batch(b);
            b.holdUntil(t0 + 40ms, 7);
            b.setFrameSource(1, frameOf({{1, 30}, {2, 100}, {3, 60}}));
            b.flush();
        }
        EXPECT_EQ(at(1), 90); // nothing of the next frame yet
        EXPECT_EQ(at(3), 0);
        ASSERT_EQ(b.heldCount(), 1u);
        EXPECT_EQ(b.nextDue(true), t0 + 40ms);
        EXPECT_EQ(b.heldValue(1, 3), 60);
        b.setValue(DmxSource::effects, 1, 1, 52); // a fader step inside the lead
        EXPECT_EQ(at(1), mode == DmxMergeMode::htp ? 90 : 52);
        EXPECT_EQ(at(3), 0);
        EXPECT_FALSE(b.promote(t0 + 39ms));
        EXPECT_TRUE(b.promote(t0 + 40ms));
        EXPECT_EQ(at(1), mode == DmxMergeMode::htp ? 52 : 30);
        EXPECT_EQ(at(2), 100);
        EXPECT_EQ(at(3), 60);
        EXPECT_EQ(b.heldCount(), 0u);
    }
}

// Until its time, a write of the timeline layer to a channel is the newer word there, unless it
// is the value waiting (a writer sending the look it made ahead again, or another writer's
// composition holding it): that still waits. A blackout of its universe, the layer's release or
// its writer's cancel drop what is held; a cancel merges first what has come due by its time.
TEST_F(MergeBufferTest, WhatIsHeldGivesWayToNewerWordsOfItsLayerAndItsWriter) {
    const Monotonic t0{Micros(1'000'000)};
    const auto hold = [&](int tag, Micros in, std::initializer_list<std::pair<int, int>> values,
                          int u = 1) {
        DmxWriteBatch batch(buffer);
        buffer.holdUntil(t0 + in, tag);
        buffer.setFrameSource(u, frameOf(values));
        buffer.flush();
    };
    buffer.setFrameSource(1, frameOf({{1, 10}, {2, 20}}));
    hold(1, 20ms, {{1, 11}, {2, 21}});
    buffer.setValue(DmxSource::timeline, 1, 1, 15); // newer: at once, and it stays
    buffer.setValue(DmxSource::timeline, 1, 2, 21); // the value waiting: it waits
    EXPECT_EQ(merged(1, 1), 15);
    EXPECT_EQ(merged(1, 2), 20);
    buffer.promote(t0 + 20ms);
    EXPECT_EQ(merged(1, 1), 15);
    EXPECT_EQ(merged(1, 2), 21);

    hold(1, 40ms, {{1, 1}}, 1);
    hold(2, 40ms, {{1, 2}}, 2);
    hold(1, 50ms, {{1, 3}}, 3);
    buffer.blackout(1);
    EXPECT_EQ(buffer.heldCount(), 2u);
    // Writer 2's is due by the cancel's time: merged first; writer 1's later one goes.
    buffer.cancelPending(1, t0 + 45ms);
    EXPECT_EQ(merged(2, 1), 2);
    EXPECT_EQ(buffer.heldCount(), 0u);
    EXPECT_LE(merged(3, 1), 0); // never merged
    hold(2, 60ms, {{1, 9}}, 3);
    buffer.releaseSource(DmxSource::timeline);
    EXPECT_EQ(buffer.heldCount(), 0u);
    EXPECT_FALSE(buffer.promote(t0 + 60ms));
    EXPECT_LE(merged(3, 1), 0);
}

namespace {

// A follower that plays every call on a buffer of its own at once, as the network worker does.
struct PlayingFollower : EngineMergeWriter {
    RecordingSink out;
    DmxMergeBuffer copy{out};
    int messages = 0;
    void play() {
        if (empty()) return;
        ++messages;
        ASSERT_TRUE(EngineMergeCalls::play(take(), copy));
    }
};

} // namespace

// The worker's buffer follows the UI thread's: every call that changed the buffer reaches it and
// no other, and made there alike it holds the same merged values and the same writes for later,
// through writers of every kind, both merge modes, an exclusive preview, releases, blackouts,
// cancels and the times that come (whichever side merges them first, in HTP); a restore starts a
// new one where the first stands.
TEST(MergeBufferFollower, MakingTheCallsAlikeHoldsTheSameLayers) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
        for (const auto mode : {DmxMergeMode::htp, DmxMergeMode::ltp}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", mode " << int(mode));
            std::mt19937 random(seed);
            RecordingSink sink;
            DmxMergeBuffer ui{sink};
            ui.mode = mode;
            PlayingFollower follower;
            ui.setFollower(&follower);
            Monotonic now{Micros(5'000'000)};
            const auto pick = [&](int n) { return int(random() % unsigned(n)); };
            const auto same = [&](DmxMergeBuffer& other) {
                // A universe merged to zeros is one never merged.
                const auto values = [](const DmxMergeBuffer& b, int u) {
                    return b.readMergedBuffer(u).value_or(QByteArray(512, '\0'));
                };
                for (int u = 0; u < 3; ++u)
                    EXPECT_EQ(values(ui, u), values(other, u)) << "universe " << u;
                EXPECT_EQ(ui.heldCount(), other.heldCount());
            };
            for (int step = 0; step < 3000; ++step) {
                const int u = pick(3), c = 1 + pick(6), v = pick(4) * 80;
                const auto source = static_cast<DmxSource>(pick(kDmxSourceCount));
                switch (pick(12)) {
                case 0:
                case 1:
                    ui.setValue(source, u, c, v);
                    break;
                case 2:
                    ui.setRange(source, u, c, {v, 255 - v, v / 2});
                    break;
                case 3:
                case 4: {
                    QByteArray mask(512, char(pick(2)));
                    ui.setFrameSource(u, frameOf({{c, v}, {c + 1, 200 - v}}),
                                      pick(2) ? std::optional(mask) : std::nullopt);
                    break;
                }
                case 5:
                case 6: {
                    // A show's (or a preview's) next look, made for later.
                    DmxWriteBatch batch(ui);
                    ui.holdUntil(now + Millis(5 + 10 * pick(4)), 1 + pick(2));
                    if (pick(2))
                        ui.setFrameSource(u, frameOf({{c, v}}));
                    else
                        ui.setValue(DmxSource::timeline, u, c, v);
                    if (pick(2)) ui.flush();
                    break;
                }
                case 7:
                    if (pick(4) == 0) ui.releaseSource(source);
                    if (pick(8) == 0) ui.blackout(u);
                    if (pick(30) == 0) ui.blackoutAll();
                    break;
                case 8:
                    ui.cancelPending(1 + pick(2), now);
                    break;
                case 9:
                    if (pick(2))
                        ui.setExclusiveSource(DmxSource::editor);
                    else
                        ui.clearExclusiveSource();
                    break;
                default: {
                    // Time goes on; each side merges what has come due by its own clock, in HTP one
                    // of them a step later than the other now and then (in LTP the latest writer
                    // owns a channel, so both merge what comes due at the same moments), and they
                    // are compared where both have caught up.
                    follower.play();
                    ui.promote(now);
                    follower.copy.promote(now);
                    same(follower.copy);
                    now += Millis(1 + pick(12));
                    const int first = mode == DmxMergeMode::htp ? pick(3) : 0;
                    if (first != 1) ui.promote(now);
                    if (first != 2) follower.copy.promote(now);
                    break;
                }
                }
                follower.play();
            }
            follower.copy.promote(Monotonic::max());
            DmxMergeBuffer::State state = ui.snapshot();
            ui.promote(Monotonic::max());
            same(follower.copy);
            // A new worker, started from the first's state.
            RecordingSink restoredOut;
            DmxMergeBuffer restored{restoredOut};
            restored.restore(state);
            restored.promote(Monotonic::max());
            same(restored);
        }
}

// A write that changes nothing is not told: a repeated value, a frame sent again, the same value
// over what the Bluetooth link alone was given (it stays the link's), a release of what was
// never written.
TEST(MergeBufferFollower, OnlyCallsThatChangeSomethingAreTold) {
    RecordingSink sink;
    DmxMergeBuffer ui{sink};
    PlayingFollower follower;
    ui.setFollower(&follower);
    ui.setValue(DmxSource::manual, 1, 1, 50);
    follower.play();
    EXPECT_EQ(follower.messages, 1);
    ui.setValue(DmxSource::manual, 1, 1, 50);
    ui.setFrameSource(2, frameOf({{1, 7}}));
    follower.play();
    ui.setFrameSource(2, frameOf({{1, 7}}));
    ui.releaseSource(DmxSource::test);
    ui.setValueLocal(1, 3, 77);
    ui.setValue(DmxSource::manual, 1, 3, 77);
    follower.play();
    EXPECT_EQ(follower.messages, 2);
    EXPECT_EQ(follower.copy.readMergedBuffer(1)->at(2), 0);
    // A new worker is given what the network was told there, not the link's value.
    RecordingSink out;
    DmxMergeBuffer restored{out};
    restored.restore(ui.snapshot());
    EXPECT_EQ(restored.readMergedBuffer(1)->at(0), char(50));
    EXPECT_EQ(restored.readMergedBuffer(1)->at(2), 0);
}
