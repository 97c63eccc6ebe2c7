// The initial download and ingest of a large user from the local cloud over loopback: 20
// patches, 2,000 fixtures, 200 shows of 20 rows and 50 frames each (200,000 frames). Timed
// end to end (thirteen requests, parse, ingest into a fresh SQLite file), and apart: the JSON
// parse of the largest answer (shows with rows and frames) into payloads, and the ingest of
// the downloaded lists alone. The work crosses threads (database worker, ingest thread), so
// the times are wall-clock.
//
// Target: the whole download and ingest under 10 s.

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Models/Data/cloud/show_payload.h"
#include "Models/Data/cloud/timeline_frame_payload.h"
#include "Models/Data/cloud/timeline_row_payload.h"
#include "Providers/sync/initial_download_provider.h"
#include "support/local_cloud.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <set>

#include "bench_ratio.h"

namespace {

using kl::Json;

// The state the three benchmarks share: one server, the signed-up user's id and token, and `ok`,
// which turns true only when sign-up gave an id and every seeding step returned the expected
// count. Each benchmark tests `ok` before it uses the rest.
struct World {
    kltest::LocalCloud cloud;
    QString uid, token;
    bool ok = false;
};

World& world();

// Waits in the event loop as the application's loop does (spinning would take a core from
// the server and the workers); the tick wakes it now and then to look at `done` again.
bool spin(const std::function<bool()>& done, int timeoutMs = 120000) {
    // `done` is tested before the clock, so a future that has already finished returns true
    // without a pass of the event loop, and one that finishes just past the limit still counts.
    // False means the work is still pending, and its result must not be read then.
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Posts one GraphQL document as the seeded user and returns its "data". Failure is a null value,
// not an exception, and callers test `is_null()`; an answer object without "data" comes back null
// as well.
Json gql(World& w, const std::string& document, const Json& variables) {
    const Json body{{"query", document}, {"variables", variables}};
    const auto r = w.cloud.call("POST", "/v1/graphql", QByteArray::fromStdString(body.dump()),
                                w.token.toUtf8());
    // The last argument turns exceptions off, so a body that is not JSON becomes a discarded
    // value. It is tested first below, and the start of the body is printed either way.
    Json j = Json::parse(r.body.toStdString(), nullptr, false);
    if (j.is_discarded() || j.contains("errors")) {
        std::fprintf(stderr, "seed failed: %s\n", r.body.left(400).constData());
        return Json();
    }
    return j["data"];
}

// Inserts the objects in batches; returns their ids in order.
std::vector<std::int64_t> insertMany(World& w, const std::string& table, const Json& objects,
                                     std::size_t batch = 5000) {
    // A batch that fails makes the whole result empty, though batches before it stay on the
    // server. Callers therefore compare the size with the count they sent. An empty input sends no
    // request.
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < objects.size(); i += batch) {
        Json part = Json::array();
        // The bound cuts the last batch short: 4,000 rows at the default 5,000 go as a single
        // request of 4,000.
        for (std::size_t k = i; k < std::min(objects.size(), i + batch); ++k)
            part.push_back(objects[k]);
        const Json d = gql(w,
                           "mutation ($o: [" + table + "_insert_input!]!) { insert_" + table +
                               "(objects: $o) { returning { id } } }",
                           {{"o", part}});
        if (d.is_null()) return {};
        for (const auto& r : d["insert_" + table]["returning"])
            ids.push_back(r["id"].get<std::int64_t>());
    }
    return ids;
}

// Parents go in before their children, because each child names its parent by the id the server
// has just returned: patches, fixtures, effects, shows, rows, frames. The counts add up to 20 +
// 2,000 + 2 + 200 + 4,000 + 200,000 = 206,222 rows. The first short count stops the seeding.
bool seed(World& w) {
    Json patches = Json::array();
    for (int i = 0; i < 20; ++i)
        patches.push_back({{"name", "Patch " + std::to_string(i)}});
    const auto patchIds = insertMany(w, "patches", patches);
    if (patchIds.size() != 20) return false;
    // Fifty fixtures share a universe, ten addresses apart. Fixture 57 gets patch index 17,
    // address 1 + 7 * 10 = 71 and universe 1; the highest address is 491.
    Json fixtures = Json::array();
    for (int i = 0; i < 2000; ++i)
        fixtures.push_back({{"name", "Fixture " + std::to_string(i)},
                            {"patch_id", patchIds[i % 20]},
                            {"starting_dmx_address", 1 + (i % 50) * 10},
                            {"universe", i / 50}});
    const auto fixtureIds = insertMany(w, "fixtures", fixtures);
    if (fixtureIds.size() != 2000) return false;
    const auto effectIds = insertMany(
        w, "effects",
        Json::array({{{"name", "Red"},
                      {"channel_updates", Json::parse(R"([{"channelName":"color","value":255}])")}},
                     {{"name", "Dim"}}}));
    if (effectIds.size() != 2) return false;
    Json shows = Json::array();
    for (int i = 0; i < 200; ++i)
        shows.push_back({{"name", "Show " + std::to_string(i)}, {"patch_id", patchIds[i % 20]}});
    const auto showIds = insertMany(w, "shows", shows);
    if (showIds.size() != 200) return false;
    // Rows walk through the fixtures in order and wrap around: show 99 ends on fixture index 1,999
    // and show 100 starts again at 0, so each fixture is used by two rows.
    Json rows = Json::array();
    for (int s = 0; s < 200; ++s)
        for (int r = 0; r < 20; ++r)
            rows.push_back({{"show_id", showIds[s]},
                            {"layout_index", r},
                            {"fixture_id", fixtureIds[(s * 20 + r) % 2000]}});
    const auto rowIds = insertMany(w, "timeline_rows", rows);
    if (rowIds.size() != 4000) return false;
    // Within a row the two effects alternate: even frame indexes take the first, odd ones the
    // second. At 20,000 to a batch the 200,000 frames need ten requests.
    Json frames = Json::array();
    for (std::size_t r = 0; r < rowIds.size(); ++r)
        for (int f = 0; f < 50; ++f)
            frames.push_back({{"timeline_row_id", rowIds[r]},
                              {"effect_id", effectIds[f % 2]},
                              {"frame_index", f},
                              {"duration", 500}});
    return insertMany(w, "timeline_frames", frames, 20000).size() == 200000;
}

// Starts and seeds the server on the first call and hands out the same object afterwards.
// Benchmarks call it ahead of their timing loop, so the seeding is not part of a measured time.
World& world() {
    static World w;
    static bool tried = false;
    if (tried) return w;
    // Set before the attempt, so a failed start or seeding is not repeated by the next benchmark;
    // that one finds `ok` false and skips.
    tried = true;
    if (!w.cloud.start()) {
        std::fprintf(stderr, "local cloud: %s\n", qPrintable(w.cloud.error()));
        return w;
    }
    const QJsonObject user = w.cloud.signUp("bench@example.com", "secret1");
    w.uid = user.value("localId").toString();
    w.token = user.value("idToken").toString();
    QElapsedTimer t;
    t.start();
    w.ok = !w.uid.isEmpty() && seed(w);
    std::fprintf(stderr, "seeded in %lld ms\n", static_cast<long long>(t.elapsed()));
    return w;
}

// A fresh database in a directory of its own. `dir` is declared before `cache` so that it is
// destroyed after it, and the files are removed once this object has let go of the cache.
struct LocalDb {
    QTemporaryDir dir;
    std::shared_ptr<kl::SqlCache> cache;
    LocalDb() {
        kl::registerRepositories();
        cache = std::make_shared<kl::SqlCache>(
            kl::DatabaseOptions{.path = dir.filePath(QStringLiteral("kelvora.db"))});
        cache->init();
    }
    ~LocalDb() {
        // Closing is asynchronous, so the destructor waits for it here, before the members and
        // with them the directory go away.
        auto f = cache->db().close();
        spin([&] { return f.isFinished(); });
    }
};

// Wires a download to the given server and database. The callbacks hold `w` and `db` by reference,
// so both must outlive the returned object; the client and the ingest are shared pointers captured
// by value and live as long as the callbacks. Each call makes its own network manager, so no open
// connection carries over from an earlier iteration.
std::unique_ptr<kl::InitialDownloadNotifier> makeDownload(World& w, LocalDb& db) {
    auto client = std::make_shared<kl::HttpGraphqlClient>(
        QUrl(w.cloud.graphqlUrl()), w.token, std::make_shared<QNetworkAccessManager>());
    auto ingest = std::make_shared<kl::SyncIngestNotifier>(db.cache);
    kl::InitialDownloadNotifier::Services s;
    s.client = [client]() -> std::shared_ptr<kl::GraphqlClient> { return client; };
    s.userId = [&w] { return w.uid; };
    s.ingest = [ingest] { return ingest; };
    s.database = [&db] { return db.cache; };
    return std::make_unique<kl::InitialDownloadNotifier>(std::move(s));
}

void BM_InitialDownloadAndIngest(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("no local cloud or seeding failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        LocalDb db;
        auto download = makeDownload(w, db);
        state.ResumeTiming();
        auto f = download->downloadAll();
        // The order matters: `result()` blocks the calling thread until the future is done, which
        // would stop the event loop the network replies need. After a timeout the short circuit
        // skips it. The floor of 206,000 lies just under the 206,222 seeded rows, so a run that
        // lost a list of shows, rows or frames cannot pass as a fast one.
        if (!spin([&] { return f.isFinished(); }) || !f.result() ||
            f.result()->totalIngested() < 206000) {
            state.SkipWithError("download failed");
            return;
        }
        state.PauseTiming();
        // The download goes before `db`, which its callbacks refer to, and with the timer paused.
        download.reset();
        state.ResumeTiming();
    }
    klbench::atMost(state, "real_time", 10000);
}

// The raw answer of the shows query, fetched once.
const QByteArray& showsBody() {
    // An empty body doubles as the mark for "not fetched yet", so a call that got nothing asks
    // again next time. Callers check `world().ok` first, since the query needs the user's id and
    // token.
    static QByteArray body;
    if (!body.isEmpty()) return body;
    World& w = world();
    const Json req{{"query", R"(query LoadMyShows($userId: String!) {
  shows(where: {created_by_id: {_eq: $userId}}) {
    id name bpm_mode broadcast_mode default_frame_time default_universe patch_id total_time
    playback_rate created_by_id created_on updated_on
    timeline_rows { id name show_id fixture_id fixture_group_id layout_index created_by_id
      updated_on timeline_frames: frames { id name effect_id timeline_row_id frame_index
      duration source_preset_id created_by_id updated_on } } } })"},
                   {"variables", {{"userId", w.uid.toStdString()}}}};
    body =
        w.cloud.call("POST", "/v1/graphql", QByteArray::fromStdString(req.dump()), w.token.toUtf8())
            .body;
    return body;
}

