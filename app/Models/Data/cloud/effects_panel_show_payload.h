#pragma once
// EffectsPanelShowPayload: The link of one show into an effects panel; the pair identifies it (no
// id of its own, no reader). One row of the cloud table as it travels over the GraphQL API:
// snake_case keys, server ids in every relation. Reader defaults and writer key order follow the
// field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/effects_panel_show_snapshot.h"

namespace kl {

struct EffectsPanelShowPayload {
    std::int64_t effectsPanelId = 0;
    std::int64_t showId = 0;
    std::int64_t layoutIndex = 0;

    template <class V> static void fields(V& v) {
        v.required("effects_panel_id", &EffectsPanelShowPayload::effectsPanelId);
        v.required("show_id", &EffectsPanelShowPayload::showId);
        v.required("layout_index", &EffectsPanelShowPayload::layoutIndex);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("EffectsPanelShowPayload",
                                 {{"effectsPanelId", payload::show(effectsPanelId)},
                                  {"showId", payload::show(showId)},
                                  {"orderIndex", payload::show(layoutIndex)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct EffectsPanelShowPayloadToSnapshot {
    static EffectsPanelShowSnapshot toLocalSnapshot(const EffectsPanelShowPayload& p,
                                                    const PreloadedIdMapper& effectsPanels,
                                                    const PreloadedIdMapper& shows);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct EffectsPanelShowSnapshotToPayload {
    static QFuture<EffectsPanelShowPayload> toServerPayload(EffectsPanelShowSnapshot s,
                                                            const IdMapper& effectsPanels,
                                                            const IdMapper& shows);
};

} // namespace kl
