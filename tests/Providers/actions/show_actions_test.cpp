/*
 * Drives the show, panel, playback file and effect preset notifiers, the two forms and the
 * timeline editor, mostly against a database that each test creates for itself through ShowDb. A
 * typical test builds domain objects, awaits an action, then reads the stored records back through
 * the repositories or plain SQL, so it checks what was written and not just what was returned. Id
 * 0 stands for something not stored yet, and the localId an action returns is fed into the next
 * save to turn it into an update. Several tests write to the store behind a form or editor on
 * purpose, to see how stale copies are reconciled.
 */
#include "Providers/actions/effect_preset_actions.h"
#include "Providers/actions/panel_actions.h"
#include "Providers/actions/playback_file_actions.h"
#include "Providers/actions/show_actions.h"
#include "Providers/forms/playback_file_form.h"
#include "Providers/forms/show_form.h"
#include "Providers/views/timeline_editor.h"

#include "Controllers/Helpers/show_editing_support.h"

#include <QSemaphore>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

// Builds a row without frames. Rows differ just in id, fixture and name, so when a test expects
// layoutIndex 1, that number comes from the row's position in the show's list and not from this
// helper.
RowPtr rowFor(int id, int fixtureId, const QString& name) {
    auto f = std::make_shared<Fixture>(fixtureId, name, std::nullopt, "B", 1, 1, std::nullopt,
                                       std::vector<FixtureProfile>{}, nullptr);
    return std::make_shared<TimelineRowData>(id, nullptr, f, std::vector<FramePtr>{}, name, 0);
}

} // namespace

TEST(ShowActionsTest, ShowSaveIsOneTransactionAndKeepsStoredRows) {
    ShowDb db;
    const int second = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Two", .patchId = db.patchId}, WriteSource::server));
    ShowActionsNotifier actions(db.store, "user-1");
    // The patch carries the stored patchId, which the show's write depends on; the broken show
    // further down fails because its patch id, 999, is not stored.
    auto patch = std::make_shared<Patch>("P", std::vector<FixturePtr>{}, db.patchId);
    ShowData show(0, "New", patch, {rowFor(0, db.fixtureId, "A"), rowFor(0, second, "B")}, false, 0,
                  1000, 0);
    const auto saved = await(actions.upsertShowFromDomain(show));
    ASSERT_GT(saved.localId, 0);
    auto rows = await(db.cache->timelineRowRepo->getRowsForShow(saved.localId));
    ASSERT_EQ(rows.size(), 2u);
    const int rowA = rows[0].localId;
    // The frame goes straight into the stored row, while the show object keeps rows without
    // frames. It acts as a marker: if the next save rebuilt row A or took the empty frame list
    // literally, the frame would be lost.
    db.addFrame(rowA, 0, "kept");

    // The form removed A and added it again (id 0, now last): A is updated in place.
    show.id = saved.localId;
    // B comes with its stored id but A comes with 0, so A has to be recognised by something other
    // than its id. The list order is reversed as well, which is why A, formerly first, must end up
    // with layoutIndex 1.
    show.timelineRows = {rowFor(rows[1].localId, second, "B"), rowFor(0, db.fixtureId, "A")};
    await(actions.upsertShowFromDomain(show));
    rows = await(db.cache->timelineRowRepo->getRowsForShow(saved.localId));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].localId, rowA);
    EXPECT_EQ(rows[1].layoutIndex, 1);
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"kept:0"}));

    // A show whose write fails (its patch is not stored) writes nothing at all.
    const int showsBefore = db.storedCount("drift_shows");
    // Both tables are counted before the failing save. The show and its row belong to one
    // transaction, so a leftover in either table would mean that half a save had been kept.
    const int rowsBefore = db.storedCount("drift_timeline_rows");
    ShowData broken(0, "Broken", std::make_shared<Patch>("X", std::vector<FixturePtr>{}, 999),
                    {rowFor(0, db.fixtureId, "A")}, false, 0, 1000, 0);
    EXPECT_THROW(await(actions.upsertShowFromDomain(broken)), std::exception);
    EXPECT_EQ(actions.status(), ActionHolder::Status::failed);
    EXPECT_EQ(db.storedCount("drift_shows"), showsBefore);
    EXPECT_EQ(db.storedCount("drift_timeline_rows"), rowsBefore);

    // Deleting a show that is not stored is done, and its cache file is still removed.
    std::vector<int> cacheDeletes;
    ShowActionsNotifier deleting(db.store, std::nullopt,
                                 [&](int id) { cacheDeletes.push_back(id); });
    await(deleting.deleteShow(4242));
    EXPECT_EQ(deleting.status(), ActionHolder::Status::done);
    EXPECT_EQ(cacheDeletes, std::vector<int>{4242});
}

