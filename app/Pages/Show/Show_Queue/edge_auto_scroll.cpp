/*
 * Scrolls a strip in animated steps while a pointer is near a window edge. pointerMoved asks
 * edgeScrollStep for a direction and starts a periodic tick; advance interpolates the offset from
 * the clock until the step is done, then stops.
 */
#include "Pages/Show/Show_Queue/edge_auto_scroll.h"

#include "Controllers/Helpers/qml_registry.h"

#include <QtQml>
#include <algorithm>

namespace kl {

// In a window 1000 wide, x = 960 gives +100 and x = 30 gives -100, while 50 and 950 themselves
// give 0.
int edgeScrollStep(double x, double width, double offset, double maxOffset) {
    int step = 0;
    if (x < EdgeAutoScroll::kEdge)
        step = -EdgeAutoScroll::kStep;
    else if (x > width - EdgeAutoScroll::kEdge)
        step = EdgeAutoScroll::kStep;
    if (step < 0 && offset <= 0) return 0;
    if (step > 0 && std::max(0.0, maxOffset - offset) <= 0) return 0;
    return step;
}

int EdgeAutoScroll::pointerMoved(double x, double width, double offset, double maxOffset) {
    const int step = edgeScrollStep(x, width, offset, maxOffset);
    if (step == 0) return 0;
    const bool wasRunning = running();
    _from = offset;
    // The animation runs to the step's end even past the strip's end; the view bounds it.
    _to = offset + step;
    _offset = offset;
    _startMs = clock().monotonicMs();
    _tick = clock().periodic(kFrame, [this] { advance(); });
    if (!wasRunning) emit runningChanged();
    return step;
}

void EdgeAutoScroll::advance() {
    // Progress comes from elapsed time, not a tick count, so late ticks do not stretch the step:
    // 50 ms into 300 to 400 gives 325.
    const double t =
        std::clamp(double(clock().monotonicMs() - _startMs) / double(kDuration.count()), 0.0, 1.0);
    _offset = _from + (_to - _from) * t;
    emit offsetChanged();
    if (t >= 1.0) stop();
}

void EdgeAutoScroll::stop() {
    if (!_tick.active()) return;
    _tick.cancel();
    emit runningChanged();
}

static void registerEdgeAutoScroll() {
    qmlRegisterType<EdgeAutoScroll>("Kelvora", 1, 0, "EdgeAutoScroll");
}
KL_REGISTER_QML(registerEdgeAutoScroll)

} // namespace kl
