#pragma once
// What every entity repository shares: the common interface EntityRepository<Snapshot>, the
// statements over one table (EntityOps<Traits>, run inside a job on the database worker), the
// outbox record of a user write, and DriftRepoBase, which implements the common interface for
// a table described by its Traits:
//
//   struct FixtureTraits {
//       using Table = DriftFixturesTable;  using Snapshot = FixtureSnapshot;
//       static constexpr const char* entityType = "fixture";   // outbox and legacy key
//       static constexpr bool legacyLookup = true;             // ingest asks the legacy map
//       static Snapshot toSnapshot(const DriftFixture& r);
//       static DriftFixturesCompanion toCompanion(const Snapshot& s);
//   };
//
// Rules kept here once for all repositories:
// - a user write stores its row and its outbox record in one transaction, or neither;
// - upserts are INSERT ... ON CONFLICT(local_id) DO UPDATE (never a replace, which would fire
//   the cascades and delete the row's children), and never write server_id;
// - the outbox record's user id is the signed-in user's: the id the caller passes, else the
//   "current_user_id" that sign-in stored; never the row's creator;
// - the server ingest matches by server id, then by the legacy id map, and writes all rows of
//   one call in one transaction, queuing nothing;
// - every IN list is bound in chunks of 500 ids.

#include "Controllers/Database/sql/app_database.h"
#include "Controllers/Database/sql/repos/hive_id_map_repo.h"
#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/repos/mutation_repo.h"
#include "Controllers/Database/sql/repos/repo_support.h"
#include "Controllers/Database/sql/repos/write_source.h"

#include <QFuture>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kl {

namespace op {
inline const QString create = QStringLiteral("create");
inline const QString update = QStringLiteral("update");
inline const QString remove = QStringLiteral("delete");
} // namespace op

// The operations every entity repository offers.
template <class Snap> class EntityRepository {
public:
    using Snapshot = Snap;
    virtual ~EntityRepository() = default;

    virtual QFuture<std::vector<Snap>> getAll() const = 0;
    // The whole table, again after every committed change of it.
    virtual sql::WatchStream<std::vector<Snap>> watchAll() const = 0;
    virtual QFuture<std::optional<Snap>> getById(std::int64_t localId) const = 0;
    // One row, none while it does not exist.
    virtual sql::WatchStream<std::optional<Snap>> watchById(std::int64_t localId) const = 0;
    virtual QFuture<std::optional<std::int64_t>> getServerId(std::int64_t localId) const = 0;
    // Sets server_id alone; queues nothing. A missing row changes nothing.
    // False when no row of that local id is there to take the server id (it was deleted
    // meanwhile).
    virtual QFuture<bool> attachServerId(std::int64_t localId, std::int64_t serverId) const = 0;
    virtual QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const = 0;
    // Rows without a server id are left out.
    virtual QFuture<IdMap> mapLocalToServerIds(std::vector<std::int64_t> localIds) const = 0;
    // Stores downloaded rows (each with its server id; their local ids are not used).
    virtual QFuture<void> upsertManyFromServer(std::vector<Snap> snapshots) const = 0;
};

// The lookup of a local id by server id, for the repositories that have one. Fails with a
// clear error when two rows carry the server id.
class LocalIdLookup {
public:
    virtual ~LocalIdLookup() = default;
    virtual QFuture<std::optional<std::int64_t>> getLocalId(std::int64_t serverId) const = 0;
};

namespace repo {

// The signed-in user's id for an outbox record.
inline std::optional<QString> outboxUserId(sql::SqlSession& s,
                                           const std::optional<QString>& given) {
    if (given && !given->isEmpty()) return given;
    return DriftMetadataRepo::getIn(s, QString::fromLatin1(DriftMetadataRepo::kCurrentUserId));
}

// Queues one outbox record inside the running job.
inline qint64 queue(sql::SqlSession& s, const QString& entityType, const QString& operation,
                    std::int64_t entityLocalId, std::optional<std::int64_t> entityServerId,
                    std::optional<QString> payload, const std::optional<QString>& userId,
                    std::optional<int> priority = std::nullopt) {
    MutationEntity m(entityLocalId, entityType, operation,
                     priority ? *priority : getSyncPriority(entityType));
    m.entityServerId = entityServerId;
    m.payloadJson = std::move(payload);
    m.userId = outboxUserId(s, userId);
    return DriftMutationRepo::addIn(s, m);
}

template <class S> void stampCreator(S& snap, const std::optional<QString>& userId) {
    if constexpr (requires { snap.createdById; }) {
        if (snap.localId == 0 && userId && !userId->isEmpty() && !snap.createdById)
            snap.createdById = userId;
    }
}

} // namespace repo

