/*
 * Pins down the rules that maps, copies and id transfer follow in the show model. The fromMap
 * functions nest, from show to rows to frames to effects; the bad maps tried here throw
 * MapTypeError, except that a row catches a broken frame and logs it. Copying a show or row
 * duplicates rows, frames and fixtures while effects and the patch stay shared, so pointer
 * comparisons matter here as much as equality. Equality in turn skips some fields, such as
 * updatedOn.
 */
#include "Models/Data/kl_exception.h"
#include "Models/Data/model_show_fixtures.h"
#include "Models/Data/show.h"
#include "Models/Data/timeline_player.h"

#include <gtest/gtest.h>

using namespace kl;
using kltest::fixture;
using kltest::frame;
using kltest::row;

namespace {
Json doc(const char* text) {
    return Json::parse(text);
}
} // namespace

TEST(TimelineFrameMapTest, DurationRulesAndRequiredKeys) {
    struct Case {
        const char* map;
        int expected;
    } cases[] = {
        {R"({"id": 1, "timeline_row_id": 2, "duration": 0, "effect": {"duration": 0}})", 500},
        {R"({"id": 1, "timeline_row_id": 2, "duration": -5, "effect": {"duration": 750}})", 750},
        {R"({"id": 1, "timeline_row_id": 2, "duration": 300, "effect": {"duration": 750}})", 300},
        {R"({"id": 1, "timeline_row_id": 2})", 500},
    };
    // The frame's own duration wins if it is above 0, then the effect's, then the default: -5
    // gives way to 750, 300 stands against 750, and 0 with 0 ends at 500.
    for (const auto& c : cases)
        EXPECT_EQ(TimelineFrameData::fromMap(doc(c.map), 500)->duration, c.expected) << c.map;

    const auto f = TimelineFrameData::fromMap(doc(R"({"id": 4, "timeline_row_id": 9})"), 500);
    EXPECT_EQ(f->name, "");
    EXPECT_TRUE(f->isPlaceholder);
    EXPECT_EQ(f->effect->type, "placeholder");
    EXPECT_EQ(f->effect->duration, 500);
    EXPECT_EQ(f->rowId, 9);
    // Both ids are required, "4" is not read as a number, and 1.5 is not rounded to an index.
    for (const char* bad :
         {R"({"timeline_row_id": 9})", R"({"id": 4})", R"({"id": "4", "timeline_row_id": 9})",
          R"({"id": 4, "timeline_row_id": 9, "frame_index": 1.5})"})
        EXPECT_THROW(TimelineFrameData::fromMap(doc(bad), 500), MapTypeError) << bad;
}

TEST(TimelineRowMapTest, FramesFilteredSortedAndNamed) {
    const auto r = TimelineRowData::fromMap(doc(R"({"id": 3, "frames": [
        {"id": 1, "timeline_row_id": 3, "is_placeholder": false, "frame_index": 2},
        {"id": 2, "timeline_row_id": 3, "is_placeholder": true},
        {"id": 3, "timeline_row_id": 3},
        {"id": 4, "timeline_row_id": 3, "is_placeholder": false, "frame_index": 0},
        {"id": 5, "timeline_row_id": 3, "is_placeholder": "false"},
        {"id": 6, "timeline_row_id": 3, "is_placeholder": false, "frame_index": 1}]})"),
                                            1000);
    // A frame is kept only if is_placeholder is the boolean false, so ids 2 (true), 3 (no key) and
    // 5 (the text "false") drop out. The rest are ordered by frame_index, not by their place in
    // the list: 4, 6, 1.
    ASSERT_EQ(r->frames.size(), 3u);
    EXPECT_EQ(r->frames[0]->id, 4);
    EXPECT_EQ(r->frames[1]->id, 6);
    EXPECT_EQ(r->frames[2]->id, 1);
    EXPECT_EQ(r->name, "Row");
    EXPECT_EQ(r->layoutIndex, 0);

    // A fixture outranks a group: the row is named after it and the group is not even kept.
    // Without a fixture the group names the row, and with neither the name is "Row".
    const auto named = TimelineRowData::fromMap(
        doc(R"({"id": 3, "fixture": {"id": 7, "name": "Spot"}, "fixture_group": {"name": "G"}})"),
        1000);
    EXPECT_EQ(named->name, "Spot");
    EXPECT_FALSE(named->fixtureGroup);
    const auto grouped =
        TimelineRowData::fromMap(doc(R"({"id": 3, "fixture_group": {"name": "G"}})"), 1000);
    EXPECT_EQ(grouped->name, "G");
    EXPECT_THROW(TimelineRowData::fromMap(doc(R"({"name": "x"})"), 1000), MapTypeError);
}

