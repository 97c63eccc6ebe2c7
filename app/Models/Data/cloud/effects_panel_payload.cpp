#include "Models/Data/cloud/effects_panel_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

EffectsPanelSnapshot
EffectsPanelPayloadToSnapshot::toLocalSnapshot(const EffectsPanelPayload& p,
                                               std::optional<std::int64_t> localId,
                                               const PreloadedIdMapper& patches) {
    EffectsPanelSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.patchLocalId =
        payload::requireLocal(patches, p.patchId, "patch", QStringLiteral("effects_panel"));
    s.name = p.name;
    s.tempo = int(p.tempo);
    s.type = p.type;
    s.repeat = int(p.repeat);
    s.createdById = p.createdById;
    s.createdOn = p.createdOn;
    s.updatedOn = p.updatedOn;
    return s;
}

QFuture<EffectsPanelPayload>
EffectsPanelSnapshotToPayload::toServerPayload(EffectsPanelSnapshot s, const IdMapper& patches) {
    EffectsPanelPayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.patchId = co_await payload::requireServer(patches, s.patchLocalId, QStringLiteral("patch"),
                                                QStringLiteral("effects_panel"));
    p.tempo = s.tempo;
    p.type = s.type;
    p.repeat = s.repeat;
    p.createdById = s.createdById;
    p.createdOn = s.createdOn;
    p.updatedOn = s.updatedOn;
    co_return p;
}

} // namespace kl
