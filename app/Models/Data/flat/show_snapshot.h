/*
 * Keeps one show row as flat values, with its patch and timeline rows referred to by id instead of
 * by object. ShowDataToSnapshot fills the record from a live show, and copyWith derives changed
 * copies from it. The generated members turn it into payload text and compare it field by field.
 */
#pragma once
// Stored form of a show; timelineRowIds is filled only by the reads that load relations.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class ShowData;

struct ShowSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    bool bpmMode = false;
    int defaultUniverse = 0;
    int defaultFrameTime = 1000;
    std::int64_t patchLocalId = 0;
    int totalTime = 0;
    double playbackRate = 1.0;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;
    // None means the rows were not loaded and is written as null; an empty list means loaded
    // without rows and is written as []. Equality and hashing include this field, so the same row
    // read with and without relations compares unequal.
    std::optional<std::vector<std::int64_t>> timelineRowIds;

    KL_SNAPSHOT(ShowSnapshot, localId, serverId, name, bpmMode, defaultUniverse, defaultFrameTime,
                patchLocalId, totalTime, playbackRate, createdById, createdOn, updatedOn,
                timelineRowIds)

    struct CopyWithArgs {
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::int64_t> patchLocalId;
        Arg<int> totalTime;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<DateTime>> updatedOn;
        Arg<std::optional<std::vector<std::int64_t>>> timelineRowIds;
    };
    ShowSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.patchLocalId.applyTo(c.patchLocalId);
        a.totalTime.applyTo(c.totalTime);
        a.createdById.applyTo(c.createdById);
        a.updatedOn.applyTo(c.updatedOn);
        a.timelineRowIds.applyTo(c.timelineRowIds);
        return c;
    }
};

struct ShowDataToSnapshot {
    // localId = the show's id, patchLocalId = its patch's id, createdOn = now, row ids in order.
    static ShowSnapshot toSnapshot(const ShowData& show);
};

} // namespace kl
