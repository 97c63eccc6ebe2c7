#include "Models/Data/cloud/effects_panel_item_payload.h"

namespace kl {

EffectsPanelItemSnapshot EffectsPanelItemPayloadToSnapshot::toLocalSnapshot(
    const EffectsPanelItemPayload& p, std::optional<std::int64_t> localId,
    const PreloadedIdMapper& effectsPanels, const PreloadedIdMapper& effects,
    const PreloadedIdMapper& fixtures, const PreloadedIdMapper& fixtureGroups) {
    const auto type = std::optional<QString>(QStringLiteral("effects_panel_item"));
    EffectsPanelItemSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.effectsPanelLocalId =
        payload::requireLocal(effectsPanels, p.effectsPanelId, "effects_panel", type);
    s.effectLocalId = payload::requireLocal(effects, p.effectId, "effect", type);
    s.fixtureLocalId = payload::optionalLocal(fixtures, p.targetFixtureId, "fixture", type);
    s.fixtureGroupLocalId =
        payload::optionalLocal(fixtureGroups, p.targetFixtureGroupId, "fixture_group", type);
    s.name = p.name;
    s.layoutIndex = int(p.layoutIndex);
    s.slider = p.slider;
    s.latch = p.latch;
    s.panelUIJson = p.panelUi;
    s.inhibitor = p.inhibitor ? *p.inhibitor : payload::inhibitFromUiJson(p.panelUi);
    s.createdById = p.createdById;
    s.createdOn = p.createdOn;
    s.updatedOn = p.updatedOn;
    return s;
}

} // namespace kl
