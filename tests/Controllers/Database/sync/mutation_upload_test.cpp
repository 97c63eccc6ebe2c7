// The outbox upload run against the local cloud over loopback: every entity kind uploaded
// once, deferral of children, failures in the middle of a run, the repairs, dead letters.

#include "Controllers/Database/sync/sync_test_support.h"

#include "Controllers/Database/sync/client_uuid.h"
#include "Controllers/Database/sync/mutation_upload_service.h"
#include "Controllers/Helpers/clock.h"
#include "Models/Data/cloud/awaitable.h"

#include <QCoreApplication>
#include <QThread>
#include <thread>

using namespace kl;

namespace kltest {
namespace {

// One local row of every kind, written as the user would (each queues its outbox row).
struct EveryKind {
    std::int64_t brand, patch, profile, fixture, group, effect, child, fade, preset, panelPreset,
        file, show, row, frame, panel, panelItem, queue, queueItem;
};

EveryKind writeEveryKind(SqlCache& c, const QString& uid) {
    const auto u = WriteSource::user;
    EveryKind k{};
    k.brand = await(c.brandRepo->upsert(BrandSnapshot{.name = "Acme"}, u));
    k.patch = await(c.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, uid));
    k.fixture = await(c.fixtureRepo->upsert(FixtureSnapshot{.name = "Spot",
                                                            .brandId = k.brand,
                                                            .startingDmxAddress = 1,
                                                            .patchId = k.patch,
                                                            .universe = 0},
                                            u, uid));
    k.profile = await(c.fixtureProfileRepo->upsert(
        FixtureProfileSnapshot{.channelsJson = R"([{"type":"dimmer"}])",
                               .colorMode = "rgb",
                               .fixtureLocalId = k.fixture,
                               .name = "8ch"},
        u, uid));
    k.group = await(c.fixtureGroupRepo->upsert(
        FixtureGroupSnapshot{.name = "Front", .patchLocalId = k.patch}, u, uid));
    await(c.fixtureGroupRepo->setFixturesForGroup(k.group, {k.fixture}, u, uid));
    k.effect = await(c.effectRepo->upsert(
        EffectSnapshot{.name = "Chase", .type = "sequence", .duration = 2000}, u, uid));
    k.fade = await(c.effectRepo->upsert(
        EffectSnapshot{.name = "Fade", .type = "color", .duration = 500}, u, uid));
    k.child = await(c.effectRepo->upsert(EffectSnapshot{.name = "Step 1",
                                                        .type = "color",
                                                        .duration = 500,
                                                        .sequenceLocalId = k.effect,
                                                        .sequenceIndex = 0,
                                                        .fadeToLocalId = k.fade},
                                         u, uid));
    k.preset = await(c.effectPresetRepo->upsert(
        EffectPresetSnapshot{.effectLocalId = k.effect, .name = "Chase preset", .duration = 2000},
        u, uid));
    k.panelPreset = await(c.panelItemPresetRepo->upsert(
        PanelItemPresetSnapshot{.name = "Flash all", .itemType = "Flash"}, u));
    k.file = await(c.playbackFileRepo->upsert(
        PlaybackFileSnapshot{.name = "Rec", .frameCount = 10, .filename = "rec.klr"}, u, uid));
    k.show =
        await(c.showRepo->upsert(ShowSnapshot{.name = "Opening", .patchLocalId = k.patch}, u, uid));
    k.row = await(c.timelineRowRepo->upsert(
        TimelineRowSnapshot{.showLocalId = k.show, .fixtureGroupLocalId = k.group, .name = "Row"},
        u, uid));
    k.frame =
        await(c.timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = k.effect,
                                                                .timelineRowLocalId = k.row,
                                                                .name = "F1",
                                                                .duration = 1000,
                                                                .sourcePresetLocalId = k.preset},
                                          u, uid));
    k.panel = await(c.effectsPanelRepo->upsert(
        EffectsPanelSnapshot{.patchLocalId = k.patch, .name = "Queue", .type = "show-queue"}, u,
        uid));
    await(c.effectsPanelRepo->addShowsToPanel(
        {EffectsPanelShowSnapshot{.effectsPanelLocalId = k.panel, .showLocalId = k.show}}, u, uid));
    k.panelItem = await(
        c.effectsPanelItemRepo->upsert(EffectsPanelItemSnapshot{.effectsPanelLocalId = k.panel,
                                                                .effectLocalId = k.effect,
                                                                .fixtureLocalId = k.fixture,
                                                                .name = "Hit"},
                                       u, uid));
    k.queue = await(c.queuePlaybackPanelRepo->upsert(
        QueuePlaybackPanelSnapshot{.name = "Cues", .patchLocalId = k.patch}, u, uid));
    k.queueItem = await(c.queuePlaybackPanelItemRepo->upsert(
        QueuePlaybackPanelItemSnapshot{
            .panelLocalId = k.queue,
            .name = "Cue 1",
            .type = "fader",
            .effectsJson = QStringLiteral(R"([{"fixture_id":%1,"level":3}])").arg(k.fixture),
            .category = "Main",
            .showLocalId = k.show},
        u, uid));
    return k;
}

const char* kTables[] = {"brands",
                         "patches",
                         "fixtures",
                         "fixture_profiles",
                         "fixture_groups",
                         "fixture_group_fixtures",
                         "effects",
                         "effect_presets",
                         "panel_item_presets",
                         "playback_files",
                         "shows",
                         "timeline_rows",
                         "timeline_frames",
                         "effects_panels",
                         "effects_panel_shows",
                         "effects_panel_items",
                         "queue_playback_panels",
                         "queue_playback_panel_items"};

class MutationUpload : public SyncTest {};

