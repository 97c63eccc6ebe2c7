/*
 * Keeps one timeline frame row as flat values that tie the frame to its row, its effect and an
 * optional source preset by local id. Code that needs the effect itself must look it up through
 * effectLocalId. Changed versions come from copyWith, while the source record stays as it was.
 */
#pragma once
// Stored form of a timeline frame. Placeholder frames are never stored; the frame's effect is an
// EffectSnapshot of its own.

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

struct TimelineFrameSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    std::int64_t effectLocalId = 0;
    std::int64_t timelineRowLocalId = 0;
    QString name;
    int layoutIndex = 0;
    int duration = 0;
    // None is still written to the payload, as a null under this key.
    std::optional<std::int64_t> sourcePresetLocalId;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;

    KL_SNAPSHOT(TimelineFrameSnapshot, localId, serverId, effectLocalId, timelineRowLocalId, name,
                layoutIndex, duration, sourcePresetLocalId, createdById, updatedOn)

    struct CopyWithArgs {
        // timelineRowLocalId and name are not accepted, so a copy can get a new layoutIndex or
        // duration but stays in the same row.
        Arg<std::int64_t> localId;
        Arg<std::optional<std::int64_t>> serverId;
        Arg<std::int64_t> effectLocalId;
        Arg<int> layoutIndex;
        Arg<int> duration;
        Arg<std::optional<std::int64_t>> sourcePresetLocalId;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<DateTime>> updatedOn;
    };
    TimelineFrameSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.serverId.applyTo(c.serverId);
        a.effectLocalId.applyTo(c.effectLocalId);
        a.layoutIndex.applyTo(c.layoutIndex);
        a.duration.applyTo(c.duration);
        a.sourcePresetLocalId.applyTo(c.sourcePresetLocalId);
        a.createdById.applyTo(c.createdById);
        a.updatedOn.applyTo(c.updatedOn);
        return c;
    }
};

} // namespace kl
