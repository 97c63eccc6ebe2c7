/*
 * Keeps one playback file row as plain values and declares the two conversions between that record
 * and ShowPlaybackFileInfo. toSnapshot flattens the model for storage, and toEntity builds a model
 * back from a stored row. The model is only forward-declared here, which is enough for reference
 * parameters and a declared return type.
 */
#pragma once
// Stored form of a node recording's information (outbox entity "playback_file").

#include "Models/Data/flat/snapshot_support.h"

namespace kl {

class ShowPlaybackFileInfo;

struct PlaybackFileSnapshot {
    std::int64_t localId = 0;
    std::optional<std::int64_t> serverId;
    QString name;
    int frameCount = 0;
    QString filename;
    int recordingLength = 0;
    std::optional<QString> firebaseId;
    std::optional<QString> notes;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;
    std::optional<DateTime> updatedOn;

    // The field names listed here become the JSON keys, so renaming a field also changes the
    // stored payload.
    KL_SNAPSHOT(PlaybackFileSnapshot, localId, serverId, name, frameCount, filename,
                recordingLength, firebaseId, notes, createdById, createdOn, updatedOn)

    struct CopyWithArgs {
        // Fields left out of this struct, such as frameCount and filename, keep their values in
        // every copy.
        Arg<std::int64_t> localId;
        Arg<QString> name;
        Arg<std::optional<QString>> notes;
        Arg<std::optional<QString>> createdById;
        Arg<std::optional<DateTime>> updatedOn;
    };
    PlaybackFileSnapshot copyWith(const CopyWithArgs& a) const {
        auto c = *this;
        a.localId.applyTo(c.localId);
        a.name.applyTo(c.name);
        a.notes.applyTo(c.notes);
        a.createdById.applyTo(c.createdById);
        a.updatedOn.applyTo(c.updatedOn);
        return c;
    }
};

struct ShowPlaybackFileInfoToSnapshot {
    static PlaybackFileSnapshot toSnapshot(const ShowPlaybackFileInfo& info);
};

struct PlaybackFileSnapshotToEntity {
    static ShowPlaybackFileInfo toEntity(const PlaybackFileSnapshot& snapshot);
};

} // namespace kl
