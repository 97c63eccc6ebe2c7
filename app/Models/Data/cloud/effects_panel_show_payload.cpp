#include "Models/Data/cloud/effects_panel_show_payload.h"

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

} // namespace kl