template <class Tr> struct EntityOps {
    using Table = typename Tr::Table;
    using Row = typename Table::Row;
    using Companion = typename Table::Companion;
    using Snapshot = typename Tr::Snapshot;
    using SqlSession = sql::SqlSession;
    using Where = sql::Where;

    static const sql::TableInfo& info() { return Table::info(); }
    static QString entityType() { return QString::fromLatin1(Tr::entityType); }
    static Where byLocalId(std::int64_t id) {
        return Where::eq(QStringLiteral("local_id"), qint64(id));
    }

    static std::vector<Snapshot> mapAll(const std::vector<Row>& rows) {
        std::vector<Snapshot> out;
        out.reserve(rows.size());
        for (const auto& r : rows)
            out.push_back(Tr::toSnapshot(r));
        return out;
    }
    static std::optional<Snapshot> mapOne(const std::optional<Row>& row) {
        if (!row) return std::nullopt;
        return Tr::toSnapshot(*row);
    }
    static std::vector<Snapshot> select(SqlSession& s, const Where& where = {},
                                        const std::vector<sql::OrderBy>& order = {}) {
        return s.selectMapped<Table>(where, order, {},
                                     [](const Row& r) { return Tr::toSnapshot(r); });
    }
    static std::optional<Snapshot> byId(SqlSession& s, std::int64_t id) {
        return mapOne(s.selectSingle<Table>(byLocalId(id)));
    }
    static std::optional<std::int64_t> serverId(SqlSession& s, std::int64_t id) {
        const sql::SqlResult r = s.select(
            QStringLiteral("SELECT server_id FROM \"%1\" WHERE local_id = ?").arg(info().name),
            {qint64(id)});
        if (r.rows.empty()) return std::nullopt;
        const auto* v = std::get_if<qint64>(&r.rows[0][0]);
        return v ? std::optional<std::int64_t>(*v) : std::nullopt;
    }
    static std::optional<std::int64_t> localIdOf(SqlSession& s, std::int64_t serverId) {
        const sql::SqlResult r =
            s.select(QStringLiteral("SELECT local_id FROM \"%1\" WHERE server_id = ? LIMIT 2")
                         .arg(info().name),
                     {qint64(serverId)});
        if (r.rows.size() > 1)
            throw sql::SqlError(sql::SqlError::Kind::usage,
                                QStringLiteral("Server id %1 is carried by more than one row of %2")
                                    .arg(serverId)
                                    .arg(info().name));
        if (r.rows.empty()) return std::nullopt;
        const auto* v = std::get_if<qint64>(&r.rows[0][0]);
        return v ? std::optional<std::int64_t>(*v) : std::nullopt;
    }
    static bool attach(SqlSession& s, std::int64_t localId, std::int64_t serverId) {
        Companion c;
        c.serverId = qint64(serverId);
        return s.update(c, byLocalId(localId)) > 0;
    }
    static IdMap serverToLocal(SqlSession& s, const std::vector<std::int64_t>& serverIds) {
        return repo::selectIdPairs(s, info(), QStringLiteral("server_id"),
                                   QStringLiteral("local_id"), serverIds, false);
    }
    static IdMap localToServer(SqlSession& s, const std::vector<std::int64_t>& localIds) {
        return repo::selectIdPairs(s, info(), QStringLiteral("local_id"),
                                   QStringLiteral("server_id"), localIds, true);
    }
    // INSERT ... ON CONFLICT(local_id) DO UPDATE; yields the row's local id.
    static std::int64_t write(SqlSession& s, const Companion& c) {
        return s.insertOnConflictUpdate(c);
    }

    // A write of `snap` with its outbox record for a user write. `stamp`: a new row without
    // creator takes the user id as creator. Yields the local id.
    static std::int64_t upsert(SqlSession& s, Snapshot snap, WriteSource source,
                               const std::optional<QString>& userId, bool stamp) {
        const bool creating = snap.localId == 0;
        if (stamp) repo::stampCreator(snap, userId);
        // The stored link to the cloud row, read before the write; a snapshot may be older
        // than the upload that attached it.
        std::optional<std::int64_t> storedServerId;
        if (!creating && source == WriteSource::user) storedServerId = serverId(s, snap.localId);
        const std::int64_t id = write(s, Tr::toCompanion(snap));
        if (source == WriteSource::user) {
            snap.localId = id;
            // The row is the truth about the link to the cloud, not the caller's copy.
            if (!creating) snap.serverId = storedServerId;
            repo::queue(s, entityType(), creating ? op::create : op::update, id, snap.serverId,
                        snap.toJsonText(), userId);
        }
        return id;
    }

    // Deletes one row; a user delete queues its "delete" record (payload: the row as it was,
    // unless withPayload is false). Yields the number of rows deleted.
    static int remove(SqlSession& s, std::int64_t id, WriteSource source,
                      const std::optional<QString>& userId, bool withPayload = true) {
        const auto snap = byId(s, id);
        if (!snap) return 0;
        const int n = int(s.deleteWhere<Table>(byLocalId(id)));
        if (source == WriteSource::user && n > 0)
            repo::queue(s, entityType(), op::remove, id, snap->serverId,
                        withPayload ? std::optional<QString>(snap->toJsonText()) : std::nullopt,
                        userId);
        return n;
    }

    // The server ingest: match by server id, then (when the table has legacy rows) by the
    // legacy id map, then insert. Runs inside the caller's transaction. Yields server id ->
    // local id of every row written. A server id repeated in one call updates the same row.
    static IdMap ingest(SqlSession& s, const std::vector<Snapshot>& snaps) {
        IdMap written;
        ingest(s, snaps, &written);
        return written;
    }
    // The same; `written`, when given, receives server id -> local id of every row written.
    static void ingest(SqlSession& s, const std::vector<Snapshot>& snaps, IdMap* written) {
        IdMap matched;
        IdMap& map = written ? *written : matched;
        if (snaps.empty()) return;
        std::vector<std::int64_t> ids;
        ids.reserve(snaps.size());
        for (const auto& snap : snaps)
            ids.push_back(*snap.serverId);
        // A new row's id is kept in the map only where it is asked for or where a later row
        // of the call repeats its server id (and must update it); a whole table's download,
        // whose ids do not repeat, then does not search and grow the map row by row.
        const bool track = written || repeatsAny(ids);
        // An empty table matches nothing, and a type without legacy ids has none to map: a
        // first download skips both lookups.
        if (repo::hasRows(s, info())) map = serverToLocal(s, ids);
        if constexpr (Tr::legacyLookup) {
            if (!repo::hasLegacyIds(s, entityType())) ids.clear();
            std::vector<std::int64_t> missing;
            std::set<std::int64_t> seen;
            for (std::int64_t id : ids)
                if (!map.count(id) && seen.insert(id).second) missing.push_back(id);
            if (!missing.empty())
                for (const auto& [legacy, local] :
                     hiveIdMapManyLocalIdsIn(s, entityType(), missing))
                    map.emplace(legacy, local);
        }
        for (const auto& snap : snaps) {
            Companion c = Tr::toCompanion(snap);
            const std::int64_t sid = *snap.serverId;
            const auto hit = map.find(sid);
            c.serverId = qint64(sid);
            if (hit != map.end()) {
                c.localId = sql::Value<qint64>(qint64(hit->second));
                hit->second = write(s, c);
            } else {
                // A new row takes a fresh AUTOINCREMENT id, which no row holds, so the update
                // clause of the insert-or-update could never apply; without it SQLite appends
                // the row in place of first searching for a conflict.
                c.localId = sql::Value<qint64>::absent();
                const std::int64_t id = s.insert(c);
                if (track) map.emplace_hint(hit, sid, id);
            }
        }
    }
    // Whether a server id occurs twice in the list; one pass when the list is in order.
    static bool repeatsAny(const std::vector<std::int64_t>& ids) {
        if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end())
            return false; // strictly increasing
        std::vector<std::int64_t> sorted(ids);
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }

    static std::optional<sql::SqlError> missingServerId(const std::vector<Snapshot>& snaps) {
        for (std::size_t i = 0; i < snaps.size(); ++i)
            if (!snaps[i].serverId)
                return sql::SqlError(
                    sql::SqlError::Kind::invalidData,
                    QStringLiteral("Downloaded %1 at position %2 has no server id; nothing was "
                                   "written")
                        .arg(entityType())
                        .arg(i));
        return std::nullopt;
    }
};

