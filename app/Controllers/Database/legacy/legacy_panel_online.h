#pragma once
// The legacy layer's online side for the panel kinds: the GraphQL operations of show queues
// with their places for shows and their overrides (EffectsPanelQueryController), of queue
// playback panels and their cue items (QueuePlaybackQueryController) and of recording records
// (PlaybackShowFilesQueryController); and their save paths, which push one stored record to
// the cloud and write the server's ids back into the boxes (ShowQueueCacheController,
// QueuePlaybackPanelCacheController, PlaybackFileCacheController). The offline replay
// (legacy_replay.h) drives the save paths.
//
// A create the server refuses, or that answers no id, fails: nothing is written back then, so
// no record takes id 0, and the replay stops instead of dropping the edit. What a save created
// is re-keyed as soon as the server answers, so a save that fails later and runs again finds
// it on the server and does not create it twice. Values always travel as variables.
//
// UI thread only; the boxes must be open for writing.
//
//   QueuePlaybackPanelCacheController::saveQueuePlaybackPanelOnline(online, 601).then(...);

#include "Controllers/Database/legacy/legacy_online.h"
#include "Models/Data/effects_panel_data.h"
#include "Models/Data/queue_playback_data.h"
#include "Models/Data/show_playback_file_info.h"

#include <QFuture>
#include <optional>

namespace kl {

using QueuePlaybackPanelDataPtr = std::shared_ptr<QueuePlaybackPanelData>;

struct EffectsPanelQueryController {
    // Fails with the server's error, or when it answers no id.
    static QFuture<EffectsPanelPtr> createEffectsPanelOnline(const GraphqlClientHolder& db,
                                                             const EffectsPanelData& panel);
    static QFuture<std::optional<QString>> updateEffectsPanelOnline(const GraphqlClientHolder& db,
                                                                    const EffectsPanelData& panel);
    // Nothing when the server has no such queue; fails when the answer fails, so that a save
    // does not create a queue the server may well have.
    static QFuture<EffectsPanelPtr> getEffectsPanelByIdOnline(const GraphqlClientHolder& db,
                                                              int panelId);
    static QFuture<std::optional<QString>>
    createEffectsPanelShowOnline(const GraphqlClientHolder& db, int showId, int panelId, int place);
    static QFuture<std::optional<QString>>
    updateEffectsPanelShowOnline(const GraphqlClientHolder& db, int showId, int panelId, int place);
    static QFuture<std::optional<QString>>
    deleteEffectsPanelShowOnline(const GraphqlClientHolder& db, int showId, int panelId);
    // Fail with the server's error.
    static QFuture<EffectsPanelItemPtr>
    createEffectsPanelOverrideOnline(const GraphqlClientHolder& db, const EffectsPanelItem& item,
                                     int panelId);
    static QFuture<EffectsPanelItemPtr>
    updateEffectsPanelOverrideOnline(const GraphqlClientHolder& db, const EffectsPanelItem& item,
                                     int panelId);
};

struct QueuePlaybackQueryController {
    // Fails with the server's error, or when it answers no id.
    static QFuture<QueuePlaybackPanelDataPtr>
    createQueuePlaybackPanelOnline(const GraphqlClientHolder& db, const QString& name, int patchId);
    // The panel's id; fails with the server's error.
    static QFuture<int> updateQueuePlaybackPanelOnline(const GraphqlClientHolder& db, int panelId,
                                                       const QString& name);
    // Nothing when the server has no such panel; fails when the answer fails.
    static QFuture<QueuePlaybackPanelDataPtr>
    getQueuePlaybackPanelByIdOnline(const GraphqlClientHolder& db, int panelId);
    static QFuture<QueuePlaybackPanelItemPtr>
    createQueuePlaybackPanelItemOnline(const GraphqlClientHolder& db,
                                       const QueuePlaybackPanelItem& item, int panelId);
    static QFuture<int> updateQueuePlaybackPanelItemOnline(const GraphqlClientHolder& db,
                                                           const QueuePlaybackPanelItem& item);
};

struct PlaybackShowFilesQueryController {
    static QFuture<ShowPlaybackFileInfo> createPlaybackFileOnline(const GraphqlClientHolder& db,
                                                                  const ShowPlaybackFileInfo& file);
    static QFuture<std::optional<QString>>
    updatePlaybackFileOnline(const GraphqlClientHolder& db, const ShowPlaybackFileInfo& file);
    static QFuture<std::optional<ShowPlaybackFileInfo>>
    getPlaybackFileByIdOnline(const GraphqlClientHolder& db, int fileId);
};

struct EffectsCacheController {
    // The created effect with the local ids of the stored one it came from: its own, its
    // fades', and its sequence items' by sequence index. Fails when a created part has no
    // local counterpart.
    static EffectPtr updateLocalIds(const Effect& local, EffectPtr created);
};

// Each save reports true when the record went up (or there is nothing to send) and fails with
// the error of the step that failed.
struct ShowQueueCacheController {
    static QFuture<bool> savePanelOnline(const LegacyOnline& online, int panelId);
};

struct QueuePlaybackPanelCacheController {
    static QFuture<bool> saveQueuePlaybackPanelOnline(const LegacyOnline& online, int panelId);
};

struct PlaybackFileCacheController {
    static QFuture<bool> savePlaybackFileOnline(const LegacyOnline& online, int fileId);
};

namespace legacy {
// The id of the panel record whose item list holds the item record for `itemId`, if any: a
// pending edit of an item alone goes up through its panel.
std::optional<int> parentPanelOf(const CacheBoxStore& store, int panelType, int itemId);
} // namespace legacy

} // namespace kl
