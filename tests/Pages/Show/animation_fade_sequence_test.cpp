// The animation, fade and sequence editors over a show stored in a real SQLite file, with the
// DMX output of the application and a fake node on loopback: what each editor builds and
// saves (the stored rows and the outbox once the timeline editor has taken the frame), that
// leaving without saving leaves the show and the store as they were, the animation preview on
// the node on virtual time, and the sequence editor's state holder.
#include "Controllers/Helpers/show_data_helpers.h"
#include "Controllers/Timeline/timeline_playback_service.h"
#include "Models/Data/kl_exception.h"
#include "Pages/Show/Building_Block_Forms/animation_fade_sequence_pages.h"
#include "Pages/Show/Building_Block_Forms/animation_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/fade_timeline_form.h"
#include "Pages/Show/Building_Block_Forms/sequence_timeline_form.h"
#include "Pages/Show/timeline_sessions.h"
#include "Providers/auth_provider.h"
#include "Providers/network/fixture_dmx_service.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/sequence_editor_provider.h"
#include "Providers/views/show_editor_providers.h"

#include <gtest/gtest.h>

#include "Controllers/Helpers/show_editing_support.h"
#include "Providers/views/show_playback_test_support.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

#include <QImage>
#include <QTest>

using namespace kl;
using namespace std::chrono_literals;

namespace {

// Adds a stored show and its timeline editor to the playback output fixture, which provides the
// container, the virtual clock and the fake node's slots. A test first adds its rows and frames to
// the database, then calls load, and afterwards works on what the editor shows.
class SceneEditors : public kltest::PlaybackOutput {
protected:
    kltest::ShowDb db;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();
    // Holding this watch keeps the timeline editor alive. Resetting it and calling load again
    // makes the editor read the show from the database, which is how the tests tell stored from
    // merely shown.
    Watch<TimelineEditorNotifier> editor;
    // The id of the row under test. It has to be set before shownRow and shownFrame are used,
    // since they search by it.
    int row = 0;
    std::vector<int> frames;

