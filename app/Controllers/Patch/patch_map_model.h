#pragma once
// The patch map as data: the 512 channels of one universe with the fixtures on each, and the
// name labels drawn over the grid. The map page only paints what these give.
//
//   auto channels = buildPatchMapChannels(patch.fixtures, 1);
//   channels[0].hasConflict();          // two fixtures claim channel 1
//   auto labels = buildFixtureLabels(channels, patchMapColumnCount(shortSide));
//
// Colours follow a fixture's position among the universe's fixtures sorted by start address
// (18 colours, then round again), not its identity.

#include "Models/Data/fixture_group.h"

#include <QColor>
#include <QString>
#include <vector>

namespace kl {

struct PatchMapSlot {
    int fixtureId = 0;
    QString fixtureName;
    QString brandName;
    QString profileName;
    int start = 0;
    int end = 0;       // the last channel inside the universe
    int footprint = 0; // the profile's channel count, also when it runs past 512
    QString channelName;
    QColor color;
    bool first = false;
    bool last = false;
};

struct PatchMapChannel {
    int channel = 0; // 1..512
    std::vector<PatchMapSlot> entries;
    bool hasConflict() const { return entries.size() > 1; }
    bool isFree() const { return entries.empty(); }
};

// The 18 colours, alpha 180.
const std::vector<QColor>& patchMapPalette();

// 512 channels, channel 1 first. Only fixtures of `universe` with a start address in 1..512
// and an active profile occupy channels.
std::vector<PatchMapChannel> buildPatchMapChannels(const std::vector<FixturePtr>& fixtures,
                                                   int universe);

// 16 columns when the screen's shorter side is at least 600 logical pixels, else 8.
int patchMapColumnCount(double shortSide);

struct FixtureLabel {
    QString text;
    int column = 0;
    int row = 0;
    int span = 0; // cells from `column` to the fixture's end or the row's end
    QColor color;
    bool operator==(const FixtureLabel&) const = default;
};

// One label per fixture per grid row it touches, in channel order.
std::vector<FixtureLabel> buildFixtureLabels(const std::vector<PatchMapChannel>& channels,
                                             int columns);

// Rounded corners of a one-fixture cell: a bar per row per fixture.
struct CellCorners {
    bool roundLeft = false;
    bool roundRight = false;
};
CellCorners occupiedCellCorners(const PatchMapChannel& channel, int columns);

// The distinct universes of the fixtures, ascending; fixtures without one are left out.
std::vector<int> patchUniverses(const std::vector<FixturePtr>& fixtures);
// The universe the map shows: `wanted` when a fixture uses it or none uses any, else the lowest.
int chooseUniverse(const std::vector<int>& universes, int wanted);

} // namespace kl
