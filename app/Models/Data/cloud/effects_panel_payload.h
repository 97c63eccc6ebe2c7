#pragma once
// EffectsPanelPayload: An effects panel (show queue) of a patch.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/effects_panel_snapshot.h"

namespace kl {

struct EffectsPanelPayload {
    std::optional<std::int64_t> id;
    QString name = QStringLiteral("Unnamed Effects Panel");
    std::int64_t patchId = 0;
    std::int64_t tempo = 60;
    QString type = QStringLiteral("show-queue");
    std::int64_t repeat = 1;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;
    std::optional<IdList> showIds;
    std::optional<IdList> panelItemIds;

    template <class V> static void fields(V& v) {
        v.optInt("id", &EffectsPanelPayload::id);
        v.text("name", &EffectsPanelPayload::name, "Unnamed Effects Panel");
        v.required("patch_id", &EffectsPanelPayload::patchId);
        v.integer("tempo", &EffectsPanelPayload::tempo, 60);
        v.text("type", &EffectsPanelPayload::type, "show-queue");
        v.integer("repeat", &EffectsPanelPayload::repeat, 1);
        v.optText("created_by_id", &EffectsPanelPayload::createdById);
        v.optDate("created_on", &EffectsPanelPayload::createdOn);
        v.optDate("updated_on", &EffectsPanelPayload::updatedOn);
        v.idList("show_ids", &EffectsPanelPayload::showIds);
        v.idList("panel_item_ids", &EffectsPanelPayload::panelItemIds);
    }
    static EffectsPanelPayload fromJson(const Json& row) {
        return payload::read<EffectsPanelPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("EffectsPanelPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"patchId", payload::show(patchId)},
                                  {"type", payload::show(type)},
                                  {"showCount", payload::showCount(showIds)},
                                  {"itemCount", payload::showCount(panelItemIds)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct EffectsPanelPayloadToSnapshot {
    static EffectsPanelSnapshot toLocalSnapshot(const EffectsPanelPayload& p,
                                                std::optional<std::int64_t> localId,
                                                const PreloadedIdMapper& patches);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct EffectsPanelSnapshotToPayload {
    static QFuture<EffectsPanelPayload> toServerPayload(EffectsPanelSnapshot s,
                                                        const IdMapper& patches);
};

} // namespace kl
