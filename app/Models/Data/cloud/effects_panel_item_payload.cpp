#include "Models/Data/cloud/effects_panel_item_payload.h"

#include "Models/Data/cloud/awaitable.h"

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

QFuture<EffectsPanelItemPayload> EffectsPanelItemSnapshotToPayload::toServerPayload(
    EffectsPanelItemSnapshot s, const IdMapper& effectsPanels, const IdMapper& effects,
    const IdMapper& fixtures, const IdMapper& fixtureGroups) {
    const QString dependent = QStringLiteral("effects_panel_item");
    EffectsPanelItemPayload p;
    p.id = s.serverId;
    p.effectsPanelId = co_await payload::requireServer(effectsPanels, s.effectsPanelLocalId,
                                                       QStringLiteral("effects_panel"), dependent);
    p.effectId = co_await payload::requireServer(effects, s.effectLocalId, QStringLiteral("effect"),
                                                 dependent);
    p.name = s.name;
    p.layoutIndex = s.layoutIndex;
    p.slider = s.slider;
    p.latch = s.latch;
    p.panelUi = s.panelUIJson;
    p.targetFixtureId = co_await payload::optionalServer(fixtures, s.fixtureLocalId,
                                                         QStringLiteral("fixture"), dependent);
    p.targetFixtureGroupId = co_await payload::optionalServer(
        fixtureGroups, s.fixtureGroupLocalId, QStringLiteral("fixture_group"), dependent);
    p.inhibitor = s.inhibitor;
    p.createdById = s.createdById;
    p.createdOn = s.createdOn;
    p.updatedOn = s.updatedOn;
    co_return p;
}

} // namespace kl
