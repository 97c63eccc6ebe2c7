/*
 * Converts a timeline frame between its cloud form and its local snapshot. The effect and the
 * timeline row are required relations, so both must be known to the mappers before the frame can
 * go either way. The source preset is optional, and the position is called frameIndex in the
 * payload and layoutIndex in the snapshot.
 */
#include "Models/Data/cloud/timeline_frame_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

TimelineFrameSnapshot TimelineFramePayloadToSnapshot::toLocalSnapshot(
    const TimelineFramePayload& p, std::optional<std::int64_t> localId,
    const PreloadedIdMapper& effects, const PreloadedIdMapper& effectPresets,
    const PreloadedIdMapper& timelineRows) {
    TimelineFrameSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.effectLocalId = payload::requireLocal(effects, p.effectId, "Effect");
    s.timelineRowLocalId = payload::requireLocal(timelineRows, p.timelineRowId, "TimelineRow");
    // A frame without a source preset is fine, but a preset id that is set must have a local row.
    s.sourcePresetLocalId = payload::optionalLocal(effectPresets, p.sourcePresetId, "EffectPreset");
    s.name = p.name;
    s.layoutIndex = int(p.frameIndex);
    s.duration = int(p.duration);
    s.createdById = p.createdById;
    s.updatedOn = p.updatedOn;
    return s;
}

QFuture<TimelineFramePayload>
TimelineFrameSnapshotToPayload::toServerPayload(TimelineFrameSnapshot s, const IdMapper& effects,
                                                const IdMapper& effectPresets,
                                                const IdMapper& timelineRows) {
    TimelineFramePayload p;
    p.id = s.serverId;
    p.effectId =
        co_await payload::requireServer(effects, s.effectLocalId, QStringLiteral("Effect"));
    p.timelineRowId = co_await payload::requireServer(timelineRows, s.timelineRowLocalId,
                                                      QStringLiteral("TimelineRow"));
    p.name = s.name;
    p.frameIndex = s.layoutIndex;
    p.duration = s.duration;
    // The download direction does not copy this flag into the snapshot, so an uploaded frame is
    // always sent as a non-placeholder.
    p.isPlaceholder = false;
    // Looked up without a target name, unlike the effect and the row above, which must resolve.
    p.sourcePresetId = co_await payload::softServer(effectPresets, s.sourcePresetLocalId);
    p.createdById = s.createdById;
    p.updatedOn = s.updatedOn;
    co_return p;
}

} // namespace kl
