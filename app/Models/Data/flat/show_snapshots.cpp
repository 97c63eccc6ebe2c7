/*
 * Flattens shows and timeline rows into stored records, replacing object pointers with ids. Each
 * conversion goes one level deep: a show yields its row ids and a row its frame ids, so the
 * children need converting separately. A row's show id comes from the caller.
 */
#include "Models/Data/flat/show_snapshot.h"
#include "Models/Data/flat/timeline_row_snapshot.h"
#include "Models/Data/show.h"

namespace kl {

ShowSnapshot ShowDataToSnapshot::toSnapshot(const ShowData& show) {
    // Null entries are skipped, so rows with ids 4, null and 9 give {4, 9}. A show without rows
    // gives an empty list, not none.
    std::vector<std::int64_t> rowIds;
    for (const auto& r : show.timelineRows)
        if (r) rowIds.push_back(r->id);
    // A show without a patch is stored with patchLocalId 0, as that field cannot be none.
    return ShowSnapshot{
        .localId = show.id,
        .serverId = std::nullopt,
        .name = show.name,
        .bpmMode = show.bpmMode,
        .defaultUniverse = show.defaultUniverse,
        .defaultFrameTime = show.defaultFrameTime,
        .patchLocalId = show.patch ? show.patch->id : 0,
        .totalTime = show.totalTime,
        .playbackRate = show.playbackRate,
        .createdById = std::nullopt,
        .createdOn = DateTime::nowUtc(),
        .updatedOn = show.updatedOn,
        .timelineRowIds = std::move(rowIds),
    };
}

TimelineRowSnapshot TimelineRowDataToSnapshot::toSnapshot(const TimelineRowData& row,
                                                          std::int64_t showLocalId) {
    std::vector<std::int64_t> frameIds;
    for (const auto& f : row.frames)
        if (f) frameIds.push_back(f->id);
    // updatedOn is the time of conversion, so two records made from an unchanged row can compare
    // unequal.
    return TimelineRowSnapshot{
        .localId = row.id,
        .serverId = std::nullopt,
        .showLocalId = showLocalId,
        .fixtureGroupLocalId =
            row.fixtureGroup ? std::optional<std::int64_t>(row.fixtureGroup->id) : std::nullopt,
        .fixtureLocalId = row.fixture ? std::optional<std::int64_t>(row.fixture->id) : std::nullopt,
        .layoutIndex = row.layoutIndex,
        .name = row.name,
        .createdById = std::nullopt,
        .updatedOn = DateTime::nowUtc(),
        .timelineFrameIds = std::move(frameIds),
    };
}

} // namespace kl