// The run's chains await futures finished on the database worker, failed, or cancelled
// (a promise dropped unfinished): each wait resumes once, on the awaiting thread, with what
// the future ended with.
QFuture<int> awaitValue(QFuture<int> f, QThread** resumedOn) {
    int v = 0;
    try {
        v = co_await f;
    } catch (const std::runtime_error&) {
        v = -1;
    }
    *resumedOn = QThread::currentThread();
    co_return v;
}
QFuture<int> awaitDone(QFuture<void> f, int* resumes) {
    co_await f;
    ++*resumes;
    co_return 1;
}

TEST(FutureAwait, ResumesOnceOnItsThreadAfterAValueAFailureOrACancel) {
    const auto settle = [](const auto& f) {
        for (int i = 0; i < 100 && !f.isFinished(); ++i)
            QCoreApplication::processEvents();
    };
    for (const bool fail : {false, true}) {
        QPromise<int> p;
        p.start();
        QThread* resumedOn = nullptr;
        QFuture<int> outer = awaitValue(p.future(), &resumedOn);
        EXPECT_FALSE(outer.isFinished());
        std::thread worker([&p, fail] {
            if (fail)
                p.setException(std::make_exception_ptr(std::runtime_error("gone")));
            else
                p.addResult(7);
            p.finish();
        });
        worker.join();
        settle(outer);
        ASSERT_TRUE(outer.isFinished());
        EXPECT_EQ(outer.result(), fail ? -1 : 7);
        EXPECT_EQ(resumedOn, QThread::currentThread());
    }
    {
        // A value-bearing future cancelled with no value fails the wait (it has none to give).
        QThread* resumedOn = nullptr;
        QFuture<int> outer;
        {
            QPromise<int> p;
            p.start();
            outer = awaitValue(p.future(), &resumedOn);
        }
        settle(outer);
        ASSERT_TRUE(outer.isFinished());
        EXPECT_EQ(outer.result(), -1);
        EXPECT_EQ(resumedOn, QThread::currentThread());
    }
    int resumes = 0;
    QFuture<int> outer;
    {
        QPromise<void> p;
        p.start();
        outer = awaitDone(p.future(), &resumes);
    } // dropped unfinished: its future is cancelled
    settle(outer);
    ASSERT_TRUE(outer.isFinished());
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(resumes, 1);
}

TEST_F(MutationUpload, EveryKindReachesTheServerOnceWithItsRelations) {
    std::map<std::string, int> before; // the System library's rows
    for (const char* t : kTables)
        before[t] = serverCount(t);
    const EveryKind k = writeEveryKind(db->c(), user.uid);
    auto uploader = makeUploader();
    std::vector<int> processed;
    QObject::connect(uploader.get(), &MutationUploadNotifier::stateChanged,
                     [&] { processed.push_back(uploader->state().processedMutations); });
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.failed, 0) << r.errors.join("\n").toStdString();
    EXPECT_EQ(r.stillDeferred, 0);
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(r.uploaded, uploader->state().totalMutations);
    EXPECT_TRUE(db->pending().empty());
    EXPECT_FALSE(uploader->state().isRunning);
    EXPECT_EQ(processed.back(), uploader->state().totalMutations); // published as it went

    for (const char* t : kTables)
        EXPECT_EQ(serverCount(t) - before[t], QLatin1String(t) == "effects" ? 3 : 1) << t;

    // Relations arrive as server ids.
    const auto sid = [&](auto& repo, std::int64_t id) { return *await(repo->getServerId(id)); };
    auto& c = db->c();
    const QJsonObject fixture = serverRows(QStringLiteral("SELECT * FROM fixtures WHERE id = %1")
                                               .arg(sid(c.fixtureRepo, k.fixture)))
                                    .at(0)
                                    .toObject();
    EXPECT_EQ(fixture.value("patch_id").toInt(), sid(c.patchRepo, k.patch));
    EXPECT_EQ(fixture.value("brand_id").toInt(), sid(c.brandRepo, k.brand));
    const QJsonObject child =
        serverRows(
            QStringLiteral("SELECT * FROM effects WHERE id = %1").arg(sid(c.effectRepo, k.child)))
            .at(0)
            .toObject();
    EXPECT_EQ(child.value("sequence_parent_id").toInt(), sid(c.effectRepo, k.effect));
    EXPECT_EQ(child.value("fade_to_id").toInt(), sid(c.effectRepo, k.fade));
    const QJsonObject item =
        serverRows("SELECT * FROM queue_playback_panel_items").at(0).toObject();
    EXPECT_EQ(item.value("show_id").toInt(), sid(c.showRepo, k.show));
    // The server keeps a JSON column as JSON: the document text arrives as a JSON string.
    const QString effects =
        QJsonDocument::fromJson("[" + item.value("effects").toString().toUtf8() + "]")
            .array()
            .at(0)
            .toString();
    EXPECT_TRUE(
        effects.contains(QStringLiteral("\"fixture_id\":%1").arg(sid(c.fixtureRepo, k.fixture))))
        << effects.toStdString();
    const QJsonObject frame = serverRows("SELECT * FROM timeline_frames").at(0).toObject();
    EXPECT_EQ(frame.value("source_preset_id").toInt(), sid(c.effectPresetRepo, k.preset));

    // A second run finds nothing to send and the server keeps one row of each.
    const MutationUploadResult again = upload(*uploader);
    EXPECT_EQ(again.uploaded, 0);
    EXPECT_EQ(serverCount("shows"), 1);
}

