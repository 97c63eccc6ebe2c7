#include "Models/Data/channel_range.h"

#include <algorithm>

namespace kl {

std::vector<ChannelRange> ChannelRange::mergeRanges(const std::vector<ChannelRange>& ranges) {
    if (ranges.size() <= 1) return ranges;
    std::vector<ChannelRange> sorted = ranges;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const ChannelRange& a, const ChannelRange& b) { return a.start < b.start; });
    std::vector<ChannelRange> out;
    ChannelRange current = sorted.front();
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const ChannelRange& r = sorted[i];
        if (r.start > current.start + current.length + 10) {
            out.push_back(current);
            current = r;
        } else {
            const int last = std::max(current.last(), r.last());
            current = ChannelRange{current.start, last - current.start + 1};
        }
    }
    out.push_back(current);
    return out;
}

} // namespace kl
