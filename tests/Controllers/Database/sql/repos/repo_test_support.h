/*
 * Gives each test a store of its own on disk and the means to fill and inspect it. Constructing a
 * RepoDb registers the repositories, builds the cache on a file in a temporary folder and
 * initialises it; destroying it closes the store. The row builders write as the server, so parents
 * and linked rows leave no trace in the outbox under test. Outbox records are read through the
 * repository, while stored columns are read through a separate connection to the same file, so a
 * test sees what was committed. The free functions turn records into values that are easy to
 * compare.
 */
#pragma once
// A SqlCache with every repository over a real SQLite file in a temporary folder, and small
// builders of rows the tests need as parents.

#include "Controllers/Database/sql/db_test_support.h"
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kltest {

using kl::WriteSource;

struct RepoDb {
    // Declared first because path is built from it. Members are destroyed in reverse order, so the
    // folder also outlives the cache that has its file open.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kelvora.db"));
    std::unique_ptr<kl::SqlCache> cache;

    // Registration comes before the cache is built. It runs for each RepoDb, so it may happen
    // several times in one test process.
    RepoDb() {
        kl::registerRepositories();
        cache = std::make_unique<kl::SqlCache>(kl::DatabaseOptions{.path = path});
        cache->init();
    }
    // This body runs before the members are destroyed, so the database is closed before its folder
    // is removed. The check skips the close when the cache did not get as far as being
    // initialised.
    ~RepoDb() {
        if (cache && cache->initialized()) await(cache->db().close());
    }

    kl::SqlCache& c() { return *cache; }
    kl::DriftMutationRepo& outbox() { return *cache->mutationRepo; }
    // Waits for the query and returns a copy, so a list taken earlier does not follow later
    // writes.
    std::vector<kl::MutationEntity> pending() { return await(outbox().listPendingOrdered()); }
    // The pending outbox rows as "entity:operation", in order.
    std::vector<std::string> outboxOps() {
        std::vector<std::string> out;
        for (const auto& m : pending())
            out.push_back((m.entityType + ":" + m.operation).toStdString());
        return out;
    }
    // Rows as text through a plain connection of its own (WAL lets it read committed data).
    std::vector<std::vector<QString>> rows(const QString& sql) { return RawDb(path).rows(sql); }
    // Each call opens its own connection. A NULL column comes back as the text NULL, which is what
    // the tests compare with.
    QString scalar(const QString& sql) { return RawDb(path).scalar(sql); }

    // The server id is attached in a second step after the insert, as happens when an upload is
    // answered.
    std::int64_t patch(const QString& name = QStringLiteral("Stage"),
                       std::optional<std::int64_t> serverId = {}) {
        const std::int64_t id =
            await(cache->patchRepo->upsert(kl::PatchSnapshot{.name = name}, WriteSource::server));
        if (serverId) await(cache->patchRepo->attachServerId(id, *serverId));
        return id;
    }
    // patchId must name a stored patch, or the insert fails on the missing parent.
    std::int64_t fixture(std::int64_t patchId, const QString& name = QStringLiteral("Spot"),
                         std::optional<std::int64_t> serverId = {}) {
        const std::int64_t id = await(cache->fixtureRepo->upsert(
            kl::FixtureSnapshot{.name = name, .patchId = patchId}, WriteSource::server));
        if (serverId) await(cache->fixtureRepo->attachServerId(id, *serverId));
        return id;
    }
    std::int64_t show(std::int64_t patchId, const QString& name = QStringLiteral("Show"),
                      std::optional<std::int64_t> serverId = {}) {
        const std::int64_t id = await(cache->showRepo->upsert(
            kl::ShowSnapshot{.name = name, .patchLocalId = patchId}, WriteSource::server));
        if (serverId) await(cache->showRepo->attachServerId(id, *serverId));
        return id;
    }
    // sequence is the local id of the effect this one is a step of, and index its place there.
    // That effect and both fades must already be stored, so tests build the targets first. The
    // type is color for each effect, and a test that needs another one changes it afterwards.
    std::int64_t effect(const QString& name, std::optional<std::int64_t> sequence = {},
                        std::optional<int> index = {}, std::optional<std::int64_t> fadeFrom = {},
                        std::optional<std::int64_t> fadeTo = {},
                        std::optional<std::int64_t> serverId = {}) {
        const std::int64_t id =
            await(cache->effectRepo->upsert(kl::EffectSnapshot{.name = name,
                                                               .type = QStringLiteral("color"),
                                                               .duration = 1000,
                                                               .sequenceLocalId = sequence,
                                                               .sequenceIndex = index,
                                                               .fadeFromLocalId = fadeFrom,
                                                               .fadeToLocalId = fadeTo},
                                            WriteSource::server));
        if (serverId) await(cache->effectRepo->attachServerId(id, *serverId));
        return id;
    }
};

// The operations of the records, in order, as "type:operation:localId".
inline std::vector<std::string> describe(const std::vector<kl::MutationEntity>& ms) {
    std::vector<std::string> out;
    for (const auto& m : ms)
        out.push_back((m.entityType + QLatin1Char(':') + m.operation + QLatin1Char(':') +
                       QString::number(m.entityLocalId))
                          .toStdString());
    return out;
}

// A record without a payload gives a null Json. To tell whether there was a payload at all, check
// payloadJson itself.
inline kl::Json payloadOf(const kl::MutationEntity& m) {
    return m.payloadJson ? kl::Json::parse(m.payloadJson->toStdString()) : kl::Json();
}

} // namespace kltest
