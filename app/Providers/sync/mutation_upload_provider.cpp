/*
 * Sends the outbox of local edits to the server and keeps a progress state that observers follow
 * through stateChanged. uploadAll joins or starts a run, uploadAllInner gathers client, cache and
 * user, and runPasses sends the rows through a small window and lands them in order. A failed send
 * comes back from attempt as a value, and processMutation turns it into a deferral, a repaired
 * resend, a skip or a failed attempt. Deferred rows go into another pass until none is left, a
 * pass moves nothing, or the passes run out. The providers at the end wire this to the container.
 */
#include "Providers/sync/mutation_upload_provider.h"

#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sync/client_uuid.h"
#include "Controllers/Database/sync/exceptions.h"
#include "Controllers/Database/sync/fk_violation_handler.h"
#include "Controllers/Database/sync/mutation_upload_service.h"
#include "Controllers/Database/sync/remote_change_check_service.h"
#include "Controllers/Database/sync/upload_exceptions.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"
#include "Providers/auth_provider.h"
#include "Providers/graphql_client_provider.h"
#include "Providers/repos/database_provider.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <algorithm>
#include <deque>

namespace kl {

namespace {

const QString kName = QStringLiteral("MutationUpload");

void log(const LogMember& level, const QString& text, const QString& error = {}) {
    level.print(text, {.error = error, .name = kName});
}

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Lower priority number first, then the older row: priority 2 created at 10:05 goes before
// priority 3 created at 10:00. Rows equal in both compare as equivalent, so their order rests on
// the sort being stable.
bool byPriority(const MutationEntity& a, const MutationEntity& b) {
    if (a.syncPriority != b.syncPriority) return a.syncPriority < b.syncPriority;
    return a.createdAt < b.createdAt;
}

struct TableRow {
    const char* route;
    const char* table;
};
// Route names as routeOf returns them, each with the local table that holds its rows. A route
// added here also needs a branch in routeMutation: without one the chain falls through, nothing is
// sent, and the row still counts as uploaded.
constexpr TableRow kTables[] = {
    {"fixture_profile", "drift_fixture_profiles"},
    {"fixture", "drift_fixtures"},
    {"fixture_group", "drift_fixture_groups"},
    {"patch", "drift_patches"},
    {"effect", "drift_effects"},
    {"effect_preset", "drift_effect_presets"},
    {"panel_item_preset", "drift_panel_item_presets"},
    {"show", "drift_shows"},
    {"timeline_row", "drift_timeline_rows"},
    {"timeline_frame", "drift_timeline_frames"},
    {"effects_panel", "drift_effects_panels"},
    {"effects_panel_item", "drift_effects_panel_items"},
    {"queue_playback_panel", "drift_queue_playback_panels"},
    {"queue_playback_panel_item", "drift_queue_playback_panel_items"},
    {"playback_file", "drift_playback_files"},
    {"brand", "drift_brands"},
};
// Kinds that can be uploaded but have no entry in kTables. driftTableFor gives nothing for them,
// so they cannot be re-created after a remote deletion, and mayJoin sends them alone.
constexpr const char* kLinkRoutes[] = {"fixture_group_fixture", "effects_panel_show"};

// Decides what processMutation does next: missing waits for a later pass, staleFk goes to the
// foreign-key recovery, alreadyCreated is resent as an update, targetMissing is resent as a
// create, state is skipped, and other counts as a failed attempt.
enum class Failure { missing, staleFk, alreadyCreated, targetMissing, state, other };

// Finishes on a later turn of the event loop of context's thread: what awaits it lets the
// timers and events that fell due meanwhile (a playing show's next frame) run first.
QFuture<void> nextTurn(QObject* context) {
    // Shared, because the queued lambda must keep the promise alive after this function has
    // returned. The queued connection is what causes the delay: a direct call on the same thread
    // would finish the future before the caller could wait for it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> turn = promise->future();
    QMetaObject::invokeMethod(
        context, [promise] { promise->finish(); }, Qt::QueuedConnection);
    return turn;
}

} // namespace

QString MutationUploadResult::toString() const {
    return QStringLiteral(
               "MutationUploadResult(uploaded: %1, failed: %2, skipped: %3, deferred: %4)")
        .arg(uploaded)
        .arg(failed)
        .arg(skipped)
        .arg(deferred);
}

// Normalises the type the same way updateEntityProgress does, so both reach the same key. A type
// with no entry in this run reads as all zeros, and the lookup does not add one.
EntityUploadProgress MutationUploadState::progressOf(const QString& type) const {
    const auto it = entityProgress.find(RemoteChangeCheckService::normalizeMutationType(type));
    return it == entityProgress.end() ? EntityUploadProgress{} : it->second;
}

MutationUploadNotifier::MutationUploadNotifier(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {}

MutationUploadNotifier::~MutationUploadNotifier() = default;

void MutationUploadNotifier::publish() {
    emit stateChanged();
}

// Maps the spellings found in the outbox to one route name: hyphens become underscores, then the
// aliases are replaced, so show-queue-panel ends as effects_panel. The hyphens must go first,
// since the aliases are compared in their underscore form. A name in neither list gives nullopt,
// which routeMutation reports as an error.
std::optional<QString> MutationUploadNotifier::routeOf(const QString& entityType) {
    QString t = RemoteChangeCheckService::normalizeMutationType(entityType);
    t.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (t == QLatin1String("preset")) t = QStringLiteral("effect_preset");
    if (t == QLatin1String("show_queue_panel")) t = QStringLiteral("effects_panel");
    if (t == QLatin1String("show_queue_panel_item")) t = QStringLiteral("effects_panel_item");
    for (const TableRow& r : kTables)
        if (t == QLatin1String(r.route)) return t;
    for (const char* r : kLinkRoutes)
        if (t == QLatin1String(r)) return t;
    return std::nullopt;
}

// Empty for an unknown type and also for the link routes, which routeOf accepts but kTables does
// not hold. Callers must handle both.
std::optional<QString> MutationUploadNotifier::driftTableFor(const QString& entityType) {
    const auto route = routeOf(entityType);
    if (!route) return std::nullopt;
    for (const TableRow& r : kTables)
        if (*route == QLatin1String(r.route)) return QString::fromLatin1(r.table);
    return std::nullopt;
}

// Only one run goes at a time: a call made during a run gets the future of that run, and so its
// result. Rows queued after that run has read the outbox are not part of it.
QFuture<MutationUploadResult> MutationUploadNotifier::uploadAll() {
    if (_running) return *_running;
    QFuture<MutationUploadResult> run = uploadAllInner();
    // A run that ended without suspending is handed back directly, so _running only ever holds a
    // run that was still going when it was stored.
    if (run.isFinished()) return run;
    _running = run;
    auto* watcher = new QFutureWatcher<MutationUploadResult>(this);
    // Connected before setFuture, so the end of the run cannot be missed. The signal also comes
    // when the run ended with an exception, so a failed run does not block the next one.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        _running.reset();
        watcher->deleteLater();
    });
    watcher->setFuture(run);
    return run;
}

