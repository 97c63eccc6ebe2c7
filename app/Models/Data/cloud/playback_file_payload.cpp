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

PlaybackFilePayload PlaybackFileSnapshotToPayload::toServerPayload(const PlaybackFileSnapshot& s) {
    PlaybackFilePayload p;
    p.id = s.serverId;
    p.name = s.name;
    p.frameCount = s.frameCount;
    p.filename = s.filename;
    p.recordingLength = s.recordingLength;
    p.notes = s.notes;
    p.createdById = s.createdById;
    p.createdOn = s.createdOn;
    return p;
}

} // namespace kl
