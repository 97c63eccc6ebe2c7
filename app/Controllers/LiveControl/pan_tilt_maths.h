#pragma once
// The pan and tilt pad's geometry and its mapping from a pad coordinate to DMX. A coordinate
// runs from -1 (left or top edge) through 0 (centre) to +1 (right or bottom edge); the left
// and top edges are full pan and tilt. Pure functions; any thread.

namespace kl {

struct PadGeometry {
    double size = 0; // the pad's side S = min(screen width - 25, 500)
    static PadGeometry forScreenWidth(double width);
    double horizontalRange() const { return size - 40; }
    double verticalRange() const { return size - 80; }
    double centre() const { return size / 2; }
};

struct PadCoordinates {
    double vertical = 0;   // w
    double horizontal = 0; // h
};

// The touch point (relative to the pad's corner) as pad coordinates, each limited to -1..1.
PadCoordinates padCoordinatesAt(const PadGeometry& pad, double x, double y);
// 8-bit DMX of a coordinate: min(255, |256 - floor((c + 1) * 128)|): -1 gives 255, 0 gives
// 128, +1 gives 0.
int padCoarseValue(double c);

} // namespace kl
