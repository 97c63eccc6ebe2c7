/*
 * Adds up the per-entity counters of one ingest run and formats them as text; each function walks
 * the entities through forEach, so an entity left out there would also drop out of the totals.
 */
#include "Providers/sync/sync_ingest_result.h"

namespace kl {

int FullSyncIngestResult::totalIngested() const {
    int n = 0;
    // The lambda takes auto because each entity has its own SyncIngestResult type.
    forEach([&n](const char*, const auto& r) { n += r.ingested; });
    return n;
}

int FullSyncIngestResult::totalFailed() const {
    int n = 0;
    forEach([&n](const char*, const auto& r) { n += r.failed; });
    return n;
}

int FullSyncIngestResult::totalDeferred() const {
    int n = 0;
    forEach([&n](const char*, const auto& r) { n += int(r.deferred.size()); });
    return n;
}

int FullSyncIngestResult::totalKeptLocal() const {
    int n = 0;
    forEach([&n](const char*, const auto& r) { n += r.keptLocal; });
    return n;
}

// Rows counted in keptLocal appear neither in the entity lines nor in the total line.
QString FullSyncIngestResult::toString() const {
    QString s = QStringLiteral("FullSyncIngestResult:\n");
    forEach([&s](const char* label, const auto& r) {
        s += QStringLiteral("  %1: %2 ingested, %3 failed, %4 deferred\n")
                 .arg(QString::fromLatin1(label))
                 .arg(r.ingested)
                 .arg(r.failed)
                 .arg(r.deferred.size());
    });
    s += QStringLiteral("  ---\n");
    s += QStringLiteral("  Total: %1 ingested, %2 failed, %3 deferred\n")
             .arg(totalIngested())
             .arg(totalFailed())
             .arg(totalDeferred());
    return s;
}

} // namespace kl
