/*
 * Stores fixture groups together with the links that tie fixtures to them, and queues a user's
 * member changes for upload. Member lists are replaced through setFixturesIn and read through
 * fixtureIdsIn; both work on a session handed to them, so the public methods can join them with
 * other steps. A download first ingests the groups, which yields their local ids, and then sets
 * the members under those ids.
 */
#include "Controllers/Database/sql/repos/fixture_group_repo.h"

#include <algorithm>

namespace kl {

using sql::SqlSession;
using sql::Where;

namespace {

// Reading, replacing and deleting links share this one filter, so they always address the same
// rows. The cast matters where qint64 and std::int64_t are different types of the same width.
Where linksOf(std::int64_t groupLocalId) {
    return Where::eq(QStringLiteral("fixture_group_local_id"), qint64(groupLocalId));
}

// Both ids are local ones: group 5 with fixture 9 gives
// {"fixture_group_local_id":5,"fixture_local_id":9}.
QString memberPayload(std::int64_t groupLocalId, std::int64_t fixtureLocalId) {
    Json j = Json::object();
    j["fixture_group_local_id"] = groupLocalId;
    j["fixture_local_id"] = fixtureLocalId;
    return QString::fromStdString(j.dump());
}

bool contains(const std::vector<std::int64_t>& v, std::int64_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

} // namespace

std::vector<std::int64_t> DriftFixtureGroupRepo::fixtureIdsIn(SqlSession& s,
                                                              std::int64_t groupLocalId) {
    std::vector<std::int64_t> out;
    // No order is requested, so callers should treat the result as a set. A group without links
    // gives an empty vector, and so does an unknown group.
    for (const auto& r : s.select<DriftFixtureGroupFixturesTable>(linksOf(groupLocalId)))
        out.push_back(r.fixtureLocalId);
    return out;
}

// Replaces all links, then queues only the difference. With members {1,2,3} and fixtureIds
// {2,3,4}, three links are deleted and three inserted, but a user write queues just a create for 4
// and a remove for 1.
void DriftFixtureGroupRepo::setFixturesIn(SqlSession& s, std::int64_t groupLocalId,
                                          const std::vector<std::int64_t>& fixtureIds,
                                          WriteSource source,
                                          const std::optional<QString>& userId) {
    s.transaction([&](SqlSession& s) {
        // Must be read before the delete below; afterwards every listed fixture would look added
        // and no removal would be found.
        const std::vector<std::int64_t> before = fixtureIdsIn(s, groupLocalId);
        s.deleteWhere<DriftFixtureGroupFixturesTable>(linksOf(groupLocalId));
        for (std::int64_t f : fixtureIds)
            s.insert(insertGroupFixture(groupLocalId, f));
        // Leaves only the lambda: the new links stay written, and a change from another source,
        // such as the server, is not queued for upload again.
        if (source != WriteSource::user) return;
        const QString type = QString::fromLatin1(kMemberType);
        for (std::int64_t f : fixtureIds)
            if (!contains(before, f))
                repo::queue(s, type, op::create, groupLocalId, std::nullopt,
                            memberPayload(groupLocalId, f), userId);
        for (std::int64_t f : before)
            if (!contains(fixtureIds, f))
                // The group's local id stands in the server id slot: the record is kept (not
                // merely withdrawn) and the upload finds the link from the payload.
                repo::queue(s, type, op::remove, groupLocalId, groupLocalId,
                            memberPayload(groupLocalId, f), userId);
    });
}

QFuture<std::int64_t> DriftFixtureGroupRepo::upsert(const FixtureGroupSnapshot& snapshot,
                                                    WriteSource source,
                                                    std::optional<QString> userId) const {
    return upsertImpl(snapshot, source, std::move(userId), false);
}

QFuture<int> DriftFixtureGroupRepo::deleteById(std::int64_t localId, WriteSource source,
                                               std::optional<QString> userId) const {
    return _db->transaction([=](SqlSession& s) -> int {
        // An unknown id ends here with 0, before any link is touched or a delete is queued.
        if (!Ops::byId(s, localId)) return 0;
        s.deleteWhere<DriftFixtureGroupFixturesTable>(linksOf(localId));
        return Ops::remove(s, localId, source, userId);
    });
}

QFuture<std::vector<std::int64_t>>
DriftFixtureGroupRepo::getFixtureIdsForGroup(std::int64_t groupLocalId) const {
    return _db->run([groupLocalId](SqlSession& s) { return fixtureIdsIn(s, groupLocalId); });
}

namespace {
// Shared by the single read and the watch, so both give the same shape. A missing group gives
// none; a group without members gives a snapshot whose list is present but empty.
std::optional<FixtureGroupSnapshot> withFixtures(SqlSession& s, std::int64_t localId) {
    auto snap = EntityOps<FixtureGroupTraits>::byId(s, localId);
    if (!snap) return std::nullopt;
    return snap->copyWith({.fixtureIds = DriftFixtureGroupRepo::fixtureIdsIn(s, localId)});
}
} // namespace

QFuture<std::optional<FixtureGroupSnapshot>>
DriftFixtureGroupRepo::getByIdWithFixtures(std::int64_t localId) const {
    return _db->run([localId](SqlSession& s) { return withFixtures(s, localId); });
}

sql::WatchStream<std::optional<FixtureGroupSnapshot>>
DriftFixtureGroupRepo::watchByIdWithFixtures(std::int64_t localId) const {
    // The membership table is read too, so a change of the members alone re-emits.
    return _db->watch<std::optional<FixtureGroupSnapshot>>(
        {QStringLiteral("drift_fixture_groups"), QStringLiteral("drift_fixture_group_fixtures")},
        [localId](SqlSession& s) { return withFixtures(s, localId); });
}

QFuture<void> DriftFixtureGroupRepo::setFixturesForGroup(std::int64_t groupLocalId,
                                                         std::vector<std::int64_t> fixtureIds,
                                                         WriteSource source,
                                                         std::optional<QString> userId) const {
    // Plain run is enough because setFixturesIn opens the transaction itself.
    return _db->run([=, ids = std::move(fixtureIds)](SqlSession& s) {
        setFixturesIn(s, groupLocalId, ids, source, userId);
    });
}

QFuture<void>
DriftFixtureGroupRepo::upsertManyFromServer(std::vector<FixtureGroupSnapshot> snapshots) const {
    if (snapshots.empty()) return repo::readyFuture();
    // Checked before the transaction opens, so a refused batch writes nothing; the loop below
    // relies on it when it dereferences serverId.
    if (auto e = Ops::missingServerId(snapshots)) return repo::failedFuture<void>(*e);
    return _db->transaction([snaps = std::move(snapshots)](SqlSession& s) {
        // Has to come before the members: links are stored under local ids, and a group new to
        // this database has one only after the ingest.
        const IdMap written = Ops::ingest(s, snaps);
        for (const auto& snap : snaps)
            if (snap.fixtureIds)
                setFixturesIn(s, written.at(*snap.serverId), *snap.fixtureIds, WriteSource::server,
                              std::nullopt);
    });
}

} // namespace kl
