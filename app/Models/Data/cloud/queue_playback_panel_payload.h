#pragma once
// QueuePlaybackPanelPayload: A queue playback panel of a patch.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/queue_playback_panel_snapshot.h"

namespace kl {

struct QueuePlaybackPanelPayload {
    std::optional<std::int64_t> id;
    QString name = QStringLiteral("Unnamed Panel");
    std::int64_t patchId = 0;
    std::optional<QString> panelUi;
    std::optional<QString> createdById;
    std::optional<DateTime> createdAt;
    std::optional<DateTime> updatedAt;
    std::optional<IdList> panelItemIds;

    template <class V> static void fields(V& v) {
        v.optInt("id", &QueuePlaybackPanelPayload::id);
        v.text("name", &QueuePlaybackPanelPayload::name, "Unnamed Panel");
        v.required("patch_id", &QueuePlaybackPanelPayload::patchId);
        v.jsonText("panel_ui", &QueuePlaybackPanelPayload::panelUi);
        v.optText("created_by_id", &QueuePlaybackPanelPayload::createdById);
        v.optDate("created_at", &QueuePlaybackPanelPayload::createdAt);
        v.optDate("updated_at", &QueuePlaybackPanelPayload::updatedAt);
        v.idList("panel_item_ids", &QueuePlaybackPanelPayload::panelItemIds);
    }
    static QueuePlaybackPanelPayload fromJson(const Json& row) {
        return payload::read<QueuePlaybackPanelPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("QueuePlaybackPanelPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"patchId", payload::show(patchId)},
                                  {"itemCount", payload::showCount(panelItemIds)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct QueuePlaybackPanelPayloadToSnapshot {
    static QueuePlaybackPanelSnapshot toLocalSnapshot(const QueuePlaybackPanelPayload& p,
                                                      std::optional<std::int64_t> localId,
                                                      const PreloadedIdMapper& patches);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct QueuePlaybackPanelSnapshotToPayload {
    static QFuture<QueuePlaybackPanelPayload> toServerPayload(QueuePlaybackPanelSnapshot s,
                                                              const IdMapper& patches);
};

} // namespace kl
