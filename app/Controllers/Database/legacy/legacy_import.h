#pragma once
// The one-time move of the older box store into the local database.
//
// One run reads every box of the documents folder (read-only: the older files are never
// changed), imports every record as a server write (no outbox rows), keeps the legacy id to
// local id pairs for the first download, turns each pending offline edit into outbox rows,
// and records "hive_migrated" — all in one transaction on the database worker. A run that is
// killed at any point therefore leaves the database as it was, and the next start runs it
// again from the beginning with the same result; a run that fails (a box that cannot be read
// or is locked, a database error) does not record "hive_migrated" either.
//
//   QFuture<LegacyMigrationReport> f = kl::runLegacyMigration(db, folder,
//       [](const QString& message, int step) { ... });   // called on the database worker

#include "Controllers/Database/sql/app_database.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace kl {

// The import counters: one per entity kind and one of the records that failed.
struct MigrationStats {
    int brands = 0, patches = 0, profiles = 0, fixtures = 0, fixtureGroups = 0, shows = 0, rows = 0,
        frames = 0, effects = 0, effectPresets = 0, effectsPanels = 0, panelItems = 0,
        queuePanels = 0, queueItems = 0, playbackFiles = 0, failed = 0;
    int total() const;
    // The sixteen counters then "total", keyed as the telemetry names them.
    std::vector<std::pair<QString, int>> toAnalyticsParams() const;
    QString summary() const;
    bool operator==(const MigrationStats&) const = default;
};

struct LegacyMigrationReport {
    // "already_migrated", "skipped_no_mutations" or "imported_offline".
    QString outcome;
    int mutationCount = 0;
    MigrationStats stats;
    // Record counts of the thirteen entity boxes, in the telemetry's order.
    std::vector<std::pair<QString, int>> inventory;
    int replayRowsCreated = 0;
    int replayRecordsSkipped = 0;
    // One line per damaged stretch that was passed over ("fixtures: a wrong checksum at 120").
    std::vector<QString> damaged;
};

inline constexpr int kMigrationSteps = 19;

// Whether the folder holds pending offline edits of the older store (a box
// "offlineMutations" with at least one record). Fails when the box exists but cannot be read
// or is locked. Reads only; runs on the calling thread.
int countLegacyMutations(const QString& folder);

struct LegacyBrand {
    QString name;
    std::int64_t id = 0;
    bool operator==(const LegacyBrand&) const = default;
};

// The brand list for a caller with no other source: the local database's brands (with their
// local ids) when it has any, else the older box "brands" of `folder` (with their ids), else
// none: a fresh install has neither, and gets an empty list. Fails when the box exists but
// cannot be read or is locked. One job on the database worker.
QFuture<std::vector<LegacyBrand>> getBrands(const AppDatabase& db, QString folder);

using MigrationProgressFn = std::function<void(const QString& message, int step)>;

// The whole run, as one job on the database worker. Fails (and changes nothing) when a box
// cannot be read, is locked, or the database refuses the transaction.
QFuture<LegacyMigrationReport> runLegacyMigration(const AppDatabase& db, QString folder,
                                                  MigrationProgressFn progress);

} // namespace kl