TEST(ActionHolderTest, AHolderGoneBeforeItsWriteEndsDropsWhatWasToFollow) {
    ShowDb db;
    const int shows = db.storedCount("drift_shows");
    // The worker is held until both holders are gone, so their writes end after them.
    QSemaphore gate;
    // This read occupies the store's worker, since the semaphore starts with no permits and
    // acquire blocks until the release below. The delete and the rename therefore queue behind it
    // and cannot finish while their holders still exist.
    auto held = db.store.reading([&gate](SqlSession&) { gate.acquire(); });
    std::vector<int> cacheDeletes;
    // The holders are made with new so that they can be destroyed at a chosen moment, between
    // starting the writes and releasing the gate. The futures are separate values and can still be
    // awaited afterwards.
    auto* deleting = new ShowActionsNotifier(db.store, std::nullopt,
                                             [&](int id) { cacheDeletes.push_back(id); });
    auto* renaming = new EffectsPanelActionsNotifier(db.store, std::nullopt);
    const QFuture<void> deleted = deleting->deleteShow(db.showId);
    const QFuture<bool> renamed = renaming->renamePanel(777, "x");
    delete deleting;
    delete renaming;
    gate.release();
    await(held);

    // The write itself still ran; what was to follow it on the holder did not.
    await(deleted);
    EXPECT_TRUE(cacheDeletes.empty());
    EXPECT_EQ(db.storedCount("drift_shows"), shows - 1);
    // The two futures end differently. The one from deleteShow completes normally once the write
    // is through, while the bool of renamePanel depends on a step that belonged to the destroyed
    // holder, so waiting for it throws.
    EXPECT_THROW(await(renamed), ContinuationDropped);
}

TEST(PanelActionsTest, NewCuesTakeTheNextOrderIndexAndReorderSkipsMissing) {
    ShowDb db;
    const int panel = await(db.cache->queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{.name = "P", .patchLocalId = db.patchId}, WriteSource::server));
    QueuePlaybackPanelItemActionsNotifier cues(db.store, "user-1");
    QueuePlaybackPanelItem cue;
    cue.name = "one";
    EXPECT_EQ(await(cues.upsertItemFromDomain(cue, panel)).orderIndex, 0);
    // Leaves gaps in the numbering by overwriting the indexes the action gave out. With 0, 3 and 7
    // stored, the next cue must get 8, the highest index plus one; counting the cues would give 3.
    for (int index : {3, 7}) {
        auto s = await(cues.upsertItemFromDomain(cue, panel));
        s.orderIndex = index;
        await(db.cache->queuePlaybackPanelItemRepo->upsert(s, WriteSource::server));
    }
    const auto fourth = await(cues.upsertItemFromDomain(cue, panel));
    EXPECT_EQ(fourth.orderIndex, 8);
    // A non-zero id makes this an update of the fourth cue. Its index of 2 lies below the highest
    // one stored, so it would be replaced if updates were numbered the way new cues are.
    QueuePlaybackPanelItem existing = cue;
    existing.id = fourth.localId;
    existing.orderIndex = 2; // an existing cue keeps what it holds
    EXPECT_EQ(await(cues.upsertItemFromDomain(existing, panel)).orderIndex, 2);

    const auto stored = await(db.cache->queuePlaybackPanelItemRepo->getByPanelId(panel));
    // The index written is the position in the list passed in. The unknown id 9999 is passed over
    // without an error but still uses up position 1, so the cue after it gets 2 and not 1.
    await(cues.reorderItems(QList<int>{int(stored[3].localId), 9999, int(stored[0].localId)}));
    EXPECT_EQ(await(db.cache->queuePlaybackPanelItemRepo->getById(stored[3].localId))->orderIndex,
              0);
    EXPECT_EQ(await(db.cache->queuePlaybackPanelItemRepo->getById(stored[0].localId))->orderIndex,
              2);

    EffectsPanelActionsNotifier queues(db.store, std::nullopt);
    // Renaming a panel that does not exist is an ordinary outcome: the result is false and the
    // status is done. Compare updateNameAndNotes, which throws and ends as failed for an unknown
    // id.
    EXPECT_FALSE(await(queues.renamePanel(777, "x")));
    EXPECT_EQ(queues.status(), ActionHolder::Status::done);
}