// Makes the rows that used up their attempts eligible again and returns how many there were. It
// starts no upload: the rows go out with the next uploadAll. The state's list is cleared, and
// observers told, only if some row was reset.
QFuture<int> MutationUploadNotifier::resetDeadLetters() {
    const SqlCache* cache = _services.cache();
    const int n =
        int(co_await cache->mutationRepo->resetDeadLetters(DriftMutationRepo::kDeadLetterAttempts));
    if (n > 0) {
        _state.deadLetterMutations.clear();
        publish();
        log(Logs::info, QStringLiteral("Reset %1 dead-letter mutations for retry").arg(n));
    }
    co_return n;
}

// Sets up one run and owns its start and end in the state. The result fields are cleared and
// published before the first wait, so observers never see an old result beside isRunning.
QFuture<MutationUploadResult> MutationUploadNotifier::uploadAllInner() {
    FkViolationHandler::resetSession();
    // Ids left by a run that ended with an exception are dropped. Their rows were not yet marked
    // in the table, so they are read again as pending.
    _syncedBatch.clear();
    _state.isRunning = true;
    _state.processedMutations = 0;
    _state.lastResult.reset();
    _state.lastError.reset();
    publish();
    try {
        std::shared_ptr<GraphqlClient> client = co_await _services.client();
        // No client is a normal end, not an exception: the caller gets a result with zero counts
        // and one error line, and lastError stays empty. The outbox has not been read, so no row
        // loses an attempt.
        if (!client) {
            log(Logs::warn, QStringLiteral("No GraphQL client available"));
            MutationUploadResult result;
            result.errors << QStringLiteral("GraphQL client unavailable");
            _state.isRunning = false;
            _state.lastResult = result;
            publish();
            co_return result;
        }
        const SqlCache* cache = _services.cache();
        // Client, cache and user are read once, here, and every service of the run is built from
        // them. A change of user halfway does not alter who the remaining rows are sent for.
        const std::optional<QString> userId = _services.userId();
        auto makeService = [client, cache, userId] {
            return std::make_shared<MutationUploadService>(client, *cache, userId);
        };
        // Awaited inside the try on purpose: returning the inner future without waiting would let
        // its exception pass by the handler below, and isRunning would stay true.
        co_return co_await runPasses(makeService, cache);
    } catch (const std::exception& e) {
        // The run ends here; the state must not claim it is still going.
        _state.isRunning = false;
        _state.currentType.clear();
        _state.lastError = what(e);
        log(Logs::error, QStringLiteral("Mutation upload failed"), what(e));
        publish();
        throw;
    }
}

