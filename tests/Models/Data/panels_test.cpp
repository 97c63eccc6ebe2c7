/*
 * Checks how queue playback items, their panels and effects panels are read from JSON rows,
 * compared, and turned into fixtures or channel updates. Parsing mostly fills missing keys with
 * defaults and throws MapTypeError on a value of the wrong type, while effects panel items demand
 * all their keys. Tests that compare a default time run under a virtual clock.
 */
#include "Controllers/Helpers/clock.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/model_show_fixtures.h"
#include "Models/Data/queue_playback_data.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
Json doc(const char* text) {
    return Json::parse(text);
}
} // namespace

TEST(QueuePlaybackItemTest, RowDefaultsGroupRuleAndTypeErrors) {
    const auto item = QueuePlaybackPanelItem::fromMap(Json::object());
    EXPECT_EQ(item->name, "Unnamed Item");
    EXPECT_EQ(item->type, "fader");
    EXPECT_FALSE(item->isControl());
    EXPECT_EQ(item->category, "Main");
    EXPECT_TRUE(item->iconData.sameFields(EffectsPanelUIData::defaultUI()));
    EXPECT_FALSE(item->targetsAllFixtures);
    EXPECT_FALSE(item->fixtureGroupId);

    // Group id 0 stands for all fixtures: it sets the flag and leaves the group id empty, so code
    // must not look for a group 0. Any other id, such as 4 below, is kept as a real group.
    const auto all = QueuePlaybackPanelItem::fromMap(doc(R"({"fixture_group_id": 0})"));
    EXPECT_TRUE(all->targetsAllFixtures);
    EXPECT_FALSE(all->fixtureGroupId);
    const auto group = QueuePlaybackPanelItem::fromMap(doc(
        R"({"fixture_group_id": 4, "icon_data": {"color": "red", "icon": "x", "inhibit": true}})"));
    EXPECT_EQ(group->fixtureGroupId, 4);
    // The flag is taken from "inhibit" inside icon_data, not from a key of the item itself.
    EXPECT_TRUE(group->inhibitor);

    // Each map has one wrong value, and nothing is converted: 1.0 is no integer, 1 is no bool and
    // true is no number. An icon_data that is present must also be complete.
    for (const char* bad : {R"({"id": "1"})", R"({"order_index": 1.0})", R"({"name": 1})",
                            R"({"solo_mode": 1})", R"({"fixture_group_id": "2"})",
                            R"({"fade_in_time": true})", R"({"icon_data": {"icon": "x"}})"})
        EXPECT_THROW(QueuePlaybackPanelItem::fromMap(doc(bad)), MapTypeError) << bad;
    EXPECT_TRUE(QueuePlaybackPanelItem::isControlType("DmxMap"));
    EXPECT_TRUE(QueuePlaybackPanelItem::isControlType("ColorWheel"));
}

TEST(QueuePlaybackItemTest, ItemEffectsFixtureIdsAndRoundTrip) {
    const auto a = QueuePlaybackItemEffect::fromMap(doc(R"({"fixture_id": "12", "effects": [
        {"channelName": "dimmer", "value": 200}]})"));
    // The id may arrive as text or as an integer and is written back as a number. Text that is no
    // number gives FormatError, while a fraction or a missing id gives MapTypeError.
    EXPECT_EQ(a.fixtureId, 12);
    EXPECT_EQ(QueuePlaybackItemEffect::fromMap(doc(R"({"fixture_id": 12})")).fixtureId, 12);
    EXPECT_THROW(QueuePlaybackItemEffect::fromMap(doc(R"({"fixture_id": "twelve"})")), FormatError);
    EXPECT_THROW(QueuePlaybackItemEffect::fromMap(doc(R"({"fixture_id": 1.5})")), MapTypeError);
    EXPECT_THROW(QueuePlaybackItemEffect::fromMap(Json::object()), MapTypeError);
    const Json list = QueuePlaybackItemEffect::buildJSONList({a});
    EXPECT_EQ(list.dump(),
              R"([{"fixture_id":12,"effects":[{"channelName":"dimmer","value":200}]}])");
    const auto back = QueuePlaybackItemEffect::buildListFromJSON(list);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].sameFields(a));
    EXPECT_TRUE(QueuePlaybackItemEffect::buildListFromJSON(Json::array()).empty());
}

