#pragma once
// SqlCache: the one owner of the local database in the process. It holds the AppDatabase
// and one instance of every repository, answers the metadata questions of start-up and
// sign-in, and wipes the user's rows at sign-out.
//
//   kl::SqlCache& cache = kl::SqlCache::instance();
//   cache.init();                                  // builds the database object (no I/O)
//   cache.hasCompletedFullSync().then(ctx, ...);   // every operation answers asynchronously
//
// The repositories live in their own module. That module registers a builder with
// setRepositoryBuilder(); init() calls it once, after the database object exists, to fill the
// repository fields below. Without a builder the fields stay empty.

#include "Controllers/Database/sql/app_database.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class DriftMutationRepo;
class DriftMetadataRepo;
class HiveIdMapRepository;
class DriftBrandRepo;
class DriftChannelNameRepo;
class DriftFixtureProfileRepo;
class DriftFixtureRepo;
class DriftFixtureGroupRepo;
class DriftPatchRepo;
class DriftShowRepo;
class DriftEffectRepo;
class DriftEffectPresetRepo;
class DriftTimelineRowRepo;
class DriftTimelineFrameRepo;
class DriftQueuePlaybackPanelRepo;
class DriftQueuePlaybackPanelItemRepo;
class DriftEffectsPanelRepo;
class DriftEffectsPanelItemRepo;
class DriftPlaybackFileRepo;
class DriftPanelItemPresetRepo;

class SqlCache {
public:
    // Metadata keys of drift_metadata.
    static constexpr const char* lastFullSyncKey = "last_full_sync";
    static constexpr const char* hiveMigratedKey = "hive_migrated";
    static constexpr const char* currentUserIdKey = "current_user_id";

    // The process-wide instance.
    static SqlCache& instance();

    // Tests may build their own cache over a file of their choosing.
    explicit SqlCache(DatabaseOptions options = {});
    ~SqlCache();
    SqlCache(const SqlCache&) = delete;
    SqlCache& operator=(const SqlCache&) = delete;

    // Fills the repository fields of a cache whose database exists; may throw.
    using RepositoryBuilder = std::function<void(SqlCache&)>;
    static void setRepositoryBuilder(RepositoryBuilder builder);

    // Where init() opens the database (tests point the process-wide instance at a file of
    // their own); only before init().
    void configure(DatabaseOptions options);

    // Builds the database object and the repositories once; a second call does nothing.
    // On failure logs "SqlCache initialization failed" and rethrows; a later call retries.
    void init();
    bool initialized() const { return _initialized; }

    // The database; throws SqlError(usage) before init().
    AppDatabase& db() const;

    QFuture<void> markFullSyncComplete() const;
    QFuture<bool> hasCompletedFullSync() const;
    QFuture<bool> isHiveMigrated() const;
    QFuture<void> setCurrentUserId(const QString& userId) const;
    QFuture<std::optional<QString>> getCurrentUserId() const;

    // Sign-out: logs "Handling user logout", then wipes.
    QFuture<void> handleUserLogout() const;
    // Deletes the user's rows table by table (children first) and every metadata row but
    // "hive_migrated", all in one transaction (a failure leaves every row in place); keeps
    // the schema, the auto-increment counters and the connection.
    QFuture<void> wipeDatabase() const;

    // Repositories, set by the registered builder during init().
    std::shared_ptr<DriftMutationRepo> mutationRepo;
    std::shared_ptr<DriftMetadataRepo> metadataRepo;
    std::shared_ptr<HiveIdMapRepository> hiveIdMapRepo;
    std::shared_ptr<DriftBrandRepo> brandRepo;
    std::shared_ptr<DriftChannelNameRepo> channelNameRepo;
    std::shared_ptr<DriftFixtureProfileRepo> fixtureProfileRepo;
    std::shared_ptr<DriftFixtureRepo> fixtureRepo;
    std::shared_ptr<DriftFixtureGroupRepo> fixtureGroupRepo;
    std::shared_ptr<DriftPatchRepo> patchRepo;
    std::shared_ptr<DriftShowRepo> showRepo;
    std::shared_ptr<DriftEffectRepo> effectRepo;
    std::shared_ptr<DriftEffectPresetRepo> effectPresetRepo;
    std::shared_ptr<DriftTimelineRowRepo> timelineRowRepo;
    std::shared_ptr<DriftTimelineFrameRepo> timelineFrameRepo;
    std::shared_ptr<DriftQueuePlaybackPanelRepo> queuePlaybackPanelRepo;
    std::shared_ptr<DriftQueuePlaybackPanelItemRepo> queuePlaybackPanelItemRepo;
    std::shared_ptr<DriftEffectsPanelRepo> effectsPanelRepo;
    std::shared_ptr<DriftEffectsPanelItemRepo> effectsPanelItemRepo;
    std::shared_ptr<DriftPlaybackFileRepo> playbackFileRepo;
    std::shared_ptr<DriftPanelItemPresetRepo> panelItemPresetRepo;

    // The tables wipeDatabase empties, in order.
    static const QStringList& wipeOrder();
    // "last_full_sync" text of a moment: local ISO-8601 with milliseconds, plus three digits
    // of microseconds when they are not 0; no time-zone suffix.
    static QString fullSyncStamp(qint64 microsSinceEpoch);

private:
    void clearRepositories();

    DatabaseOptions _options;
    std::unique_ptr<AppDatabase> _db;
    bool _initialized = false;
};

} // namespace kl
