// The two segment checks as tables: the card's check (overlap first, its own wording, the last
// failure shown) and the save-time check (end before start first, default names in place,
// stopping at the first failing channel). Both refuse a segment that encloses another.
#include "Providers/forms/profile_checks.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The number doubles as the DMX address. With no ranges the channel gets an empty segment list,
// not a missing one.
FixtureProfileChannel channel(int number, std::vector<std::pair<int, int>> ranges,
                              QString name = {}) {
    FixtureProfileChannel c;
    c.name = std::move(name);
    c.channelNumber = number;
    c.DMXAddress = number;
    std::vector<FixtureProfileChannelSegment> s;
    for (auto [a, b] : ranges)
        s.push_back({QString(), a, b});
    c.segments = s;
    return c;
}

} // namespace

TEST(ChannelCardCheck, FailuresInSegmentOrderWithTheCardsWording) {
    const QString overlap = profile_texts::overlap;
    const QString inverted = profile_texts::endBeforeStartOnCard;
    // Each segment is tested against the values taken by the segments before it that passed. In "a
    // failing segment takes no values", 30..10 is refused and reserves nothing, so 15..20 passes.
    // In "shared value tested before inversion", 9..5 starts on the taken value 9, so overlap is
    // reported although its end also lies before its start.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> ranges;
        std::vector<std::pair<int, QString>> failures; // segment index, message
    } cases[] = {
        {"no segments", {}, {}},
        {"apart", {{0, 9}, {10, 20}}, {}},
        {"shared end value", {{0, 9}, {5, 20}}, {{1, overlap}}},
        {"out of order but apart", {{10, 20}, {0, 9}}, {}},
        {"encloses an earlier segment", {{10, 20}, {0, 255}}, {{1, overlap}}},
        {"inside an earlier segment", {{0, 100}, {50, 60}}, {{1, overlap}}},
        {"inverted alone", {{30, 10}}, {{0, inverted}}},
        {"shared value tested before inversion", {{0, 9}, {9, 5}}, {{1, overlap}}},
        {"a failing segment takes no values", {{30, 10}, {15, 20}}, {{0, inverted}}},
        {"after the full range", {{0, 255}, {255, 255}}, {{1, overlap}}},
        {"two failures", {{0, 50}, {40, 45}, {60, 59}}, {{1, overlap}, {2, inverted}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = checkChannelSegments(channel(1, c.ranges));
        // The sizes are asserted before the loop, because it indexes the expected list by the
        // position in the result.
        ASSERT_EQ(got.size(), c.failures.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].segmentIndex, c.failures[i].first);
            EXPECT_EQ(got[i].message, c.failures[i].second);
        }
    }
}

TEST(ProfileSaveCheck, StopsAtTheFirstFailingChannelAndNamesWhatItVisited) {
    const QString overlap = profile_texts::overlap;
    const QString inverted = profile_texts::endBeforeStartOnSave;
    // In the second case channel 1 passes, and channel 2 fails because 5..20 shares 5 to 9 with
    // 0..9. The check reports index 1 and stops there, so channel 2 already has its default name
    // and channel 3 does not. In the last case 90..80 is reported as inverted, since this check
    // tests inversion before overlap.
    struct Case {
        const char* what;
        std::vector<FixtureProfileChannel> channels;
        // Index into the channel list counted from 0, not the channel number; empty when all
        // channels pass.
        std::optional<int> failingChannel;
        std::vector<QString> messages;
        std::vector<QString> namesAfter;
    } cases[] = {
        {"all pass, unnamed channels named",
         {channel(1, {}), channel(2, {{0, 9}}, "Dimmer")},
         std::nullopt,
         {},
         {"Channel 1", "Dimmer"}},
        {"overlap in the second channel; the third keeps its empty name",
         {channel(1, {}), channel(2, {{0, 9}, {5, 20}}), channel(3, {})},
         1,
         {overlap},
         {"Channel 1", "Channel 2", ""}},
        {"inverted first, then the next segment is still checked",
         {channel(1, {{30, 10}, {40, 50}})},
         0,
         {inverted},
         {"Channel 1"}},
        {"enclosing segment refused",
         {channel(1, {{10, 20}, {0, 255}})},
         0,
         {overlap},
         {"Channel 1"}},
        {"two failures in one channel",
         {channel(1, {{0, 100}, {50, 60}, {90, 80}})},
         0,
         {overlap, inverted},
         {"Channel 1"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check writes default names into the profile it is given, so the names are read back
        // from p and not from the case's own channels.
        FixtureProfile p(0, "P", c.channels, 0, "");
        const auto r = checkProfileForSave(p);
        EXPECT_EQ(r.channelIndex, c.failingChannel);
        ASSERT_EQ(r.failures.size(), c.messages.size());
        for (std::size_t i = 0; i < r.failures.size(); ++i)
            EXPECT_EQ(r.failures[i].message, c.messages[i]);
        for (std::size_t i = 0; i < c.namesAfter.size(); ++i)
            EXPECT_EQ(p.channels[i].name, c.namesAfter[i]);
    }
}

TEST(ProfileSaveCheck, PassingSegmentsGetTheirPositionAsName) {
    // The default name counts the position in the channel from 1, including failed segments:
    // 40..50 is at index 1 and becomes "Segment 2" although it is the first to pass. A name that
    // is already set is kept.
    FixtureProfile p(0, "P", {channel(1, {{30, 10}, {40, 50}, {60, 70}})}, 0, "");
    (*p.channels[0].segments)[2].name = "Strobe";
    checkProfileForSave(p);
    const auto& s = *p.channels[0].segments;
    EXPECT_EQ(s[0].name, ""); // failed: not named
    EXPECT_EQ(s[1].name, "Segment 2");
    EXPECT_EQ(s[2].name, "Strobe");
}
