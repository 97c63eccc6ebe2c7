#include "Models/Data/cloud/show_payload.h"

namespace kl {

ShowSnapshot ShowPayloadToSnapshot::toLocalSnapshot(const ShowPayload& p,
                                                    std::optional<std::int64_t> localId,
                                                    const PreloadedIdMapper& patches,
                                                    const PreloadedIdMapper& timelineRows) {
    ShowSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.bpmMode = p.bpmMode;
    s.defaultUniverse = int(p.defaultUniverse);
    s.defaultFrameTime = int(p.defaultFrameTime);
    s.patchLocalId = payload::requireLocal(patches, p.patchId, "Patch");
    s.totalTime = int(p.totalTime);
    s.playbackRate = p.playbackRate;
    s.createdById = p.createdById;
    s.createdOn = p.createdOn;
    s.updatedOn = p.updatedOn;
    s.timelineRowIds = payload::listLocal(timelineRows, p.timelineRowIds);
    return s;
}

} // namespace kl
