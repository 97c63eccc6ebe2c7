#pragma once
// What a row of the panel's list layout shows, from the cue and its live level alone: which
// row it is, the fader readout, how far the row fills and whether its text turns dark.

#include <QString>
#include <algorithm>

namespace kl::listrow {

// "tile" (a wheel or a DMX map shown as its grid tile), "show", "fader", "press" (a flash,
// on only while held) or "toggle" (every other cue).
inline QString kindFor(const QString& type) {
    if (type == QLatin1String("ColorWheel") || type == QLatin1String("DmxMap"))
        return QStringLiteral("tile");
    if (type == QLatin1String("Show")) return QStringLiteral("show");
    if (type == QLatin1String("Fader")) return QStringLiteral("fader");
    if (type == QLatin1String("Flash")) return QStringLiteral("press");
    return QStringLiteral("toggle");
}

// Percent is cut, not rounded, so a level just above zero still reads "0%".
inline QString faderReadout(int level, bool percent) {
    const int l = std::clamp(level, 0, 255);
    return percent ? QString::number(l * 100 / 255) + QLatin1Char('%') : QString::number(l);
}

inline bool hasFades(int fadeInMs, int fadeOutMs) {
    return fadeInMs >= 1 || fadeOutMs >= 1;
}

// A faded cue shows its moving level; without fades the row is simply full or empty.
inline double fill(int level, bool fades) {
    if (fades) return std::clamp(level / 255.0, 0.0, 1.0);
    return level > 0 ? 1.0 : 0.0;
}

// Light colours need dark text once at least half the row is filled with them.
inline bool darkForeground(bool colourNeedsDark, double fill) {
    return colourNeedsDark && fill >= 0.5;
}

} // namespace kl::listrow
