// The records of the older boxes that the builders write: the panel kinds and recordings
// (ids resolved through other boxes, a lost fixture kept, cue fixtures followed, local id 0
// refused, recordings read back idle) and the fixture side in normal and re-key mode.
#include "Controllers/Database/legacy/box_store.h"
#include "Controllers/Database/legacy/legacy_online.h"
#include "Controllers/Database/legacy/legacy_panel_records.h"
#include "Controllers/Database/legacy/legacy_records.h"
#include "Controllers/Database/legacy/legacy_set.h"
#include "Controllers/Database/legacy/legacy_show_records.h"
#include "Models/Data/kl_exception.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
namespace L = kl::legacy;

namespace {

// Gives each test its own folder with one fixture, group, patch and effect, and a store in which
// the box of every record type is open. The panel, panel item and recording boxes start empty,
// which is what lets the tests check exact lengths. `dir` is declared before `store`, so the
// folder is removed after the store is gone.
struct PanelBoxes : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CacheBoxStore> store;

    void SetUp() override {
        // Constructing the set also registers the record codec, which has to happen before a box
        // is read or written.
        LegacySet set(dir.path());
        // A fixture and a group made offline (5, 6) that went up as 301 and 401.
        set.add(
            L::fixtureType, 0,
            {{L::fixture::id, I(301)}, {L::fixture::name, T("Spot")}, {L::fixture::localId, I(5)}});
        set.add(L::fixtureGroupType, 0,
                {{L::fixtureGroup::id, I(401)},
                 {L::fixtureGroup::name, T("Front")},
                 {L::fixtureGroup::fixtures, R("fixtures", {0})},
                 {L::fixtureGroup::localId, I(6)}});
        set.add(L::patchType, 0,
                {{L::patch::id, I(101)},
                 {L::patch::name, T("Main")},
                 {L::patch::fixtures, R("fixtures", {0})}});
        // Id and local id are both 30, so this effect counts as made offline. Saving an item that
        // uses it finds this record and leaves the box's length alone.
        set.add(L::effectType, 0,
                {{L::effect::id, I(30)},
                 {L::effect::name, T("Hit")},
                 {L::effect::type, T("sliders")},
                 {L::effect::duration, I(300)},
                 {L::effect::localId, I(30)}});
        // The set's own store is closed when this returns, before the store of the test opens the
        // same files.
        set.write();
        store = std::make_unique<CacheBoxStore>(dir.path());
        // The set wrote files just for the four types that have records. Opening all types here
        // makes the empty boxes available too, because `box` looks up a box and does not open it.
        for (int type = 0; type < L::recordTypeCount; ++type)
            store->openBox(L::boxNameOf(type), CacheBoxStore::Mode::readWrite);
    }
    void TearDown() override { store->closeAll(); }

    std::shared_ptr<CacheBox> box(int type) { return store->box(L::boxNameOf(type)); }
    // Reads the effect at key 0 anew on each call, so a test can change the object without
    // touching another item's effect.
    EffectPtr hit() { return L::toEffect(*store, *box(L::effectType)->get(BoxKey(0u))); }
    // The fixture is a fresh empty one with id 0; tests assign `fixture->id` to choose what the
    // builder has to resolve. There is no group, and inhibit is set so that a read back can show
    // it survived.
    EffectsPanelItem item(int id, std::optional<int> localId) {
        EffectsPanelUIData ui;
        ui.inhibit = true;
        return EffectsPanelItem(id, "Over", 2, hit(), true, false,
                                std::make_shared<Fixture>(Fixture::empty()), nullptr, ui, localId);
    }
};

} // namespace