TEST(PlaybackFileActionsTest, RenameChangesOnlyNameNotesAndTime) {
    ShowDb db;
    PlaybackFileActionsNotifier files(db.store, "user-1");
    ShowPlaybackFileInfo info("rec.opf");
    info.title = "Old";
    const auto saved = await(files.upsertFromDomain(info));
    ASSERT_GT(saved.localId, 0);
    const auto renamed = await(files.updateNameAndNotes(saved.localId, "New", "n"));
    const auto stored = await(db.cache->playbackFileRepo->getById(saved.localId));
    EXPECT_EQ(stored->name, "New");
    EXPECT_EQ(stored->notes, "n");
    EXPECT_EQ(stored->filename, "rec.opf");
    // A try block is used in place of EXPECT_THROW because the message is checked too. ADD_FAILURE
    // covers the case where nothing is thrown, which would otherwise pass unnoticed.
    try {
        await(files.updateNameAndNotes(4242, "x", "y"));
        ADD_FAILURE() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_NE(QString(e.what()).indexOf("Playback file with localId 4242 not found"), -1);
    }
    EXPECT_EQ(files.status(), ActionHolder::Status::failed);
}

TEST(ShowFormTest, WorkingCopiesAndToggles) {
    ShowFormNotifier fresh;
    ASSERT_TRUE(fresh.hasShow());
    EXPECT_EQ(fresh.defaultFrameTime(), 1000);
    EXPECT_EQ(fresh.show()->patch->name, "Empty Patch");
    // rowFor serves here just as a quick way to get two fixtures with the distinct ids 1 and 2;
    // the rows themselves are thrown away and no database is involved.
    auto a = rowFor(0, 1, "A")->fixture, b = rowFor(0, 2, "B")->fixture;
    fresh.toggleFixture(a);
    fresh.toggleFixture(b);
    ASSERT_EQ(fresh.show()->timelineRows.size(), 2u);
    EXPECT_EQ(fresh.show()->timelineRows[1]->layoutIndex, 1);
    // Toggling a fixture that already has a row removes that row, whereas the first toggle
    // appended one. B's row is the one left, now at the front.
    fresh.toggleFixture(a);
    ASSERT_EQ(fresh.show()->timelineRows.size(), 1u);
    EXPECT_EQ(fresh.show()->timelineRows[0]->name, "B");

    // A stored show that has not loaded yet: updates do nothing; the loaded show arrives whole.
    QPromise<ShowPtr> later;
    later.start();
    // Built from a future, the form has no show until the promise delivers one. A name typed
    // before that is dropped and not replayed, so the loaded name "Stored" wins.
    ShowFormNotifier stored(later.future());
    stored.updateName("ignored");
    EXPECT_FALSE(stored.hasShow());
    later.addResult(
        std::make_shared<ShowData>(7, "Stored", nullptr, std::vector<RowPtr>{}, false, 0, 500, 0));
    later.finish();
    // Waits for up to two seconds, because the form need not have taken the show over at the
    // moment the promise finishes.
    EXPECT_TRUE(waitFor([&] { return stored.hasShow(); }, 2000));
    EXPECT_EQ(stored.name(), "Stored");

    // An explicit nullopt means there is no file, and updates leave it that way. The default
    // constructor below instead starts a new, editable file with id 0.
    PlaybackFileFormNotifier none(std::nullopt);
    none.updateTitle("x");
    EXPECT_FALSE(none.hasFile());
    PlaybackFileFormNotifier newFile;
    EXPECT_EQ(newFile.file()->id, 0);
    newFile.updateNotes("n");
    EXPECT_EQ(newFile.notes(), "n");
    EXPECT_EQ(newFile.title(), "");
}

