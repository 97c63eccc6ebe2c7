/*
 * Follows show data in both directions: stored rows become a connected show that can be baked for
 * playback, and an edited effect tree goes back into the database. The database tests fill a
 * ShowDb through its repositories, await each write, then hydrate, because hydration reads only
 * what is already stored. Rows, frames and effects refer to each other by local id, so the
 * referenced record is written first. The two tests without a database call the balancing and the
 * single-effect hydration directly on hand-built values.
 */
#include "Controllers/Helpers/effect_persistence.h"
#include "Controllers/Helpers/show_data_helpers.h"
#include "Controllers/Helpers/show_editing_support.h"
#include "Controllers/Helpers/show_hydration_helpers.h"
#include "Models/Data/show_playback_buffer.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

// The effect and the frame share one id and one duration. The placeholder flag follows from the
// type text alone, so passing "placeholder" is enough to build padding.
FramePtr frame(int id, const QString& type, int duration, ChannelUpdates u, int layoutIndex) {
    auto e = Effect::make(id, "E", type, std::move(u), duration);
    return std::make_shared<TimelineFrameData>(id, "F", e, type == "placeholder", layoutIndex,
                                               duration);
}
// The second argument stays null: these rows have no parent when they are made, and balancing has
// to work without one.
RowPtr row(int id, FixturePtr f, std::vector<FramePtr> frames) {
    return std::make_shared<TimelineRowData>(id, nullptr, std::move(f), std::move(frames), "Row",
                                             0);
}

// Folds length and kind into one number so that a single vector comparison checks both: {500,
// 1500, -1000} reads as two real frames followed by 1000 of padding. A placeholder of length 0
// could not be told from a real frame of length 0.
std::vector<int> durations(const RowPtr& r) {
    std::vector<int> out;
    for (const auto& f : r->frames)
        out.push_back(f->isPlaceholder ? -f->duration : f->duration);
    return out;
}

} // namespace

// Covers the four shapes a row can have: out of order, with an old placeholder in the middle, with
// one frame whose index does not start at 0, and empty.
TEST(ShowDataHelpersTest, BalanceBuffersPadsRowsAndRenumbers) {
    // The arguments are id, duration, layoutIndex; two neighbouring ints are easily swapped.
    auto f = [](int id, int d, int idx) { return frame(id, "sliders", d, {}, idx); };
    auto show = std::make_shared<ShowData>(
        1, "S", nullptr,
        std::vector<RowPtr>{
            row(1, nullptr, {f(1, 1500, 5), f(2, 500, 2)}),
            row(2, nullptr, {f(3, 1000, 0), frame(9, "placeholder", 700, {}, 1), f(4, 2000, 2)}),
            row(3, nullptr, {f(5, 1000, 9)}), row(4, nullptr, {})},
        false, 0, 1000, 0);
    ShowDataHelpers::balanceBuffers(*show);
    // Layout order puts index 2 before index 5, so 500 + 1500 = 2000, and 1000 of padding brings
    // the row up to the longest one.
    EXPECT_EQ(durations(show->timelineRows[0]), (std::vector<int>{500, 1500, -1000}));
    // The placeholder between frames is gone and not counted: every row ends at 3000.
    EXPECT_EQ(show->timelineRows[0]->frames[0]->id, 2);                          // 2 before 5
    EXPECT_EQ(durations(show->timelineRows[1]), (std::vector<int>{1000, 2000})); // gap closed
    EXPECT_EQ(durations(show->timelineRows[2]), (std::vector<int>{1000, -2000}));
    // A row without frames still gets one placeholder over the full length.
    EXPECT_EQ(durations(show->timelineRows[3]), (std::vector<int>{-3000}));
    // Padding is numbered too: the indexes 5 and 2 of the first row end as 0 and 1, and its new
    // placeholder takes 2.
    for (const auto& r : show->timelineRows)
        for (std::size_t i = 0; i < r->frames.size(); ++i)
            EXPECT_EQ(r->frames[i]->layoutIndex, int(i));
    // The longest row counts real frames only: 1000 + 2000. With the old placeholder's 700 it
    // would have been 3700.
    EXPECT_EQ(show->totalTime, 3000);
}

