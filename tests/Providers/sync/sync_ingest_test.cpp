// The ingest over a real SQLite file: a whole data set in one run (with the records that wait
// for each other), the same set again (updated in place, no second rows), and the faults it
// must survive: a dangling reference, a row without id, local changes still in the outbox,
// and a panel item whose fixture never arrives.

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Providers/sync/sync_ingest_provider.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kl::Json;
using kltest::await;

template <class P> std::vector<P> rows(const char* text) {
    std::vector<P> out;
    for (const auto& r : Json::parse(text))
        out.push_back(P::fromJson(r));
    return out;
}

// Server ids: patch 10; custom fixture 20 whose own profile 30 names it and is its active one;
// child fixture 21 of 20; group 40 of 20 and 21; show 50 with row 60 and frames 70, 71 (71
// made from preset 90); effects 80 (fade 82 -> 81, 81 a step of 80's sequence); panel 100
// with show 50 and item 110; queue panel 120 with item 130 naming fixture 21 in its effects.
kl::IngestLists dataSet() {
    kl::IngestLists l;
    l.brands = rows<kl::BrandPayload>(R"([{"id":1,"name":"Acme"}])");
    l.patches = rows<kl::PatchPayload>(R"([{"id":10,"name":"Stage"}])");
    l.profiles = rows<kl::FixtureProfilePayload>(
        R"([{"id":30,"name":"Own","fixture_id":20,"channels":"[{\"name\":\"Dimmer\"}]"}])");
    l.fixtures = rows<kl::FixturePayload>(
        R"([{"id":21,"name":"Cell","parent_fixture_id":20,"patch_id":10},
            {"id":20,"name":"Bar","brand_id":1,"active_profile_id":30,"patch_id":10}])");
    l.fixtureGroups = rows<kl::FixtureGroupPayload>(
        R"([{"id":40,"name":"All","patch_id":10,"fixture_ids":[20,21]}])");
    l.shows = rows<kl::ShowPayload>(
        R"([{"id":50,"name":"Intro","patch_id":10,"timeline_row_ids":[60]}])");
    l.effects = rows<kl::EffectPayload>(
        R"([{"id":82,"name":"Fade","fade_from_id":81},
            {"id":81,"name":"Step","sequence_parent_id":80,"sequence_index":0},
            {"id":80,"name":"Seq","effect_type":"sequence"}])");
    l.timelineRows = rows<kl::TimelineRowPayload>(
        R"([{"id":60,"show_id":50,"fixture_group_id":40,"timeline_frame_ids":[70,71]}])");
    l.timelineFrames = rows<kl::TimelineFramePayload>(
        R"([{"id":70,"effect_id":80,"timeline_row_id":60},
            {"id":71,"effect_id":82,"timeline_row_id":60,"source_preset_id":90,"frame_index":1}])");
    l.effectPresets = rows<kl::EffectPresetPayload>(R"([{"id":90,"effect_id":81}])");
    l.panelItemPresets = rows<kl::PanelItemPresetPayload>(R"([{"id":95,"name":"Flash"}])");
    l.effectsPanels = rows<kl::EffectsPanelPayload>(R"([{"id":100,"patch_id":10}])");
    l.effectsPanelShows = {kl::EffectsPanelShowPayload{100, 50, 0}};
    l.effectsPanelItems = rows<kl::EffectsPanelItemPayload>(
        R"([{"id":110,"effects_panel_id":100,"effect_id":80,"panel_ui":"{\"inhibit\":true}"}])");
    l.queuePlaybackPanels = rows<kl::QueuePlaybackPanelPayload>(R"([{"id":120,"patch_id":10}])");
    l.queuePlaybackPanelItems = rows<kl::QueuePlaybackPanelItemPayload>(
        R"([{"id":130,"queue_playback_panel_id":120,"fixture_group_id":0,
             "effects":"[{\"fixture_id\":21,\"level\":5},7]"}])");
    l.playbackFiles = rows<kl::PlaybackFilePayload>(R"([{"id":140,"name":"Rec"}])");
    return l;
}

