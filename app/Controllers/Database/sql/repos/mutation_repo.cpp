/*
 * Merges each new local change with the pending records of its entity and converts records between
 * table rows and MutationEntity. A write enters through addIn, directly or by way of add, which
 * may withdraw earlier records before it inserts. The upload side reads the pending rows and
 * reports back by id, and clearSynced deletes what is finished. Withdrawing sets a flag and keeps
 * the row, so an upload still in flight can report on its id until the row is cleared.
 */
#include "Controllers/Database/sql/repos/mutation_repo.h"

#include "Controllers/Database/sql/repos/repo_support.h"

#include <QRandomGenerator>

namespace kl {

using sql::SqlSession;
using sql::Where;

namespace {

const QString kCreate = QStringLiteral("create");
const QString kUpdate = QStringLiteral("update");
const QString kDelete = QStringLiteral("delete");

// Decides what counts as queued. The raw SQL in listFailed, countPending and resetDeadLetters
// spells out the same condition, so a change here has to be made there too, and clearSynced has to
// stay its exact opposite.
Where pending() {
    return Where::eq(QStringLiteral("synced"), qint64(0)) &&
           Where::eq(QStringLiteral("superseded"), qint64(0));
}

// The entity type is part of the match because rows of different tables can have the same local
// id.
Where pendingOf(const QString& type, const QString& op, std::int64_t localId) {
    return Where::eq(QStringLiteral("entity_type"), type) &&
           Where::eq(QStringLiteral("operation"), op) &&
           Where::eq(QStringLiteral("entity_local_id"), qint64(localId)) && pending();
}

std::vector<MutationEntity> toEntities(const std::vector<DriftMutation>& rows) {
    std::vector<MutationEntity> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(DriftMutationRepo::fromRow(r));
    return out;
}

} // namespace

QString generateClientUuid() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    unsigned char b[16];
    // Splits each word lowest byte first: 0x11223344 gives 44, 33, 22, 11. The order does not
    // affect randomness, but the shifts make it independent of the machine's byte order.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            b[i * 4 + k] = (words[i] >> (8 * k)) & 0xFF;
    // The high half of byte 6 holds the version, 4: 0xAB becomes 0x4B.
    b[6] = (b[6] & 0x0F) | 0x40;
    // The top two bits of byte 8 must be 10, the RFC variant: 0xFF becomes 0xBF, so this digit
    // pair starts with 8, 9, a or b.
    b[8] = (b[8] & 0x3F) | 0x80;
    static const char* hex = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits: 32 digits and 4
        // hyphens fill the 36 reserved characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
        out += QLatin1Char(hex[b[i] >> 4]);
        out += QLatin1Char(hex[b[i] & 0x0F]);
    }
    return out;
}

MutationEntity MutationEntity::copyWith(const CopyWithArgs& a) const {
    MutationEntity c = *this;
    if (a.id) c.id = a.id;
    if (a.operation) c.operation = *a.operation;
    if (a.entityServerId) c.entityServerId = a.entityServerId;
    if (a.clientUuid) c.clientUuid = a.clientUuid;
    return c;
}

MutationEntity DriftMutationRepo::fromRow(const DriftMutation& r) {
    MutationEntity m(r.entityLocalId, r.entityType, r.operation, int(r.syncPriority));
    m.id = r.id;
    m.entityServerId = repo::toId(r.entityServerId);
    m.payloadJson = r.payloadJson;
    // Replaces the current time that the member initializer has just put in. Without it a loaded
    // record would look newly made, and a create queued again by addIn would lose its place.
    m.createdAt = repo::toDateTime(r.createdAt);
    m.lastSyncAttempt = repo::toDateTime(r.lastSyncAttempt);
    m.syncAttempts = int(r.syncAttempts);
    m.lastSyncError = r.lastSyncError;
    m.synced = r.synced;
    m.superseded = r.superseded;
    m.userId = r.userId;
    m.clientUuid = r.clientUuid;
    return m;
}

