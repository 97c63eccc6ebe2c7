#pragma once
// The geometry of the timeline page: how wide the rows and scene cards are at a zoom, where the
// playhead stands, and the two-thumb slider that zooms and pans the rows. Pure maths, so the
// page, its rows and the slider agree on every number.
//
// W is the page's width in px, Z the zoom (the fraction of the show that one page width
// shows), T the show's total time in ms (a show of 0 ms is laid out as if it lasted 1 ms).

#include <QString>
#include <functional>
#include <optional>

namespace kl::timeline {

inline constexpr double kRowHeight = 150;
inline constexpr double kCardHeight = 100;
inline constexpr double kNarrowCard = 60;
// Scenes narrower than this, two or more in a row, are drawn together as one strip.
inline constexpr double kClusterCard = 16;

// The box of all rows: W / Z wide, max(rows × 150, H / 3) high.
double rowBoxWidth(double pageWidth, double zoom);
double rowBoxHeight(int rowCount, double pageHeight);
// A scene card (or a stretch of empty time): W × (duration / T) / Z.
double cardWidth(double pageWidth, int durationMs, int totalTimeMs, double zoom);
inline bool isNarrowCard(double width) {
    return width < kNarrowCard;
}

// The scrolled fraction of the rows (0 when nothing is scrollable).
double scrollFraction(double pixels, double minExtent, double maxExtent, double viewport);
// The playhead's left edge from the row area's left edge, for progress p (0..1) and scroll
// fraction b; none when p is not above 0.
std::optional<double> playheadX(double progress, double scrolled, double zoom, double areaWidth);

// "m:ss" of whole seconds (no hours: 3600 s is 60:00).
QString playerTimeText(double seconds);
// Title offset of the page header: a name longer than 15 code units starts 50 px in.
inline double titleInset(const QString& name) {
    return name.size() > 15 ? 50 : 0;
}

struct Window {
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
    bool operator==(const Window&) const = default;
};

// The timeline slider: a window [start, end] over the show's length L that the rows show.
// Moving it scrolls and zooms the rows; scrolling the rows moves it; a new show length keeps
// it within the show.
class SliderModel {
public:
    struct Rows {
        std::function<double()> pixels;
        std::function<double()> maxExtent;
        std::function<double()> viewport;
        std::function<void(double px)> jumpTo;
        std::function<void(double zoom)> setZoom;
        // The window shared with the other views.
        std::function<void(Window)> publish;
    };
    explicit SliderModel(Rows rows) : _rows(std::move(rows)) {}

    double max() const { return _max; }
    std::optional<Window> window() const { return _window; }
    // What the thumbs show for the shared window R.
    Window displayed(Window shared) const;

    // Applies a window. Unless forced, a window that leaves [0, L] (or is not a number) is
    // ignored; true when it was applied.
    bool updateRange(Window v, bool force = false, bool scroll = true, bool zoom = true);
    // The rows were scrolled (by hand or by updateRange's jump).
    void onScrolled();
    // The rows' content or viewport changed size with no scroll (a zoom that follows the show's
    // new length, a resized window): the rows are brought back under the window, which stays.
    void onResized();
    // The edited show has a new total time.
    void showChanged(int totalTimeMs);
    // Dragging the pan handle by dx px on a strip W px wide.
    bool pan(Window shown, double dx, double stripWidth);

    // The pan handle over the strip, none when the window covers the whole length.
    struct Handle {
        double width = 0;
        double alignX = 0; // -1 left edge .. +1 right edge
    };
    std::optional<Handle> panHandle(Window shown, double stripWidth) const;

private:
    Rows _rows;
    std::optional<Window> _window;
    double _max = 50;
    double _lastScrollFraction = 0;
    // An updateRange that moves the rows is running.
    bool _applying = false;
};

} // namespace kl::timeline
