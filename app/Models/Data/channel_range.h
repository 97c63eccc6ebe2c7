#pragma once
// A run of DMX channels of one universe: `start` and `length` (last = start + length - 1).

#include <QString>
#include <cstddef>
#include <vector>

namespace kl {

struct ChannelRange {
    int start = 1;
    int length = 0;

    int last() const { return start + length - 1; }

    bool operator==(const ChannelRange&) const = default;
    std::size_t hashCode() const { return std::size_t(start) * 1000003u + std::size_t(length); }
    // "ChannelRange(1..16)".
    QString toString() const {
        return QStringLiteral("ChannelRange(%1..%2)").arg(start).arg(last());
    }

    // Sorted by start; runs with a gap of at most 10 channels between them become one.
    static std::vector<ChannelRange> mergeRanges(const std::vector<ChannelRange>& ranges);
};

} // namespace kl
