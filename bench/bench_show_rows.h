#pragma once
// A show as the page benchmarks have it, written through the application's own repositories:
// `rows` rows, each its own fixture of four channels in the patch, each row `scenesPerRow`
// scenes of a look of four channel values, every scene edited at a moment of its own.
#include "Controllers/Database/sql/repos/repositories.h"
#include "Controllers/Database/sql/sql_cache.h"

#include "page_bench_support.h"

namespace klbench {

// 2026-06-01 00:00 UTC, in seconds.
inline constexpr qint64 kSceneEdited = 1780272000;

// Answers the show's local id. The rows' fixtures take addresses from `firstAddress` on, four
// channels each, in universe 1.
inline int addShowOfRows(kl::SqlCache& cache, std::int64_t patch, const QString& name, int rows,
                         int scenesPerRow, int firstAddress = 1) {
    using namespace kl;
    const auto s = WriteSource::server;
    const int showId = int(wait(cache.showRepo->upsert(
        ShowSnapshot{.name = name, .defaultFrameTime = 1000, .patchLocalId = patch}, s)));
    for (int r = 0; r < rows; ++r) {
        const auto fixture = wait(
            cache.fixtureRepo->upsert(FixtureSnapshot{.name = QStringLiteral("Par %1").arg(r),
                                                      .startingDmxAddress = firstAddress + 4 * r,
                                                      .patchId = patch,
                                                      .universe = 1},
                                      s));
        const auto row = wait(cache.timelineRowRepo->upsert(
            TimelineRowSnapshot{.showLocalId = showId,
                                .fixtureLocalId = fixture,
                                .layoutIndex = r,
                                .name = QStringLiteral("Row %1").arg(r)},
            s));
        for (int i = 0; i < scenesPerRow; ++i) {
            const auto effect = wait(cache.effectRepo->upsert(
                EffectSnapshot{.name = "S",
                               .type = "sliders",
                               .channelUpdates =
                                   QStringLiteral(R"([{"channelName":"Dimmer","value":%1},)"
                                                  R"({"channelName":"Red","value":%2},)"
                                                  R"({"channelName":"Green","value":%3},)"
                                                  R"({"channelName":"Blue","value":%4}])")
                                       .arg(i % 256)
                                       .arg((i * 37) % 256)
                                       .arg((i * 11) % 256)
                                       .arg((i * 5) % 256),
                               .duration = 500 + (i % 4) * 250},
                s));
            // Each scene edited at a moment of its own, as a show built by hand is.
            const qint64 edited = kSceneEdited + (qint64(r) * scenesPerRow + i) * 37;
            wait(cache.timelineFrameRepo->upsert(
                TimelineFrameSnapshot{
                    .effectLocalId = effect,
                    .timelineRowLocalId = row,
                    .name = QStringLiteral("Scene %1").arg(i),
                    .layoutIndex = i,
                    .duration = 500 + (i % 4) * 250,
                    .updatedOn = DateTime::fromMillisecondsSinceEpoch(edited * 1000, true)},
                s));
        }
    }
    return showId;
}

} // namespace klbench
