#pragma once
// A node's show-playback status, as the node that plays recordings sends it in the data of
// an ArtCommand: text up to the first NUL holding a JSON list whose first element is an
// object (an empty list stands for an object without keys). The fields mirror the metadata
// of a node recording.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace kl {

struct ShowPlayerStatus {
    QString filename = QStringLiteral("unknown.opf");
    qint64 currentTime = 0;
    qint64 recordingLength = 1;
    qint64 currentScene = 1;
    qint64 frameCount = 1;
    bool playing = false;
    bool repeat = false;
    bool playOnStart = false;
    QString creatorId;
    qint64 id = 0;

    bool operator==(const ShowPlayerStatus&) const = default;

    // The status in the ArtCommand data bytes; none with the reason in error when the text is
    // not JSON, not a list, or a key holds a value of another type.
    static std::optional<ShowPlayerStatus> parse(QByteArrayView data, QString* error = nullptr);
};

} // namespace kl
