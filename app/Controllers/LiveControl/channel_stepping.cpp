/*
 * Finds the lowest and highest selected channels in one pass, then copies the pattern shifted by
 * that span if both ends fit.
 */
#include "Controllers/LiveControl/channel_stepping.h"

#include <algorithm>

namespace kl {

std::optional<std::vector<bool>> steppedChannelSelection(const std::vector<bool>& selection,
                                                         int direction) {
    if (direction != 1 && direction != -1) return std::nullopt;
    // A list of 513 entries gives 512; an empty one gives -1, so the loop does not run.
    const int top = std::min(int(selection.size()) - 1, 512);
    int first = 0;
    int last = 0;
    for (int n = 1; n <= top; ++n) {
        if (!selection[std::size_t(n)]) continue;
        if (first == 0) first = n;
        last = n;
    }
    if (first == 0) return std::nullopt;
    // With 3 and 5 selected the width is 3: +1 gives 6 and 8, while -1 would reach 0 and gives
    // none.
    const int shift = direction * (last - first + 1);
    // The block must land inside the list as well as inside the universe.
    if (first + shift < 1 || last + shift > top) return std::nullopt;
    std::vector<bool> out(selection.size(), false);
    for (int n = first; n <= last; ++n)
        if (selection[std::size_t(n)]) out[std::size_t(n + shift)] = true;
    return out;
}

bool canStepChannels(const std::vector<bool>& selection, int direction) {
    return steppedChannelSelection(selection, direction).has_value();
}

} // namespace kl
