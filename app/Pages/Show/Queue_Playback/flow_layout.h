#pragma once
// The flow view's rules: a panel's cues on a free canvas of square cells (72 px pitch, 64 px
// tiles, 8 px gaps and margin). A cue with a stored placement sits there; every other cue takes
// the first free space, scanning rows from the top, in flow order. Pure functions, no state.
//
//   auto map = flowAutoPlace(orderedCues, 12);
//   bool ok = flowFits(cue->id, candidate, map);

#include "Models/Data/grid_placement.h"
#include "Providers/views/queue_playback_panel_providers.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace kl {

using FlowPlacementMap = std::map<int, GridPlacement>;

inline constexpr int kFlowPitch = 72;
inline constexpr int kFlowUnit = 64;
inline constexpr int kFlowGap = 8;
inline constexpr int kFlowMargin = 8;
inline constexpr int kFlowMaxCells = 32;
inline constexpr int kFlowMaxPos = 1024;

// Width and height in cells of a cue without a stored placement.
std::pair<int, int> flowDefaultSize(const QueuePlaybackPanelItem& cue);
// The smallest size a resize may give.
std::pair<int, int> flowMinSize(const QString& kind);
// A fader is resized in height only.
bool flowWidthLocked(const QString& kind);
// True when p overlaps no placement of another id (touching edges do not overlap).
bool flowFits(int id, const GridPlacement& p, const FlowPlacementMap& map);
// (columns, rows) of the canvas: at least `columns` wide, at least one row, plus `extra`.
std::pair<int, int> flowCanvasCells(const FlowPlacementMap& map, int columns, int extra);
// Stored placements as they are (even overlapping), the rest into the first free cells.
FlowPlacementMap flowAutoPlace(const std::vector<QueuePlaybackPanelItemPtr>& cues, int columns);
// The canvas's column count for a view of this width.
int flowColumnsFor(double viewWidth);
// Pixels of n cells (64 n + 8 (n - 1)).
inline int flowSpan(int cells) {
    return kFlowUnit * cells + kFlowGap * (cells - 1);
}
// Nearest integer, halves away from zero.
int flowNearest(double v);

struct FlowDrag {
    bool resize = false;
    double dx = 0, dy = 0;
};
// The placement a drag of the given offset would give the cue.
GridPlacement flowDragCandidate(const QString& kind, const GridPlacement& placement,
                                const FlowDrag& drag);

} // namespace kl
