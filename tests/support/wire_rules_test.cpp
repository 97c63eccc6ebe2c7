// The wire rules on small recordings made by hand: each rule finds the fault it is for and
// passes the frames a healthy output sends.
#include "support/wire_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing::IsEmpty;
using testing::SizeIs;

namespace kltest {
namespace {

WireFrame frame(std::int64_t ms, std::vector<int> values, int universe = 0, int sequence = 0,
                std::uint32_t sender = 0x7F000001, std::uint16_t port = 6454) {
    WireFrame f;
    f.atNs = ms * 1000000;
    f.universe = universe;
    f.sequence = sequence;
    f.sender = sender;
    f.port = port;
    for (int v : values)
        f.data.append(char(v));
    f.data.append(QByteArray(512 - f.data.size(), '\0'));
    return f;
}

TEST(WireRules, FrameGapsAreRatiosOfTheFlushPerUniverse) {
    WireRecording r;
    // Universe 0: 99 gaps of 25 ms and one of 100 ms; universe 1: every 50 ms.
    for (int i = 0; i < 100; ++i)
        r.push_back(frame(i * 25, {1}, 0));
    r.push_back(frame(99 * 25 + 100, {1}, 0));
    for (int i = 0; i < 10; ++i)
        r.push_back(frame(i * 50, {1}, 1));
    const auto g = frameGapsPerUniverse(r, 25ms);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g.at(0).frames, 101);
    EXPECT_DOUBLE_EQ(g.at(0).median, 1.0);
    EXPECT_DOUBLE_EQ(g.at(0).p99, 1.0); // one late gap in a hundred is the 100th percentile
    EXPECT_DOUBLE_EQ(g.at(0).worst, 4.0);
    EXPECT_DOUBLE_EQ(g.at(1).median, 2.0);
    EXPECT_DOUBLE_EQ(g.at(1).worst, 2.0);
    // Two late gaps in a hundred reach the 99th percentile.
    r.push_back(frame(99 * 25 + 200, {1}, 0));
    EXPECT_DOUBLE_EQ(frameGaps(onUniverse(r, 0), 25ms).p99, 4.0);
    // Too few frames to say anything.
    EXPECT_EQ(frameGaps({frame(0, {1})}, 25ms).worst, 0);
}

TEST(WireRules, EveryFrameStaysBetweenTheTwoLooksAndOnTheLine) {
    const Look from{200, 160, 100, 0}, to{0, 40, 200, 120};
    // A straight fade in four steps, rounded as an output rounds.
    WireRecording good{frame(0, from), frame(25, {150, 130, 125, 30}),
                       frame(50, {100, 100, 150, 60}), frame(75, {50, 70, 175, 90}),
                       frame(100, to)};
    EXPECT_THAT(outsideLooks(good, from, to, 4), IsEmpty());
    EXPECT_THAT(offTheLine(good, from, to, 4), IsEmpty());
    EXPECT_THAT(turnsBack(good, from, to, 4), IsEmpty());

    // A frame of two steps: slot 4 already at the next step, the others still at the last.
    WireRecording mixed = good;
    mixed[2] = frame(50, {150, 130, 125, 60});
    EXPECT_THAT(outsideLooks(mixed, from, to, 4), IsEmpty()); // within the looks, yet
    EXPECT_THAT(offTheLine(mixed, from, to, 4), SizeIs(1));
    // Each slot on its own still moves one way: only the line between the looks shows it.
    EXPECT_THAT(turnsBack(mixed, from, to, 4), IsEmpty());

    // A frame past the end look, and one slot that should not move but does.
    WireRecording past = good;
    past[4] = frame(100, {0, 30, 200, 120});
    EXPECT_THAT(outsideLooks(past, from, to, 4), SizeIs(1));
    const Look still{10, 10}, stillEnd{10, 50};
    WireRecording wobble{frame(0, {10, 10}), frame(25, {12, 30}), frame(50, {10, 50})};
    EXPECT_THAT(offTheLine(wobble, still, stillEnd, 2), SizeIs(1));
    EXPECT_THAT(offTheLine(wobble, still, stillEnd, 2, 2), IsEmpty());
    EXPECT_THAT(turnsBack(wobble, still, stillEnd, 2), SizeIs(1));
}

TEST(WireRules, AnAllZeroFrameBetweenTwoLooksIsABlink) {
    // Dark before the first look and after the last is no blink; dark between two is.
    WireRecording r{frame(0, {0, 0}),  frame(25, {255, 10}), frame(50, {0, 0}),
                    frame(75, {0, 0}), frame(100, {128, 0}), frame(125, {0, 0})};
    EXPECT_THAT(blackBetweenLooks(r), SizeIs(2));
    // A look that sets only some slots to 0 is not black.
    WireRecording partly{frame(0, {255, 10}), frame(25, {0, 10}), frame(50, {255, 10})};
    EXPECT_THAT(blackBetweenLooks(partly), IsEmpty());
    // Counting only the first slot, it is.
    EXPECT_THAT(blackBetweenLooks(partly, 1), SizeIs(1));
}

TEST(WireRules, OneSourcePerUniverse) {
    // The engine numbers its frames per universe, 255 wrapping to 1; a gap in the numbers
    // (a frame lost) starts a new run that does not overlap the old one.
    WireRecording one;
    int seq = 250;
    for (int i = 0; i < 10; ++i) {
        one.push_back(frame(i * 25, {1}, 0, seq));
        seq = seq == 255 ? 1 : seq + 1;
    }
    one.push_back(frame(300, {1}, 0, 40));
    one.push_back(frame(325, {1}, 0, 41));
    one.push_back(frame(300, {1}, 1, 0)); // unnumbered, alone on its universe
    one.push_back(frame(325, {1}, 1, 0));
    EXPECT_THAT(twoWriters(one), IsEmpty());
    const auto s = sourcesPerUniverse(one);
    ASSERT_THAT(s, SizeIs(2));
    EXPECT_EQ(s[0].streams, 2);
    EXPECT_EQ(s[0].overlapping, 1);

    struct Case {
        const char* what;
        WireFrame second;
    };
    const Case cases[] = {
        {"an unnumbered stream beside a numbered one", frame(110, {0}, 0, 0)},
        {"a second numbering from the same socket", frame(110, {0}, 0, 17)},
        {"another sender", frame(110, {0}, 0, 0, 0x7F000001, 40000)},
    };
    for (const auto& c : cases) {
        WireRecording two = one;
        two.insert(two.begin() + 4, c.second);
        // The second stream writes once more while the first still runs.
        WireFrame again = c.second;
        again.atNs = 160 * 1000000;
        if (again.sequence) again.sequence += 1;
        two.insert(two.begin() + 7, again);
        EXPECT_THAT(twoWriters(two), SizeIs(1)) << c.what;
    }
}

} // namespace
} // namespace kltest
