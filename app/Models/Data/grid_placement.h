#pragma once
// Where a tile sits on the free grid of a panel (flow layout): top-left cell and size in cells.

#include "Models/Data/common/json_util.h"

#include <QString>
#include <optional>

namespace kl {

class GridPlacement {
public:
    int x = 0; // 0..1024
    int y = 0; // 0..1024
    int w = 1; // 1..32
    int h = 1; // 1..32

    // A placement from any JSON value, or none: the value must be a map with four finite numbers
    // "x", "y", "w", "h" (rounded, halves away from zero), within the ranges above after rounding.
    static std::optional<GridPlacement> fromJson(const Json& value);
    // {"x", "y", "w", "h"} in this order.
    Json toJson() const;

    struct Changes {
        std::optional<int> x, y, w, h;
    };
    // No range check here.
    GridPlacement copyWith(const Changes& c) const {
        return {c.x.value_or(x), c.y.value_or(y), c.w.value_or(w), c.h.value_or(h)};
    }

    bool operator==(const GridPlacement&) const = default;
    std::size_t hashCode() const { return hashAll(x, y, w, h); }
    // "GridPlacement(2,0 4x1)"
    QString toString() const;
};

} // namespace kl
