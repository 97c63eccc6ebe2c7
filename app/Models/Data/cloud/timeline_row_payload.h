#pragma once
// TimelineRowPayload: A timeline row of a show with the server ids of its frames.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/timeline_row_snapshot.h"

namespace kl {

struct TimelineRowPayload {
    std::optional<std::int64_t> id;
    std::int64_t showId = 0;
    std::optional<std::int64_t> fixtureGroupId;
    std::optional<std::int64_t> fixtureId;
    std::int64_t layoutIndex = 0;
    QString name;
    std::optional<QString> createdById;
    std::optional<DateTime> updatedOn;
    std::optional<IdList> timelineFrameIds;

    template <class V> static void fields(V& v) {
        v.optInt("id", &TimelineRowPayload::id);
        v.required("show_id", &TimelineRowPayload::showId);
        v.optInt("fixture_group_id", &TimelineRowPayload::fixtureGroupId);
        v.optInt("fixture_id", &TimelineRowPayload::fixtureId);
        v.integer("layout_index", &TimelineRowPayload::layoutIndex, 0);
        v.text("name", &TimelineRowPayload::name, "");
        v.optText("created_by_id", &TimelineRowPayload::createdById);
        v.optDate("updated_on", &TimelineRowPayload::updatedOn);
        v.idList("timeline_frame_ids", &TimelineRowPayload::timelineFrameIds);
    }
    static TimelineRowPayload fromJson(const Json& row) {
        return payload::read<TimelineRowPayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("TimelineRowPayload",
                                 {{"id", payload::show(id)},
                                  {"name", payload::show(name)},
                                  {"showId", payload::show(showId)},
                                  {"frameCount", payload::showCount(timelineFrameIds)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct TimelineRowPayloadToSnapshot {
    static TimelineRowSnapshot
    toLocalSnapshot(const TimelineRowPayload& p, std::optional<std::int64_t> localId,
                    const PreloadedIdMapper& fixtureGroups, const PreloadedIdMapper& fixtures,
                    const PreloadedIdMapper& shows, const PreloadedIdMapper& timelineFrames);
};

// The upload direction: the server form of a local row, every relation translated to the
// server id of its target through the mappers (which must outlive the future);
// MissingDependencyException (upload kind) when a required one has none.
struct TimelineRowSnapshotToPayload {
    static QFuture<TimelineRowPayload>
    toServerPayload(TimelineRowSnapshot s, const IdMapper& fixtureGroups, const IdMapper& fixtures,
                    const IdMapper& shows, const IdMapper& timelineFrames);
};

} // namespace kl
