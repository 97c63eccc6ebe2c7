#include "Models/Data/cloud/effect_preset_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

EffectPresetSnapshot
EffectPresetPayloadToSnapshot::toLocalSnapshot(const EffectPresetPayload& p,
                                               std::optional<std::int64_t> localId,
                                               const PreloadedIdMapper& effects) {
    EffectPresetSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.effectLocalId =
        payload::requireLocal(effects, p.effectId, "effect", QStringLiteral("effect_preset"));
    s.name = p.name;
    s.category = p.category;
    s.duration = int(p.duration);
    s.createdById = p.createdById;
    s.updatedOn = p.updatedOn;
    return s;
}

QFuture<EffectPresetPayload>
EffectPresetSnapshotToPayload::toServerPayload(EffectPresetSnapshot s, const IdMapper& effects) {
    EffectPresetPayload p;
    p.id = s.serverId;
    p.effectId = co_await payload::requireServer(effects, s.effectLocalId, QStringLiteral("effect"),
                                                 QStringLiteral("effect_preset"));
    p.name = s.name;
    p.category = s.category;
    p.duration = s.duration;
    p.createdById = s.createdById;
    p.updatedOn = s.updatedOn;
    co_return p;
}

} // namespace kl