TEST(TimelineRowMapTest, BrokenFrameIsLoggedAndEarlierFramesKept) {
    kltest::LogCapture logs;
    // The second frame has no timeline_row_id. The row catches that error and stops reading, so
    // frame 3 is lost although it is complete, while frame 1, read before it, stays.
    const auto r = TimelineRowData::fromMap(doc(R"({"id": 3, "frames": [
        {"id": 1, "timeline_row_id": 3, "is_placeholder": false, "frame_index": 5},
        {"id": 2, "is_placeholder": false},
        {"id": 3, "timeline_row_id": 3, "is_placeholder": false, "frame_index": 0}]})"),
                                            1000);
    ASSERT_EQ(r->frames.size(), 1u);
    EXPECT_EQ(r->frames[0]->id, 1);
    EXPECT_TRUE(logs.has("Error sorting timeline row items"));
}

TEST(TimelineRowTest, ShiftInsertObjectAndCopies) {
    auto fx = fixture(7, "Par", 1, {"Dimmer"});
    auto r = row(2, fx,
                 {frame(1, "sliders", 100, {}, 0), frame(2, "placeholder", 100, {}, 1),
                  frame(3, "sliders", 100, {}, 2)});
    // Adds 1 to the layout index of the frames from index 1 on, which leaves index 1 free for a
    // new frame; the list itself keeps its order.
    r->moveFramesForwardFromIndex(1);
    EXPECT_EQ(r->frames[0]->layoutIndex, 0);
    EXPECT_EQ(r->frames[1]->layoutIndex, 2);
    EXPECT_EQ(r->frames[2]->layoutIndex, 3);

    const Json insert = r->toJSONMap();
    EXPECT_EQ(insert["name"], "Par");
    // The placeholder is left out, so two of the three frames are written.
    EXPECT_EQ(insert["frames"]["data"].size(), 2u);
    EXPECT_EQ(insert["fixture_id"], 7);
    EXPECT_FALSE(insert.contains("fixture_group_id"));
    TimelineRowData orphan(1, nullptr, nullptr, {}, "x", 0);
    EXPECT_THROW(orphan.toJSONMap(), KLException);

    const auto copy = r->copy();
    EXPECT_TRUE(*copy == *r);
    EXPECT_NE(copy->fixture, r->fixture);
    EXPECT_NE(copy->frames[0], r->frames[0]);
    EXPECT_EQ(copy->frames[0]->effect, r->frames[0]->effect); // frames share their effects

    const auto f = r->frames[0];
    // Frame equality ignores sourcePresetId and updatedOn, so changing them does not make two
    // frames differ.
    auto later = f->copy();
    later->sourcePresetId = 4;
    later->updatedOn = DateTime::utc(1999);
    EXPECT_TRUE(*later == *f);
    // Unlike a row's copy, cleanCopy() duplicates the effect as well, and the result does not
    // compare equal to its source.
    EXPECT_FALSE(*f->cleanCopy() == *f);
    EXPECT_NE(f->cleanCopy()->effect, f->effect);
}

