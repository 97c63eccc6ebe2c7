#pragma once
// TimelineRowData: one row of a show's timeline: the fixture (or fixture group) it drives and
// its frames, laid end to end in list order. Rows are shared by pointer (RowPtr) between a show
// and the editors; the fixture and group are held by pointer too.

#include "Models/Data/common/json_util.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/timeline_item.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class TimelineRowData;
using RowPtr = std::shared_ptr<TimelineRowData>;
using FixtureGroupPtr = std::shared_ptr<FixtureGroup>;

class TimelineRowData {
public:
    int id = 0;
    FixtureGroupPtr fixtureGroup;
    FixturePtr fixture;
    std::vector<FramePtr> frames;
    QString name;
    int layoutIndex = 0;
    std::optional<int> localId;

    TimelineRowData(int id, FixtureGroupPtr fixtureGroup, FixturePtr fixture,
                    std::vector<FramePtr> frames, QString name, int layoutIndex,
                    std::optional<int> localId = std::nullopt);

    // Reads a row map. "id" is a required integer. Placeholder frames (and frames without an
    // "is_placeholder" false) are skipped; a frame that fails to read is logged ("Error sorting
    // timeline row items") and the row keeps the frames read before it.
    static RowPtr fromMap(const Json& map, int defaultFrameLength);
    static RowPtr createColorDemoFixtureRowData(const FixturePtr& fixture);
    static RowPtr createColorDemoFixtureGroupRowData(const FixtureGroupPtr& group);

    // Frames copied (sharing their effects), fixture and group copied; no localId.
    RowPtr copy() const;
    // Copies local ids from a stored copy of the same row (frames matched by layoutIndex).
    void setLocalIds(const TimelineRowData& stored);
    // The cloud insert object. Throws kl::KLException for a row without fixture and group.
    Json toJSONMap() const;
    // The fixture, else the group's fixtures, else none.
    std::vector<FixturePtr> fixtures() const;
    // Adds 1 to the layoutIndex of every frame at or after `index` (the list is not reordered).
    void moveFramesForwardFromIndex(int index);
    // Sum of the frame durations in list order.
    int length() const;

    std::size_t hashCode() const;
    bool operator==(const TimelineRowData& o) const { return hashCode() == o.hashCode(); }
    // Every stored field (frames by their fields, fixture and group by id): for save decisions.
    bool sameFields(const TimelineRowData& o) const;
    QString toString() const;
};

// The data of the view at the head of a row on the timeline page.
struct TimelineRowHeader {
    RowPtr row;
    int showId = 0;
    bool insideSequence = false;
};

} // namespace kl
