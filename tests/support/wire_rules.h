#pragma once
// The rules a rig's output keeps, as plain functions of a wire recording (wire_recording.h):
// the pacing of frames per universe, every frame between the two looks it moves between (and
// on the line between them, never half of one step and half of the next), fades that never
// turn back, no all-zero frame between two looks, one source per universe. Each rule answers
// what it found, so a failing test prints the frames that broke it.
//
//   const auto gaps = kltest::frameGaps(node.framesFor(0), 25ms);
//   EXPECT_LE(gaps.p99, 1.5);
//   EXPECT_THAT(kltest::outsideLooks(frames, from, to), IsEmpty());
#include "support/wire_recording.h"

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace kltest {

// A look: the values a universe should show, slot by slot (slot 1 first). Slots past its
// length read 0.
using Look = std::vector<int>;

// The frames of one universe, in the order received.
WireRecording onUniverse(const WireRecording& all, int universe);

// Gaps between consecutive frames of one universe, as ratios of the flush interval.
struct GapFigures {
    int frames = 0;
    double median = 0, p99 = 0, worst = 0; // 0 with fewer than two frames
};
GapFigures frameGaps(const WireRecording& oneUniverse, std::chrono::nanoseconds flush);
std::map<int, GapFigures> frameGapsPerUniverse(const WireRecording& all,
                                               std::chrono::nanoseconds flush);
std::string describe(const GapFigures& g);

// Frames with a slot (among the first `width` slots) outside [min(from, to), max(from, to)].
std::vector<std::string> outsideLooks(const WireRecording& oneUniverse, const Look& from,
                                      const Look& to, int width);

// Frames that no single point of the straight line from `from` to `to` gives (within
// `tolerance` per slot): a frame whose slots stand at different points of the move mixes two
// steps.
std::vector<std::string> offTheLine(const WireRecording& oneUniverse, const Look& from,
                                    const Look& to, int width, int tolerance = 1);

// Slots (among the first `width` slots) that move away from `to` after having moved towards it.
std::vector<std::string> turnsBack(const WireRecording& oneUniverse, const Look& from,
                                   const Look& to, int width);

// All-zero frames (in their first `width` slots) that have a frame with light both before and after
// them on the same universe: a blink between two looks.
std::vector<std::string> blackBetweenLooks(const WireRecording& oneUniverse, int width = 512);

// Streams per universe. A stream is one sender (address and port) numbering its frames in
// one run (sequence n, then n + 1, 255 followed by 1); a sender that does not number its
// frames (0) is one stream. Two streams whose frames interleave write over each other.
struct UniverseSources {
    int universe = 0;
    int streams = 0;     // all the streams seen
    int overlapping = 0; // the largest number of streams live at one time
};
std::vector<UniverseSources> sourcesPerUniverse(const WireRecording& all);
// Universes written by more than one live stream at a time.
std::vector<std::string> twoWriters(const WireRecording& all);

} // namespace kltest
