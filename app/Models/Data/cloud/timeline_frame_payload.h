#pragma once
// TimelineFramePayload: One frame (scene) of a timeline row.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/timeline_frame_snapshot.h"

namespace kl {

struct TimelineFramePayload {
    std::optional<std::int64_t> id;
    std::int64_t effectId = 0;
    std::int64_t timelineRowId = 0;
    QString name;
    std::int64_t frameIndex = 0;
    std::int64_t duration = 1000;
    bool isPlaceholder = false;
    std::optional<std::int64_t> sourcePresetId;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;

    template <class V> static void fields(V& v) {
        v.optInt("id", &TimelineFramePayload::id);
        v.required("effect_id", &TimelineFramePayload::effectId);
        v.required("timeline_row_id", &TimelineFramePayload::timelineRowId);
        v.text("name", &TimelineFramePayload::name, "");
        v.integer("frame_index", &TimelineFramePayload::frameIndex, 0);
        v.integer("duration", &TimelineFramePayload::duration, 1000);
        v.boolean("is_placeholder", &TimelineFramePayload::isPlaceholder, false);
        v.optInt("source_preset_id", &TimelineFramePayload::sourcePresetId);
        v.optText("created_by_id", &TimelineFramePayload::createdById);
        v.optDate("updated_on", &TimelineFramePayload::updatedOn);
    }
    static TimelineFramePayload fromJson(const Json& row) {
        return payload::read<TimelineFramePayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("TimelineFramePayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"effectId", payload::show(effectId)},
                                  {"timelineRowId", payload::show(timelineRowId)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct TimelineFramePayloadToSnapshot {
    static TimelineFrameSnapshot toLocalSnapshot(const TimelineFramePayload& p,
                                                 std::optional<std::int64_t> localId,
                                                 const PreloadedIdMapper& effects,
                                                 const PreloadedIdMapper& effectPresets,
                                                 const PreloadedIdMapper& timelineRows);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct TimelineFrameSnapshotToPayload {
    static QFuture<TimelineFramePayload> toServerPayload(TimelineFrameSnapshot s,
                                                         const IdMapper& effects,
                                                         const IdMapper& effectPresets,
                                                         const IdMapper& timelineRows);
};

} // namespace kl
