#include "Models/Data/show_playback_buffer.h"
#include "Providers/views/timeline_editor.h"

#include "Controllers/Helpers/show_editing_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

// A stored show with one row of frames A B C D (1000 ms each) and a second, empty row.
struct EditorTest : ::testing::Test {
    ShowDb db;
    int rowA = 0, rowB = 0;
    std::vector<int> frameIds;
    std::unique_ptr<TimelineEditorNotifier> editor;

    void SetUp() override {
        rowA = db.addRow(0, "A row");
        rowB = db.addRow(1, "B row");
        for (int i = 0; i < 4; ++i)
            frameIds.push_back(db.addFrame(rowA, i, QString(QChar('A' + i))));
        editor =
            std::make_unique<TimelineEditorNotifier>(db.store, db.showId, QStringLiteral("user-1"));
        await(editor->build());
        ASSERT_TRUE(editor->hasShow());
    }
    RowPtr held(int rowId) {
        for (const auto& r : editor->show()->timelineRows)
            if (r->id == rowId) return r;
        return nullptr;
    }
    // Names of the held row's frames (placeholders as "_").
    std::string heldNames(int rowId) {
        std::string out;
        for (const auto& f : held(rowId)->frames)
            out += f->isPlaceholder ? '_' : f->name.toStdString()[0];
        return out;
    }
    FramePtr heldFrame(int rowId, const QString& name) {
        for (const auto& f : held(rowId)->frames)
            if (f->name == name) return f;
        return nullptr;
    }
    FramePtr newFrame(const QString& name, int dimmer, int duration = 500) {
        auto e = Effect::make(0, name, "sliders", ChannelUpdates{{"Dimmer", dimmer}}, duration);
        return std::make_shared<TimelineFrameData>(0, name, e, false, 0, duration);
    }
};

} // namespace

TEST_F(EditorTest, LoadsAndEditsBeforeLoadingDoNothing) {
    TimelineEditorNotifier fresh(db.store, db.showId, std::nullopt);
    EXPECT_TRUE(fresh.loading());
    await(fresh.deleteRow(rowA)); // completes at once, nothing queued
    EXPECT_EQ(db.storedCount("drift_timeline_rows"), 2);

    EXPECT_EQ(heldNames(rowA), "ABCD");
    EXPECT_EQ(heldNames(rowB), "_"); // padded to the show's length
    EXPECT_EQ(editor->totalTime(), 4000);
    TimelineEditorNotifier missing(db.store, 999, std::nullopt);
    await(missing.build());
    EXPECT_FALSE(missing.hasShow());
    EXPECT_FALSE(missing.loading());
}

// A page's rows in view first: the first rows' scenes alone, laid out to the show's stored
// length (the row not read yet is the longest), while the editor holds no show and takes no
// edit; the whole show follows when the rest is asked for, here by the timer that reads it
// whatever the page does.
TEST_F(EditorTest, TheRowsAskedForFirstComeAloneAndOnlyTheWholeShowIsHeld) {
    ScopedVirtualClock vc;
    const int rowC = db.addRow(2, "C row");
    for (int i = 0; i < 5; ++i)
        db.addFrame(rowC, i, QStringLiteral("C%1").arg(i));
    RawDb(db.path).exec(
        QStringLiteral("UPDATE drift_shows SET total_time = 5000 WHERE local_id = %1")
            .arg(db.showId));
    TimelineEditorNotifier fresh(db.store, db.showId, std::nullopt);
    auto built = fresh.build();
    fresh.readRowsFirst(1); // in the turn that built it, as a page asks
    ASSERT_TRUE(waitFor([&] { return fresh.firstRows() != nullptr; }));
    const auto names = [](const RowPtr& r) {
        std::string out;
        for (const auto& f : r->frames)
            out += f->isPlaceholder ? "_" : f->name.toStdString();
        return out;
    };
    const ShowPtr first = fresh.firstRows();
    ASSERT_EQ(first->timelineRows.size(), 3u);
    EXPECT_EQ(names(first->timelineRows[0]), "ABCD_");
    EXPECT_EQ(first->timelineRows[0]->frames.back()->duration, 1000);
    EXPECT_EQ(names(first->timelineRows[1]), "_");
    EXPECT_EQ(names(first->timelineRows[2]), "_") << "a row beyond the first was read";
    EXPECT_EQ(first->totalTime, 5000);
    EXPECT_TRUE(fresh.loading());
    EXPECT_FALSE(fresh.hasShow());
    await(fresh.deleteRow(rowA)); // no show held: nothing to edit, nothing stored
    EXPECT_EQ(db.storedCount("drift_timeline_rows"), 3);

    // The rest waits for the page (or the timer) and comes whole.
    waitFor([] { return false; }, 50);
    EXPECT_FALSE(fresh.hasShow());
    vc->advance(TimelineEditorNotifier::kRestAfter);
    await(built);
    ASSERT_TRUE(fresh.hasShow());
    EXPECT_FALSE(fresh.loading());
    EXPECT_EQ(fresh.firstRows(), nullptr);
    EXPECT_EQ(names(fresh.show()->timelineRows[0]), "ABCD_");
    EXPECT_EQ(names(fresh.show()->timelineRows[2]), "C0C1C2C3C4");
    EXPECT_EQ(fresh.totalTime(), 5000);
}

