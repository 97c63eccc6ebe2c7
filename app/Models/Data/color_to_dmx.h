#pragma once
// Turns a colour picked as hue, saturation and lightness into one DMX value per colour
// channel of a fixture's colour layout, and gives the display colour of a channel name.
//
//   auto values = kl::convertHueToDMXValues("rgbw", 0, 0, 1);
//   // {"red", 64}, {"green", 64}, {"blue", 64}, {"white", 191}
//
// The result is ordered (callers write the values in this order); channel names are the
// lower-case names that fixture profile channels carry: "red", "green", "blue", "amber",
// "white", "lime", "cyan", "magenta", "yellow", "uv", "warm white".

#include <QColor>
#include <QString>
#include <utility>
#include <vector>

namespace kl {

// Layout text ("rgb", "rgbw", "cmy", ... as stored in fixture profiles), hue in degrees
// (0..360), saturation and lightness in 0..1. Empty or unknown layout text gives an empty
// result. Never fails.
std::vector<std::pair<QString, int>> convertHueToDMXValues(const QString& layout, double hue,
                                                           double saturation, double lightness);
// The same with the standard-RGB switch given instead of read, for computations that must
// depend on their arguments alone (the show bake).
std::vector<std::pair<QString, int>> convertHueToDMXValues(const QString& layout, double hue,
                                                           double saturation, double lightness,
                                                           bool standardRgb);

// Display colour of a channel from the colour word in its name (blue, red, green, white,
// amber, in that order of precedence); light grey for anything else.
QColor matchColor(const QString& channelName);

// Process-wide "standard RGB" switch: while on, every conversion uses the layout rgb
// whatever layout it is given. Kept by the settings from the preference
// "use-standard-rgb-color"; off at start. Safe to call from any thread.
void setUseStandardRgbColor(bool on);
bool useStandardRgbColor();

} // namespace kl
