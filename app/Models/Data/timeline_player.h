#pragma once
// TimelinePlayerData: the state the live timeline player publishes to the timeline page. The
// player replaces the record as a whole on every change (updateAndClone).

#include "Models/Data/show.h"

#include <map>
#include <memory>
#include <optional>

namespace kl {

// An override active on the running show (defined by the show queues).
class ShowOverrideEffect;
using ShowOverrides = std::map<int, std::shared_ptr<const ShowOverrideEffect>>;

struct TimelinePlayerDataChanges {
    ShowPtr show;
    std::optional<std::map<int, int>> currentFrames;
    std::optional<bool> isPlaying;
    std::optional<bool> isRepeating;
    std::optional<bool> isRepeatingSingle;
    std::optional<int> repeat;
    std::optional<bool> insideQueue;
    std::optional<int> currentTime;
    std::optional<double> playbackRate;
    std::optional<ShowOverrides> overrides;
    std::optional<bool> buffered;
};

class TimelinePlayerData {
public:
    ShowPtr show = ShowData::emptyShow();
    bool isPlaying = false;
    bool isRepeating = true;
    bool isRepeatingSingle = false;
    int repeat = 1; // 0 off; 1 and 2 on (2 with an icon of its own)
    bool insideQueue = false;
    std::map<int, int> currentFrames; // row id -> index of the row's current frame
    int currentTime = 0;              // ms
    double playbackRate = 1.0;
    std::optional<ShowOverrides> overrides; // by override item id
    bool buffered = false;

    // Given fields replace, the rest are kept; overrides cannot be cleared this way.
    TimelinePlayerData updateAndClone(const TimelinePlayerDataChanges& c) const {
        TimelinePlayerData d = *this;
        if (c.show) d.show = c.show;
        if (c.currentFrames) d.currentFrames = *c.currentFrames;
        if (c.isPlaying) d.isPlaying = *c.isPlaying;
        if (c.isRepeating) d.isRepeating = *c.isRepeating;
        if (c.isRepeatingSingle) d.isRepeatingSingle = *c.isRepeatingSingle;
        if (c.repeat) d.repeat = *c.repeat;
        if (c.insideQueue) d.insideQueue = *c.insideQueue;
        if (c.currentTime) d.currentTime = *c.currentTime;
        if (c.playbackRate) d.playbackRate = *c.playbackRate;
        if (c.overrides) d.overrides = c.overrides;
        if (c.buffered) d.buffered = *c.buffered;
        return d;
    }
};

} // namespace kl
