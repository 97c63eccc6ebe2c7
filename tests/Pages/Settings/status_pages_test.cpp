// The sync and upload status pages offscreen at 1280x720 against the local cloud over
// loopback, over a real SQLite file: pending, failing, dead-letter and deferred rows; the
// buttons pressed with real clicks; grabs go to PNG files in the working directory.
#include "Controllers/Database/sync/sync_test_support.h"
#include "Pages/Settings/sync_status_page.h"
#include "Pages/Settings/upload_status_page.h"
#include "Providers/repos/database_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "support/page_view.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <utility>

using namespace kl;

namespace kltest {
namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* c : root->childItems())
        if (auto* f = findItem(c, name)) return f;
    return nullptr;
}

class StatusPages : public SyncTest {
protected:
    void click(PageView& view, const QString& name) {
        QQuickItem* item = findItem(view.window.contentItem(), name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // A section that has just appeared moves while its layouts are polished at the next
        // frames: the tap goes where the item has come to rest, as a user's would.
        QPoint at(-1, -1);
        waitFor([&] {
            reveal(item);
            QCoreApplication::processEvents();
            QThread::msleep(16);
            QCoreApplication::processEvents();
            const QPoint now =
                item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            return std::exchange(at, now) == now;
        });
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, at);
    }
    // Scrolls the page so that the item is on screen, as a user would before tapping it. A
    // section that has just appeared may not be laid out yet (its column's height is still the
    // old one), so the scroll is asked again until the item's middle is inside the window.
    static void reveal(QQuickItem* item) {
        QQuickItem* flick = item->parentItem();
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        if (!flick) return;
        const auto onScreen = [item] {
            const QPointF mid = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const QQuickWindow* w = item->window();
            return w && mid.y() >= 0 && mid.y() < w->height() && mid.x() >= 0 &&
                   mid.x() < w->width();
        };
        waitFor([&] {
            QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
            const double y = item->mapToItem(content, QPointF(0, 0)).y();
            const double maxY =
                std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
            flick->setProperty("contentY", std::clamp(y - flick->height() / 2, 0.0, maxY));
            return onScreen();
        });
    }
    QString text(PageView& view, const QString& name) {
        QQuickItem* item = findItem(view.window.contentItem(), name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    bool shown(PageView& view, const QString& name) {
        return findItem(view.window.contentItem(), name) != nullptr;
    }
    // One row inserted on the server as the user; its id.
    std::int64_t insert(const char* table, const Json& object) {
        const QString doc =
            QStringLiteral("mutation ($o: %1_insert_input!) { insert_%1_one(object: "
                           "$o) { id } }")
                .arg(QLatin1String(table));
        const Json d = user.run(doc, Json{{"o", object}});
        EXPECT_FALSE(d.contains("error")) << d.dump();
        return d["insert_" + std::string(table) + "_one"]["id"].get<std::int64_t>();
    }
};

TEST_F(StatusPages, UploadShowsProgressTheSummaryAndDeadLetters) {
    auto& c = db->c();
    // A patch that uploads, a show whose patch never reaches the server (it fails), and two
    // dead letters, one under an older hyphenated type.
    const std::int64_t patch =
        await(c.patchRepo->upsert(PatchSnapshot{.name = "Stage"}, WriteSource::user, user.uid));
    await(c.mutationRepo->add(
        MutationEntity(db->show(db->patch("Local only")), "show", "create", 9)));
    const std::int64_t deadPatch = db->patch("Dead");
    MutationEntity dead(deadPatch, "patch", "create", 1);
    dead.syncAttempts = 5;
    dead.lastSyncError = "HTTP 500";
    await(c.mutationRepo->add(dead));
    MutationEntity oldType(77, "fixture-profile", "update", 1);
    oldType.syncAttempts = 6;
    await(c.mutationRepo->add(oldType));

    auto uploader = makeUploader();
    QStringList messages;
    UploadStatusPageState state(UploadStatusServices{
        .upload = uploader.get(), .showMessage = [&](const QString& m) { messages << m; }});
    PageView view("qrc:/Pages/Settings/UploadStatusPage.qml", &state);
    ASSERT_NE(view.page, nullptr);
    // Before any upload: every row "—", no summary, no dead letters.
    EXPECT_EQ(text(view, "uploadRowText-patch"), "—");
    EXPECT_EQ(text(view, "uploadRowText-playback_file"), "—");
    EXPECT_FALSE(shown(view, "uploadSummary"));
    EXPECT_FALSE(shown(view, "deadLetters"));

    click(view, "uploadAllButton");
    EXPECT_TRUE(state.running());
    ASSERT_TRUE(waitFor([&] { return state.summaryVisible(); }, 60000));
    EXPECT_EQ(text(view, "uploadRowText-patch"), "1/1");
    EXPECT_EQ(text(view, "uploadRowText-show"), "0/1 (1 failed)");
    EXPECT_EQ(state.rows()[8].toMap().value("status"), "warning");
    EXPECT_EQ(text(view, "uploadSummary-Uploaded"), "Uploaded: 1");
    EXPECT_EQ(text(view, "uploadSummary-Failed"), "Failed: 1");
    EXPECT_EQ(text(view, "uploadSummary-Skipped"), "Skipped: 2"); // the dead letters
    ASSERT_TRUE(shown(view, "deadLetters"));
    EXPECT_EQ(state.deadLetterTitle(), "2 Dead Letter Mutations");
    QStringList what;
    for (const QVariant& d : state.deadLetters())
        what << d.toMap().value("what").toString() + " " + d.toMap().value("id").toString() + " " +
                    d.toMap().value("attempts").toString();
    const QStringList expected{QStringLiteral("patch/create id=%1 5 attempts").arg(deadPatch),
                               QStringLiteral("fixture_profile/update id=77 6 attempts")};
    EXPECT_EQ(what, expected);
    click(view, "deadLettersToggle");
    ASSERT_TRUE(waitFor([&] { return shown(view, "resetDeadLetters"); }));
    view.grab("kelvora_upload_status.png");
    EXPECT_EQ(serverCount("patches"), 1);
    (void)patch;

    click(view, "resetDeadLetters");
    ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(messages, QStringList{"2 mutations reset for retry"});
    EXPECT_FALSE(shown(view, "deadLetters"));
    for (const MutationEntity& m : db->pending())
        EXPECT_EQ(m.syncAttempts < 5, true) << m.entityType.toStdString();
}

TEST_F(StatusPages, UploadWithoutAClientShowsItsError) {
    MutationUploadNotifier::Services s;
    s.client = [] { return readyFuture(std::shared_ptr<GraphqlClient>()); };
    SqlCache* cache = &db->c();
    s.cache = [cache] { return cache; };
    s.userId = [] { return std::optional<QString>(); };
    MutationUploadNotifier uploader(std::move(s));
    UploadStatusPageState state(UploadStatusServices{.upload = &uploader});
    PageView view("qrc:/Pages/Settings/UploadStatusPage.qml", &state);
    click(view, "uploadAllButton");
    ASSERT_TRUE(waitFor([&] { return state.summaryVisible(); }));
    EXPECT_EQ(text(view, "uploadSummary-Uploaded"), "Uploaded: 0");
    EXPECT_EQ(state.errors(), QStringList{"GraphQL client unavailable"});
    EXPECT_TRUE(shown(view, "errorDetails"));
}

// Full Sync is the full download alone: the pending rows stay on this device, unsent and not
// replaced; a frame whose source preset never arrives is listed with its references.
TEST_F(StatusPages, FullSyncDownloadsAndListsDeferredRows) {
    const auto patch = insert("patches", {{"name", "Stage"}});
    const auto effect = insert("effects", {{"name", "Red"}});
    const auto hidden = insert("effect_presets", {{"effect_id", effect}, {"fennick_copy", true}});
    const auto show = insert("shows", {{"name", "Intro"}, {"patch_id", patch}});
    const auto row = insert("timeline_rows", {{"show_id", show}});
    insert("timeline_frames", {{"timeline_row_id", row}, {"effect_id", effect}});
    const auto waiting = insert("timeline_frames", {{"timeline_row_id", row},
                                                    {"effect_id", effect},
                                                    {"frame_index", 1},
                                                    {"source_preset_id", hidden}});
    auto& c = db->c();
    await(c.patchRepo->upsert(PatchSnapshot{.name = "Made here"}, WriteSource::user, user.uid));
    await(c.mutationRepo->add(
        MutationEntity(db->show(db->patch("Local only")), "show", "create", 9)));

    std::shared_ptr<SqlCache> cache(&c, [](SqlCache*) {});
    auto ingest = std::make_shared<SyncIngestNotifier>(cache);
    InitialDownloadNotifier::Services ds;
    auto client = user.client;
    ds.client = [client]() -> std::shared_ptr<GraphqlClient> { return client; };
    const QString uid = user.uid;
    ds.userId = [uid] { return uid; };
    ds.ingest = [ingest] { return ingest; };
    ds.database = [cache] { return cache; };
    InitialDownloadNotifier download(std::move(ds));

    // The page as the application wires it, with an upload state holder at hand.
    auto uploader = makeUploader();
    ProviderContainer container;
    container.overrideValue(initialDownloadProvider,
                            std::shared_ptr<InitialDownloadNotifier>(&download, [](auto*) {}));
    container.overrideValue(mutationUploadProvider,
                            std::shared_ptr<MutationUploadNotifier>(uploader.get(), [](auto*) {}));
    container.overrideValue(databaseProvider, cache);
    SyncStatusPageState state(defaultSyncStatusServices(container));
    PageView view("qrc:/Pages/Settings/SyncStatusPage.qml", &state);
    ASSERT_NE(view.page, nullptr);
    EXPECT_EQ(state.rows().size(), 13);
    EXPECT_EQ(text(view, "syncRowText-panelItemPresets"), "—");
    EXPECT_FALSE(shown(view, "syncSummary"));

    click(view, "fullSyncButton");
    EXPECT_TRUE(state.running());
    ASSERT_TRUE(waitFor([&] { return state.summaryVisible(); }, 60000));
    EXPECT_EQ(serverCount("patches"), 1); // nothing went up
    EXPECT_EQ(db->pending().size(), 2u);  // the local changes still wait
    EXPECT_EQ(text(view, "syncRowText-shows"), "Done");
    EXPECT_EQ(text(view, "syncRowText-panelItemPresets"), "Done");
    EXPECT_EQ(state.progressText(), "13/13 complete");
    EXPECT_EQ(text(view, "syncSummary-Deferred"), "Deferred: 1");
    EXPECT_FALSE(shown(view, "syncSummary-Failed"));
    const QVariantList items = state.deferredItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].toMap().value("kind"), "Timeline Frame");
    EXPECT_EQ(items[0].toMap().value("id"), QStringLiteral("server %1").arg(waiting));
    EXPECT_EQ(items[0].toMap().value("refs"),
              QStringLiteral("row=%1, effect=%2, preset=%3").arg(row).arg(effect).arg(hidden));
    click(view, "deferredDetailsToggle");
    view.grab("kelvora_sync_status.png");
    // Nothing of a sync may still run on the database when the test's store goes.
    EXPECT_TRUE(waitFor([&] { return !state.running(); }, 60000));
    QThreadPool::globalInstance()->waitForDone(30000);
}

