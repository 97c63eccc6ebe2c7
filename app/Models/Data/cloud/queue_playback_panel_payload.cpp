#include "Models/Data/cloud/queue_playback_panel_payload.h"

namespace kl {

QueuePlaybackPanelSnapshot
QueuePlaybackPanelPayloadToSnapshot::toLocalSnapshot(const QueuePlaybackPanelPayload& p,
                                                     std::optional<std::int64_t> localId,
                                                     const PreloadedIdMapper& patches) {
    QueuePlaybackPanelSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.patchLocalId =
        payload::requireLocal(patches, p.patchId, "patch", QStringLiteral("queue_playback_panel"));
    s.panelUIJson = p.panelUi;
    s.createdById = p.createdById;
    s.createdOn = p.createdAt;
    s.updatedOn = p.updatedAt;
    return s;
}

} // namespace kl
