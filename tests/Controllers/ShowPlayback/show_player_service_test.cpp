// The player of a baked show on virtual time: looks and masks, transport, play modes and the
// timecode chase.
#include "Controllers/ShowPlayback/show_player_service.h"

#include <gtest/gtest.h>

#include "Controllers/Database/sql/db_test_support.h"

using namespace kl;
using namespace std::chrono_literals;

namespace {

struct Sent {
    std::int64_t atMs;
    int universe;
    QByteArray data;
    QByteArray mask;
    int value(int channel) const { return std::uint8_t(data[channel - 1]); }
    bool claims(int channel) const { return mask[channel - 1] != 0; }
};

// Channel 1 of universe 1 steps 10, 20, 30... every `frameMs`; universe 2 holds 99 on ch 5.
ShowPlaybackBuffer ramp(int frames, int frameMs = 1000) {
    ShowPlaybackBuffer b;
    b.universes = {1, 2};
    b.initial[1] = QByteArray(512, '\0');
    b.initial[2] = QByteArray(512, '\0');
    b.initial[2][4] = char(99);
    for (int i = 0; i < frames; ++i)
        b.frames.push_back({frameMs, {{1, 1, (i + 1) * 10}}});
    b.totalMs = frames * frameMs;
    return b;
}

class PlayerTest : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    ShowPlayerService p;
    std::vector<Sent> sent;
    std::vector<ShowPlaybackStatus> statuses;
    int flushes = 0;
    std::int64_t t0 = 0;

    void SetUp() override {
        t0 = p.nowMs();
        p.onFrame = [this](int u, const QByteArray& d, const QByteArray& m) {
            sent.push_back({p.nowMs() - t0, u, QByteArray(d.constData(), d.size()),
                            QByteArray(m.constData(), m.size())});
        };
        p.onFlush = [this] { ++flushes; };
        p.onStatus = [this](ShowPlaybackStatus s) { statuses.push_back(s); };
    }
    void advance(std::chrono::milliseconds ms) { vc->advance(ms); }
    std::optional<Sent> lastOf(int universe) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->universe == universe) return *it;
        return std::nullopt;
    }
};

TEST_F(PlayerTest, FramesLeaveAtTheirTimeAndPauseResumes) {
    p.loadBuffer(ramp(4));
    EXPECT_EQ(p.status(), ShowPlaybackStatus::ready);
    EXPECT_TRUE(sent.empty());
    p.play();
    ASSERT_EQ(sent.size(), 2u); // every universe at the start
    EXPECT_EQ(sent[0].value(1), 10);
    EXPECT_EQ(sent[1].value(5), 99);
    sent.clear();
    advance(999ms);
    EXPECT_TRUE(sent.empty());
    advance(1ms);
    ASSERT_EQ(sent.size(), 1u); // only the changed universe
    EXPECT_EQ(sent[0].atMs, 1000);
    EXPECT_EQ(sent[0].value(1), 20);

    advance(234ms);
    p.pause();
    EXPECT_EQ(p.positionMs(), 1234);
    advance(5s);
    EXPECT_EQ(p.positionMs(), 1234);
    sent.clear();
    p.play();
    EXPECT_EQ(sent.size(), 2u); // resumed: every universe again
    advance(765ms);
    EXPECT_EQ(sent.size(), 2u);
    advance(1ms);
    EXPECT_EQ(lastOf(1)->value(1), 30);
    EXPECT_EQ(p.positionMs(), 2000);

    advance(2s);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::completed);
    EXPECT_EQ(p.positionMs(), 4000);
    EXPECT_EQ(statuses, (std::vector<ShowPlaybackStatus>{
                            ShowPlaybackStatus::ready, ShowPlaybackStatus::playing,
                            ShowPlaybackStatus::paused, ShowPlaybackStatus::playing,
                            ShowPlaybackStatus::completed}));
}

