#pragma once
// SqlCacheRemoteCheckIndex: what the remote change check asks of the local database, table by
// server table ("patches", "fixtures", ...): which local rows carry which server ids, which of
// them count as the signed-in user's, how a row reads in the server's JSON shape (for the
// field diff), and the deletion of a row the server deleted. It reads only through the
// repositories and deletes only with the server write source, so it never queues an outbox
// row. Fixture groups and panel item presets carry no creator locally: all of them count as
// the user's here, and the check confirms their deletion with the server before reporting it.
// UI thread; every call reads the database afresh.

#include "Controllers/Database/sql/repos/repo_support.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Models/Data/common/json_util.h"

#include <QFuture>
#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace kl {

class SqlCacheRemoteCheckIndex {
public:
    SqlCacheRemoteCheckIndex(const SqlCache& cache, QString userId)
        : _cache(&cache), _userId(std::move(userId)) {}

    static bool knows(const QString& table);
    // Tables whose local rows carry no creator.
    static bool creatorless(const QString& table);

    // None when the table is unknown, the row missing, or the row not renderable yet.
    QFuture<std::optional<Json>> localServerJson(QString table, std::int64_t localId) const;
    QFuture<std::set<std::int64_t>> userOwnedServerIds(QString table, QString userId) const;
    QFuture<IdMap> serverToLocal(QString table) const;
    // With an expected server id, deletes only when the row still carries it.
    QFuture<void> deleteLocalRow(QString table, std::int64_t localId,
                                 std::optional<std::int64_t> expectedServerId = {}) const;

    const QString& userId() const { return _userId; }

    struct Identity {
        std::int64_t localId = 0;
        std::optional<std::int64_t> serverId;
        std::optional<QString> creatorId;
    };
    QFuture<std::vector<Identity>> identity(QString table) const;

private:
    const SqlCache* _cache;
    QString _userId;
};

} // namespace kl
