/*
 * Takes the signed-in user from a ready client to a filled local database, in one coroutine whose
 * steps run strictly in order. Triggers (the first attempt, a client or migration change, the
 * retry timer) pass through tryTriggerStartup, where _started lets one attempt in at a time;
 * runStartup lowers it again when it defers. A run carries the value of _generation it began with
 * and compares the two at its checks after awaits, so a run whose user has gone ends at the next
 * check. The provider at the end binds the service functions to the container and connects the
 * signals.
 */
#include "Providers/sync/app_startup_provider.h"

#include "Controllers/Database/legacy/database_controller.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/cloud/awaitable.h"
#include "Models/Data/user.h"
#include "Providers/auth_provider.h"
#include "Providers/graphql_client_provider.h"
#include "Providers/repos/database_provider.h"
#include "Providers/sync/mutation_upload_provider.h"
#include "Providers/sync/playback_file_sync_provider.h"

#include <QTimer>

namespace kl {

namespace {
const QString kName = QStringLiteral("AppStartup");
void log(const LogMember& level, const QString& text, const QString& error = {}) {
    level.print(text, {.error = error, .name = kName});
}
} // namespace

AppStartup::AppStartup(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {}

// Changes the status alone, so a caller sets _state.error or _state.downloadResult first, and the
// one signal then shows both together.
void AppStartup::publish(AppStartupStatus status) {
    _state.status = status;
    emit stateChanged();
}

void AppStartup::userIdChanged(const QString& previous, const QString& current) {
    // Returning before the increment matters: a repeated signal for the same user would otherwise
    // make the running start-up stale and stop it half-way.
    if (previous == current) return;
    // Any change of user ends the run under way for the previous one.
    ++_generation;
    if (!previous.isEmpty() && current.isEmpty()) {
        _started = false;
        _userRecordRetries = 0;
        _state = AppStartupState{};
        emit stateChanged();
    }
}

void AppStartup::tryTriggerStartup() {
    if (_started) return;
    const QString user = _services.userId();
    if (user.isEmpty()) return;
    if (!_services.clientReady()) return;
    // Raised before the timer is set, so that a second trigger in the same turn of the event loop,
    // say a client change right after start(), does not queue another run.
    _started = true;
    const int generation = _generation;
    QTimer::singleShot(0, this, [this, user, generation] {
        // The user can change between the trigger and this turn of the loop. The attempt is then
        // dropped and _started lowered, so that a later trigger can get in.
        if (!current(generation) || _services.userId() != user) {
            _started = false;
            return;
        }
        runStartup(user, generation);
    });
}

// runStartup calls this without awaiting it, once the status is already complete, so a failure has
// to be handled here: it is logged and the start-up stays complete. The hook gets the local ids of
// the shows in the database; without a hook nothing is read.
QFuture<void> AppStartup::sweepBufferCache() {
    try {
        if (!_services.sweepCache) co_return;
        const SqlCache* cache = _services.cache();
        auto all = cache->showRepo->getAll();
        const auto shows = co_await all;
        std::set<std::int64_t> ids;
        for (const auto& s : shows)
            ids.insert(s.localId);
        auto swept = _services.sweepCache(ids);
        co_await swept;
    } catch (const std::exception& e) {
        log(Logs::warn, QStringLiteral("Buffer cache sweep failed (non-fatal): ") +
                            QString::fromUtf8(e.what()));
    }
}

QFuture<void> AppStartup::runStartup(QString userId, int generation) {
    publish(AppStartupStatus::initializing);
    try {
        if (_services.loadColorPreference) _services.loadColorPreference();
        const SqlCache* cache = _services.cache();
        // The rows on this device may be another account's (that user never signed out):
        // shown to this user, or their pending edits sent with this user's token, they would
        // land in the wrong account. They go first; the server keeps what the other user sent.
        auto storedUser = cache->getCurrentUserId();
        const std::optional<QString> previousUser = co_await storedUser;
        if (!current(generation)) co_return;
        if (previousUser && !previousUser->isEmpty() && *previousUser != userId) {
            log(Logs::info, QStringLiteral("Another account's data was on this device: cleared"));
            auto wiped = cache->wipeDatabase();
            co_await wiped;
            if (_services.clearCache) {
                auto cleared = _services.clearCache();
                co_await cleared;
            }
            if (!current(generation)) co_return;
        }
        // Recorded only after the wipe has ended. Were it written first and the wipe then failed,
        // the next start would find a matching id and take the other account's rows for this
        // user's.
        auto setUser = cache->setCurrentUserId(userId);
        co_await setUser;
        auto migratedCheck = cache->isHiveMigrated();
        const bool migrated = co_await migratedCheck;
        if (!current(generation)) co_return;
        if (!migrated) {
            log(Logs::info, QStringLiteral("Hive migration not yet complete — deferring startup. "
                                           "Will re-run when MigrationNotifier completes."));
            _started = false;
            _state = AppStartupState{};
            emit stateChanged();
            co_return;
        }
        log(Logs::info, QStringLiteral("Hive migration already complete"));
        // A false answer leads to the retries below. A request that fails throws out of the await
        // to the outer catch instead, and ends the start-up as failed with no retry.
        auto asked = _services.userRecordExists(userId);
        const bool hasRecord = co_await asked;
        if (!current(generation)) co_return;
        if (!hasRecord) {
            // The count is a member because each retry is a new run. Misses 1 to 10 wait 2, 4, ...
            // 20 s, which is 110 s in all, and the eleventh miss (n = 11) gives up.
            const int n = ++_userRecordRetries;
            if (n > kMaxUserRecordRetries) {
                log(Logs::warn,
                    QStringLiteral("Hasura user not found after 10 retries — giving up"));
                _state.error = QStringLiteral("User record not found on server");
                publish(AppStartupStatus::failed);
                co_return;
            }
            log(Logs::info, QStringLiteral("Hasura user not found yet — deferring startup. Retry "
                                           "%1/%2 in %3s.")
                                .arg(n)
                                .arg(kMaxUserRecordRetries)
                                .arg(2 * n));
            // _started must be down before the timer fires, or tryTriggerStartup would return at
            // its first line. That call looks at the user and client anew, so after a sign-out it
            // starts nothing.
            _started = false;
            _state = AppStartupState{};
            emit stateChanged();
            _retry =
                clock().singleShot(std::chrono::seconds(2 * n), [this] { tryTriggerStartup(); });
            co_return;
        }
        _userRecordRetries = 0;
        auto synced = cache->hasCompletedFullSync();
        const bool fullSync = co_await synced;
        if (!current(generation)) co_return;
        if (fullSync) {
            publish(AppStartupStatus::complete);
            log(Logs::info, QStringLiteral("Full sync already completed — skipping download"));
            sweepBufferCache();
            co_return;
        }
        // Pending edits go up first, so that the rows downloaded afterwards can already include
        // them. The inner try keeps a failed upload from ending the start-up.
        try {
            auto listed = cache->mutationRepo->listPendingOrdered();
            const auto pending = co_await listed;
            if (!pending.empty() && current(generation)) {
                log(Logs::info, QStringLiteral("Uploading %1 replay mutations before initial "
                                               "download")
                                    .arg(pending.size()));
                auto uploaded = _services.uploader()->uploadAll();
                co_await uploaded;
                log(Logs::info, QStringLiteral("Replay mutation upload complete"));
            }
        } catch (const std::exception& e) {
            log(Logs::warn,
                QStringLiteral(
                    "Replay mutation upload failed (non-fatal) — proceeding with download"),
                QString::fromUtf8(e.what()));
        }
        if (!current(generation)) co_return;
        publish(AppStartupStatus::downloading);
        log(Logs::info, QStringLiteral("Starting initial download for userId=") + userId);
        std::optional<InitialDownloadOutcome> result;
        if (InitialDownloadRunner* runner = _services.downloader()) {
            auto downloaded = runner->downloadAll();
            result = co_await downloaded;
        }
        // The download ran for a user who has signed out since: its rows are not this
        // state's to report, and nothing is recorded for the next user.
        if (!current(generation)) co_return;
        if (!result) {
            _state.error = QStringLiteral("downloadAll returned null");
            publish(AppStartupStatus::failed);
            log(Logs::error, QStringLiteral("Initial download returned null"));
            co_return;
        }
        // An incomplete download neither records the full sync nor clears the id map, so the map
        // is still there for the next start. The status becomes complete in both cases, and the
        // outcome in downloadResult tells them apart.
        if (result->allPhasesSucceeded) {
            auto marked = cache->markFullSyncComplete();
            co_await marked;
            auto cleared = cache->hiveIdMapRepo->clearAll();
            co_await cleared;
        } else {
            log(Logs::warn, QStringLiteral("Initial download incomplete — the full sync is not "
                                           "recorded; the next start-up downloads again"));
        }
        if (!current(generation)) co_return;
        _state.downloadResult = result;
        publish(AppStartupStatus::complete);
        log(Logs::success,
            QStringLiteral("App startup complete: %1 ingested, %2 failed, %3 deferred")
                .arg(result->ingested)
                .arg(result->failed)
                .arg(result->deferred));
        if (_services.startRecordingSync) _services.startRecordingSync();
        sweepBufferCache();
    } catch (const std::exception& e) {
        // A failure in a stale run is dropped, since reporting it would show the next user an
        // error that is not theirs.
        if (!current(generation)) co_return;
        _state.error = QString::fromUtf8(e.what());
        publish(AppStartupStatus::failed);
        log(Logs::error, QStringLiteral("App startup failed"), QString::fromUtf8(e.what()));
    }
}

QFuture<void> AppStartup::clearAndResync() {
    const QString user = _services.userId();
    if (user.isEmpty()) co_return;
    publish(AppStartupStatus::initializing);
    const SqlCache* cache = _services.cache();
    auto wiped = cache->wipeDatabase();
    co_await wiped;
    if (_services.clearCache) {
        auto cleared = _services.clearCache();
        co_await cleared;
    }
    _userRecordRetries = 0;
    // Raised by hand because runStartup is called directly, past tryTriggerStartup; a client
    // change during the run then starts no second one.
    _started = true;
    auto run = runStartup(user, _generation);
    co_await run;
}

Provider<AppStartupCacheHooks> appStartupCacheHooksProvider{
    "appStartupCacheHooksProvider", [](Ref&) { return std::make_shared<AppStartupCacheHooks>(); }};

Provider<AppStartup> appStartupProvider{
    "appStartupProvider", [](Ref& ref) {
        ProviderContainer* c = &ref.container();
        auto users = ref.read(currentUserIdProvider);
        auto clients = ref.read(graphqlClientProvider);
        AppStartup::Services s;
        s.userId = [u = users.get()] { return u->userId(); };
        s.clientReady = [g = clients.get()] { return !g->loading() && g->client() != nullptr; };
        s.cache = [c]() -> const SqlCache* { return c->read(databaseProvider).get(); };
        // An empty answer means that the server holds no record. When the query fails, then() is
        // skipped and the exception travels on to the run that awaits this future.
        s.userRecordExists = [c](QString uid) -> QFuture<bool> {
            auto legacy = c->read(databaseControllerInstanceProvider);
            return UserQueryController::getMyUserData(*legacy, uid)
                .then([](std::optional<BasicUserData> d) { return d.has_value(); });
        };
        s.uploader = [c] { return c->read(mutationUploadProvider).get(); };
        s.downloader = [c] { return c->read(initialDownloadRunnerProvider).get(); };
        s.startRecordingSync = [c] {
            auto sync = c->read(playbackFileSyncProvider);
            // The pass reports its own failures; keep the holder until it ends.
            sync->syncAll().then([sync] {}).onFailed([sync] {});
        };
        const auto hooks = ref.read(appStartupCacheHooksProvider);
        s.sweepCache = hooks->sweep;
        s.clearCache = hooks->clear;
        auto startup = std::make_shared<AppStartup>(std::move(s));
        // The start-up is the context object of both connections: Qt drops them when it is
        // destroyed, so the raw pointer in the slots is not used after that.
        QObject::connect(users.get(), &CurrentUserIdNotifier::userIdChanged, startup.get(),
                         [p = startup.get()](const QString& prev, const QString& cur) {
                             p->userIdChanged(prev, cur);
                         });
        QObject::connect(clients.get(), &GraphqlClientNotifier::clientChanged, startup.get(),
                         [p = startup.get()] { p->clientChanged(); });
        startup->start();
        return startup;
    }};

} // namespace kl