TEST_F(PlayerTest, AnHourLongShowEndsWithinAFrameOfItsLength) {
    // 25 ms frames for an hour; the timer callbacks arrive late by a varying amount, and the
    // position still comes from the clock.
    p.loadBuffer(ramp(144000, 25));
    p.play();
    std::int64_t lastFrameAt = -1;
    p.onFrame = [&](int u, const QByteArray&, const QByteArray&) {
        if (u == 1) lastFrameAt = p.nowMs() - t0;
    };
    for (int i = 0; i < 3600 * 4 && p.status() == ShowPlaybackStatus::playing; ++i)
        advance(std::chrono::milliseconds(250 + (i % 3)));
    EXPECT_EQ(p.status(), ShowPlaybackStatus::completed);
    // The last frame starts at 3 599 975 ms; advance() runs each callback at its due time.
    EXPECT_EQ(lastFrameAt, 3'599'975);
    EXPECT_EQ(p.positionMs(), 3'600'000);
}

// A buffer whose total time is negative (the decoder refuses one from a file; a buffer made
// in memory may still carry it) plays as an empty show: the position never goes below 0.
TEST_F(PlayerTest, ANegativeTotalTimeKeepsThePositionAtZero) {
    ShowPlaybackBuffer b = ramp(2);
    b.totalMs = -5;
    p.loadBuffer(b);
    EXPECT_EQ(p.totalMs(), 0);
    p.play();
    advance(500ms);
    EXPECT_EQ(p.positionMs(), 0);
    p.seekTo(300);
    EXPECT_EQ(p.positionMs(), 0);
}

TEST_F(PlayerTest, StopAndBlackoutReleaseTheShowsChannels) {
    p.loadBuffer(ramp(3));
    p.play();
    advance(1234ms);
    sent.clear();
    // What a listener reads when it hears of the stop is what it shows.
    std::vector<int> heard;
    p.onStatus = [&](ShowPlaybackStatus) { heard.push_back(p.positionMs()); };
    p.blackout();
    EXPECT_EQ(heard, std::vector<int>{1234});
    EXPECT_EQ(p.positionMs(), 1234);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::stopped);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) {
        EXPECT_EQ(s.data.count('\0'), 512);
        EXPECT_EQ(s.mask.count('\0'), 512);
    }
    p.play();
    EXPECT_EQ(p.positionMs(), 0);
    EXPECT_EQ(lastOf(1)->value(1), 10);
}

TEST_F(PlayerTest, LoopBounceAndOnceAtTheEnd) {
    p.setLoop(true);
    p.loadBuffer(ramp(2));
    p.play();
    advance(2000ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::playing);
    EXPECT_EQ(lastOf(1)->value(1), 10); // back to the first look
    EXPECT_EQ(p.positionMs(), 0);

    // A show of length 0 completes instead of looping.
    ShowPlaybackBuffer empty;
    empty.universes = {1};
    p.loadBuffer(empty);
    p.play();
    advance(1ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::completed);

    p.setPlayMode(ShowPlayMode::bounce);
    p.loadBuffer(ramp(2));
    p.play();
    advance(1000ms);
    EXPECT_EQ(lastOf(1)->value(1), 20);
    advance(1000ms); // the reverse pass starts at the forward end look
    EXPECT_EQ(lastOf(1)->value(1), 20);
    advance(1000ms);
    EXPECT_EQ(lastOf(1)->value(1), 10);
    p.stop();
    p.play(); // forward again
    advance(1000ms);
    EXPECT_EQ(lastOf(1)->value(1), 20);

    p.setPlayMode(ShowPlayMode::once);
    p.endHold = false;
    p.stop();
    p.play();
    sent.clear();
    advance(2000ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::completed);
    EXPECT_EQ(lastOf(1)->data.count('\0'), 512); // blacked out at the end
}