// Runs the passes over the outbox. Pass 1 takes the rows in the order the repository gives them;
// each later pass takes only what the one before deferred, sorted again. Failed and skipped rows
// are finished for this run and do not come back.
QFuture<MutationUploadResult> MutationUploadNotifier::runPasses(
    std::function<std::shared_ptr<MutationUploadService>()> makeService, const SqlCache* cache) {
    MutationUploadResult result;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const std::vector<MutationEntity> rows = co_await cache->mutationRepo->listPendingOrdered();
    log(Logs::info, QStringLiteral("Starting mutation upload: %1 pending").arg(rows.size()));

    std::vector<MutationEntity> active, dead;
    std::map<QString, int> counts;
    for (const MutationEntity& m : rows) {
        // Rows at or over the attempt limit are not sent. They are listed in the state and counted
        // as skipped, but left out of the totals: with 10 rows of which 2 are dead, totalMutations
        // is 8 and skipped starts at 2.
        if (m.syncAttempts >= DriftMutationRepo::kDeadLetterAttempts) {
            dead.push_back(m);
        } else {
            active.push_back(m);
            ++counts[RemoteChangeCheckService::normalizeMutationType(m.entityType)];
        }
    }
    _state.entityProgress.clear();
    for (const auto& [type, n] : counts)
        _state.entityProgress[type] = EntityUploadProgress{.total = n};
    _state.totalMutations = int(active.size());
    _state.deadLetterMutations = dead;
    if (!dead.empty()) {
        log(Logs::warn, QStringLiteral("Skipping %1 dead-letter mutations (>= %2 attempts)")
                            .arg(dead.size())
                            .arg(DriftMutationRepo::kDeadLetterAttempts));
        result.skipped += int(dead.size());
    }
    publish();

    // One service for each row in flight: a service holds the client UUID of the row it sends.
    std::vector<std::shared_ptr<MutationUploadService>> idle;
    for (int i = 0; i < kWindow; ++i)
        idle.push_back(makeService());
    std::vector<MutationEntity> pass = std::move(active);
    for (int n = 1; n <= kMaxPasses; ++n) {
        // Deferred rows were collected in the order they landed, and a parent put back by the
        // repair may have joined them. Sorting restores parents before children where their
        // priorities differ; for full ties the stable sort keeps the order in which they were
        // queued.
        if (n > 1) {
            std::stable_sort(pass.begin(), pass.end(), byPriority);
            log(Logs::info,
                QStringLiteral("Pass %1: retrying %2 deferred mutations").arg(n).arg(pass.size()));
        }
        // The two signs of progress, both taken per pass. Uploads are compared with this starting
        // count, because result.uploaded runs on over all passes.
        const int uploadedBefore = result.uploaded;
        _requeuedThisPass = false;
        std::vector<MutationEntity> deferred;
        // Read anew for each pass, before anything is sent, because the rows in the pass differ
        // and a repair may have changed references.
        const SelfReferences selfRefs = co_await readSelfReferences(pass, cache);
        // Up to kWindow rows on the wire at once; each lands (its outcome counted, its repair
        // run, its deferral queued) in outbox order, once every row before it has landed.
        std::deque<InFlight> window;
        size_t next = 0;
        while (next < pass.size() || !window.empty()) {
            // Fills the window until it is full, the pass is used up, or the next row may not
            // travel with those in flight. A row that is held back also holds back those behind
            // it, so the order stays that of the pass.
            while (next < pass.size() && window.size() < kWindow &&
                   mayJoin(window, pass[next], selfRefs)) {
                const MutationEntity& m = pass[next++];
                _state.currentType = m.entityType;
                // Never empty here: there are kWindow services, each row in flight holds one, and
                // the loop condition guarantees fewer than kWindow rows in flight.
                std::shared_ptr<MutationUploadService> s = idle.back();
                idle.pop_back();
                log(Logs::debug, QStringLiteral("Uploading %1/%2 (localId=%3)")
                                     .arg(m.entityType, m.operation)
                                     .arg(m.entityLocalId));
                // Calling attempt starts the send; its answer is awaited later. readAhead is
                // worked out before the row is added, so it is false for a row that starts in an
                // empty window and true for those that join it.
                window.push_back(InFlight{.m = m,
                                          .sent = attempt(m, m.clientUuid, s.get()),
                                          .service = s,
                                          .readAhead = !window.empty()});
            }
            InFlight head = std::move(window.front());
            window.pop_front();
            // Only the oldest row is waited for. Later rows may have been answered already, but
            // their outcomes stay in their futures until their turn. attempt gives the failure as
            // a value, so this line does not throw for a refused upload.
            std::exception_ptr error = co_await head.sent;
            // A row sent while rows before it were unanswered may have missed what they set
            // (a parent's server id, a repaired reference). A missing or stale reference
            // leaves nothing on the server, so the row is sent again now that they have
            // landed: what it ends with is what it would have met in its turn.
            if (error && head.readAhead && orderSensitive(error)) {
                auto again = attempt(head.m, head.m.clientUuid, head.service.get());
                error = co_await again;
            }
            // The exception is carried out of the handler because C++ does not allow co_await
            // inside a catch block, and the rows in flight have to be awaited before it is thrown
            // on.
            std::exception_ptr broke;
            try {
                auto landed =
                    processMutation(deferred, head.m, error, result, *head.service, *cache);
                co_await landed;
            } catch (...) {
                broke = std::current_exception();
            }
            if (broke) {
                // The run ends (no database, say): the rows behind still use their services,
                // so they are waited for, and left pending, before the failure goes up.
                for (InFlight& f : window)
                    co_await f.sent;
                std::rethrow_exception(broke);
            }
            // Given back only after the row has landed, since a repair in processMutation sends
            // again through the same service. Earlier, a new row could change the client UUID
            // under that resend.
            idle.push_back(head.service);
            // Counted in the first pass only, so that processedMutations ends at totalMutations.
            // Rows retried in later passes would push it past the total.
            if (n == 1) {
                ++_state.processedMutations;
                publish();
            }
            // One row per turn of the event loop: when the answers of a whole window are in,
            // landing them back to back would hold the UI thread past a show's frame.
            co_await nextTurn(this);
        }
        auto passFlushed = flushSynced(cache);
        co_await passFlushed;
        if (deferred.empty()) break;
        // A parent re-queued by the foreign-key repair is progress too: the next pass sends
        // it, then the child.
        if (result.uploaded == uploadedBefore && !_requeuedThisPass) {
            // Nothing was uploaded and no parent was queued again, so another pass would meet the
            // same gaps. Each waiting row is charged an attempt and counted as failed, which lets
            // a row that never resolves reach the attempt limit in the end.
            const QString text = QStringLiteral("No progress after %1 passes").arg(n);
            for (const MutationEntity& m : deferred) {
                log(Logs::warn, QStringLiteral("Deferred mutation could not be resolved: %1/%2 "
                                               "(localId=%3)")
                                    .arg(m.entityType, m.operation)
                                    .arg(m.entityLocalId));
                if (m.id) co_await cache->mutationRepo->recordFailedAttempt(*m.id, text);
                ++result.failed;
                updateEntityProgress(m.entityType, [&](EntityUploadProgress& p) {
                    ++p.failed;
                    p.errors << text;
                });
            }
            break;
        }
        // Reached only when the last pass did make progress. These rows are not charged an
        // attempt; they stay pending for the next run, and stillDeferred tells the caller about
        // them.
        if (n == kMaxPasses) {
            // Still waiting for parents: not on the server, so nobody may treat them as done.
            result.stillDeferred = int(deferred.size());
            break;
        }
        pass = std::move(deferred);
    }
    _state.currentType.clear();
    log(Logs::info, QStringLiteral("Mutation upload complete in %1ms: %2")
                        .arg(stopwatch.elapsed())
                        .arg(result.toString()));
    // Any marks still held in memory must be in the table before clearSynced runs. With an empty
    // batch this does nothing.
    auto flushed = flushSynced(cache);
    co_await flushed;
    co_await cache->mutationRepo->clearSynced();
    _state.isRunning = false;
    _state.lastResult = result;
    publish();
    co_return result;
}

