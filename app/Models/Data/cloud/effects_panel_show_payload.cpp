#include "Models/Data/cloud/effects_panel_show_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

EffectsPanelShowSnapshot
EffectsPanelShowPayloadToSnapshot::toLocalSnapshot(const EffectsPanelShowPayload& p,
                                                   const PreloadedIdMapper& effectsPanels,
                                                   const PreloadedIdMapper& shows) {
    EffectsPanelShowSnapshot s;
    s.effectsPanelLocalId = payload::requireLocal(effectsPanels, p.effectsPanelId, "EffectsPanel");
    s.showLocalId = payload::requireLocal(shows, p.showId, "Show");
    s.orderIndex = int(p.layoutIndex);
    return s;
}

QFuture<EffectsPanelShowPayload> EffectsPanelShowSnapshotToPayload::toServerPayload(
    EffectsPanelShowSnapshot s, const IdMapper& effectsPanels, const IdMapper& shows) {
    EffectsPanelShowPayload p;
    p.effectsPanelId = co_await payload::requireServer(effectsPanels, s.effectsPanelLocalId,
                                                       QStringLiteral("EffectsPanel"));
    p.showId = co_await payload::requireServer(shows, s.showLocalId, QStringLiteral("Show"));
    p.layoutIndex = s.orderIndex;
    co_return p;
}

} // namespace kl
