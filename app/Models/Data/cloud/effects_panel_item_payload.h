#pragma once
// EffectsPanelItemPayload: An override (item) of an effects panel.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/effects_panel_item_snapshot.h"

namespace kl {

struct EffectsPanelItemPayload {
    std::optional<std::int64_t> id;
    std::int64_t effectsPanelId = 0;
    std::int64_t effectId = 0;
    QString name = QStringLiteral("Unnamed Item");
    std::int64_t layoutIndex = 0;
    bool slider = false;
    bool latch = false;
    std::optional<QString> panelUi;
    std::optional<std::int64_t> targetFixtureId;
    std::optional<std::int64_t> targetFixtureGroupId;
    std::optional<bool> inhibitor;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    template <class V> static void fields(V& v) {
        v.optInt("id", &EffectsPanelItemPayload::id);
        v.required("effects_panel_id", &EffectsPanelItemPayload::effectsPanelId);
        v.required("effect_id", &EffectsPanelItemPayload::effectId);
        v.text("name", &EffectsPanelItemPayload::name, "Unnamed Item");
        v.integer("layout_index", &EffectsPanelItemPayload::layoutIndex, 0);
        v.boolean("slider", &EffectsPanelItemPayload::slider, false);
        v.boolean("latch", &EffectsPanelItemPayload::latch, false);
        v.jsonText("panel_ui", &EffectsPanelItemPayload::panelUi);
        v.optInt("target_fixture_id", &EffectsPanelItemPayload::targetFixtureId);
        v.optInt("target_fixture_group_id", &EffectsPanelItemPayload::targetFixtureGroupId);
        v.optBool("inhibitor", &EffectsPanelItemPayload::inhibitor);
        v.optText("created_by_id", &EffectsPanelItemPayload::createdById);
        v.optDate("created_on", &EffectsPanelItemPayload::createdOn);
        v.optDate("updated_on", &EffectsPanelItemPayload::updatedOn);
    }
    static EffectsPanelItemPayload fromJson(const Json& row) {
        return payload::read<EffectsPanelItemPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("EffectsPanelItemPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"effectsPanelId", payload::show(effectsPanelId)},
                                  {"effectId", payload::show(effectId)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct EffectsPanelItemPayloadToSnapshot {
    static EffectsPanelItemSnapshot
    toLocalSnapshot(const EffectsPanelItemPayload& p, std::optional<std::int64_t> localId,
                    const PreloadedIdMapper& effectsPanels, const PreloadedIdMapper& effects,
                    const PreloadedIdMapper& fixtures, const PreloadedIdMapper& fixtureGroups);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct EffectsPanelItemSnapshotToPayload {
    static QFuture<EffectsPanelItemPayload> toServerPayload(EffectsPanelItemSnapshot s,
                                                            const IdMapper& effectsPanels,
                                                            const IdMapper& effects,
                                                            const IdMapper& fixtures,
                                                            const IdMapper& fixtureGroups);
};

} // namespace kl
