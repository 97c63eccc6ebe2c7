#pragma once
// The outbox: the durable queue of local changes that still have to reach the cloud.
//
// Every user write of a repository hands one MutationEntity to DriftMutationRepo inside its
// own transaction (addIn); the store coalesces it with the pending records of the same entity
// (same entity type text and local id), so the queue carries only what the server still needs:
//
//   create            stored, with a fresh client UUID when it has none
//   update            while a create is pending: the create is withdrawn and queued again
//                     in its place with the update's payload (an upload already sending the
//                     old one cannot mark the edit done); otherwise it supersedes the
//                     pending updates and is stored
//   delete, no server id (the row never reached the cloud): its pending create and updates
//                     are withdrawn (superseded) and nothing is stored
//   delete with server id: supersedes the pending updates and is stored
//
// A record is pending while neither synced nor superseded. The upload reads them with
// listPendingOrdered (priority, then creation time, then id, so records of one second keep
// the order they were queued in) and reports back with markSynced / recordFailedAttempt /
// update; clearSynced ends a pass.
//
// Every operation answers asynchronously; database errors reach the caller unchanged.

#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Database/sql/repos/sync_priority.h"
#include "Models/Data/common/date_time.h"

#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

namespace kl {

// A new random identifier in the RFC 4122 version-4 form (36 characters, lower-case hex),
// from the platform's cryptographically secure source.
QString generateClientUuid();

struct MutationEntity {
    MutationEntity(std::int64_t entityLocalId, QString entityType, QString operation,
                   int syncPriority)
        : entityType(std::move(entityType)), operation(std::move(operation)),
          entityLocalId(entityLocalId), syncPriority(syncPriority) {}

    std::optional<qint64> id;
    QString entityType;
    QString operation; // "create", "update" or "delete"
    std::int64_t entityLocalId = 0;
    std::optional<std::int64_t> entityServerId;
    std::optional<QString> payloadJson;
    DateTime createdAt = DateTime::now(); // the moment the record is built, local clock
    std::optional<DateTime> lastSyncAttempt;
    int syncAttempts = 0;
    std::optional<QString> lastSyncError;
    int syncPriority = kDefaultSyncPriority;
    bool synced = false;
    bool superseded = false;
    std::optional<QString> userId;
    std::optional<QString> clientUuid;

    bool isPending() const { return !synced && !superseded; }

    // Each argument that is given replaces its field; nothing is ever cleared.
    struct CopyWithArgs {
        std::optional<qint64> id;
        std::optional<QString> operation;
        std::optional<std::int64_t> entityServerId;
        std::optional<QString> clientUuid;
    };
    MutationEntity copyWith(const CopyWithArgs& a) const;

    bool operator==(const MutationEntity&) const = default;
};

class DriftMutationRepo {
public:
    static constexpr int kDeadLetterAttempts = 5;

    explicit DriftMutationRepo(const AppDatabase& db) : _db(&db) {}

    // Coalesces and stores in one transaction (nested in the caller's when there is one).
    // Yields the new row's id, or 0 when nothing was stored.
    QFuture<qint64> add(MutationEntity m) const;
    // The same, inside a job that already runs on the database worker.
    static qint64 addIn(sql::SqlSession& s, const MutationEntity& m);

    QFuture<qint64> supersedeMutations(const QString& entityType, const QString& operation,
                                       std::int64_t entityLocalId) const;
    static qint64 supersedeIn(sql::SqlSession& s, const QString& entityType,
                              const QString& operation, std::int64_t entityLocalId);

    QFuture<std::vector<MutationEntity>> listPendingOrdered() const;
    // Pending records with at least one failed attempt, oldest first.
    QFuture<std::vector<MutationEntity>> listFailed() const;
    // The number of pending records, at once and after every change of drift_mutations.
    sql::WatchStream<int> watchPendingCount() const;
    QFuture<int> countPending() const;
    QFuture<std::optional<MutationEntity>> getById(qint64 id) const;

    QFuture<qint64> recordFailedAttempt(qint64 id, const QString& error) const;
    QFuture<qint64> markSynced(qint64 id) const;
    // Rewrites the row of m.id from m; fails with "Cannot update mutation without id".
    QFuture<qint64> update(const MutationEntity& m) const;
    // Deletes every synced or superseded record.
    QFuture<qint64> clearSynced() const;
    // Pending records with `threshold` or more failed attempts go back to 0 attempts.
    QFuture<qint64> resetDeadLetters(int threshold = kDeadLetterAttempts) const;

    static MutationEntity fromRow(const DriftMutation& row);
    static DriftMutationsCompanion toCompanion(const MutationEntity& m);

private:
    const AppDatabase* _db;
};

} // namespace kl
