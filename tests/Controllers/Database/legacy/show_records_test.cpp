// The show tree in the older boxes: a show written into the boxes reads back the same, a show
// created on the server re-keys its records in place, and the records that must never exist
// (placeholder effects, rows past one without an id) are not written.
#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_set.h"
#include "Controllers/Database/legacy/legacy_show_records.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
namespace L = kl::legacy;

namespace {

// Each test starts from a new directory with one stored fixture (id 301) and one patch (id 101)
// that lists it; shows, rows, frames and effects start empty. The directory is declared before the
// store, so it is destroyed after it and the files outlast the object that uses them.
struct ShowBoxes : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CacheBoxStore> store;

    void SetUp() override {
        LegacySet set(dir.path());
        set.add(L::fixtureType, 0, {{L::fixture::id, I(301)}, {L::fixture::name, T("Spot")}});
        set.add(L::patchType, 0,
                {{L::patch::id, I(101)},
                 {L::patch::name, T("Main")},
                 {L::patch::fixtures, R("fixtures", {0})}});
        // The set has to reach the disk before the store below is made over the same directory,
        // since the tests read these two records back through the store.
        set.write();
        store = std::make_unique<CacheBoxStore>(dir.path());
        for (int type : {L::patchType, L::fixtureType, L::fixtureGroupType, L::profileType,
                         L::showType, L::timelineRowType, L::timelineFrameType, L::effectType})
            store->openBox(L::boxNameOf(type), CacheBoxStore::Mode::readWrite);
    }
    void TearDown() override { store->closeAll(); }

    std::shared_ptr<CacheBox> box(int type) { return store->box(L::boxNameOf(type)); }
    // Reads the stored fixture under key 0, the key SetUp added it with, so the rows refer to a
    // record that exists in the boxes. The result of get is dereferenced unchecked, which relies
    // on SetUp having run.
    FixturePtr spot() {
        return std::make_shared<Fixture>(
            L::toFixture(*store, *box(L::fixtureType)->get(BoxKey(0u))));
    }
    PatchPtr mainPatch() {
        return std::make_shared<Patch>(L::toPatch(*store, *box(L::patchType)->get(BoxKey(0u))));
    }

    // A show of two rows (given out of layout order): the second holds a sequence effect with a
    // fade start, a placeholder frame and a plain frame.
    ShowPtr makeShow(int base, std::optional<int> localBase) {
        // Local ids use the same offsets as the ids, from their own base: makeShow(900, 500) gives
        // Red id 910 and local id 510. Effects take 10 to 13, frames 20 and 21, rows 30 and 31,
        // the show 40. Without a local base the records carry no local id.
        auto lid = [&](int n) {
            return localBase ? std::optional<int>(*localBase + n) : std::nullopt;
        };
        auto red = Effect::make(base + 10, "Red", "color", ChannelUpdates{{"red", 255}}, 400,
                                std::optional<int>(0), std::nullopt, nullptr, nullptr, lid(10));
        auto blue = Effect::make(base + 11, "Blue", "color", ChannelUpdates{{"blue", 200}}, 600,
                                 std::optional<int>(1), std::nullopt, nullptr, nullptr, lid(11));
        // This one effect is used twice, as the fade start of the sequence and as the effect of
        // the second frame, so both paths must read back the same id.
        auto dark = Effect::make(base + 12, "Dark", "sliders", ChannelUpdates{{"dimmer", 0}}, 100,
                                 std::nullopt, std::nullopt, nullptr, nullptr, lid(12));
        // The placeholder stands between the two real children, so leaving it out moves Blue from
        // position 2 to position 1.
        auto seq =
            Effect::make(base + 13, "Chase", "sequence", ChannelUpdates{}, 1000, std::nullopt,
                         std::vector<EffectPtr>{red, Effect::generatePlaceholder(5), blue}, dark,
                         nullptr, lid(13));
        auto f1 = std::make_shared<TimelineFrameData>(base + 20, "Chase", seq, false, 0, 1000,
                                                      std::nullopt, std::nullopt, lid(20));
        auto gap = TimelineFrameData::generatePlaceholder(500, 1);
        auto f2 = std::make_shared<TimelineFrameData>(base + 21, "Dark", dark, false, 2, 700,
                                                      std::nullopt, std::nullopt, lid(21));
        f1->updatedOn = f2->updatedOn = DateTime::utc(2024, 5, 1, 12);
        auto r1 = std::make_shared<TimelineRowData>(
            base + 30, nullptr, spot(), std::vector<FramePtr>{f1, gap, f2}, "Spot row", 1, lid(30));
        auto r0 = std::make_shared<TimelineRowData>(
            base + 31, nullptr, spot(), std::vector<FramePtr>{}, "Empty row", 0, lid(31));
        auto show = std::make_shared<ShowData>(base + 40, "Opening", mainPatch(),
                                               std::vector<RowPtr>{r1, r0}, true, 2, 500, 0, 1.5,
                                               false, false, lid(40));
        show->updatedOn = DateTime::utc(2024, 5, 2, 8);
        return show;
    }

