/*
 * Works in stages: the layout text becomes a Layout, hue, saturation and lightness become 8-bit
 * red, green and blue, and allocateEmitters moves part of that colour to the extra emitters. The
 * cmy, w and ww layouts branch off before that last stage, while uv and warm white are appended
 * after it. The only mutable shared state is the atomic switch, which the four-argument conversion
 * reads once and hands on.
 */
#include "Models/Data/color_to_dmx.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kl {
namespace {

std::atomic<bool> g_useStandardRgb{false};

enum class Layout { none, rgb, rgba, rgbw, rgbaw, rgbawu, rgbl, rgbal, rgbalc, rgbww, cmy, w, ww };

// The match is exact and case-sensitive, so "RGB" gives none. The spellings rgbalc and rgbacl lead
// to the same layout and so to the same channel order.
Layout layoutFromText(const QString& text) {
    static const std::pair<const char*, Layout> names[] = {
        {"rgb", Layout::rgb},     {"rgba", Layout::rgba},     {"rgbw", Layout::rgbw},
        {"rgbaw", Layout::rgbaw}, {"rgbawu", Layout::rgbawu}, {"rgbl", Layout::rgbl},
        {"rgbal", Layout::rgbal}, {"rgbalc", Layout::rgbalc}, {"rgbacl", Layout::rgbalc},
        {"rgbww", Layout::rgbww}, {"cmy", Layout::cmy},       {"w", Layout::w},
        {"ww", Layout::ww}};
    for (const auto& [name, layout] : names)
        if (text == QLatin1String(name)) return layout;
    return Layout::none;
}

// The layout that decides the arithmetic.
Layout baseOf(Layout l) {
    // The result only picks the branch in convertHueToDMXValues. Emitters are still looked up from
    // the original layout, otherwise rgbl would lose its lime.
    switch (l) {
    case Layout::rgbawu:
        return Layout::rgbaw;
    case Layout::rgbl:
        return Layout::rgb;
    case Layout::rgbal:
        return Layout::rgba;
    case Layout::rgbww:
        return Layout::rgbw;
    default:
        return l;
    }
}

struct Emitters {
    bool white = false, amber = false, lime = false, cyan = false;
};

// Which extra emitters the layout's channel list holds.
Emitters emittersOf(Layout l) {
    // The uv of rgbawu and the warm white of rgbww have no flag here, because
    // convertHueToDMXValues appends them itself.
    switch (l) {
    case Layout::rgba:
        return {.amber = true};
    case Layout::rgbw:
        return {.white = true};
    case Layout::rgbaw:
        return {.white = true, .amber = true};
    case Layout::rgbawu:
        return {.white = true, .amber = true};
    case Layout::rgbl:
        return {.lime = true};
    case Layout::rgbal:
        return {.amber = true, .lime = true};
    case Layout::rgbalc:
        return {.amber = true, .lime = true, .cyan = true};
    case Layout::rgbww:
        return {.white = true};
    default:
        return {};
    }
}

int roundHalfAway(double v) {
    // Converting NaN or infinity to int is undefined behaviour, so both become 0 first.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::round(v));
}

int toDmx(double v) {
    return std::clamp(roundHalfAway(v), 0, 255);
}

double unit(double v) {
    // std::clamp would let NaN through. Infinity also ends as 0, not as 1.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Share of the warm emitter by hue: warm colours lean on it, cool ones on the cold white.
double warmShare(double hue) {
    // Both ends count as warm: hue 60 gives 0.7, 61 gives 0.5 and 120 gives 0.3.
    if (hue <= 60 || hue >= 300) return 0.7;
    if (hue >= 120 && hue <= 240) return 0.3;
    return 0.5; // also a hue that is not a number
}

struct Rgb {
    int r, g, b;
};

// The standard HSL to RGB conversion, each channel scaled to 0..255 and rounded.
Rgb hslToRgb(double hue, double saturation, double lightness) {
    // fmod keeps the sign of its first argument, so -30 stays -30 until the next line turns it
    // into 330; 360 becomes 0.
    double h = std::isfinite(hue) ? std::fmod(hue, 360.0) : 0.0;
    if (h < 0) h += 360.0;
    const double s = unit(saturation);
    const double l = unit(lightness);
    // The spread between the strongest and weakest channel: widest at lightness 0.5, zero at 0 and
    // 1, where the result is black or white.
    const double chroma = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
    // Rises and falls once per 120 degrees. Hue 30 at full saturation and lightness 0.5 gives
    // chroma 1, secondary 0.5 and match 0, hence 255, 128, 0.
    const double secondary = chroma * (1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0));
    const double match = l - chroma / 2.0;
    double r, g, b;
    if (h < 60) {
        r = chroma, g = secondary, b = 0;
    } else if (h < 120) {
        r = secondary, g = chroma, b = 0;
    } else if (h < 180) {
        r = 0, g = chroma, b = secondary;
    } else if (h < 240) {
        r = 0, g = secondary, b = chroma;
    } else if (h < 300) {
        r = secondary, g = 0, b = chroma;
    } else {
        r = chroma, g = 0, b = secondary;
    }
    return {toDmx((r + match) * 255.0), toDmx((g + match) * 255.0), toDmx((b + match) * 255.0)};
}

using Result = std::vector<std::pair<QString, int>>;

// Splits the mixed colour over the extra emitters. The order matters: amber works on what
// white left, lime on what amber left, cyan on what lime left.
Result allocateEmitters(Rgb rgb, double hue, Emitters e) {
    // The split runs in doubles and rounds only when the result is built, so rounding errors do
    // not add up from step to step.
    double r = rgb.r, g = rgb.g, b = rgb.b;
    double w = 0, a = 0, lime = 0, cyan = 0;
    if (e.white) {
        // White takes three quarters of the grey part. For 255, 255, 255 that is 191.25, leaving
        // 63.75 in each colour: 191 and 64 after rounding.
        w = 0.75 * std::min({r, g, b});
        r -= w, g -= w, b -= w;
    }
    if (e.amber) {
        // Only half of the amber value comes off red and green. With both at 255, amber is 204 and
        // each keeps 153.
        a = 0.8 * std::min(r, g);
        r -= a / 2, g -= a / 2;
    }
    if (e.lime) {
        // A triangular weight: 1 at hue 90, falling to 0 at 30 and 150. A NaN hue passes through
        // the clamp, which is why f is tested before use.
        const double f = std::clamp(1.0 - std::fabs(hue - 90.0) / 60.0, 0.0, 1.0);
        lime = std::isfinite(f) ? f * g * 0.5 : 0.0;
        g -= lime / 2;
    }
    if (e.cyan) {
        // The same triangle centred on hue 180, reaching 0 at 120 and 240. With green and blue
        // both at 255 there, cyan is 153 and each drops to 178.5.
        const double f = std::clamp(1.0 - std::fabs(hue - 180.0) / 60.0, 0.0, 1.0);
        cyan = std::isfinite(f) ? std::min(b, g) * f * 0.6 : 0.0;
        b -= cyan / 2, g -= cyan / 2;
    }
    // The output order differs from the order of the split: amber comes before white, although
    // white was taken first.
    Result out{{QStringLiteral("red"), toDmx(r)},
               {QStringLiteral("green"), toDmx(g)},
               {QStringLiteral("blue"), toDmx(b)}};
    if (e.amber) out.emplace_back(QStringLiteral("amber"), toDmx(a));
    if (e.white) out.emplace_back(QStringLiteral("white"), toDmx(w));
    if (e.lime) out.emplace_back(QStringLiteral("lime"), toDmx(lime));
    if (e.cyan) out.emplace_back(QStringLiteral("cyan"), toDmx(cyan));
    return out;
}

// Display colours of the channel words: KLColors blueMaterial, red, creatorGreen, orange and
// lightGrey (the values, so the conversion stays free of the widget layer).
const QColor kBlueMaterial = QColor::fromRgba(0xFF3AA8E4);
const QColor kRed = QColor::fromRgba(0xFFF92A1F);
const QColor kCreatorGreen = QColor::fromRgba(0xFF2A9D8F);
const QColor kOrange = QColor::fromRgba(0xFFF95D1F);
const QColor kLightGrey = QColor::fromRgba(0xFFCBD3DA);

} // namespace