// Implements the common interface over one table. Interface is the entity's interface type
// (FixtureRepository), which derives from EntityRepository<Snapshot>.
template <class Tr, class Interface> class DriftRepoBase : public Interface {
public:
    using Ops = EntityOps<Tr>;
    using Snapshot = typename Tr::Snapshot;
    using Table = typename Tr::Table;
    using Row = typename Table::Row;
    using SqlSession = sql::SqlSession;
    using Where = sql::Where;
    using OrderBy = sql::OrderBy;

    DriftRepoBase(const AppDatabase& db, std::shared_ptr<DriftMutationRepo> outbox)
        : _db(&db), _outbox(std::move(outbox)) {}

    const AppDatabase& database() const { return *_db; }
    const std::shared_ptr<DriftMutationRepo>& outbox() const { return _outbox; }

    QFuture<std::vector<Snapshot>> getAll() const override {
        return _db->run([](SqlSession& s) { return Ops::select(s); });
    }
    sql::WatchStream<std::vector<Snapshot>> watchAll() const override { return watchWhere({}, {}); }
    QFuture<std::optional<Snapshot>> getById(std::int64_t localId) const override {
        return _db->run([localId](SqlSession& s) { return Ops::byId(s, localId); });
    }
    sql::WatchStream<std::optional<Snapshot>> watchById(std::int64_t localId) const override {
        return _db->template watchSingle<Table>(Ops::byLocalId(localId))
            .map([](const std::optional<Row>& r) { return Ops::mapOne(r); });
    }
    QFuture<std::optional<std::int64_t>> getServerId(std::int64_t localId) const override {
        return _db->run([localId](SqlSession& s) { return Ops::serverId(s, localId); });
    }
    QFuture<bool> attachServerId(std::int64_t localId, std::int64_t serverId) const override {
        return _db->run([=](SqlSession& s) { return Ops::attach(s, localId, serverId); });
    }
    QFuture<IdMap> mapServerToLocalIds(std::vector<std::int64_t> serverIds) const override {
        if (serverIds.empty()) return repo::readyFuture(IdMap{});
        return _db->run(
            [ids = std::move(serverIds)](SqlSession& s) { return Ops::serverToLocal(s, ids); });
    }
    QFuture<IdMap> mapLocalToServerIds(std::vector<std::int64_t> localIds) const override {
        if (localIds.empty()) return repo::readyFuture(IdMap{});
        return _db->run(
            [ids = std::move(localIds)](SqlSession& s) { return Ops::localToServer(s, ids); });
    }
    QFuture<void> upsertManyFromServer(std::vector<Snapshot> snapshots) const override {
        if (snapshots.empty()) return repo::readyFuture();
        if (auto e = Ops::missingServerId(snapshots)) return repo::failedFuture<void>(*e);
        return _db->transaction(
            [snaps = std::move(snapshots)](SqlSession& s) { Ops::ingest(s, snaps, nullptr); });
    }

protected:
    QFuture<std::optional<std::int64_t>> lookupLocalId(std::int64_t serverId) const {
        return _db->run([serverId](SqlSession& s) { return Ops::localIdOf(s, serverId); });
    }
    QFuture<std::int64_t> upsertImpl(Snapshot snap, WriteSource source,
                                     std::optional<QString> userId, bool stamp) const {
        return _db->transaction(
            [=](SqlSession& s) { return Ops::upsert(s, snap, source, userId, stamp); });
    }
    QFuture<int> deleteImpl(std::int64_t localId, WriteSource source, std::optional<QString> userId,
                            bool withPayload = true) const {
        return _db->transaction(
            [=](SqlSession& s) { return Ops::remove(s, localId, source, userId, withPayload); });
    }
    sql::WatchStream<std::vector<Snapshot>> watchWhere(Where where,
                                                       std::vector<OrderBy> order) const {
        return _db->template watchSelect<Table>(std::move(where), std::move(order))
            .map([](const std::vector<Row>& rows) { return Ops::mapAll(rows); });
    }
    QFuture<std::vector<Snapshot>> selectWhere(Where where, std::vector<OrderBy> order = {}) const {
        return _db->run([where, order](SqlSession& s) { return Ops::select(s, where, order); });
    }

    const AppDatabase* _db;
    std::shared_ptr<DriftMutationRepo> _outbox;
};

} // namespace kl