TEST(SyncStatusTexts, DeferredRowsAndProgress) {
    FullSyncIngestResult r;
    r.timelineRows.deferred.push_back(TimelineRowPayload{.id = 7, .showId = 3});
    r.effectsPanelShows.deferred.push_back(
        EffectsPanelShowPayload{.effectsPanelId = 4, .showId = 9});
    r.patches.deferred.push_back(PatchPayload{.id = 1, .fixtureIds = IdList{5, 6}});
    const auto items = collectDeferredItems(r);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (DeferredDisplayInfo{"Patch", "server 1", "fixtures=[5, 6]"}));
    EXPECT_EQ(items[1], (DeferredDisplayInfo{"Timeline Row", "server 7", "show=3"}));
    EXPECT_EQ(items[2], (DeferredDisplayInfo{"Panel-Show Link", "panel=4", "show=9"}));

    // Nobody signed in: the run ends at once with no summary.
    InitialDownloadNotifier::Services ds;
    ds.client = [] { return std::shared_ptr<GraphqlClient>(); };
    ds.userId = [] { return QString(); };
    InitialDownloadNotifier download(std::move(ds));
    SyncStatusPageState state(SyncStatusServices{.download = &download});
    state.startSync();
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(state.running());
    EXPECT_FALSE(state.summaryVisible());
    EXPECT_EQ(state.rows()[0].toMap().value("text"), "—");
}

} // namespace
} // namespace kltest
