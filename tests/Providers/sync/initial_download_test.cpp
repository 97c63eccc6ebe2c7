// The initial download against the local cloud over loopback: a user with every entity kind,
// seeded through the GraphQL API, downloaded and ingested into a fresh SQLite file, then
// downloaded again; a dangling reference; a server error in one phase; no user.

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Providers/sync/initial_download_provider.h"
#include "support/local_cloud.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using kl::Json;
using kltest::await;

class InitialDownload : public kltest::LocalCloudTest {
protected:
    void SetUp() override {
        LocalCloudTest::SetUp();
        const QJsonObject user = cloud().signUp("ada@example.com", "secret1");
        ASSERT_FALSE(user.isEmpty()) << cloud().serverLog().toStdString();
        uid = user.value("localId").toString();
        token = user.value("idToken").toString();
        kl::registerRepositories();
        cache = std::make_shared<kl::SqlCache>(kl::DatabaseOptions{.path = path});
        cache->init();
        ingest = std::make_shared<kl::SyncIngestNotifier>(cache);
        client = std::make_shared<kl::HttpGraphqlClient>(QUrl(cloud().graphqlUrl()), token,
                                                         std::make_shared<QNetworkAccessManager>());
        kl::InitialDownloadNotifier::Services s;
        s.client = [this]() -> std::shared_ptr<kl::GraphqlClient> { return client; };
        s.userId = [this] { return uid; };
        s.ingest = [this] { return ingest; };
        s.database = [this] { return cache; };
        download = std::make_unique<kl::InitialDownloadNotifier>(std::move(s));
    }
    void TearDown() override {
        download.reset();
        if (cache) await(cache->db().close()); // none when the set-up stopped early
    }

    // One GraphQL call as the user; the value at data[root][field].
    Json gql(const char* document, const Json& variables = Json::object()) {
        const Json body{{"query", document}, {"variables", variables}};
        const auto r = cloud().call("POST", "/v1/graphql", QByteArray::fromStdString(body.dump()),
                                    token.toUtf8());
        const Json j = Json::parse(r.body.toStdString());
        EXPECT_FALSE(j.contains("errors")) << j.dump();
        return j.value("data", Json());
    }
    std::int64_t insert(const char* table, const Json& object, const char* key = "id") {
        const std::string doc = std::string("mutation ($o: ") + table +
                                "_insert_input!) { insert_" + table + "_one(object: $o) { " + key +
                                " } }";
        const Json d = gql(doc.c_str(), Json{{"o", object}});
        return d["insert_" + std::string(table) + "_one"][key].get<std::int64_t>();
    }

    // One of everything; the custom fixture and its own profile name each other.
    void seed() {
        const auto brand = insert("brands", {{"name", "Own Brand"}});
        const auto patch = insert("patches", {{"name", "Stage"}});
        const auto fixture = insert("fixtures", {{"name", "Custom Bar"},
                                                 {"patch_id", patch},
                                                 {"brand_id", brand},
                                                 {"starting_dmx_address", 1}});
        const auto profile =
            insert("fixture_profiles", {{"name", "Own 4ch"},
                                        {"fixture_id", fixture},
                                        {"channels", Json::array({{{"name", "Dimmer"}}})}});
        gql("mutation ($id: Int!, $p: Int!) { update_fixtures_by_pk(pk_columns: {id: $id}, "
            "_set: {active_profile_id: $p}) { id } }",
            {{"id", fixture}, {"p", profile}});
        const auto group = insert("fixture_groups", {{"name", "All"}, {"patch_id", patch}});
        insert("fixture_group_fixtures", {{"fixture_group_id", group}, {"fixture_id", fixture}},
               "fixture_id");
        const auto color =
            insert("effects", {{"name", "Red"},
                               {"effect_type", "generic"},
                               {"channel_updates", Json::parse(R"([{"channelName":"color"}])")}});
        const auto fade = insert("effects", {{"name", "Fade"}, {"fade_from_id", color}});
        const auto preset =
            insert("effect_presets", {{"name", "Red preset"}, {"effect_id", color}});
        const auto show = insert("shows", {{"name", "Intro"}, {"patch_id", patch}});
        const auto row = insert("timeline_rows", {{"show_id", show}, {"fixture_id", fixture}});
        insert("timeline_frames", {{"timeline_row_id", row}, {"effect_id", color}});
        insert("timeline_frames", {{"timeline_row_id", row},
                                   {"effect_id", fade},
                                   {"frame_index", 1},
                                   {"source_preset_id", preset}});
        insert("panel_item_presets", {{"name", "Flash"}, {"panel_ui", {{"inhibit", true}}}});
        const auto panel = insert("effects_panels", {{"name", "Queue"}, {"patch_id", patch}});
        insert("effects_panel_shows", {{"effects_panel_id", panel}, {"show_id", show}});
        insert("effects_panel_items", {{"effects_panel_id", panel}, {"effect_id", color}});
        const auto qp = insert("queue_playback_panels", {{"name", "Cues"}, {"patch_id", patch}});
        insert("queue_playback_panel_items",
               {{"queue_playback_panel_id", qp},
                {"show_id", show},
                {"effects", Json::array({{{"fixture_id", fixture}, {"level", 255}}})}});
        insert("playback_files", {{"name", "Rec"}, {"filename", "rec.opf"}});
        fixtureServerId = fixture;
    }