// A preset update gives its scenes new effect records and deletes their former ones; a timeline
// opened before it still holds those until it loads again. Edits made in that window go to the
// records the store holds: an edited look replaces the new look, a moved scene keeps it.
TEST(EffectPresetActionsTest, EditsBeforeTheTimelineReloadsReachTheEffectsTheStoreHolds) {
    ShowDb db;
    EffectPresetActionsNotifier presets(db.store, "user-1");
    const int row = db.addRow(0);
    const int edited = db.addFrame(row, 0, "edited");
    const int moved = db.addFrame(row, 1, "moved");
    auto look = Effect::make(0, "look", "sliders", ChannelUpdates{{"dimmer", 10}}, 1000);
    const auto saved =
        await(presets.upsertPresetFromDomain(EffectPreset(0, "P", "", look), edited));
    // Saving under the stored id with a second scene links that scene as well, so both scenes
    // follow the preset from here on.
    await(presets.upsertPresetFromDomain(EffectPreset(saved.localId, "P", "", look), moved));

    TimelineEditorNotifier editor(db.store, db.showId, QStringLiteral("user-1"));
    // The editor must load before the preset changes below. That is what leaves it holding effect
    // ids the store is about to delete.
    await(editor.build());
    auto heldOf = [&](const QString& name) -> FramePtr {
        for (const auto& f : editor.show()->timelineRows[0]->frames)
            if (f->name == name) return f;
        return nullptr;
    };
    ASSERT_TRUE(heldOf("edited") && heldOf("moved"));
    const int formerEdited = heldOf("edited")->effect->id;
    const int formerMoved = heldOf("moved")->effect->id;

    // Edits the shared look in place and saves it without naming a scene, so the change reaches
    // the scenes through their existing links.
    look->channelUpdates = {{"dimmer", 99}};
    await(presets.upsertPresetFromDomain(EffectPreset(saved.localId, "P", "", look)));
    auto stored = [&](int frame) { return *await(db.cache->timelineFrameRepo->getById(frame)); };
    auto looksOf = [&](int frame) {
        return *await(db.cache->effectRepo->getById(stored(frame).effectLocalId))->channelUpdates;
    };
    const auto nowEdited = stored(edited).effectLocalId;
    const auto nowMoved = stored(moved).effectLocalId;
    // These two checks guard the premise. If the update had kept the effect ids, the editor would
    // not be stale and the rest of the test would prove nothing.
    ASSERT_NE(nowEdited, formerEdited);
    ASSERT_NE(nowMoved, formerMoved);
    // Counted after the preset update, so a former effect brought back by one of the edits below
    // would show up as a higher number.
    const int effectsBefore = db.storedCount("drift_effects");

    // A scene editor's save: a new look on the held effect's id, without the link.
    const FramePtr held = heldOf("edited");
    // Works on a copy, leaving the scene in the editor as it was. The new effect object
    // deliberately carries the id of a deleted record, which updateFrame has to redirect to the
    // record the scene uses now.
    auto save = held->copy();
    save->effect =
        Effect::make(held->effect->id, "edited", "sliders", ChannelUpdates{{"dimmer", 55}}, 1000);
    save->sourcePresetId.reset();
    await(editor.updateFrame(save));
    // A drag to the front: the held scene as it is.
    auto drag = heldOf("moved")->copy();
    // The copy still holds the old look with dimmer 10. Just the position differs, so the save
    // must not write that 10 over the stored 99.
    drag->layoutIndex = 0;
    await(editor.updateFrame(drag));

    EXPECT_FALSE(await(db.cache->effectRepo->getById(formerEdited)));
    EXPECT_FALSE(await(db.cache->effectRepo->getById(formerMoved)));
    EXPECT_EQ(stored(edited).effectLocalId, nowEdited);
    EXPECT_EQ(looksOf(edited), R"([{"channelName":"dimmer","value":55}])");
    EXPECT_EQ(stored(edited).sourcePresetLocalId, std::nullopt);
    EXPECT_EQ(save->effect->id, nowEdited); // later edits name the stored record
    EXPECT_EQ(stored(moved).effectLocalId, nowMoved);
    EXPECT_EQ(looksOf(moved), R"([{"channelName":"dimmer","value":99}])");
    EXPECT_EQ(stored(moved).sourcePresetLocalId, saved.localId);
    EXPECT_EQ(db.storedFrames(row), (std::vector<std::string>{"moved:0", "edited:1"}));
    EXPECT_EQ(db.storedCount("drift_effects"), effectsBefore); // nothing brought back
}