// The rest of the show joins the rows read first: their scenes are the same objects, read once,
// laid out again with the whole show, and a scene among them made from a preset keeps its link
// when it takes the preset's look (the preset's look was read with the rest).
TEST_F(EditorTest, TheRowsReadFirstJoinTheRestAsTheyWereRead) {
    const int rowC = db.addRow(2, "C row");
    for (int i = 0; i < 5; ++i)
        db.addFrame(rowC, i, QStringLiteral("C%1").arg(i));
    const int preset = await(db.cache->effectPresetRepo->upsert(
        EffectPresetSnapshot{.effectLocalId = db.addEffect("P", 55), .name = "P"},
        WriteSource::server));
    RawDb(db.path).exec(QStringLiteral("UPDATE drift_timeline_frames SET source_preset_local_id "
                                       "= %1 WHERE local_id = %2")
                            .arg(preset)
                            .arg(frameIds[0]));
    TimelineEditorNotifier fresh(db.store, db.showId, std::nullopt);
    auto built = fresh.build();
    fresh.readRowsFirst(1);
    ASSERT_TRUE(waitFor([&] { return fresh.firstRows() != nullptr; }));
    std::vector<const TimelineFrameData*> firstScenes;
    for (const auto& f : fresh.firstRows()->timelineRows[0]->frames)
        firstScenes.push_back(f.get());
    const std::weak_ptr<ShowData> first = fresh.firstRows();
    fresh.readRest();
    await(built);
    ASSERT_TRUE(fresh.hasShow());
    // What the page drew first goes with the swap, not whenever the read's last trace does.
    EXPECT_TRUE(first.expired());
    const auto& rows = fresh.show()->timelineRows;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0]->frames.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[0]->frames[i].get(), firstScenes[i])
            << "scene " << i << " of the row read first was read again";
    std::string names;
    for (const auto& r : rows) {
        for (const auto& f : r->frames)
            names += f->isPlaceholder ? "_" : f->name.toStdString();
        names += '|';
    }
    EXPECT_EQ(names, "ABCD_|_|C0C1C2C3C4|");
    EXPECT_EQ(rows[0]->frames[4]->duration, 1000);
    EXPECT_EQ(fresh.totalTime(), 5000);

    auto edited = rows[0]->frames[0]->copy();
    ASSERT_EQ(edited->sourcePresetId, preset);
    edited->effect = edited->effect->deepCopy();
    edited->effect->channelUpdates = {{"Dimmer", 55}};
    await(fresh.updateFrame(edited));
    EXPECT_EQ(db.scalar("SELECT source_preset_local_id FROM drift_timeline_frames WHERE "
                        "local_id = " +
                        QString::number(frameIds[0]))
                  .toInt(),
              preset);
}

