/*
 * Converts playback file information to its stored record and back, trading the model's plain
 * values for optionals. An empty creator or a creation date below 1 is stored as none, and none
 * comes back as an empty string or 0.
 */
#include "Models/Data/flat/playback_file_snapshot.h"
#include "Models/Data/show_playback_file_info.h"

namespace kl {

PlaybackFileSnapshot ShowPlaybackFileInfoToSnapshot::toSnapshot(const ShowPlaybackFileInfo& i) {
    // The initialisers must stay in the record's declaration order, or the code does not compile.
    return PlaybackFileSnapshot{
        .localId = i.id,
        .serverId = std::nullopt,
        .name = i.title,
        .frameCount = i.frameCount,
        .filename = i.filename,
        .recordingLength = i.recordingLength,
        .firebaseId = i.firebaseId,
        .notes = i.notes,
        .createdById = i.creatorId.isEmpty() ? std::nullopt : std::optional<QString>(i.creatorId),
        .createdOn = i.creationDate >= 1
                         ? std::optional<DateTime>(
                               DateTime::fromMillisecondsSinceEpoch(i.creationDate, true))
                         : std::nullopt,
        .updatedOn = i.updatedOn,
    };
}

ShowPlaybackFileInfo PlaybackFileSnapshotToEntity::toEntity(const PlaybackFileSnapshot& s) {
    ShowPlaybackFileInfo i(s.filename);
    // The server id wins when present: localId 3 with serverId 50 gives id 50, without it id 3.
    i.id = s.serverId.value_or(s.localId);
    i.localId = s.localId;
    i.firebaseId = s.firebaseId;
    i.title = s.name;
    i.notes = s.notes.value_or(QString());
    i.recordingLength = s.recordingLength;
    i.frameCount = s.frameCount;
    i.creatorId = s.createdById.value_or(QString());
    i.creationDate = s.createdOn ? s.createdOn->millisecondsSinceEpoch() : 0;
    // A row without an update time takes the current time, so converting it twice can give
    // different values.
    i.updatedOn = s.updatedOn.value_or(DateTime::nowUtc());
    return i;
}

} // namespace kl
