/*
 * Converts a show between its cloud form and its local snapshot. The patch is a required relation
 * and the timeline rows travel as a list of ids, each translated through its own mapper. Download
 * works on preloaded maps and returns at once, while upload awaits the patch first and the row
 * list last.
 */
#include "Models/Data/cloud/show_payload.h"

#include "Models/Data/cloud/awaitable.h"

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
    // A timeline row requires the local id of its show when it is converted, so a new show has to
    // be stored before its rows.
    s.timelineRowIds = payload::listLocal(timelineRows, p.timelineRowIds);
    return s;
}

QFuture<ShowPayload> ShowSnapshotToPayload::toServerPayload(ShowSnapshot s, const IdMapper& patches,
                                                            const IdMapper& timelineRows) {
    ShowPayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.bpmMode = s.bpmMode;
    p.defaultUniverse = s.defaultUniverse;
    p.defaultFrameTime = s.defaultFrameTime;
    p.patchId = co_await payload::requireServer(patches, s.patchLocalId, QStringLiteral("Patch"));
    p.totalTime = s.totalTime;
    p.playbackRate = s.playbackRate;
    p.createdById = s.createdById;
    p.createdOn = s.createdOn;
    p.updatedOn = s.updatedOn;
    // The list is translated after the patch, so a show whose patch has no server id fails before
    // any row is looked up.
    p.timelineRowIds =
        co_await payload::listServer(timelineRows, s.timelineRowIds, QStringLiteral("TimelineRow"));
    co_return p;
}

} // namespace kl