// With a lead, each frame is made that long before its time and handed over with its time
// (the network worker sends it then), so a UI thread late by less than the lead delays none;
// a loop's next pass is made ahead the same way, and a transport action still goes at once.
TEST_F(PlayerTest, WithALeadFramesAreMadeAheadAndHandedOverWithTheirTime) {
    const Monotonic m0 = vc->monotonic();
    std::vector<std::pair<std::int64_t, std::int64_t>> timed; // made at, due (ms)
    p.onAhead = [&](Monotonic due) {
        timed.emplace_back(p.nowMs() - t0, (due - m0).count() / 1000);
    };
    p.lead = 40ms;
    p.setLoop(true);
    p.loadBuffer(ramp(3));
    p.play();
    EXPECT_EQ(flushes, 1); // the first look: at once
    advance(959ms);
    EXPECT_TRUE(timed.empty());
    advance(1ms);
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0], (std::pair<std::int64_t, std::int64_t>{960, 1000}));
    EXPECT_EQ(lastOf(1)->value(1), 20);
    EXPECT_EQ(p.positionMs(), 960);
    advance(1000ms);
    ASSERT_EQ(timed.size(), 2u);
    EXPECT_EQ(timed[1], (std::pair<std::int64_t, std::int64_t>{1960, 2000}));
    advance(1000ms); // the next pass's first look, due at the end of this one
    ASSERT_EQ(timed.size(), 3u);
    EXPECT_EQ(timed[2], (std::pair<std::int64_t, std::int64_t>{2960, 3000}));
    EXPECT_EQ(lastOf(1)->value(1), 10);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::playing);
    advance(1000ms);
    ASSERT_EQ(timed.size(), 4u);
    EXPECT_EQ(timed[3], (std::pair<std::int64_t, std::int64_t>{3960, 4000}));
    EXPECT_EQ(lastOf(1)->value(1), 20);
    EXPECT_EQ(flushes, 1 + 4); // the first look's, then one for each send made ahead
    p.stop();
    EXPECT_EQ(flushes, 6);
    EXPECT_EQ(timed.size(), 4u);
}

// With a lead, whatever stops or moves time takes back what was made ahead and has not come
// due: the output is told once (onCancelAhead), and the looks go back to the position, so that
// what is sent next starts from the look on stage; a change of the overrides or the speed makes
// the frame again.
TEST_F(PlayerTest, WhatStopsOrMovesTimeTakesBackTheFramesMadeAhead) {
    struct Case {
        const char* what;
        std::function<void(ShowPlayerService&)> act;
        int look;     // channel 1 of universe 1 after it
        int position; // ms
        ShowPlaybackStatus status;
        bool madeAgain = false; // the frame at 1000 is made ahead again at once
    };
    const std::vector<Case> cases{
        {"pause", [](ShowPlayerService& q) { q.pause(); }, 10, 970, ShowPlaybackStatus::paused},
        {"blackout", [](ShowPlayerService& q) { q.blackout(); }, 0, 970,
         ShowPlaybackStatus::stopped},
        {"stop", [](ShowPlayerService& q) { q.stop(); }, 0, 0, ShowPlaybackStatus::stopped},
        {"a step that plays",
         [](ShowPlayerService& q) {
             q.stepJump = false;
             q.step();
         },
         10, 970, ShowPlaybackStatus::playing},
        {"a step that jumps", [](ShowPlayerService& q) { q.step(); }, 20, 1970,
         ShowPlaybackStatus::paused},
        {"a seek", [](ShowPlayerService& q) { q.seekTo(500); }, 10, 500,
         ShowPlaybackStatus::playing},
        {"a new speed", [](ShowPlayerService& q) { q.setUserRate(2); }, 20, 970,
         ShowPlaybackStatus::playing, true},
        {"new overrides",
         [](ShowPlayerService& q) {
             q.setOverrideChannels({{2, {{1, 50}}}}, {});
         },
         20, 970, ShowPlaybackStatus::playing, true},
        {"a new show", [](ShowPlayerService& q) { q.loadBuffer(ramp(3)); }, 10, 0,
         ShowPlaybackStatus::ready},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowPlayerService q;
        std::vector<Monotonic> ahead, cancelled;
        q.onFrame = [](int, const QByteArray&, const QByteArray&) {};
        q.onFlush = [] {};
        q.onAhead = [&](Monotonic due) { ahead.push_back(due); };
        q.onCancelAhead = [&](Monotonic at) { cancelled.push_back(at); };
        q.lead = 40ms;
        q.setStepMs(1000);
        q.loadBuffer(ramp(3));
        q.play();
        advance(970ms); // the frame at 1000 was made at 960
        ASSERT_EQ(ahead.size(), 1u);
        ASSERT_EQ(q.look(1)->at(0), char(20));
        c.act(q);
        EXPECT_EQ(cancelled, std::vector<Monotonic>{vc->monotonic()});
        vc->runDue();
        EXPECT_EQ(std::uint8_t(q.look(1)->at(0)), c.look);
        EXPECT_EQ(q.positionMs(), c.position);
        EXPECT_EQ(q.status(), c.status);
        EXPECT_EQ(ahead.size(), c.madeAgain ? 2u : 1u);
        if (c.madeAgain) {
            EXPECT_GT(ahead.back(), vc->monotonic());
        }
        q.onCancelAhead = nullptr;
    }
}

