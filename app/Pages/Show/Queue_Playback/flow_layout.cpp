/*
 * Computes where cues sit on a grid of whole cells, without keeping any state between calls. Cues
 * with a stored placement hold their cells, and the others are given a default size and the first
 * free spot. The remaining functions turn a view width into columns, a map into a canvas size, and
 * a drag in view units into a candidate placement. That candidate is only clamped, not tested for
 * overlap, which is what flowFits answers.
 */
#include "Pages/Show/Queue_Playback/flow_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kl {

// The type decides first; the icon size counts for other types only, and any size but small or
// medium, even an empty one, gives 2 by 4.
std::pair<int, int> flowDefaultSize(const QueuePlaybackPanelItem& cue) {
    if (cue.type == QLatin1String("Fader")) return {2, 6};
    if (cue.type == QLatin1String("ColorWheel")) return {3, 3};
    if (cue.type == QLatin1String("DmxMap")) return {4, 4};
    const QString& size = cue.iconData.size;
    if (size == QLatin1String("small")) return {2, 2};
    if (size == QLatin1String("medium")) return {2, 3};
    return {2, 4};
}

std::pair<int, int> flowMinSize(const QString& kind) {
    if (kind == QLatin1String("Fader")) return {2, 3};
    if (kind == QLatin1String("ColorWheel")) return {2, 3};
    if (kind == QLatin1String("DmxMap")) return {3, 3};
    return {1, 1};
}

bool flowWidthLocked(const QString& kind) {
    return kind == QLatin1String("Fader");
}

bool flowFits(int id, const GridPlacement& p, const FlowPlacementMap& map) {
    for (const auto& [otherId, q] : map) {
        // A cue never collides with its own old place, so a moved placement can be tested against
        // the unchanged map.
        if (otherId == id) continue;
        // Strict comparisons let edges touch: with x 0 and w 2 beside a neighbour at x 2, 2 < 2
        // fails and both fit.
        if (p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h) return false;
    }
    return true;
}

// An empty map still yields one row: 4 columns with extra 1 gives {5, 2}.
std::pair<int, int> flowCanvasCells(const FlowPlacementMap& map, int columns, int extra) {
    int cols = columns, rows = 1;
    for (const auto& [id, p] : map) {
        cols = std::max(cols, p.x + p.w);
        rows = std::max(rows, p.y + p.h);
    }
    return {cols + extra, rows + extra};
}

// Stored placements are taken in a first pass, so that automatic ones can't claim their cells
// whatever the order of the cues. With 4 columns and nothing stored, a Fader lands at (0, 0), a
// medium cue at (2, 0), and a small one then fills the gap at (2, 3).
FlowPlacementMap flowAutoPlace(const std::vector<QueuePlaybackPanelItemPtr>& cues, int columns) {
    int bound = std::max(columns, 4);
    std::set<std::pair<int, int>> occupied;
    FlowPlacementMap map;
    auto occupy = [&](const GridPlacement& p) {
        for (int x = p.x; x < p.x + p.w; ++x)
            for (int y = p.y; y < p.y + p.h; ++y)
                occupied.insert({x, y});
    };
    for (const auto& c : cues) {
        if (!c || !c->iconData.grid) continue;
        const GridPlacement p = *c->iconData.grid;
        map[c->id] = p;
        occupy(p);
        // A stored cue reaching past the columns widens the search for all later ones: x 5 with w
        // 3 makes the bound 8.
        bound = std::max(bound, p.x + p.w);
    }
    for (const auto& c : cues) {
        if (!c || map.count(c->id)) continue;
        auto [w, h] = flowDefaultSize(*c);
        // A width above the bound would fit in no row, and the scan below would never end.
        w = std::min(w, bound);
        auto freeAt = [&](int x0, int y0) {
            for (int x = x0; x < x0 + w; ++x)
                for (int y = y0; y < y0 + h; ++y)
                    if (occupied.count({x, y})) return false;
            return true;
        };
        // Some row below every occupied cell is always free, so the scan ends.
        for (int y = 0;; ++y) {
            int x = 0;
            for (; x + w <= bound; ++x)
                if (freeAt(x, y)) break;
            // False when the loop above ran out of positions, so the scan moves on to the next
            // row.
            if (x + w <= bound) {
                GridPlacement p{x, y, w, h};
                map[c->id] = p;
                occupy(p);
                break;
            }
        }
    }
    return map;
}

int flowColumnsFor(double viewWidth) {
    return std::max(4, int(std::floor((viewWidth - 16 + 8) / kFlowPitch)));
}

int flowNearest(double v) {
    return int(std::round(v)); // std::round takes halves away from zero
}

// Resizing leaves x and y alone, and moving leaves w and h. From x 3, a dx of 1.5 pitches gives
// 4.5 and so 5, while half a pitch left of x 0 rounds to -1 and is clamped to 0.
GridPlacement flowDragCandidate(const QString& kind, const GridPlacement& p, const FlowDrag& d) {
    GridPlacement out = p;
    if (d.resize) {
        auto [wmin, hmin] = flowMinSize(kind);
        // A locked kind keeps its current width, even one below its minimum; only its height
        // follows the drag.
        if (!flowWidthLocked(kind))
            out.w = std::min(kFlowMaxCells,
                             std::max(wmin, flowNearest((flowSpan(p.w) + d.dx + 8) / kFlowPitch)));
        out.h = std::min(kFlowMaxCells,
                         std::max(hmin, flowNearest((flowSpan(p.h) + d.dy + 8) / kFlowPitch)));
    } else {
        out.x =
            std::min(kFlowMaxPos, std::max(0, flowNearest((kFlowPitch * p.x + d.dx) / kFlowPitch)));
        out.y =
            std::min(kFlowMaxPos, std::max(0, flowNearest((kFlowPitch * p.y + d.dy) / kFlowPitch)));
    }
    return out;
}

} // namespace kl