TEST(TimelineFrameTest, ColourItemsSequenceChildrenAndPlaceholders) {
    const auto demo = TimelineRowData::createColorDemoFixtureRowData(fixture(1, "P", 1, {"Red"}));
    ASSERT_EQ(demo->frames.size(), 4u);
    const int hues[] = {210, 3, 17, 258};
    for (int i = 0; i < 4; ++i) {
        const auto& u = demo->frames[i]->effect->channelUpdates;
        EXPECT_EQ(u[0].channelName, "color");
        EXPECT_EQ(u[0].value, hues[i]);
        EXPECT_EQ(u[1].value, 54);
        EXPECT_EQ(u[2].channelName, "dimmer");
        EXPECT_EQ(u[2].value, 255);
        EXPECT_EQ(demo->frames[i]->layoutIndex, i);
    }
    const auto ph = TimelineFrameData::generatePlaceholder(300, 2);
    EXPECT_TRUE(ph->isPlaceholder);
    EXPECT_EQ(ph->effect->duration, 300);
    EXPECT_EQ(TimelineFrameData::generateEmptyCustomFrame(300, 1)->effect->type, "sliders");

    auto seq = Effect::make(
        0, "S", "sequence", ChannelUpdates{}, 1000, std::nullopt,
        std::vector<EffectPtr>{Effect::make(5, "a", "sliders", ChannelUpdates{}, 400, 0)});
    TimelineFrameData f(1, "Seq", seq, false, 3, 1000);
    // The child effects are turned into frames that keep their own 400 ms, not the sequence's
    // 1000. The list is built once and held by the frame, so later edits to the effect's list do
    // not reach it.
    const auto& items = f.sequenceItemList();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->duration, 400);
    seq->sequenceList->clear();
    EXPECT_EQ(f.sequenceItemList().size(), 1u); // kept from the first read
    const auto asChild = f.buildSequenceEffect();
    // The frame's layout index, 3, becomes its position inside the outer sequence.
    EXPECT_EQ(asChild->sequenceIndex, 3);
    EXPECT_EQ(asChild->name, "Seq");
}

TEST(ShowMapTest, EmptyMapSideLoadedPatchAndSorting) {
    // Must be in place before the show is made: updatedOn is compared with the current time for an
    // exact match, which a running clock would spoil.
    ScopedVirtualClock vc;
    const auto empty = ShowData::emptyShow();
    EXPECT_EQ(empty->id, 0);
    EXPECT_EQ(empty->name, "My Show");
    EXPECT_EQ(empty->patch->name, "Empty Patch");
    EXPECT_TRUE(empty->timelineRows.empty());
    EXPECT_EQ(empty->defaultFrameTime, 1000);
    EXPECT_EQ(empty->playbackRate, 1.0);
    EXPECT_EQ(empty->updatedOn, DateTime::nowUtc());
    EXPECT_FALSE(empty->localId);

    auto side = std::make_shared<Patch>(Patch::emptyPatch(44));
    const auto s = ShowData::fromMap(doc(R"({"patch": {"name": "Ignored"}, "playback_rate": 2,
        "default_frame_time": 250, "timeline_rows": [{"id": 1, "layout_index": 2},
        {"id": 2, "layout_index": 0}, {"id": 3, "layout_index": 1}]})"),
                                     side);
    // The patch passed in wins over the one in the map and is shared, not copied.
    EXPECT_EQ(s->patch, side);
    EXPECT_EQ(s->playbackRate, 2.0);
    ASSERT_EQ(s->timelineRows.size(), 3u);
    EXPECT_EQ(s->timelineRows[0]->id, 2);
    EXPECT_EQ(s->timelineRows[2]->id, 1);
    // A row without an id makes the whole show fail, whereas a broken frame is only logged by its
    // row.
    for (const char* bad : {R"({"id": "1"})", R"({"bpm_mode": 1})", R"({"updated_on": 3})",
                            R"({"timeline_rows": [{"name": "no id"}]})"})
        EXPECT_THROW(ShowData::fromMap(doc(bad)), MapTypeError) << bad;
}