TEST_F(MutationUpload, AChildQueuedBeforeItsParentIsDeferredThenSent) {
    auto& c = db->c();
    const std::int64_t parent = db->effect("Parent");
    const std::int64_t child = db->effect("Child", parent, 0);
    // The child's create is older than its parent's, at the same priority.
    await(c.mutationRepo->add(MutationEntity(child, "effect", "create", 5)));
    await(c.mutationRepo->add(MutationEntity(parent, "effect", "create", 5)));
    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.uploaded, 2);
    EXPECT_EQ(r.deferred, 1);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(serverCount("effects"), 2);
    const auto childServer = *await(c.effectRepo->getServerId(child));
    EXPECT_EQ(serverRows(QStringLiteral("SELECT sequence_parent_id AS p FROM effects WHERE id = %1")
                             .arg(childServer))
                  .at(0)
                  .toObject()
                  .value("p")
                  .toInt(),
              *await(c.effectRepo->getServerId(parent)));
}

TEST_F(MutationUpload, AFailureInTheMiddleLosesAndDuplicatesNothing) {
    auto& c = db->c();
    for (int i = 0; i < 6; ++i)
        await(c.patchRepo->upsert(PatchSnapshot{.name = QStringLiteral("P%1").arg(i)},
                                  WriteSource::user, user.uid));
    // The third request answers 500, the fifth an answer that is not JSON (a proxy in front of
    // a server that is going away).
    ASSERT_TRUE(fault({{"path", "/v1/graphql"}, {"skip", 2}, {"status", 500}}));
    ASSERT_TRUE(
        fault({{"path", "/v1/graphql"}, {"skip", 1}, {"action", "malformed"}, {"status", 502}}));
    auto uploader = makeUploader();
    const MutationUploadResult first = upload(*uploader);
    EXPECT_EQ(first.uploaded, 4);
    EXPECT_EQ(first.failed, 2);
    EXPECT_EQ(first.errors.size(), 2);
    const auto left = db->pending();
    ASSERT_EQ(left.size(), 2u);
    for (const auto& m : left)
        EXPECT_EQ(m.syncAttempts, 1);

    const MutationUploadResult second = upload(*uploader);
    EXPECT_EQ(second.uploaded, 2);
    EXPECT_EQ(second.failed, 0);
    EXPECT_TRUE(db->pending().empty());
    EXPECT_EQ(serverCount("patches"), 6);
}

TEST_F(MutationUpload, ACreateSentTwiceWithItsClientUuidMakesOneRow) {
    auto& c = db->c();
    const std::int64_t patch = db->patch("Twice");
    MutationUploadService service(user.client, c, user.uid);
    const QString uuid = ClientUuid::generate();
    std::optional<std::int64_t> ids[2];
    for (auto& id : ids) {
        await(c.db().clearServerId("drift_patches", patch)); // the first answer was "lost"
        await(service.withClientUuid(uuid, [&]() -> QFuture<void> {
            return service.uploadPatch(patch, std::nullopt, "create")
                .then([&](std::optional<std::int64_t> v) { id = v; });
        }));
    }
    ASSERT_TRUE(ids[0].has_value());
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(serverCount("patches"), 1);
    EXPECT_FALSE(service.currentClientUuid().has_value());
}

TEST_F(MutationUpload, AUniquenessConflictOnCreateAttachesTheRowOfThatClientUuid) {
    auto& c = db->c();
    const std::int64_t patch = db->patch("Conflict");
    const auto row = await(c.mutationRepo->add(MutationEntity(patch, "patch", "create", 1)));
    const auto stored = *await(c.mutationRepo->getById(row));
    // The row exists on the server from an earlier send; this answer says only "conflict".
    const Json made = user.run(
        "mutation($o: patches_insert_input!) { insert_patches_one(object: $o) { id } }",
        Json{{"o", {{"name", "Conflict"}, {"client_uuid", stored.clientUuid->toStdString()}}}});
    const auto serverId = made["insert_patches_one"]["id"].get<std::int64_t>();
    ASSERT_TRUE(fault(
        {{"path", "/v1/graphql"},
         {"status", 200},
         {"body",
          R"({"errors":[{"message":"Uniqueness violation. duplicate key value violates unique constraint \"patches_client_uuid_key\""}]})"}}));
    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.uploaded, 1);
    EXPECT_EQ(await(c.patchRepo->getServerId(patch)), serverId);
    EXPECT_EQ(serverCount("patches"), 1);
}

// A refusal that names a foreign key as well is still a uniqueness violation: the recovery must
// not run, or it would make the parent again on the server under a new id.
TEST_F(MutationUpload, AnUpdateRefusedForAUniquenessViolationStaysPending) {
    const char* refusals[] = {
        R"({"errors":[{"message":"Uniqueness violation. duplicate key value violates unique constraint \"patches_name_key\""}]})",
        R"({"errors":[{"message":"Uniqueness violation. duplicate key value violates unique constraint \"patches_name_key\""},{"message":"Foreign key violation. insert or update on table \"patches\" violates foreign key constraint \"patches_created_by_id_fkey\""}]})",
    };
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        auto& c = db->c();
        const int before = serverCount("patches");
        const Json made =
            user.run("mutation { insert_patches_one(object: {name: \"Before\"}) { id } }");
        const auto serverId = made["insert_patches_one"]["id"].get<std::int64_t>();
        const std::int64_t patch = db->patch("After", serverId);
        MutationEntity update(patch, "patch", "update", 1);
        update.entityServerId = serverId;
        await(c.mutationRepo->add(update));
        // The server refuses the change: nothing was written, so the edit must not count as
        // sent.
        ASSERT_TRUE(fault({{"path", "/v1/graphql"}, {"status", 200}, {"body", refusal}}));
        auto uploader = makeUploader();
        const MutationUploadResult r = upload(*uploader);
        EXPECT_EQ(r.uploaded, 0);
        EXPECT_EQ(r.failed, 1);
        const auto left = db->pending();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].syncAttempts, 1);
        EXPECT_TRUE(left[0].lastSyncError->contains("Uniqueness violation"))
            << left[0].lastSyncError.value_or("").toStdString();
        EXPECT_EQ(serverCount("patches"), before + 1);
        EXPECT_EQ(await(c.patchRepo->getServerId(patch)), serverId);

        // The next run, with the server accepting it, sends the edit.
        const MutationUploadResult again = upload(*uploader);
        EXPECT_EQ(again.uploaded, 1) << again.errors.join("; ").toStdString();
        EXPECT_TRUE(db->pending().empty());
        EXPECT_EQ(serverRows(QStringLiteral("SELECT name FROM patches WHERE id = %1").arg(serverId))
                      .at(0)
                      .toObject()
                      .value("name")
                      .toString(),
                  "After");
    }
}