    // A show that is not found is recorded as a failure and returned as null, so the empty key is
    // not dereferenced.
    ShowPtr readShow(int id) {
        auto key = L::findRecord(*box(L::showType), L::showType, id);
        EXPECT_TRUE(key.has_value());
        return key ? L::toShow(*store, *box(L::showType)->get(*key)) : nullptr;
    }
};

TEST_F(ShowBoxes, AShowWrittenReadsBackFieldByField) {
    L::fromShow(*store, *makeShow(500, 500), false);
    auto show = readShow(540);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->name, "Opening");
    EXPECT_EQ(show->patch->id, 101);
    EXPECT_EQ(show->patch->name, "Main");
    EXPECT_TRUE(show->bpmMode);
    EXPECT_EQ(show->defaultUniverse, 2);
    EXPECT_DOUBLE_EQ(show->playbackRate, 1.5);
    EXPECT_EQ(show->updatedOn, DateTime::utc(2024, 5, 2, 8));
    // A total of 0 reads back as the longest row.
    EXPECT_EQ(show->totalTime, show->maxFrameTime());
    ASSERT_EQ(show->timelineRows.size(), 2u);
    // Sorted by layout index, whatever the record's order.
    EXPECT_EQ(show->timelineRows[0]->name, "Empty row");
    const auto& row = *show->timelineRows[1];
    ASSERT_TRUE(row.fixture);
    EXPECT_EQ(row.fixture->id, 301);
    // The placeholder frame is not stored.
    ASSERT_EQ(row.frames.size(), 2u);
    EXPECT_EQ(row.frames[0]->rowId, 530);
    const Effect& chase = *row.frames[0]->effect;
    ASSERT_TRUE(chase.sequenceList.has_value());
    ASSERT_EQ(chase.sequenceList->size(), 2u); // the placeholder child is left out
    EXPECT_EQ((*chase.sequenceList)[1]->name, "Blue");
    EXPECT_EQ((*chase.sequenceList)[1]->channelUpdates[0].value, 200);
    ASSERT_TRUE(chase.fadeFrom);
    EXPECT_EQ(chase.fadeFrom->id, 512);
    EXPECT_FALSE(chase.fadeTo);
    // Id 512 again: the frame and the sequence's fade start refer to the same stored effect.
    EXPECT_EQ(row.frames[1]->effect->id, 512);
    EXPECT_EQ(row.frames[1]->duration, 700);
    // Goes through the whole effect box and not just the show's tree, because a placeholder that
    // was written but that nothing refers to would not show up in the tree.
    for (const auto& [key, rec] : box(L::effectType)->entries())
        EXPECT_NE(rec.items[L::effect::type].s, "placeholder");

    // Writing again in normal mode changes the records in place: a dropped row leaves the
    // show's list, nothing is duplicated.
    auto again = makeShow(500, 500);
    // The last row of the list is the empty one with id 531. It holds no frames, so dropping it
    // leaves the set of effects as it was.
    again->timelineRows.pop_back();
    again->name = "Opening 2";
    // Taken before the second write, so that effects added instead of overwritten would show as a
    // larger count.
    const int effects = box(L::effectType)->length();
    L::fromShow(*store, *again, false);
    auto back = readShow(540);
    EXPECT_EQ(back->name, "Opening 2");
    EXPECT_EQ(back->timelineRows.size(), 1u);
    EXPECT_EQ(box(L::effectType)->length(), effects);
    EXPECT_EQ(box(L::showType)->length(), 1);
}