    void SetUp() override {
        PlaybackOutput::SetUp();
        // A fatal failure in the base only ends the base function. Without this return the lines
        // below would go on to use a container that may not have been made.
        if (HasFatalFailure()) return;
        // The database fixture remains the owner of the cache: the shared pointer has an empty
        // deleter, so the container can drop it without destroying it a second time.
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        user->setUserId("user-1");
        container->overrideValue(currentUserIdProvider, user);
    }
    void TearDown() override {
        // The watch belongs to the container, so it is let go before the base takes the container
        // down.
        editor.reset();
        PlaybackOutput::TearDown();
    }
    // Loads the stored show into its timeline editor.
    void load() {
        editor = container->watch(timelineEditorProvider(db.showId));
        // Loading is asynchronous, and until it ends there is no show to look at. A failed
        // assertion here leaves only this function, so the test that called it still continues.
        ASSERT_TRUE(kltest::waitFor([&] { return !editor->loading(); }));
        ASSERT_TRUE(editor->show());
    }
    // Searches the show as the editor holds it now. The editor publishes new state when it
    // changes, so fetch the row again after an edit and do not keep an old pointer. Null comes
    // back when no row has the id.
    RowPtr shownRow() const {
        for (const auto& r : editor->show()->timelineRows)
            if (r->id == row) return r;
        return nullptr;
    }
    // Searches only the row under test, so that row must exist. An unknown frame id gives null.
    FramePtr shownFrame(int id) const {
        for (const auto& f : shownRow()->frames)
            if (f->id == id) return f;
        return nullptr;
    }
    // The settings a page receives are read from the loaded show, so load must have succeeded.
    ShowConfig config() const {
        const ShowPtr s = editor->show();
        return {s->defaultFrameTime, s->defaultUniverse, s->patch, s->bpmMode};
    }
    // The editor writes to the store after it has returned from an edit. Checks on stored rows or
    // on the outbox have to wait until it is no longer busy.
    void drain() {
        ASSERT_TRUE(kltest::waitFor([&] { return !editor->busy(); }));
    }
    std::vector<std::string> outbox() { return db.outboxOps(); }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // A null frame starts a new animation, any other is edited. The editor's DMX output and
    // session come from the test's container, which lets a test watch the preview on the node and
    // ask the session whether it is active.
    std::unique_ptr<AnimationTimelineFormState> animationEditor(FramePtr frame) {
        return std::make_unique<AnimationTimelineFormState>(
            shownRow(), config(), std::move(frame), container->read(editorDmxOutputServiceProvider),
            container->read(editorDmxSessionProvider));
    }
    // The channel values of a stored effect as text.
    QString storedUpdates(int effectId) {
        // Reads the column directly, past the editor, so the answer is what really reached the
        // database.
        return db.scalar(
            QString("SELECT channel_updates FROM drift_effects WHERE local_id = %1").arg(effectId));
    }
    // Runs the virtual clock in display-frame steps, letting the node's socket be read.
    void run(std::chrono::milliseconds total) {
        // The total is rounded up to whole steps: 500 ms takes 32 steps and moves the clock by 512
        // ms, 200 ms takes 13 and moves it by 208 ms.
        for (auto t = 0ms; t < total; t += 16ms) {
            vc->advance(16ms);
            QCoreApplication::processEvents();
        }
    }
};

// ---- the sequence editor's state holder ----

FramePtr child(int id, const QString& name, int duration, int layoutIndex) {
    // The frame and its effect share the id, the name and the duration. An id of 0 stands for a
    // child that was never stored.
    auto e = Effect::make(id, name, QStringLiteral("sliders"),
                          ChannelUpdates{{QStringLiteral("dimmer"), 10}}, duration);
    return std::make_shared<TimelineFrameData>(id, name, e, false, layoutIndex, duration);
}

// Wraps the children in a show with a single row. The total time passed is not the sum of the
// children, so a right total later on must come from the notifier.
ShowPtr sequenceShow(std::vector<FramePtr> children, int rowId = 7) {
    auto r = std::make_shared<TimelineRowData>(rowId, nullptr, nullptr, std::move(children),
                                               "Timeline", 0);
    return std::make_shared<ShowData>(0, "Sequence", nullptr, std::vector<RowPtr>{r}, false, 0,
                                      1000, 1000, 1.0, true);
}

// As the callers hand frames in: the layout index and the row set.
FramePtr at(FramePtr f, int layoutIndex, int rowId = 7) {
    // Writes into the frame it was given and returns the same one. A frame that belongs to an
    // editor must be copied before it is passed in.
    f->layoutIndex = layoutIndex;
    f->rowId = rowId;
    return f;
}

// Renders each child as name, layout index and id, such as "B:1:40", so one comparison covers the
// order, the gapless numbering and the ids together.
std::vector<std::string> order(const SequenceEditorNotifier& s) {
    std::vector<std::string> out;
    for (const auto& f : s.children())
        out.push_back(
            (f->name + ":" + QString::number(f->layoutIndex) + ":" + QString::number(f->id))
                .toStdString());
    return out;
}

// Children without a stored id get negative numbers counting down from -1, so they can be
// addressed without ever meeting a database id. Each edit also renumbers the layout indexes from
// 0.
TEST(SequenceEditor, InsertsMovesAndRemovesWithTemporaryIds) {
    SequenceEditorNotifier seq;
    int published = 0;
    QObject::connect(&seq, &SequenceEditorNotifier::changed, [&] { ++published; });
    // A stored child keeps its id; the one never stored is numbered first.
    seq.initialize(
        sequenceShow({child(0, "A", 1000, 0), child(40, "B", 1000, 1), child(0, "C", 1000, 2)}));
    EXPECT_EQ(order(seq), (std::vector<std::string>{"A:0:-1", "B:1:40", "C:2:-2"}));
    // The total is computed from the children, three times 1000.
    EXPECT_EQ(seq.show()->totalTime, 3000);

    seq.addFrame(at(child(0, "N", 500, 0), 1), 1, 7);
    // The new child takes -3, as -1 and -2 went to A and C at the start. B and C move up by one
    // position and keep their ids.
    EXPECT_EQ(order(seq), (std::vector<std::string>{"A:0:-1", "N:1:-3", "B:2:40", "C:3:-2"}));
    seq.addFrame(at(child(0, "Z", 500, 0), 99), 99, 7);
    // A position beyond the end is brought back to the end: 99 becomes 4.
    EXPECT_EQ(order(seq).back(), "Z:4:-4");
    // 3000 from the first three children and 500 from each of the two added.
    EXPECT_EQ(seq.show()->totalTime, 4000);

    // Moved to the front: the others close up without gaps.
    auto moved = seq.children()[3]->copy();
    // The new position is written to a copy, so the notifier still holds the old one when
    // updateFrame has to work out the move.
    moved->layoutIndex = 0;
    moved->rowId = 7;
    seq.updateFrame(moved);
    EXPECT_EQ(order(seq),
              (std::vector<std::string>{"C:0:-2", "A:1:-1", "N:2:-3", "B:3:40", "Z:4:-4"}));

    seq.removeFrame(-3, 7);
    EXPECT_EQ(order(seq), (std::vector<std::string>{"C:0:-2", "A:1:-1", "B:2:40", "Z:3:-4"}));
    // A removed id is not given again.
    seq.addFrame(at(child(0, "Q", 500, 0), 0), 0, 7);
    // The id -3 is free again after the removal, but the count goes on to -5. Reusing it could
    // make a late reference to the removed child hit the new one.
    EXPECT_EQ(order(seq).front(), "Q:0:-5");

    const int before = published;
    const auto kept = order(seq);
    seq.removeFrame(1234, 7); // not held: nothing published
    // An unknown row is an error and throws, while an unknown frame in a known row is ignored. In
    // the next line the frame -1 does exist and the row alone is wrong.
    EXPECT_THROW(seq.addFrame(child(0, "X", 500, 0), 0, 99), KLException);
    EXPECT_THROW(seq.removeFrame(-1, 99), KLException);
    // The state must be unchanged after an exception as well, and nobody may be told of a change.
    EXPECT_EQ(published, before);
    EXPECT_EQ(order(seq), kept);
}

// A new total scales every child by the same ratio and passes the scaling on into nested
// sequences, always on new objects, so a state handed out earlier stays valid.
TEST(SequenceEditor, TheTotalTimeStretchesChildrenAndNestedSequences) {
    SequenceEditorNotifier seq;
    auto nested = child(9, "Inner", 1000, 2);
    nested->effect->type = "sequence";
    auto a = Effect::make(0, "a", "sliders", ChannelUpdates{}, 600);
    auto b = Effect::make(0, "b", "sliders", ChannelUpdates{}, 400);
    // The two inner effects last 600 and 400, together the 1000 of the frame that holds them.
    nested->effect->sequenceList = std::vector<EffectPtr>{a, b};
    seq.initialize(sequenceShow({child(1, "A", 1000, 0), child(2, "B", 1000, 1), nested}));
    // The state before the change is held here to show at the end that it was replaced and not
    // edited in place.
    const ShowPtr first = seq.show();

    int published = 0;
    QObject::connect(&seq, &SequenceEditorNotifier::changed, [&] { ++published; });
    seq.updateShowTime(3000); // equal to the total: nothing
    EXPECT_EQ(published, 0);

    // Each child becomes 1000 * 2000 / 3000 = 666.67, cut to 666. The total is then the sum of the
    // cut values, 1998, and not the 2000 asked for.
    seq.updateShowTime(2000);
    std::vector<int> durations;
    for (const auto& f : seq.children())
        durations.push_back(f->duration);
    EXPECT_EQ(durations, (std::vector<int>{666, 666, 666}));
    EXPECT_EQ(seq.show()->totalTime, 1998);
    const auto& inner = *seq.children()[2]->effect->sequenceList;
    // The inner effects follow their own parent, which went from 1000 to 666: 600 * 0.666 = 399.6
    // gives 399 and 400 * 0.666 = 266.4 gives 266. The ratio of the totals would have given 400
    // for the first.
    EXPECT_EQ(inner[0]->duration, 399);
    EXPECT_EQ(inner[1]->duration, 266);
    // The earlier state and the effects it shares are untouched.
    EXPECT_EQ(a->duration, 600);
    EXPECT_EQ(first->timelineRows[0]->frames[0]->duration, 1000);
}

// ---- the sequence editor page ----

TEST_F(SceneEditors, ASequenceIsSavedFromItsChildrenAndNopeLeavesTheShowAlone) {
    // The page edits a sequence in its own notifier. The timeline editor learns of it only when
    // the frame the page builds is handed to addFrame.
    row = db.addRow(0, "Front");
    frames.push_back(db.addFrame(row, 0, "Open", 1000));
    load();
    const RowPtr r = shownRow();

    {
        // A new sequence: hold time = the frame time, no children, saved as an empty sequence.
        SequenceTimelineFormState page(*container, r, config(), nullptr);
        EXPECT_EQ(page.holdTimeMs(), 1000);
        page.pageShown();
        // A new sequence works on a row with the id -1, so children are added to row -1. When a
        // stored sequence is opened further down, the real row id is used.
        EXPECT_EQ(page.editor()->show()->timelineRows[0]->id, -1);
        // Copied first, because the helper writes the position and the row into the frame and this
        // one still belongs to the timeline editor.
        page.editor()->addFrame(at(shownFrame(frames[0])->copy(), 0, -1), 0, -1);
        page.editor()->addFrame(at(child(0, "Fresh", 1000, 1), 1, -1), 1, -1);
        // As soon as there are children, the hold time is their sum.
        EXPECT_EQ(page.holdTimeMs(), 2000);
        const FramePtr saved = page.createTimelineItem("Seq", page.holdTimeMs());
        ASSERT_EQ(saved->effect->type, "sequence");
        ASSERT_EQ(saved->effect->sequenceList->size(), 2u);
        // The frame is not stored yet, hence the id 0. It already names the real row and not the
        // -1 used inside the page.
        EXPECT_EQ(saved->id, 0);
        EXPECT_EQ(saved->rowId, row);
        // The negative ids mean something only inside the notifier. In the store they would look
        // like references to rows that do not exist.
        for (const auto& c : *saved->effect->sequenceList)
            EXPECT_GE(c->id, 0); // no temporary frame id leaves the editor
        editor->addFrame(saved, 1, row);
        drain();
    }
    // The page gone, the holder went too: the next editor starts empty.
    EXPECT_EQ(container->peek(sequenceEditorProvider), nullptr);
    // Saving one sequence queues the frame and its effect as separate operations.
    EXPECT_TRUE(has(outbox(), "timeline_frame:create"));
    EXPECT_TRUE(has(outbox(), "effect:create"));
    const FramePtr seqFrame = shownRow()->frames[1];
    ASSERT_EQ(seqFrame->effect->type, "sequence");
    ASSERT_EQ(seqFrame->effect->sequenceList->size(), 2u);

    // Reload from the store, open it, change it, leave without saving.
    editor.reset();
    // The watch was dropped just before, so this load builds the editor from the stored rows.
    load();
    const FramePtr stored = shownRow()->frames[1];
    // The effect as text and the length of the outbox are the two marks against which leaving
    // without saving is checked.
    const QString before = stored->effect->toString();
    const auto pending = db.pending().size();
    {
        SequenceTimelineFormState page(*container, shownRow(), config(), stored);
        EXPECT_EQ(page.holdTimeMs(), 2000);
        page.pageShown();
        // Halving the hold time scales both children from 1000 to 500 inside the page.
        page.setHoldTime(1000);
        EXPECT_EQ(page.holdTimeMs(), 1000);
        page.editor()->removeFrame(page.children()[0]->id, row);
        EXPECT_EQ(page.children().size(), 1u);
        // A preset clears every id, whatever the children's stored ids.
        const EffectPresetPtr preset = page.createPreset("Cat", "P", 5);
        EXPECT_EQ(preset->effect->id, 0);
        // One child of 500 is left after the removal, and the preset lasts that long, although 5
        // was passed in.
        EXPECT_EQ(preset->duration, 500);
        for (const auto& c : *preset->effect->sequenceList)
            EXPECT_EQ(c->id, 0);
    }
    // The page is gone at this point. Had it worked on the shown frame and not on a copy, the text
    // would differ.
    EXPECT_EQ(stored->effect->toString(), before);
    for (const auto& c : stored->sequenceItemList())
        EXPECT_GE(c->id, 0);
    // Still 1000, not the 500 set in the page.
    EXPECT_EQ(stored->sequenceItemList()[0]->duration, 1000);
    EXPECT_EQ(db.pending().size(), pending);
}

// ---- the animation editor ----

TEST_F(SceneEditors, AnAnimationNeedsACurveAndIsSavedWithItsRecords) {
    // The records are edited in the page's own form and become a frame only in createTimelineItem.
    // Problems are reported through the returned item's error text, so a caller has to look at it
    // before using the frame.
    row = db.addRow(0, "Front");
    load();
    auto page = animationEditor(nullptr);
    EXPECT_EQ(page->holdTimeMs(), 1000);
    EXPECT_FALSE(page->testRunning());
    ASSERT_EQ(page->records().size(), 2u); // Dimmer, Red
    EXPECT_EQ(page->channels()[0].toMap().value("subtitle").toString(), "None");

    // Fixed values alone: refused, with and without the full stop.
    page->sliderMoved("Red", 99.7);
    // The slider delivers fractions and the value is cut, not rounded: 99.7 gives 99.
    EXPECT_EQ(page->channels()[1].toMap().value("subtitle").toString(), "Set to 99");
    EXPECT_EQ(page->createTimelineItem("A", 1000)->errorMessage,
              std::optional<QString>("You must have at least one animation"));
    const EffectPresetPtr refused = page->createPreset("C", "A", 1000);
    EXPECT_EQ(refused->errorMessage, "You must have at least one animation.");
    EXPECT_EQ(refused->effect->name, "Effect");

    page->toggleExpanded("Dimmer");
    page->selectCurve("Dimmer", "Sin");
    page->setLoopSeconds("Dimmer", 0.2); // at least half a second
    page->setMin("Dimmer", 300);         // clamped
    // The upper value may lie below the lower one: 255 and 20 are both kept as they are and not
    // swapped.
    page->setMax("Dimmer", 20);
    // Three toggles leave mirroring on. It also sets the repeat count to 2 and halves the duration
    // of a single run, so there and back together take the loop time.
    page->toggleMirror("Dimmer");
    page->toggleMirror("Dimmer");
    page->toggleMirror("Dimmer");
    const EZAnimation* t = page->templateOf("Dimmer");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->duration, 500ms);
    EXPECT_EQ(t->min, 255);
    EXPECT_EQ(t->max, 20);
    EXPECT_EQ(t->repeatCount, 2);
    EXPECT_TRUE(t->mirror);
    EXPECT_TRUE(t->halfDuration);