TEST_F(MutationUpload, RepairsUpdateInsteadOfDuplicateAndRecreateAfterRemoteDeletion) {
    auto& c = db->c();
    // An update of a row the server deleted: re-created with a new client UUID.
    const std::int64_t gone = db->patch("Gone", 987654);
    MutationEntity update(gone, "patch", "update", 1);
    update.entityServerId = 987654;
    await(c.mutationRepo->add(update));
    // A create whose row already carries a server id: sent as an update of that row.
    const Json made =
        user.run("mutation { insert_patches_one(object: {name: \"Old name\"}) { id } }");
    const auto existing = made["insert_patches_one"]["id"].get<std::int64_t>();
    const std::int64_t known = db->patch("New name", existing);
    await(c.mutationRepo->add(MutationEntity(known, "patch", "create", 1)));

    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.uploaded, 2) << r.errors.join("; ").toStdString();
    EXPECT_EQ(serverCount("patches"), 2);
    const auto recreated = await(c.patchRepo->getServerId(gone));
    ASSERT_TRUE(recreated.has_value());
    EXPECT_NE(*recreated, 987654);
    EXPECT_EQ(serverRows(QStringLiteral("SELECT name FROM patches WHERE id = %1").arg(existing))
                  .at(0)
                  .toObject()
                  .value("name")
                  .toString(),
              "New name");
}

TEST_F(MutationUpload, UnknownTypesFailAndDeadLettersAreLeftOut) {
    auto& c = db->c();
    await(c.mutationRepo->add(MutationEntity(1, "gizmo", "create", 50)));
    const std::int64_t p = db->patch("Dead");
    MutationEntity dead(p, "patch", "create", 1);
    dead.syncAttempts = 5;
    await(c.mutationRepo->add(dead));
    MutationEntity alive(db->patch("Alive"), "patch", "create", 1);
    alive.syncAttempts = 4;
    await(c.mutationRepo->add(alive));

    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.uploaded, 1);
    EXPECT_EQ(r.failed, 1); // the unknown type: never "uploaded" and deleted
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(uploader->state().deadLetterMutations.size(), 1u);
    EXPECT_EQ(uploader->state().entityProgress.count("patch"), 1u);
    EXPECT_EQ(uploader->state().progressOf("patch").total, 1);
    const auto left = db->pending();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(await(uploader->resetDeadLetters()), 1);
    EXPECT_TRUE(uploader->state().deadLetterMutations.empty());
    EXPECT_EQ(serverCount("patches"), 1);
}

TEST_F(MutationUpload, APassWithoutProgressRecordsOneAttemptEach) {
    auto& c = db->c();
    // A show whose patch never reaches the server (no outbox row for it).
    const std::int64_t show = db->show(db->patch("Local only"));
    await(c.mutationRepo->add(MutationEntity(show, "show", "create", 9)));
    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(r.errors.isEmpty());
    const auto left = db->pending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].syncAttempts, 1);
    EXPECT_EQ(left[0].lastSyncError, "No progress after 1 passes");
}

TEST_F(MutationUpload, AStaleParentIsRecreatedAndTheChildSentAfterIt) {
    auto& c = db->c();
    // The patch carries a server id the server no longer has.
    const std::int64_t patch = db->patch("Stale", 424242);
    const std::int64_t show = db->show(patch);
    await(c.mutationRepo->add(MutationEntity(show, "show", "create", 9)));
    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.failed, 0) << r.errors.join("; ").toStdString();
    EXPECT_EQ(r.uploaded, 2); // the re-queued patch, then the show
    const auto patchServer = await(c.patchRepo->getServerId(patch));
    ASSERT_TRUE(patchServer.has_value());
    EXPECT_NE(*patchServer, 424242);
    EXPECT_EQ(serverRows("SELECT patch_id AS p FROM shows").at(0).toObject().value("p").toInt(),
              *patchServer);
    EXPECT_TRUE(db->pending().empty());
}

TEST_F(MutationUpload, NoClientEndsTheRunWithItsErrorAndConcurrentCallsShareOneRun) {
    kl::MutationUploadNotifier::Services s;
    s.client = [] { return kl::readyFuture(std::shared_ptr<kl::GraphqlClient>()); };
    kl::SqlCache* cache = &db->c();
    s.cache = [cache] { return cache; };
    s.userId = [] { return std::optional<QString>(); };
    kl::MutationUploadNotifier none(s);
    const auto r = await(none.uploadAll());
    EXPECT_EQ(r.errors, QStringList{"GraphQL client unavailable"});
    EXPECT_FALSE(none.state().isRunning);

    // A database that cannot be read: the run fails, and the state says so.
    s.client = [c = user.client] { return kl::readyFuture(std::shared_ptr<kl::GraphqlClient>(c)); };
    s.cache = []() -> const kl::SqlCache* { throw std::runtime_error("database unavailable"); };
    kl::MutationUploadNotifier broken(s);
    auto f = broken.uploadAll();
    EXPECT_TRUE(waitFor([&] { return f.isFinished(); }));
    EXPECT_THROW(f.waitForFinished(), std::runtime_error);
    EXPECT_FALSE(broken.state().isRunning);
    EXPECT_EQ(broken.lastErrorText(), "database unavailable");

    await(db->c().patchRepo->upsert(PatchSnapshot{.name = "One"}, WriteSource::user, user.uid));
    auto uploader = makeUploader();
    auto a = uploader->uploadAll();
    auto b = uploader->uploadAll();
    EXPECT_EQ(await(a).uploaded, 1);
    EXPECT_EQ(await(b).uploaded, 1);
    EXPECT_EQ(serverCount("patches"), 1);
}

} // namespace
} // namespace kltest

