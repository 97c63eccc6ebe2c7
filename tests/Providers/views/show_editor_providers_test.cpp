// The show editors, working copies and action holders in the state container, over a real
// SQLite file: watches of one member share a holder, the last watch drops it from the
// container, and a dropped editor stays alive until what it queued is stored (or rolled back).
#include "Providers/actions/show_action_providers.h"
#include "Providers/auth_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/views/show_editor_providers.h"

#include "Controllers/Helpers/app_shutdown_hooks.h"
#include "Controllers/Helpers/show_editing_support.h"

#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;

namespace {

struct ShowProviders : ::testing::Test {
    ShowDb db;
    std::shared_ptr<CurrentUserIdNotifier> user = std::make_shared<CurrentUserIdNotifier>();
    ProviderContainer container; // after the store: it goes first
    int rowA = 0, rowB = 0;

    void SetUp() override {
        container.overrideValue(sqlCacheProvider,
                                std::shared_ptr<SqlCache>(db.cache.get(), [](SqlCache*) {}));
        user->setUserId("user-1");
        container.overrideValue(currentUserIdProvider, user);
        rowA = db.addRow(0, "A row");
        rowB = db.addRow(1, "B row");
        frameA = db.addFrame(rowA, 0, "A");
        db.addFrame(rowA, 1, "B");
    }
    int frameA = 0;
    Watch<TimelineEditorNotifier> loadedEditor() {
        auto e = container.watch(timelineEditorProvider(db.showId));
        EXPECT_TRUE(waitFor([&] { return !e->loading(); }));
        EXPECT_TRUE(e->hasShow());
        return e;
    }
    static RowPtr row(const TimelineEditorNotifier& e, int rowId) {
        for (const auto& r : e.show()->timelineRows)
            if (r->id == rowId) return r;
        return nullptr;
    }
    static FramePtr newFrame(const QString& name) {
        auto effect = Effect::make(0, name, "sliders", ChannelUpdates{{"Dimmer", 9}}, 500);
        return std::make_shared<TimelineFrameData>(0, name, effect, false, 0, 500);
    }
};

} // namespace

TEST_F(ShowProviders, WatchesOfOneMemberShareOneHolderUntilTheLastGoes) {
    auto a = loadedEditor();
    auto b = container.watch(timelineEditorProvider(db.showId));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), container.watch(timelineEditorProvider(db.showId + 1)).get());
    EXPECT_EQ(memberName(timelineEditorProvider, db.showId),
              "timelineEditorProvider(" + std::to_string(db.showId) + ")");

    auto q1 = container.watch(showQueueEditorProvider(3));
    auto q2 = container.watch(showQueueEditorProvider(3));
    EXPECT_EQ(q1.get(), q2.get());
    q1.reset();
    q2.reset();
    EXPECT_FALSE(container.contains(showQueueEditorProvider(3)));

    QPointer<TimelineEditorNotifier> held(a.get());
    b.reset();
    EXPECT_TRUE(container.contains(timelineEditorProvider(db.showId)));
    a.reset();
    EXPECT_FALSE(container.contains(timelineEditorProvider(db.showId)));
    EXPECT_TRUE(waitFor([&] { return held.isNull(); })); // nothing queued: it goes at once
}

TEST_F(ShowProviders, ADroppedEditorGoesOnlyAfterItsPendingStepIsStored) {
    auto editor = loadedEditor();
    QFuture<void> step = editor->addFrame(newFrame("N"), 0, rowB);
    QPointer<TimelineEditorNotifier> held(editor.get());
    bool storedBeforeDestroyed = false;
    QObject::connect(editor.get(), &QObject::destroyed,
                     [&] { storedBeforeDestroyed = step.isFinished() && !step.isCanceled(); });
    editor.reset(); // the page closes while the step runs on the database worker

    EXPECT_FALSE(container.contains(timelineEditorProvider(db.showId)));
    ASSERT_FALSE(held.isNull());
    EXPECT_EQ(container.read(editorDrainsProvider)->draining(), 1);

    // Opened again at once: a new holder, which loads only after the old one has drained.
    auto again = container.watch(timelineEditorProvider(db.showId));
    EXPECT_NE(again.get(), held.data());
    EXPECT_TRUE(again->loading());
    ASSERT_TRUE(waitFor([&] { return held.isNull() && !again->loading(); }));
    EXPECT_TRUE(storedBeforeDestroyed);
    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"N:0"}));
    const auto frames = row(*again, rowB)->frames;
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0]->name, "N");
    EXPECT_NE(frames[0]->id, 0);
}