    const FramePtr saved = page->createTimelineItem("Wave", 1000);
    EXPECT_FALSE(saved->errorMessage);
    // The page does not know the final position, so it leaves -1. The position is given to
    // addFrame.
    EXPECT_EQ(saved->layoutIndex, -1);
    EXPECT_EQ(saved->rowId, row);
    const auto& u = saved->effect->channelUpdates;
    // Both kinds of record are saved side by side: one with an animation and one with only a fixed
    // value.
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].channelName, "Dimmer");
    ASSERT_TRUE(u[0].animation);
    EXPECT_EQ(u[0].animation->curve->name, "Sin");
    // The raised minimum of half a second reaches the saved record as 500 ms.
    EXPECT_EQ(u[0].animation->loopTime, 500);
    EXPECT_TRUE(u[0].animation->mirrorCurve);
    EXPECT_FALSE(u[1].animation);
    EXPECT_EQ(u[1].value, 99);

    editor->addFrame(saved, 0, row);
    drain();
    const FramePtr shown = shownRow()->frames[0];
    // The store has given the frame a real id, which shows that the create went through.
    EXPECT_GT(shown->id, 0);
    EXPECT_TRUE(storedUpdates(shown->effect->id).contains("Sin"))
        << storedUpdates(shown->effect->id).toStdString();
    EXPECT_TRUE(has(outbox(), "timeline_frame:create"));

    // Edited again and left without saving: the shown frame keeps its records.
    editor.reset();
    load();
    const FramePtr again = shownRow()->frames[0];
    const QString before = again->effect->toString();
    const auto pending = db.pending().size();
    {
        auto edit = animationEditor(again);
        // The curve settings and the fixed value come back from the stored text, so a new editor
        // starts where the saved one ended.
        EXPECT_EQ(edit->templateOf("Dimmer")->repeatCount, 2);
        EXPECT_EQ(edit->fixedValue("Red"), 99);
        edit->toggleExpanded("Dimmer");
        edit->selectCurve("Dimmer", "Linear");
        edit->setMax("Dimmer", 100);
        edit->clearChannel("Red");
        // A cleared channel leaves no record behind, so only the dimmer is built.
        EXPECT_EQ(edit->createTimelineItem("Wave", 1000)->effect->channelUpdates.size(), 1u);
    }
    EXPECT_EQ(again->effect->toString(), before);
    // Even whether a panel is open is kept in a record. Opening it in the editor must not reach
    // the frame on the timeline.
    EXPECT_FALSE(again->effect->channelUpdates[0].animation->isExpanded);
    EXPECT_EQ(db.pending().size(), pending);
}