TEST(ShowLengthTest, TrailingPlaceholdersDoNotCount) {
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    ShowData show(0, "S", nullptr,
                  {row(1, fx,
                       {frame(1, "sliders", 500, {}), frame(2, "sliders", 300, {}),
                        frame(3, "placeholder", 200, {})}),
                   row(2, fx,
                       {frame(4, "sliders", 500, {}), frame(5, "placeholder", 200, {}),
                        frame(6, "sliders", 300, {})})},
                  false, 0, 100, 0);
    // The first row counts 500 + 300 and drops its closing placeholder. The second counts 500 +
    // 200 + 300, because its placeholder lies before a real frame. The longest row wins.
    EXPECT_EQ(show.maxFrameTime(), 1000);
    show.timelineRows.pop_back();
    EXPECT_EQ(show.maxFrameTime(), 800);
    show.defaultFrameTime = 5000;
    // The default frame time is a floor for the length, so 5000 beats 800, and it is also the
    // length with no rows.
    EXPECT_EQ(show.maxFrameTime(), 5000);
    show.timelineRows.clear();
    EXPECT_EQ(show.maxFrameTime(), 5000);
}

TEST(ShowCopyTest, CopyWithMapDeepCopiesRowsAndEqualityIgnoresUpdatedOn) {
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    ShowData show(5, "S", nullptr, {row(1, fx, {frame(1, "sliders", 500, {})})}, false, 0, 1000, 0);
    show.localId = 5;
    const auto copy = show.copyWithMap({});
    // Equal although the copy has lost its localId: neither == nor sameFields() looks at that
    // field.
    EXPECT_TRUE(*copy == show);
    EXPECT_TRUE(copy->sameFields(show));
    EXPECT_FALSE(copy->localId);
    EXPECT_EQ(copy->updatedOn, show.updatedOn);
    EXPECT_NE(copy->timelineRows[0], show.timelineRows[0]);
    EXPECT_NE(copy->timelineRows[0]->fixture, fx);
    EXPECT_EQ(copy->patch, show.patch);

    const auto renamed = show.copyWithMap({.name = "T", .playbackRate = 0.5});
    EXPECT_EQ(renamed->name, "T");
    EXPECT_EQ(renamed->playbackRate, 0.5);
    auto later = show.copyWithMap({.updatedOn = DateTime::utc(2030)});
    EXPECT_TRUE(*later == show);
    later->totalTime = 9;
    EXPECT_FALSE(*later == show);
}

TEST(ShowCopyTest, SetLocalIdsMatchesRowsByFixture) {
    kltest::LogCapture logs;
    auto fx = fixture(1, "P", 1, {"Dimmer"});
    auto other = fixture(2, "Q", 10, {"Dimmer"});
    ShowData mine(0, "S", nullptr,
                  {row(0, fx, {frame(0, "sliders", 500, {}, 0), frame(0, "sliders", 500, {}, 1)}),
                   row(0, other, {frame(0, "sliders", 500, {}, 0)})},
                  false, 0, 1000, 0);
    auto storedFrame = frame(30, "sliders", 500, {}, 0);
    storedFrame->localId = 30;
    storedFrame->effect->localId = 31;
    ShowData stored(12, "S", nullptr, {row(20, fx, {storedFrame})}, false, 0, 1000, 0);
    // The rows and frames of mine have id 0, so ids cannot pair them: rows are matched by fixture.
    // A missing partner is logged rather than thrown, and the items that do match still get their
    // local ids.
    mine.setLocalIds(stored);
    // Comes from the stored show's id; its localId was not set above.
    EXPECT_EQ(mine.localId, 12);
    EXPECT_EQ(mine.timelineRows[0]->localId, 20);
    EXPECT_EQ(mine.timelineRows[0]->frames[0]->localId, 30);
    EXPECT_EQ(mine.timelineRows[0]->frames[0]->effect->localId, 31);
    EXPECT_FALSE(mine.timelineRows[1]->localId); // no stored row for that fixture
    EXPECT_TRUE(logs.has("Couldn't find a matching frame when setting local IDs in show"));
}

