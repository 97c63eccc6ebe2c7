/*
 * Checks how server ids and local ids are translated into each other, first through the
 * repositories on a test database, then through the mapper classes fed with small lookup functions
 * or a ready map. The repository tests store rows, ask for more ids than exist and compare the
 * maps of both directions. Throughout, an id without a counterpart is missing from the result and
 * is not an error, while a lookup that fails makes the whole request fail.
 */
#include "Controllers/Database/mappers/id_mapper.h"
#include "Controllers/Database/sql/repos/repo_test_support.h"

#include <gtest/gtest.h>

using namespace kltest;
using kl::IdMap;

namespace {

TEST(IdMapping, BindsIdsInChunksWhateverTheirNumber) {
    RepoDb db;
    const int patch = db.patch();
    // Profiles take the server ids 10001 to 11200 and fixtures 20001 to 21200, so an id looked up
    // in the wrong table finds nothing.
    std::vector<kl::FixtureProfileSnapshot> profiles;
    std::vector<kl::FixtureSnapshot> fixtures;
    for (int i = 1; i <= 1200; ++i) {
        profiles.push_back({.serverId = 10000 + i, .name = QString::number(i)});
        fixtures.push_back({.serverId = 20000 + i, .name = QString::number(i), .patchId = patch});
    }
    await(db.c().fixtureProfileRepo->upsertManyFromServer(profiles));
    await(db.c().fixtureRepo->upsertManyFromServer(fixtures));

    // More ids than SQLite accepts as parameters of one statement.
    std::vector<std::int64_t> ask;
    for (int i = 1; i <= 40000; ++i)
        ask.push_back(10000 + i);
    ask.push_back(10001); // a repeat gives one entry
    const IdMap profileIds = await(db.c().fixtureProfileRepo->mapServerToLocalIds(ask));
    EXPECT_EQ(profileIds.size(), 1200u);
    // A list much shorter than the table is looked up chunk by chunk instead of in one pass
    // over the table: the same answer.
    std::vector<std::int64_t> few;
    // The ids run from 10700 to 11298, but the stored ones end at 11200: 700 to 1200 inclusive
    // makes 501, and the other 98 must be left out.
    for (int i = 700; i <= 1298; ++i) // 599 ids, 501 of them stored
        few.push_back(10000 + i);
    const IdMap someIds = await(db.c().fixtureProfileRepo->mapServerToLocalIds(few));
    EXPECT_EQ(someIds.size(), 501u);
    for (const auto& [server, local] : someIds)
        EXPECT_EQ(profileIds.at(server), local);
    std::vector<std::int64_t> fixtureAsk;
    // One id more than is stored, so 21201 has to be missing from the answer.
    for (int i = 1; i <= 1201; ++i)
        fixtureAsk.push_back(20000 + i);
    const IdMap fixtureIds = await(db.c().fixtureRepo->mapServerToLocalIds(fixtureAsk));
    EXPECT_EQ(fixtureIds.size(), 1200u);

    std::vector<std::int64_t> locals;
    for (const auto& [server, local] : fixtureIds)
        locals.push_back(local);
    // A fixture made without a server id. It must be absent from the reverse map, not present with
    // an empty value.
    const int unlinked = db.fixture(patch, "local only");
    locals.push_back(unlinked);
    const IdMap back = await(db.c().fixtureRepo->mapLocalToServerIds(locals));
    EXPECT_EQ(back.size(), 1200u);
    EXPECT_FALSE(back.count(unlinked));
    for (const auto& [server, local] : fixtureIds)
        EXPECT_EQ(back.at(local), server);

    EXPECT_TRUE(await(db.c().patchRepo->mapServerToLocalIds({})).empty());
}

TEST(IdMapping, AServerIdKnownOnlyToTheLegacyMapIsNotMapped) {
    RepoDb db;
    const int patch = db.patch();
    // The pair 5 to patch is put into the separate id map alone, and the repository's own mapping
    // must not fall back on it.
    await(db.c().hiveIdMapRepo->putMany("patch", {{5, patch}}));
    EXPECT_TRUE(await(db.c().patchRepo->mapServerToLocalIds({5})).empty());
}

TEST(DriftIdMapper, WalksOneIdAfterTheOther) {
    RepoDb db;
    const int patch = db.patch();
    // The last argument is the server id: a has 30, c has 50 and b has none, so b drops out of the
    // map below, as does the unknown server id 51.
    const int a = db.fixture(patch, "a", 30);
    const int b = db.fixture(patch, "b");
    const int c = db.fixture(patch, "c", 50);
    auto repo = db.c().fixtureRepo;
    kl::DriftIdMapper m([repo](std::int64_t id) { return repo->getServerId(id); },
                        [repo](std::int64_t id) { return repo->getLocalId(id); });
    EXPECT_EQ(await(m.mapLocalToServerIds({a, b, c})), (IdMap{{a, 30}, {c, 50}}));
    EXPECT_EQ(await(m.mapServerToLocalIds({50, 51})), (IdMap{{50, c}}));
    EXPECT_EQ(await(m.toServerId(a)), std::optional<std::int64_t>(30));
    EXPECT_TRUE(await(m.mapLocalToServerIds({})).empty());

    kl::DriftIdMapper failing(
        [](int) {
            return kl::repo::failedFuture<std::optional<std::int64_t>>(
                kl::sql::SqlError(kl::sql::SqlError::Kind::other, "lookup failed"));
        },
        [](int) { return kl::repo::readyFuture(std::optional<std::int64_t>()); });
    // One failed lookup fails the whole mapping with its own message; no partial map is returned.
    EXPECT_EQ(awaitError(failing.mapLocalToServerIds({1, 2})).message(), "lookup failed");
}

TEST(BatchedDriftIdMapper, HandsDistinctIdsToOneBatch) {
    std::vector<std::vector<std::int64_t>> calls;
    // The batch function records what it is asked and gives no answer for 3, which plays the id
    // that is not known.
    kl::BatchedDriftIdMapper m([&](std::vector<std::int64_t> ids) {
        calls.push_back(ids);
        IdMap out;
        for (int id : ids)
            if (id != 3) out[id] = id * 10;
        return kl::repo::readyFuture(out);
    });
    EXPECT_EQ(await(m.mapServerToLocalIds({1, 2, 1, 3})), (IdMap{{1, 10}, {2, 20}}));
    // The repeated 1 is removed before the batch is called, and all three distinct ids travel in a
    // single call.
    EXPECT_EQ(calls, (std::vector<std::vector<std::int64_t>>{{1, 2, 3}}));
    EXPECT_TRUE(await(m.mapServerToLocalIds({})).empty());
    // Still one call: an empty list is answered without running the batch.
    EXPECT_EQ(calls.size(), 1u);
}

TEST(PreloadedIdMapper, AnswersFromItsMap) {
    kl::PreloadedIdMapper m(IdMap{{100, 7}});
    EXPECT_EQ(await(m.toLocalId(100)), std::optional<std::int64_t>(7));
    EXPECT_FALSE(await(m.toLocalId(101)));
    EXPECT_EQ(await(m.mapServerToLocalIds({100, 101})), (IdMap{{100, 7}}));
    // The map is keyed by server id, yet it also answers the opposite question: local id 7 leads
    // back to 100.
    EXPECT_EQ(await(m.toServerId(7)), std::optional<std::int64_t>(100));
}

} // namespace