TEST_F(EditorTest, AddFrameShowsAtOnceAndTakesItsStoredIds) {
    auto f = newFrame("N", 77);
    f->effect->fadeFrom = Effect::make(0, "src", "sliders", ChannelUpdates{}, 0);
    auto done = editor->addFrame(f, 2, rowA);
    EXPECT_EQ(heldNames(rowA), "ABNCD"); // published before anything is written
    await(done);
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"A:0", "B:1", "N:2", "C:3", "D:4"}));
    const auto held = heldFrame(rowA, "N");
    EXPECT_GT(held->id, 0);
    EXPECT_GT(f->effect->id, 0);
    EXPECT_GT(f->effect->fadeFrom->id, 0);
    EXPECT_EQ(db.scalar("SELECT total_time FROM drift_shows").toInt(), 4500);
    EXPECT_EQ(db.scalar("SELECT created_by_id FROM drift_timeline_frames WHERE local_id = " +
                        QString::number(held->id)),
              "user-1");
}

// A move within a row places the scene before the one that held its new index before the
// move, in the held show and in the file alike; an index past the row's end makes it the last.
TEST_F(EditorTest, MovesAreStoredInTheOrderShown) {
    struct Move {
        const char* name;
        int index;
        const char* held;
    };
    const Move moves[] = {
        {"A", 2, "BACD"}, {"B", 4, "ACDB"}, {"B", 0, "BACD"}, {"C", 1, "BCAD"}, {"C", 3, "BACD"}};
    for (const auto& m : moves) {
        auto f = heldFrame(rowA, m.name)->copy();
        f->layoutIndex = m.index;
        f->rowId = rowA;
        await(editor->updateFrame(f));
        EXPECT_EQ(heldNames(rowA), m.held) << m.name << " to " << m.index;
        std::vector<std::string> order;
        for (int i = 0; i < 4; ++i)
            order.push_back(std::string(1, m.held[i]) + ":" + std::to_string(i));
        EXPECT_EQ(db.storedFrames(rowA), order) << m.name << " to " << m.index;
    }
    // A scene added at the index a move used goes where the moved one went, before the next.
    await(editor->addFrame(newFrame("N", 5), 2, rowA));
    EXPECT_EQ(heldNames(rowA), "BANCD");
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"B:0", "A:1", "N:2", "C:3", "D:4"}));
    await(editor->removeFrame(heldFrame(rowA, "N")->id, rowA));

    auto d = heldFrame(rowA, "D")->copy(); // the last frame to the front of the other row
    d->layoutIndex = 0;
    d->rowId = rowB;
    await(editor->updateFrame(d));
    EXPECT_EQ(heldNames(rowB), "D_");
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"B:0", "A:1", "C:2"}));
    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"D:0"}));

    auto fresh = newFrame("X", 1); // not stored: nothing written, completes normally
    fresh->rowId = rowA;
    await(editor->updateFrame(fresh));
    EXPECT_EQ(db.storedCount("drift_timeline_frames"), 4);
}

