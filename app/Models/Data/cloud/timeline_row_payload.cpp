#include "Models/Data/cloud/timeline_row_payload.h"

namespace kl {

TimelineRowSnapshot TimelineRowPayloadToSnapshot::toLocalSnapshot(
    const TimelineRowPayload& p, std::optional<std::int64_t> localId,
    const PreloadedIdMapper& fixtureGroups, const PreloadedIdMapper& fixtures,
    const PreloadedIdMapper& shows, const PreloadedIdMapper& timelineFrames) {
    TimelineRowSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.showLocalId = payload::requireLocal(shows, p.showId, "Show");
    s.fixtureGroupLocalId = payload::optionalLocal(fixtureGroups, p.fixtureGroupId, "FixtureGroup");
    s.fixtureLocalId = payload::optionalLocal(fixtures, p.fixtureId, "Fixture");
    s.layoutIndex = int(p.layoutIndex);
    s.name = p.name;
    s.createdById = p.createdById;
    s.updatedOn = p.updatedOn;
    s.timelineFrameIds = payload::listLocal(timelineFrames, p.timelineFrameIds);
    return s;
}

} // namespace kl
