#include "Pages/Show/Timeline/timeline_layout.h"

#include <algorithm>
#include <cmath>

namespace kl::timeline {

double rowBoxWidth(double pageWidth, double zoom) {
    return pageWidth / (zoom > 0 ? zoom : 1.0);
}

double rowBoxHeight(int rowCount, double pageHeight) {
    return std::max(rowCount * kRowHeight, pageHeight / 3);
}

double cardWidth(double pageWidth, int durationMs, int totalTimeMs, double zoom) {
    const double t = std::max(totalTimeMs, 1);
    return pageWidth * (durationMs / t) / (zoom > 0 ? zoom : 1.0);
}

double scrollFraction(double pixels, double minExtent, double maxExtent, double viewport) {
    const double before = std::max(pixels - minExtent, 0.0);
    const double after = std::max(maxExtent - pixels, 0.0);
    const double total = before + viewport + after;
    return total > 0 ? before / total : 0;
}

std::optional<double> playheadX(double progress, double scrolled, double zoom, double areaWidth) {
    if (!(progress > 0)) return std::nullopt;
    return (progress - scrolled) / (zoom > 0 ? zoom : 1.0) * (areaWidth - 1);
}

QString playerTimeText(double seconds) {
    const int whole = std::max(0, int(seconds));
    const int minutes = whole / 60;
    const int rest = whole % 60;
    return QString::number(minutes) + QLatin1Char(':') +
           QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

Window SliderModel::displayed(Window r) const {
    if (_max > 0 && r.end > _max) return {std::min(r.start, _max), std::min(r.end, _max)};
    return r;
}

bool SliderModel::updateRange(Window v, bool force, bool scroll, bool zoom) {
    if (!force && (v.start < 0 || v.end > _max || !std::isfinite(v.start) || !std::isfinite(v.end)))
        return false;
    if (scroll) {
        const double full =
            (_rows.maxExtent ? _rows.maxExtent() : 0) + (_rows.viewport ? _rows.viewport() : 0);
        // A show of no length scrolls to its start and keeps the zoom.
        if (_rows.jumpTo) _rows.jumpTo(_max > 0 ? v.start / _max * full : 0);
        if (zoom && _max > 0 && _rows.setZoom) _rows.setZoom(v.length() / _max);
    }
    // Stored last: the jump above reaches onScrolled first, and the user's window wins.
    _window = v;
    if (_rows.publish) _rows.publish(v);
    return true;
}

void SliderModel::onScrolled() {
    if (!_window) return;
    const double maxExtent = _rows.maxExtent ? _rows.maxExtent() : 0;
    const double a = (_rows.pixels ? _rows.pixels() : 0) / maxExtent;
    if (!std::isfinite(a)) return; // the rows cannot scroll: the window stays
    const double d = (a - _lastScrollFraction) * (_max - _window->length());
    _lastScrollFraction = a;
    const Window next{std::max(_window->start + d, 0.0), std::min(_window->end + d, _max)};
    updateRange(next, true, /*scroll=*/false);
}

void SliderModel::onResized() {
    if (!_window || !(_max > 0)) return;
    const double maxExtent = _rows.maxExtent ? _rows.maxExtent() : 0;
    const double full = maxExtent + (_rows.viewport ? _rows.viewport() : 0);
    const double target = _window->start / _max * full;
    // The fraction the jump lands on, so that its scroll moves the window by nothing.
    if (maxExtent > 0) _lastScrollFraction = target / maxExtent;
    if (_rows.jumpTo && maxExtent > 0) _rows.jumpTo(target);
}

void SliderModel::showChanged(int totalTimeMs) {
    const double t = totalTimeMs;
    if (!_window || _window->end == 0 || t < 2 || (*_window == Window{0, _max})) {
        _max = t;
        // A window of no length is never applied as a zoom.
        updateRange({0, t}, true, true, t > 0);
        return;
    }
    _max = t;
    if (t >= _window->end) {
        if (_rows.setZoom) _rows.setZoom(_window->length() / t);
        return;
    }
    const Window next{std::min(_window->start, t), t};
    updateRange(next, true, true, next.length() > 0);
}

bool SliderModel::pan(Window shown, double dx, double stripWidth) {
    if (stripWidth <= 0) return false;
    const double d = dx * _max / stripWidth;
    return updateRange({shown.start + d, shown.end + d});
}

std::optional<SliderModel::Handle> SliderModel::panHandle(Window d, double w) const {
    if (!(_max > 0) || !(d.length() < _max) || w <= 32) return std::nullopt;
    Handle h;
    h.width = d.length() / _max * w * 0.8;
    h.alignX = ((d.start / _max + 16 / w) / ((w - h.width - 16) / (w - 32))) * 2 - 1;
    return h;
}

} // namespace kl::timeline
