#include "Pages/Show/Queue_Playback/panel_grid_layout.h"

#include <algorithm>

namespace kl {

PanelGridLayout panelGridLayout(double width, double height, double bottomInset, bool movingCues) {
    PanelGridLayout l;
    const bool landscape = height < width;
    if (width >= kWideWindowWidth)
        l.mode = PanelGridMode::wide;
    else if (landscape)
        l.mode = PanelGridMode::landscape;
    else
        l.mode = PanelGridMode::portrait;
    switch (l.mode) {
    case PanelGridMode::wide:
        // Wrapped lines would scatter a category's cues; moving them wants one row each.
        l.area = movingCues ? PanelGridArea::row : PanelGridArea::wrap;
        l.categoryScrolls = movingCues;
        break;
    case PanelGridMode::landscape:
        // A strip is as wide as its cues: the row of strips scrolls instead.
        l.area = PanelGridArea::row;
        break;
    case PanelGridMode::portrait:
        l.area = PanelGridArea::column;
        l.categoryScrolls = true;
        break;
    }
    // What the app bar and the floating button leave of a landscape window.
    const double landscapeStrip = std::max(0.0, height - bottomInset - 150);
    l.stripHeight = landscape ? landscapeStrip : kPortraitStripHeight;
    l.wideTileHeight = std::max(0.0, std::min(kWideTileMaxHeight, landscapeStrip - 60));
    return l;
}

QString panelGridModeName(PanelGridMode mode) {
    switch (mode) {
    case PanelGridMode::wide:
        return QStringLiteral("wide");
    case PanelGridMode::landscape:
        return QStringLiteral("landscape");
    case PanelGridMode::portrait:
        break;
    }
    return QStringLiteral("portrait");
}

QString panelGridAreaName(PanelGridArea area) {
    switch (area) {
    case PanelGridArea::row:
        return QStringLiteral("row");
    case PanelGridArea::wrap:
        return QStringLiteral("wrap");
    case PanelGridArea::column:
        break;
    }
    return QStringLiteral("column");
}

} // namespace kl
