/*
 * Checks how the repository providers are wired to the SqlCache. The container is given a cache it
 * does not own, and reading a repository provider hands out the object that cache holds. This
 * works only once the cache is initialised, which reading databaseProvider does.
 */
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Providers/repos/database_provider.h"
#include "Providers/repos/repo_providers.h"

#include <gtest/gtest.h>

using namespace kltest;

namespace {

// The empty deleter leaves ownership with the caller, whose cache must outlive the container.
std::shared_ptr<kl::SqlCache> unowned(kl::SqlCache& c) {
    return std::shared_ptr<kl::SqlCache>(&c, [](kl::SqlCache*) {});
}

TEST(RepoProviders, YieldTheRepositoriesOfTheCache) {
    RepoDb db;
    kl::ProviderContainer container;
    container.overrideValue(kl::sqlCacheProvider, unowned(db.c()));
    auto a = container.read(kl::patchRepoProvider);
    auto b = container.read(kl::patchRepoProvider);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), static_cast<kl::PatchRepository*>(db.c().patchRepo.get()));
    EXPECT_EQ(container.read(kl::channelNameRepoProvider).get(), db.c().channelNameRepo.get());

    const int patch = db.patch("P", 44);
    auto mapper = container.read(kl::patchBatchIdMapperProvider);
    // Server id 45 has no local row, so it is left out of the map.
    EXPECT_EQ(await(mapper->mapServerToLocalIds({44, 45})), (kl::IdMap{{44, patch}}));
}

TEST(RepoProviders, ReadBeforeInitFailsAndTheDatabaseProviderInitialises) {
    QTemporaryDir dir;
    kl::SqlCache cache(kl::DatabaseOptions{.path = dir.filePath("kelvora.db")});
    kl::ProviderContainer container;
    container.overrideValue(kl::sqlCacheProvider, unowned(cache));
    try {
        container.read(kl::showRepoProvider);
        ADD_FAILURE() << "expected a failure";
    } catch (const kl::sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains("showRepo")) << e.message().toStdString();
    }
    EXPECT_EQ(container.read(kl::databaseProvider).get(), &cache);
    EXPECT_TRUE(cache.initialized());
    // Drops the entry left by the failed read, so that the next read creates it anew.
    container.dispose(kl::showRepoProvider);
    EXPECT_EQ(container.read(kl::showRepoProvider).get(),
              static_cast<kl::ShowRepository*>(cache.showRepo.get()));
    // Closes the file before the temporary directory is removed.
    await(cache.db().close());
}

} // namespace
