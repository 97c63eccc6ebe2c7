/*
 * Pins the snapshot records for shows, effects, panels and playback files, both as plain values
 * and as the result of entity conversions. The first tests work on hand-filled records and cover
 * JSON, copyWith, equality and hashing. The later ones build entities, pass them to the converter
 * structs together with ids the entity does not supply, and check which values are carried over,
 * replaced or turned into none. No state is shared between tests, and none of them fixes the
 * clock, so generated dates are only checked for presence.
 */
#include "Models/Data/effect_preset.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/flat/effect_preset_snapshot.h"
#include "Models/Data/flat/effect_snapshot.h"
#include "Models/Data/flat/effects_panel_item_snapshot.h"
#include "Models/Data/flat/effects_panel_show_snapshot.h"
#include "Models/Data/flat/effects_panel_snapshot.h"
#include "Models/Data/flat/panel_item_preset_snapshot.h"
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_item_snapshot.h"
#include "Models/Data/flat/queue_playback_panel_snapshot.h"
#include "Models/Data/flat/show_snapshot.h"
#include "Models/Data/flat/timeline_frame_snapshot.h"
#include "Models/Data/flat/timeline_row_snapshot.h"
#include "Models/Data/model_show_fixtures.h"
#include "Models/Data/queue_playback_data.h"
#include "Models/Data/show.h"
#include "Models/Data/show_playback_file_info.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Returns the keys in iteration order, which the tests below rely on being the order of writing.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.push_back(it.key());
    return out;
}

} // namespace

TEST(SnapshotJsonTest, PanelRecordWithAndWithoutMicroseconds) {
    const auto t = DateTime::utc(2024, 5, 1, 12, 30);
    QueuePlaybackPanelSnapshot s{.localId = 3, .name = "Stage", .patchLocalId = 2, .updatedOn = t};
    EXPECT_EQ(s.toJsonText(),
              R"({"localId":3,"serverId":null,"name":"Stage","patchLocalId":2,"panelUIJson":null,)"
              R"("createdById":null,"createdOn":null,"updatedOn":"2024-05-01T12:30:00.000Z"})");
    const auto later = s.copyWith({.updatedOn = t.addMicroseconds(250)});
    EXPECT_EQ(later.toJson()["updatedOn"], "2024-05-01T12:30:00.000250Z");
    // Equality goes down to the microsecond; a change of 250 is enough to make two records differ.
    EXPECT_FALSE(later == s);
    // The text form separates date and time with a space, where the JSON form uses a T.
    EXPECT_EQ(
        s.toString(),
        "QueuePlaybackPanelSnapshot(localId: 3, serverId: null, name: Stage, patchLocalId: 2, "
        "panelUIJson: null, createdById: null, createdOn: null, updatedOn: "
        "2024-05-01 12:30:00.000Z)");
}

TEST(SnapshotJsonTest, EveryRecordWritesEveryKeyInFieldOrder) {
    EXPECT_EQ(keysOf(EffectPresetSnapshot{}.toJson()),
              (std::vector<std::string>{"localId", "serverId", "effectLocalId", "name", "category",
                                        "duration", "createdById", "updatedOn"}));
    EXPECT_EQ(
        keysOf(ShowSnapshot{}.toJson()),
        (std::vector<std::string>{"localId", "serverId", "name", "bpmMode", "defaultUniverse",
                                  "defaultFrameTime", "patchLocalId", "totalTime", "playbackRate",
                                  "createdById", "createdOn", "updatedOn", "timelineRowIds"}));
    // For the wider records only the number of keys is checked here, so swapping two keys would
    // pass these lines but adding or dropping one would not.
    EXPECT_EQ(keysOf(TimelineFrameSnapshot{}.toJson()).size(), 10u);
    EXPECT_EQ(keysOf(QueuePlaybackPanelItemSnapshot{}.toJson()).size(), 20u);
    EXPECT_EQ(keysOf(PanelItemPresetSnapshot{}.toJson()).size(), 9u);
    EXPECT_EQ(keysOf(EffectsPanelItemSnapshot{}.toJson()).size(), 15u);
    EXPECT_EQ(keysOf(PlaybackFileSnapshot{}.toJson()).size(), 11u);
    const Json show = ShowSnapshot{.timelineRowIds = std::vector<std::int64_t>{7, 3, 9}}.toJson();
    EXPECT_EQ(show["timelineRowIds"], Json::parse("[7, 3, 9]"));
    // The rate stays a floating-point number in the JSON even for a record where it was not set,
    // so a reader does not meet an integer there.
    EXPECT_TRUE(show["playbackRate"].is_number_float());
    EXPECT_TRUE(show["serverId"].is_null());
}

