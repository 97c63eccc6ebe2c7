/*
 * Walks recordings in the order received and turns each breach of a rule into a line of text, so
 * an empty result means the rule held. The rules that take looks or search for black frames do not
 * filter by universe: the caller passes one universe's frames, for instance from onUniverse. The
 * gap and source figures come as numbers instead, and the per-universe forms group a mixed
 * recording themselves. twoWriters is a thin layer over sourcesPerUniverse. Nothing is kept
 * between calls.
 */
#include "support/wire_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

namespace kltest {

namespace {

// At most this many findings are spelled out; the count says how many there were.
constexpr std::size_t kShown = 8;

void note(std::vector<std::string>& out, std::string text) {
    out.push_back(std::move(text));
}

// Follows the convention of WireFrame::slot, so a look shorter than the width compares as 0 in its
// remaining slots.
int lookAt(const Look& l, int channel) {
    return channel >= 1 && channel <= int(l.size()) ? l[size_t(channel - 1)] : 0;
}

std::string slotsOf(const WireFrame& f, int width) {
    std::string s = "[";
    for (int c = 1; c <= std::min(width, 16); ++c) {
        if (c > 1) s += ",";
        s += std::to_string(f.slot(c));
    }
    return s + (width > 16 ? ",...]" : "]");
}

// The index counts within the recording passed to the rule, not within the whole recording it may
// have been filtered from.
std::string at(std::size_t index, const WireFrame& f, int width) {
    return "frame " + std::to_string(index) + " of universe " + std::to_string(f.universe) + " " +
           slotsOf(f, width);
}

// Findings past kShown are summed up in one last line.
std::vector<std::string> capped(std::vector<std::string> all) {
    // Eleven findings become eight lines and "... and 3 more", so the size of a result is the true
    // count only up to kShown.
    if (all.size() <= kShown) return all;
    const std::size_t more = all.size() - kShown;
    all.resize(kShown);
    all.push_back("... and " + std::to_string(more) + " more");
    return all;
}

} // namespace

WireRecording onUniverse(const WireRecording& all, int universe) {
    WireRecording out;
    for (const auto& f : all)
        if (f.universe == universe) out.push_back(f);
    return out;
}

GapFigures frameGaps(const WireRecording& frames, std::chrono::nanoseconds flush) {
    GapFigures g;
    g.frames = int(frames.size());
    // A flush of zero would divide by zero below; here only the frame count is filled in and the
    // ratios stay 0.
    if (frames.size() < 2 || flush.count() <= 0) return g;
    std::vector<double> gaps;
    gaps.reserve(frames.size() - 1);
    for (std::size_t i = 1; i < frames.size(); ++i)
        gaps.push_back(double(frames[i].atNs - frames[i - 1].atNs) / double(flush.count()));
    std::sort(gaps.begin(), gaps.end());
    // With 100 gaps, p99 is rank ceil(99) = 99, so a single late gap does not show; with 101 gaps
    // it is rank ceil(99.99) = 100, which two late gaps do reach. The gaps must already be sorted.
    auto rank = [&gaps](double q) {
        // Nearest rank: the smallest gap that at least q of all gaps do not exceed.
        const std::size_t r = std::size_t(std::ceil(q * double(gaps.size())));
        // The clamp keeps the 1-based rank inside the list before it becomes an index.
        return gaps[std::clamp<std::size_t>(r, 1, gaps.size()) - 1];
    };
    g.median = rank(0.5);
    g.p99 = rank(0.99);
    g.worst = gaps.back();
    return g;
}

std::map<int, GapFigures> frameGapsPerUniverse(const WireRecording& all,
                                               std::chrono::nanoseconds flush) {
    // Grouping first keeps each universe's own order, so no gap is measured between frames of
    // different universes.
    std::map<int, WireRecording> by;
    for (const auto& f : all)
        by[f.universe].push_back(f);
    std::map<int, GapFigures> out;
    for (const auto& [u, frames] : by)
        out[u] = frameGaps(frames, flush);
    return out;
}

std::string describe(const GapFigures& g) {
    char b[128];
    std::snprintf(b, sizeof b, "%d frames, gap median %.2f, p99 %.2f, worst %.2f flushes", g.frames,
                  g.median, g.p99, g.worst);
    return b;
}

std::vector<std::string> outsideLooks(const WireRecording& frames, const Look& from, const Look& to,
                                      int width) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int c = 1; c <= width; ++c) {
            const int a = lookAt(from, c), b = lookAt(to, c), v = frames[i].slot(c);
            // The looks are ordered first because a slot may fall as well as rise: 200 to 0 allows
            // 0..200, and a slot equal in both looks allows just that value.
            if (v < std::min(a, b) || v > std::max(a, b)) {
                note(out, at(i, frames[i], width) + ": slot " + std::to_string(c) + " = " +
                              std::to_string(v) + " outside " + std::to_string(a) + ".." +
                              std::to_string(b));
                // One finding per frame is enough; it names the first slot that is out.
                break;
            }
        }
    return capped(std::move(out));
}

