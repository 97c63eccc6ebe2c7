/*
 * Checks how a patch and its groups are built from JSON and which channels a group reports as
 * common. The tests make their input with fixtureMap, turn it into objects and compare channel
 * lists by name. Fixtures are held by pointer, so a patch and the groups read with it refer to the
 * same objects.
 */
#include "Models/Data/fixture_group.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
Json fixtureMap(int id, const char* name, std::initializer_list<const char*> channels) {
    Json cs = Json::array();
    for (const char* c : channels)
        cs.push_back(Json{{"name", c}});
    Json m = {{"id", id}, {"name", name}};
    // With no channels the profile is left out altogether, which gives a fixture without an active
    // profile rather than one with an empty profile.
    if (channels.size()) m["active_profile"] = Json{{"name", "P"}, {"channels", cs}};
    return m;
}
std::vector<QString> names(const std::vector<FixtureProfileChannel>& cs) {
    std::vector<QString> out;
    for (const auto& c : cs)
        out.push_back(c.name);
    return out;
}
} // namespace

TEST(Patch, FromMapSortsAndSelectsAllFixtures) {
    Json m = {
        {"name", "Stage"},
        {"id", 3},
        {"fixtures", Json::array({fixtureMap(1, "b", {"Dimmer"}), fixtureMap(2, "A", {"Dimmer"}),
                                  fixtureMap(7, "a", {"Dimmer", "Red"})})},
        {"fixture_groups",
         Json::array(
             {Json{{"id", 5},
                   {"name", "Z"},
                   {"fixtures", Json::array({Json{{"fixture_id", 7}}, Json{{"fixture_id", 99}}})}},
              Json{{"id", 6}, {"name", "B"}}})}};
    const Patch p = Patch::fromMap(m);
    ASSERT_EQ(p.fixtures.size(), 3u);
    EXPECT_EQ(p.fixtures[0]->name, "A");
    EXPECT_EQ(p.fixtures[1]->name, "a");
    EXPECT_EQ(p.fixtures[2]->name, "b");
    ASSERT_EQ(p.fixtureGroups.size(), 2u);
    EXPECT_EQ(p.fixtureGroups[0].name, "B");
    const FixtureGroup& z = p.fixtureGroups[1];
    // Member 99 matches no fixture in the patch and is dropped, so only fixture 7 remains.
    ASSERT_EQ(z.fixtures.size(), 1u);
    EXPECT_EQ(z.fixtures[0], p.fixtures[1]); // the patch's own object
    ASSERT_TRUE(p.selectedFixtureGroup);
    EXPECT_EQ(p.selectedFixtureGroup->name, "All Fixtures");
    EXPECT_EQ(p.selectedFixtureGroup->id, 0);
    EXPECT_EQ(p.selectedFixtureGroup->fixtures.size(), 3u);
    // Only channels present in all three fixtures count here: Red belongs to fixture 7 alone and
    // falls out.
    EXPECT_EQ(names(p.selectedFixtureGroup->commonChannels), (std::vector<QString>{"Dimmer"}));

    // Fixture 1 has no profile, so the two share no channel and no group is selected.
    EXPECT_FALSE(Patch::fromMap(Json{{"fixtures", Json::array({fixtureMap(1, "A", {}),
                                                               fixtureMap(2, "B", {"Dimmer"})})}})
                     .selectedFixtureGroup);
    const Patch bare = Patch::fromMap(Json::object());
    EXPECT_EQ(bare.name, "Unnamed Patch");
    EXPECT_FALSE(bare.selectedFixtureGroup);
    EXPECT_THROW(Patch::fromMap(Json{{"fixtures", "x"}}), MapTypeError);
}

TEST(FixtureGroup, FromMapWithoutPatchReadsInnerFixtures) {
    Json m = {{"name", "G"},
              {"fixtures", Json::array({Json{{"fixture", fixtureMap(1, "x", {"Dimmer", "Red"})}},
                                        fixtureMap(2, "y", {"dimmer", "Pan"})})}};
    // Members may be wrapped in a fixture key or given directly. Channel names are compared
    // without regard to case, and the first fixture's spelling is kept.
    const FixtureGroup g = FixtureGroup::fromMap(m);
    ASSERT_EQ(g.fixtures.size(), 2u);
    EXPECT_EQ(g.fixtures[0]->name, "x");
    EXPECT_EQ(names(g.commonChannels), (std::vector<QString>{"Dimmer"}));
    EXPECT_EQ(g.getDMXAddressesOfChannelsWithName("red", true), (std::vector<int>{2}));
    // Both fixtures start at address 1 by default, and the duplicate is kept, one entry per
    // fixture.
    EXPECT_EQ(g.getDMXAddressesOfChannelsWithName("dimmer", true), (std::vector<int>{1, 1}));
    EXPECT_EQ(g.toString(), "G 0  has 2 fixtures.");

    // copyWithMap recomputes common channels from the new members.
    const FixtureGroup one = g.copyWithMap({.fixtures = std::vector<FixturePtr>{g.fixtures[0]}});
    EXPECT_EQ(names(one.commonChannels), (std::vector<QString>{"Dimmer", "Red"}));
}

TEST(Patch, AllFixturesGroupHoldsTheUnionOfChannels) {
    Patch p("Stage",
            {Fixture::sharedFromMap(fixtureMap(1, "x", {"Dimmer", "Red"})),
             Fixture::sharedFromMap(fixtureMap(2, "y", {"dimmer", "Pan"}))},
            4);
    // Unlike the group that fromMap selects, this one has id -1 and merges the channels instead of
    // intersecting them. The second fixture's dimmer replaces the spelling Dimmer but keeps its
    // first place.
    const FixtureGroup all = p.toFixtureGroup();
    EXPECT_EQ(all.id, -1);
    EXPECT_EQ(all.patchId, 4);
    EXPECT_EQ(names(all.commonChannels), (std::vector<QString>{"dimmer", "Red", "Pan"}));
    EXPECT_EQ(p.toPreview().fixtureCount, 2);
    EXPECT_EQ(p.toString(), "Patch Data({id: 4, name: Stage, + fixture count:2}");

    Patch q = p;
    q.updatedOn = DateTime::utc(1990);
    // Equality skips updatedOn; sameFields compares it as well.
    EXPECT_EQ(p, q);
    EXPECT_FALSE(p.sameFields(q));
    const Patch e = Patch::emptyPatch(7);
    EXPECT_EQ(e.name, "Empty Patch");
    EXPECT_EQ(e.id, 7);
}

TEST(FixtureGroup, EditsOfSharedFixturesShowInTheGroup) {
    Patch p = Patch::fromMap(
        Json{{"fixtures", Json::array({fixtureMap(7, "a", {"Dimmer"})})},
             {"fixture_groups",
              Json::array(
                  {Json{{"name", "G"}, {"fixtures", Json::array({Json{{"fixture_id", 7}}})}}})}});
    p.fixtures[0]->name = "renamed";
    EXPECT_EQ(p.fixtureGroups[0].fixtures[0]->name, "renamed");
}