TEST(SnapshotCopyWithTest, ExplicitNoneClearsLeftOutKeeps) {
    QueuePlaybackPanelItemSnapshot item{.localId = 1, .fixtureGroupLocalId = 5};
    // An optional argument has three cases: left out keeps the 5, nullopt clears it, and a value
    // replaces it. Treating nullopt as left out would make it impossible to clear a field.
    EXPECT_FALSE(item.copyWith({.fixtureGroupLocalId = std::nullopt}).fixtureGroupLocalId);
    EXPECT_EQ(item.copyWith({.orderIndex = 4}).fixtureGroupLocalId, 5);

    TimelineRowSnapshot r{.localId = 2, .fixtureLocalId = 8};
    EXPECT_FALSE(r.copyWith({.fixtureLocalId = std::nullopt}).fixtureLocalId);
    EXPECT_TRUE(r.copyWith({}) == r);

    EffectSnapshot e{.localId = 1, .fadeFromLocalId = 4, .fadeToLocalId = 6};
    // Clearing one end of the fade must not touch the other, so fadeToLocalId still holds 6.
    const auto cleared = e.copyWith({.fadeFromLocalId = std::nullopt});
    EXPECT_FALSE(cleared.fadeFromLocalId);
    EXPECT_EQ(cleared.fadeToLocalId, 6);
    EXPECT_EQ(e.copyWith({.localId = 9}).fadeFromLocalId, 4);

    PlaybackFileSnapshot p{.notes = "n"};
    EXPECT_FALSE(p.copyWith({.notes = std::nullopt}).notes);
}

TEST(SnapshotEqualityTest, EveryFieldCountsAndClassesDiffer) {
    QueuePlaybackPanelItemSnapshot a{.localId = 1, .iconDataJson = R"({"color":"red","icon":"x"})"};
    auto b = a;
    // Nested documents are compared as text and not parsed, so swapped keys alone make two records
    // unequal.
    b.iconDataJson = R"({"icon":"x","color":"red"})"; // same meaning, other text
    EXPECT_FALSE(a == b);
    auto c = a;
    // A date that is set on one side and missing on the other counts as a difference, in the hash
    // too.
    c.updatedOn = DateTime::utc(2024);
    EXPECT_FALSE(a == c);
    EXPECT_NE(std::hash<QueuePlaybackPanelItemSnapshot>()(a),
              std::hash<QueuePlaybackPanelItemSnapshot>()(c));

    EffectsPanelShowSnapshot l1{.localId = 1, .effectsPanelLocalId = 2, .showLocalId = 3};
    EffectsPanelShowSnapshot l2 = l1;
    EXPECT_TRUE(l1 == l2);
    EXPECT_EQ(l1.hashCode(), l2.hashCode());
    // A record of another class with the same values: different hash (the name takes part).
    EffectsPanelSnapshot other{.localId = 1, .patchLocalId = 2};
    EXPECT_NE(l1.hashCode(), other.hashCode());

    ShowSnapshot s1{.localId = 1};
    auto s2 = s1;
    s2.createdOn = DateTime::utc(2020);
    EXPECT_FALSE(s1 == s2);
    auto local = s1;
    // The flag takes part in equality, so the two records differ even on a machine whose local
    // zone has no offset from UTC.
    local.updatedOn = DateTime::local(2024);
    auto utc = s1;
    utc.updatedOn = local.updatedOn->toUtc();
    EXPECT_FALSE(local == utc); // same instant, different UTC flag
}