// A new length in the same window: the steps of the sequence the store holds now are scaled,
// and the deleted one the screen still holds does not come back.
TEST(EffectPresetActionsTest, ALengthSetBeforeTheTimelineReloadsScalesTheStoredSequence) {
    ShowDb db;
    EffectPresetActionsNotifier presets(db.store, "user-1");
    const int row = db.addRow(0);
    const int scene = db.addFrame(row, 0, "seq", 1000);
    // Makes a two-step sequence whose total length is the sum of its steps. The last argument of
    // each step, 0 or 1, is its place in the sequence.
    const auto sequence = [](int dimmer, int first, int second) {
        return Effect::make(
            0, "seq", "sequence", ChannelUpdates{}, first + second, std::nullopt,
            std::vector<EffectPtr>{
                Effect::make(0, "a", "sliders", ChannelUpdates{{"dimmer", dimmer}}, first, 0),
                Effect::make(0, "b", "sliders", ChannelUpdates{{"dimmer", dimmer}}, second, 1)});
    };
    const auto saved = await(
        presets.upsertPresetFromDomain(EffectPreset(0, "P", "", sequence(10, 500, 500)), scene));
    await(presets.upsertPresetFromDomain(
        EffectPreset(saved.localId, "P", "", sequence(10, 500, 500))));

    TimelineEditorNotifier editor(db.store, db.showId, QStringLiteral("user-1"));
    await(editor.build());
    const FramePtr held = editor.show()->timelineRows[0]->frames[0];
    ASSERT_TRUE(held->effect && held->effect->sequenceList);
    const int former = held->effect->id;

    // The new steps differ from the held ones in both value and proportion, so the final check can
    // tell which sequence was scaled.
    await(presets.upsertPresetFromDomain(
        EffectPreset(saved.localId, "P", "", sequence(99, 400, 600))));
    auto stored = [&] { return *await(db.cache->timelineFrameRepo->getById(scene)); };
    const int now = int(stored().effectLocalId);
    ASSERT_NE(now, former);
    const int effectsBefore = db.storedCount("drift_effects");

    // Doubles the scene from 1000 to 2000. Scaling the stored steps of 400 and 600 gives 800 and
    // 1200 with dimmer 99; scaling the held steps of 500 and 500 would give 1000 each with dimmer
    // 10.
    await(editor.updateFrameDurations({held->id}, 2000));

    EXPECT_FALSE(await(db.cache->effectRepo->getById(former)));
    EXPECT_EQ(db.storedCount("drift_effects"), effectsBefore);
    EXPECT_EQ(stored().effectLocalId, now);
    EXPECT_EQ(stored().duration, 2000);
    EXPECT_EQ(stored().sourcePresetLocalId, saved.localId);
    std::vector<std::string> steps;
    for (const auto& r : db.rows(QString("SELECT duration, channel_updates FROM drift_effects "
                                         "WHERE sequence_local_id = %1 ORDER BY sequence_index")
                                     .arg(now)))
        steps.push_back((r[0] + " " + r[1]).toStdString());
    EXPECT_EQ(steps, (std::vector<std::string>{R"(800 [{"channelName":"dimmer","value":99}])",
                                               R"(1200 [{"channelName":"dimmer","value":99}])"}));
}

