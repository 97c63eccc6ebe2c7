#pragma once
// A colour as hue, saturation and lightness: the one type the timeline's colour fields and
// the live colour wheel's maths share, so a colour crosses between them without conversion.

namespace kl {

struct Hsl {
    double hue = 0;        // degrees 0..360, 0 for greys
    double saturation = 0; // 0..1
    double lightness = 0;  // 0..1
};

} // namespace kl
