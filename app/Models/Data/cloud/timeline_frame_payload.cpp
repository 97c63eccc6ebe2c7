#include "Models/Data/cloud/timeline_frame_payload.h"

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
    s.sourcePresetLocalId = payload::optionalLocal(effectPresets, p.sourcePresetId, "EffectPreset");
    s.name = p.name;
    s.layoutIndex = int(p.frameIndex);
    s.duration = int(p.duration);
    s.createdById = p.createdById;
    s.updatedOn = p.updatedOn;
    return s;
}

} // namespace kl