// One stored show carries several kinds of incomplete data at once; each must degrade to a default
// while the rest of the show still loads.
TEST(ShowHydrationTest, StoredShowLoadsConnectedAndBakes) {
    ShowDb db;
    LogCapture logs;
    // A second fixture whose stored MAC cannot be read: unbound, not a failed load.
    await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Odd", .patchId = db.patchId, .deviceMac = "zz:00"},
        WriteSource::server));
    const int named = db.addRow(0, "Front");
    // Without a name of its own the row shows its fixture's name, checked below as "Dim".
    const int unnamed = db.addRow(1);
    const int elsewhere = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Far", .patchId = db.patch("Other")}, WriteSource::server));
    const int lost = db.addRow(2, {}, elsewhere); // a fixture the patch does not have
    // Stored in reverse of their indexes, so finding "A" in front later proves the sorting.
    // Together the two last 3000, which makes this the longest row.
    db.addFrame(named, 1, "B", 2000);
    db.addFrame(named, 0, "A", 1000);
    // A sequence whose steps are stored with indexes 2, absent and 1; the "absent" step is a
    // sequence of its own with one step.
    const int seq = await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "Seq", .type = "sequence", .duration = 300}, WriteSource::server));
    // Steps hang under seq unless another parent is given, which is how the nested step gets below
    // "first". The level doubles as a marker: 11, 20 and 30 tell the steps apart once the show is
    // baked.
    auto step = [&](const QString& name, std::optional<int> index, int dimmer,
                    const QString& type = "sliders", std::optional<int> parent = {}) {
        return await(db.cache->effectRepo->upsert(
            EffectSnapshot{.name = name,
                           .type = type,
                           .channelUpdates =
                               QString(R"([{"channelName":"Dimmer","value":%1}])").arg(dimmer),
                           .duration = 100,
                           .sequenceLocalId = parent ? parent : seq,
                           .sequenceIndex = index},
            WriteSource::server));
    };
    // Written as third, first, second. The missing index has to sort ahead of 1, giving first,
    // second, third.
    step("third", 2, 30);
    const int inner = step("first", std::nullopt, 0, "sequence");
    step("inner", 0, 11, "sliders", inner);
    step("second", 1, 20);
    db.addFrame(unnamed, 0, "Seq", 300, seq);
    // "{}" parses as JSON but is an object where a list of updates is expected. The effect must
    // load with no updates instead of failing the show.
    const int badText = await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "Bad", .type = "sliders", .channelUpdates = "{}", .duration = 50},
        WriteSource::server));
    db.addFrame(lost, 0, "Bad", 50, badText);

    // The lambda captures its own copies of the store and the id, so it does not reach back into
    // db when it runs.
    const PatchPtr patch = await(db.store.reading(
        [st = db.store, id = db.patchId](SqlSession&) { return loadPatchIn(st, id); }));
    ASSERT_TRUE(patch);
    ASSERT_EQ(patch->fixtures.size(), 2u);
    // An unreadable address falls back to broadcast, and the warning checked below is what tells
    // of it.
    EXPECT_EQ(patch->fixtures[1]->deviceMac, Mac::broadcast);
    EXPECT_EQ(patch->fixtures[0]->brandName, "Unknown Brand");
    EXPECT_TRUE(logs.has("ShowHydration", "unreadable device MAC", severityOf(LogLevel::warn)));

    const ShowPtr show = await(hydrateFullShowFromRepos(db.store, patch, db.showId));
    ASSERT_TRUE(show);
    ASSERT_EQ(show->timelineRows.size(), 3u);
    const auto& r0 = show->timelineRows[0];
    EXPECT_EQ(r0->name, "Front");
    EXPECT_EQ(r0->frames[0]->name, "A");
    EXPECT_EQ(r0->frames[0]->rowId, named);
    EXPECT_EQ(show->timelineRows[1]->name, "Dim"); // the fixture's name
    EXPECT_EQ(show->timelineRows[2]->name, "Row");
    // The row's fixture belongs to the patch "Other", so it cannot be found in this one. The row
    // and its frame stay, and the name falls back to "Row".
    EXPECT_FALSE(show->timelineRows[2]->fixture);
    EXPECT_TRUE(show->timelineRows[2]->frames[0]->effect->channelUpdates.empty());

    const auto& seqEffect = show->timelineRows[1]->frames[0]->effect;
    ASSERT_TRUE(seqEffect->sequenceList);
    ASSERT_EQ(seqEffect->sequenceList->size(), 3u);
    EXPECT_EQ((*seqEffect->sequenceList)[0]->name, "first");
    EXPECT_EQ((*seqEffect->sequenceList)[2]->name, "third");
    const auto& nested = (*seqEffect->sequenceList)[0]->sequenceList;
    ASSERT_TRUE(nested); // steps are built in full, at any depth
    EXPECT_EQ((*nested)[0]->name, "inner");

    EXPECT_EQ(show->totalTime, 3000);
    EXPECT_TRUE(show->timelineRows[1]->frames.back()->isPlaceholder); // padded to 3000
    EXPECT_EQ(show->timelineRows[1]->frames.back()->duration, 3000 - 300);

    // The nested step plays: dimmer 11 first, then 20 and 30.
    const auto b = bakeShow(*show, {});
    ASSERT_EQ(b.universes, std::vector<int>{1});
    // Byte 0 holds channel 1. The value is that of the step nested two levels down, so baking has
    // to descend into inner sequences.
    EXPECT_EQ(std::uint8_t(b.initial.at(1)[0]), 11); // the later row writes last
    EXPECT_EQ(b.frames.front().diffs.back(), (ShowDiff{1, 1, 20}));

    // An id without a stored show gives a null result, not an empty show.
    EXPECT_FALSE(await(hydrateFullShowFromRepos(db.store, patch, 999)));
}

