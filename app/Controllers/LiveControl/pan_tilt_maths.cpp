#include "Controllers/LiveControl/pan_tilt_maths.h"

#include <algorithm>
#include <cmath>

namespace kl {

PadGeometry PadGeometry::forScreenWidth(double width) {
    return {std::min(width - 25, 500.0)};
}

PadCoordinates padCoordinatesAt(const PadGeometry& pad, double x, double y) {
    PadCoordinates c;
    const double hr = pad.horizontalRange() / 2, vr = pad.verticalRange() / 2;
    c.horizontal = hr > 0 ? std::clamp((x - pad.centre()) / hr, -1.0, 1.0) : 0;
    c.vertical = vr > 0 ? std::clamp((y - pad.centre()) / vr, -1.0, 1.0) : 0;
    return c;
}

int padCoarseValue(double c) {
    return std::min(255, std::abs(256 - int(std::floor((c + 1) * 128))));
}

} // namespace kl
