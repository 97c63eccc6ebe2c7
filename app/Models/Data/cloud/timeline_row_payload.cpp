/*
 * Converts a timeline row between its cloud form and its local snapshot. The show is required, the
 * fixture group and the fixture are optional, and the frames travel as a list of ids. Upload
 * awaits these lookups one at a time in that order, so a missing show stops it before the others
 * start.
 */
#include "Models/Data/cloud/timeline_row_payload.h"

#include "Models/Data/cloud/awaitable.h"

namespace kl {

TimelineRowSnapshot TimelineRowPayloadToSnapshot::toLocalSnapshot(
    const TimelineRowPayload& p, std::optional<std::int64_t> localId,
    const PreloadedIdMapper& fixtureGroups, const PreloadedIdMapper& fixtures,
    const PreloadedIdMapper& shows, const PreloadedIdMapper& timelineFrames) {
    TimelineRowSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.showLocalId = payload::requireLocal(shows, p.showId, "Show");
    // Group and fixture are translated independently of each other: both, one or neither may be
    // set, and a set id must have a local row.
    s.fixtureGroupLocalId = payload::optionalLocal(fixtureGroups, p.fixtureGroupId, "FixtureGroup");
    s.fixtureLocalId = payload::optionalLocal(fixtures, p.fixtureId, "Fixture");
    s.layoutIndex = int(p.layoutIndex);
    s.name = p.name;
    s.createdById = p.createdById;
    s.updatedOn = p.updatedOn;
    // Frames require the local id of their row when they are converted, so a new row has to be
    // stored before its frames.
    s.timelineFrameIds = payload::listLocal(timelineFrames, p.timelineFrameIds);
    return s;
}

QFuture<TimelineRowPayload>
TimelineRowSnapshotToPayload::toServerPayload(TimelineRowSnapshot s, const IdMapper& fixtureGroups,
                                              const IdMapper& fixtures, const IdMapper& shows,
                                              const IdMapper& timelineFrames) {
    TimelineRowPayload p;
    p.id = s.serverId;
    p.showId = co_await payload::requireServer(shows, s.showLocalId, QStringLiteral("Show"));
    p.fixtureGroupId = co_await payload::optionalServer(fixtureGroups, s.fixtureGroupLocalId,
                                                        QStringLiteral("FixtureGroup"));
    p.fixtureId =
        co_await payload::optionalServer(fixtures, s.fixtureLocalId, QStringLiteral("Fixture"));
    p.layoutIndex = s.layoutIndex;
    p.name = s.name;
    p.createdById = s.createdById;
    p.updatedOn = s.updatedOn;
    p.timelineFrameIds = co_await payload::listServer(timelineFrames, s.timelineFrameIds,
                                                      QStringLiteral("TimelineFrame"));
    co_return p;
}

} // namespace kl