// The one way the per-type counters change. A type not yet in the map gets an entry here, which
// can happen for a parent queued by the repair, as totals are set only from the rows read at the
// start. Observers are told after each change.
void MutationUploadNotifier::updateEntityProgress(
    const QString& entityType, const std::function<void(EntityUploadProgress&)>& change) {
    const QString key = RemoteChangeCheckService::normalizeMutationType(entityType);
    EntityUploadProgress& p = _state.entityProgress[key];
    change(p);
    publish();
}

// Picks the service call for a row by its route. The row is taken by value: it then lives in the
// coroutine's frame, so the references to its fields below stay valid over the awaits. An unknown
// type throws and ends up as a failed attempt.
QFuture<void> MutationUploadNotifier::routeMutation(MutationEntity m, MutationUploadService& s) {
    const auto route = routeOf(m.entityType);
    if (!route) {
        log(Logs::warn, QStringLiteral("Unknown entity type: ") + m.entityType);
        throw UploadArgumentError(QStringLiteral("Unknown entity type: ") + m.entityType);
    }
    const QString& r = *route;
    const std::int64_t id = m.entityLocalId;
    const auto sid = m.entityServerId;
    const QString& op = m.operation;
    // This link is described by its payload alone, so neither the local nor the server id is
    // passed on.
    if (r == "fixture_group_fixture") {
        co_await s.uploadFixtureGroupFixture(op, m.payloadJson);
        co_return;
    }
    if (r == "brand")
        co_await s.uploadBrand(id, sid, op);
    else if (r == "fixture_profile")
        co_await s.uploadFixtureProfile(id, sid, op);
    else if (r == "fixture")
        co_await s.uploadFixture(id, sid, op);
    else if (r == "fixture_group")
        co_await s.uploadFixtureGroup(id, sid, op);
    else if (r == "patch")
        co_await s.uploadPatch(id, sid, op);
    else if (r == "effect_preset")
        co_await s.uploadEffectPreset(id, sid, op);
    else if (r == "panel_item_preset")
        co_await s.uploadPanelItemPreset(id, sid, op);
    else if (r == "effect")
        co_await s.uploadEffect(id, sid, op);
    else if (r == "playback_file")
        co_await s.uploadPlaybackFile(id, sid, op);
    else if (r == "show")
        co_await s.uploadShow(id, sid, op);
    else if (r == "timeline_row")
        co_await s.uploadTimelineRow(id, sid, op);
    else if (r == "timeline_frame")
        co_await s.uploadTimelineFrame(id, sid, op);
    else if (r == "effects_panel")
        co_await s.uploadEffectsPanel(id, sid, op);
    else if (r == "effects_panel_item")
        co_await s.uploadEffectsPanelItem(id, sid, op);
    else if (r == "effects_panel_show")
        co_await s.uploadEffectsPanelShow(id, sid, op);
    else if (r == "queue_playback_panel")
        co_await s.uploadQueuePlaybackPanel(id, sid, op);
    else if (r == "queue_playback_panel_item")
        co_await s.uploadQueuePlaybackPanelItem(id, sid, op);
}

