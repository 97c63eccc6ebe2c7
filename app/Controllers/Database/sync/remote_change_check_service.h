#pragma once
// RemoteChangeCheckService: the launch-time comparison of the cloud with the local database.
// check() asks the server, in one summary query, for the ids and change stamps of the
// user's rows in every compared table, and reports per table the rows new on the server,
// changed there since the last quiet check (compared field by field with the local row), and
// deleted there, together with the pending local edits that collide with those changes.
//
// Per table a watermark (metadata "sync_watermark_v1_" + table) holds the highest stamp seen:
// the first check of a table only seeds it; later checks fetch in detail only the rows whose
// stamp passed it; it moves only when a check finds no change at all for the table, so
// changes the user has not synced are offered again at the next launch. Stamps are compared
// as instants ("Z", an offset, or none, which the server means as UTC), and a watermark never
// passes this device's present time: a row stamped in the future (a create sent with a
// skewed clock or zone) would otherwise hide every edit made before that moment.
//
// Deletions of tables whose local rows carry no creator (fixture groups, panel item presets)
// are confirmed with the server by id first: a row the server merely did not list under the
// user (another creator's, or the shared library's) is never reported deleted.
//
// UI thread; every query and database access is awaited in turn. (normalizeMutationType is
// defined with the cloud account's sources, which the download's ingest also uses; the check
// itself with the sync.)

#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sync/sync_json_diff.h"

#include <QFuture>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kl {

class SqlCacheRemoteCheckIndex;

struct EntityChangeSet {
    QString table;
    QString label;
    QString entityType;
    std::set<std::int64_t> newIds;
    std::set<std::int64_t> updatedIds;
    std::map<std::int64_t, std::int64_t> deleted; // server id -> local id
    std::map<std::int64_t, std::vector<FieldDiff>> fieldDiffs;
    std::map<std::int64_t, QString> displayNames;
    std::optional<QString> newWatermark;
    bool seeded = false;
    bool incomplete = false;

    int changeCount() const { return int(newIds.size() + updatedIds.size() + deleted.size()); }
};

struct ConflictEntry {
    QString table;
    QString label;
    std::int64_t serverId = 0;
    std::int64_t localId = 0;
    QString displayName;
    QString kind; // "local_deleted_remote_edited", "remote_deleted_local_edited", "edited_both"
    std::vector<FieldDiff> fieldDiffs;
};

struct RemoteChangeReport {
    std::vector<EntityChangeSet> changeSets;
    std::vector<ConflictEntry> conflicts;
    int localPendingCount = 0;

    int remoteChangeCount() const;
    bool hasRemoteChanges() const { return remoteChangeCount() > 0; }
    // label -> count, in order of first appearance ("Shows" sums shows, rows and frames).
    std::vector<std::pair<QString, int>> displayBreakdown() const;
};

class RemoteChangeCheckService {
public:
    // Runs a query document with variables; the data map, or fails with the client's error.
    using RunQuery = std::function<QFuture<Json>(QString document, Json variables)>;

    RemoteChangeCheckService(RunQuery runQuery, QString userId,
                             std::shared_ptr<DriftMetadataRepo> metadataRepo,
                             std::shared_ptr<SqlCacheRemoteCheckIndex> index);

    // None when the summary query failed or answered no data.
    QFuture<std::optional<RemoteChangeReport>> check(std::vector<MutationEntity> pending);

    static QString normalizeMutationType(const QString& entityType);
    static QString watermarkKey(const QString& table);
    // Whether change stamp `a` is later than `b`, as instants; the text order when either is
    // no date-time.
    static bool stampIsLater(const QString& a, const QString& b);

    struct Spec {
        QString table;
        QString label;
        QString entityType;
        std::optional<QString> stampColumn;
        QString where;
        std::optional<QString> detailFields;
        QString idListType;
    };
    static const std::vector<Spec>& flatSpecs();

private:
    using Pending = std::map<QString, std::set<std::int64_t>>;
    QFuture<std::optional<Json>> fetchSummary();
    QFuture<EntityChangeSet> analyzeFlat(const Spec& spec, Json rows,
                                         std::set<std::int64_t> pendingDeletes);
    QFuture<EntityChangeSet> analyzeIdsAndStamps(const Spec& spec, std::vector<std::int64_t> ids,
                                                 std::map<std::int64_t, QString> stamps,
                                                 std::set<std::int64_t> pendingDeletes,
                                                 std::map<std::int64_t, std::int64_t> showOf,
                                                 bool bundle);
    QFuture<std::vector<EntityChangeSet>> analyzeShowsBundle(Json shows, Pending pending);
    QFuture<std::optional<EntityChangeSet>> checkPanelItems(std::set<std::int64_t> pendingDeletes);
    QFuture<std::optional<std::map<std::int64_t, Json>>> fetchDetail(const Spec& spec,
                                                                     std::vector<std::int64_t> ids);
    QFuture<std::optional<std::map<std::int64_t, Json>>>
    fetchBundleChildren(QString table, std::set<std::int64_t> showIds);
    QFuture<std::set<std::int64_t>> confirmDeleted(QString table, std::set<std::int64_t> ids);
    std::vector<ConflictEntry> detectConflicts(const std::vector<EntityChangeSet>& sets,
                                               const std::vector<MutationEntity>& pending) const;

    RunQuery _runQuery;
    QString _userId;
    std::shared_ptr<DriftMetadataRepo> _metadata;
    std::shared_ptr<SqlCacheRemoteCheckIndex> _index;
};

} // namespace kl
