/*
 * Records the legacy migration as done when a store is given and answers false, logging a warning
 * if the write throws or its future fails with a standard exception.
 */
#include "Controllers/Database/legacy/legacy_migration.h"

#include "Controllers/Database/sql/repos/metadata_repo.h"
#include "Controllers/Database/sql/sql_cache.h"
#include "Controllers/Helpers/guarded_zone.h"
#include "Controllers/Helpers/logs.h"

namespace kl {

QFuture<bool> legacyMigrationCheckIfNeeded(const SqlCache* cache) {
    if (!cache || !cache->metadataRepo) return QtFuture::makeReadyFuture(false);
    QFuture<void> recorded;
    // The call itself can throw before there is a future, which onFailed below would not see, so
    // both ways are handled.
    try {
        recorded = cache->metadataRepo->setHiveMigratedIfMissing();
    } catch (...) {
        Logs::warn.print("Could not record the legacy migration",
                         {.error = QString::fromStdString(errorText(std::current_exception()))});
        return QtFuture::makeReadyFuture(false);
    }
    return recorded.then([] { return false; }).onFailed([](const std::exception& e) {
        Logs::warn.print("Could not record the legacy migration",
                         {.error = QString::fromUtf8(e.what())});
        return false;
    });
}

} // namespace kl