// Collects, per route, which local row names which other row of its own kind. A query runs only if
// the pass holds a row of that kind, and it reads the whole table, so references to rows outside
// the pass are included too.
QFuture<MutationUploadNotifier::SelfReferences>
MutationUploadNotifier::readSelfReferences(const std::vector<MutationEntity>& pass,
                                           const SqlCache* cache) {
    // The kinds whose rows name rows of their own kind: a fixture its parent fixture, an
    // effect its sequence and the effects it fades from and to.
    struct Query {
        const char* route;
        const char* sql;
    };
    static constexpr Query kQueries[] = {
        {"fixture", "SELECT local_id AS id, parent_fixture_id AS a, NULL AS b, NULL AS c FROM "
                    "drift_fixtures WHERE parent_fixture_id IS NOT NULL"},
        {"effect", "SELECT local_id AS id, sequence_local_id AS a, fade_from_local_id AS b, "
                   "fade_to_local_id AS c FROM drift_effects WHERE sequence_local_id IS NOT "
                   "NULL OR fade_from_local_id IS NOT NULL OR fade_to_local_id IS NOT NULL"}};
    SelfReferences refs;
    for (const Query& q : kQueries) {
        const QString route = QString::fromLatin1(q.route);
        const bool inPass = std::any_of(pass.begin(), pass.end(), [&](const MutationEntity& m) {
            return routeOf(m.entityType) == route;
        });
        if (!inPass) continue;
        const sql::SqlResult r = co_await cache->db().customSelect(QString::fromLatin1(q.sql));
        auto& named = refs[route];
        for (std::size_t i = 0; i < r.size(); ++i) {
            const sql::SqlRow row(r, i);
            const auto id = row.integer(QStringLiteral("id"));
            if (!id) continue;
            // One entry per reference, null columns left out: effect 7 with sequence 3 and
            // fade-from 5 gives (7, 3) and (7, 5). The fixture query selects NULL for b and c so
            // that this loop serves both kinds.
            for (const char* column : {"a", "b", "c"})
                if (const auto to = row.integer(QString::fromLatin1(column)))
                    named.emplace(*id, *to);
        }
    }
    co_return refs;
}

// Tells whether m may be sent before the rows in the window have been answered. False only
// postpones it: runPasses lands the oldest row and asks again, and as an empty window accepts
// anything, every row gets its turn.
bool MutationUploadNotifier::mayJoin(const std::deque<InFlight>& window, const MutationEntity& m,
                                     const SelfReferences& selfRefs) {
    if (window.empty()) return true;
    // Rows of one kind only: a row's references to other kinds then point at rows that have
    // all landed. The link rows name two parents each and go alone, and no two rows of one
    // entity go together (an update waits for the create before it).
    const auto route = routeOf(m.entityType);
    if (!route) return false;
    for (const char* r : kLinkRoutes)
        if (*route == QLatin1String(r)) return false;
    const auto named = selfRefs.find(*route);
    // Looks in one direction only, so the loop below asks twice. With fixture 4 in flight and
    // fixture 9 whose parent is 4, names(9, 4) is true and 9 waits; if 9 were in flight first, the
    // second call would hold back 4.
    const auto names = [&](std::int64_t from, std::int64_t to) {
        if (named == selfRefs.end()) return false;
        const auto [begin, end] = named->second.equal_range(from);
        return std::any_of(begin, end, [to](const auto& e) { return e.second == to; });
    };
    for (const InFlight& f : window) {
        if (routeOf(f.m.entityType) != route || f.m.entityLocalId == m.entityLocalId) return false;
        // A row and a row of its own kind that it names, or that names it, never go together,
        // in either order: the child waits for its parent's answer, and a parent queued after
        // its child cannot hand the child a server id before the child's turn is over.
        if (names(m.entityLocalId, f.m.entityLocalId) || names(f.m.entityLocalId, m.entityLocalId))
            return false;
    }
    return true;
}

