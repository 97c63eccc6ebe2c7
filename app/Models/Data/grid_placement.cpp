/*
 * Reads a grid placement from JSON, accepting all four numbers or nothing, and writes it back as
 * JSON or short text.
 */
#include "Models/Data/grid_placement.h"

#include <cmath>

namespace kl {

std::optional<GridPlacement> GridPlacement::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    // Gives none for a missing key, a non-number, a non-finite number or a value out of range.
    auto read = [&](const char* key, int lo, int hi) -> std::optional<int> {
        auto it = value.find(key);
        if (it == value.end() || !it->is_number()) return std::nullopt;
        const double d = it->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        const double r = std::round(d);
        // Checked after rounding and before the cast, so a huge double never reaches the int
        // conversion. For "w", 32.4 becomes 32 and passes, while 32.5 becomes 33 and is refused.
        if (r < lo || r > hi) return std::nullopt;
        return static_cast<int>(r);
    };
    const auto x = read("x", 0, 1024);
    const auto y = read("y", 0, 1024);
    const auto w = read("w", 1, 32);
    const auto h = read("h", 1, 32);
    if (!x || !y || !w || !h) return std::nullopt;
    return GridPlacement{*x, *y, *w, *h};
}

Json GridPlacement::toJson() const {
    Json j = Json::object();
    j["x"] = x;
    j["y"] = y;
    j["w"] = w;
    j["h"] = h;
    return j;
}

QString GridPlacement::toString() const {
    return QStringLiteral("GridPlacement(%1,%2 %3x%4)").arg(x).arg(y).arg(w).arg(h);
}

} // namespace kl