// The editor has a DMX layer of its own that takes the place of the stage output while the page is
// shown. The test reads the node's slots, with the dimmer in slot 1 and red in slot 2.
TEST_F(SceneEditors, TheAnimationPreviewDrivesTheNodeAndClosingGivesTheStageBack) {
    row = db.addRow(0, "Front");
    load();
    // What the stage shows before the editor opens.
    auto manual = container->read(dmxOutputServiceProvider);
    manual->setDMXOnFixture(1, 33, *shownRow()->fixture);
    manual->flush();
    // Output is sent by timers on the virtual clock but travels through a real socket. The
    // condition therefore moves the clock itself while waitFor gives the packets time to arrive.
    ASSERT_TRUE(kltest::waitFor([&] {
        vc->advance(25ms);
        return slot(1, 1) == 33;
    }));

    auto page = animationEditor(nullptr);
    page->pageShown();
    // The editor layer is the only source now: the dimmer goes dark, then follows the slider.
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->advance(25ms);
        return slot(1, 1) == 0;
    })) << slot(1, 1);
    page->sliderMoved("Red", 77);
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->advance(25ms);
        return slot(1, 2) == 77;
    })) << slot(1, 2);

    // A linear rise 0 -> 200 over 1 s, hold time 2 s: a closed panel loops in the background.
    page->setHoldTime(2000);
    // The panel is opened to set the curve and closed again before the test starts, since the
    // closed state is the one being tested here.
    page->toggleExpanded("Dimmer");
    page->selectCurve("Dimmer", "Linear");
    page->setMax("Dimmer", 200);
    page->toggleExpanded("Dimmer");
    page->toggleTest();
    EXPECT_TRUE(page->testRunning());
    // The clock moves by 512 ms, so the rise stands at about 102 of 200. The bounds are wide
    // because the node receives the value a little later, in steps.
    run(500ms);
    const int mid = slot(1, 1);
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 140);
    // About 816 ms into the rise the value is near 163, still before the loop starts over.
    run(300ms);
    EXPECT_GT(slot(1, 1), mid);
    // The hold time ends the test by itself; the channel keeps its last value.
    run(1400ms);
    // In all 2224 ms have passed since the start, more than the hold time of 2000.
    EXPECT_FALSE(page->testRunning());
    const int last = slot(1, 1);
    run(300ms);
    EXPECT_EQ(slot(1, 1), last);

    // Pressing the button while running stops at once.
    page->toggleTest();
    EXPECT_TRUE(page->testRunning());
    page->toggleTest();
    EXPECT_FALSE(page->testRunning());

    // Closing removes the editor layer, and the 33 set on the stage before comes through again.
    // Red was set in the editor only, so it falls back to 0.
    page->close();
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->advance(25ms);
        return slot(1, 1) == 33 && slot(1, 2) == 0;
    })) << slot(1, 1)
        << " " << slot(1, 2);
    EXPECT_FALSE(container->read(editorDmxSessionProvider)->active());
}

