#pragma once
// The online replay of the older store's pending offline edits: each edit of the box
// "offlineMutations" goes, in key order and one at a time, through the legacy save or delete
// path of its kind; the first one that fails stops the replay, and what was sent before stays
// sent. A complete replay empties "offlineMutations".
//
// The replay works on a working copy of the box files (prepareReplayCopy): the save paths
// write the server's new ids into the records, and the user's own files are never changed.
// The copy is made once and kept, so a replay cut short (a failure, a kill) goes on from the
// records as they were re-keyed: an entity that reached the server is found there again by
// its new id and is not created twice. The import then reads the same copy.
//
// Kinds whose online save path this version does not have (shows, show queues, queue
// playback panels, presets, recordings) fail their edit, so the replay stops and
// the migration imports everything with outbox rows instead: nothing is dropped.
//
//   QFuture<bool> ok = flushMutationsToServer(store, databaseController);

#include "Controllers/Database/legacy/legacy_online.h"
#include "Models/Data/offline_sync_response.h"

#include <QFuture>
#include <vector>

namespace kl {

struct OfflineSyncCacheController {
    // The edits are records of type "offlineMutations" (operation name, data map).
    static QFuture<OfflineSyncResponse> syncOfflineData(const LegacyOnline& online,
                                                        std::vector<BoxValue> edits);
};

// Opens the 17 boxes of `folder` for writing into `store`'s folder (the working copy).
void openBoxesForReplay(CacheBoxStore& store);

// True when every edit went up and the box was emptied; false (logged) otherwise, also
// without a client. The store's boxes must be open for writing.
QFuture<bool> flushMutationsToServer(const LegacyOnline& online);

// Copies the older box files of `from` into `to` unless `to` holds a finished copy already;
// the copy appears whole (written beside, then renamed). Returns `to`. Fails when a file
// cannot be copied.
QString prepareReplayCopy(const QString& from, const QString& to);

} // namespace kl
