/*
 * Converts colours between 8-bit RGB, HSL and hex text, and turns touch positions into hues and
 * slider values. The functions share no state. normaliseHexEntry() produces the length that
 * rgbOfHex() insists on, but leaves the characters unchecked.
 */
#include "Controllers/LiveControl/colour_wheel_maths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kl {

Hsl rgbToHsl(Rgb8 rgb) {
    const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    Hsl out;
    out.lightness = (mx + mn) / 2;
    // A grey has d == 0 and skips the division, which for black and white would be 0 / 0.
    out.saturation = d == 0 ? 0 : std::clamp(d / (1 - std::abs(2 * out.lightness - 1)), 0.0, 1.0);
    if (mx == 0 || d == 0) {
        out.hue = 0;
    } else if (mx == r) {
        // The red sector lies on both sides of 0 degrees: (255, 0, 128) gives about -30.1, which
        // becomes 329.9.
        out.hue = 60 * std::fmod((g - b) / d, 6.0);
        if (out.hue < 0) out.hue += 360;
    } else if (mx == g) {
        out.hue = 60 * ((b - r) / d + 2);
    } else {
        out.hue = 60 * ((r - g) / d + 4);
    }
    return out;
}

Rgb8 hslToRgb(const Hsl& hsl) {
    const double h = hsl.hue, s = hsl.saturation, l = hsl.lightness;
    // c is the spread between the largest and smallest channel, x the middle channel's height
    // above the smallest, and m the smallest itself. Hue 30, saturation 1 and lightness 0.5 give c
    // = 1, x = 0.5 and m = 0, so (255, 128, 0).
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double x = c * (1 - std::abs(std::fmod(h / 60, 2.0) - 1));
    const double m = l - c / 2;
    double r = 0, g = 0, b = 0;
    // Hue 360 falls to the last branch, where x is 0, and gives the same colour as hue 0.
    if (h < 60) {
        r = c, g = x;
    } else if (h < 120) {
        r = x, g = c;
    } else if (h < 180) {
        g = c, b = x;
    } else if (h < 240) {
        g = x, b = c;
    } else if (h < 300) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    auto byte = [m](double v) { return std::clamp(int(std::round((v + m) * 255)), 0, 255); };
    return {byte(r), byte(g), byte(b)};
}

QString hexOf(Rgb8 rgb) {
    const unsigned v =
        (unsigned(rgb.r & 0xFF) << 16) | (unsigned(rgb.g & 0xFF) << 8) | unsigned(rgb.b & 0xFF);
    return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<Rgb8> rgbOfHex(const QString& sixDigits) {
    if (sixDigits.size() != 6) return std::nullopt;
    bool ok = false;
    const unsigned v = sixDigits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return Rgb8{int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

QString normaliseHexEntry(const QString& entry) {
    QString e = entry.toUpper();
    if (e.size() == 3) return QString(e[0]) + e[0] + e[1] + e[1] + e[2] + e[2];
    if (e.size() > 6) e.truncate(6);
    while (e.size() < 6)
        e.append(QLatin1Char('0'));
    return e;
}

int ringHueAt(double x, double y, double w, double h) {
    // Screen y grows downwards, so the angle runs clockwise; the top of the ring gives -90
    // degrees, which becomes 270.
    double a = std::atan2(y - h / 2, x - w / 2);
    if (a < 0) a += 2 * std::numbers::pi;
    return int(std::round(a * 180 / std::numbers::pi));
}

double sliderValueAt(double x, double width) {
    if (width <= 0) return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

double wrapHue(double hue) {
    // fmod keeps the sign of the hue, so -30 stays -30 until the added turn makes it 330.
    double h = std::fmod(hue, 360.0);
    if (h < 0) h += 360;
    return h;
}

} // namespace kl
