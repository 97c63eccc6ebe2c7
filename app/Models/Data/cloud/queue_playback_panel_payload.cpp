/*
 * Converts a queue playback panel between its cloud form and its local snapshot. The patch is the
 * one relation translated, and it is required in both directions; the other fields are copied. The
 * payload's item id list takes no part, since each item carries the id of its panel.
 */
#include "Models/Data/cloud/queue_playback_panel_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

QueuePlaybackPanelSnapshot
QueuePlaybackPanelPayloadToSnapshot::toLocalSnapshot(const QueuePlaybackPanelPayload& p,
                                                     std::optional<std::int64_t> localId,
                                                     const PreloadedIdMapper& patches) {
    QueuePlaybackPanelSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    // The patch must already be stored and present in the mapper, so patches have to be ingested
    // before their panels.
    s.patchLocalId =
        payload::requireLocal(patches, p.patchId, "patch", QStringLiteral("queue_playback_panel"));
    s.panelUIJson = p.panelUi;
    s.createdById = p.createdById;
    s.createdOn = p.createdAt;
    s.updatedOn = p.updatedAt;
    return s;
}

QFuture<QueuePlaybackPanelPayload>
QueuePlaybackPanelSnapshotToPayload::toServerPayload(QueuePlaybackPanelSnapshot s,
                                                     const IdMapper& patches) {
    QueuePlaybackPanelPayload p;
    p.id = s.serverId;
    p.name = s.name;
    // The only suspension point; the snapshot was copied into the coroutine, so the fields read
    // after it are still valid.
    p.patchId = co_await payload::requireServer(patches, s.patchLocalId, QStringLiteral("patch"),
                                                QStringLiteral("queue_playback_panel"));
    p.panelUi = s.panelUIJson;
    p.createdById = s.createdById;
    p.createdAt = s.createdOn;
    p.updatedAt = s.updatedOn;
    co_return p;
}

} // namespace kl