// A loop's next pass made ahead, and a pause before it is due: the pass on stage stays, at its
// position, and resumed it ends and starts again at its time.
TEST_F(PlayerTest, APauseBeforeALoopsNextPassKeepsThePassOnStage) {
    int cancels = 0;
    p.onAhead = [](Monotonic) {};
    p.onCancelAhead = [&](Monotonic) { ++cancels; };
    p.lead = 40ms;
    p.setLoop(true);
    p.loadBuffer(ramp(3));
    p.play();
    advance(2970ms); // the next pass's first look was made at 2960
    ASSERT_EQ(p.look(1)->at(0), char(10));
    p.pause();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(p.look(1)->at(0), char(30));
    EXPECT_EQ(p.positionMs(), 2970);
    // Resumed, the next pass is made ahead again for the end of this one.
    p.play();
    EXPECT_EQ(p.look(1)->at(0), char(30));
    vc->runDue();
    EXPECT_EQ(p.look(1)->at(0), char(10));
    EXPECT_EQ(cancels, 1);
    advance(31ms);
    EXPECT_EQ(p.positionMs(), 1);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::playing);
}

TEST_F(PlayerTest, StepsJumpOrPlayOneStepLength) {
    p.endHold = false;
    p.setStepMs(1000);
    ShowPlaybackBuffer b = ramp(5, 500);
    b.totalMs = 2500;
    p.loadBuffer(b);
    p.step();
    EXPECT_EQ(p.status(), ShowPlaybackStatus::paused);
    EXPECT_EQ(p.positionMs(), 1000);
    EXPECT_EQ(lastOf(1)->value(1), 30); // frames at 0, 500 and 1000
    p.step();
    EXPECT_EQ(p.positionMs(), 2000);
    p.step();
    EXPECT_EQ(p.status(), ShowPlaybackStatus::completed);
    EXPECT_EQ(p.positionMs(), 2500);
    const auto count = sent.size();
    p.step();
    EXPECT_EQ(sent.size(), count);

    p.stepJump = false;
    p.setPlayMode(ShowPlayMode::step);
    p.stop();
    p.play(); // in step mode play steps
    EXPECT_EQ(p.status(), ShowPlaybackStatus::playing);
    advance(500ms);
    p.step(); // a running step grows by one step
    advance(1499ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::playing);
    advance(1ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::paused);
    EXPECT_EQ(p.positionMs(), 2000);
    EXPECT_EQ(lastOf(1)->value(1), 50); // the frame at the step target is applied first
}

TEST_F(PlayerTest, SpeedIsClampedAndScalesTheTimer) {
    p.setUserRate(8);
    EXPECT_EQ(p.userRate(), 4.0);
    p.setUserRate(0.1);
    EXPECT_EQ(p.userRate(), 0.25);
    p.setUserRate(2.0);
    p.loadBuffer(ramp(3));
    p.play();
    sent.clear();
    advance(499ms);
    EXPECT_TRUE(sent.empty());
    advance(1ms);
    EXPECT_EQ(lastOf(1)->value(1), 20);
    p.setUserRate(1.0); // the position does not move with the speed
    EXPECT_EQ(p.positionMs(), 1000);
}