TEST(QueuePlaybackItemTest, SilencingRules) {
    // Sets just the three fields that the silencing rules are tested with.
    auto make = [](bool solo, bool byCat, const char* cat) {
        QueuePlaybackPanelItem i;
        i.soloMode = solo;
        i.soloByCategory = byCat;
        i.category = cat;
        return i;
    };
    auto soloA = make(true, false, "Main"), soloB = make(true, false, "Fx");
    auto catA = make(false, true, "Main"), catB = make(false, true, "Main"),
         catC = make(false, true, "Fx");
    // Solo items silence each other across categories, here "Main" and "Fx". Items that are solo
    // by category silence only those of their own category, a solo item leaves them alone, and an
    // item does not silence itself.
    EXPECT_TRUE(soloA.silencesOnActivate(soloB));
    EXPECT_TRUE(soloB.silencesOnActivate(soloA));
    EXPECT_FALSE(soloA.silencesOnActivate(catA));
    EXPECT_TRUE(catA.silencesOnActivate(catB));
    EXPECT_FALSE(catA.silencesOnActivate(catC));
    EXPECT_FALSE(soloA.silencesOnActivate(soloA));
}

TEST(QueuePlaybackItemTest, FixturesOfEffectsAndEquality) {
    auto f1 = kltest::fixture(1, "A", 1, {"Dimmer"});
    auto f2 = kltest::fixture(2, "B", 5, {"Dimmer"});
    QueuePlaybackPanelItem item;
    // Id 9 maps to a null fixture and is skipped. Repeated ids are kept in order, so 1, 9, 1, 2
    // gives f1, f1, f2.
    item.effects = {{1, {}}, {9, {}}, {1, {}}, {2, {}}};
    const auto fixtures = item.getFixtures({{1, f1}, {2, f2}, {9, nullptr}});
    ASSERT_EQ(fixtures.size(), 3u);
    EXPECT_EQ(fixtures[0], f1);
    EXPECT_EQ(fixtures[1], f1);
    EXPECT_EQ(fixtures[2], f2);

    QueuePlaybackPanelItem other = item;
    // The time of last activation and the local id do not count for equality, but the layout index
    // does.
    other.lastActivated = DateTime::utc(2024);
    other.localId = 5;
    EXPECT_TRUE(item == other);
    other.setLayoutIndex(3);
    EXPECT_FALSE(item == other);
}

TEST(QueuePlaybackPanelTest, RowDefaultsAndEquality) {
    // With a running clock, the default updatedOn and the later call to nowUtc() could differ.
    ScopedVirtualClock vc;
    const auto p =
        QueuePlaybackPanelData::fromMap(doc(R"({"patch_id": 7, "panel_ui": {"flow": true},
        "panel_items": [{"id": 1, "name": "One"}]})"));
    EXPECT_EQ(p->name, "Unnamed Panel");
    // A bare patch_id yields a placeholder patch that has this id and the default name.
    EXPECT_EQ(p->patch->id, 7);
    EXPECT_EQ(p->patch->name, "Empty Patch");
    EXPECT_FALSE(p->panelUIJson); // not text
    EXPECT_FALSE(p->creatorId);
    EXPECT_EQ(p->updatedOn, DateTime::nowUtc());
    EXPECT_EQ(p->toString(), "id: 0, name: Unnamed Panel, itemCount: 1, patch name: Empty Patch");
    const auto q = QueuePlaybackPanelData::fromMap(doc(R"({"patch_id": 7, "panel_ui": "{}",
        "updated_on": "2020-01-01T00:00:00Z", "panel_items": [{"id": 1, "name": "One"}]})"));
    EXPECT_EQ(q->panelUIJson, "{}");
    // The first panel dropped its panel_ui because it was an object, so the text is cleared here
    // to make the two comparable.
    q->panelUIJson.reset();
    EXPECT_TRUE(*p == *q); // differs only in updatedOn
    // Unlike panel_ui, a creator_id of the wrong type is refused, not dropped.
    EXPECT_THROW(QueuePlaybackPanelData::fromMap(doc(R"({"creator_id": 5})")), MapTypeError);
}

