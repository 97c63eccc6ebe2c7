/*
 * Turns a JSON object into a playback file's record, and makes changed copies of such a record.
 * Reading gives most keys a fallback value, while the cloud id, update time and local id have
 * their own handling. Copying starts from the existing record and leaves it untouched.
 */
#include "Models/Data/show_playback_file_info.h"

namespace kl {

ShowPlaybackFileInfo ShowPlaybackFileInfo::fromMap(const Json& map) {
    json::requireObject(map, "playback_file");
    ShowPlaybackFileInfo i(json::get<QString>(map, "filename", QStringLiteral("no_file_found")));
    i.title = json::get<QString>(map, "name", QStringLiteral("no file found"));
    i.notes = json::get<QString>(map, "notes", QStringLiteral("0-Channel Mode"));
    i.recordingLength = json::get<int>(map, "recording_length", 1);
    i.frameCount = json::get<int>(map, "frame_count", 1);
    i.playing = json::get<bool>(map, "playing", false);
    i.repeat = json::get<bool>(map, "repeat", false);
    i.creationDate = json::get<std::int64_t>(map, "created_on", 0);
    i.creatorId = json::get<QString>(map, "created_by_id", QString());
    i.id = json::get<int>(map, "id", 0);
    // A null firebase_id counts as absent, so uid is tried next; when both are present,
    // firebase_id wins.
    if (json::hasNonNull(map, "firebase_id")) {
        i.firebaseId = json::require<QString>(map, "firebase_id");
    } else if (json::hasNonNull(map, "uid")) {
        const Json& uid = map.at("uid");
        // dump() would keep the JSON quotes around a string, so strings are taken directly; a
        // numeric uid such as 42 becomes the text "42".
        i.firebaseId = uid.is_string() ? QString::fromStdString(uid.get<std::string>())
                                       : QString::fromStdString(uid.dump());
    }
    i.currentTime = json::get<int>(map, "current_time", 0);
    i.currentScene = json::get<int>(map, "current_scene", 0);
    i.playOnStart = json::get<bool>(map, "play_on_start", false);
    // Without a date here, updatedOn keeps what the constructor gave it.
    if (auto updated = json::getDateTime(map, "updated_on")) i.updatedOn = *updated;
    i.localId = json::getOpt<int>(map, "local_id");
    return i;
}

ShowPlaybackFileInfo ShowPlaybackFileInfo::copyWithMap(const Changes& c) const {
    ShowPlaybackFileInfo i = *this;
    if (c.id) i.id = *c.id;
    // The optional is assigned whole, here and for localId: an empty one means "no change", so a
    // copy can replace either id but not clear it.
    if (c.firebaseId) i.firebaseId = c.firebaseId;
    if (c.title) i.title = *c.title;
    if (c.filename) i.filename = *c.filename;
    if (c.notes) i.notes = *c.notes;
    if (c.currentTime) i.currentTime = *c.currentTime;
    if (c.recordingLength) i.recordingLength = *c.recordingLength;
    if (c.currentScene) i.currentScene = *c.currentScene;
    if (c.frameCount) i.frameCount = *c.frameCount;
    if (c.playing) i.playing = *c.playing;
    if (c.repeat) i.repeat = *c.repeat;
    if (c.playOnStart) i.playOnStart = *c.playOnStart;
    if (c.creationDate) i.creationDate = *c.creationDate;
    if (c.creatorId) i.creatorId = *c.creatorId;
    if (c.localId) i.localId = c.localId;
    if (c.updatedOn) i.updatedOn = *c.updatedOn;
    return i;
}

} // namespace kl