TEST_F(ShowBoxes, AShowCreatedOnTheServerTakesItsIdsInItsOwnRecords) {
    // Stored offline under local ids 500...; the server answered 900...
    L::fromShow(*store, *makeShow(500, 500), false);
    // The second write must find these frames by their local ids; frames added beside them would
    // raise this count.
    const int frames = box(L::timelineFrameType)->length();
    L::fromShow(*store, *makeShow(900, 500), true);
    // Looking for 540 still finds the show although its id is now 940: the record keeps 540 as its
    // local id and can be found by either number.
    EXPECT_FALSE(L::findRecord(*box(L::showType), L::showType, 540) == std::nullopt);
    auto show = readShow(940);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->localId, 540);
    EXPECT_EQ(box(L::showType)->length(), 1);
    EXPECT_EQ(box(L::timelineFrameType)->length(), frames);
    ASSERT_EQ(show->timelineRows.size(), 2u);
    const auto& row = *show->timelineRows[1];
    EXPECT_EQ(row.id, 930);
    ASSERT_EQ(row.frames.size(), 2u);
    // From here the checks go down the tree, because the new ids have to reach each level: frame
    // 520 became 920, its effect 513 became 913, the fade start 512 became 912 and the first child
    // 510 became 910.
    EXPECT_EQ(row.frames[0]->id, 920);
    EXPECT_EQ(row.frames[0]->effect->id, 913);
    EXPECT_EQ(row.frames[0]->effect->fadeFrom->id, 912);
    EXPECT_EQ((*row.frames[0]->effect->sequenceList)[0]->id, 910);
}

TEST_F(ShowBoxes, RefusedAndStoppedWrites) {
    // One write of a changed show. The change is applied after makeShow and before the write;
    // rowsStored is compared just for the cases that expect no failure.
    struct Case {
        const char* what;
        std::function<void(ShowData&)> change;
        bool rekey;
        const char* error; // empty: no failure
        int rowsStored;
    };
    // Row positions follow the list as makeShow passes it, not the layout index, so position 0 is
    // "Spot row". Writing stops at the first row whose id is 0: at position 0 no row is stored, at
    // position 1 the row before it is, which gives 1. "frame not stored" changes nothing in the
    // show and fails because re-keying needs records that are already there.
    const std::vector<Case> cases{
        {"show local id 0", [](ShowData& s) { s.localId = 0; }, true, "Error: show.localId is 0",
         0},
        {"row local id 0", [](ShowData& s) { s.timelineRows[0]->localId = 0; }, true,
         "Error: timelineRow.localId is 0", 0},
        {"frame not stored", [](ShowData&) {}, true, "Couldn't find frame to update", 0},
        {"row without an id", [](ShowData& s) { s.timelineRows[0]->id = 0; }, false, "", 0},
        {"second row without an id", [](ShowData& s) { s.timelineRows[1]->id = 0; }, false, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes are shared by all cases of this test. Records left by an earlier case would
        // give the re-keying writes something to find and would spoil the row counts.
        box(L::showType)->clear();
        box(L::timelineRowType)->clear();
        box(L::timelineFrameType)->clear();
        box(L::effectType)->clear();
        auto show = makeShow(700, 700);
        c.change(*show);
        if (*c.error) {
            try {
                L::fromShow(*store, *show, c.rekey);
                ADD_FAILURE() << "no failure";
            } catch (const std::exception& e) {
                // Just the end of the message is compared, so text in front of it does not matter.
                EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QString::fromUtf8(c.error)))
                    << e.what();
            }
        } else {
            L::fromShow(*store, *show, c.rekey);
            // The show itself is stored even when its first row is refused, so it can be read back
            // with an empty row list.
            EXPECT_EQ(readShow(740)->timelineRows.size(), std::size_t(c.rowsStored));
        }
    }
}

} // namespace