// ---- the fade editor ----

TEST_F(SceneEditors, AFadeTakesItsEndsFromItsNeighbours) {
    // Dimmer values of 40 and 200 make it visible in the texts which neighbour an end was taken
    // from.
    row = db.addRow(0, "Front");
    frames.push_back(db.addFrame(row, 0, "A", 1000, db.addEffect("A", 40)));
    frames.push_back(db.addFrame(row, 1, "B", 1000, db.addEffect("B", 200)));
    load();
    const RowPtr r = shownRow();

    // For an insertion the neighbours are the frames at position - 1 and at position. For a
    // replacement the frame at the position drops out, so the second neighbour is the one at
    // position + 1. Beyond either end stands "Empty Frame".
    struct Case {
        int position;
        bool replaces;
        QString from, to;
    } cases[] = {
        {0, false, "Empty Frame", "A"}, // at the start: inserted before A
        {1, false, "A", "B"},           // between A and B
        {1, true, "A", "Empty Frame"},  // replacing the frame at 1: nothing after it
        {2, false, "B", "Empty Frame"}, // at the end
        {0, true, "Empty Frame", "B"},  // replacing A
    };
    for (const auto& c : cases) {
        FadeTimelineFormState page(r, config(), c.position, nullptr, c.replaces);
        EXPECT_EQ(page.fromTile().value("name").toString(), c.from) << c.position;
        EXPECT_EQ(page.toTile().value("name").toString(), c.to) << c.position;
    }

    FadeTimelineFormState page(r, config(), 1, nullptr, false);
    EXPECT_EQ(page.fromTile().value("label").toString(), "(Previous Frame)");
    EXPECT_EQ(page.toTile().value("label").toString(), "(Next Frame)");
    ASSERT_EQ(page.channels().size(), 1);
    EXPECT_EQ(page.channels()[0].toMap().value("title").toString(), "Dimmer");
    EXPECT_EQ(page.channels()[0].toMap().value("subtitle").toString(),
              QString("Fade DMX value 40 \u2192 200"));
    // Ends taken from the neighbours do not count as an edit. Only a choice by the user does.
    EXPECT_FALSE(page.edited());

    // A custom end with a colour channel: a row of its own with start 0.
    auto custom = TimelineFrameData::generateEmptyCustomFrame(1000, 0);
    custom->effect->channelUpdates = {{"Dimmer", 9}, {"color", 120}};
    // The first argument picks the end: false is the look the fade goes to, true the one it comes
    // from.
    page.setEnd(false, custom);
    EXPECT_TRUE(page.edited());
    EXPECT_EQ(page.toTile().value("label").toString(), "(Custom Values)");
    ASSERT_EQ(page.channels().size(), 2);
    EXPECT_EQ(page.channels()[1].toMap().value("title").toString(), "Color - Hue");

    // All on; one off selects the others; on again is "all".
    page.toggleChannel("color");
    // While everything is on, the selection is the single word "all". Switching one channel off
    // turns it into a list of those that remain, and a full list becomes "all" again.
    EXPECT_EQ(page.selection(), QStringList{"Dimmer"});
    page.toggleChannel("color");
    EXPECT_EQ(page.selection(), QStringList{"all"});

    const FramePtr saved = page.createTimelineItem("Fade", 2000);
    EXPECT_EQ(saved->effect->type, "fade");
    EXPECT_EQ(saved->effect->fadeFrom, nullptr); // follows the scene before it
    // The custom end has no frame on the timeline to follow, so it has to be stored inside the
    // fade.
    ASSERT_NE(saved->effect->fadeTo, nullptr);
    EXPECT_EQ(saved->effect->fadeTo->channelUpdates.size(), 2u);
    // The channel records of a fade hold the selection and not values. One record named "all"
    // covers both channels.
    ASSERT_EQ(saved->effect->channelUpdates.size(), 1u);
    EXPECT_EQ(saved->effect->channelUpdates[0].channelName, "all");

    saved->layoutIndex = 1;
    editor->addFrame(saved, 1, row);
    drain();
    // Inserting at 1 moves B to 2 in the store as well.
    EXPECT_EQ(db.storedFrames(row), (std::vector<std::string>{"A:0", "Fade:1", "B:2"}));

    // An empty custom end is stored as none.
    page.setEnd(true, TimelineFrameData::generateEmptyCustomFrame(1000, 0));
    EXPECT_EQ(page.createTimelineItem("F", 1000)->effect->fadeFrom, nullptr);
}