    QString scalar(const QString& sql) { return kltest::RawDb(path).scalar(sql); }
    int count(const char* table) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }

    std::optional<kl::FullSyncIngestResult> downloadAll() {
        return await(download->downloadAll(), 60000);
    }

    QString uid, token;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvora.db"));
    std::shared_ptr<kl::SqlCache> cache;
    std::shared_ptr<kl::SyncIngestNotifier> ingest;
    std::shared_ptr<kl::HttpGraphqlClient> client;
    std::unique_ptr<kl::InitialDownloadNotifier> download;
    std::int64_t fixtureServerId = 0;
};

const char* kTables[] = {"drift_brands",
                         "drift_patches",
                         "drift_fixtures",
                         "drift_fixture_profiles",
                         "drift_fixture_groups",
                         "drift_fixture_group_fixtures",
                         "drift_effects",
                         "drift_effect_presets",
                         "drift_shows",
                         "drift_timeline_rows",
                         "drift_timeline_frames",
                         "drift_panel_item_presets",
                         "drift_effects_panels",
                         "drift_effects_panel_shows",
                         "drift_effects_panel_items",
                         "drift_queue_playback_panels",
                         "drift_queue_playback_panel_items",
                         "drift_playback_files",
                         "drift_channel_names"};

TEST_F(InitialDownload, EveryEntityKindArrivesAndASecondRunChangesNothing) {
    seed();
    std::vector<QString> labels;
    QObject::connect(download.get(), &kl::InitialDownloadNotifier::stateChanged, [&] {
        if (!download->ingestingLabelText().isEmpty() &&
            (labels.empty() || labels.back() != download->ingestingLabelText()))
            labels.push_back(download->ingestingLabelText());
    });
    const auto r = downloadAll();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->totalFailed(), 0) << r->toString().toStdString();
    EXPECT_EQ(r->totalDeferred(), 0) << r->toString().toStdString();
    for (const QString& key : kl::initialDownloadKeys())
        EXPECT_EQ(download->state().statuses.at(key), kl::EntityDownloadStatus::completed)
            << key.toStdString();
    EXPECT_FALSE(download->isRunning());
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "Starting ingest...");
    EXPECT_EQ(labels.back(), "Retrying Deferred Items...");

    // The user's own rows and the System library (3 brands, 5 fixtures with 8 profiles, the
    // generic fixture with its 4 template profiles).
    EXPECT_EQ(count("drift_brands"), 4);
    EXPECT_EQ(count("drift_fixtures"), 7);
    EXPECT_EQ(count("drift_fixture_profiles"), 13);
    EXPECT_EQ(count("drift_fixture_profiles WHERE is_template = 1"), 4);
    EXPECT_EQ(count("drift_timeline_frames"), 2);
    EXPECT_EQ(count("drift_effects_panel_shows"), 1);
    EXPECT_GT(count("drift_channel_names"), 0);
    const QString fixtureLocal =
        scalar(QStringLiteral("SELECT local_id FROM drift_fixtures WHERE server_id = %1")
                   .arg(fixtureServerId));
    EXPECT_EQ(scalar("SELECT fixture_id FROM drift_fixture_profiles WHERE name = 'Own 4ch'"),
              fixtureLocal);
    EXPECT_EQ(scalar("SELECT active_profile_id FROM drift_fixtures WHERE name = 'Custom Bar'"),
              scalar("SELECT local_id FROM drift_fixture_profiles WHERE name = 'Own 4ch'"));
    EXPECT_EQ(scalar("SELECT effects_json FROM drift_queue_playback_panel_items"),
              QStringLiteral(R"([{"fixture_id":%1,"level":255}])").arg(fixtureLocal));
    EXPECT_EQ(scalar("SELECT type FROM drift_effects WHERE name = 'Red'"), "color");
    EXPECT_EQ(scalar("SELECT type FROM drift_effects WHERE name = 'Fade'"), "fade");
    EXPECT_EQ(count("drift_mutations"), 0);

    std::map<std::string, QString> before;
    for (const char* t : kTables)
        before[t] =
            scalar(QStringLiteral("SELECT group_concat(%2) FROM %1")
                       .arg(QLatin1String(t), std::string_view(t) == "drift_fixture_group_fixtures"
                                                  ? QStringLiteral("fixture_local_id")
                                              : std::string_view(t) == "drift_channel_names"
                                                  ? QStringLiteral("name")
                                                  : QStringLiteral("local_id")));
    const auto again = downloadAll();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->totalFailed(), 0);
    EXPECT_EQ(again->totalDeferred(), 0);
    for (const char* t : kTables)
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT group_concat(%2) FROM %1")
                       .arg(QLatin1String(t), std::string_view(t) == "drift_fixture_group_fixtures"
                                                  ? QStringLiteral("fixture_local_id")
                                              : std::string_view(t) == "drift_channel_names"
                                                  ? QStringLiteral("name")
                                                  : QStringLiteral("local_id"))),
            before[t])
            << t;
}