// Saves a tree as new, then saves it again under its stored id with one step fewer; the second
// save has to update, renumber and delete.
TEST(EffectPersistenceTest, TreeStoredThenEditedStepsReplaced) {
    ShowDb db;
    // Id 0 marks an effect that is not stored yet, so saving inserts it.
    auto leaf = [](const QString& n) {
        return Effect::make(0, n, "sliders", ChannelUpdates{{"Dimmer", 1}}, 100);
    };
    // The fade source is an effect of its own, linked by id. The tree therefore makes five
    // records: the sequence, "a", "from", "fade" and "c".
    auto fadeChild = Effect::make(0, "fade", "fade", ChannelUpdates{{"all", 0}}, 100);
    fadeChild->fadeFrom = leaf("from");
    auto seq = Effect::make(0, "Seq", "sequence", ChannelUpdates{}, 300, std::nullopt,
                            std::vector<EffectPtr>{leaf("a"), fadeChild, leaf("c")});
    const EffectSnapshot stored = await(persistEffectWithRelations(db.store, seq));
    EXPECT_GT(stored.localId, 0);
    EXPECT_EQ(seq->id, 0); // the given objects are not changed
    // The objects in memory still have id 0, so the ids the steps received must be read back from
    // the database.
    auto children = await(db.cache->effectRepo->getSequenceChildren(stored.localId));
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1].name, "fade");
    EXPECT_EQ(children[1].sequenceIndex, 1);
    ASSERT_TRUE(children[1].fadeFromLocalId);
    // Outbox order: the sequence, then per step its fade ends and the step.
    EXPECT_EQ(describe(db.pending()).size(), 5u);

    // Three steps to two (the second removed): first and third as 0 and 1, second deleted.
    seq->id = stored.localId;
    auto first = leaf("a"), third = leaf("c");
    // Handing back the stored ids makes these two updates of existing records. The step whose id
    // is not in the new list is the one to delete.
    first->id = children[0].localId;
    third->id = children[2].localId;
    seq->sequenceList = std::vector<EffectPtr>{first, third};
    await(persistEffectWithRelations(db.store, seq));
    children = await(db.cache->effectRepo->getSequenceChildren(stored.localId));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].localId, first->id);
    EXPECT_EQ(children[1].localId, third->id);
    // The index comes from the position in the list: "c" was 2 and moves up to 1.
    EXPECT_EQ(children[1].sequenceIndex, 1);
    // Five records less the fade step and its source leave the sequence, "a" and "c".
    EXPECT_EQ(db.storedCount("drift_effects"), 3); // the fade step and its source are gone
}