TEST_F(PlayerTest, MasksOverridesAndInhibits) {
    ShowPlaybackBuffer b = ramp(2);
    b.frames[0].diffs.push_back({1, 7, 0}); // only ever 0: never claimed
    b.frames[1].diffs.push_back({1, 8, 1}); // 1 once: claimed for the whole show
    p.loadBuffer(b);
    p.play();
    EXPECT_FALSE(lastOf(1)->claims(7));
    EXPECT_TRUE(lastOf(1)->claims(8));
    EXPECT_TRUE(lastOf(1)->claims(1));

    p.setOverrideChannels({{1, {{2, 300}, {3, -5}, {0, 9}, {513, 9}, {1, 255}}}, {9, {{4, 50}}}},
                          {{1, {{1, 0.5}, {2, 2.0}, {3, -1.0}}}});
    const Sent one = *lastOf(1);
    EXPECT_EQ(one.value(1), 128); // the override 255 scaled by 0.5
    EXPECT_EQ(one.value(2), 255);
    EXPECT_EQ(one.value(3), 0);
    const Sent nine = *lastOf(9); // a universe of overrides alone
    EXPECT_EQ(nine.value(4), 50);
    EXPECT_TRUE(nine.claims(4));
    EXPECT_EQ(nine.mask.count('\0'), 511);

    p.pause();
    p.stop(); // clears the overrides
    p.setOverrideChannels({{1, {{2, 40}}}}, {});
    const Sent held = *lastOf(1);
    EXPECT_EQ(held.mask.count('\0'), 511); // stopped: only the override channel is claimed
    EXPECT_TRUE(held.claims(2));
}

// An overridden channel stays on stage when a show ends with a blackout: what one send (one
// flush) carries never has it at 0.
TEST_F(PlayerTest, TheEndBlackoutNeverSendsAnOverriddenChannelDark) {
    std::map<int, QByteArray> onStage; // universe -> what the last flush sent
    std::map<int, QByteArray> pending;
    std::vector<int> flushedLevels;
    p.onFrame = [&](int u, const QByteArray& d, const QByteArray&) {
        pending[u] = QByteArray(d.constData(), d.size());
    };
    p.onFlush = [&] {
        for (auto& [u, d] : pending)
            onStage[u] = d;
        pending.clear();
        if (onStage.count(1)) flushedLevels.push_back(std::uint8_t(onStage[1][1]));
    };
    p.endHold = false;
    p.setOverrideChannels({{1, {{2, 77}}}}, {});
    p.loadBuffer(ramp(2));
    p.play();
    advance(2000ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::completed);
    ASSERT_FALSE(flushedLevels.empty());
    for (int level : flushedLevels)
        EXPECT_EQ(level, 77);
    EXPECT_EQ(std::uint8_t(onStage[1][0]), 0); // the show itself is dark
}

TEST_F(PlayerTest, ANewShowReleasesTheUniversesOnlyTheLastOneUsed) {
    p.loadBuffer(ramp(2));
    p.play();
    ShowPlaybackBuffer small;
    small.universes = {1};
    small.initial[1] = QByteArray(512, '\x05');
    small.totalMs = 1000;
    p.loadBuffer(small);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::ready);
    sent.clear();
    p.play();
    ASSERT_TRUE(lastOf(2));
    EXPECT_EQ(lastOf(2)->mask.count('\0'), 512);
    EXPECT_EQ(lastOf(1)->value(1), 5);
    EXPECT_EQ(flushes > 0, true);
}

TEST_F(PlayerTest, ReprimeIsCountedOnceAndSendsEverything) {
    p.loadBuffer(ramp(3));
    p.play();
    p.markReprimeNeeded();
    p.markReprimeNeeded();
    EXPECT_EQ(p.reprimeCount, 1);
    sent.clear();
    advance(1000ms);
    EXPECT_EQ(sent.size(), 2u);
}

// ---- Timecode chase -----------------------------------------------------------------------