TEST_F(EditorTest, CopiesAndSequencesTakeTheirIdsSoLaterEditsAreStored) {
    await(editor->copyFrames({heldFrame(rowA, "A"), heldFrame(rowA, "B")}, rowB));
    const auto copyA = held(rowB)->frames[0];
    ASSERT_GT(copyA->id, 0);
    EXPECT_NE(copyA->effect, heldFrame(rowA, "A")->effect); // an effect of its own
    EXPECT_GT(copyA->effect->id, 0);
    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"A:0", "B:1"}));

    // Editing the copy reaches its own records, not the source's.
    auto edited = copyA->copy();
    edited->effect = copyA->effect->deepCopy();
    edited->effect->channelUpdates = {{"Dimmer", 99}};
    await(editor->updateFrame(edited));
    EXPECT_FALSE(db.scalar("SELECT channel_updates FROM drift_effects WHERE local_id = " +
                           QString::number(heldFrame(rowA, "A")->effect->id))
                     .contains("99"));
    EXPECT_TRUE(db.scalar("SELECT channel_updates FROM drift_effects WHERE local_id = " +
                          QString::number(copyA->effect->id))
                    .contains("99"));

    // A preset shares A's effect record: grouping A deletes frame A but keeps the record.
    const int sharedEffect = heldFrame(rowA, "A")->effect->id;
    await(db.cache->effectPresetRepo->upsert(
        EffectPresetSnapshot{.effectLocalId = sharedEffect, .name = "P"}, WriteSource::server));
    await(
        editor->createSequence({heldFrame(rowA, "A"), heldFrame(rowA, "B"), heldFrame(rowA, "C")}));
    EXPECT_EQ(heldNames(rowA), "SD");
    const auto seq = held(rowA)->frames[0];
    EXPECT_EQ(seq->name, "Sequence (3)");
    EXPECT_EQ(seq->duration, 3000);
    ASSERT_GT(seq->id, 0);
    EXPECT_GT((*seq->effect->sequenceList)[2]->id, 0);
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"Sequence (3):0", "D:1"}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM drift_effects WHERE local_id = " +
                        QString::number(sharedEffect)),
              "1");

    // Rescaling the sequence stores its steps' new durations in the same step.
    await(editor->updateFrameDurations({seq->id}, 1500));
    std::vector<int> stored;
    for (const auto& c : await(db.cache->effectRepo->getSequenceChildren(seq->effect->id)))
        stored.push_back(c.duration);
    EXPECT_EQ(stored, (std::vector<int>{500, 500, 500}));
}

TEST_F(EditorTest, AFailedStepIsRolledBackReportedAndTheNextOneRuns) {
    LogCapture logs;
    QSignalSpy failed(editor.get(), &TimelineEditorNotifier::persistFailed);
    const int effectsBefore = db.storedCount("drift_effects");
    const int outboxBefore = int(db.pending().size());

    auto b = heldFrame(rowA, "B")->copy();
    b->effect = b->effect->deepCopy();
    b->effect->fadeFrom = Effect::make(0, "new fade end", "sliders", ChannelUpdates{}, 0);
    b->rowId = 4242; // no such row: the frame write is refused after the effect writes
    b->layoutIndex = 0;
    auto bad = editor->updateFrame(b);
    auto next = editor->removeFrame(frameIds[3], rowA); // queued behind the failing one
    // Both edits show at once, unless the failing step already ended and the store was read.
    if (failed.count() == 0) {
        EXPECT_EQ(heldNames(rowA), "AC");
    }

    EXPECT_THROW(await(bad), std::exception);
    await(next);
    EXPECT_TRUE(logs.has("Kelvora", "Timeline persist error", severityOf(LogLevel::error)));
    EXPECT_EQ(failed.count(), 1);
    // Nothing of the failed step stayed: no new fade end, no outbox rows of it.
    EXPECT_EQ(db.storedCount("drift_effects"), effectsBefore - 1); // D's effect went with D
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"A:0", "B:1", "C:2"}));
    // Only the total time's update: the never-uploaded D needs no delete, and the failed
    // step's effect writes left no record.
    EXPECT_EQ(int(db.pending().size()), outboxBefore + 1);

    // Once idle the editor shows the store again: B is back where it is stored.
    EXPECT_TRUE(waitFor([&] { return heldNames(rowA) == "ABC"; }, 5000)) << heldNames(rowA);
}

TEST_F(EditorTest, QuickEditsAreStoredOneAfterAnotherInOrder) {
    std::vector<QFuture<void>> all;
    for (int i = 0; i < 3; ++i)
        all.push_back(editor->addFrame(newFrame(QString(QChar('N' + i)), i), 0, rowB));
    all.push_back(editor->deleteFrames({frameIds[0]}));
    EXPECT_EQ(heldNames(rowB), "PON_");
    await(editor->flushQueue());
    for (auto& f : all)
        EXPECT_TRUE(f.isFinished());
    EXPECT_FALSE(editor->busy());
    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"P:0", "O:1", "N:2"}));
    for (const auto& f : held(rowB)->frames) {
        if (!f->isPlaceholder) {
            EXPECT_GT(f->id, 0) << f->name.toStdString();
        }
    }
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"B:0", "C:1", "D:2"}));

    await(editor->clearRow(rowA));
    await(editor->deleteRow(rowB));
    EXPECT_EQ(db.storedCount("drift_timeline_rows"), 1);
    EXPECT_EQ(db.storedCount("drift_timeline_frames"), 0);
    EXPECT_EQ(db.storedCount("drift_effects"), 0);
    EXPECT_EQ(db.scalar("SELECT total_time FROM drift_shows").toInt(), 1000);
}

