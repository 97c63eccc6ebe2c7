#pragma once
// SyncIngestNotifier: writes the downloaded cloud data into the local database.
//
// ingestAll() stores the payload lists phase by phase in dependency order (brands, patches,
// profiles, fixtures, groups, shows, effects, rows, frames, presets, panels with their links
// and items, playback files), then retries the rows whose parents were not stored yet in up
// to five passes, and finally stores queue playback panel items whose only missing link is a
// fixture inside their effects document (that fixture id is then dropped). Each phase makes
// one id lookup per referenced kind and one batch write; rows are written as server writes,
// so nothing is queued in the outbox, and a row that still has pending outbox records is
// never overwritten (counted in keptLocal).
//
// Bad rows never stop a run: a row that cannot be converted or written counts in `failed`
// and is logged (logger "SyncIngest"). Only a failing id lookup (a database error) or a
// failing progress callback fails the returned future.
//
// Threads: call from the UI thread. The work runs on a thread of its own and waits there for
// the database worker; `onPhaseStart` is called on the notifier's (UI) thread and awaited.
//
//   auto ingest = container.read(syncIngestProvider);
//   _guard.on(ingest->ingestAll(std::move(lists))).then([](FullSyncIngestResult r) { ... });

#include "Controllers/Database/sql/sql_cache.h"
#include "Providers/core/state_container.h"
#include "Providers/sync/sync_ingest_result.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <memory>

namespace kl {

class SyncIngestNotifier : public QObject {
    Q_OBJECT
public:
    // Called as a phase with rows begins (key, row count) and as the retry passes begin
    // ("_retry", 0); the ingest waits for the returned future.
    using PhaseCallback = std::function<QFuture<void>(const QString& key, int count)>;

    // `cache` must be initialised (its repositories exist).
    explicit SyncIngestNotifier(std::shared_ptr<SqlCache> cache, QObject* parent = nullptr);
    ~SyncIngestNotifier() override;

    QFuture<FullSyncIngestResult> ingestAll(IngestLists lists, PhaseCallback onPhaseStart = {});

    // The per-entity operations, for tests and the reduced download: each on its own thread,
    // like a phase of ingestAll.
    QFuture<SyncIngestResult<QueuePlaybackPanelItemPayload>>
    ingestQueuePlaybackPanelItems(std::vector<QueuePlaybackPanelItemPayload> items,
                                  bool requireAllFixtures = true);

    std::shared_ptr<SqlCache> cache() const { return _cache; }

private:
    std::shared_ptr<SqlCache> _cache;
};

// One instance for the whole run, built once the local database is open.
extern Provider<SyncIngestNotifier> syncIngestProvider;

} // namespace kl
