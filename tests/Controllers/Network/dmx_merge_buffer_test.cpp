#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/dmx_merge_buffer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace kl;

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
