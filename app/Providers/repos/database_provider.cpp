/*
 * Hands out the one SqlCache in two stages, bare and initialised, so that an override of the first
 * also reaches readers of the second.
 */
#include "Providers/repos/database_provider.h"

#include "Controllers/Database/sql/repos/repositories.h"

namespace kl {

// The empty deleter stops the last shared_ptr from deleting an object it does not own.
Provider<SqlCache> sqlCacheProvider{"sqlCacheProvider", [](Ref&) {
                                        // The instance lives as long as the process.
                                        return std::shared_ptr<SqlCache>(&SqlCache::instance(),
                                                                         [](SqlCache*) {});
                                    }};

Provider<SqlCache> databaseProvider{"databaseProvider", [](Ref& ref) {
                                        auto cache = ref.read(sqlCacheProvider);
                                        // Must come before init(), which relies on the installed
                                        // builder for its repositories.
                                        registerRepositories();
                                        cache->init();
                                        return cache;
                                    }};

} // namespace kl
