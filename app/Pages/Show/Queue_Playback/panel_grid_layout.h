#pragma once
// Which grid a panel shows for a window of a given size, how its categories sit and how high
// its boxes are. A window at least 900 wide wraps its categories onto lines, or, while cues are
// being moved, sets them side by side in one row that scrolls sideways; a narrower one lays
// strips side by side when it is less high than wide (landscape) and stacks them otherwise (a
// square window stacks). Pure, no state.
//
//   const PanelGridLayout l = panelGridLayout(window.width(), window.height(), bottomInset,
//   moving); if (l.area == PanelGridArea::row) ... l.stripHeight ...

#include <QString>

namespace kl {

enum class PanelGridMode { wide, landscape, portrait };

// How the categories sit in the panel area: side by side in a row scrolling sideways (its bar
// on top), stacked in a column scrolling down, or flowing onto lines that scroll down.
enum class PanelGridArea { row, column, wrap };

struct PanelGridLayout {
    PanelGridMode mode = PanelGridMode::portrait;
    PanelGridArea area = PanelGridArea::column;
    // Each category scrolls its own row sideways, under the offset kept for its name.
    bool categoryScrolls = false;
    // A narrow window's category strip. The moving tile of "Move Cues" is as high in every
    // grid, the box around it capping it: less high than wide, the window less 150; else 500.
    double stripHeight = 0;
    // A wide window's category box line.
    double wideTileHeight = 0;
};

inline constexpr double kWideWindowWidth = 900;
inline constexpr double kPortraitStripHeight = 500;
inline constexpr double kWideTileMaxHeight = 560;

// `bottomInset` is the system's bottom inset (0 on a desktop); `movingCues` is "Move Cues".
// Heights never go below 0.
PanelGridLayout panelGridLayout(double width, double height, double bottomInset = 0,
                                bool movingCues = false);
// "wide", "landscape" or "portrait".
QString panelGridModeName(PanelGridMode mode);
// "row", "column" or "wrap".
QString panelGridAreaName(PanelGridArea area);

} // namespace kl