TEST(ShowDemoTest, OneRowPerFixtureThenPerGroup) {
    auto a = fixture(1, "A", 1, {"Red"});
    auto b = fixture(2, "B", 5, {"Red"});
    auto patch = std::make_shared<Patch>(Patch("P", {a, b}, 3));
    patch->fixtureGroups.push_back(FixtureGroup(9, "G", {a, b}, {}, 3));
    const auto demo = ShowData::createDemoShow(patch);
    // Two fixtures and one group: the rows of the fixtures come first, then the group's, even
    // though the group holds the same two fixtures.
    ASSERT_EQ(demo->timelineRows.size(), 3u);
    EXPECT_EQ(demo->timelineRows[0]->fixture, a);
    EXPECT_EQ(demo->timelineRows[2]->fixtureGroup->id, 9);
    EXPECT_EQ(demo->totalTime, 4000);
    EXPECT_EQ(demo->name, "Demo");
}

TEST(ShowPlaybackFileInfoTest, MapDefaultsIdentityAndCopies) {
    const auto info = ShowPlaybackFileInfo::fromMap(Json::object());
    EXPECT_EQ(info.title, "no file found");
    EXPECT_EQ(info.filename, "no_file_found");
    EXPECT_EQ(info.notes, "0-Channel Mode");
    EXPECT_EQ(info.recordingLength, 1);
    EXPECT_EQ(info.frameCount, 1);
    EXPECT_FALSE(info.playing);
    EXPECT_FALSE(info.repeat);
    EXPECT_FALSE(info.playOnStart);
    EXPECT_EQ(info.creationDate, 0);
    EXPECT_EQ(info.creatorId, "");
    EXPECT_FALSE(info.firebaseId); // neither "firebase_id" nor "uid"

    // uid is a fallback for firebase_id, and a number there is turned into text.
    EXPECT_EQ(ShowPlaybackFileInfo::fromMap(doc(R"({"uid": 42})")).firebaseId, "42");
    EXPECT_EQ(ShowPlaybackFileInfo::fromMap(doc(R"({"uid": 42, "firebase_id": "f"})")).firebaseId,
              "f");
    EXPECT_THROW(ShowPlaybackFileInfo::fromMap(doc(R"({"repeat": "yes"})")), MapTypeError);
    EXPECT_THROW(ShowPlaybackFileInfo::fromMap(doc(R"({"created_on": 1.5})")), MapTypeError);

    const auto renamed = info.copyWithMap({.title = "New"});
    EXPECT_EQ(renamed.title, "New");
    EXPECT_EQ(renamed.updatedOn, info.updatedOn);
    EXPECT_EQ(renamed.filename, info.filename);
    EXPECT_EQ(renamed.toString(), "Playback File Info: no_file_found");
}

TEST(TimelinePlayerDataTest, UpdateAndCloneChangesOnlyGivenFields) {
    TimelinePlayerData d;
    EXPECT_TRUE(d.isRepeating);
    EXPECT_EQ(d.repeat, 1);
    const auto same = d.updateAndClone({});
    EXPECT_EQ(same.show, d.show);
    EXPECT_EQ(same.isPlaying, d.isPlaying);
    const auto playing = d.updateAndClone({.isPlaying = true});
    EXPECT_TRUE(playing.isPlaying);
    EXPECT_EQ(playing.currentTime, 0);
    EXPECT_TRUE(playing.isRepeating);
    // false and 0 are given values here, not missing ones, so isPlaying goes back to false instead
    // of keeping its true.
    const auto stopped = playing.updateAndClone(
        {.currentFrames = std::map<int, int>{{1, 2}}, .isPlaying = false, .currentTime = 0});
    EXPECT_EQ(stopped.currentFrames.at(1), 2);
}
