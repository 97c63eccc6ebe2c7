/*
 * Keeps one timeline row as flat values: the show it belongs to, its optional fixture or fixture
 * group, and its place in the layout. TimelineRowDataToSnapshot builds the record from a live row,
 * and copyWith derives changed copies.
 */
#pragma once
// Stored form of a timeline row; timelineFrameIds is filled only by the reads that load
// relations.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class TimelineRowData;

struct TimelineRowSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t showLocalId = 0;
    // This and fixtureLocalId are independent optionals; the record itself does not stop both from
    // being set or both being none.
    std::optional<std::int64_t> fixtureGroupLocalId;
    std::optional<std::int64_t> fixtureLocalId;
    int layoutIndex = 0;
    QString name;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;
    // None is written as null and an empty list as [], so a row whose frames were not loaded stays
    // distinct from one without frames.
    std::optional<std::vector<std::int64_t>> timelineFrameIds;

    KL_SNAPSHOT(TimelineRowSnapshot, localId, serverId, showLocalId, fixtureGroupLocalId,
                fixtureLocalId, layoutIndex, name, createdById, updatedOn, timelineFrameIds)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::optional<std::int64_t>> fixtureGroupLocalId;
        Arg<std::optional<std::int64_t>> fixtureLocalId;
        Arg<int> layoutIndex;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<std::vector<std::int64_t>>> timelineFrameIds;
    };
    TimelineRowSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.fixtureGroupLocalId.applyTo(c.fixtureGroupLocalId);
        a.fixtureLocalId.applyTo(c.fixtureLocalId);
        a.layoutIndex.applyTo(c.layoutIndex);
        a.createdById.applyTo(c.createdById);
        a.timelineFrameIds.applyTo(c.timelineFrameIds);
        return c;
    }
};

struct TimelineRowDataToSnapshot {
    // The caller passes the show's local id, which is stored unchanged as showLocalId.
    static TimelineRowSnapshot toSnapshot(const TimelineRowData& row, std::int64_t showLocalId);
};

} // namespace kl
