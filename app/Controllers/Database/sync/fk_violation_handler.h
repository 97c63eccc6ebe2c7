#pragma once
// FkViolationHandler: repairs an upload that the server refused because a foreign key points
// at a parent row that no longer exists there. It finds the parent the violated constraint
// names, clears the parent's stale server id locally, queues the parent again as a create
// (with the client UUID the outbox gives it, so a lost answer cannot duplicate it), and lets
// the upload run defer the child until the parent exists again. Each parent is repaired at
// most once per upload run (resetSession at the start of a run); every case it cannot repair
// raises the violation again. UI thread only.

#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Database/sync/upload_exceptions.h"

#include <QFuture>
#include <optional>

namespace kl {

struct FkRecoveryResult {
    std::optional<MutationEntity> requeuedParent;
};

class FkViolationHandler {
public:
    struct ParentInfo {
        QString entityType;
        QString table;
    };

    static QFuture<FkRecoveryResult> recover(QString childType, std::int64_t childLocalId,
                                             StaleForeignKeyException violation,
                                             const SqlCache& cache);
    static std::optional<QString> parseConstraintColumn(const QString& constraint);
    static std::optional<ParentInfo> parentOf(const QString& column);
    static QFuture<std::optional<std::int64_t>> getParentLocalId(QString childType,
                                                                 std::int64_t childLocalId,
                                                                 QString column,
                                                                 const SqlCache& cache);
    static void resetSession();
};

} // namespace kl
