#pragma once
// The fixed colour palettes of the colour picker.

#include <QColor>
#include <vector>

namespace kl {

struct KLColorSwatch {
    int red = 0;
    int green = 0;
    int blue = 0;

    // The opaque sRGB colour (each component masked to its low 8 bits).
    QColor color() const { return QColor(red & 0xFF, green & 0xFF, blue & 0xFF); }
    bool operator==(const KLColorSwatch&) const = default;
};

struct ColorPalette {
    std::vector<KLColorSwatch> swatches;

    // A new palette on every call: red, orange, yellow, green, cyan, blue, purple, pink.
    static ColorPalette basicPalette() {
        return ColorPalette{{{255, 0, 0},
                             {255, 128, 0},
                             {255, 255, 0},
                             {0, 255, 0},
                             {0, 255, 255},
                             {0, 0, 255},
                             {128, 0, 255},
                             {255, 0, 128}}};
    }
    bool operator==(const ColorPalette&) const = default;
};

} // namespace kl