class SyncIngest : public ::testing::Test {
protected:
    void SetUp() override {
        kl::registerRepositories();
        cache = std::make_shared<kl::SqlCache>(kl::DatabaseOptions{.path = path});
        cache->init();
        ingest = std::make_unique<kl::SyncIngestNotifier>(cache);
    }
    void TearDown() override { await(cache->db().close()); }

    kl::FullSyncIngestResult run(kl::IngestLists l, kl::SyncIngestNotifier::PhaseCallback cb = {}) {
        return await(ingest->ingestAll(std::move(l), std::move(cb)), 30000);
    }
    QString scalar(const QString& sql) { return kltest::RawDb(path).scalar(sql); }
    QString localOf(const char* table, int serverId) {
        return scalar(QStringLiteral("SELECT local_id FROM %1 WHERE server_id = %2")
                          .arg(QLatin1String(table))
                          .arg(serverId));
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvora.db"));
    std::shared_ptr<kl::SqlCache> cache;
    std::unique_ptr<kl::SyncIngestNotifier> ingest;
};

TEST_F(SyncIngest, AWholeDataSetIsStoredWithItsLinksAndAgainInPlace) {
    std::vector<QString> phases;
    const auto cb = [&phases](const QString& key, int count) {
        phases.push_back(key + QLatin1Char(':') + QString::number(count));
        return QFuture<void>();
    };
    const auto first = run(dataSet(), cb);
    EXPECT_EQ(first.totalFailed(), 0) << first.toString().toStdString();
    EXPECT_EQ(first.totalDeferred(), 0) << first.toString().toStdString();
    EXPECT_EQ(first.totalIngested(), 21) << first.toString().toStdString();
    EXPECT_EQ(phases.front(), "brands:1");
    EXPECT_EQ(phases.back(), "_retry:0");

    // The custom fixture and its own profile point at each other.
    const QString fixture = localOf("drift_fixtures", 20),
                  profile = localOf("drift_fixture_profiles", 30);
    EXPECT_EQ(scalar("SELECT active_profile_id FROM drift_fixtures WHERE server_id = 20"), profile);
    EXPECT_EQ(scalar("SELECT fixture_id FROM drift_fixture_profiles WHERE server_id = 30"),
              fixture);
    EXPECT_EQ(scalar("SELECT parent_fixture_id FROM drift_fixtures WHERE server_id = 21"), fixture);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drift_fixture_group_fixtures"), "2");
    EXPECT_EQ(scalar("SELECT type FROM drift_effects WHERE server_id = 82"), "fade");
    EXPECT_EQ(
        scalar("SELECT source_preset_local_id FROM drift_timeline_frames WHERE server_id = 71"),
        localOf("drift_effect_presets", 90));
    EXPECT_EQ(scalar("SELECT inhibitor FROM drift_effects_panel_items"), "1");
    // The queue item targets every fixture (group id 0) and names the local fixture.
    EXPECT_EQ(scalar("SELECT targets_all_fixtures FROM drift_queue_playback_panel_items"), "1");
    EXPECT_EQ(
        scalar("SELECT effects_json FROM drift_queue_playback_panel_items"),
        QStringLiteral(R"([{"fixture_id":%1,"level":5}])").arg(localOf("drift_fixtures", 21)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drift_mutations"), "0");

    const QString showLocal = localOf("drift_shows", 50);
    const auto second = run(dataSet());
    EXPECT_EQ(second.totalFailed(), 0);
    EXPECT_EQ(second.totalDeferred(), 0);
    EXPECT_EQ(localOf("drift_shows", 50), showLocal);
    EXPECT_EQ(localOf("drift_fixtures", 20), fixture);
    for (const char* table :
         {"drift_fixtures", "drift_fixture_profiles", "drift_effects", "drift_timeline_frames",
          "drift_effects_panel_shows", "drift_queue_playback_panel_items", "drift_brands"})
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))),
            scalar(QStringLiteral("SELECT COUNT(DISTINCT %2) FROM %1")
                       .arg(QLatin1String(table),
                            QLatin1String(std::string_view(table) == "drift_effects_panel_shows"
                                              ? "show_local_id"
                                              : "server_id"))))
            << table;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drift_effects_panel_shows"), "1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drift_fixture_group_fixtures"), "2");
}

