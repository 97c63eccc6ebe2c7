#pragma once
// Fixture groups and patches. A patch holds its fixtures through shared pointers, and its
// groups point at those very fixture objects (a group read with the patch's fixture list
// takes the patch's own fixtures, never copies), so an edit of a fixture shows in every group.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/fixture.h"
#include "Models/Data/fixture_profile.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

using FixturePtr = std::shared_ptr<Fixture>;

// The first fixture's active-profile channels that every fixture with an active profile also
// has (names compared lower-cased and trimmed); empty when the list is empty or its first
// fixture has no active profile. The result holds copies of the first fixture's channels.
std::vector<FixtureProfileChannel>
buildCommonChannelListFromFixtureList(const std::vector<FixturePtr>& fixtures);
// One channel per distinct name over all active profiles, in first-met order, each the record
// met last under its name.
std::vector<FixtureProfileChannel>
buildUniqueChannelListFromFixtureList(const std::vector<FixturePtr>& fixtures);

struct FixtureGroupUpdate;

class FixtureGroup {
public:
    FixtureGroup(int id, QString name, std::vector<FixturePtr> fixtures,
                 std::vector<FixtureProfileChannel> commonChannels, int patchId,
                 std::optional<DateTime> updatedOn = std::nullopt,
                 std::optional<int> localId = std::nullopt);

    int id;
    QString name;
    std::vector<FixturePtr> fixtures;
    std::vector<FixtureProfileChannel> commonChannels;
    int patchId;
    DateTime updatedOn;
    std::optional<int> localId;

    // Members from "fixtures": with `allFixturesFromPatch`, elements name members by
    // "fixture_id" (the patch's own objects; unknown ids are dropped); without, each element's
    // "fixture" map (or the element itself) is read as a fixture. "commonChannels" (channel
    // maps) when present, else computed; "id", "name", "patch_id", "updated_on".
    static FixtureGroup fromMap(const Json& m,
                                const std::vector<FixturePtr>* allFixturesFromPatch = nullptr);

    // Common channels are always computed again from the copy's members.
    FixtureGroup copyWithMap(const FixtureGroupUpdate& u) const;

    std::vector<int> getDMXAddressesOfChannelsWithName(const QString& channelName,
                                                       bool pixelGroups) const;

    std::size_t hashCode() const;
    bool operator==(const FixtureGroup& o) const { return hashCode() == o.hashCode(); }
    // Every stored field, members by their fields: for save and upload.
    bool sameFields(const FixtureGroup& o) const;
    // "<name> <id>  has <n> fixtures."
    QString toString() const;
};

struct FixtureGroupUpdate {
    std::optional<int> id;
    std::optional<QString> name;
    std::optional<std::vector<FixturePtr>> fixtures;
    std::optional<int> patchId;
    std::optional<int> localId;
    std::optional<DateTime> updatedOn;
};

struct PatchPreviewData {
    int id;
    QString name;
    int fixtureCount;
    DateTime updatedOn;
};

struct PatchOptions {
    std::optional<std::vector<int>> lastChannelValues;
    std::optional<FixtureGroup> selectedFixtureGroup;
    std::vector<FixtureGroup> fixtureGroups;
    std::optional<int> localId;
};

class Patch {
public:
    // updatedOn is always the present time in UTC.
    Patch(QString name, std::vector<FixturePtr> fixtures, int id, PatchOptions options = {});

    QString name;
    int id;
    std::vector<FixturePtr> fixtures;
    std::optional<std::vector<int>> lastChannelValues;
    std::optional<FixtureGroup> selectedFixtureGroup; // not among fixtureGroups
    std::vector<FixtureGroup> fixtureGroups;
    DateTime updatedOn;
    std::optional<int> localId;

    // Fixtures sorted by name, groups (over the patch's fixtures) sorted by name, the group
    // "All Fixtures" selected when the first fixture has an active profile.
    static Patch fromMap(const Json& m);
    // "Empty Patch", no fixtures, no groups.
    static Patch emptyPatch(std::optional<int> id = std::nullopt);

    // Id -1, "All Fixtures", every fixture, the union of channel names.
    FixtureGroup toFixtureGroup() const;
    PatchPreviewData toPreview() const {
        return PatchPreviewData{id, name, int(fixtures.size()), updatedOn};
    }

    std::size_t hashCode() const;
    bool operator==(const Patch& o) const { return hashCode() == o.hashCode(); }
    // Every stored field, fixtures and groups by their fields: for save and upload.
    bool sameFields(const Patch& o) const;
    // "Patch Data({id: 1, name: Stage, + fixture count:3}".
    QString toString() const;
};

} // namespace kl