namespace kltest {
namespace {

TEST_F(MutationUpload, AnUpdateLeavesUntranslatedSoftLinksAndThePlaceholderFlagAlone) {
    auto& c = db->c();
    const auto u = WriteSource::user;
    const auto patch = await(c.patchRepo->upsert(PatchSnapshot{.name = "P"}, u, user.uid));
    const auto show =
        await(c.showRepo->upsert(ShowSnapshot{.name = "S", .patchLocalId = patch}, u, user.uid));
    const auto row = await(c.timelineRowRepo->upsert(
        TimelineRowSnapshot{.showLocalId = show, .name = "R"}, u, user.uid));
    const auto effect = await(c.effectRepo->upsert(
        EffectSnapshot{.name = "E", .type = "color", .duration = 100}, u, user.uid));
    const auto preset = await(c.effectPresetRepo->upsert(
        EffectPresetSnapshot{.effectLocalId = effect, .name = "P1", .duration = 100}, u, user.uid));
    const auto frame =
        await(c.timelineFrameRepo->upsert(TimelineFrameSnapshot{.effectLocalId = effect,
                                                                .timelineRowLocalId = row,
                                                                .name = "F",
                                                                .duration = 100,
                                                                .sourcePresetLocalId = preset},
                                          u, user.uid));
    auto uploader = makeUploader();
    ASSERT_EQ(upload(*uploader).failed, 0);
    const auto frameServer = *await(c.timelineFrameRepo->getServerId(frame));
    const auto presetServer = *await(c.effectPresetRepo->getServerId(preset));
    user.run("mutation($id: Int!) { update_timeline_frames_by_pk(pk_columns: {id: $id}, _set: "
             "{is_placeholder: true}) { id } }",
             Json{{"id", frameServer}});

    // The frame now names a preset that has not reached the server.
    const auto unsent = await(c.effectPresetRepo->upsert(
        EffectPresetSnapshot{.effectLocalId = effect, .name = "P2", .duration = 100},
        WriteSource::server));
    auto f = *await(c.timelineFrameRepo->getById(frame));
    f.sourcePresetLocalId = unsent;
    f.name = "F renamed";
    await(c.timelineFrameRepo->upsert(f, u, user.uid));
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.uploaded, 1);
    const QJsonObject stored =
        serverRows(QStringLiteral("SELECT * FROM timeline_frames WHERE id = %1").arg(frameServer))
            .at(0)
            .toObject();
    EXPECT_EQ(stored.value("name").toString(), "F renamed");
    EXPECT_EQ(stored.value("source_preset_id").toInt(), presetServer);
    EXPECT_EQ(stored.value("is_placeholder").toInt(), 1);
}

} // namespace
} // namespace kltest

namespace kltest {
namespace {

// The local cloud behind a script that may change what an operation gets back: a made-up
// answer without reaching the server, or the server's work done and the answer lost.
struct ScriptedClient final : GraphqlClient {
    using Script = std::function<std::optional<QFuture<GraphqlResponse>>(const GraphqlRequest&)>;
    std::shared_ptr<GraphqlClient> server;
    Script script;
    std::map<QString, int> sent; // requests that reached the server, by operation name

