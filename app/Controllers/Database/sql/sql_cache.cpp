/*
 * Owns the SQL database and the repositories built on it, and keeps a few markers, such as the
 * last full sync and the current user, as key and value rows of the metadata table. Options and
 * the repository builder have to be set before init, which opens the database and then lets the
 * builder fill in the repositories. The asynchronous methods reach the database through db(), and
 * if it is not open they return a failed future instead of throwing. Logout empties the tables but
 * keeps the migration marker.
 */
#include "Controllers/Database/sql/sql_cache.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"

#include <QDateTime>
#include <mutex>

namespace kl {

using sql::UpdateKind;

namespace {

const QString kLogName = QStringLiteral("SqlCache");

std::mutex g_builderMutex;
// A static inside the function is built on first use, so a builder can be registered even during
// the static initialization of another source file. Hold g_builderMutex while using the returned
// reference.
SqlCache::RepositoryBuilder& builderSlot() {
    static SqlCache::RepositoryBuilder builder;
    return builder;
}

} // namespace

SqlCache& SqlCache::instance() {
    static SqlCache cache;
    return cache;
}

SqlCache::SqlCache(DatabaseOptions options) : _options(std::move(options)) {}

SqlCache::~SqlCache() {
    // Repositories go before the database they use.
    clearRepositories();
    _db.reset();
}

// Takes effect at the next init that does any work; once the cache is initialized, a new builder
// is not run.
void SqlCache::setRepositoryBuilder(RepositoryBuilder builder) {
    std::lock_guard lock(g_builderMutex);
    builderSlot() = std::move(builder);
}

// Used by the destructor and by a failed init, in both cases just before the database is released.
// A repository member added to the class needs its reset here, or it could outlive the database it
// works on.
void SqlCache::clearRepositories() {
    mutationRepo.reset();
    metadataRepo.reset();
    hiveIdMapRepo.reset();
    brandRepo.reset();
    channelNameRepo.reset();
    fixtureProfileRepo.reset();
    fixtureRepo.reset();
    fixtureGroupRepo.reset();
    patchRepo.reset();
    showRepo.reset();
    effectRepo.reset();
    effectPresetRepo.reset();
    timelineRowRepo.reset();
    timelineFrameRepo.reset();
    queuePlaybackPanelRepo.reset();
    queuePlaybackPanelItemRepo.reset();
    effectsPanelRepo.reset();
    effectsPanelItemRepo.reset();
    playbackFileRepo.reset();
    panelItemPresetRepo.reset();
}

// Options are read only when init opens the database, so a later change would have no effect and
// is refused. After a failed init the flag is still false, so new options can be set and init
// tried again.
void SqlCache::configure(DatabaseOptions options) {
    if (_initialized)
        throw SqlError(SqlError::Kind::usage,
                       QStringLiteral("SqlCache.configure called after SqlCache.init"));
    _options = std::move(options);
}

void SqlCache::init() {
    if (_initialized) return;
    try {
        _db = std::make_unique<AppDatabase>(_options);
        RepositoryBuilder builder;
        {
            // The builder is copied under the lock and run after it is released. std::mutex is not
            // recursive, so a builder that called setRepositoryBuilder would otherwise deadlock.
            std::lock_guard lock(g_builderMutex);
            builder = builderSlot();
        }
        // The builder can already call db(), which checks for the open database and not for
        // _initialized. Without a builder the database opens with no repositories filled in.
        if (builder) builder(*this);
        _initialized = true;
        Logs::info.print("Initialized SqlCache successfully", {.name = kLogName});
    } catch (const std::exception& e) {
        Logs::error.print("SqlCache initialization failed",
                          {.error = QString::fromUtf8(e.what()), .name = kLogName});
        // A builder may fail after creating some repositories, so those go first and then the
        // database. The cache is then as it was before the call, and the caller still gets the
        // exception.
        clearRepositories();
        _db.reset();
        throw;
    }
}

AppDatabase& SqlCache::db() const {
    if (!_db)
        throw SqlError(SqlError::Kind::usage,
                       QStringLiteral("SqlCache.db was read before SqlCache.init"));
    return *_db;
}

// Formats microseconds since the epoch as local time without a zone suffix. The milliseconds come
// from the division and the last three digits from the remainder: 5123007 gives 5123 ms and 7, so
// the text ends in .123007, while 5123000 ends in .123.
QString SqlCache::fullSyncStamp(qint64 micros) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const qint64 extra = micros % 1000;
    if (extra != 0)
        s += QStringLiteral("%1").arg(extra < 0 ? -extra : extra, 3, 10, QLatin1Char('0'));
    return s;
}