// A sequence or a fade has no single look, so the one on the side facing the new fade counts: the
// last child of a sequence before it, the first of a sequence after it, or the start look of a
// following fade.
TEST_F(SceneEditors, AFadeBesideASequenceOrAFadeTakesTheirFacingLooks) {
    row = db.addRow(0, "Front");
    load();
    auto seq = child(0, "Seq", 2000, 0);
    seq->effect->type = "sequence";
    seq->effect->sequenceList = std::vector<EffectPtr>{
        Effect::make(0, "first", "sliders", ChannelUpdates{{"Dimmer", 1}}, 1000),
        Effect::make(0, "last", "sliders", ChannelUpdates{{"Dimmer", 2}}, 1000)};
    auto fade = child(0, "F", 1000, 1);
    fade->effect->type = "fade";
    // The start look is named "from", so the check on the tile can tell it from the name of the
    // fade that holds it.
    fade->effect->fadeFrom = Effect::make(0, "from", "sliders", ChannelUpdates{{"Dimmer", 3}}, 1);
    // This row exists only in memory. It borrows the fixture of the stored row, which gives the
    // form its channels.
    auto r = std::make_shared<TimelineRowData>(row, nullptr, shownRow()->fixture,
                                               std::vector<FramePtr>{seq, fade}, "Front", 0);
    // After the sequence: its last child, stored with the fade; before the next fade: its
    // start look.
    FadeTimelineFormState page(r, config(), 1, nullptr, false);
    EXPECT_EQ(page.fromTile().value("name").toString(), "last");
    EXPECT_EQ(page.toTile().value("name").toString(), "from");
    const FramePtr saved = page.createTimelineItem("X", 1000);
    ASSERT_NE(saved->effect->fadeFrom, nullptr);
    EXPECT_EQ(saved->effect->fadeFrom->name, "last");
    // Before the sequence: its first child.
    FadeTimelineFormState before(r, config(), 0, nullptr, false);
    EXPECT_EQ(before.toTile().value("name").toString(), "first");
}

// ---- the pages, drawn at 1280 x 720 and driven with the mouse ----

class SceneEditorPages : public SceneEditors {
protected:
    // Two levels are needed: an empty outer value means the page has not closed, an empty inner
    // one that it closed without a frame.
    std::optional<std::optional<TimelineFrameData>> answer; // set once the page closed
    // Questions are collected and not shown. A test answers one by calling its callback.
    std::vector<FormQuestion> questions;
    std::vector<QString> toasts;
    // The parent of all requests made here. Being a member, it deletes them together with the
    // fixture.
    QObject requests;

    // Pages made here directly do not adopt their request as the route's session does: the
    // fixture holds them.
    FrameEditorRequest* request(FramePtr frame, int insertIndex = 0) {
        // The parent takes ownership, so tests may pass the pointer on without deleting it.
        auto* r = new FrameEditorRequest(&requests);
        r->showId = db.showId;
        r->row = shownRow();
        r->settings = config();
        r->frame = std::move(frame);
        r->insertIndex = insertIndex;
        return r;
    }
    // The functions capture the fixture, so a page that uses them must not outlive the test.
    // Toasts, the answer and questions are recorded in the members above, where the checks can
    // read them.
    SceneEditorPageServices services() {
        SceneEditorPageServices s;
        s.frame.toast = [this](const QString& t) { toasts.push_back(t); };
        s.frame.close = [this](std::optional<TimelineFrameData> f) { answer = std::move(f); };
        s.frame.ask = [this](FormQuestion q) { questions.push_back(std::move(q)); };
        s.timeline.makePlaybackService = [this] {
            return std::make_shared<TimelinePlaybackService>(engine->controller(), true);
        };
        return s;
    }
    static void grab(kltest::PageView& view, const QString& file) {
        kltest::grabPage(view.window, file);
    }
    static QQuickItem* find(QQuickItem* root, const QString& name) {
        return kltest::findItem(root, name);
    }
    // Mapped to scene coordinates, which are what a mouse event sent to the window expects.
    static QPoint centre(QQuickItem* i) {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
    // An item that was not found fails the test here and no click is sent. Only this function ends
    // then, so the caller goes on.
    void click(kltest::PageView& view, QQuickItem* i) {
        ASSERT_NE(i, nullptr);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(i));
        QCoreApplication::processEvents();
    }
};