// Leaves out the id: an insert gets a new one from the table, and update picks its row by a
// separate condition. A new column has to be added both here and in fromRow, or its value is lost
// when addIn queues a create again.
DriftMutationsCompanion DriftMutationRepo::toCompanion(const MutationEntity& m) {
    DriftMutationsCompanion c;
    c.entityType = m.entityType;
    c.operation = m.operation;
    c.entityLocalId = qint64(m.entityLocalId);
    c.entityServerId = repo::intValue(m.entityServerId);
    c.payloadJson = repo::textValue(m.payloadJson);
    c.clientUuid = repo::textValue(m.clientUuid);
    c.createdAt = repo::dateValue(m.createdAt);
    c.lastSyncAttempt = repo::dateValue(m.lastSyncAttempt);
    c.syncAttempts = qint64(m.syncAttempts);
    c.lastSyncError = repo::textValue(m.lastSyncError);
    c.syncPriority = qint64(m.syncPriority);
    c.synced = m.synced;
    c.superseded = m.superseded;
    c.userId = repo::textValue(m.userId);
    return c;
}

// Touches pending rows only, so the result is the number of records actually withdrawn, and 0 when
// none was waiting.
qint64 DriftMutationRepo::supersedeIn(SqlSession& s, const QString& entityType,
                                      const QString& operation, std::int64_t entityLocalId) {
    return s.update(DriftMutationsCompanion{.superseded = true},
                    pendingOf(entityType, operation, entityLocalId));
}

qint64 DriftMutationRepo::addIn(SqlSession& s, const MutationEntity& given) {
    // The inner session parameter hides the outer one on purpose of scope: withdrawals and the
    // insert all run in this transaction, so a failed insert cannot leave the older records
    // withdrawn with nothing in their place.
    return s.transaction([&](SqlSession& s) -> qint64 {
        MutationEntity m = given;
        if (m.operation == kDelete) {
            if (!m.entityServerId) {
                // Never reached the cloud: withdraw everything still queued for it.
                supersedeIn(s, m.entityType, kCreate, m.entityLocalId);
                supersedeIn(s, m.entityType, kUpdate, m.entityLocalId);
                // No row has id 0 in this contract: it tells the caller that nothing was stored.
                return 0;
            }
            // The row is going away on the server, so sending its queued edits first would be
            // wasted; the delete itself is stored below.
            supersedeIn(s, m.entityType, kUpdate, m.entityLocalId);
        } else if (m.operation == kUpdate) {
            const auto create = s.selectSingle<DriftMutationsTable>(
                pendingOf(m.entityType, kCreate, m.entityLocalId));
            if (create) {
                // The server still gets one create, carrying the newest content. The pending
                // create may already be on its way with the row as it was read then, and the
                // upload marks that record synced when its answer comes: so it is withdrawn
                // and stands again as a new record (same client id, same place in the
                // queue). Should the old one land, the new one finds the row linked and goes
                // up as the update; otherwise it is the one create.
                MutationEntity again = fromRow(*create);
                again.id.reset();
                // Only the payload comes from the update. Priority, user, creation time and
                // attempt count stay those of the create, and an update without a payload leaves
                // the create's content as it was.
                if (m.payloadJson) again.payloadJson = m.payloadJson;
                s.update(DriftMutationsCompanion{.superseded = true},
                         Where::eq(QStringLiteral("id"), create->id));
                return s.insert(toCompanion(again));
            }
            // No create is waiting, so the newest update replaces the older ones: after three
            // edits offline, one update is pending.
            supersedeIn(s, m.entityType, kUpdate, m.entityLocalId);
        }
        // A client id given by the caller is kept. Updates and deletes are stored without a
        // generated one.
        if (m.operation == kCreate && !m.clientUuid) m.clientUuid = generateClientUuid();
        return s.insert(toCompanion(m));
    });
}

QFuture<qint64> DriftMutationRepo::add(MutationEntity m) const {
    // A plain run is enough, since addIn opens the transaction itself.
    return _db->run([m = std::move(m)](SqlSession& s) { return addIn(s, m); });
}

QFuture<qint64> DriftMutationRepo::supersedeMutations(const QString& entityType,
                                                      const QString& operation,
                                                      std::int64_t entityLocalId) const {
    return _db->run(
        [=](SqlSession& s) { return supersedeIn(s, entityType, operation, entityLocalId); });
}

QFuture<std::vector<MutationEntity>> DriftMutationRepo::listPendingOrdered() const {
    return _db->run([](SqlSession& s) {
        return toEntities(
            s.select<DriftMutationsTable>(pending(), {{QStringLiteral("sync_priority")},
                                                      {QStringLiteral("created_at")},
                                                      {QStringLiteral("id")}}));
    });
}

