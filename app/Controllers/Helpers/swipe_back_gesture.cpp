/*
 * Follows one horizontal drag from press to release or cancel; a press outside the edge strip
 * leaves it inactive, so later moves are ignored and release answers false.
 */
#include "Controllers/Helpers/swipe_back_gesture.h"

namespace kl {

bool SwipeBackGesture::press(double x, double pageWidth) {
    _active = x >= 0 && x <= edgeWidth;
    _startX = _x = x;
    _width = pageWidth;
    emit offsetChanged();
    return _active;
}

void SwipeBackGesture::move(double x) {
    if (!_active) return;
    _x = x;
    emit offsetChanged();
}

bool SwipeBackGesture::release() {
    // On a page 400 wide the drag must end at least 120 to the right of its start.
    const bool close = _active && _width > 0 && (_x - _startX) >= closeFraction * _width;
    _active = false;
    emit offsetChanged();
    return close;
}

void SwipeBackGesture::cancel() {
    _active = false;
    emit offsetChanged();
}

} // namespace kl