// Measures the text parse plus one payload per frame; shows and rows are only walked through, not
// turned into payloads.
void BM_ParseShowsAnswer(benchmark::State& state) {
    if (!world().ok) {
        state.SkipWithError("no local cloud or seeding failed");
        return;
    }
    const QByteArray& body = showsBody();
    std::size_t frames = 0;
    for (auto _ : state) {
        // Parses straight from the byte array's memory, without a copy into a string that would
        // add to the time.
        const Json j = Json::parse(body.constData(), body.constData() + body.size());
        // Reset in each iteration, so the counter reports the frames of one parse, 200 * 20 * 50 =
        // 200,000, whatever the number of iterations.
        frames = 0;
        for (const auto& show : j["data"]["shows"])
            for (const auto& row : show["timeline_rows"])
                for (const auto& f : row["timeline_frames"]) {
                    // Keeps the compiler from dropping a payload nobody reads.
                    benchmark::DoNotOptimize(kl::TimelineFramePayload::fromJson(f));
                    ++frames;
                }
    }
    state.counters["frames"] = double(frames);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * body.size());
}

void BM_IngestOnly(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("no local cloud or seeding failed");
        return;
    }
    // The shows bundle as the download hands it over, and the parents it names.
    static kl::IngestLists lists;
    // Sets, because the same parents are named again and again: 200 shows name 20 patches, and
    // 200,000 frames name two effects.
    static std::set<std::int64_t> patchIds, effectIds;
    static bool captured = false;
    // Flattens the nested answer once, outside the timing. Each show trades its nested rows for a
    // list of 20 row ids, each row its frames for 50 frame ids, and the rows and frames move to
    // lists of their own, which gives 200 shows, 4,000 rows and 200,000 frames.
    if (!captured) {
        const Json j = Json::parse(showsBody().toStdString());
        for (const auto& show : j["data"]["shows"]) {
            Json s = show;
            Json ids = Json::array();
            for (const auto& row : show["timeline_rows"]) {
                ids.push_back(row["id"]);
                Json r = row;
                Json fids = Json::array();
                for (const auto& fr : row["timeline_frames"]) {
                    fids.push_back(fr["id"]);
                    lists.timelineFrames.push_back(kl::TimelineFramePayload::fromJson(fr));
                    effectIds.insert(lists.timelineFrames.back().effectId);
                }
                r.erase("timeline_frames");
                r["timeline_frame_ids"] = fids;
                lists.timelineRows.push_back(kl::TimelineRowPayload::fromJson(r));
                r.erase("fixture_id"); // fixtures are not part of this measurement
            }
            s.erase("timeline_rows");
            s["timeline_row_ids"] = ids;
            lists.shows.push_back(kl::ShowPayload::fromJson(s));
            patchIds.insert(lists.shows.back().patchId);
        }
        // Only patches and effects are stored as parents below, so the rows must not name a
        // fixture that the fresh database does not hold.
        for (auto& row : lists.timelineRows)
            row.fixtureId.reset();
        captured = true;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new database for each iteration, so the ingest meets empty show, row and frame tables
        // every time instead of rows left by the previous pass.
        LocalDb db;
        // The parents the shows need, as the phases before them would store them.
        auto ingest = std::make_shared<kl::SyncIngestNotifier>(db.cache);
        kl::IngestLists parents;
        for (auto id : patchIds)
            parents.patches.push_back(kl::PatchPayload{.id = id});
        for (auto id : effectIds)
            parents.effects.push_back(kl::EffectPayload{.id = id, .effectType = "generic"});
        auto p = ingest->ingestAll(std::move(parents));
        spin([&] { return p.isFinished(); });
        // The ingest is given its lists by move, so it gets a copy and the static original stays
        // whole for the next iteration. The copying is done while the timer is paused.
        kl::IngestLists copy = lists;
        state.ResumeTiming();
        auto f = ingest->ingestAll(std::move(copy));
        spin([&] { return f.isFinished(); });
        benchmark::DoNotOptimize(f.result().totalIngested());
    }
}

} // namespace

// The iteration counts are fixed and small because one pass handles hundreds of thousands of rows.
// Any of the three can run alone through a filter, since each gets its data from `world()` or
// `showsBody()` on demand.
BENCHMARK(BM_InitialDownloadAndIngest)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ParseShowsAnswer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_IngestOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) {
    // Must exist before the benchmarks run: the timers, the network client and the event loop in
    // `spin` all depend on it.
    QCoreApplication app(argc, argv);
    // KL_BENCH_LOG=1 shows the phase timings of the download and the ingest.
    kl::Logs::setMinVerbosity(qEnvironmentVariableIsSet("KL_BENCH_LOG") ? kl::LogLevel::debug
                                                                        : kl::LogLevel::warn);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