TEST(SnapshotConversionTest, EffectsAndPresets) {
    const auto noUpdates =
        EffectToSnapshot::toSnapshot(*Effect::make(5, "E", "sliders", ChannelUpdates{}, 300));
    // An effect without channel updates is stored as none and written as null, not as an empty
    // list.
    EXPECT_FALSE(noUpdates.channelUpdates);
    EXPECT_TRUE(noUpdates.toJson()["channelUpdates"].is_null());
    auto from = Effect::make(7, "F", "sliders", ChannelUpdates{}, 1);
    auto fade =
        Effect::make(6, "Fade", "fade", ChannelUpdates{{"all", 0}}, 500, 2, std::nullopt, from);
    const auto s = EffectToSnapshot::toSnapshot(*fade, 40);
    // The map of updates turns into a list of channelName and value objects, one per entry.
    EXPECT_EQ(s.channelUpdates, R"([{"channelName":"all","value":0}])");
    // Related effects are reduced to their ids: the fade source has id 7, and the missing target
    // stays none. The sequence id 40 comes from the caller, the index 2 from the effect.
    EXPECT_EQ(s.fadeFromLocalId, 7);
    EXPECT_FALSE(s.fadeToLocalId);
    EXPECT_EQ(s.sequenceLocalId, 40);
    EXPECT_EQ(s.sequenceIndex, 2);
    EXPECT_FALSE(s.serverId);

    // Empty strings for category and creator become none. The preset holds effect 7, yet the
    // record gets 12, because the effect id is the one the caller passes in.
    EffectPreset preset(3, "P", "", from, "", 900);
    const auto ps = EffectPresetToSnapshot::toSnapshot(preset, 12);
    EXPECT_FALSE(ps.category);
    EXPECT_FALSE(ps.createdById);
    EXPECT_EQ(ps.effectLocalId, 12);
    EXPECT_EQ(ps.updatedOn, preset.updatedOn);
    EXPECT_TRUE(ps.toJson()["serverId"].is_null());
}

TEST(SnapshotConversionTest, PanelItemsCarryTheInhibitorFlag) {
    // The unknown key extra has to survive parsing and writing; it keeps its place in front of the
    // known keys.
    auto ui =
        EffectsPanelUIData::fromMap(Json::parse(R"({"extra": 1, "color": "red", "icon": "fire"})"));
    QueuePlaybackPanelItem item;
    item.id = 4;
    item.name = "Cue";
    item.type = "Fader";
    item.iconData = ui;
    item.inhibitor = true;
    item.fixtureGroupId = 2;
    item.showId = 8;
    const auto s = QueuePlaybackPanelItemToSnapshot::toSnapshot(item, 10);
    // An item without effects gets the text of an empty list here, unlike the channel updates of
    // an effect, which become none.
    EXPECT_EQ(s.effectsJson, "[]");
    // The item's own inhibitor flag is written into the icon document as inhibit, and settings
    // missing from the source map appear with default values.
    EXPECT_EQ(
        s.iconDataJson,
        R"({"extra":1,"color":"red","icon":"fire","inhibit":true,"size":"large","loop":false,)"
        R"("play_mode":"once","end_hold":false,"step_jump":true})");
    EXPECT_EQ(s.localId, 4);
    EXPECT_EQ(s.panelLocalId, 10);
    EXPECT_EQ(s.fixtureGroupLocalId, 2);
    EXPECT_EQ(s.showLocalId, 8);
    EXPECT_FALSE(s.serverId);
    EXPECT_FALSE(s.createdOn);

    auto fx = kltest::fixture(3, "Par", 1, {"Dimmer"});
    EffectsPanelItem override(5, "O", 1, Effect::make(1, "e", "sliders", ChannelUpdates{}, 1), true,
                              false, fx, nullptr, ui);
    override.inhibitor = true;
    const auto os = EffectsPanelItemToSnapshot::toSnapshot(override, 20, 30);
    // The text is parsed first, so only the flag matters here and not the order of keys. The field
    // is optional, and dereferencing it relies on the converter having filled it.
    EXPECT_EQ(Json::parse(os.panelUIJson->toStdString())["inhibit"], true);
    EXPECT_EQ(os.fixtureLocalId, 3);
    EXPECT_FALSE(os.fixtureGroupLocalId);
    // An explicit fixture id wins over the item's own fixture, 99 instead of 3.
    EXPECT_EQ(EffectsPanelItemToSnapshot::toSnapshot(override, 20, 30, 99).fixtureLocalId, 99);

    EffectsPanelData panel(6, "Q", {}, {}, 120, 2, nullptr, "");
    const auto pnl = EffectsPanelDataToSnapshot::toSnapshot(panel, 11);
    // The empty creator string becomes none. The type show-queue is not passed by this test; it
    // comes out of the conversion.
    EXPECT_FALSE(pnl.createdById);
    EXPECT_EQ(pnl.patchLocalId, 11);
    EXPECT_EQ(pnl.type, "show-queue");
}

