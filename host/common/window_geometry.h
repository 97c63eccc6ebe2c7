#pragma once
// The main window's physical rectangle: logical origin and size scaled by dpi / 96, each
// product truncated toward zero.

struct KLWindowRect {
    int x, y, width, height;
};

inline KLWindowRect KLScaleWindowRect(int x, int y, int width, int height, unsigned int dpi) {
    const double scale = dpi / 96.0;
    return {static_cast<int>(x * scale), static_cast<int>(y * scale),
            static_cast<int>(width * scale), static_cast<int>(height * scale)};
}
