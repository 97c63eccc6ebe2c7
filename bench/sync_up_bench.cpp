// Sync up against the local cloud over loopback: an upload run of 2,000 pending outbox rows
// (100 patches and 1,900 fixtures of them, one mutation at a time as the run sends them), and
// the launch-time remote change check of a user with 20 patches and 2,000 fixtures, ten of
// them changed on the server since the last check.
//
// Targets: at least 500 mutations per second end to end; the check under 1 s. The work runs
// on the database worker and the server, so the timings are real time. The floor under the
// run is a plain client: one blocking keep-alive socket that posts each request and reads its
// whole answer, nothing of ours in the way. BM_UploadRun has it post the very requests a run
// of the same rows sent (recorded once, on a device of its own, before the timer starts), in
// the same iterations (rows_vs_plain: the run's rows per second over the plain client's,
// target at least 0.8); BM_RoundTrip times the application's own HTTP client against it on
// bare inserts (client_vs_plain); BM_DatabaseHop the unit of the run's local work.
// server_cpu_vs_plain: the local cloud's own CPU time for the run over that for the plain
// client's requests; near 1, as both ask the server for the same work.
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Database/sync/remote_check_local_adapter.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/graphql_client_service.h"
#include "Models/Data/cloud/awaitable.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "support/local_cloud.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench_ratio.h"
#include "event_loop_wait.h"
#include "local_cloud_runs.h"

using namespace kl;

namespace {

kltest::LocalCloud* g_cloud = nullptr;

template <class T> T wait(QFuture<T> f) {
    return klbench::waitInLoop(std::move(f));
}

// The plain client: HTTP/1.1 over one kept-alive loopback socket, each request written whole
// and its answer read to the end of its Content-Length before the next goes.
class PlainClient {
public:
    PlainClient(const QUrl& url, const QString& token) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(url.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(_fd);
            _fd = -1;
        }
        _head = "POST " + url.path().toUtf8() +
                " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) +
                "\r\nContent-Type: application/json\r\nAuthorization: Bearer " + token.toUtf8() +
                "\r\nContent-Length: ";
    }
    ~PlainClient() {
        if (_fd >= 0) ::close(_fd);
    }
    // The answer's body, or empty when the connection failed.
    QByteArray post(const QByteArray& body) {
        if (_fd < 0) return {};
        const QByteArray req = _head + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        for (qsizetype sent = 0; sent < req.size();) {
            const ssize_t n = ::send(_fd, req.constData() + sent, size_t(req.size() - sent), 0);
            if (n <= 0) return {};
            sent += n;
        }
        QByteArray in;
        qsizetype headEnd = -1, length = -1;
        char buf[16384];
        while (headEnd < 0 || in.size() < headEnd + length) {
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n <= 0) return {};
            in.append(buf, n);
            if (headEnd < 0 && (headEnd = in.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = in.left(headEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                if (at < 0) return {};
                length = head.mid(at + 15).split('\r').first().trimmed().toLongLong();
                headEnd += 4;
            }
        }
        return in.mid(headEnd, length);
    }

private:
    int _fd = -1;
    QByteArray _head;
};

const QByteArray kBareInsert =
    R"({"query":"mutation($o: patches_insert_input!) { insert_patches_one(object: $o) { id } }",)"
    R"("variables":{"o":{"name":"Bare"}}})";

// n bare inserts through the plain client; false when one of them did not come back with an id.
bool plainRoundTrips(PlainClient& plain, int n) {
    for (int i = 0; i < n; ++i)
        if (!plain.post(kBareInsert).contains("\"id\"")) return false;
    return true;
}

// n creates as the upload run sends a fixture (its document, its upsert on the client UUID,
// a fresh UUID each), through the plain client: what the server itself spends on the run's
// rows, against the bare insert.
bool plainFixtureCreates(PlainClient& plain, int n, int* serial) {
    // The patch the fixtures belong to, as the run's fixtures each name theirs.
    const QJsonObject patch = QJsonDocument::fromJson(plain.post(kBareInsert))
                                  .object()
                                  .value("data")
                                  .toObject()
                                  .value("insert_patches_one")
                                  .toObject();
    if (!patch.value("id").isDouble()) return false;
    const QByteArray patchId = QByteArray::number(patch.value("id").toInteger());
    for (int i = 0; i < n; ++i) {
        const QByteArray body =
            R"({"query":"mutation CreateFixture($object: fixtures_insert_input!) { )"
            R"(insert_fixtures_one(object: $object, on_conflict: {constraint: )"
            R"(fixtures_client_uuid_key, update_columns: [client_uuid]}) { id brand { id } } }",)"
            R"("operationName":"CreateFixture","variables":{"object":{"name":"Fixture",)"
            R"("starting_dmx_address":1,"patch_id":)" +
            patchId +
            R"(,"universe":0,"shared":false,"deprecated":false,"verified":false,)"
            R"("client_uuid":"plain-)" +
            QByteArray::number(++*serial) + R"("}}})";
        if (!plain.post(body).contains("\"id\"")) return false;
    }
    return true;
}