// Runs the QML page over a page state made here. The mouse opens the panel and starts the test,
// while the curve is chosen through the form directly.
TEST_F(SceneEditorPages, TheAnimationPageIsTappedIntoAnAnimationAndSaved) {
    row = db.addRow(0, "Front");
    load();
    AnimationEditorPage page(*container, request(nullptr), services());
    kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/AnimationTimelineForm.qml",
                          QVariantMap{{"pageState", QVariant::fromValue(&page)}});
    ASSERT_NE(view.page, nullptr);
    // The condition is never true, so this just lets the event loop run for 100 ms of real time,
    // until the page is laid out and shown.
    kltest::waitFor([] { return false; }, 100);
    // Shown: the preview session holds the output.
    EXPECT_TRUE(container->read(editorDmxSessionProvider)->active());

    auto* dimmer = find(view.page, "channel-Dimmer");
    ASSERT_NE(dimmer, nullptr);
    // The header is searched below the dimmer's own item, so the header of another channel cannot
    // be taken by mistake.
    click(view, find(dimmer, "channelHeader"));
    EXPECT_TRUE(page.form()->records()[0].isExpanded);
    page.form()->selectCurve("Dimmer", "Linear");
    grab(view, "kelvora_animation_editor.png");
    click(view, find(view.page, "testButton"));
    EXPECT_TRUE(page.form()->testRunning());
    // The preview runs on the virtual clock, so without this it would still stand at the start of
    // the curve.
    run(200ms);
    EXPECT_GT(slot(1, 1), 0);
    grab(view, "kelvora_animation_editor_testing.png");

    page.formState()->saveFrame();
    // Checks both levels: the page has closed, and it has closed with a frame.
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->effect->type, "animation");
    editor->addFrame(std::make_shared<TimelineFrameData>(**answer), 0, row);
    drain();
    EXPECT_EQ(db.storedFrames(row).size(), 1u);
}

// The edit is visible on the node before the page is left, so the return to 0 afterwards shows
// that the layer has gone and not that nothing was ever sent.
TEST_F(SceneEditorPages, LeavingTheAnimationPageWithNopeDropsTheEditAndTheLayer) {
    row = db.addRow(0, "Front");
    load();
    {
        AnimationEditorPage page(*container, request(nullptr), services());
        page.form()->pageShown();
        page.form()->sliderMoved("Dimmer", 120);
        EXPECT_TRUE(kltest::waitFor([&] {
            vc->advance(25ms);
            return slot(1, 1) == 120;
        }));
        page.formState()->back();
        // Leaving after an edit has to ask first. This is an assertion because the next lines use
        // the first question.
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, "Save?");
        questions[0].onNo();
        // The answer is there but empty: the page has closed and returns no frame.
        ASSERT_TRUE(answer);
        EXPECT_FALSE(*answer);
    }
    // The page state has been destroyed by the end of the block, and the preview session ended
    // with it.
    EXPECT_FALSE(container->read(editorDmxSessionProvider)->active());
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->advance(25ms);
        return slot(1, 1) == 0;
    }));
    EXPECT_TRUE(db.storedFrames(row).empty());
    EXPECT_FALSE(has(outbox(), "timeline_frame:create"));
}

// The insert index 1 places the fade between A and B, so both tiles start with a real neighbour.
TEST_F(SceneEditorPages, TheFadePageChoosesAnEndFromItsTile) {
    row = db.addRow(0, "Front");
    frames.push_back(db.addFrame(row, 0, "A", 1000, db.addEffect("A", 40)));
    frames.push_back(db.addFrame(row, 1, "B", 1000, db.addEffect("B", 200)));
    load();
    FadeEditorPage page(request(nullptr, 1), services());
    kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/FadeTimelineForm.qml",
                          QVariantMap{{"pageState", QVariant::fromValue(&page)}});
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 100);
    grab(view, "kelvora_fade_editor.png");
    // The channel's switch, tapped: off ("all" minus the only channel).
    click(view, find(view.page, "fadeChannel-Dimmer"));
    EXPECT_TRUE(page.form()->selection().isEmpty());
    click(view, find(view.page, "fadeFromTile"));
    // Real time for the drawer to open, since its options can be clicked only once they are in
    // place.
    kltest::waitFor([] { return false; }, 400);
    grab(view, "kelvora_fade_editor_options.png");
    QQuickItem* root = view.window.contentItem();
    while (root->parentItem())
        root = root->parentItem(); // the drawer sits in the window's overlay
    click(view, find(root, "neighbourOption"));
    // Choosing an end counts as an edit, even when it is the neighbour that was used already.
    EXPECT_TRUE(page.form()->edited());
    page.formState()->saveFrame();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->effect->type, "fade");
}

