#pragma once
// The colour wheel's maths: standard HSL (hue in degrees 0..360, saturation and lightness
// 0..1) to and from 8-bit RGB, the hex label, the ring's touch angle and the sliders' touch
// value. Pure functions; any thread.
//
//   kl::Hsl c = kl::rgbToHsl({255, 128, 0});   // hue 30.1176..., saturation 1, lightness 0.5
//   kl::hexOf(kl::hslToRgb(c));                // "FF8000"

#include "Models/Data/hsl.h"

#include <QString>
#include <optional>

namespace kl {

struct Rgb8 {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb8&) const = default;
};

Hsl rgbToHsl(Rgb8 rgb);
// Each channel round((value + m) * 255), halves away from zero.
Rgb8 hslToRgb(const Hsl& hsl);
// Six upper-case hexadecimal digits, zero-filled ("1F8CF9").
QString hexOf(Rgb8 rgb);
// Six hexadecimal digits as red, green and blue; none for anything else.
std::optional<Rgb8> rgbOfHex(const QString& sixDigits);
// The hex keypad's entry made six digits: three digits doubled one by one, anything shorter
// than six filled on the right with "0" (empty gives "000000"); upper case.
QString normaliseHexEntry(const QString& entry);
// The hue of a touch at (x, y) on a ring centred in a w by h area: the angle from three
// o'clock, clockwise on screen, in whole degrees 0..360.
int ringHueAt(double x, double y, double w, double h);
// A slider's value for a touch at x on a track `width` wide, limited to 0..1.
double sliderValueAt(double x, double width);
// An outside hue brought into 0 <= hue < 360.
double wrapHue(double hue);

} // namespace kl
