/*
 * Holds the small view values of a timeline page and emits changed when one is replaced. The zoom,
 * range, flag and progress setters stay silent when the value is the same, whereas the selection
 * list signals after each edit, even one that alters nothing. New values are stored before the
 * signal, so slots read the current state.
 */
#include "Providers/views/timeline_ui_providers.h"

#include <algorithm>
#include <cmath>

namespace kl {

bool TimelineZoomNotifier::setZoom(double zoom) {
    // Infinity is refused as well, along with NaN, zero and negative values.
    if (!std::isfinite(zoom) || zoom <= 0) return false;
    // Compares the printed forms: with 0.5 stored, 0.50000000001 also prints as 0.5 and is
    // refused, while 0.5000000001 is accepted. A refused value is not stored, so the next call
    // compares with the old one.
    if (QString::number(zoom, 'g', 10) == QString::number(_value, 'g', 10)) return false;
    _value = zoom;
    emit changed();
    return true;
}

// Both ends change under one signal, so a slot does not see a new start with an old end. The order
// of the ends is not checked.
void TimelineRangeSliderNotifier::set(double start, double end) {
    if (start == _start && end == _end) return;
    _start = start;
    _end = end;
    emit changed();
}

void TimelineSelectionsNotifier::addFrame(const FramePtr& frame) {
    // Keeps null out of the list, which the other methods rely on when they dereference entries
    // unchecked.
    if (!frame) return;
    auto next = _frames;
    next.push_back(frame);
    _frames = std::move(next);
    emit changed();
}

void TimelineSelectionsNotifier::removeFrame(const TimelineFrameData& frame) {
    // The old list stays whole until the loop ends, so `frame` may itself be one of its entries.
    // Removing A from A, B, A leaves B.
    std::vector<FramePtr> next;
    for (const auto& f : _frames)
        if (!f->sameFields(frame)) next.push_back(f);
    _frames = std::move(next);
    emit changed();
}

bool TimelineSelectionsNotifier::contains(const TimelineFrameData& frame) const {
    return std::any_of(_frames.begin(), _frames.end(),
                       [&](const FramePtr& f) { return f->sameFields(frame); });
}

std::vector<FramePtr> TimelineSelectionsNotifier::clear() {
    _frames = {};
    emit changed();
    return _frames;
}

void TimelineSelectionsNotifier::sort() {
    auto next = _frames;
    // Stable, so scenes with the same row and layout index keep the order in which they were
    // picked. Row and index pairs (2, 0), (1, 3), (1, 1) become (1, 1), (1, 3), (2, 0).
    std::stable_sort(next.begin(), next.end(), [](const FramePtr& a, const FramePtr& b) {
        if (a->rowId != b->rowId) return a->rowId < b->rowId;
        return a->layoutIndex < b->layoutIndex;
    });
    _frames = std::move(next);
    emit changed();
}

void TimelineFlagNotifier::set(bool value) {
    // Also ends the round trip when a listener writes the same value back.
    if (value == _value) return;
    _value = value;
    emit changed();
}

// Going through set() with the opposite value means that the signal is emitted on each toggle.
bool TimelineFlagNotifier::toggle() {
    set(!_value);
    return _value;
}

void TimelineProgressNotifier::set(double value) {
    if (value == _value) return;
    _value = value;
    emit changed();
}

namespace {
// Makes a new notifier per call, so the flag providers below do not share a value.
std::shared_ptr<TimelineFlagNotifier> flag(bool initial) {
    return std::make_shared<TimelineFlagNotifier>(initial);
}
} // namespace

// The builders take nothing from the container, so a rebuilt holder starts from its member
// defaults: zoom 1.0, slider 0 to 50, progress 0.
Provider<TimelineZoomNotifier> timelineZoomProvider{
    "timelineZoomProvider", [](Ref&) { return std::make_shared<TimelineZoomNotifier>(); },
    /*autoDispose=*/true};
Provider<TimelineRangeSliderNotifier> timelineRangeSliderProvider{
    "timelineRangeSliderProvider",
    [](Ref&) { return std::make_shared<TimelineRangeSliderNotifier>(); }, /*autoDispose=*/true};
Provider<TimelineSelectionsNotifier> timelineSelectionsProvider{
    "timelineSelectionsProvider",
    [](Ref&) { return std::make_shared<TimelineSelectionsNotifier>(); }, /*autoDispose=*/true};
Provider<TimelineFlagNotifier> timelineKillSwitchProvider{
    "timelineKillSwitchProvider", [](Ref&) { return flag(false); }, /*autoDispose=*/true};
Provider<TimelineFlagNotifier> timelineMultiSelectProvider{
    "timelineMultiSelectProvider", [](Ref&) { return flag(false); }, /*autoDispose=*/true};
Provider<TimelineFlagNotifier> timelineDraggingProvider{
    "timelineDraggingProvider", [](Ref&) { return flag(false); }, /*autoDispose=*/true};
Provider<TimelineFlagNotifier> timelineDragModeProvider{
    "timelineDragModeProvider", [](Ref&) { return flag(true); }, /*autoDispose=*/true};
Provider<TimelineProgressNotifier> timelineProgressProvider{
    "timelineProgressProvider", [](Ref&) { return std::make_shared<TimelineProgressNotifier>(); },
    /*autoDispose=*/true};

} // namespace kl