TEST_F(PanelBoxes, AnOverrideItemsIdsResolveThroughTheirBoxes) {
    struct Case {
        const char* name;
        int fixtureId;              // 0: no fixture
        std::optional<int> groupId; // none: no group
        int effectId;
        qint64 storedFixture;
        std::optional<qint64> storedGroup;
        qint64 storedEffect;
    };
    // In the first case 5 and 6 are the local ids of the seeded fixture and group, so the record
    // must hold their ids 301 and 401. 77 is known to no box and passes through unchanged.
    const Case cases[] = {
        {"offline ids become the records' ids", 5, 6, 30, 301, 401, 30},
        {"an unknown fixture keeps its own id", 77, std::nullopt, 30, 77, std::nullopt, 30},
        {"group -1 is no group", 301, -1, 30, 301, std::nullopt, 30},
        {"effect 0 stores 0 and writes no effect", 301, std::nullopt, 0, 301, std::nullopt, 0},
    };
    // The cases use ids 901 to 904, so no case finds the record an earlier one may have left.
    int id = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectsPanelItem it = item(++id, std::nullopt);
        it.fixture->id = c.fixtureId;
        if (c.groupId) {
            // Group -1 is passed as a real object, not as null, so it is the builder that has to
            // recognise it as no group.
            it.fixtureGroup =
                std::make_shared<FixtureGroup>(*c.groupId, "Group", std::vector<FixturePtr>{},
                                               std::vector<FixtureProfileChannel>{}, 101);
        }
        if (c.effectId == 0) it.effect = Effect::make(0, "None", "sliders", ChannelUpdates{}, 100);
        // Counted before the build, so the later comparison covers both outcomes: effect 30 is
        // reused in place and effect 0 adds no record.
        const int effects = box(L::effectType)->length();
        const BoxValue rec = L::fromEffectsPanelItem(*store, it, false);
        EXPECT_EQ(rec.items[L::effectsPanelItem::fixtureId].i, c.storedFixture);
        if (c.storedGroup)
            EXPECT_EQ(rec.items[L::effectsPanelItem::fixtureGroupId].i, *c.storedGroup);
        else
            EXPECT_TRUE(rec.items[L::effectsPanelItem::fixtureGroupId].isNull());
        EXPECT_EQ(rec.items[L::effectsPanelItem::effectId].i, c.storedEffect);
        EXPECT_EQ(box(L::effectType)->length(), effects);
        // The entity itself lost the -1 group; a new item keeps an absent local id absent.
        if (c.groupId == -1) {
            EXPECT_EQ(it.fixtureGroup, nullptr);
        }
        EXPECT_TRUE(rec.items[L::effectsPanelItem::localId].isNull());
        const EffectsPanelItemPtr back = L::toEffectsPanelItem(*store, rec);
        EXPECT_TRUE(back->inhibitor);
        // A stored effect id of 0 reads back as a placeholder effect, not as a null pointer, so
        // the type can be checked in all four cases.
        EXPECT_EQ(back->effect->type == "placeholder", c.effectId == 0);
        // Only 301 has a record. For 77 the id stays in the stored record, but the item read back
        // has no fixture object.
        EXPECT_EQ(bool(back->fixture), c.storedFixture == 301);
    }
}

// Saves the same item three times: with fixture id 0, with 301, and with no fixture object at all.
// The last save must take 301 from the stored record, so a null fixture means "not known" and does
// not clear the link, even while another field changes.
TEST_F(PanelBoxes, AnItemThatLostItsFixtureKeepsTheStoredOne) {
    EffectsPanelItem it = item(61, 61);
    BoxValue rec = L::fromEffectsPanelItem(*store, it, false);
    ASSERT_EQ(rec.items[L::effectsPanelItem::fixtureId].i, 0);
    it.fixture->id = 301;
    rec = L::fromEffectsPanelItem(*store, it, false);
    EXPECT_EQ(rec.items[L::effectsPanelItem::fixtureId].i, 301);
    it.fixture = nullptr;
    it.name = "Renamed";
    rec = L::fromEffectsPanelItem(*store, it, false);
    EXPECT_EQ(rec.items[L::effectsPanelItem::fixtureId].i, 301);
    // Id and local id are 61 throughout, so the three saves share one record.
    EXPECT_EQ(box(L::effectsPanelItemType)->length(), 1);
}

