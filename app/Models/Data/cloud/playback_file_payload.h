#pragma once
// PlaybackFilePayload: A node recording's information.
// One row of the cloud table as it travels over the GraphQL API: snake_case keys, server ids
// in every relation. Reader defaults and writer key order follow the field list below.

#include "Models/Data/cloud/payload_support.h"
#include "Models/Data/flat/playback_file_snapshot.h"

namespace kl {

struct PlaybackFilePayload {
    std::optional<std::int64_t> id;
    QString name = QStringLiteral("Untitled Playback File");
    std::int64_t frameCount = 0;
    QString filename;
    std::int64_t recordingLength = 0;
    std::optional<QString> notes;
    std::optional<QString> createdById;
    std::optional<DateTime> createdOn;

    template <class V> static void fields(V& v) {
        v.optInt("id", &PlaybackFilePayload::id);
        v.text("name", &PlaybackFilePayload::name, "Untitled Playback File");
        v.integer("frame_count", &PlaybackFilePayload::frameCount, 0);
        v.text("filename", &PlaybackFilePayload::filename, "");
        v.integer("recording_length", &PlaybackFilePayload::recordingLength, 0);
        v.optText("notes", &PlaybackFilePayload::notes);
        v.optText("created_by_id", &PlaybackFilePayload::createdById);
        v.optDate("created_on", &PlaybackFilePayload::createdOn);
    }
    static PlaybackFilePayload fromJson(const Json& row) {
        return payload::read<PlaybackFilePayload>(row);
    }
    Json toJson() const { return payload::write(*this); }
    QString toString() const {
        return payload::textForm("PlaybackFilePayload", {{"id", payload::show(id)},
                                                         {"name", payload::show(name)},
                                                         {"filename", payload::show(filename)}});
    }
};

// The download direction: the snapshot that the bulk write of downloaded rows stores, every
// relation translated to the local id of a row already stored (MissingDependencyException
// when a required or set optional one has none). `localId`: the row's own, none for a new row.
struct PlaybackFilePayloadToSnapshot {
    static PlaybackFileSnapshot toLocalSnapshot(const PlaybackFilePayload& p,
                                                std::optional<std::int64_t> localId);
};

// The upload direction: the server form of a local row (no relations to translate).
struct PlaybackFileSnapshotToPayload {
    static PlaybackFilePayload toServerPayload(const PlaybackFileSnapshot& s);
};

} // namespace kl
