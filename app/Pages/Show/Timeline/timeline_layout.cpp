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
    // The new window is in place before the rows move. The jump's scroll notice and the size
    // change of the new zoom both come back while this runs: the rows are then brought under
    // this window, not the one it replaces, and the notices only record where the rows are.
    _window = v;
    if (scroll) {
        const bool outer = !_applying;
        _applying = true;
        const double full =
            (_rows.maxExtent ? _rows.maxExtent() : 0) + (_rows.viewport ? _rows.viewport() : 0);
        // A show of no length scrolls to its start and keeps the zoom.
        if (_rows.jumpTo) _rows.jumpTo(_max > 0 ? v.start / _max * full : 0);
        if (zoom && _max > 0 && _rows.setZoom) _rows.setZoom(v.length() / _max);
        if (outer) _applying = false;
    }
    // Stored last as well: whatever the notices above did, the window asked for wins.
    _window = v;
    if (_rows.publish) _rows.publish(v);
    return true;
}

void SliderModel::onScrolled() {
    if (!_window) return;
    const double maxExtent = _rows.maxExtent ? _rows.maxExtent() : 0;
    const double pixels = _rows.pixels ? _rows.pixels() : 0;
    const double a = pixels / maxExtent;
    const double length = _window->length();
    double last = _lastScrollFraction;
    _lastScrollFraction = a;
    // The rows cannot scroll: the window stays.
    if (!std::isfinite(a)) return;
    // The rows moved under a window being applied: it places them, they do not move it.
    if (_applying) return;
    // Scrollable again after a stretch where they were not (the whole show in view): they
    // stood where the window starts, so the first step by hand counts from there.
    if (!std::isfinite(last)) last = _max > length ? _window->start / (_max - length) : a;
    if (a == last) return;
    Window next{std::max(_window->start + (a - last) * (_max - length), 0.0),
                std::min(_window->end + (a - last) * (_max - length), _max)};
    // Rows scrolled by hand to an end show that end of the show, whatever the steps that took
    // them there added up to. The area stops a wheel or a drag on a whole pixel, so within half
    // of one of the end counts as there.
    if (pixels >= maxExtent - 0.5)
        next = {std::max(_max - length, 0.0), _max};
    else if (pixels <= 0.5)
        next = {0, std::min(length, _max)};
    updateRange(next, true, /*scroll=*/false);
}

void SliderModel::onResized() {
    if (!_window || !(_max > 0)) return;
    const double maxExtent = _rows.maxExtent ? _rows.maxExtent() : 0;
    const double full = maxExtent + (_rows.viewport ? _rows.viewport() : 0);
    const double target = _window->start / _max * full;
    if (!(maxExtent > 0)) return;
    // The fraction the jump lands on, so that its scroll moves the window by nothing.
    _lastScrollFraction = target / maxExtent;
    if (_rows.jumpTo) _rows.jumpTo(target);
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
