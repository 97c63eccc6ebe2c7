/*
 * Computes the derived colours and serves the lookup tables behind the named constants. The
 * swatches and the help table are built on first use and then returned by reference, and the QML
 * object reads the same tables.
 */
#include "Views/Decorations/kl_colors.h"

#include <cmath>

namespace kl {

QColor KLColors::withOpacity(const QColor& c, double opacity) {
    QColor r = c;
    // Replaces the colour's own alpha instead of scaling it. Opacity 0.5 gives 127.5, rounded to
    // 128; 1.5 is limited to 1.0 and gives 255.
    r.setAlpha(static_cast<int>(std::lround(255.0 * std::clamp(opacity, 0.0, 1.0))));
    return r;
}

const std::map<int, QColor>& KLColors::blueSwatch() {
    static const std::map<int, QColor> swatch = [] {
        std::map<int, QColor> m;
        const int shades[] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
        // Each step takes off a tenth: shade 400 is index 4, so opacity 0.6 and alpha 153.
        for (int i = 0; i < 10; ++i)
            m[shades[i]] = withOpacity(blue, 1.0 - 0.1 * i);
        return m;
    }();
    return swatch;
}

const MaterialSwatch& KLColors::blueMaterial() {
    // The primary is not one of the shades, which derive from `blue`: shade(500) is `blue` at half
    // opacity, while shade(150) has no entry and gives the primary.
    static const MaterialSwatch swatch{argb(0xFF3AA8E4), blueSwatch()};
    return swatch;
}

QColor KLColors::miniconsoleCyanOn() {
    return blueMaterial().shade(100);
}

const std::map<QString, QColor>& KLColors::helpColors() {
    static const std::map<QString, QColor> m{
        {QStringLiteral("main"), darkBlue},
        {QStringLiteral("show-file-list"), darkRed},
        {QStringLiteral("live-recording"), darkRed},
        {QStringLiteral("live-recording-miniconsole"), miniconsoleGrey},
        {QStringLiteral("live-recording-saving"), darkRed},
        {QStringLiteral("home-onboarding"), darkPurple},
        {QStringLiteral("device-list"), orange},
        {QStringLiteral("patch-list"), purple},
    };
    return m;
}

QColor KLColors::helpColor(const QString& topic) {
    const auto& m = helpColors();
    // Topics must match exactly, including case.
    auto it = m.find(topic);
    return it == m.end() ? darkBlue : it->second;
}

QVariantMap KLColorsObject::helpColors() const {
    QVariantMap out;
    for (const auto& [k, v] : KLColors::helpColors())
        out.insert(k, v);
    return out;
}

} // namespace kl
