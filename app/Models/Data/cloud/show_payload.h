#pragma once
// ShowPayload: A show with the server ids of its timeline rows.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/show_snapshot.h"

namespace kl {

struct ShowPayload {
    std::optional<std::int64_t> id;
    QString name;
    bool bpmMode = false;
    std::int64_t defaultUniverse = 0;
    std::int64_t defaultFrameTime = 1000;
    std::int64_t patchId = 0;
    std::int64_t totalTime = 0;
    double playbackRate = 1.0;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;
    std::optional<IdList> timelineRowIds;

    template <class V> static void fields(V& v) {
        v.optInt("id", &ShowPayload::id);
        v.text("name", &ShowPayload::name, "");
        v.boolean("bpm_mode", &ShowPayload::bpmMode, false);
        v.integer("default_universe", &ShowPayload::defaultUniverse, 0);
        v.integer("default_frame_time", &ShowPayload::defaultFrameTime, 1000);
        v.required("patch_id", &ShowPayload::patchId);
        v.integer("total_time", &ShowPayload::totalTime, 0);
        v.real("playback_rate", &ShowPayload::playbackRate, 1.0);
        v.optText("created_by_id", &ShowPayload::createdById);
        v.optDate("created_on", &ShowPayload::createdOn);
        v.optDate("updated_on", &ShowPayload::updatedOn);
        v.idList("timeline_row_ids", &ShowPayload::timelineRowIds);
    }
    static ShowPayload fromJson(const Json& row) { return payload::read<ShowPayload>(row); }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("ShowPayload", {{"id", payload::show(id)},
                                                 {"name", payload::show(name)},
                                                 {"patchId", payload::show(patchId)},
                                                 {"rowCount", payload::showCount(timelineRowIds)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct ShowPayloadToSnapshot {
    static ShowSnapshot toLocalSnapshot(const ShowPayload& p, std::optional<std::int64_t> localId,
                                        const PreloadedIdMapper& patches,
                                        const PreloadedIdMapper& timelineRows);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct ShowSnapshotToPayload {
    static QFuture<ShowPayload> toServerPayload(ShowSnapshot s, const IdMapper& patches,
                                                const IdMapper& timelineRows);
};

} // namespace kl
