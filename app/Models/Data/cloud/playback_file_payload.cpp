#include "Models/Data/cloud/playback_file_payload.h"

namespace kl {

PlaybackFileSnapshot
PlaybackFilePayloadToSnapshot::toLocalSnapshot(const PlaybackFilePayload& p,
                                               std::optional<std::int64_t> localId) {
    PlaybackFileSnapshot s;
    s.localId = localId.value_or(0);
    s.serverId = p.id;
    s.name = p.name;
    s.frameCount = int(p.frameCount);
    s.filename = p.filename;
    s.recordingLength = int(p.recordingLength);
    s.notes = p.notes;
    s.createdById = p.createdById;
    s.createdOn = p.createdOn;
    // The server keeps no change time for recordings: the download is the last change.
    s.updatedOn = DateTime::nowUtc();
    return s;
}

} // namespace kl
