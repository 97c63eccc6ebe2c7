#pragma once
// Which grid a panel shows for a window of a given size, and how high its boxes are. A window
// at least 900 wide wraps its categories; a narrower one lays strips of a fixed height side by
// side when it is less high than wide (landscape) and stacks them otherwise (a square window
// stacks). Pure, no state.
//
//   const PanelGridLayout l = panelGridLayout(window.width(), window.height(), bottomInset);
//   if (l.mode == PanelGridMode::portrait) ... l.stripHeight ...

#include <QString>

namespace kl {

enum class PanelGridMode { wide, landscape, portrait };

struct PanelGridLayout {
    PanelGridMode mode = PanelGridMode::portrait;
    // A narrow window's category strip, and the moving tile of "Move Cues", which is as high.
    double stripHeight = 0;
    double movingTileHeight = 0;
    // A wide window's category box line.
    double wideTileHeight = 0;
};

inline constexpr double kWideWindowWidth = 900;
inline constexpr double kPortraitStripHeight = 500;
inline constexpr double kWideTileMaxHeight = 560;

// `bottomInset` is the system's bottom inset (0 on a desktop). Heights never go below 0.
PanelGridLayout panelGridLayout(double width, double height, double bottomInset = 0);
// "wide", "landscape" or "portrait".
QString panelGridModeName(PanelGridMode mode);

} // namespace kl