TEST_F(SyncIngest, BadRowsAreCountedAndTheRestIsStored) {
    kl::IngestLists l;
    l.patches = rows<kl::PatchPayload>(R"([{"id":10,"name":"Stage"},{"name":"no id"}])");
    // Show 51 names a patch the server never sent: it waits, and stays waiting.
    l.shows = rows<kl::ShowPayload>(R"([{"id":50,"patch_id":10},{"id":51,"patch_id":999}])");
    const auto r = run(std::move(l));
    EXPECT_EQ(r.patches.ingested, 1);
    EXPECT_EQ(r.patches.failed, 1);
    EXPECT_EQ(r.shows.ingested, 1);
    ASSERT_EQ(r.shows.deferred.size(), 1u);
    EXPECT_EQ(r.shows.deferred[0].id, 51);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM drift_shows"), "1");
}

TEST_F(SyncIngest, ARowWithLocalChangesInTheOutboxIsNotOverwritten) {
    const auto first = run(dataSet());
    ASSERT_EQ(first.totalFailed(), 0);
    const qint64 local = localOf("drift_patches", 10).toLongLong();
    auto mine = await(cache->patchRepo->getById(local));
    ASSERT_TRUE(mine);
    mine->name = QStringLiteral("Renamed here");
    await(cache->patchRepo->upsert(*mine, kl::WriteSource::user));

    const auto again = run(dataSet());
    EXPECT_EQ(again.patches.keptLocal, 1);
    EXPECT_EQ(again.patches.failed, 0);
    EXPECT_EQ(scalar("SELECT name FROM drift_patches WHERE server_id = 10"), "Renamed here");
}

TEST_F(SyncIngest, APanelItemWhoseFixtureNeverArrivesIsStoredWithoutIt) {
    kl::IngestLists l;
    l.patches = rows<kl::PatchPayload>(R"([{"id":10}])");
    l.queuePlaybackPanels = rows<kl::QueuePlaybackPanelPayload>(R"([{"id":120,"patch_id":10}])");
    l.queuePlaybackPanelItems = rows<kl::QueuePlaybackPanelItemPayload>(
        R"([{"id":130,"queue_playback_panel_id":120,
             "effects":"[{\"fixture_id\":777,\"level\":5}]"},
            {"id":131,"queue_playback_panel_id":999}])");
    const auto r = run(std::move(l));
    // The first only waited for its fixture: the relaxed pass stores it, without that id
    // (a server id kept there would read as some unrelated local fixture).
    EXPECT_EQ(r.queuePlaybackPanelItems.ingested, 1);
    ASSERT_EQ(r.queuePlaybackPanelItems.deferred.size(), 1u);
    EXPECT_EQ(r.queuePlaybackPanelItems.deferred[0].id, 131);
    EXPECT_EQ(scalar("SELECT effects_json FROM drift_queue_playback_panel_items"),
              R"([{"level":5}])");
}

TEST_F(SyncIngest, AChainDeeperThanTheRetryPassesStaysDeferred) {
    // Seven new fixtures, each the parent of the next, listed child first: the first is
    // stored in its phase and one more in each of the five passes.
    kl::IngestLists l;
    std::string text = "[";
    for (int i = 7; i >= 1; --i) {
        text += "{\"id\":" + std::to_string(i);
        if (i > 1) text += ",\"parent_fixture_id\":" + std::to_string(i - 1);
        text += "}";
        if (i > 1) text += ",";
    }
    l.fixtures = rows<kl::FixturePayload>((text + "]").c_str());
    const auto r = run(std::move(l));
    EXPECT_EQ(r.fixtures.ingested, 6);
    ASSERT_EQ(r.fixtures.deferred.size(), 1u);
    EXPECT_EQ(r.fixtures.deferred[0].id, 7);
}

} // namespace