TEST_F(ShowProviders, AFailedStepOfADroppedEditorIsStillRolledBackAndReported) {
    auto editor = loadedEditor();
    QSignalSpy failed(editor.get(), &TimelineEditorNotifier::persistFailed);
    const int effectsBefore = db.storedCount("drift_effects");
    auto b = row(*editor, rowA)->frames[1]->copy();
    b->effect = b->effect->deepCopy();
    b->effect->fadeFrom = Effect::make(0, "fade end", "sliders", ChannelUpdates{}, 0);
    b->rowId = 4242; // no such row: refused after the effect writes
    QFuture<void> bad = editor->updateFrame(b);
    QPointer<TimelineEditorNotifier> held(editor.get());
    editor.reset();

    ASSERT_TRUE(waitFor([&] { return held.isNull(); }));
    EXPECT_THROW(bad.waitForFinished(), std::exception);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(db.storedCount("drift_effects"), effectsBefore); // the fade end was rolled back
    EXPECT_EQ(db.storedFrames(rowA), (std::vector<std::string>{"A:0", "B:1"}));

    auto fresh = loadedEditor(); // the store's state, not the failed edit
    EXPECT_EQ(row(*fresh, rowA)->frames[1]->rowId, rowA);
}

TEST_F(ShowProviders, ActionHoldersAreKeptAndWriteForWhoeverIsSignedInNow) {
    auto actions = container.read(showActionsProvider);
    container.release(showActionsProvider);
    EXPECT_EQ(container.read(showActionsProvider), actions);

    user->setUserId("user-2"); // signed in again after the holder was built
    const auto stored =
        await(actions->upsertShow(ShowSnapshot{.name = "Later", .patchLocalId = db.patchId}));
    const auto show = await(db.cache->showRepo->getById(stored.localId));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->createdById, QString("user-2"));

    // Frames changed under an open editor (a preset store): the editor loads its show again.
    auto editor = loadedEditor();
    auto frame = await(db.cache->timelineFrameRepo->getById(row(*editor, rowA)->frames[0]->id));
    ASSERT_TRUE(frame);
    frame->name = "A renamed";
    await(db.cache->timelineFrameRepo->upsert(*frame, WriteSource::server));
    emit container.read(effectPresetActionsProvider)->timelineFramesChanged();
    EXPECT_TRUE(waitFor([&] { return row(*editor, rowA)->frames[0]->name == "A renamed"; }));
}

TEST_F(ShowProviders, WorkingCopiesStartFromTheStoreAndGoWithTheirLastWatch) {
    auto blank = container.watch(showFormProvider(std::nullopt));
    ASSERT_TRUE(blank->hasShow());
    EXPECT_EQ(blank->show()->id, 0);

    auto form = container.watch(showFormProvider(db.showId));
    ASSERT_TRUE(waitFor([&] { return form->hasShow(); }));
    EXPECT_EQ(form->name(), "Show");
    form->updateName("Draft");
    EXPECT_EQ(container.watch(showFormProvider(db.showId))->name(), "Draft"); // shared
    form.reset();
    EXPECT_FALSE(container.contains(showFormProvider(db.showId)));
    auto reopened = container.watch(showFormProvider(db.showId));
    ASSERT_TRUE(waitFor([&] { return reopened->hasShow(); }));
    EXPECT_EQ(reopened->name(), "Show"); // built again from the store

    // A recording's form opened before its record was read takes the record once it arrives.
    const int file = int(await(db.cache->playbackFileRepo->upsert(
        PlaybackFileSnapshot{.name = "Take 1", .filename = "take1.rec"}, WriteSource::server)));
    auto fileForm = container.watch(playbackFileFormProvider(file));
    ASSERT_TRUE(waitFor([&] { return fileForm->hasFile(); }));
    EXPECT_EQ(fileForm->title(), "Take 1");
    fileForm->updateTitle("Take 1 (good)");
    EXPECT_TRUE(waitFor([&] { return !container.contains(playbackFileProvider(file)); }))
        << "the form lets go of the record once it has its copy";
    EXPECT_EQ(fileForm->title(), "Take 1 (good)");
}