    QFuture<GraphqlResponse> forward(const GraphqlRequest& r) {
        ++sent[r.operationName];
        return server->execute(r);
    }
    QFuture<GraphqlResponse> execute(const GraphqlRequest& r) override {
        if (script)
            if (auto scripted = script(r)) return *scripted;
        return forward(r);
    }
    // Committed on the server, then the connection closed before the answer.
    QFuture<GraphqlResponse> dropAfterCommit(const GraphqlRequest& r) {
        return forward(r).then([](const GraphqlResponse&) -> GraphqlResponse {
            throw GraphqlRequestError(QStringLiteral("Connection closed before the answer"));
        });
    }
    // Sent twice (as the network stack resends a POST whose kept-alive connection closed),
    // the second answer handed back.
    QFuture<GraphqlResponse> sendTwice(const GraphqlRequest& r) {
        auto promise = std::make_shared<QPromise<GraphqlResponse>>();
        promise->start();
        forward(r).then([this, r, promise](const GraphqlResponse&) {
            forward(r).then([promise](const GraphqlResponse& second) {
                promise->addResult(second);
                promise->finish();
            });
        });
        return promise->future();
    }
};

class ScriptedUpload : public MutationUpload {
protected:
    std::unique_ptr<MutationUploadNotifier> makeScriptedUploader() {
        scripted->server = user.client;
        MutationUploadNotifier::Services s;
        auto client = scripted;
        s.client = [client] { return readyFuture(std::shared_ptr<GraphqlClient>(client)); };
        SqlCache* cache = &db->c();
        s.cache = [cache] { return cache; };
        const QString uid = user.uid;
        s.userId = [uid] { return std::optional<QString>(uid); };
        return std::make_unique<MutationUploadNotifier>(std::move(s));
    }
    std::shared_ptr<ScriptedClient> scripted = std::make_shared<ScriptedClient>();
};

TEST_F(ScriptedUpload, ACreateAnsweredWithNoRowStaysPendingWithItsAttemptCounted) {
    auto& c = db->c();
    const auto u = WriteSource::user;
    const auto stage = await(c.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
    const auto lone = await(c.patchRepo->upsert(PatchSnapshot{.name = "Lone"}, u, user.uid));
    const auto spot = await(
        c.fixtureRepo->upsert(FixtureSnapshot{.name = "Spot", .patchId = stage}, u, user.uid));
    // The server answers these two creates with null, and holds no row of their client UUIDs
    // (the lookups reach the real server).
    scripted->script = [](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        const bool nulled = r.operationName == "CreateFixture" ||
                            (r.operationName == "CreatePatch" &&
                             r.variables.at("object").value("name", "") == "Lone");
        if (!nulled) return std::nullopt;
        const std::string field =
            r.operationName == "CreateFixture" ? "insert_fixtures_one" : "insert_patches_one";
        return readyFuture(GraphqlResponse{.data = Json{{field, nullptr}}});
    };
    const int patchesBefore = serverCount("patches"); // the System library's
    const int fixturesBefore = serverCount("fixtures");
    auto uploader = makeScriptedUploader();
    const MutationUploadResult first = upload(*uploader);
    EXPECT_EQ(first.uploaded, 1);
    EXPECT_EQ(first.failed, 2);
    EXPECT_EQ(scripted->sent["FindByClientUuid"], 2);
    const auto left = db->pending();
    ASSERT_EQ(left.size(), 2u);
    for (const auto& m : left)
        EXPECT_EQ(m.syncAttempts, 1) << m.entityType.toStdString();
    EXPECT_FALSE(await(c.patchRepo->getServerId(lone)).has_value());
    EXPECT_FALSE(await(c.fixtureRepo->getServerId(spot)).has_value());
    EXPECT_EQ(serverCount("patches") - patchesBefore, 1);
    EXPECT_EQ(serverCount("fixtures") - fixturesBefore, 0);

    // The next run with a server that answers: both reach it, once each.
    scripted->script = nullptr;
    const MutationUploadResult second = upload(*uploader);
    EXPECT_EQ(second.uploaded, 2);
    EXPECT_EQ(second.failed, 0);
    EXPECT_TRUE(db->pending().empty());
    EXPECT_EQ(serverCount("patches") - patchesBefore, 2);
    EXPECT_EQ(serverCount("fixtures") - fixturesBefore, 1);
    EXPECT_TRUE(await(c.fixtureRepo->getServerId(spot)).has_value());
}

TEST_F(ScriptedUpload, ABrandUpsertAnsweredWithNoRowIsNotCountedAsSent) {
    auto& c = db->c();
    // Brands travel with their fixtures today; an outbox row of a brand of its own comes from
    // older data, and goes the same upsert by name.
    const auto brand =
        await(c.brandRepo->upsert(BrandSnapshot{.name = "Lumen"}, WriteSource::user));
    await(c.mutationRepo->add(MutationEntity(brand, "brand", "create", 0)));
    ASSERT_EQ(db->pending().size(), 1u);
    scripted->script = [](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != "CreateBrand") return std::nullopt;
        return readyFuture(GraphqlResponse{.data = Json{{"insert_brands_one", nullptr}}});
    };
    auto uploader = makeScriptedUploader();
    const MutationUploadResult first = upload(*uploader);
    EXPECT_EQ(first.uploaded, 0);
    EXPECT_EQ(first.failed, 1);
    EXPECT_EQ(db->pending().size(), 1u);
    EXPECT_FALSE(await(c.brandRepo->getServerId(brand)).has_value());

    scripted->script = nullptr;
    const MutationUploadResult second = upload(*uploader);
    EXPECT_EQ(second.uploaded, 1);
    EXPECT_TRUE(db->pending().empty());
    EXPECT_TRUE(await(c.brandRepo->getServerId(brand)).has_value());
}

TEST_F(ScriptedUpload, AQueueEntryResentAfterALostAnswerMakesOneServerRow) {
    auto& c = db->c();
    const auto u = WriteSource::user;
    const auto patch = await(c.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, u, user.uid));
    const auto show = await(
        c.showRepo->upsert(ShowSnapshot{.name = "Opening", .patchLocalId = patch}, u, user.uid));
    const auto panel = await(c.effectsPanelRepo->upsert(
        EffectsPanelSnapshot{.patchLocalId = patch, .name = "Queue", .type = "show-queue"}, u,
        user.uid));
    // The same show twice in the queue: two entries, which no resend may merge or double.
    const EffectsPanelShowSnapshot entry{.effectsPanelLocalId = panel, .showLocalId = show};
    await(c.effectsPanelRepo->addShowsToPanel({entry, entry}, u, user.uid));

    scripted->script = [this](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != "CreateEffectsPanelShow") return std::nullopt;
        return scripted->dropAfterCommit(r);
    };
    auto uploader = makeScriptedUploader();
    const MutationUploadResult first = upload(*uploader);
    EXPECT_EQ(first.failed, 2);
    EXPECT_EQ(db->pending().size(), 2u);
    EXPECT_EQ(serverCount("effects_panel_shows"), 2); // committed, answers lost