// Picks out the failures that runPasses may answer with a second send. Everything else goes to
// processMutation as it is. The error must not be null, since rethrowing a null pointer is
// undefined.
bool MutationUploadNotifier::orderSensitive(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const MissingDependencyException&) {
        return true;
    } catch (const StaleForeignKeyException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Lands one answered row: settles it, defers it, or repairs and resends it. The references stay
// valid because runPasses awaits this call while its own frame holds the objects. What it throws
// is not an upload failure but trouble such as a database error, and that ends the run.
QFuture<void> MutationUploadNotifier::processMutation(std::vector<MutationEntity>& deferred,
                                                      MutationEntity m, std::exception_ptr error,
                                                      MutationUploadResult& result,
                                                      MutationUploadService& service,
                                                      const SqlCache& cache) {
    const QString& t = m.entityType;
    const QString& o = m.operation;
    // A skipped row goes the same way as an uploaded one in settle: it is marked synced and leaves
    // the queue, and only the counters differ.
    const auto skipped = [&] { return settle(m.id, t, Outcome::skipped, {}, {}, &result, &cache); };
    const auto failed = [&](const QString& line, const QString& error) {
        return settle(m.id, t, Outcome::failed, line, error, &result, &cache);
    };
    const auto defer = [&] {
        ++result.deferred;
        updateEntityProgress(t, [](EntityUploadProgress& p) { ++p.deferred; });
    };
    if (!error) {
        auto done = settle(m.id, t, Outcome::uploaded, {}, {}, &result, &cache);
        co_await done;
        co_return;
    }

    // Sorting the failure and handling it are two steps, because nothing can be awaited inside a
    // catch block. What the handling needs is copied out here: the text, the existing server id,
    // and the stale-key exception itself.
    Failure kind = Failure::other;
    QString text;
    std::optional<StaleForeignKeyException> stale;
    std::int64_t existingId = 0;
    try {
        std::rethrow_exception(error);
    } catch (const MissingDependencyException& e) {
        kind = Failure::missing;
        text = e.toString();
    } catch (const StaleForeignKeyException& e) {
        kind = Failure::staleFk;
        stale = e;
        text = e.toString();
    } catch (const EntityAlreadyCreatedException& e) {
        kind = Failure::alreadyCreated;
        existingId = e.serverId;
        text = e.toString();
    } catch (const TargetRowMissingException& e) {
        kind = Failure::targetMissing;
        text = e.toString();
    } catch (const UploadStateError& e) {
        kind = Failure::state;
        text = what(e);
    } catch (const std::exception& e) {
        text = what(e);
    } catch (...) {
        text = QStringLiteral("unknown error");
    }

    // (Kept as an if-chain: a switch whose cases declare locals and await is not handled
    // soundly by every compiler's coroutine lowering.)
    if (kind == Failure::missing) {
        log(Logs::debug, QStringLiteral("Deferring %1/%2: ").arg(t, o) + text);
        deferred.push_back(m);
        defer();
    } else if (kind == Failure::staleFk) {
        auto recovery = recoverStaleForeignKey(deferred, m, *stale, result, cache);
        co_await recovery;
    } else if (kind == Failure::alreadyCreated) {
        log(Logs::warn, QStringLiteral("%1/%2 was already created server-side (serverId=%3) — "
                                       "uploading as an update instead of duplicating it")
                            .arg(t)
                            .arg(m.entityLocalId)
                            .arg(existingId));
        // Keeps the row's client UUID and takes over the server id that came with the exception,
        // so the edit lands on the row that already exists.
        MutationEntity updated =
            m.copyWith({.operation = QStringLiteral("update"), .entityServerId = existingId});
        auto repair = retryAs(deferred, updated, m.clientUuid, QStringLiteral("update"),
                              QStringLiteral("Update-after-duplicate-guard failed for "), result,
                              service, cache);
        co_await repair;
    } else if (kind == Failure::targetMissing) {
        const auto table = driftTableFor(t);
        if (!table) {
            log(Logs::error, QStringLiteral("Cannot re-create ") + t + QStringLiteral(" after ") +
                                 text +
                                 QStringLiteral(" — no table mapping; marking the mutation done "
                                                "so the queue is not wedged"));
            auto done = skipped();
            co_await done;
        } else {
            log(Logs::warn, QStringLiteral("%1/%2 was deleted on the server; re-creating it so "
                                           "the local edit survives")
                                .arg(t)
                                .arg(m.entityLocalId));
            // The old server id has to go from both places: from the entity's table here, and from
            // the outbox row below. The create is then sent under a fresh client UUID instead of
            // the one used for the deleted row.
            auto cleared = cache.db().clearServerId(*table, m.entityLocalId);
            co_await cleared;
            MutationEntity recreated = m;
            recreated.operation = QStringLiteral("create");
            recreated.entityServerId.reset();
            recreated.clientUuid = ClientUuid::generate();
            auto repair =
                retryAs(deferred, recreated, recreated.clientUuid, QStringLiteral("create"),
                        QStringLiteral("Re-create after remote deletion failed for "), result,
                        service, cache);
            co_await repair;
        }
    } else if (kind == Failure::state) {
        log(Logs::warn, QStringLiteral("Entity not found for %1/%2: ").arg(t, o) + text);
        auto done = skipped();
        co_await done;
    } else {
        log(Logs::error,
            QStringLiteral("Failed to upload mutation %1: ").arg(m.id.value_or(0)) + text, text);
        auto done = failed(t + '/' + o + QStringLiteral(": ") + text, text);
        co_await done;
    }
}

// Sends a row once and returns null on success or the exception on failure. As it never passes an
// upload failure on as a throw, a window of these futures can be awaited in any order. The service
// must outlive the send, which runPasses ensures by keeping it in the InFlight entry.
QFuture<std::exception_ptr> MutationUploadNotifier::attempt(MutationEntity m,
                                                            std::optional<QString> uuid,
                                                            MutationUploadService* service) {
    std::exception_ptr error;
    try {
        auto sent = service->withClientUuid(
            uuid, [this, service, m] { return routeMutation(m, *service); });
        co_await sent;
    } catch (...) {
        error = std::current_exception();
    }
    co_return error;
}

// Gives a row its final outcome for this run: the outbox is updated first, then the counters. If
// the database write throws, the row is not counted. A row without an id is only counted.
QFuture<void> MutationUploadNotifier::settle(std::optional<qint64> rowId, QString type,
                                             Outcome outcome, QString line, QString error,
                                             MutationUploadResult* result, const SqlCache* cache) {
    if (rowId) {
        if (outcome == Outcome::failed) {
            auto recorded = cache->mutationRepo->recordFailedAttempt(*rowId, error);
            co_await recorded;
        } else {
            // Uploaded and skipped rows are marked in batches to save transactions, while failed
            // attempts are written at once. Until the flush the table still shows these rows as
            // pending.
            _syncedBatch.push_back(*rowId);
            if (_syncedBatch.size() >= kSyncedBatch) {
                auto flushed = flushSynced(cache);
                co_await flushed;
            }
        }
    }
    if (outcome == Outcome::uploaded) {
        ++result->uploaded;
        updateEntityProgress(type, [](EntityUploadProgress& p) { ++p.uploaded; });
    } else if (outcome == Outcome::skipped) {
        ++result->skipped;
        updateEntityProgress(type, [](EntityUploadProgress& p) { ++p.skipped; });
    } else {
        ++result->failed;
        result->errors << line;
        updateEntityProgress(type, [&](EntityUploadProgress& p) {
            ++p.failed;
            p.errors << error;
        });
    }
}

// Marks the collected rows as synced in one transaction, so either all of them change or none.
QFuture<void> MutationUploadNotifier::flushSynced(const SqlCache* cache) {
    if (_syncedBatch.empty()) co_return;
    std::vector<qint64> ids;
    // Swapped out before the wait, so that rows settled while the transaction runs go into a new
    // batch and no id is written twice.
    ids.swap(_syncedBatch);
    auto marked = cache->db().transaction([ids](sql::SqlSession& s) {
        // Limits each IN list to 500 ids: 1200 ids make updates of 500, 500 and 200. The min keeps
        // the last chunk from running past the end.
        for (size_t i = 0; i < ids.size(); i += 500) {
            const std::vector<qint64> chunk(ids.begin() + i,
                                            ids.begin() + std::min(ids.size(), i + 500));
            s.update(DriftMutationsCompanion{.synced = true},
                     sql::Where::in(QStringLiteral("id"), chunk));
        }
    });
    co_await marked;
}

// Resends a row under a changed operation, once. Another refusal is not repaired again, so two
// contradicting answers from the server cannot make a loop: a missing reference defers the row,
// and any other error counts as a failed attempt.
QFuture<void> MutationUploadNotifier::retryAs(std::vector<MutationEntity>& deferred,
                                              MutationEntity changed, std::optional<QString> uuid,
                                              QString operation, QString failureLine,
                                              MutationUploadResult& result,
                                              MutationUploadService& service,
                                              const SqlCache& cache) {
    // The changed row is stored before it is sent. If the send fails or the app stops, the next
    // run starts from the new operation and ids and does not repeat the old one.
    if (changed.id) {
        auto rewritten = cache.mutationRepo->update(changed);
        co_await rewritten;
    }
    auto again = attempt(changed, uuid, &service);
    const std::exception_ptr error = co_await again;
    if (!error) {
        auto done =
            settle(changed.id, changed.entityType, Outcome::uploaded, {}, {}, &result, &cache);
        co_await done;
        co_return;
    }
    QString text;
    bool missing = false;
    try {
        std::rethrow_exception(error);
    } catch (const MissingDependencyException&) {
        missing = true;
    } catch (const std::exception& e) {
        text = what(e);
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    // It is the changed row that is deferred, not the one first read, so the next pass sends the
    // new operation.
    if (missing) {
        // The rewritten row now waits for its references like any other.
        deferred.push_back(changed);
        ++result.deferred;
        updateEntityProgress(changed.entityType, [](EntityUploadProgress& p) { ++p.deferred; });
        co_return;
    }
    log(Logs::error, failureLine + changed.entityType + QStringLiteral(": ") + text);
    auto done = settle(changed.id, changed.entityType, Outcome::failed,
                       changed.entityType + '/' + operation + QStringLiteral(": ") + text, text,
                       &result, &cache);
    co_await done;
}

// Lets the handler repair the reference the server refused, then defers the row so that it is sent
// again with the repaired state. If the repair itself throws, the row is charged a failed attempt.
QFuture<void> MutationUploadNotifier::recoverStaleForeignKey(std::vector<MutationEntity>& deferred,
                                                             MutationEntity m,
                                                             StaleForeignKeyException stale,
                                                             MutationUploadResult& result,
                                                             const SqlCache& cache) {
    const QString text = stale.toString();
    std::exception_ptr recoveryError;
    FkRecoveryResult recovered;
    try {
        auto recovery = FkViolationHandler::recover(
            RemoteChangeCheckService::normalizeMutationType(m.entityType), m.entityLocalId, stale,
            cache);
        recovered = co_await recovery;
    } catch (...) {
        recoveryError = std::current_exception();
    }
    if (!recoveryError) {
        log(Logs::warn, QStringLiteral("FK recovery: deferring %1/%2 (localId=%3)")
                            .arg(m.entityType, m.operation)
                            .arg(m.entityLocalId));
        // The parent goes in ahead of its child, so it stays first even when both tie in the next
        // sort. The flag keeps runPasses from giving up after a pass that uploaded nothing but
        // queued this parent. Only the child is counted as deferred.
        if (recovered.requeuedParent) {
            deferred.push_back(*recovered.requeuedParent);
            _requeuedThisPass = true;
        }
        deferred.push_back(m);
        ++result.deferred;
        updateEntityProgress(m.entityType, [](EntityUploadProgress& p) { ++p.deferred; });
        co_return;
    }
    QString raised = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(recoveryError);
    } catch (const std::exception& e) {
        raised = what(e);
    } catch (...) {
    }
    log(Logs::error, QStringLiteral("FK violation recovery failed: ") + raised +
                         QStringLiteral(" (original: ") + text + QStringLiteral(")"));
    // The row records the server's original refusal, while the reason the repair failed goes to
    // the log only.
    auto done = settle(m.id, m.entityType, Outcome::failed,
                       m.entityType + '/' + m.operation + QStringLiteral(": ") + text, text,
                       &result, &cache);
    co_await done;
}

// ---- providers ----

Provider<MutationUploadNotifier> mutationUploadProvider{
    "mutationUploadProvider", [](Ref& ref) {
        ProviderContainer* c = &ref.container();
        // The services look things up when they are called, not when the provider is built, so
        // each run gets the client, database and user of that moment.
        MutationUploadNotifier::Services s;
        s.client = [c]() -> QFuture<std::shared_ptr<GraphqlClient>> {
            return c->read(graphqlClientProvider)->ready().then([](GraphqlClientPtr p) {
                return std::shared_ptr<GraphqlClient>(p);
            });
        };
        s.cache = [c]() -> const SqlCache* { return c->read(databaseProvider).get(); };
        s.userId = [c]() -> std::optional<QString> {
            // An empty id stands for nobody signed in and is passed on as nullopt, so the upload
            // service never receives an empty string as a user.
            const QString id = c->read(currentUserIdProvider)->userId();
            return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        };
        return std::make_shared<MutationUploadNotifier>(std::move(s));
    }};

Provider<PendingMutationCountNotifier> pendingMutationCountProvider{
    "pendingMutationCountProvider", [](Ref& ref) {
        auto notifier = std::make_shared<PendingMutationCountNotifier>();
        auto cache = ref.read(databaseProvider);
        // Held in a shared pointer so that the dispose callback can own it and cancel it. The
        // listener captures the notifier as a raw pointer and so does not keep it alive, which is
        // why the subscription must end with the provider.
        auto sub =
            std::make_shared<sql::Subscription>(cache->mutationRepo->watchPendingCount().listen(
                [n = notifier.get()](const int& count) { n->setCount(count); },
                [](const sql::SqlError& e) {
                    // An error is only logged; setCount is not called, so the notifier keeps the
                    // last count it was given.
                    Logs::warn.print(QStringLiteral("Pending mutation count failed"),
                                     {.error = QString::fromUtf8(e.what()), .name = kName});
                },
                notifier.get()));
        ref.onDispose([sub] { sub->cancel(); });
        return notifier;
    }};

} // namespace kl
