// Sync up against the local cloud over loopback: an upload run of 2,000 pending outbox rows
// (100 patches and 1,900 fixtures of them, one mutation at a time as the run sends them), and
// the launch-time remote change check of a user with 20 patches and 2,000 fixtures, ten of
// them changed on the server since the last check.
//
// Targets: at least 500 mutations per second end to end; the check under 1 s. The work runs
// on the database worker and the server, so the timings are real time. BM_RoundTrip is the
// floor under the run (one bare insert per round trip through the same HTTP client), and
// BM_DatabaseHop the unit of its local work (a mutation takes about three hops).
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Database/sync/awaitable.h"
#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Database/sync/remote_check_local_adapter.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "support/local_cloud.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kl;

namespace {

kltest::LocalCloud* g_cloud = nullptr;

// Blocks in the event loop until the future finishes, as the application's loop does: a loop
// that spins on processEvents takes a core from the server and the database worker.
template <class T> T wait(QFuture<T> f) {
    if (!f.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(f);
        if (!f.isFinished()) loop.exec();
    }
    if constexpr (!std::is_void_v<T>)
        return f.result();
    else
        f.waitForFinished();
}

struct Device {
    QTemporaryDir dir;
    std::unique_ptr<SqlCache> cache;
    std::shared_ptr<HttpGraphqlClient> client;
    QString uid;
    std::unique_ptr<MutationUploadNotifier> uploader;

    explicit Device(const QString& email) {
        registerRepositories();
        cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("kelvora.db")});
        cache->init();
        // The database runs with synchronous=NORMAL beside its write-ahead log;
        // KL_BENCH_SYNCHRONOUS=FULL shows what a flush to disk at every commit would cost.
        if (qEnvironmentVariable("KL_BENCH_SYNCHRONOUS") == QLatin1String("FULL"))
            wait(cache->db().customSelect(QStringLiteral("PRAGMA synchronous = FULL")));
        const QJsonObject j = g_cloud->signUp(email, QStringLiteral("secret1"));
        uid = j.value("localId").toString();
        client = std::make_shared<HttpGraphqlClient>(QUrl(g_cloud->graphqlUrl()),
                                                     j.value("idToken").toString(),
                                                     std::make_shared<QNetworkAccessManager>());
        wait(cache->setCurrentUserId(uid));
        MutationUploadNotifier::Services s;
        auto c = client;
        s.client = [c] { return readyFuture(std::shared_ptr<GraphqlClient>(c)); };
        SqlCache* raw = cache.get();
        s.cache = [raw] { return raw; };
        const QString u = uid;
        s.userId = [u] { return std::optional<QString>(u); };
        uploader = std::make_unique<MutationUploadNotifier>(std::move(s));
    }
    ~Device() { wait(cache->db().close()); }

    // Local rows written as the user would, each with its outbox record.
    std::vector<std::int64_t> write(int patches, int fixtures) {
        std::vector<std::int64_t> patchIds, fixtureIds;
        for (int i = 0; i < patches; ++i)
            patchIds.push_back(wait(cache->patchRepo->upsert(
                PatchSnapshot{.name = QStringLiteral("Patch %1").arg(i)}, WriteSource::user, uid)));
        for (int i = 0; i < fixtures; ++i)
            fixtureIds.push_back(wait(cache->fixtureRepo->upsert(
                FixtureSnapshot{.name = QStringLiteral("Fixture %1").arg(i),
                                .startingDmxAddress = 1 + (i % 500),
                                .patchId = patchIds[i % patchIds.size()],
                                .universe = i / 500},
                WriteSource::user, uid)));
        return fixtureIds;
    }
};

void BM_UploadRun(benchmark::State& state) {
    constexpr int kRows = 2000;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(QStringLiteral("upload%1@example.com").arg(round++));
        device->write(100, kRows - 100);
        state.ResumeTiming();
        const MutationUploadResult r = wait(device->uploader->uploadAll());
        state.PauseTiming();
        if (r.uploaded != kRows) state.SkipWithError("not every row was uploaded");
        device.reset();
        state.ResumeTiming();
    }
    state.counters["mutations_per_s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

// One awaited read on the database worker, resumed on this thread: the unit of the run's
// local work.
QFuture<int> hops(const SqlCache* cache, std::int64_t id, int n) {
    for (int i = 0; i < n; ++i)
        co_await cache->patchRepo->getServerId(id);
    co_return n;
}

void BM_DatabaseHop(benchmark::State& state) {
    Device device(QStringLiteral("hop@example.com"));
    device.write(1, 1); // patch 1
    for (auto _ : state)
        wait(hops(device.cache.get(), 1, 1000));
    state.counters["hops_per_s"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}

// The floor under the upload run: the same number of round trips of bare inserts.
void BM_RoundTrip(benchmark::State& state) {
    Device device(QStringLiteral("roundtrip@example.com"));
    const GraphqlRequest insert{
        .document = "mutation($o: patches_insert_input!) { insert_patches_one(object: $o) { id } }",
        .variables = Json{{"o", {{"name", "Bare"}}}},
        .isMutation = true};
    for (auto _ : state)
        for (int i = 0; i < 200; ++i)
            wait(device.client->execute(insert));
    state.counters["mutations_per_s"] =
        benchmark::Counter(200, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RemoteChangeCheck(benchmark::State& state) {
    Device device(QStringLiteral("check@example.com"));
    const auto fixtures = device.write(20, 2000);
    if (wait(device.uploader->uploadAll()).uploaded != 2020) {
        state.SkipWithError("setup upload failed");
        return;
    }
    auto client = device.client;
    RemoteChangeCheckService::RunQuery run = [client](QString doc, Json vars) {
        return client->execute(GraphqlRequest{.document = doc, .variables = vars})
            .then([](const GraphqlResponse& r) {
                if (r.hasError()) throw GraphqlRequestError(*r.errorMessage);
                return r.data;
            });
    };
    RemoteChangeCheckService service(
        run, device.uid, device.cache->metadataRepo,
        std::make_shared<SqlCacheRemoteCheckIndex>(*device.cache, device.uid));
    wait(service.check({})); // seeds the watermarks
    for (int i = 0; i < 10; ++i) {
        const auto sid = *wait(device.cache->fixtureRepo->getServerId(fixtures[i * 100]));
        wait(client->execute(GraphqlRequest{
            .document = "mutation($id: Int!) { update_fixtures_by_pk(pk_columns: {id: $id}, _set: "
                        "{name: \"Changed elsewhere\"}) { id } }",
            .variables = Json{{"id", sid}}}));
    }
    int updated = 0;
    for (auto _ : state) {
        const auto report = wait(service.check({}));
        updated = report ? int(report->changeSets[2].updatedIds.size()) : -1;
    }
    if (updated != 10) state.SkipWithError("the check did not find the ten changed fixtures");
    state.counters["updated_found"] = updated;
}

} // namespace

BENCHMARK(BM_UploadRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DatabaseHop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RemoteChangeCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kl::Logs::setMinVerbosity(kl::LogLevel::warn);
    kltest::LocalCloud cloud;
    if (!cloud.start()) {
        std::fprintf(stderr, "local cloud: %s\n", qPrintable(cloud.error()));
        return 1;
    }
    g_cloud = &cloud;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_cloud = nullptr;
    return 0;
}