void setUseStandardRgbColor(bool on) {
    g_useStandardRgb.store(on);
}
bool useStandardRgbColor() {
    return g_useStandardRgb.load();
}

std::vector<std::pair<QString, int>> convertHueToDMXValues(const QString& layoutText, double hue,
                                                           double saturation, double lightness) {
    return convertHueToDMXValues(layoutText, hue, saturation, lightness, useStandardRgbColor());
}

std::vector<std::pair<QString, int>> convertHueToDMXValues(const QString& layoutText, double hue,
                                                           double saturation, double lightness,
                                                           bool standardRgb) {
    // With the switch on the text is not examined, so even an unknown layout yields red, green and
    // blue.
    const Layout layout = standardRgb ? Layout::rgb : layoutFromText(layoutText);
    const Layout base = baseOf(layout);
    if (base == Layout::none) return {};

    const double k = warmShare(hue);
    Result out;
    switch (base) {
    case Layout::cmy: {
        const Rgb c = hslToRgb(hue, saturation, lightness);
        // The subtractive inverse: pure red 255, 0, 0 becomes cyan 0, magenta 255, yellow 255.
        out = {{QStringLiteral("cyan"), 255 - c.r},
               {QStringLiteral("magenta"), 255 - c.g},
               {QStringLiteral("yellow"), 255 - c.b}};
        break;
    }
    case Layout::w:
        out = {{QStringLiteral("white"), toDmx(unit(lightness) * 255.0)}};
        break;
    case Layout::ww: {
        const int v = toDmx(unit(lightness) * 255.0);
        // Each share is rounded by itself, so the two need not add up to v: 255 at hue 90 gives
        // 128 and 128.
        out = {{QStringLiteral("white"), toDmx((1.0 - k) * v)},
               {QStringLiteral("warm white"), toDmx(v * k)}};
        break;
    }
    default:
        // Passes layout, not base, so that the emitters baseOf folds away still get their
        // channels.
        out = allocateEmitters(hslToRgb(hue, saturation, lightness), hue, emittersOf(layout));
        break;
    }

    if (layout == Layout::rgbawu) {
        // Hue, saturation and lightness do not drive uv; the entry only keeps the channel in its
        // place.
        out.emplace_back(QStringLiteral("uv"), 0);
    } else if (layout == Layout::rgbww) {
        int v = 0;
        for (auto& [name, value] : out) {
            if (name == QLatin1String("white")) {
                // The full white must be saved before its entry is overwritten, since the warm
                // share is taken from it too. White 191 at hue 0 becomes 57 cold and 134 warm.
                v = value;
                value = toDmx((1.0 - k) * v);
                break;
            }
        }
        out.emplace_back(QStringLiteral("warm white"), toDmx(v * k));
    }
    return out;
}

QColor matchColor(const QString& channelName) {
    // Matching is by substring in lower case, so "Warm White" counts as white, while lime, cyan
    // and uv fall through to grey.
    const QString name = channelName.toLower();
    if (name.contains(QLatin1String("blue"))) return kBlueMaterial;
    if (name.contains(QLatin1String("red"))) return kRed;
    if (name.contains(QLatin1String("green"))) return kCreatorGreen;
    if (name.contains(QLatin1String("white"))) return QColor(Qt::white);
    if (name.contains(QLatin1String("amber"))) return kOrange;
    return kLightGrey;
}

} // namespace kl