QFuture<void> SqlCache::markFullSyncComplete() const {
    try {
        // The clock's tick count is passed on as microseconds, the unit that fullSyncStamp
        // expects.
        const qint64 micros = kl::clock().now().time_since_epoch().count();
        const QString stamp = fullSyncStamp(micros);
        // Writing to an existing key replaces its value, so only the latest stamp is kept.
        return db().run([stamp](SqlSession& s) {
            s.insertOnConflictUpdate(DriftMetadataCompanion{
                .key = QString::fromLatin1(lastFullSyncKey), .value = stamp});
            Logs::info.print("Marked full sync complete", {.name = kLogName});
        });
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

// Only the presence of the key counts; the stamp is not parsed. A wipe deletes the key, so this
// gives false until the next full sync is marked.
QFuture<bool> SqlCache::hasCompletedFullSync() const {
    try {
        return db().run([](SqlSession& s) {
            return s
                .selectSingle<DriftMetadataTable>(
                    Where::eq(QStringLiteral("key"), QString::fromLatin1(lastFullSyncKey)))
                .has_value();
        });
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
}

// This marker is the one metadata row that a wipe keeps, so the answer stays true across a logout.
QFuture<bool> SqlCache::isHiveMigrated() const {
    try {
        return db().run([](SqlSession& s) {
            for (const auto& row : s.select<DriftMetadataTable>())
                if (row.key == QLatin1String(hiveMigratedKey)) return true;
            return false;
        });
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
}

QFuture<void> SqlCache::setCurrentUserId(const QString& userId) const {
    try {
        return db().run([userId](SqlSession& s) {
            s.insertOnConflictUpdate(DriftMetadataCompanion{
                .key = QString::fromLatin1(currentUserIdKey), .value = userId});
            Logs::info.print(QStringLiteral("Set current user ID: ") + userId, {.name = kLogName});
        });
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

// Empty when no user id has been stored or a wipe has removed it.
QFuture<std::optional<QString>> SqlCache::getCurrentUserId() const {
    try {
        return db().run([](SqlSession& s) -> std::optional<QString> {
            auto row = s.selectSingle<DriftMetadataTable>(
                Where::eq(QStringLiteral("key"), QString::fromLatin1(currentUserIdKey)));
            if (!row) return std::nullopt;
            return row->value;
        });
    } catch (...) {
        return failedFuture<std::optional<QString>>(std::current_exception());
    }
}

// Tables that point at others come first: frames before rows and rows before shows, panel items
// before their panels. Put a new table ahead of those it refers to. drift_metadata is not listed
// because the wipe clears it only in part.
const QStringList& SqlCache::wipeOrder() {
    static const QStringList order{
        QStringLiteral("drift_effects_panel_shows"),
        QStringLiteral("drift_effects_panel_items"),
        QStringLiteral("drift_effects_panels"),
        QStringLiteral("drift_queue_playback_panel_items"),
        QStringLiteral("drift_queue_playback_panels"),
        QStringLiteral("drift_timeline_frames"),
        QStringLiteral("drift_timeline_rows"),
        QStringLiteral("drift_effect_presets"),
        QStringLiteral("drift_effects"),
        QStringLiteral("drift_shows"),
        QStringLiteral("drift_fixture_group_fixtures"),
        QStringLiteral("drift_fixture_groups"),
        QStringLiteral("drift_fixtures"),
        QStringLiteral("drift_fixture_profiles"),
        QStringLiteral("drift_patches"),
        QStringLiteral("drift_brands"),
        QStringLiteral("drift_playback_files"),
        QStringLiteral("drift_panel_item_presets"),
        QStringLiteral("drift_mutations"),
        QStringLiteral("drift_channel_names"),
        QStringLiteral("drift_hive_id_map"),
    };
    return order;
}

QFuture<void> SqlCache::handleUserLogout() const {
    Logs::info.print("Handling user logout", {.name = kLogName});
    return wipeDatabase();
}

QFuture<void> SqlCache::wipeDatabase() const {
    Logs::info.print("Wiping database...", {.name = kLogName});
    auto logFailure = [](std::exception_ptr e) {
        Logs::error.print("Failed to wipe database",
                          {.error = QString::fromStdString(errorText(e)), .name = kLogName});
    };
    std::shared_ptr<sql::Connection> connection;
    try {
        connection = db().connection();
    } catch (...) {
        logFailure(std::current_exception());
        return failedFuture<void>(std::current_exception());
    }
    // QPromise cannot be copied, and both callbacks below need it, so they share one through a
    // pointer that lives as long as either callback does.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // One transaction: a delete that fails rolls back those before it, so a wipe either
    // empties the database or leaves it as it was, never half a user's data.
    connection->post(
        {[promise, logFailure](SqlSession& s) {
             try {
                 s.transaction([](SqlSession& t) {
                     for (const QString& table : wipeOrder())
                         t.execute(QStringLiteral("DELETE FROM \"%1\"").arg(table), {},
                                   {{table, UpdateKind::remove}});
                     // IS NOT also matches a NULL key, which <> would skip. The full sync stamp
                     // and the current user id are deleted here, and only the migration marker
                     // stays.
                     t.execute(QStringLiteral("DELETE FROM drift_metadata WHERE \"key\" IS NOT ?"),
                               {QString::fromLatin1(hiveMigratedKey)},
                               {{QStringLiteral("drift_metadata"), UpdateKind::remove}});
                 });
                 Logs::info.print("Database wiped successfully", {.name = kLogName});
             } catch (...) {
                 // The exception is caught outside the transaction, so the rollback has already
                 // happened when the future receives it.
                 logFailure(std::current_exception());
                 promise->setException(std::current_exception());
             }
             // Runs after success and failure alike; without it, a caller waiting on the future
             // would never wake.
             promise->finish();
         },
         [promise, logFailure](std::exception_ptr e) {
             // This second callback is handed an error instead of a session, and ends the future
             // in the same way as a failed wipe.
             logFailure(e);
             promise->setException(e);
             promise->finish();
         }});
    return future;
}

} // namespace kl