std::vector<std::string> offTheLine(const WireRecording& frames, const Look& from, const Look& to,
                                    int width, int tolerance) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Every moving slot says where along the move the frame stands, within its tolerance;
        // the frame is whole when one point of the move fits them all.
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        bool still = true;
        for (int c = 1; c <= width; ++c) {
            const int a = lookAt(from, c), b = lookAt(to, c), v = frames[i].slot(c);
            // A slot that does not move says nothing about the position and would divide by zero
            // below, so it is only held to its value within the tolerance.
            if (a == b) {
                if (std::abs(v - a) > tolerance) still = false;
                continue;
            }
            // The range of positions that could give v. For 200 to 0 with v = 150 and tolerance 1
            // it is 0.245..0.255; for 0 to 120 with v = 60 it is about 0.492..0.508. The two do
            // not meet, so a frame with both is reported.
            double t0 = double(v - tolerance - a) / double(b - a);
            double t1 = double(v + tolerance - a) / double(b - a);
            // A falling slot has a negative divisor, which turns the two ends around.
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        }
        if (lo > hi || !still)
            note(out, at(i, frames[i], width) + ": not one point between the looks");
    }
    return capped(std::move(out));
}

std::vector<std::string> turnsBack(const WireRecording& frames, const Look& from, const Look& to,
                                   int width) {
    std::vector<std::string> out;
    for (int c = 1; c <= width; ++c) {
        const int a = lookAt(from, c), b = lookAt(to, c);
        // The sign lets one test serve both directions: on the way from 200 to 0, a step from 150
        // to 160 gives 10 * -1, below zero. Holding a value gives 0 and passes.
        const int dir = b > a ? 1 : b < a ? -1 : 0;
        // Starting from the first look means that even the first frame may not lie behind it.
        int last = a;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const int v = frames[i].slot(c);
            // With dir 0 the product is always 0, so a slot that should stay still needs its own
            // comparison, which has no tolerance.
            if ((dir == 0 && v != a) || (v - last) * dir < 0) {
                note(out, at(i, frames[i], width) + ": slot " + std::to_string(c) + " went " +
                              std::to_string(last) + " -> " + std::to_string(v) + " on its way " +
                              std::to_string(a) + " -> " + std::to_string(b));
                // Only the first turn of each slot is reported.
                break;
            }
            last = v;
        }
    }
    return capped(std::move(out));
}

std::vector<std::string> blackBetweenLooks(const WireRecording& frames, int width) {
    auto lit = [width](const WireFrame& f) {
        for (int c = 1; c <= width; ++c)
            if (f.slot(c) != 0) return true;
        return false;
    };
    // The size is no valid index, so it stands for "no lit frame yet".
    std::size_t lastLit = frames.size();
    std::vector<std::size_t> darkSinceLit;
    std::vector<std::string> out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (!lit(frames[i])) {
            // Dark frames wait here until another lit frame proves they lie between two looks.
            // Those before the first lit frame are never stored, and those after the last are
            // never reported.
            if (lastLit != frames.size()) darkSinceLit.push_back(i);
            continue;
        }
        for (std::size_t d : darkSinceLit)
            note(out, at(d, frames[d], std::min(width, 8)) + ": all zero between " +
                          at(lastLit, frames[lastLit], std::min(width, 8)) + " and " +
                          at(i, frames[i], std::min(width, 8)));
        darkSinceLit.clear();
        lastLit = i;
    }
    return capped(std::move(out));
}

std::vector<UniverseSources> sourcesPerUniverse(const WireRecording& all) {
    struct Stream {
        std::uint64_t sender;
        int lastSequence;
        std::int64_t first, last;
    };
    std::map<int, std::vector<Stream>> by;
    for (const auto& f : all) {
        // Address and port in one key; widening before the shift keeps the upper 16 bits of the
        // address.
        const std::uint64_t sender = std::uint64_t(f.sender) << 16 | f.port;
        auto& streams = by[f.universe];
        Stream* s = nullptr;
        for (auto& candidate : streams) {
            if (candidate.sender != sender) continue;
            const bool unnumbered = f.sequence == 0 && candidate.lastSequence == 0;
            // 255 is followed by 1 because 0 means unnumbered.
            const int next = candidate.lastSequence == 255 ? 1 : candidate.lastSequence + 1;
            // No break follows a match, so when several streams fit, the one opened last takes the
            // frame.
            if (unnumbered ||
                (f.sequence != 0 && candidate.lastSequence != 0 && f.sequence == next))
                s = &candidate;
        }
        // A lost frame also lands here: 4 followed by 40 opens a second stream, though one that
        // starts after the first has ended.
        if (!s) {
            streams.push_back(Stream{sender, f.sequence, f.atNs, f.atNs});
            continue;
        }
        s->lastSequence = f.sequence;
        s->last = f.atNs;
    }
    std::vector<UniverseSources> out;
    for (const auto& [u, streams] : by) {
        UniverseSources r{u, int(streams.size()), 0};
        for (const auto& s : streams) {
            int live = 0;
            // The number of live streams can only rise where one starts, so checking each start
            // finds the maximum. A stream counts itself, and both ends are inclusive: one starting
            // at the very time another ends overlaps it.
            for (const auto& o : streams)
                if (o.first <= s.first && s.first <= o.last) ++live;
            r.overlapping = std::max(r.overlapping, live);
        }
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> twoWriters(const WireRecording& all) {
    std::vector<std::string> out;
    // Several streams in turn are allowed, since a lost frame splits a run; only streams live
    // together are reported.
    for (const auto& s : sourcesPerUniverse(all))
        if (s.overlapping > 1)
            note(out, "universe " + std::to_string(s.universe) + ": " +
                          std::to_string(s.overlapping) + " streams at once (" +
                          std::to_string(s.streams) + " in all)");
    return out;
}

} // namespace kltest
