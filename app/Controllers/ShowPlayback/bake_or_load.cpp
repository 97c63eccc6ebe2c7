/*
 * Gets a show's playback buffer on a pool task: it fingerprints the show, tries the cache under
 * that fingerprint, and only on a miss hydrates and bakes the show. A freshly baked buffer is
 * returned while a second task saves it. The eager entry point wraps a show already in memory and
 * takes the same path.
 */
#include "Controllers/ShowPlayback/bake_or_load.h"

#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/ShowPlayback/show_buffer_fingerprint.h"

#include <QElapsedTimer>
#include <stdexcept>

namespace kl {
namespace {

const QString kLogger = QStringLiteral("BakeOrLoad");

} // namespace

bool showTrackingEnabled() {
    auto& p = preferences();
    if (p.contains("show-tracking-enabled")) return p.value("show-tracking-enabled").toBool();
    // This key has the opposite sense, so it is negated, and it counts only when the first is not
    // stored: true here means tracking is off. With neither stored, tracking is on.
    if (p.contains("show-stale-channel-clear"))
        return !p.value("show-stale-channel-clear").toBool();
    return true;
}

QFuture<BakeOrLoadResult> bakeOrLoadBufferLazy(BakeOrLoadArgs args) {
    return runOnPool<BakeOrLoadResult>([args = std::move(args)]() {
        const QString id = QString::number(args.showLocalId);
        QElapsedTimer watch;
        watch.start();
        const QByteArray fingerprint = gatherShowFingerprint(args.store, args.showLocalId,
                                                             args.defaultFrameTime, args.settings);
        // The readings are cumulative, so a stage is the difference of two: t1 = 5 and t2 = 8 log
        // a cache step of 3 ms.
        const qint64 t1 = watch.elapsed();
        const ShowBufferCacheKey key{args.showLocalId, fingerprint};
        auto cached = args.cache ? args.cache->load(key) : std::nullopt;
        const qint64 t2 = watch.elapsed();
        if (cached) {
            Logs::info.print(QStringLiteral("show %1: fingerprint %2ms, cache load %3ms, hit (%4 "
                                            "frames)")
                                 .arg(id)
                                 .arg(t1)
                                 .arg(t2 - t1)
                                 .arg(cached->frames.size()),
                             {.name = kLogger});
            return BakeOrLoadResult{std::move(*cached), true, readyFuture()};
        }
        const ShowPtr show = args.hydrate ? args.hydrate() : nullptr;
        const qint64 t3 = watch.elapsed();
        // Null covers both an unset hydrate and one that returned no show.
        if (!show)
            throw std::logic_error(
                ("Show " + id + " could not be hydrated for baking").toStdString());
        ShowPlaybackBuffer buffer = bakeShow(*show, args.settings);
        const qint64 t4 = watch.elapsed();
        Logs::info.print(
            QStringLiteral("show %1: fingerprint %2ms, cache probe %3ms, miss; hydrate "
                           "%4ms, bake %5ms (%6 frames)")
                .arg(id)
                .arg(t1)
                .arg(t2 - t1)
                .arg(t3 - t2)
                .arg(t4 - t3)
                .arg(buffer.frames.size()),
            {.name = kLogger});
        // Stays ready when there is no cache. Otherwise the save task takes its own copy of the
        // buffer, because the original is moved into the result without waiting for the save.
        QFuture<void> saved = readyFuture();
        if (args.cache)
            saved =
                runOnPool<void>([cache = args.cache, key, buffer] { cache->save(key, buffer); });
        return BakeOrLoadResult{std::move(buffer), false, saved};
    });
}

QFuture<BakeOrLoadResult> bakeOrLoadBuffer(ShowPtr show, std::shared_ptr<ShowBufferCache> cache,
                                           ShowStore store, BakeSettings settings) {
    // A null show doesn't stop here: the fingerprint and the cache probe run with these fallbacks,
    // and a miss then throws, as hydrate returns null.
    const std::int64_t id = show ? show->id : 0;
    const int frameTime = show ? show->defaultFrameTime : 1000;
    return bakeOrLoadBufferLazy({.cache = std::move(cache),
                                 .store = std::move(store),
                                 .showLocalId = id,
                                 .defaultFrameTime = frameTime,
                                 .hydrate = [show] { return show; },
                                 .settings = settings});
}

} // namespace kl
