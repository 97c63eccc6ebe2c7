/*
 * Builds small sets of fixtures and checks the patch map computed from them. buildPatchMapChannels
 * turns fixtures into the 512 cells of one universe, and buildFixtureLabels and
 * occupiedCellCorners then work from those cells and a column count. Channels count from 1 and
 * cells from 0, so channel n is read at index n - 1 throughout.
 */
#include "Controllers/Patch/patch_map_model.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The channels are named C1, C2 and so on, which lets a test tell which channel of a fixture a
// cell shows. Without a profile the channel count is ignored.
FixturePtr fixture(int id, std::optional<int> universe, std::optional<int> start, int channels,
                   bool withProfile = true) {
    std::optional<FixtureProfile> profile;
    if (withProfile) {
        std::vector<FixtureProfileChannel> ch(static_cast<std::size_t>(channels));
        for (int i = 0; i < channels; ++i) {
            ch[std::size_t(i)].name = QString("C%1").arg(i + 1);
            ch[std::size_t(i)].channelNumber = i + 1;
        }
        profile = FixtureProfile(id, QString("P%1").arg(id), ch, 0, "");
    }
    return std::make_shared<Fixture>(id, QString("F%1").arg(id), std::nullopt, "Brand", universe,
                                     start, profile, std::vector<FixtureProfile>{}, nullptr);
}

} // namespace

TEST(PatchMapModelTest, GapsOverlapsAndTheUniverseEnd) {
    const std::vector<FixturePtr> fixtures{
        fixture(1, 1, 1, 4),
        fixture(2, 1, 1, 4),             // overlap on 1..4
        fixture(3, 1, 510, 6),           // runs past 512
        fixture(4, 2, 8, 2),             // another universe
        fixture(5, 1, 20, 3, false),     // no profile
        fixture(6, std::nullopt, 30, 2), // no universe
        fixture(7, 1, 600, 2),
        fixture(8, 1, 40, 0),
        fixture(9, 1, 0, 2),
    };
    const auto ch = buildPatchMapChannels(fixtures, 1);
    ASSERT_EQ(ch.size(), 512u);
    EXPECT_EQ(ch[0].channel, 1);
    EXPECT_EQ(ch[511].channel, 512);
    for (int c = 1; c <= 4; ++c)
        EXPECT_TRUE(ch[std::size_t(c - 1)].hasConflict()) << c;
    EXPECT_TRUE(ch[4].isFree());
    for (int c : {5, 20, 30, 40})
        EXPECT_TRUE(ch[std::size_t(c - 1)].isFree()) << c;
    // Fixtures 4 to 9 must leave no entry at all. Number 9 starts at 0 with two channels and is
    // dropped whole, not cut down to channel 1.
    for (const auto& c : ch)
        for (const auto& s : c.entries)
            EXPECT_LE(s.fixtureId, 3) << c.channel;

    const auto& last = ch[511].entries;
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].fixtureId, 3);
    EXPECT_EQ(last[0].start, 510);
    // The six channels from 510 would end at 515, so the end is cut to 512 while the footprint
    // keeps 6. Cell 512 counts as the last one, and shows the third channel: 512 - 510 + 1 = 3.
    EXPECT_EQ(last[0].end, 512);
    EXPECT_EQ(last[0].footprint, 6);
    EXPECT_TRUE(last[0].last);
    EXPECT_EQ(last[0].channelName, "C3");
    EXPECT_TRUE(ch[509].entries[0].first);
    EXPECT_EQ(ch[1].entries[0].channelName, "C2");

    // Colours follow the order by start address of every fixture of the universe with an
    // address and a profile, shown or not: 0, 1, 1, 40 come first, so the one at 510 takes 4.
    EXPECT_EQ(ch[511].entries[0].color, patchMapPalette()[4]);
    EXPECT_EQ(patchMapPalette()[0].alpha(), 180);
}

TEST(PatchMapModelTest, TheNineteenthFixtureTakesTheFirstColourAgain) {
    std::vector<FixturePtr> fixtures;
    for (int i = 0; i < 19; ++i)
        fixtures.push_back(fixture(i + 1, 0, 1 + i * 2, 2));
    const auto ch = buildPatchMapChannels(fixtures, 0);
    // Fixture 19 starts at 1 + 18 * 2 = 37, which is index 36. The 18th, at index 34, still
    // differs from the first, so the colours repeat after 18.
    EXPECT_EQ(ch[36].entries[0].fixtureId, 19);
    EXPECT_EQ(ch[36].entries[0].color, ch[0].entries[0].color);
    EXPECT_NE(ch[34].entries[0].color, ch[0].entries[0].color);
}

TEST(PatchMapModelTest, LabelsOnePerFixtureAndRowAndCellCorners) {
    // 12 channels from 15 on 16 columns: row 0 from column 14 (span 2), row 1 from column 0
    // (span 10).
    const auto ch = buildPatchMapChannels({fixture(1, 1, 15, 12), fixture(2, 1, 40, 2)}, 1);
    const auto labels = buildFixtureLabels(ch, 16);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0], (FixtureLabel{"F1", 14, 0, 2, ch[14].entries[0].color}));
    EXPECT_EQ(labels[1], (FixtureLabel{"F1", 0, 1, 10, ch[14].entries[0].color}));
    EXPECT_EQ(labels[2].text, "F2");
    // Channel 40 is index 39 = 2 * 16 + 7, so its label sits in column 7.
    EXPECT_EQ(labels[2].column, 7);
    EXPECT_EQ(labels[2].span, 2);

    const auto corners = [&](int channel) {
        return occupiedCellCorners(ch[std::size_t(channel - 1)], 16);
    };
    EXPECT_TRUE(corners(15).roundLeft); // the fixture's first
    EXPECT_FALSE(corners(15).roundRight);
    EXPECT_TRUE(corners(16).roundRight); // a row end
    EXPECT_TRUE(corners(17).roundLeft);  // a row start
    EXPECT_FALSE(corners(20).roundLeft);
    // The last channel is 15 + 12 - 1 = 26, in the middle of row 1, so this corner comes from the
    // fixture's end and not from the row's.
    EXPECT_TRUE(corners(26).roundRight); // the fixture's last

    EXPECT_EQ(patchMapColumnCount(599), 8);
    EXPECT_EQ(patchMapColumnCount(600), 16);
}

TEST(PatchMapModelTest, TheShownUniverseIsOneThatIsUsed) {
    const std::vector<FixturePtr> fixtures{fixture(1, 3, 1, 1), fixture(2, 1, 1, 1),
                                           fixture(3, std::nullopt, 1, 1), fixture(4, 3, 9, 1)};
    // Universe 3 is used twice but listed once, the list is sorted, and the fixture without a
    // universe adds nothing.
    EXPECT_EQ(patchUniverses(fixtures), (std::vector<int>{1, 3}));
    EXPECT_EQ(chooseUniverse({1, 3}, 3), 3);
    // A universe not in use gives way to the first of the list; with an empty list the requested
    // one is kept.
    EXPECT_EQ(chooseUniverse({1, 3}, 7), 1);
    EXPECT_EQ(chooseUniverse({}, 7), 7);
    const auto empty = buildPatchMapChannels({}, 0);
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](auto& c) { return c.isFree(); }));
}