TEST_F(PanelBoxes, AQueueItemsCueFixturesFollowTheirRecordsInTheItemAndTheRecord) {
    auto qi = std::make_shared<QueuePlaybackPanelItem>();
    qi->id = 71;
    qi->name = "Cue";
    qi->type = "Flash";
    // The first cue names its fixture by local id 5, the second names a fixture that has no
    // record.
    qi->effects = {{5, ChannelUpdates{{"red", 9}}}, {77, ChannelUpdates{{"blue", 3}}}};
    qi->iconData.inhibit = true;
    qi->soloByCategory = true;
    qi->targetsAllFixtures = true;
    qi->showId = 12;
    // Patch 555 has no record either. The first save accepts that, since it creates the panel and
    // stores the id as given.
    auto panel = std::make_shared<QueuePlaybackPanelData>(
        70, "Stage", std::vector{qi}, std::make_shared<Patch>(Patch::emptyPatch(555)), std::nullopt,
        70);
    const BoxValue rec = L::fromQueuePlaybackPanel(*store, *panel);
    // The builder writes the resolved id back into the item it was given, not just into the
    // record: 5 has become 301 in `qi` itself, while 77 stays.
    EXPECT_EQ(qi->effects[0].fixtureId, 301);
    EXPECT_EQ(qi->effects[1].fixtureId, 77);
    EXPECT_EQ(rec.items[L::queuePlaybackPanel::patchId].i, 555);
    EXPECT_EQ(rec.items[L::queuePlaybackPanel::creatorId].s, "");
    const auto back = L::toQueuePlaybackPanel(*store, rec);
    // The patch has no record: an empty patch that keeps the stored id.
    EXPECT_EQ(back->patch->id, 555);
    // Stops the test here if the item is missing, because the next line indexes the list.
    ASSERT_EQ(back->panelItems.size(), 1u);
    const QueuePlaybackPanelItem& b = *back->panelItems[0];
    EXPECT_EQ(b.effects[0].fixtureId, 301);
    // These three were set on `qi` above and come back at their defaults, so the record does not
    // carry them. The inhibit flag does survive, as `inhibitor`.
    EXPECT_FALSE(b.soloByCategory);
    EXPECT_FALSE(b.targetsAllFixtures);
    EXPECT_FALSE(b.showId.has_value());
    EXPECT_TRUE(b.inhibitor);
    EXPECT_EQ(b.localId, 0);
    // Updating the stored panel needs its patch's record.
    EXPECT_THROW(L::fromQueuePlaybackPanel(*store, *panel), KLException);
    // Patch 101 is the one seeded in SetUp, so the same update now goes through.
    panel->patch = std::make_shared<Patch>(Patch::emptyPatch(101));
    EXPECT_EQ(L::fromQueuePlaybackPanel(*store, *panel).items[L::queuePlaybackPanel::patchId].i,
              101);
    // Three calls, one of which threw, have left a single panel and a single item.
    EXPECT_EQ(box(L::queuePlaybackPanelType)->length(), 1);
    EXPECT_EQ(box(L::queuePlaybackPanelItemType)->length(), 1);
}

// Zero and absent are different here: an item with no local id is accepted in the override test
// above, while an explicit 0 must throw. Each builder has to refuse before it writes, so a failed
// call leaves no half-made record behind.
TEST_F(PanelBoxes, ALocalIdOfZeroIsRefusedAndNothingIsWritten) {
    ShowPlaybackFileInfo file("take.bin");
    file.localId = 0;
    auto qpanel = std::make_shared<QueuePlaybackPanelData>(
        70, "Stage", std::vector<QueuePlaybackPanelItemPtr>{}, nullptr, std::nullopt, 0);
    EffectsPanelData epanel(60, "Queue", {}, {}, 60, 1, nullptr, "", "show-queue", 0);
    EffectsPanelItem it = item(61, 0);
    QueuePlaybackPanelItem qi;
    qi.localId = 0;
    EXPECT_THROW(L::fromPlaybackFile(*store, file), KLException);
    EXPECT_THROW(L::fromQueuePlaybackPanel(*store, *qpanel), KLException);
    EXPECT_THROW(L::fromEffectsPanel(*store, epanel), KLException);
    EXPECT_THROW(L::fromEffectsPanelItem(*store, it, true), KLException);
    EXPECT_THROW(L::fromQueuePlaybackPanelItem(*store, qi, true), KLException);
    // SetUp puts no records in these five boxes, so a length of 0 proves that none of the refused
    // calls wrote.
    for (int type : {L::playbackFileType, L::queuePlaybackPanelType, L::effectsPanelType,
                     L::effectsPanelItemType, L::queuePlaybackPanelItemType})
        EXPECT_EQ(box(type)->length(), 0);
}

