#pragma once
// The two checks of a profile's value segments.
//
// checkChannelSegments: the check a channel card runs after every change of its channel. It
// reports every failing segment; the last failure is the one the card shows.
// checkProfileForSave: the check the profile pages run before they store a profile. It works
// on the profile in place (unnamed channels and unnamed passing segments get their default
// names), visits the channels in order and stops after the first channel that fails.
//
// Both test real interval overlap: a segment that encloses an earlier one, without sharing an
// end value with it, fails as an overlap too.

#include "Models/Data/fixture_profile.h"

#include <QString>
#include <optional>
#include <vector>

namespace kl {

namespace profile_texts {
inline const QString overlap = QStringLiteral(
    "Looks like you have some overlapping DMX values. Each segment must have a unique DMX range "
    "within 0-255.");
inline const QString endBeforeStartOnSave =
    QStringLiteral("The end of the segment can't be before the beginning.");
inline const QString endBeforeStartOnCard =
    QStringLiteral("Looks like you you have a segment that starts before it ends.");
} // namespace profile_texts

// One failing segment: its 0-based position in the channel, the segment and the message.
struct SegmentFailure {
    int segmentIndex = 0;
    FixtureProfileChannelSegment segment;
    QString message;
};

// The card's check: overlap first, then end before start.
std::vector<SegmentFailure> checkChannelSegments(const FixtureProfileChannel& channel);

// The error record a channel carries in memory ("message", "badSegment").
Json channelErrorRecord(const QString& message, const FixtureProfileChannelSegment& segment);
// The message of a channel's error record, or empty text.
QString channelErrorMessage(const FixtureProfileChannel& channel);

struct ProfileCheckResult {
    // The first failing channel's index, or none when every channel passed.
    std::optional<int> channelIndex;
    // Every failure of that channel, in segment order.
    std::vector<SegmentFailure> failures;
    bool passed() const { return !channelIndex.has_value(); }
};

// The save-time check: end before start first, then overlap; names defaults in place.
ProfileCheckResult checkProfileForSave(FixtureProfile& profile);

// Where a profile page scrolls its channel list to show the channel at `index`.
inline double channelScrollOffset(int index, double base, double maxExtent) {
    const double target = index * 200.0 + base;
    return target < maxExtent ? target : maxExtent;
}

} // namespace kl