// The application's client with every request it sends kept, in the order it went, with the
// data of its answer: what the plain client posts as the run's floor.
class RecordingClient : public GraphqlClient {
public:
    struct Exchange {
        Json body;
        Json answer;
    };
    explicit RecordingClient(std::shared_ptr<GraphqlClient> inner) : _inner(std::move(inner)) {}
    QFuture<GraphqlResponse> execute(const GraphqlRequest& request) override {
        const std::size_t at = _log.size();
        _log.push_back({request.toJson(), Json()});
        return _inner->execute(request).then([this, at](const GraphqlResponse& r) {
            _log[at].answer = r.data;
            return r;
        });
    }
    const std::vector<Exchange>& log() const { return _log; }

private:
    std::shared_ptr<GraphqlClient> _inner;
    std::vector<Exchange> _log;
};

// The rows an answer's data says were made: each insert's table and the id it was given.
std::vector<std::pair<std::string, std::int64_t>> insertedRows(const Json& data) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    if (!data.is_object()) return out;
    for (const auto& [field, row] : data.items())
        if (field.starts_with("insert_") && field.ends_with("_one") && row.is_object() &&
            row.contains("id") && row["id"].is_number_integer())
            out.emplace_back(field.substr(7, field.size() - 11), row["id"].get<std::int64_t>());
    return out;
}

// A recorded run's requests as the plain client posts them again: each create with a client
// UUID of its own (the recorded ones are taken on the server), and each reference to a row the
// recording made ("patch_id" to one of "patches") aimed at the row the replay made in its
// place. The bodies are otherwise the bytes the application sent.
class Replay {
public:
    Replay(const std::vector<RecordingClient::Exchange>& log, int round)
        : _log(log), _round(round) {}

    // False when a request was not answered with the rows its recording was.
    bool post(PlainClient& plain) {
        for (const auto& e : _log) {
            Json body = e.body;
            rewrite(body["variables"]);
            const QByteArray answer = plain.post(QByteArray::fromStdString(body.dump()));
            const Json data =
                Json::parse(answer.toStdString(), nullptr, false).value("data", Json());
            const auto recorded = insertedRows(e.answer), replayed = insertedRows(data);
            if (recorded.size() != replayed.size()) return false;
            for (std::size_t i = 0; i < recorded.size(); ++i)
                _ids[recorded[i]] = replayed[i].second;
        }
        return true;
    }

private:
    std::optional<std::int64_t> replayedId(const std::string& key, std::int64_t id) const {
        const std::string stem = key.substr(0, key.size() - 3);
        for (const std::string& table : {stem + "s", stem + "es"})
            if (const auto found = _ids.find({table, id}); found != _ids.end())
                return found->second;
        return std::nullopt;
    }
    void rewrite(Json& v) {
        if (v.is_object()) {
            for (auto& [key, value] : v.items()) {
                if (key == "client_uuid" && value.is_string())
                    value = value.get<std::string>() + "-" + std::to_string(_round);
                else if (key.ends_with("_id") && value.is_number_integer()) {
                    if (const auto id = replayedId(key, value.get<std::int64_t>())) value = *id;
                } else
                    rewrite(value);
            }
        } else if (v.is_array()) {
            for (auto& item : v)
                rewrite(item);
        }
    }
    const std::vector<RecordingClient::Exchange>& _log;
    int _round;
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> _ids;
};

struct Device {
    QTemporaryDir dir;
    std::unique_ptr<SqlCache> cache;
    std::shared_ptr<HttpGraphqlClient> client;
    QString uid;
    QString token;
    std::unique_ptr<MutationUploadNotifier> uploader;
    // When asked for, every request the uploader sends is kept here.
    std::shared_ptr<RecordingClient> recorder;