    // The resends, each sent twice on the wire.
    scripted->script = [this](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != "CreateEffectsPanelShow") return std::nullopt;
        return scripted->sendTwice(r);
    };
    const MutationUploadResult second = upload(*uploader);
    EXPECT_EQ(second.uploaded, 2) << second.errors.join("; ").toStdString();
    EXPECT_EQ(scripted->sent["CreateEffectsPanelShow"], 6);
    EXPECT_TRUE(db->pending().empty());
    EXPECT_EQ(serverCount("effects_panel_shows"), 2);
    const auto links = await(c.effectsPanelRepo->getShowLinksForPanel(panel));
    ASSERT_EQ(links.size(), 2u);
    std::set<std::int64_t> serverIds;
    for (const auto& l : links)
        if (const auto sid = await(c.effectsPanelRepo->getShowLinkServerId(l.localId)))
            serverIds.insert(*sid);
    EXPECT_EQ(serverIds.size(), 2u);
}

// ---- rows on the wire together ----

// What the scripted client saw, in order: "send:<name>" as a create went, "answer:<name>" as
// its answer came back.
struct WireLog {
    std::vector<QString> events;
    qsizetype at(const QString& e) const {
        const auto it = std::find(events.begin(), events.end(), e);
        return it == events.end() ? -1 : qsizetype(it - events.begin());
    }
};

QString createdName(const GraphqlRequest& r) {
    const Json* object = json::find(r.variables, "object");
    const Json* name = object ? json::find(*object, "name") : nullptr;
    return name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString();
}

QFuture<GraphqlResponse> logged(QFuture<GraphqlResponse> answer, QString name, WireLog* log) {
    const GraphqlResponse r = co_await answer;
    log->events.push_back(QStringLiteral("answer:") + name);
    co_return r;
}

TEST_F(ScriptedUpload, ARowOfItsOwnKindGoesOnlyAfterTheAnswerOfTheRowItNames) {
    auto& c = db->c();
    // A parent, a child that names it, two rows that name nothing, and one that fades to
    // the row just before it: each in the order the user made them.
    const auto e0 = db->effect("E0");
    const auto e1 = db->effect("E1", e0, 0);
    const auto e2 = db->effect("E2");
    const auto e3 = db->effect("E3");
    const auto e4 = db->effect("E4", {}, {}, {}, e3);
    for (const auto id : {e0, e1, e2, e3, e4})
        await(c.mutationRepo->add(MutationEntity(id, "effect", "create", 5)));
    WireLog wire;
    scripted->script = [&](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != QLatin1String("CreateEffect")) return std::nullopt;
        const QString name = createdName(r);
        wire.events.push_back(QStringLiteral("send:") + name);
        return logged(scripted->forward(r), name, &wire);
    };
    auto uploader = makeScriptedUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.uploaded, 5);
    EXPECT_EQ(r.deferred, 0);
    EXPECT_EQ(r.failed, 0) << r.errors.join("; ").toStdString();
    EXPECT_LT(wire.at("answer:E0"), wire.at("send:E1"));
    EXPECT_LT(wire.at("answer:E3"), wire.at("send:E4"));
    // Rows that name nothing in flight go while the row before them is unanswered.
    EXPECT_LT(wire.at("send:E3"), wire.at("answer:E2"));
    const auto sid = [&](std::int64_t id) { return *await(c.effectRepo->getServerId(id)); };
    EXPECT_EQ(serverRows(QStringLiteral("SELECT sequence_parent_id AS p FROM effects WHERE id = %1")
                             .arg(sid(e1)))
                  .at(0)
                  .toObject()
                  .value("p")
                  .toInt(),
              sid(e0));
    EXPECT_EQ(
        serverRows(QStringLiteral("SELECT fade_to_id AS p FROM effects WHERE id = %1").arg(sid(e4)))
            .at(0)
            .toObject()
            .value("p")
            .toInt(),
        sid(e3));
}

// The first row's answer is held back until the three rows sent beside it have theirs, then
// it fails.
QFuture<GraphqlResponse> heldThenFailed(QFuture<void> gate) {
    co_await gate;
    throw GraphqlRequestError(QStringLiteral("GraphQL HTTP 500: held and failed"));
}
QFuture<GraphqlResponse> counted(QFuture<GraphqlResponse> answer, int* answered,
                                 QPromise<void>* gate) {
    const GraphqlResponse r = co_await answer;
    if (++*answered == 3) gate->finish();
    co_return r;
}

TEST_F(ScriptedUpload, AnswersThatComeBackOutOfOrderLandInOutboxOrder) {
    auto& c = db->c();
    std::vector<std::int64_t> patches;
    for (int i = 0; i < 6; ++i)
        patches.push_back(await(c.patchRepo->upsert(
            PatchSnapshot{.name = QStringLiteral("P%1").arg(i)}, WriteSource::user, user.uid)));
    QPromise<void> gate;
    gate.start();
    int sent = 0, answered = 0, sentBeforeFirstAnswer = -1;
    scripted->script = [&](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != QLatin1String("CreatePatch")) return std::nullopt;
        // The first row is picked by its name: the rows of one window are read and sent side by
        // side, so the first to reach the wire need not be the first in the outbox.
        const bool first = createdName(r) == QLatin1String("P0");
        ++sent;
        if (first) return heldThenFailed(gate.future());
        if (sentBeforeFirstAnswer < 0 && gate.future().isFinished())
            sentBeforeFirstAnswer = sent - 1;
        return counted(scripted->forward(r), &answered, &gate);
    };
    auto uploader = makeScriptedUploader();
    // What the state said as it went: uploaded and failed counts, in the order published.
    std::vector<std::pair<int, int>> published;
    QObject::connect(uploader.get(), &MutationUploadNotifier::stateChanged, [&] {
        const auto p = uploader->state().progressOf("patch");
        if (published.empty() || published.back() != std::pair(p.uploaded, p.failed))
            published.emplace_back(p.uploaded, p.failed);
    });
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(sentBeforeFirstAnswer, 4); // the first and the three behind it
    EXPECT_EQ(r.uploaded, 5);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(r.errors[0].contains("held and failed")) << r.errors[0].toStdString();
    // The first row lands first, though its answer came last of the four.
    ASSERT_GE(published.size(), 2u);
    EXPECT_EQ(published[1], std::pair(0, 1));
    EXPECT_EQ(published.back(), std::pair(5, 1));
    const auto left = db->pending();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].entityLocalId, patches[0]);
    EXPECT_EQ(left[0].syncAttempts, 1);
    for (size_t i = 1; i < patches.size(); ++i)
        EXPECT_TRUE(await(c.patchRepo->getServerId(patches[i])).has_value()) << i;
}