TEST_F(SceneEditorPages, TheSequencePageShowsItsChildrenOnTheTimeline) {
    row = db.addRow(0, "Front");
    frames.push_back(db.addFrame(row, 0, "A", 1000, db.addEffect("A", 40)));
    load();
    // This frame is never stored. It joins the look of the stored frame A with a second child made
    // here, each 1000 long, which gives the 2000 of the whole.
    auto seqFrame = std::make_shared<TimelineFrameData>(
        0, "Seq",
        Effect::make(0, "Seq", "sequence", ChannelUpdates{}, 2000, std::nullopt,
                     std::vector<EffectPtr>{
                         shownFrame(frames[0])->buildSequenceEffect(),
                         Effect::make(0, "B", "sliders", ChannelUpdates{{"Dimmer", 90}}, 1000, 1)}),
        false, 1, 2000);
    seqFrame->rowId = row;
    SequenceEditorPage page(*container, request(seqFrame), services());
    kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/SequenceTimelineForm.qml",
                          QVariantMap{{"pageState", QVariant::fromValue(&page)}});
    ASSERT_NE(view.page, nullptr);
    // The rows appear some time after the page is shown, and the first one is read below, so the
    // test waits for it and stops if it does not come.
    ASSERT_TRUE(kltest::waitFor([&] { return page.timeline()->rows().size() == 1; }));
    kltest::waitFor([] { return false; }, 200);
    EXPECT_EQ(page.timeline()->rows()[0].toMap().value("frames").toList().size(), 2);
    grab(view, "kelvora_sequence_editor.png");
    // Milliseconds in the frame, seconds with one decimal in the field: 2000 reads "2.0".
    EXPECT_EQ(page.formState()->holdText(), "2.0");
    page.formState()->saveFrame();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->effect->sequenceList->size(), 2u);
}

// A fixed value is dragged on the channel's DMX slider with the mouse: every move of the drag
// reaches the value and the wire, not only the press (the panel must not be rebuilt under it).
TEST_F(SceneEditorPages, AFixedValueFollowsTheWholeDragOfItsSlider) {
    row = db.addRow(0, "Front");
    load();
    AnimationEditorPage page(*container, request(nullptr), services());
    kltest::PageView view("qrc:/Pages/Show/Building_Block_Forms/AnimationTimelineForm.qml",
                          QVariantMap{{"pageState", QVariant::fromValue(&page)}});
    ASSERT_NE(view.page, nullptr);
    kltest::waitFor([] { return false; }, 100);
    // The slider lies in the channel's panel, so the panel is opened before the track is searched
    // for.
    click(view, find(find(view.page, "channel-Dimmer"), "channelHeader"));
    kltest::waitFor([] { return false; }, 100);
    QQuickItem* track = find(view.page, "dmxSliderTrack");
    ASSERT_NE(track, nullptr);
    // One pixel above the lower edge, as a point at the full height would already lie outside the
    // track. The bottom is the low end of the slider and the top is 255.
    const QPoint bottom =
        track->mapToScene(QPointF(track->width() / 2, track->height() - 1)).toPoint();
    const QPoint top = track->mapToScene(QPointF(track->width() / 2, 0)).toPoint();
    QTest::mousePress(&view.window, Qt::LeftButton, {}, bottom);
    std::vector<int> seen;
    for (int i = 1; i <= 10; ++i) {
        // Each point is computed from the whole distance and not from the previous point, so
        // rounding does not add up and the tenth move lands exactly on the top.
        QTest::mouseMove(&view.window, bottom + (top - bottom) * i / 10);
        QCoreApplication::processEvents();
        // A channel without a value is noted as -1 and does not throw, so the comparison below can
        // name the move that went wrong.
        seen.push_back(page.form()->fixedValue("Dimmer").value_or(-1));
    }
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, top);
    // Every move must raise the value. Looking at the end alone would also accept a slider that
    // ignored everything in between.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]) << "move " << i;
    EXPECT_EQ(page.form()->fixedValue("Dimmer"), 255);
    EXPECT_TRUE(kltest::waitFor([&] {
        vc->advance(25ms);
        return slot(1, 1) == 255;
    }));
    QQuickItem* text = find(view.page, "dmxSliderText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->property("text").toString(), "255");
    grab(view, "kelvora_animation_editor_fixed_value.png");
}

// The route files open their editors over the container the sessions read, on a request the
// page adopts; a page closed unanswered answers nothing.
TEST_F(SceneEditorPages, TheRoutesOpenTheirEditorsOnTheirRequest) {
    row = db.addRow(0, "Front");
    load();
    // Each route file with the object name of the editor it must bring up.
    const std::pair<const char*, const char*> routes[] = {
        {"AnimationFrameRoute.qml", "animationTimelineForm"},
        {"FadeFrameRoute.qml", "fadeTimelineForm"},
        {"SequenceFrameRoute.qml", "sequenceTimelineForm"},
    };
    for (const auto& [file, pageName] : routes) {
        int answers = 0;
        // Starts as true, so only a call with an empty answer can turn it to false. A callback
        // that never runs is caught by the counter.
        bool saved = true;
        {
            // The callback refers to the two variables declared outside this block. They have to
            // outlive the view, because the answer comes while the view is being destroyed.
            FrameEditorRequest* r = request(nullptr);
            r->onResult = [&](std::optional<TimelineFrameData> f) {
                ++answers;
                saved = f.has_value();
            };
            kltest::PageView view(QStringLiteral("qrc:/Pages/Show/Building_Block_Forms/") + file,
                                  QVariantMap{{"request", QVariant::fromValue<QObject*>(r)}},
                                  container.get());
            ASSERT_NE(view.page, nullptr) << file;
            // The editor appears below the route only after some time, so it is searched for
            // repeatedly by its name.
            EXPECT_TRUE(kltest::waitFor([&] { return find(view.page, pageName) != nullptr; }))
                << file;
            // Opening a page is no answer yet.
            EXPECT_EQ(answers, 0);
        }
        // Destroying the view at the end of the block closes the page, and this must answer
        // exactly once.
        EXPECT_EQ(answers, 1) << file;
        EXPECT_FALSE(saved) << file;
    }
    // The animation page's preview went with it.
    EXPECT_FALSE(container->read(editorDmxSessionProvider)->active());
}

} // namespace