// A scene edited, moved or deleted before its own step has stored it: each later step reaches
// the record that step made, and no two unstored scenes are mistaken for one another.
TEST_F(EditorTest, EditsOfScenesNotStoredYetReachTheirRecords) {
    auto first = editor->addFrame(newFrame("N", 10), 0, rowB);
    editor->addFrame(newFrame("O", 20), 1, rowB);
    editor->addFrame(newFrame("P", 30), 2, rowB);
    const FramePtr n = heldFrame(rowB, "N"), o = heldFrame(rowB, "O"), p = heldFrame(rowB, "P");
    EXPECT_NE(n->id, o->id);
    EXPECT_NE(o->id, p->id);

    editor->removeFrame(o->id, rowB); // only O goes
    EXPECT_EQ(heldNames(rowB), "NP_");
    auto edited = n->copy(); // N's light changes and N moves behind P
    edited->effect = n->effect->deepCopy();
    edited->effect->channelUpdates = {{"Dimmer", 99}};
    edited->layoutIndex = 2;
    editor->updateFrame(edited);
    EXPECT_EQ(heldNames(rowB), "PN_");
    editor->updateFrameDurations({p->id}, 1500);
    editor->addFrame(newFrame("Q", 40), 0, rowA);
    editor->deleteFrames({heldFrame(rowA, "Q")->id});
    await(editor->flushQueue());
    EXPECT_TRUE(first.isFinished());

    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"P:0", "N:1"}));
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"A:0", "B:1", "C:2", "D:3"}));
    const auto heldN = heldFrame(rowB, "N");
    ASSERT_GT(heldN->id, 0);
    EXPECT_TRUE(db.scalar("SELECT e.channel_updates FROM drift_effects e JOIN "
                          "drift_timeline_frames f ON f.effect_local_id = e.local_id WHERE "
                          "f.local_id = " +
                          QString::number(heldN->id))
                    .contains("99"));
    EXPECT_EQ(db.scalar("SELECT duration FROM drift_timeline_frames WHERE name = 'P'").toInt(),
              1500);
    for (const auto& f : held(rowB)->frames) {
        if (!f->isPlaceholder) {
            EXPECT_GT(f->id, 0) << f->name.toStdString();
        }
    }
}

// A reload asked for while edits are still being stored (a fixture changed from the device
// list, a scene saved as a preset) shows them all, with their stored ids.
TEST_F(EditorTest, AReloadWaitsForTheQueuedEdits) {
    for (int i = 0; i < 12; ++i)
        editor->addFrame(newFrame(QString(QChar('a' + i)), i, 100), i, rowB);
    await(editor->refreshFromDb());
    EXPECT_EQ(heldNames(rowB), "abcdefghijkl_");
    for (const auto& f : held(rowB)->frames) {
        if (!f->isPlaceholder) {
            EXPECT_GT(f->id, 0) << f->name.toStdString();
        }
    }
    EXPECT_EQ(db.storedCount("drift_timeline_frames"), 16);
}

