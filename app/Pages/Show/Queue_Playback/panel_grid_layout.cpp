#include "Pages/Show/Queue_Playback/panel_grid_layout.h"

#include <algorithm>

namespace kl {

PanelGridLayout panelGridLayout(double width, double height, double bottomInset) {
    PanelGridLayout l;
    if (width >= kWideWindowWidth)
        l.mode = PanelGridMode::wide;
    else if (height < width)
        l.mode = PanelGridMode::landscape;
    else
        l.mode = PanelGridMode::portrait;
    // What the app bar and the floating button leave of a landscape window.
    const double landscapeStrip = std::max(0.0, height - bottomInset - 150);
    l.stripHeight = l.mode == PanelGridMode::portrait ? kPortraitStripHeight : landscapeStrip;
    l.movingTileHeight = l.stripHeight;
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

} // namespace kl
