#pragma once
// ShowPlaybackFileInfo: one node recording file: names, length, notes, cloud identity and, when
// it comes from a node's report, the node's playback state.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"

#include <QString>
#include <optional>

namespace kl {

class ShowPlaybackFileInfo {
public:
    int id = 0;
    std::optional<QString> firebaseId;
    QString title;
    QString filename;
    QString notes;
    int currentTime = 0;     // ms
    int recordingLength = 0; // ms
    int currentScene = 0;
    int frameCount = 0;
    bool playing = false;
    bool repeat = true;
    bool playOnStart = true;
    std::int64_t creationDate = 0; // ms since the epoch; 0 = unknown
    QString creatorId;
    DateTime updatedOn = DateTime::nowUtc();
    std::optional<int> localId;

    explicit ShowPlaybackFileInfo(QString filename) : filename(std::move(filename)) {}

    // Reads a map (snake_case keys; defaults differ from the constructor's). "updated_on" is an
    // ISO-8601 text. "firebase_id" falls back to the text form of "uid"; with neither the cloud
    // identity is none.
    static ShowPlaybackFileInfo fromMap(const Json& map);

    struct Changes {
        std::optional<int> id;
        std::optional<QString> firebaseId;
        std::optional<QString> title;
        std::optional<QString> filename;
        std::optional<QString> notes;
        std::optional<int> currentTime;
        std::optional<int> recordingLength;
        std::optional<int> currentScene;
        std::optional<int> frameCount;
        std::optional<bool> playing;
        std::optional<bool> repeat;
        std::optional<bool> playOnStart;
        std::optional<std::int64_t> creationDate;
        std::optional<QString> creatorId;
        std::optional<int> localId;
        std::optional<DateTime> updatedOn;
    };
    // Given fields replace, the rest (updatedOn included) are kept.
    ShowPlaybackFileInfo copyWithMap(const Changes& c) const;

    bool operator==(const ShowPlaybackFileInfo&) const = default;
    // "Playback File Info: " + filename
    QString toString() const { return QStringLiteral("Playback File Info: ") + filename; }
};

} // namespace kl
