#pragma once
// PanelItemPresetPayload: A saved panel-item preset.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/panel_item_preset_snapshot.h"

namespace kl {

struct PanelItemPresetPayload {
    std::optional<std::int64_t> id;
    std::optional<QString> createdById;
    QString name = QStringLiteral("Unnamed Preset");
    QString itemType = QStringLiteral("Button");
    std::optional<QString> panelUi;
    std::optional<QString> channelUpdates;
    std::optional<QString> category;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;

    template <class V> static void fields(V& v) {
        v.optInt("id", &PanelItemPresetPayload::id);
        v.optText("created_by_id", &PanelItemPresetPayload::createdById);
        v.text("name", &PanelItemPresetPayload::name, "Unnamed Preset");
        v.text("item_type", &PanelItemPresetPayload::itemType, "Button");
        v.jsonText("panel_ui", &PanelItemPresetPayload::panelUi);
        v.jsonText("channel_updates", &PanelItemPresetPayload::channelUpdates);
        v.optText("category", &PanelItemPresetPayload::category);
        v.optDate("created_at", &PanelItemPresetPayload::createdAt);
        v.optDate("updated_at", &PanelItemPresetPayload::updatedAt);
    }
    static PanelItemPresetPayload fromJson(const Json& row) {
        return payload::read<PanelItemPresetPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("PanelItemPresetPayload", {{"id", payload::show(id)},
                                                            {"name", payload::show(name)},
                                                            {"itemType", payload::show(itemType)},
                                                            {"category", payload::show(category)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct PanelItemPresetPayloadToSnapshot {
    static PanelItemPresetSnapshot toLocalSnapshot(const PanelItemPresetPayload& p,
                                                   std::optional<std::int64_t> localId);
};

// The upload direction: the server form of a local row (no relations to translate).
struct PanelItemPresetSnapshotToPayload {
    static PanelItemPresetPayload toServerPayload(const PanelItemPresetSnapshot& s,
                                                  const std::optional<QString>& creatorId);
};

} // namespace kl
