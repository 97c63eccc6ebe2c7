/*
 * Adds to the shared patch operations what concerns a patch's relations: the ids of its fixtures
 * and fixture groups, and the fixture counts of the patches. The single reads and the watch go
 * through the same static helpers, so both give the same picture. Renaming is the one write here
 * and queues its own upload record.
 */
#include "Controllers/Database/sql/repos/patch_repo.h"

namespace kl {

using sql::SqlSession;

namespace {

// The two tables name their patch column differently: patch_id for fixtures, patch_local_id for
// groups.
std::vector<std::int64_t> fixtureIdsIn(SqlSession& s, std::int64_t patchId) {
    return repo::selectLocalIds(s, DriftFixturesTable::info(), QStringLiteral("patch_id"), patchId);
}
std::vector<std::int64_t> groupIdsIn(SqlSession& s, std::int64_t patchId) {
    return repo::selectLocalIds(s, DriftFixtureGroupsTable::info(),
                                QStringLiteral("patch_local_id"), patchId);
}

} // namespace

// A missing patch ends the read before the relations are queried, so an empty id list means a
// patch without relations, not an unknown one.
std::optional<PatchSnapshot> DriftPatchRepo::withRelationsIn(SqlSession& s, std::int64_t localId) {
    auto snap = Ops::byId(s, localId);
    if (!snap) return std::nullopt;
    return snap->copyWith(
        {.fixtureIds = fixtureIdsIn(s, localId), .fixtureGroupIds = groupIdsIn(s, localId)});
}

QFuture<int> DriftPatchRepo::updateName(std::int64_t localId, const QString& name,
                                        WriteSource source, std::optional<QString> userId) const {
    // The rename and its queue record commit together, so neither can exist without the other.
    return _db->transaction([=](SqlSession& s) -> int {
        // Read before the update because the payload is built from this snapshot. An unknown id
        // yields 0 and queues nothing.
        const auto snap = Ops::byId(s, localId);
        if (!snap) return 0;
        // One timestamp serves both the row and the payload, so the server receives the same
        // updated_on that is stored here.
        const DateTime now = repo::nowUtcWholeSecond();
        const int n =
            int(s.update(DriftPatchesCompanion{.name = name, .updatedOn = repo::dateValue(now)},
                         Ops::byLocalId(localId)));
        // Writes from another source are stored but not queued for upload.
        if (source == WriteSource::user && n > 0) {
            const PatchSnapshot changed = snap->copyWith({.name = name, .updatedOn = now});
            repo::queue(s, Ops::entityType(), op::update, localId, snap->serverId,
                        changed.toJsonText(), userId);
        }
        return n;
    });
}

sql::WatchStream<std::optional<PatchSnapshot>>
DriftPatchRepo::watchByIdWithRelations(std::int64_t localId) const {
    // Names the tables that withRelationsIn reads; a relation added there needs its table here, or
    // its changes would not re-emit.
    return _db->watch<std::optional<PatchSnapshot>>(
        {QStringLiteral("drift_patches"), QStringLiteral("drift_fixtures"),
         QStringLiteral("drift_fixture_groups")},
        [localId](SqlSession& s) { return withRelationsIn(s, localId); });
}

QFuture<std::optional<PatchSnapshot>>
DriftPatchRepo::getByIdWithRelations(std::int64_t localId) const {
    return _db->run([localId](SqlSession& s) { return withRelationsIn(s, localId); });
}

QFuture<std::vector<std::int64_t>>
DriftPatchRepo::getFixtureIdsForPatch(std::int64_t patchLocalId) const {
    return _db->run([patchLocalId](SqlSession& s) { return fixtureIdsIn(s, patchLocalId); });
}

QFuture<std::vector<std::int64_t>>
DriftPatchRepo::getFixtureGroupIdsForPatch(std::int64_t patchLocalId) const {
    return _db->run([patchLocalId](SqlSession& s) { return groupIdsIn(s, patchLocalId); });
}

sql::WatchStream<std::map<std::int64_t, int>>
DriftPatchRepo::watchFixtureCountsForAllPatches() const {
    // Fixtures without a patch are left out, as their NULL group has no id to serve as a key. Rows
    // (3, 2) and (7, 1) become the map {3: 2, 7: 1}.
    return _db
        ->watchCustom(QStringLiteral("SELECT patch_id, COUNT(*) as fixture_count FROM "
                                     "drift_fixtures WHERE patch_id IS NOT NULL GROUP BY patch_id"),
                      {}, {QStringLiteral("drift_fixtures")})
        .map([](const sql::SqlResult& r) {
            return repo::countsByKey(r, QStringLiteral("patch_id"),
                                     QStringLiteral("fixture_count"));
        });
}

} // namespace kl