class ChaseTest : public PlayerTest {
protected:
    std::optional<TimecodeReading> reading;
    std::vector<ChaseLockState> locks;
    void SetUp() override {
        PlayerTest::SetUp();
        p.timecodeSource = [this] { return reading; };
        p.onChaseLock = [this](ChaseLockState s) { locks.push_back(s); };
        p.setPlayMode(ShowPlayMode::once);
        p.loadBuffer(ramp(600)); // 10 minutes
        p.setChase(true, 0);
        p.play();
    }
    // A timecode that runs `aheadMs` ahead of the show, fresh at every tick.
    void feed(int ticks, int aheadMs) {
        for (int i = 0; i < ticks; ++i) {
            reading = TimecodeReading{p.positionMs() + aheadMs, p.nowMs()};
            advance(250ms);
        }
    }
};

TEST_F(ChaseTest, NoTimecodeIsAcquiringAtNormalSpeed) {
    advance(3s);
    EXPECT_EQ(p.chaseLock(), ChaseLockState::acquiring);
    EXPECT_EQ(p.rate(), 1.0);
    EXPECT_EQ(p.dropoutCount, 0);
}

TEST_F(ChaseTest, ASteadyErrorLocksAndTrimsTheSpeed) {
    feed(5, 100);
    EXPECT_EQ(p.chaseLock(), ChaseLockState::locked);
    EXPECT_DOUBLE_EQ(p.rate(), 1.02);
    EXPECT_NEAR(p.chaseErrorMs(), 100, 2);
}

TEST_F(ChaseTest, DropoutsHoldStallAndStop) {
    p.dropoutBehavior = TimecodeDropoutBehavior::hold;
    feed(2, 10);
    // Readings stop arriving: once older than 2 s the show freezes.
    advance(2500ms);
    EXPECT_EQ(p.chaseLock(), ChaseLockState::holding);
    EXPECT_EQ(p.dropoutCount, 1);
    const int frozen = p.positionMs();
    advance(1s);
    EXPECT_EQ(p.positionMs(), frozen);
    reading = TimecodeReading{frozen + 10, p.nowMs()};
    advance(250ms);
    EXPECT_DOUBLE_EQ(p.rate(), 1.02); // chasing again from the frozen position
    EXPECT_EQ(p.positionMs(), frozen);
    advance(100ms);
    EXPECT_GT(p.positionMs(), frozen);

    // One position repeated in fresh readings: the fourth is a dropout.
    p.dropoutBehavior = TimecodeDropoutBehavior::freeRun;
    const auto fixed = p.positionMs() + 5;
    for (int i = 0; i < 5; ++i) {
        reading = TimecodeReading{fixed, p.nowMs()};
        advance(250ms);
    }
    EXPECT_EQ(p.chaseLock(), ChaseLockState::freewheel);

    p.dropoutBehavior = TimecodeDropoutBehavior::stop;
    reading = TimecodeReading{0, p.nowMs()}; // position 0 is a dropout
    advance(250ms);
    EXPECT_EQ(p.status(), ShowPlaybackStatus::stopped);
    EXPECT_EQ(p.chaseLock(), ChaseLockState::off);
}

TEST_F(ChaseTest, ALargeErrorOnFourTicksResyncs) {
    kltest::LogCapture logs;
    reading = TimecodeReading{1, p.nowMs()};
    feed(3, 2500);
    feed(1, 100);
    EXPECT_EQ(p.resyncCount, 0);
    feed(4, 2500);
    EXPECT_EQ(p.resyncCount, 1);
    EXPECT_EQ(p.chaseLock(), ChaseLockState::acquiring);
    EXPECT_TRUE(logs.has("ShowPlayerService", "re-sync #1", kl::severityOf(LogLevel::info)));
    EXPECT_NEAR(p.positionMs(), reading->positionMs + 250, 1);

    p.setChase(false, 0);
    EXPECT_EQ(p.chaseLock(), ChaseLockState::off);
    EXPECT_EQ(p.rate(), p.userRate());
}

} // namespace