TEST(EffectPresetActionsTest, ChangedPresetReachesLinkedFramesFilteredToTheirChannels) {
    ShowDb db;
    LogCapture logs;
    EffectPresetActionsNotifier presets(db.store, "user-1");
    int invalidations = 0;
    QObject::connect(&presets, &EffectPresetActionsNotifier::timelineFramesChanged,
                     [&] { ++invalidations; });
    const int row = db.addRow(0);
    const int f1 = db.addFrame(row, 0, "one");
    const int f2 = db.addFrame(row, 1, "two");
    const int other = db.addFrame(row, 2, "other");

    auto look =
        Effect::make(0, "look", "sliders", ChannelUpdates{{" dimmer ", 10}, {"Strobe", 5}}, 100);
    EffectPreset preset(0, "P", "", look);
    auto saved = await(presets.upsertPresetFromDomain(preset, f1)); // new: links f1 only
    EXPECT_EQ(invalidations, 1);
    await(presets.upsertPresetFromDomain(EffectPreset(saved.localId, "P", "", look),
                                         f2)); // links f2, fans out to f1
    // Remembers the effect f2 uses now, because the next save replaces it and the test then checks
    // that the old record is gone.
    const auto formerOf2 = await(db.cache->timelineFrameRepo->getById(f2))->effectLocalId;

    look->channelUpdates = {{" dimmer ", 42}, {"Strobe", 5}};
    await(presets.upsertPresetFromDomain(EffectPreset(saved.localId, "P", "", look)));
    for (int id : {f1, f2}) {
        const auto frame = await(db.cache->timelineFrameRepo->getById(id));
        ASSERT_EQ(frame->sourcePresetLocalId, saved.localId);
        const auto effect = await(db.cache->effectRepo->getById(frame->effectLocalId));
        // Strobe is part of the preset but does not arrive in the linked frames, while " dimmer "
        // is stored with its spaces just as the preset spells it.
        EXPECT_EQ(effect->channelUpdates, R"([{"channelName":" dimmer ","value":42}])");
    }
    EXPECT_FALSE(await(db.cache->effectRepo->getById(formerOf2))); // replaced, unused: gone
    EXPECT_EQ(await(db.cache->timelineFrameRepo->getById(other))->sourcePresetLocalId,
              std::nullopt);
    EXPECT_TRUE(logs.has("EffectPresetActions", "Preset \"P\" propagated to 2 linked frame(s)",
                         severityOf(LogLevel::info)));
    // Three saves give three signals. The last save changed two frames and still signalled once,
    // so the count follows saves and not frames.
    EXPECT_EQ(invalidations, 3);

    await(presets.deletePreset(saved.localId));
    EXPECT_EQ(db.storedCount("drift_effect_presets"), 0);
    EXPECT_EQ(db.storedCount("drift_timeline_frames"), 3); // frames keep their own effects
}

TEST(ShowActionsTest, TheSavedLengthIsTheLongestRowTheStoreKeeps) {
    ShowDb db;
    const int second = await(db.cache->fixtureRepo->upsert(
        FixtureSnapshot{.name = "Two", .patchId = db.patchId}, WriteSource::server));
    ShowActionsNotifier actions(db.store, "user-1");
    auto patch = std::make_shared<Patch>("P", std::vector<FixturePtr>{}, db.patchId);
    ShowData show(0, "Show", patch, {rowFor(0, db.fixtureId, "A"), rowFor(0, second, "B")}, false,
                  0, 1000, 1000);
    const auto saved = await(actions.upsertShowFromDomain(show));
    auto rows = await(db.cache->timelineRowRepo->getRowsForShow(saved.localId));
    ASSERT_EQ(rows.size(), 2u);
    // The timeline has since made A 5 s long and B 2 s; the form's copy still says 1 s.
    db.addFrame(rows[0].localId, 0, "a1", 1000);
    // Row A now adds up to 1000 + 4000 = 5000 and row B to 2000, while the show object still
    // carries a total of 1000.
    db.addFrame(rows[0].localId, 1, "a2", 4000);
    db.addFrame(rows[1].localId, 0, "b1", 2000);
    const auto totalOf = [&] {
        return db
            .scalar(QString("SELECT total_time FROM drift_shows WHERE local_id = %1")
                        .arg(saved.localId))
            .toInt();
    };
    struct Case {
        const char* what;
        std::vector<RowPtr> rows;
        int total;
    };
    // The order matters, since the cases edit the same stored show one after another: A is removed
    // in the second and B in the third, so a case relying on a removed row could not come later.
    // With no row left to measure, the total is 1000, the figure the edit itself carries.
    const std::vector<Case> cases{
        {"both rows kept",
         {rowFor(rows[0].localId, db.fixtureId, "A"), rowFor(rows[1].localId, second, "B")},
         5000},
        {"the longest row removed", {rowFor(rows[1].localId, second, "B")}, 2000},
        {"every row removed", {}, 1000},
    };
    for (const auto& c : cases) {
        // Starts each case from the original form copy, so its stale total of 1000 is submitted
        // again every time and has to give way while rows remain.
        ShowData edit = show;
        edit.id = saved.localId;
        edit.timelineRows = c.rows;
        const auto out = await(actions.upsertShowFromDomain(edit));
        // Checks the database column and the returned record separately, as a correct write could
        // still hand the stale total back to the caller.
        EXPECT_EQ(totalOf(), c.total) << c.what;
        EXPECT_EQ(out.totalTime, c.total) << c.what;
    }
}