TEST(SnapshotConversionTest, ShowsRowsAndPlaybackFiles) {
    auto fx = kltest::fixture(3, "Par", 1, {"Dimmer"});
    std::vector<RowPtr> rows;
    // Ids out of numeric order show that the row list is not sorted on the way. Frame ids are ten
    // times the row id, so row 3 holds frame 30.
    for (int id : {7, 3, 9})
        rows.push_back(kltest::row(id, fx, {kltest::frame(id * 10, "sliders", 100, {})}));
    ShowData show(5, "S", std::make_shared<Patch>(Patch::emptyPatch(2)), rows, true, 1, 500, 900,
                  1.5);
    const auto s = ShowDataToSnapshot::toSnapshot(show);
    EXPECT_EQ(s.timelineRowIds, (std::vector<std::int64_t>{7, 3, 9}));
    EXPECT_EQ(s.patchLocalId, 2);
    EXPECT_EQ(s.localId, 5);
    EXPECT_TRUE(s.createdOn);
    const auto r = TimelineRowDataToSnapshot::toSnapshot(*rows[1], 5);
    EXPECT_EQ(r.fixtureLocalId, 3);
    EXPECT_EQ(r.timelineFrameIds, std::vector<std::int64_t>{30});
    EXPECT_EQ(r.showLocalId, 5);

    PlaybackFileSnapshot stored{.localId = 4, .serverId = 12, .name = "Rec", .filename = "Rec.opf"};
    const auto info = PlaybackFileSnapshotToEntity::toEntity(stored);
    // The entity takes the server id 12 as its id when there is one and keeps the local id 4
    // separately.
    EXPECT_EQ(info.id, 12);
    EXPECT_EQ(info.localId, 4);
    EXPECT_EQ(info.creationDate, 0);
    EXPECT_EQ(info.notes, "");
    EXPECT_TRUE(info.repeat);
    EXPECT_TRUE(info.playOnStart);
    ShowPlaybackFileInfo fresh("x.opf");
    const auto back = ShowPlaybackFileInfoToSnapshot::toSnapshot(fresh);
    // The reverse also holds: an entity with no creation date set gives none, not a date in 1970.
    EXPECT_FALSE(back.createdOn);
    EXPECT_FALSE(back.createdById);
    fresh.creationDate = 1714566600123;
    EXPECT_EQ(ShowPlaybackFileInfoToSnapshot::toSnapshot(fresh).createdOn->toIso8601String(),
              "2024-05-01T12:30:00.123Z");
    // The entity counts milliseconds, so the 999 microseconds are cut off: the result ends in 123
    // and is not rounded up to 124.
    EXPECT_EQ(PlaybackFileSnapshotToEntity::toEntity(
                  {.createdOn = DateTime::utc(2024, 5, 1, 12, 30, 0, 123, 999)})
                  .creationDate,
              1714566600123);
}