    explicit Device(const QString& email, bool record = false) {
        registerRepositories();
        cache = std::make_unique<SqlCache>(DatabaseOptions{.path = dir.filePath("kelvora.db")});
        cache->init();
        // The database runs with synchronous=NORMAL beside its write-ahead log;
        // KL_BENCH_SYNCHRONOUS=FULL shows what a flush to disk at every commit would cost.
        if (qEnvironmentVariable("KL_BENCH_SYNCHRONOUS") == QLatin1String("FULL"))
            wait(cache->db().customSelect(QStringLiteral("PRAGMA synchronous = FULL")));
        const QJsonObject j = g_cloud->signUp(email, QStringLiteral("secret1"));
        uid = j.value("localId").toString();
        token = j.value("idToken").toString();
        client = std::make_shared<HttpGraphqlClient>(QUrl(g_cloud->graphqlUrl()),
                                                     j.value("idToken").toString(),
                                                     std::make_shared<QNetworkAccessManager>());
        wait(cache->setCurrentUserId(uid));
        MutationUploadNotifier::Services s;
        std::shared_ptr<GraphqlClient> c = client;
        if (record) c = recorder = std::make_shared<RecordingClient>(client);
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

// The CPU seconds the local cloud's process has used so far (all its threads), from
// /proc/<pid>/stat: what the server spends on each side of a ratio.
double serverCpuSeconds() {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(g_cloud->processId()));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name (which may hold spaces) start with the state, so
    // utime and stime are the 12th and 13th of them.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) return 0;
    return (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

void BM_UploadRun(benchmark::State& state) {
    constexpr int kRows = 2000;
    // The floor's requests: those of the same run on a device of its own, recorded before the
    // timer starts.
    Device recorded(QStringLiteral("upload-recorded@example.com"), true);
    recorded.write(100, kRows - 100);
    if (wait(recorded.uploader->uploadAll()).uploaded != kRows) {
        state.SkipWithError("the recorded run did not upload every row");
        return;
    }
    int round = 0;
    klbench::RatioMeter meter;
    double serverPlain = 0, serverOurs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(QStringLiteral("upload%1@example.com").arg(round));
        device->write(100, kRows - 100);
        // The plain client posts as a user of its own, who has no rows on the server yet, as
        // the run's user has none.
        const QString floorToken =
            g_cloud
                ->signUp(QStringLiteral("upload-floor%1@example.com").arg(round),
                         QStringLiteral("secret1"))
                .value("idToken")
                .toString();
        PlainClient plain(QUrl(g_cloud->graphqlUrl()), floorToken);
        Replay replay(recorded.recorder->log(), round++);
        state.ResumeTiming();
        const double s0 = serverCpuSeconds();
        bool plainOk = true;
        meter.baseline(state, [&] { plainOk = replay.post(plain); });
        if (!plainOk) {
            state.SkipWithError("a replayed request was not answered as its recording was");
            break;
        }
        const double s1 = serverCpuSeconds();
        MutationUploadResult r;
        meter.ours([&] { r = wait(device->uploader->uploadAll()); });
        state.PauseTiming();
        const double s2 = serverCpuSeconds();
        serverPlain += s1 - s0;
        serverOurs += s2 - s1;
        if (r.uploaded != kRows) {
            state.SkipWithError("not every row was uploaded");
            break;
        }
        device.reset();
        state.ResumeTiming();
    }
    state.counters["mutations_per_s"] =
        benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
    klbench::atLeast(state, "mutations_per_s", 500);
    state.counters["requests_per_row"] = double(recorded.recorder->log().size()) / kRows;
    meter.report(state, 0);
    // Rows per second over the plain client's round trips per second.
    state.counters["rows_vs_plain"] = meter.ratio() > 0 ? 1.0 / meter.ratio() : 0;
    klbench::atLeast(state, "rows_vs_plain", 0.8);
    // The server's CPU for the run over its CPU for the same requests from the plain client:
    // far from 1, the two no longer ask the server for the same work.
    state.counters["server_cpu_vs_plain"] = serverPlain > 0 ? serverOurs / serverPlain : 0;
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

// Bare inserts through the application's HTTP client against the plain client, in turns; and
// the plain client's fixture creates as the run sends them (upsert_vs_bare: the server's own
// share of the gap between the run and the bare floor).
void BM_RoundTrip(benchmark::State& state) {
    Device device(QStringLiteral("roundtrip@example.com"));
    PlainClient plain(QUrl(g_cloud->graphqlUrl()), device.token);
    const GraphqlRequest insert{
        .document = "mutation($o: patches_insert_input!) { insert_patches_one(object: $o) { id } }",
        .variables = Json{{"o", {{"name", "Bare"}}}},
        .isMutation = true};
    klbench::RatioMeter meter;
    double bareSeconds = 0, upsertSeconds = 0;
    int serial = 0;
    for (auto _ : state) {
        meter.baseline(state, [&] {
            if (!plainRoundTrips(plain, 200)) state.SkipWithError("a plain round trip failed");
        });
        meter.ours([&] {
            for (int i = 0; i < 200; ++i)
                if (wait(device.client->execute(insert)).hasError())
                    state.SkipWithError("an insert failed");
        });
        state.PauseTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (!plainRoundTrips(plain, 200)) state.SkipWithError("a plain round trip failed");
        const auto t1 = std::chrono::steady_clock::now();
        if (!plainFixtureCreates(plain, 200, &serial))
            state.SkipWithError("a plain fixture create failed");
        const auto t2 = std::chrono::steady_clock::now();
        bareSeconds += std::chrono::duration<double>(t1 - t0).count();
        upsertSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.ResumeTiming();
    }
    // Round trips per second of the run's fixture create over the bare insert's.
    state.counters["upsert_vs_bare"] = upsertSeconds > 0 ? bareSeconds / upsertSeconds : 0;
    state.counters["mutations_per_s"] =
        benchmark::Counter(200, benchmark::Counter::kIsIterationInvariantRate);
    meter.report(state, 0);
    state.counters["client_vs_plain"] = meter.ratio() > 0 ? 1.0 / meter.ratio() : 0;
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
    klbench::atMost(state, "real_time", 1000);
}

} // namespace

BENCHMARK(BM_UploadRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DatabaseHop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_RemoteChangeCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kl::Logs::setMinVerbosity(kl::LogLevel::warn);
    return klbench::runWithLocalCloud(argc, argv, g_cloud);
}