TEST_F(InitialDownload, ADanglingReferenceWaitsAndTheRestArrives) {
    const auto patch = insert("patches", {{"name", "Stage"}});
    const auto effect = insert("effects", {{"name", "Red"}});
    // A preset kept out of every download: the frame made from it refers to nothing here.
    const auto hidden = insert("effect_presets", {{"effect_id", effect}, {"fennick_copy", true}});
    const auto show = insert("shows", {{"name", "Intro"}, {"patch_id", patch}});
    const auto row = insert("timeline_rows", {{"show_id", show}});
    insert("timeline_frames", {{"timeline_row_id", row}, {"effect_id", effect}});
    insert("timeline_frames", {{"timeline_row_id", row},
                               {"effect_id", effect},
                               {"frame_index", 1},
                               {"source_preset_id", hidden}});
    const auto r = downloadAll();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->timelineFrames.ingested, 1);
    ASSERT_EQ(r->timelineFrames.deferred.size(), 1u);
    EXPECT_EQ(r->timelineFrames.deferred[0].sourcePresetId, hidden);
    EXPECT_EQ(r->totalFailed(), 0);
    EXPECT_EQ(count("drift_timeline_frames"), 1);
    EXPECT_EQ(count("drift_shows"), 1);
}

TEST_F(InitialDownload, AServerErrorFailsOnlyItsPhase) {
    seed();
    // The third request (the patches) answers 500.
    ASSERT_EQ(cloud()
                  .admin("POST", "/__admin/fault",
                         R"({"path":"/v1/graphql","count":1,"skip":2,"status":500})")
                  .status,
              200);
    const auto r = downloadAll();
    ASSERT_TRUE(r);
    const auto& st = download->state();
    EXPECT_EQ(st.statuses.at("patches"), kl::EntityDownloadStatus::failed);
    EXPECT_TRUE(st.errors.at("patches").has_value());
    EXPECT_EQ(st.statuses.at("brands"), kl::EntityDownloadStatus::completed);
    EXPECT_EQ(st.statuses.at("playbackFiles"), kl::EntityDownloadStatus::completed);
    EXPECT_EQ(count("drift_patches"), 0);
    // What hangs on the patch waits; what does not is stored.
    EXPECT_GT(r->totalDeferred(), 0);
    EXPECT_EQ(count("drift_playback_files"), 1);
    EXPECT_EQ(count("drift_effects"), 2);
}

TEST_F(InitialDownload, NobodySignedInDownloadsNothing) {
    uid.clear();
    const auto r = await(download->downloadAll());
    EXPECT_FALSE(r);
    EXPECT_TRUE(download->state().statuses.empty());
    EXPECT_FALSE(download->isRunning());
}

TEST_F(InitialDownload, TheFixtureLibraryAlone) {
    seed();
    const auto r = await(download->downloadFixtureData(), 60000);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->totalFailed(), 0);
    std::set<QString> keys;
    for (const auto& [k, v] : download->state().statuses)
        keys.insert(k);
    EXPECT_EQ(keys, (std::set<QString>{"brands", "channelNames", "profiles", "fixtures"}));
    EXPECT_EQ(count("drift_shows"), 0);
    EXPECT_EQ(count("drift_brands"), 4);
}

} // namespace

// A whole table's reply is parsed on a worker thread: the same response as a parse on the
// requesting thread, handed over on that thread; a body that is no reply fails either way.
TEST_F(InitialDownload, RepliesParsedOffThreadArriveOnTheRequestingThread) {
    seed();
    const kl::GraphqlRequest onThread{.document = "query { brands { id name } }"};
    kl::GraphqlRequest offThread = onThread;
    offThread.parseOffThread = true;
    QThread* deliveredOn = nullptr;
    const auto response = await(client->send(offThread).then([&](kl::GraphqlResponse r) {
        deliveredOn = QThread::currentThread();
        return r;
    }));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_FALSE(response.hasError());
    EXPECT_EQ(response.data, await(client->send(onThread)).data);
    EXPECT_FALSE(response.data.at("brands").empty());

    for (const kl::GraphqlRequest* request :
         {&onThread, static_cast<const kl::GraphqlRequest*>(&offThread)}) {
        ASSERT_EQ(cloud()
                      .admin("POST", "/__admin/fault",
                             R"({"path":"/v1/graphql","action":"malformed","status":200})")
                      .status,
                  200);
        auto failed = client->send(*request);
        EXPECT_THROW(await(failed), kl::GraphqlRequestError);
    }
}
