#pragma once
// EffectPresetPayload: An effect preset over one effect.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/effect_preset_snapshot.h"

namespace kl {

struct EffectPresetPayload {
    std::optional<std::int64_t> id;
    std::int64_t effectId = 0;
    QString name = QStringLiteral("Unnamed Preset");
    std::optional<QString> category;
    std::int64_t duration = 1000;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;

    template <class V> static void fields(V& v) {
        v.optInt("id", &EffectPresetPayload::id);
        v.required("effect_id", &EffectPresetPayload::effectId);
        v.text("name", &EffectPresetPayload::name, "Unnamed Preset");
        v.optText("category", &EffectPresetPayload::category);
        v.integer("duration", &EffectPresetPayload::duration, 1000);
        v.optText("created_by_id", &EffectPresetPayload::createdById);
        v.optDate("updated_on", &EffectPresetPayload::updatedOn);
    }
    static EffectPresetPayload fromJson(const Json& row) {
        return payload::read<EffectPresetPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("EffectPresetPayload", {{"id", payload::show(id)},
                                                         {"name", payload::show(name)},
                                                         {"category", payload::show(category)},
                                                         {"effectId", payload::show(effectId)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct EffectPresetPayloadToSnapshot {
    static EffectPresetSnapshot toLocalSnapshot(const EffectPresetPayload& p,
                                                std::optional<std::int64_t> localId,
                                                const PreloadedIdMapper& effects);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct EffectPresetSnapshotToPayload {
    static QFuture<EffectPresetPayload> toServerPayload(EffectPresetSnapshot s,
                                                        const IdMapper& effects);
};

} // namespace kl