TEST(EffectsPanelTest, EmptyMapSortedShowsAndCopies) {
    ScopedVirtualClock vc;
    const auto empty = EffectsPanelData::fromMap(Json::object());
    EXPECT_EQ(empty->name, "Effects Panel");
    EXPECT_EQ(empty->tempo, 60);
    EXPECT_EQ(empty->repeat, 1);
    EXPECT_EQ(empty->type, "show-queue");
    EXPECT_EQ(empty->creatorId, "");
    EXPECT_EQ(empty->patch->name, "Empty Patch");
    EXPECT_TRUE(empty->panelItems.empty());
    EXPECT_EQ(empty->updatedOn, DateTime::nowUtc());

    // The null entry and the one without a show are skipped. The rest are sorted by layout_index,
    // so 2, 0, 3 gives the shows 10, 30, 40.
    const auto p = EffectsPanelData::fromMap(doc(R"({"shows": [
        {"layout_index": 2, "show": {"id": 30}}, null, {"layout_index": 0, "show": {"id": 10}},
        {"layout_index": 1}, {"layout_index": 3, "show": {"id": 40}}]})"));
    ASSERT_EQ(p->shows.size(), 3u);
    EXPECT_EQ(p->shows[0]->id, 10);
    EXPECT_EQ(p->shows[1]->id, 30);
    EXPECT_EQ(p->shows[2]->id, 40);

    // Fields that are not given keep their values, and the copy does not refresh updatedOn.
    auto faster = p->copyWithMap({.tempo = 120});
    EXPECT_EQ(faster->tempo, 120);
    EXPECT_EQ(faster->name, p->name);
    EXPECT_EQ(faster->updatedOn, p->updatedOn);
    EXPECT_FALSE(faster->localId);
    EXPECT_EQ(faster->shows[0], p->shows[0]); // lists shared
    EXPECT_THROW(EffectsPanelData::fromMap(doc(R"({"tempo": "60"})")), MapTypeError);
}

TEST(EffectsPanelTest, ItemRequiresEveryKeyAndExpandsOntoGroups) {
    const char* full = R"({"id": 1, "name": "O", "layout_index": 0, "effect": {"channel_updates":
        [{"channelName": "dimmer", "value": 100}, {"channelName": "zoom", "value": 5}]},
        "slider": true, "latch": false, "panel_ui": {"color": "red", "icon": "x", "inhibit": true}})";
    const auto item = EffectsPanelItem::fromMap(doc(full));
    EXPECT_TRUE(item->inhibitor);
    for (const char* key :
         {"id", "name", "layout_index", "effect", "slider", "latch", "panel_ui"}) {
        // Parses afresh for each key, so exactly one key is missing at a time.
        Json m = doc(full);
        m.erase(key);
        EXPECT_THROW(EffectsPanelItem::fromMap(m), MapTypeError) << key;
    }

    // The dimmer channels lie at addresses 1, 10 and 21, since the second fixture calls its own
    // "Intensity" and the third has "Red" first, at 20.
    auto a = kltest::fixture(1, "A", 1, {"Dimmer"});
    auto b = kltest::fixture(2, "B", 10, {"Intensity", "Red"});
    auto c = kltest::fixture(3, "C", 20, {"Red", "Dimmer"});
    item->fixtureGroup = std::make_shared<FixtureGroup>(4, "G", std::vector<FixturePtr>{a, b, c},
                                                        std::vector<FixtureProfileChannel>{}, 0);
    // The update for "dimmer" is repeated for each fixture of the group and matches both "Dimmer"
    // and "Intensity". No fixture has a zoom channel, so that update is left out and three remain,
    // not six.
    const auto expanded = item->buildChannelUpdateList();
    ASSERT_EQ(expanded.size(), 3u);
    EXPECT_EQ(expanded[0].channelAddress, 1);
    EXPECT_EQ(expanded[1].channelAddress, 10);
    EXPECT_EQ(expanded[2].channelAddress, 21);
    EXPECT_EQ(expanded[2].value, 100);
    EXPECT_FALSE(item->effect->channelUpdates[0].channelAddress); // effect itself untouched

    item->fixture = c; // a fixture wins over the group
    EXPECT_EQ(item->buildChannelUpdateList().size(), 1u);
    item->fixture = nullptr;
    item->fixtureGroup = nullptr;
    // With neither a fixture nor a group there is no address to send to, so the list is empty.
    EXPECT_TRUE(item->buildChannelUpdateList().empty());
    EXPECT_TRUE(item->toString().startsWith("EffectsPanelItem: {\n  id: 1,\n"));
}

TEST(EffectsPanelTest, PreviewCountsShowsAndOverrides) {
    auto item = std::make_shared<EffectsPanelItem>(1, "O", 0, nullptr, false, false, nullptr,
                                                   nullptr, EffectsPanelUIData::defaultUI());
    EffectsPanelData panel(9, "Q", {item, item, item},
                           {ShowData::emptyShow(), ShowData::emptyShow()}, 60, 1, nullptr, "");
    // The count adds items and shows, 3 + 2 = 5, and a repeated item counts each time.
    EXPECT_EQ(panel.toPreview(), (EffectsPanelPreviewData{9, "Q", 5}));
}
