#pragma once
// EffectPayload: An effect; sequence parent and fade ends are other effects.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/effect_snapshot.h"

namespace kl {

struct EffectPayload {
    std::optional<std::int64_t> id;
    QString name;
    QString effectType = QStringLiteral("generic");
    std::optional<QString> channelUpdates;
    std::int64_t duration = 1000;
    std::optional<std::int64_t> sequenceParentId;
    std::optional<std::int64_t> sequenceIndex;
    std::optional<std::int64_t> fadeFromId;
    std::optional<std::int64_t> fadeToId;
    std::optional<QString> createdById;

    template <class V> static void fields(V& v) {
        v.optInt("id", &EffectPayload::id);
        v.text("name", &EffectPayload::name, "");
        v.text("effect_type", &EffectPayload::effectType, "generic");
        v.jsonText("channel_updates", &EffectPayload::channelUpdates);
        v.integer("duration", &EffectPayload::duration, 1000);
        v.optInt("sequence_parent_id", &EffectPayload::sequenceParentId);
        v.optInt("sequence_index", &EffectPayload::sequenceIndex);
        v.optInt("fade_from_id", &EffectPayload::fadeFromId);
        v.optInt("fade_to_id", &EffectPayload::fadeToId);
        v.optText("created_by_id", &EffectPayload::createdById);
    }
    static EffectPayload fromJson(const Json& row) { return payload::read<EffectPayload>(row); }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("EffectPayload", {{"id", payload::show(id)},
                                                   {"name", payload::show(name)},
                                                   {"type", payload::show(effectType)},
                                                   {"duration", payload::show(duration)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct EffectPayloadToSnapshot {
    static EffectSnapshot toLocalSnapshot(const EffectPayload& p,
                                          std::optional<std::int64_t> localId,
                                          const PreloadedIdMapper& effects);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct EffectSnapshotToPayload {
    static QFuture<EffectPayload> toServerPayload(EffectSnapshot s, const IdMapper& effects);
};

} // namespace kl
