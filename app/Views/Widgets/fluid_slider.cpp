/*
 * Turns taps and drags on a vertical slider into level requests and works out the thumb's place
 * and text. A pointer position becomes a fraction of the height, is clamped and mapped onto
 * min..max, and goes out through changeRequested; the value here changes once the owner calls
 * setValue. dragStart must come before dragUpdate, which moves the fraction it stored.
 */
#include "Views/Widgets/fluid_slider.h"

#include "Models/Data/ez_curves.h"

#include <cmath>

namespace kl {

void ModifiedFluidVerticalSliderState::setValue(double v) {
    if (v == _value) return;
    _value = v;
    emit changed();
}
void ModifiedFluidVerticalSliderState::setMin(double v) {
    if (v == _min) return;
    _min = v;
    emit changed();
}
void ModifiedFluidVerticalSliderState::setMax(double v) {
    if (v == _max) return;
    _max = v;
    emit changed();
}
void ModifiedFluidVerticalSliderState::setIsPercentage(bool p) {
    if (p == _pct) return;
    _pct = p;
    emit changed();
}
void ModifiedFluidVerticalSliderState::setFallbackHeight(double h) {
    if (h == _fallback) return;
    _fallback = h;
    emit changed();
}
void ModifiedFluidVerticalSliderState::setAvailableHeight(double h) {
    if (h == _available) return;
    _available = h;
    emit changed();
}

double ModifiedFluidVerticalSliderState::sliderHeight() const {
    // Infinity and NaN count as unbounded too, since either would spoil the thumb insets and the
    // division in dragUpdate.
    return (_available > 0 && std::isfinite(_available)) ? _available : _fallback;
}

double ModifiedFluidVerticalSliderState::thumbTop() const {
    const double u = unlerp(_value);
    // At height 240, e is 240 - 60.5 - 16 = 163.5, so the top inset runs from 163.5 at min to 8 at
    // max; thumbBottom runs the other way.
    const double e = sliderHeight() - kWidth - 2 * kMargin;
    return e + (kMargin - e) * u;
}

double ModifiedFluidVerticalSliderState::thumbBottom() const {
    const double u = unlerp(_value);
    const double e = sliderHeight() - kWidth - 2 * kMargin;
    return kMargin + (e - kMargin) * u;
}

QString ModifiedFluidVerticalSliderState::thumbText() const {
    // The percentage is of 255 whatever min and max are, so 128 reads 50%. Plain numbers are cut,
    // not rounded: 254.9 reads 254.
    if (_pct) return QString::number(std::lround(_value / 255.0 * 100.0)) + QStringLiteral("%");
    if (_value == 255) return QStringLiteral("FULL");
    return QString::number(static_cast<long long>(std::trunc(_value)));
}

void ModifiedFluidVerticalSliderState::setPopOut(double v) {
    if (v == _popOut) return;
    _popOut = v;
    emit changed();
}

double ModifiedFluidVerticalSliderState::bounceOut(double t) {
    return bounceOutCurve(t);
}

double ModifiedFluidVerticalSliderState::pointerFraction(double x, double y, double h) {
    if (h <= 0) return 0;
    // A wedge at the upper right reads as the point 30 higher, everything else 30 lower.
    if (std::atan2(y, x) > 1.0) return (h - (y + kTapOffset)) / h;
    return (h - (y - kTapOffset)) / h;
}

void ModifiedFluidVerticalSliderState::handleChanged(double fraction) {
    const double level = lerp(fraction);
    if (level != _value) emit changeRequested(level);
}

void ModifiedFluidVerticalSliderState::tapUp(double x, double y) {
    // The tap offset can push the raw fraction out of 0..1: at height 240, the point (50, 10)
    // gives 260 / 240.
    handleChanged(clamp01(pointerFraction(x, y, sliderHeight())));
}

void ModifiedFluidVerticalSliderState::dragDown() {
    emit popOutRequested(true);
}

void ModifiedFluidVerticalSliderState::dragStart(double x, double y) {
    _drag = pointerFraction(x, y, sliderHeight());
}

void ModifiedFluidVerticalSliderState::dragUpdate(double dy) {
    const double h = sliderHeight();
    if (h <= 0) return;
    // y grows downwards, so moving down lowers the level. _drag stays unclamped: a pointer pulled
    // past an end must come back as far before the level moves again.
    _drag -= dy / h;
    handleChanged(clamp01(_drag));
}

void ModifiedFluidVerticalSliderState::dragEnd() {
    _drag = 0;
    emit popOutRequested(false);
}

} // namespace kl
