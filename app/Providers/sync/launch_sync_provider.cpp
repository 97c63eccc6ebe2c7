/*
 * Checks at launch whether the server holds changes the local database lacks, and on request runs
 * the sync that brings both sides together. runLaunchCheck ends in a quiet status or in a prompt
 * backed by a stored report, and syncNow needs that report to do anything. The sync uploads local
 * edits first, then downloads everything, then applies remote deletions, and ends with another
 * check; a failed upload or download stops it there. A generation counter lets a launch check that
 * outlives its user drop its result. The rest adapts the download notifier to the runner interface
 * and wires the services to the provider container.
 */
#include "Providers/sync/launch_sync_provider.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sync/remote_check_local_adapter.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/future_guard.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"
#include "Providers/auth_provider.h"
#include "Providers/graphql_client_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/sync/initial_download_provider.h"
#include "Providers/sync/initial_download_runner.h"
#include "Providers/sync/mutation_upload_provider.h"

namespace kl {

namespace {

const QString kName = QStringLiteral("LaunchSync");

// Children before parents, so a parent's deletion never cascades over a row still listed.
const char* const kDeletionOrder[] = {"timeline_frames",
                                      "timeline_rows",
                                      "effects_panel_items",
                                      "queue_playback_panel_items",
                                      "panel_item_presets",
                                      "effect_presets",
                                      "shows",
                                      "effects",
                                      "effects_panels",
                                      "queue_playback_panels",
                                      "playback_files",
                                      "fixture_groups",
                                      "fixtures",
                                      "fixture_profiles",
                                      "patches"};

} // namespace

LaunchSync::LaunchSync(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {}

// Status and error are replaced together before the signal, so a listener never sees a new status
// beside the error of an earlier one.
void LaunchSync::setStatus(LaunchSyncStatus status, std::optional<QString> error) {
    _state.status = status;
    _state.error = std::move(error);
    emit stateChanged();
}

// syncSteps counts the steps from 1 to 5; syncNow returns to an empty phase and step 0 when the
// run ends, whatever its outcome.
void LaunchSync::setPhase(const QString& phase, int step) {
    _phase = phase;
    _step = step;
    emit stateChanged();
}

// Raising the generation makes a check still suspended for the previous user find a mismatch when
// it resumes: one started at 3 sees 4 and returns without touching the state. Clearing
// _checkStarted lets runLaunchCheck run again for the new user.
void LaunchSync::userChanged() {
    ++_generation;
    _checkStarted = false;
    _state = LaunchSyncState{};
    _phase.clear();
    _step = 0;
    emit stateChanged();
}

// Changes the status only. The report stays in the state, so syncNow can still be called after the
// prompt is dismissed.
void LaunchSync::dismissPrompt() {
    setStatus(LaunchSyncStatus::quiet);
}

// Returns null when there is no client or nobody is signed in; both callers must handle that. The
// query callback holds its own shared pointer to the client, which keeps the client alive for as
// long as the service can send requests.
std::shared_ptr<RemoteChangeCheckService> LaunchSync::buildService() const {
    const auto client = _services.client();
    const QString userId = _services.userId();
    if (!client || userId.isEmpty()) return nullptr;
    const SqlCache* cache = _services.cache();
    auto index = std::make_shared<SqlCacheRemoteCheckIndex>(*cache, userId);
    RemoteChangeCheckService::RunQuery run = [client](QString document,
                                                      Json variables) -> QFuture<Json> {
        // The request opts out of the GraphQL cache, because a cached answer could hide the very
        // changes the check is looking for.
        GraphqlRequest request{.document = std::move(document),
                               .variables = std::move(variables),
                               .cachePolicy = GraphqlCachePolicy::noCache};
        return client->execute(request).then([](const GraphqlResponse& r) {
            // An error response becomes an exception in the future, so the service is not handed
            // its data as if the query had succeeded.
            if (r.hasError()) throw GraphqlRequestError(*r.errorMessage);
            return r.data;
        });
    };
    return std::make_shared<RemoteChangeCheckService>(std::move(run), userId, cache->metadataRepo,
                                                      std::move(index));
}

QFuture<void> LaunchSync::runLaunchCheck() {
    // One check per user: the flag stays set even when the check is skipped offline or fails, so
    // later calls return at once until userChanged clears it.
    if (_checkStarted) co_return;
    _checkStarted = true;
    const int generation = _generation;
    try {
        if (!_services.online()) {
            Logs::debug.print(QStringLiteral("Launch check skipped: offline"), {.name = kName});
            setStatus(LaunchSyncStatus::quiet);
            co_return;
        }
        const SqlCache* cache = _services.cache();
        auto synced = cache->hasCompletedFullSync();
        const bool fullSync = co_await synced;
        // The user may have changed while the database answered; from here on the state would
        // belong to somebody else.
        if (generation != _generation) co_return;
        // Without a completed full sync no remote check is made and no prompt appears.
        if (!fullSync) {
            setStatus(LaunchSyncStatus::quiet);
            co_return;
        }
        auto service = buildService();
        if (!service) {
            setStatus(LaunchSyncStatus::quiet);
            co_return;
        }
        setStatus(LaunchSyncStatus::checking);
        auto listed = cache->mutationRepo->listPendingOrdered();
        const auto pending = co_await listed;
        auto checked = service->check(pending);
        const auto report = co_await checked;
        // A sign-out during the check: its report belongs to the previous user.
        if (generation != _generation) co_return;
        if (report && report->hasRemoteChanges()) {
            // The report is stored before the status changes, so a listener reacting to
            // promptReady already finds it.
            _state.report = report;
            setStatus(LaunchSyncStatus::promptReady);
        } else {
            setStatus(LaunchSyncStatus::quiet);
        }
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("Launch check failed"),
                          {.error = QString::fromUtf8(e.what()), .name = kName});
        // The failure is logged in any case, but a check from an earlier generation must not
        // overwrite the new user's status.
        if (generation == _generation) setStatus(LaunchSyncStatus::quiet);
    }
}

// Yields true only when every step ran through. Without a report, or with conflicts and no
// resolution chosen, it returns false and leaves the status as it was.
QFuture<bool> LaunchSync::syncNow(std::optional<ConflictResolution> resolution) {
    if (!_state.report) co_return false;
    if (!_state.report->conflicts.empty() && !resolution) {
        Logs::warn.print(QStringLiteral("syncNow called with unresolved conflicts"),
                         {.name = kName});
        co_return false;
    }
    setStatus(LaunchSyncStatus::syncing);
    std::exception_ptr error;
    bool ok = false;
    try {
        // syncSteps takes the report by value, so its loops keep working on their own copy if
        // userChanged resets the state while a step is suspended.
        auto steps = syncSteps(resolution, *_state.report);
        ok = co_await steps;
    } catch (...) {
        // The exception is kept rather than handled here, so that the phase is cleared in one
        // place for success and failure alike.
        error = std::current_exception();
    }
    setPhase({}, 0);
    // A false result without an exception means syncSteps has already set syncFailed with its own
    // text, which must not be overwritten.
    if (!error) co_return ok;
    QString what = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    Logs::error.print(QStringLiteral("Sync failed"), {.error = what, .name = kName});
    // The steps before the failure may have changed data on either side (edits dropped for
    // the server's, rows downloaded, remote deletions applied), so nothing claims the data is
    // as it was.
    setStatus(LaunchSyncStatus::syncFailed, QString::fromUtf8(kUnexpectedFailureText));
    co_return false;
}

QFuture<bool> LaunchSync::syncSteps(std::optional<ConflictResolution> resolution,
                                    RemoteChangeReport report) {
    const SqlCache* cache = _services.cache();
    const bool conflicts = !report.conflicts.empty();
    // Keeping the remote side means dropping the local edits of the conflicting rows before the
    // upload, which would otherwise send them to the server. With a conflict on local id 7 of
    // "fixtures" the key is "fixtures:7": a pending edit of that row is superseded, while one for
    // "fixtures:8" stays queued and is uploaded.
    if (resolution == ConflictResolution::keepRemote && conflicts) {
        auto listed = cache->mutationRepo->listPendingOrdered();
        const auto pending = co_await listed;
        std::set<QString> keys;
        for (const auto& c : report.conflicts)
            keys.insert(c.table + ':' + QString::number(c.localId));
        std::map<QString, QString> tableOf;
        // Pending mutations name an entity type, conflicts a table; the change sets supply the
        // mapping between them. A mutation whose type has no change set cannot match a conflict
        // and is left alone.
        for (const auto& s : report.changeSets)
            tableOf[s.entityType] = s.table;
        for (const MutationEntity& m : pending) {
            const auto t =
                tableOf.find(RemoteChangeCheckService::normalizeMutationType(m.entityType));
            if (t == tableOf.end()) continue;
            if (!keys.count(t->second + ':' + QString::number(m.entityLocalId))) continue;
            auto superseded =
                cache->mutationRepo->supersedeMutations(m.entityType, m.operation, m.entityLocalId);
            co_await superseded;
            Logs::info.print(QStringLiteral("Superseded local %1 of %2 #%3 (keep remote)")
                                 .arg(m.operation, m.entityType)
                                 .arg(m.entityLocalId),
                             {.name = kName});
        }
    }
    setPhase(QStringLiteral("uploading"), 1);
    // Comes before the count, so the decision whether to upload is made on the queue as the reset
    // leaves it.
    auto reset = cache->mutationRepo->resetDeadLetters();
    co_await reset;
    auto counted = cache->mutationRepo->countPending();
    if (co_await counted > 0) {
        auto uploaded = _services.uploader()->uploadAll();
        const MutationUploadResult r = co_await uploaded;
        // Rows still waiting for a parent are not on the server either.
        const int notUploaded = r.failed + r.stillDeferred;
        // One row is enough: 0 failed and 1 still deferred gives 1 and ends the sync before the
        // download, so nothing is downloaded or deleted while a local edit has not reached the
        // server.
        if (notUploaded >= 1) {
            Logs::error.print(QStringLiteral("Sync aborted: %1 upload failure(s)").arg(notUploaded),
                              {.name = kName});
            setStatus(LaunchSyncStatus::syncFailed, QString::fromUtf8(kUploadFailedText));
            co_return false;
        }
    }
    setPhase(QStringLiteral("downloading"), 2);
    InitialDownloadRunner* downloader = _services.downloader();
    std::optional<InitialDownloadOutcome> downloaded;
    if (downloader) {
        auto download = downloader->downloadAll();
        downloaded = co_await download;
    }
    // A missing downloader and a download that yields no result end the same way, before any
    // deletion is applied.
    if (!downloaded) {
        setStatus(LaunchSyncStatus::syncFailed, QString::fromUtf8(kDownloadFailedText));
        co_return false;
    }
    setPhase(QStringLiteral("applying deletions"), 3);
    const bool keepLocalWithConflicts = resolution == ConflictResolution::keepLocal && conflicts;
    // Deletions are applied only after a complete download. Both tests are needed: a phase whose
    // request failed may add no failed rows, so the count can be 0 while allPhasesSucceeded is
    // false. Rows that were merely deferred do not hold the deletions back.
    if (keepLocalWithConflicts || downloaded->failed >= 1 || !downloaded->allPhasesSucceeded) {
        Logs::info.print(QStringLiteral("Skipping remote-deletion application this sync "
                                        "(keepLocalWithConflicts=%1, ingestFailures=%2) — "
                                        "re-offered next launch")
                             .arg(keepLocalWithConflicts ? "true" : "false")
                             .arg(downloaded->failed),
                         {.name = kName});
    } else {
        SqlCacheRemoteCheckIndex index(*cache, _services.userId());
        // The fixed list drives the loop, not the order of the change sets, which keeps children
        // ahead of parents. A table missing from the list would have its deletions passed over, so
        // a new synced table needs an entry there.
        for (const char* table : kDeletionOrder) {
            const auto set = std::find_if(report.changeSets.begin(), report.changeSets.end(),
                                          [&](const auto& s) { return s.table == table; });
            if (set == report.changeSets.end()) continue;
            for (const auto& [serverId, localId] : set->deleted) {
                auto removed = index.deleteLocalRow(QString::fromLatin1(table), localId, serverId);
                co_await removed;
            }
        }
    }
    setPhase(QStringLiteral("checking"), 4);
    // Runs with an empty list of pending edits, and its report is not used. An exception from it
    // still reaches syncNow and turns the run into syncFailed; without a service the step is
    // skipped.
    if (auto service = buildService()) {
        auto checked = service->check({});
        co_await checked;
    }
    setPhase(QStringLiteral("done"), 5);
    setStatus(LaunchSyncStatus::synced);
    co_return true;
}

// The full download and ingest of the download subsystem, as the sync's callers see it.
class InitialDownloadAdapter final : public InitialDownloadRunner {
public:
    explicit InitialDownloadAdapter(std::shared_ptr<InitialDownloadNotifier> download)
        : _download(std::move(download)) {}
    QFuture<std::optional<InitialDownloadOutcome>> downloadAll() override {
        InitialDownloadNotifier* d = _download.get();
        // The continuation uses a plain pointer to the notifier, which the adapter's shared
        // pointer keeps alive; the guard ties the continuation to the adapter's lifetime.
        return _guard.on(d->downloadAll()).then([d](std::optional<FullSyncIngestResult> r) {
            std::optional<InitialDownloadOutcome> out;
            if (!r) return out;
            out = InitialDownloadOutcome{.ingested = r->totalIngested(),
                                         .failed = r->totalFailed(),
                                         .deferred = r->totalDeferred()};
            // The ingest can yield a result although some requests failed, and those failures show
            // only in the notifier's statuses. If the request for shows fails and the others are
            // ingested, the outcome carries the counts but allPhasesSucceeded becomes false.
            for (const auto& [key, status] : d->state().statuses)
                if (status == EntityDownloadStatus::failed) out->allPhasesSucceeded = false;
            return out;
        });
    }

private:
    std::shared_ptr<InitialDownloadNotifier> _download;
    FutureGuard _guard; // last: its continuations read the download above
};

Provider<InitialDownloadRunner> initialDownloadRunnerProvider{
    "initialDownloadRunnerProvider", [](Ref& ref) -> std::shared_ptr<InitialDownloadRunner> {
        return adaptInitialDownload(ref.read(initialDownloadProvider));
    }};

std::shared_ptr<InitialDownloadRunner>
adaptInitialDownload(std::shared_ptr<InitialDownloadNotifier> download) {
    return std::make_shared<InitialDownloadAdapter>(std::move(download));
}

Provider<LaunchSync> launchSyncProvider{
    "launchSyncProvider", [](Ref& ref) {
        ProviderContainer* c = &ref.container();
        LaunchSync::Services s;
        // Each service looks its provider up when called, not when the object is built, so a
        // client or user that changes later is picked up by the next call.
        s.client = [c]() -> std::shared_ptr<GraphqlClient> {
            return c->read(graphqlClientProvider)->client();
        };
        s.userId = [c] { return c->read(currentUserIdProvider)->userId(); };
        s.cache = [c]() -> const SqlCache* { return c->read(databaseProvider).get(); };
        s.online = [] { return ConnectionStatusSingleton::instance().hasConnection(); };
        s.uploader = [c] { return c->read(mutationUploadProvider).get(); };
        s.downloader = [c] { return c->read(initialDownloadRunnerProvider).get(); };
        auto sync = std::make_shared<LaunchSync>(std::move(s));
        auto user = ref.read(currentUserIdProvider);
        // The sync object is the connection's context, so Qt drops the connection when it is
        // destroyed. The lambda holds a plain pointer because a shared one would let the
        // connection keep the object alive.
        QObject::connect(user.get(), &CurrentUserIdNotifier::userIdChanged, sync.get(),
                         [p = sync.get()] { p->userChanged(); });
        return sync;
    }};

} // namespace kl
