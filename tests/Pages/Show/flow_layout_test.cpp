// The flow view's rules as tables: automatic placement around stored placements, the fit test,
// the canvas size and the placement a drag gives.
#include "Pages/Show/Queue_Playback/flow_layout.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {

// Builds a cue by the three things automatic placement can depend on here: the kind, the style
// size and a stored placement. Without a grid argument the cue has no stored placement and must be
// placed; with one, the placement is expected back unchanged.
QueuePlaybackPanelItemPtr cue(int id, const char* kind, const char* size = "large",
                              std::optional<GridPlacement> grid = std::nullopt) {
    auto c = std::make_shared<QueuePlaybackPanelItem>();
    c->id = id;
    c->type = QString::fromLatin1(kind);
    c->iconData.size = QString::fromLatin1(size);
    c->iconData.grid = grid;
    return c;
}

} // namespace

TEST(FlowLayout, AutoPlacementFillsRowsAroundStoredPlacements) {
    struct Case {
        const char* name;
        std::vector<QueuePlaybackPanelItemPtr> cues;
        int columns;
        FlowPlacementMap expected;
    };
    // A placement reads column, row, width, height. Cues are placed in list order at the first
    // free spot, row by row. In the widening case the stored pad ends at column 8, so the area is
    // 8 wide although the view has 4: the first map takes 0,0, and the second at column 4 hits the
    // pad in rows 0 and 1 and lands in row 2.
    const std::vector<Case> cases = {
        {"small pads fill a row, then the next",
         {cue(1, "Flash", "small"), cue(2, "Flash", "small"), cue(3, "Button", "small")},
         4,
         {{1, {0, 0, 2, 2}}, {2, {2, 0, 2, 2}}, {3, {0, 2, 2, 2}}}},
        {"a view narrower than four columns still places into four",
         {cue(1, "Flash", "small"), cue(2, "Flash", "small"), cue(3, "Flash", "small")},
         2,
         {{1, {0, 0, 2, 2}}, {2, {2, 0, 2, 2}}, {3, {0, 2, 2, 2}}}},
        {"default sizes by kind and style size",
         {cue(1, "Fader"), cue(2, "ColorWheel"), cue(3, "DmxMap"), cue(4, "Flash", "medium"),
          cue(5, "Button", "large"), cue(6, "Show", "small")},
         40,
         {{1, {0, 0, 2, 6}},
          {2, {2, 0, 3, 3}},
          {3, {5, 0, 4, 4}},
          {4, {9, 0, 2, 3}},
          {5, {11, 0, 2, 4}},
          {6, {13, 0, 2, 2}}}},
        {"a stored placement beyond the view widens the area beside it",
         {cue(1, "Flash", "small", GridPlacement{6, 0, 2, 2}), cue(2, "DmxMap"), cue(3, "DmxMap")},
         4,
         {{1, {6, 0, 2, 2}}, {2, {0, 0, 4, 4}}, {3, {4, 2, 4, 4}}}},
        {"no gap is filled by a cue that does not fit it",
         {cue(1, "ColorWheel"), cue(2, "Flash", "small")},
         4,
         {{1, {0, 0, 3, 3}}, {2, {0, 3, 2, 2}}}},
        {"overlapping stored placements are kept as they are",
         {cue(1, "Flash", "small", GridPlacement{0, 0, 2, 2}),
          cue(2, "Flash", "small", GridPlacement{1, 1, 2, 2}), cue(3, "Flash", "small")},
         4,
         {{1, {0, 0, 2, 2}}, {2, {1, 1, 2, 2}}, {3, {0, 3, 2, 2}}}},
        {"a cue after a stored one goes where it is free",
         {cue(1, "DmxMap"), cue(2, "Flash", "small", GridPlacement{0, 0, 1, 1})},
         1,
         {{2, {0, 0, 1, 1}}, {1, {0, 1, 4, 4}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = flowAutoPlace(c.cues, c.columns);
        // Equal sizes first, so that a cue placed without being expected fails too; the loop below
        // looks only at the expected ids.
        ASSERT_EQ(got.size(), c.expected.size());
        for (const auto& [id, p] : c.expected) {
            ASSERT_TRUE(got.count(id)) << id;
            EXPECT_EQ(got.at(id), p) << id << " " << got.at(id).toString().toStdString();
        }
    }
}

TEST(FlowLayout, FitsCanvasAndColumns) {
    // Cue 1 covers columns 0 to 1 and rows 0 to 1, cue 2 columns 4 to 5 and rows 1 to 3. Shared
    // edges are free, shared cells are not: {3, 3, 2, 2} fails on the one cell at column 4, row 3.
    const FlowPlacementMap map = {{1, {0, 0, 2, 2}}, {2, {4, 1, 2, 3}}};
    struct Fit {
        int id;
        GridPlacement p;
        bool fits;
    };
    for (const auto& f : std::vector<Fit>{
             {3, {2, 0, 2, 2}, true},  // touches 1 on the right
             {3, {0, 2, 2, 2}, true},  // touches 1 below
             {3, {1, 1, 2, 2}, false}, // overlaps 1
             {3, {3, 3, 2, 2}, false}, // overlaps 2
             {1, {0, 0, 2, 2}, true},  // its own placement is not in the way
             {1, {3, 0, 2, 2}, false},
         }) {
        EXPECT_EQ(flowFits(f.id, f.p, map), f.fits) << f.id << " " << f.p.toString().toStdString();
    }
    // The cells reach 4 + 2 = 6 columns and 1 + 3 = 4 rows. The second argument is a least width
    // and the third is added to both sides, so 10 and 2 give max(6, 10) + 2 = 12 by 4 + 2 = 6. An
    // empty map still has one row.
    EXPECT_EQ(flowCanvasCells(map, 4, 0), std::make_pair(6, 4));
    EXPECT_EQ(flowCanvasCells(map, 10, 2), std::make_pair(12, 6));
    EXPECT_EQ(flowCanvasCells({}, 4, 0), std::make_pair(4, 1));
    // Both agree with a 72 pixel cell, whose half is the 36 pixels at which a drag switches: 1280
    // / 72 is 17 whole columns, while 200 / 72 would be 2 and is raised to the least width of 4.
    EXPECT_EQ(flowColumnsFor(200), 4);
    EXPECT_EQ(flowColumnsFor(1280), 17);
}

TEST(FlowLayout, ADragSnapsAtHalfACellAndStaysWithinItsLimits) {
    struct Drag {
        const char* kind;
        GridPlacement from;
        FlowDrag drag;
        GridPlacement to;
    };
    // The flag in the drag tells a resize (true) from a move (false); the pixels follow as x and
    // y. A move changes the first two numbers, a resize the last two. The second row moves by 144
    // / 72 = 2 rows, from 3 to 5, while its column is held at 0. The smallest size depends on the
    // kind: 1 by 1 for Flash, 2 by 3 for ColorWheel.
    for (const auto& d : std::vector<Drag>{
             {"Flash", {0, 0, 2, 2}, {false, 36, 35}, {1, 0, 2, 2}},       // half a cell switches
             {"Flash", {3, 3, 2, 2}, {false, -1000, 144}, {0, 5, 2, 2}},   // stops at column 0
             {"Flash", {1020, 0, 2, 2}, {false, 720, 0}, {1024, 0, 2, 2}}, // stops at 1024
             {"Flash", {0, 0, 2, 2}, {true, 36, -35}, {0, 0, 3, 2}},
             {"Flash", {0, 0, 2, 2}, {true, -500, -500}, {0, 0, 1, 1}},
             {"Flash", {0, 0, 2, 2}, {true, 5000, 5000}, {0, 0, 32, 32}}, // at most 32 cells
             {"Fader", {2, 1, 2, 6}, {true, 300, -1000}, {2, 1, 2, 3}},   // width locked, h >= 3
             {"ColorWheel", {0, 0, 3, 3}, {true, -300, -300}, {0, 0, 2, 3}},
             {"DmxMap", {0, 0, 4, 4}, {true, -300, 0}, {0, 0, 3, 4}},
         }) {
        EXPECT_EQ(flowDragCandidate(QString::fromLatin1(d.kind), d.from, d.drag), d.to)
            << d.kind << " " << d.from.toString().toStdString();
    }
}
