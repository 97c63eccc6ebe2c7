#pragma once
// The one road from a show to its baked buffer: fingerprint the stored show, load the buffer
// from the cache when the fingerprint matches, otherwise hydrate, bake and store it.
//
//   auto f = kl::bakeOrLoadBufferLazy({.cache = cache, .store = store, .showLocalId = id,
//                                      .defaultFrameTime = 1000, .hydrate = hydrate});
//   f.then(ui, [](kl::BakeOrLoadResult r) { player.loadBuffer(r.buffer); });
//
// Runs on a pool thread, never on the caller's. The result arrives before the new file is
// written; `saved` finishes when it is. Fingerprint, hydrate and bake errors are the future's
// error (a show that cannot be hydrated: std::logic_error "Show <id> could not be hydrated
// for baking"); cache failures only mean a bake.

#include "Controllers/Helpers/show_store.h"
#include "Controllers/ShowPlayback/show_buffer_cache.h"
#include "Models/Data/show_playback_buffer.h"

#include <QFuture>
#include <functional>
#include <memory>

namespace kl {

struct BakeOrLoadResult {
    ShowPlaybackBuffer buffer;
    bool fromCache = false;
    QFuture<void> saved; // finished at once on a hit
};

struct BakeOrLoadArgs {
    std::shared_ptr<ShowBufferCache> cache;
    ShowStore store;
    std::int64_t showLocalId = 0;
    int defaultFrameTime = 1000;
    // Gives the full show, or null; called on the pool thread, only on a miss.
    std::function<ShowPtr()> hydrate;
    BakeSettings settings;
};

QFuture<BakeOrLoadResult> bakeOrLoadBufferLazy(BakeOrLoadArgs args);
// The same for a show already in hand.
QFuture<BakeOrLoadResult> bakeOrLoadBuffer(ShowPtr show, std::shared_ptr<ShowBufferCache> cache,
                                           ShowStore store, BakeSettings settings);

// The tracking preference: "show-tracking-enabled", or the negation of the older
// "show-stale-channel-clear" when only that one is set; true when neither is.
bool showTrackingEnabled();

} // namespace kl