QFuture<std::vector<MutationEntity>> DriftMutationRepo::listFailed() const {
    return _db->run([](SqlSession& s) {
        const sql::SqlResult r = s.select(
            QStringLiteral("SELECT * FROM drift_mutations WHERE synced = 0 AND superseded = 0 "
                           "AND sync_attempts >= 1 ORDER BY created_at, id"));
        std::vector<MutationEntity> out;
        out.reserve(r.rows.size());
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            out.push_back(fromRow(sql::mapRow<DriftMutation>(sql::SqlRow(r, i))));
        return out;
    });
}

// Loads the pending rows and counts them on each emission, while countPending lets the database
// count.
sql::WatchStream<int> DriftMutationRepo::watchPendingCount() const {
    return _db->watchSelect<DriftMutationsTable>(pending()).map(
        [](const std::vector<DriftMutation>& rows) { return int(rows.size()); });
}

QFuture<int> DriftMutationRepo::countPending() const {
    return _db->run([](SqlSession& s) {
        const sql::SqlResult r = s.select(QStringLiteral(
            "SELECT COUNT(*) FROM drift_mutations WHERE synced = 0 AND superseded = 0"));
        // COUNT(*) yields one row with one integer; a missing row or a cell of another type is
        // read as 0 rather than dereferenced.
        const auto* n = r.rows.empty() ? nullptr : std::get_if<qint64>(&r.rows[0][0]);
        return n ? int(*n) : 0;
    });
}

QFuture<std::optional<MutationEntity>> DriftMutationRepo::getById(qint64 id) const {
    return _db->run([id](SqlSession& s) -> std::optional<MutationEntity> {
        const auto row = s.selectSingle<DriftMutationsTable>(Where::eq(QStringLiteral("id"), id));
        if (!row) return std::nullopt;
        return fromRow(*row);
    });
}

QFuture<qint64> DriftMutationRepo::recordFailedAttempt(qint64 id, const QString& error) const {
    // The old count is read and the new one written in one transaction, so two reports for the
    // same record cannot both start from the same number. An unknown id changes nothing and yields
    // 0.
    return _db->transaction([id, error](SqlSession& s) -> qint64 {
        const auto row = s.selectSingle<DriftMutationsTable>(Where::eq(QStringLiteral("id"), id));
        if (!row) return 0;
        DriftMutationsCompanion c;
        c.lastSyncAttempt = repo::dateValue(DateTime::now());
        c.syncAttempts = row->syncAttempts + 1;
        c.lastSyncError = error;
        return s.update(c, Where::eq(QStringLiteral("id"), id));
    });
}

// Matches by id alone, so a create that was withdrawn during its upload is marked too, while the
// record that took its place has another id and stays pending.
QFuture<qint64> DriftMutationRepo::markSynced(qint64 id) const {
    return _db->run([id](SqlSession& s) {
        return s.update(DriftMutationsCompanion{.synced = true},
                        Where::eq(QStringLiteral("id"), id));
    });
}

QFuture<qint64> DriftMutationRepo::update(const MutationEntity& m) const {
    // The error is delivered through the future, as database errors are, and no job is started.
    if (!m.id)
        return repo::failedFuture<qint64>(sql::SqlError(
            sql::SqlError::Kind::usage, QStringLiteral("Cannot update mutation without id")));
    const qint64 id = *m.id;
    // Converted before the job is queued, so the job holds its own copy and later changes to the
    // caller's record do not reach it.
    const DriftMutationsCompanion c = toCompanion(m);
    return _db->run(
        [id, c](SqlSession& s) { return s.update(c, Where::eq(QStringLiteral("id"), id)); });
}

QFuture<qint64> DriftMutationRepo::clearSynced() const {
    return _db->run([](SqlSession& s) {
        return s.deleteWhere<DriftMutationsTable>(
            Where::eq(QStringLiteral("synced"), qint64(1)) ||
            Where::eq(QStringLiteral("superseded"), qint64(1)));
    });
}

// With a threshold of 5, a record with 5 attempts goes back to 0 and leaves listFailed, while one
// with 4 keeps its count and error. The time of the last attempt stays.
QFuture<qint64> DriftMutationRepo::resetDeadLetters(int threshold) const {
    return _db->run([threshold](SqlSession& s) {
        // Raw SQL does not tell which table it changes, so the table is named beside it.
        return s.execute(
            QStringLiteral("UPDATE drift_mutations SET sync_attempts = 0, last_sync_error = NULL "
                           "WHERE synced = 0 AND superseded = 0 AND sync_attempts >= ?"),
            {qint64(threshold)}, {{QStringLiteral("drift_mutations"), sql::UpdateKind::update}});
    });
}

} // namespace kl
