#pragma once
// A baked show: the starting DMX snapshot of every universe the show writes and a list of
// timed frames, each holding only the channel changes that happen at its start. The show
// player replays it by writing whole universes; the buffer cache stores it in the ".spb"
// format (show_playback_buffer_codec.h).
//
//   kl::ShowPlaybackBuffer buf = kl::bakeShow(show, {.trackingEnabled = true});
//   kl::ShowPlaybackBuffer back = kl::reverseShowBuffer(buf); // bounce play
//
// Both functions are pure and synchronous: they read the hydrated show as it stands (it must
// not change meanwhile) and touch no store, file or device; the only side effect is one warning
// per fixture without a universe. Any thread.
//
// Timing: the initial snapshot holds from 0 to leadInMs; frame i starts at leadInMs plus the
// durations of frames 0..i-1, applies its diffs in list order (a later diff of the same channel
// wins) and holds for its durationMs. A baked buffer has leadInMs + sum(durationMs) == totalMs.

#include "Models/Data/show.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

namespace kl {

// Six bytes, not three ints: an hour's show holds some fourteen million diffs, and a load of its
// cache file builds them all, so their size is most of what the load costs. The fields hold
// what the ".spb" file holds (16 bits of universe and channel); a value is kept as the player
// writes it, clamped to 0..255.
// Trivial, so that a bake's frames copy their diffs as bytes: `ShowDiff{}` is all zero, a bare
// `ShowDiff d;` holds nothing until set.
struct ShowDiff {
    std::uint16_t universe; // 15-bit Art-Net universe
    std::uint16_t channel;  // 1..512
    std::uint8_t value;     // 0..255

    ShowDiff() = default;
    ShowDiff(int universe, int channel, int value)
        : universe(std::uint16_t(universe)), channel(std::uint16_t(channel)),
          value(std::uint8_t(std::clamp(value, 0, 255))) {}

    bool operator==(const ShowDiff&) const = default;
    std::size_t hashCode() const;
    // "ShowDiff(u1 ch3 = 255)"
    QString toString() const;
};
static_assert(sizeof(ShowDiff) == 6 && std::is_trivial_v<ShowDiff>);

struct ShowFrame {
    int durationMs = 0;
    std::vector<ShowDiff> diffs;

    bool operator==(const ShowFrame&) const = default;
    // "ShowFrame(delay 25ms, 3 diffs)"
    QString toString() const;
};

struct ShowPlaybackBuffer {
    static constexpr int kChannels = 512;

    int totalMs = 0;
    int tickMs = 25;
    std::vector<int> universes;        // each once, in order of first use
    std::map<int, QByteArray> initial; // universe -> 512 bytes (index 0 = channel 1)
    int leadInMs = 0;
    std::vector<ShowFrame> frames;

    bool operator==(const ShowPlaybackBuffer&) const = default;
};

// What besides the show decides the bake's result. Both belong in the cache fingerprint.
struct BakeSettings {
    // true: channels keep their last level until something else writes them; false: a row's
    // channels fall back to 0 as soon as the row no longer drives them.
    bool trackingEnabled = true;
    // The settings page's standard-RGB switch: every colour is converted with the rgb layout.
    bool standardRgb = false;
};

// Bakes a hydrated show (rows with their fixtures or groups, frames with their effects). With
// tracking on, a row whose last frame is a fade ends on the fade's end look, written where
// the fade ends (at the show's end, in a last frame of no length).
ShowPlaybackBuffer bakeShow(const ShowData& show, const BakeSettings& settings);
// The same show played backwards: at every time tau it shows the state that `forward` shows at
// totalMs - tau. `forward` is not changed.
ShowPlaybackBuffer reverseShowBuffer(const ShowPlaybackBuffer& forward);

// 32 bytes (SHA-256) over everything the bake reads of the show and the settings: the value
// the buffer cache keeps in a file's header to know whether the file is still valid. A show
// whose bake writes a fade's end look (see bakeShow) carries a mark of its own, so that a
// buffer baked before fades ended on their targets is not taken for it.
QByteArray showBakeFingerprint(const ShowData& show, const BakeSettings& settings);

} // namespace kl