TEST_F(ShowProviders, TheExitWaitsUntilOpenAndDroppedEditorsHaveStoredTheirSteps) {
    const int second = int(db.show(db.patchId, "Second"));
    const int secondRow = int(await(db.cache->timelineRowRepo->upsert(
        TimelineRowSnapshot{.showLocalId = second, .fixtureLocalId = db.fixtureId, .name = "Row"},
        WriteSource::server)));
    auto open = loadedEditor();
    auto dropped = container.watch(timelineEditorProvider(second));
    ASSERT_TRUE(waitFor([&] { return !dropped->loading(); }));
    QFuture<void> a = open->addFrame(newFrame("Open"), 0, rowB);
    QFuture<void> b = dropped->addFrame(newFrame("Dropped"), 0, secondRow);
    dropped.reset();

    bool storedAtExit = false;
    QFuture<void> exit =
        AppShutdownHooks::runAll().then([&] { storedAtExit = a.isFinished() && b.isFinished(); });
    ASSERT_TRUE(waitFor([&] { return exit.isFinished(); }));
    EXPECT_TRUE(storedAtExit);
    EXPECT_EQ(db.storedFrames(rowB), (std::vector<std::string>{"Open:0"}));
    EXPECT_EQ(db.storedFrames(secondRow), (std::vector<std::string>{"Dropped:0"}));
}

// The stored show that the play-show page and the show form read follows its scenes, not only
// its own record: a scene's new length written to the store reaches the open show.
TEST_F(ShowProviders, TheStoredShowFollowsItsScenes) {
    auto stored = container.watch(showWithRelationsProvider(db.showId));
    ASSERT_TRUE(waitFor([&] { return !stored->loading() && stored->show(); }));
    const auto durationOfA = [&] {
        for (const auto& r : stored->show()->timelineRows)
            for (const auto& f : r->frames)
                if (f->name == "A") return f->duration;
        return -1;
    };
    EXPECT_EQ(durationOfA(), 1000);
    await(db.cache->timelineFrameRepo->updateDuration(frameA, 2500, WriteSource::user, "user-1"));
    EXPECT_TRUE(waitFor([&] { return durationOfA() == 2500; })) << durationOfA();
}

// An open show loads again for writes to what it is made of, and only to its own: a scene of
// another show, or a look only that show uses, leaves it alone.
TEST_F(ShowProviders, AnOpenShowLoadsOnlyForWritesToItsOwnContents) {
    const int otherShow = int(db.show(db.patchId, "Other"));
    const int otherRow = await(db.cache->timelineRowRepo->upsert(
        TimelineRowSnapshot{.showLocalId = otherShow, .fixtureLocalId = db.fixtureId},
        WriteSource::server));
    const int otherFrame = db.addFrame(otherRow, 0, "Elsewhere");
    auto stored = container.watch(showWithRelationsProvider(db.showId));
    auto other = container.watch(showWithRelationsProvider(otherShow));
    ASSERT_TRUE(waitFor([&] { return !stored->loading() && !other->loading(); }));
    const int loads = stored->loadCount();
    // The records' own first values are not writes: opening reads each show once.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(other->loadCount(), 1);
    const auto settled = [&](int otherLoads) {
        // The other show's reload has come, and a read queued behind both shows' queries.
        EXPECT_TRUE(waitFor([&] { return other->loadCount() > otherLoads && !other->loading(); }));
        await(db.store.reading([](SqlSession&) { return 0; }));
        QCoreApplication::processEvents();
    };

    int otherLoads = other->loadCount();
    await(
        db.cache->timelineFrameRepo->updateDuration(otherFrame, 4000, WriteSource::user, "user-1"));
    settled(otherLoads);
    otherLoads = other->loadCount();
    await(db.cache->effectRepo->upsert(
        EffectSnapshot{.name = "Loose", .type = "sliders", .duration = 100}, WriteSource::user,
        "user-1"));
    await(db.store.reading([](SqlSession&) { return 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored->loadCount(), loads) << "a write to another show reloaded this one";

    await(db.cache->timelineFrameRepo->updateDuration(frameA, 2500, WriteSource::user, "user-1"));
    EXPECT_TRUE(waitFor([&] { return stored->loadCount() == loads + 1 && !stored->loading(); }));
    EXPECT_EQ(other->loadCount(), otherLoads);
}