TEST_F(PanelBoxes, ARecordingReadsBackWithItsCreatorAndNothingPlaying) {
    ShowPlaybackFileInfo file("take.bin");
    file.id = 80;
    file.title = "Take";
    file.notes = "notes";
    file.frameCount = 40;
    file.recordingLength = 2000;
    file.creatorId = "user-1";
    file.playing = true;
    file.playOnStart = true;
    const BoxValue rec = L::fromPlaybackFile(*store, file);
    // No local id was given, and the record is found under key 80, the recording's own id.
    EXPECT_NE(box(L::playbackFileType)->get(BoxKey(80u)), nullptr);
    const ShowPlaybackFileInfo back = L::toPlaybackFile(rec);
    EXPECT_EQ(back.title, "Take");
    EXPECT_EQ(back.creatorId, "user-1");
    EXPECT_EQ(back.frameCount, 40);
    // `playing` and `playOnStart` were true when the recording was saved; they describe a running
    // session and must read back as false.
    EXPECT_FALSE(back.playing);
    EXPECT_FALSE(back.repeat);
    EXPECT_FALSE(back.playOnStart);
    EXPECT_EQ(back.localId, 0);
    // Created on the server as 81: the record found by its local id takes the server id.
    ShowPlaybackFileInfo created = back;
    // The copy has local id 0, which the builder refuses, so the local id has to be set to 80
    // before saving.
    created.id = 81;
    created.localId = 80;
    L::fromPlaybackFile(*store, created);
    ASSERT_EQ(box(L::playbackFileType)->length(), 1);
    // The record stays under key 80 although its id is now 81, so a key must not be taken for the
    // current id.
    const BoxValue* moved = box(L::playbackFileType)->get(BoxKey(80u));
    EXPECT_EQ(moved->items[L::playbackFile::id].i, 81);
    EXPECT_EQ(moved->items[L::playbackFile::localId].i, 80);
}

TEST_F(PanelBoxes, TheFixtureSideBuildersUpdateInPlaceAndReKeyByLocalId) {
    // Normal mode: the stored fixture, edited, goes back into its own record.
    Fixture spot = L::toFixture(*store, *box(L::fixtureType)->get(BoxKey(0u)));
    spot.name = "Spot 2";
    spot.universe = 3;
    BoxValue rec = L::fromFixture(*store, spot, false);
    EXPECT_EQ(box(L::fixtureType)->length(), 1);
    EXPECT_EQ(box(L::fixtureType)->get(BoxKey(0u))->items[L::fixture::name].s, "Spot 2");
    // Local id 5 comes through the edit unchanged, so the fixture can still be found by the id it
    // had offline.
    EXPECT_EQ(rec.items[L::fixture::localId].i, 5);
    // A fixture the boxes do not hold gets a record whose local id is its own id.
    Fixture fresh = spot;
    // The copy still comes from the fixture stored with local id 5, yet the new record gets 9001
    // for both, because no record has the id 9001.
    fresh.id = 9001;
    rec = L::fromFixture(*store, fresh, false);
    EXPECT_EQ(box(L::fixtureType)->length(), 2);
    EXPECT_EQ(rec.items[L::fixture::localId].i, 9001);

    // A group made offline as 6 and created on the server as 402: the record takes 402 and
    // keeps 6; "All Fixtures" is stored without an id.
    FixtureGroup front = L::toFixtureGroup(*store, *box(L::fixtureGroupType)->get(BoxKey(0u)));
    front.id = 402;
    front.localId = 6;
    // The last argument chooses the lookup. With false, id 402 is unknown and a second record
    // appears; with true, local id 6 leads to the record at key 0, which then changes its id from
    // 401 to 402.
    rec = L::fromFixtureGroup(*store, front, false);
    EXPECT_EQ(box(L::fixtureGroupType)->length(), 2) << "normal mode looks the group up by id";
    rec = L::fromFixtureGroup(*store, front, true);
    const BoxValue* moved = box(L::fixtureGroupType)->get(BoxKey(0u));
    EXPECT_EQ(moved->items[L::fixtureGroup::id].i, 402);
    EXPECT_EQ(moved->items[L::fixtureGroup::localId].i, 6);
    FixtureGroup all = front;
    all.name = "All Fixtures";
    all.id = 77;
    all.localId = std::nullopt;
    // The name decides here: the group carries id 77, but the record stores 0.
    EXPECT_EQ(L::fromFixtureGroup(*store, all, false).items[L::fixtureGroup::id].i, 0);
    all.localId = 0;
    // Counted after the save above, which may itself have added a record, so the comparison covers
    // the refused call alone.
    const int groups = box(L::fixtureGroupType)->length();
    EXPECT_THROW(L::fromFixtureGroup(*store, all, true), KLException);
    EXPECT_EQ(box(L::fixtureGroupType)->length(), groups);
    Fixture unsaved = spot;
    // In re-key mode a fixture whose own id is 0 is refused, since there is no new id to give the
    // record.
    unsaved.id = 0;
    EXPECT_THROW(L::fromFixture(*store, unsaved, true), KLException);
}