QFuture<GraphqlResponse> heldThenAnswered(QFuture<GraphqlResponse> answer, QFuture<void> gate) {
    co_await gate;
    co_return co_await answer;
}

// A show's frame timer is always due while the rows land: the run hands the event loop back
// after each row, so the timer fires between every two, even when the answers of a whole
// window come in together (the first row's held until the three behind it are answered).
TEST_F(ScriptedUpload, RowsLandOnePerTurnSoADueTimerRunsBetweenThem) {
    auto& c = db->c();
    for (int i = 0; i < 8; ++i)
        await(c.patchRepo->upsert(PatchSnapshot{.name = QStringLiteral("P%1").arg(i)},
                                  WriteSource::user, user.uid));
    QPromise<void> gate;
    gate.start();
    int answered = 0;
    scripted->script = [&](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != QLatin1String("CreatePatch")) return std::nullopt;
        if (createdName(r) == QLatin1String("P0"))
            return heldThenAnswered(scripted->forward(r), gate.future());
        return counted(scripted->forward(r), &answered, &gate);
    };
    auto uploader = makeScriptedUploader();
    // The frame timer, armed again each time it fires: what the run had landed by then.
    std::vector<int> landedAtFrame;
    Timer frame;
    std::function<void()> tick = [&] {
        landedAtFrame.push_back(uploader->state().processedMutations);
        frame = kl::clock().singleShot(Micros(0), tick);
    };
    frame = kl::clock().singleShot(Micros(0), tick);
    const MutationUploadResult r = upload(*uploader);
    frame.cancel();
    EXPECT_EQ(r.uploaded, 8);
    ASSERT_GE(landedAtFrame.size(), 2u);
    int most = 0;
    for (std::size_t i = 1; i < landedAtFrame.size(); ++i)
        most = std::max(most, landedAtFrame[i] - landedAtFrame[i - 1]);
    EXPECT_EQ(most, 1) << "rows landed between two turns of the event loop";
}

// The row is deleted here after its create was read for sending, before the server has it.
QFuture<GraphqlResponse> deletedHereWhileSent(QFuture<int> deleted, ScriptedClient* client,
                                              GraphqlRequest request) {
    co_await deleted;
    co_return co_await client->forward(request);
}

TEST_F(ScriptedUpload, ARowDeletedHereWhileItsCreateIsSentIsDeletedOnTheServerToo) {
    auto& c = db->c();
    const auto u = WriteSource::user;
    const auto kept = await(c.patchRepo->upsert(PatchSnapshot{.name = "Kept"}, u, user.uid));
    const auto gone = await(c.patchRepo->upsert(PatchSnapshot{.name = "Gone"}, u, user.uid));
    const int before = serverCount("patches");
    scripted->script = [&](const GraphqlRequest& r) -> std::optional<QFuture<GraphqlResponse>> {
        if (r.operationName != QLatin1String("CreatePatch") || createdName(r) != "Gone")
            return std::nullopt;
        return deletedHereWhileSent(c.patchRepo->deleteById(gone, u, user.uid), scripted.get(), r);
    };
    auto uploader = makeScriptedUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.failed, 0) << r.errors.join("; ").toStdString();
    EXPECT_EQ(scripted->sent["CreatePatch"], 2);
    EXPECT_EQ(scripted->sent["DeletePatch"], 1);
    EXPECT_EQ(serverCount("patches") - before, 1) << "only the patch still stored here";
    EXPECT_EQ(serverRows("SELECT id FROM patches WHERE name = 'Gone'").size(), 0);
    EXPECT_TRUE(await(c.patchRepo->getServerId(kept)).has_value());
    EXPECT_TRUE(db->pending().empty());
}

TEST_F(MutationUpload, RowsSentTogetherOverOneStaleParentRepairItOnceAndFollowIt) {
    auto& c = db->c();
    // Three shows of a patch whose server row is gone: they go together, the server refuses
    // each. The first repairs the patch; the others, sent again in their turn, wait for it.
    const std::int64_t patch = db->patch("Stale", 424242);
    for (int i = 0; i < 3; ++i)
        await(c.mutationRepo->add(MutationEntity(db->show(patch, QStringLiteral("Show %1").arg(i)),
                                                 "show", "create", 9)));
    auto uploader = makeUploader();
    const MutationUploadResult r = upload(*uploader);
    EXPECT_EQ(r.failed, 0) << r.errors.join("; ").toStdString();
    EXPECT_EQ(r.uploaded, 4); // the re-queued patch once, then the three shows
    EXPECT_EQ(r.deferred, 3);
    EXPECT_EQ(serverCount("patches"), 1);
    const auto patchServer = await(c.patchRepo->getServerId(patch));
    ASSERT_TRUE(patchServer.has_value());
    const QJsonArray shows = serverRows("SELECT patch_id AS p FROM shows");
    ASSERT_EQ(shows.size(), 3);
    for (const auto& s : shows)
        EXPECT_EQ(s.toObject().value("p").toInt(), *patchServer);
    EXPECT_TRUE(db->pending().empty());
}

} // namespace
} // namespace kltest
