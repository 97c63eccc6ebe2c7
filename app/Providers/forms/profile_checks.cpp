/*
 * Checks the value segments of profile channels and supplies default names on the way to a save.
 * Both checks walk the segments in order and mark the values of each passing one in a table of 256
 * flags, against which later segments are tested. The error record written for a channel is read
 * back by channelErrorMessage.
 */
#include "Providers/forms/profile_checks.h"

#include <array>

namespace kl {

namespace {

// DMX values taken by the segments accepted so far.
class ValueFlags {
public:
    bool overlaps(int start, int end) const {
        for (int v = clamp(start); v <= clamp(end); ++v)
            if (_taken[std::size_t(v)]) return true;
        return false;
    }
    void take(int start, int end) {
        for (int v = clamp(start); v <= clamp(end); ++v)
            _taken[std::size_t(v)] = true;
    }

private:
    // Keeps indexes inside the table. Values outside 0 to 255 count as the nearest end, so 250 to
    // 300 occupies 250 to 255.
    static int clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
    std::array<bool, 256> _taken{};
};

} // namespace

std::vector<SegmentFailure> checkChannelSegments(const FixtureProfileChannel& channel) {
    std::vector<SegmentFailure> failures;
    if (!channel.segments) return failures;
    ValueFlags flags;
    int index = 0;
    for (const auto& s : *channel.segments) {
        // An inverted range has no values to test for overlap; test its two ends.
        const bool overlap = s.end < s.start
                                 ? flags.overlaps(s.start, s.start) || flags.overlaps(s.end, s.end)
                                 : flags.overlaps(s.start, s.end);
        // A failing segment takes no values, so later ones are compared with passing segments
        // only. With 0-100, 50-150 and 120-200, the second fails against the first, and the third
        // passes because 120 to 150 was never marked.
        if (overlap)
            failures.push_back({index, s, profile_texts::overlap});
        else if (s.end < s.start)
            failures.push_back({index, s, profile_texts::endBeforeStartOnCard});
        else
            flags.take(s.start, s.end);
        ++index;
    }
    return failures;
}

Json channelErrorRecord(const QString& message, const FixtureProfileChannelSegment& segment) {
    return Json{{"message", message.toStdString()}, {"badSegment", segment.toDatabaseMap()}};
}

// Accepts a record of another shape: if it is not an object, or has no text under "message", the
// result is empty, the same as for no error.
QString channelErrorMessage(const FixtureProfileChannel& channel) {
    if (!channel.segmentError || !channel.segmentError->is_object()) return {};
    const auto it = channel.segmentError->find("message");
    if (it == channel.segmentError->end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

ProfileCheckResult checkProfileForSave(FixtureProfile& profile) {
    ProfileCheckResult result;
    for (std::size_t i = 0; i < profile.channels.size(); ++i) {
        auto& channel = profile.channels[i];
        // Runs before the segment test, so channels without segments get a name too. Without a
        // channel number the 1-based position is used: index 2 becomes "Channel 3".
        if (channel.name.isEmpty())
            channel.name =
                QStringLiteral("Channel %1").arg(channel.channelNumber.value_or(int(i) + 1));
        if (!channel.hasSegments()) continue;
        ValueFlags flags;
        std::vector<SegmentFailure> failures;
        int k = 0;
        for (auto& s : *channel.segments) {
            ++k;
            // An inverted range has to be caught first, because overlaps would loop over no values
            // for it and report no overlap.
            if (s.end < s.start) {
                failures.push_back({k - 1, s, profile_texts::endBeforeStartOnSave});
            } else if (flags.overlaps(s.start, s.end)) {
                failures.push_back({k - 1, s, profile_texts::overlap});
            } else {
                // k counts from 1 for names, while the failures above store k - 1. Failing
                // segments count too: if the first fails, an unnamed second is still "Segment 2".
                if (s.name.isEmpty()) s.name = QStringLiteral("Segment %1").arg(k);
                flags.take(s.start, s.end);
            }
        }
        if (!failures.empty()) {
            result.channelIndex = int(i);
            result.failures = std::move(failures);
            // Names given so far stay in the profile although the check failed; channels behind
            // this one have not been visited.
            return result;
        }
    }
    return result;
}

} // namespace kl
