#pragma once
// The measured size and global top-left position of one control, in logical pixels.

namespace kl {

struct PositionData {
    double width = 0;
    double height = 0;
    double x = 0;
    double y = 0;
};

} // namespace kl