// Positions come from the screen, where a row's scenes are numbered 0..n-1 in stored order:
// the store must stand in the same order, or the played show differs from the one edited.
TEST_F(EditorTest, ScenesAreStoredWhereTheScreenPutThemAlsoAfterGaps) {
    await(editor->deleteFrames({frameIds[0]})); // A goes: B C D on screen at 0 1 2
    await(editor->addFrame(newFrame("X", 5), 1, rowA));
    EXPECT_EQ(heldNames(rowA), "BXCD");
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"B:0", "X:1", "C:2", "D:3"}));

    // Indexes stored with gaps and a duplicate (as another device may have left them).
    RawDb(db.path).exec("UPDATE drift_timeline_frames SET layout_index = layout_index * 10");
    RawDb(db.path).exec("UPDATE drift_timeline_frames SET layout_index = 20 WHERE name = 'D'");
    await(editor->refreshFromDb());
    ASSERT_EQ(heldNames(rowA), "BXCD");
    auto d = heldFrame(rowA, "D")->copy(); // D before X, as the screen shows it
    d->layoutIndex = 1;
    await(editor->updateFrame(d));
    EXPECT_EQ(heldNames(rowA), "BDXC");
    await(editor->addFrame(newFrame("Y", 6), 3, rowA)); // between X and C
    EXPECT_EQ(heldNames(rowA), "BDXYC");
    TimelineEditorNotifier reloaded(db.store, db.showId, std::nullopt);
    await(reloaded.build());
    std::string names;
    for (const auto& r : reloaded.show()->timelineRows)
        if (r->id == rowA)
            for (const auto& f : r->frames)
                names += f->isPlaceholder ? '_' : f->name.toStdString()[0];
    EXPECT_EQ(names, "BDXYC");
}

// A sequence's steps play for their own lengths: each new length given to the sequence's scene
// must leave its steps filling exactly that length, however often it is changed, or every scene
// behind it starts late on stage.
TEST_F(EditorTest, ASequenceChangedInLengthTwiceStillFillsItsScene) {
    await(
        editor->createSequence({heldFrame(rowA, "A"), heldFrame(rowA, "B"), heldFrame(rowA, "C")}));
    const auto seq = held(rowA)->frames[0];
    ASSERT_GT(seq->id, 0);
    await(editor->updateFrameDurations({seq->id}, 6000));
    await(editor->updateFrameDurations({seq->id}, 1500));

    auto steps = [](const EffectPtr& e) {
        std::vector<int> out;
        for (const auto& c : *e->sequenceList)
            out.push_back(c->duration);
        return out;
    };
    EXPECT_EQ(steps(heldFrame(rowA, "Sequence (3)")->effect), (std::vector<int>{500, 500, 500}));
    TimelineEditorNotifier reloaded(db.store, db.showId, std::nullopt);
    await(reloaded.build());
    ShowPtr show = reloaded.show();
    FramePtr stored;
    for (const auto& r : show->timelineRows)
        for (const auto& f : r->frames)
            if (f->name == "Sequence (3)") stored = f;
    ASSERT_TRUE(stored);
    EXPECT_EQ(steps(stored->effect), (std::vector<int>{500, 500, 500}));

    // D (dimmer 30) follows the sequence at 1500 ms.
    const auto buffer = bakeShow(*show, {.trackingEnabled = true});
    int at = buffer.leadInMs, dAt = -1;
    for (const auto& f : buffer.frames) {
        for (const auto& d : f.diffs)
            if (d.universe == 1 && d.channel == 1 && d.value == 30 && dAt < 0) dAt = at;
        at += f.durationMs;
    }
    EXPECT_EQ(dAt, 1500);
}

// A step that fails after writing a new scene is rolled back, and the id the store had given
// that scene goes to the next new one: an edit queued behind the failure that names the
// failed scene must not reach the scene that took its id.
TEST_F(EditorTest, AnIdRolledBackWithItsStepIsNotTakenForTheSceneThatReusesIt) {
    LogCapture logs;
    RawDb(db.path).exec("CREATE TRIGGER boom BEFORE INSERT ON drift_timeline_frames "
                        "WHEN NEW.name = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto failing = editor->copyFrames({newFrame("X", 1), newFrame("boom", 2)}, rowB);
    const int x = heldFrame(rowB, "X")->id;
    auto y = editor->addFrame(newFrame("Y", 3), 0, rowB);
    editor->deleteFrames({x}); // X, as the screen still shows it
    EXPECT_THROW(await(failing), std::exception);
    await(y);
    await(editor->flushQueue());
    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"Y:0"}));
}
