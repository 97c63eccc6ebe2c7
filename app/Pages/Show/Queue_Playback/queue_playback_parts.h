#pragma once
// What the parts of the queue playback page's state share, in the files of that state only:
// the clock in milliseconds, the MIDI wake lock's tag, and who a colour wheel writes as.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/queue_playback_data.h"

#include <QString>
#include <chrono>
#include <cstdint>

namespace kl::queue_playback_parts {

inline std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
        .count();
}

inline const QString kMidiWakeTag = QStringLiteral("queue-playback-midi");

// A cue is what fires: not a control tile and not a show button.
inline bool isCueKind(const QueuePlaybackPanelItem& c) {
    return !c.isControl() && c.type != QLatin1String("Show");
}

} // namespace kl::queue_playback_parts