// A stored "generic" effect opens in the editor that can show it: colour when one of its
// updates is named "color", sliders otherwise; other types stay as stored.
TEST(ShowHydrationTest, AGenericEffectOpensAsColourOrSliders) {
    // A null updates field stands for an effect stored without any update text, and opened is the
    // type expected after hydration.
    struct Case {
        const char* type;
        const char* updates;
        const char* opened;
    };
    const Case cases[] = {
        {"generic", R"([{"channelName":"color","value":3}])", "color"},
        {"generic", R"([{"channelName":"Dimmer","value":9}])", "sliders"},
        {"generic", nullptr, "sliders"},
        {"animation", R"([{"channelName":"color","value":3}])", "animation"},
    };
    for (const Case& c : cases) {
        EffectSnapshot s{.localId = 4, .name = "E", .type = c.type};
        if (c.updates) s.channelUpdates = QString::fromUtf8(c.updates);
        const EffectPtr e = hydrateEffectFromSnapshots(s, EffectIndex({s}));
        ASSERT_TRUE(e) << c.type;
        EXPECT_EQ(e->type, c.opened) << c.type << " " << (c.updates ? c.updates : "none");
    }
}

// A long show is built in parts side by side: each scene lands in its own row, in layout order,
// with its own look, wherever the parts are cut (rows of very different lengths, an empty one).
TEST(ShowHydrationTest, ALongShowsScenesKeepTheirRowsOrderAndLooks) {
    ShowDb db;
    // 8501 scenes in all, very unevenly spread, so an even cut of the work cannot coincide with
    // the row borders.
    const std::vector<int> lengths{4500, 0, 1, 4000};
    std::vector<int> rows;
    for (int i = 0; i < int(lengths.size()); ++i)
        rows.push_back(db.addRow(i, QString("R%1").arg(i)));
    // Ids, names, levels and durations are all computed from row and position, so a misplaced
    // scene shows itself. Row 3, position 7 has server id 400007; ids stay distinct while a row
    // has fewer than 100000 scenes.
    std::vector<EffectSnapshot> looks;
    for (int r = 0; r < int(lengths.size()); ++r)
        for (int k = 0; k < lengths[r]; ++k)
            looks.push_back(
                {.serverId = 100000 * (r + 1) + k,
                 .name = QString("L%1.%2").arg(r).arg(k),
                 .type = "sliders",
                 .channelUpdates = QString(R"([{"channelName":"Dimmer","value":%1}])").arg(k % 256),
                 .duration = 100 + k % 7});
    std::vector<std::int64_t> serverIds;
    for (const auto& l : looks)
        serverIds.push_back(*l.serverId);
    await(db.cache->effectRepo->upsertManyFromServer(looks));
    // Scenes refer to looks by local id, which exists only after the looks are stored. Hence looks
    // first, then the mapping, then scenes.
    const IdMap local = await(db.cache->effectRepo->mapServerToLocalIds(serverIds));
    std::vector<TimelineFrameSnapshot> scenes;
    for (int r = 0; r < int(lengths.size()); ++r)
        for (int k = lengths[r] - 1; k >= 0; --k) // stored out of order
            scenes.push_back({.serverId = 100000 * (r + 1) + k,
                              .effectLocalId = int(local.at(100000 * (r + 1) + k)),
                              .timelineRowLocalId = rows[r],
                              .name = QString("S%1.%2").arg(r).arg(k),
                              .layoutIndex = k,
                              .duration = 100 + k % 7});
    await(db.cache->timelineFrameRepo->upsertManyFromServer(scenes));

    // The null patch is accepted: rows load without fixtures, and scenes and looks do not depend
    // on them.
    const ShowPtr show = await(hydrateFullShowFromRepos(db.store, nullptr, db.showId));
    ASSERT_TRUE(show);
    ASSERT_EQ(show->timelineRows.size(), lengths.size());
    for (int r = 0; r < int(lengths.size()); ++r) {
        const auto& frames = show->timelineRows[r]->frames;
        // At least, not exactly, because shorter rows end in padding. The check also keeps the
        // indexing below within the vector.
        ASSERT_GE(int(frames.size()), lengths[r]) << "row " << r;
        for (int k = 0; k < lengths[r]; ++k) {
            const auto& f = frames[k];
            ASSERT_EQ(f->name, QString("S%1.%2").arg(r).arg(k));
            ASSERT_EQ(f->rowId, rows[r]);
            ASSERT_EQ(f->effect->name, QString("L%1.%2").arg(r).arg(k));
            // The level wraps to stay within a byte: position 300 has 44.
            ASSERT_EQ(f->effect->channelUpdates.at(0).value, k % 256);
        }
        // The rest is the padding to the longest row.
        for (std::size_t k = lengths[r]; k < frames.size(); ++k)
            EXPECT_TRUE(frames[k]->isPlaceholder);
    }
}
