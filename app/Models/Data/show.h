#pragma once
// ShowData: a show as the editors and players hold it: named timeline rows (each a list of
// frames laid end to end) played on the fixtures of one patch. Also the show list line
// (ShowPreviewData), the conversion of a show into a node recording, and writeDataToFile.

#include "Models/Data/common/date_time.h"
#include "Models/Data/common/json_util.h"
#include "Models/Data/fixture_group.h"
#include "Models/Data/show_playback_file_info.h"
#include "Models/Data/timeline_row.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

struct PlaybackFileSnapshot;
class ShowData;
using ShowPtr = std::shared_ptr<ShowData>;
using PatchPtr = std::shared_ptr<Patch>;

struct ShowPreviewData {
    int id = 0;
    QString name;
    int totalTime = 0; // ms
    DateTime updatedOn;
};

struct ShowDataChanges {
    std::optional<std::vector<RowPtr>> timelineRows; // none: deep copies of the current rows
    std::optional<int> id;
    std::optional<QString> name;
    PatchPtr patch;
    std::optional<bool> bpmMode;
    std::optional<int> defaultUniverse;
    std::optional<int> defaultFrameTime;
    std::optional<int> totalTime;
    std::optional<double> playbackRate;
    std::optional<DateTime> updatedOn;
};

class ShowData {
public:
    int id = 0;
    QString name;
    PatchPtr patch;
    std::vector<RowPtr> timelineRows;
    bool bpmMode = false;
    int defaultUniverse = 0;
    int defaultFrameTime = 1000; // ms
    int totalTime = 0;           // ms
    double playbackRate = 1.0;
    bool insideSequence = false;
    bool autoplay = false;
    DateTime updatedOn = DateTime::nowUtc();
    std::optional<int> localId;

    ShowData(int id, QString name, PatchPtr patch, std::vector<RowPtr> timelineRows, bool bpmMode,
             int defaultUniverse, int defaultFrameTime, int totalTime, double playbackRate = 1.0,
             bool insideSequence = false, bool autoplay = false,
             std::optional<int> localId = std::nullopt);

    // Reads a show map (snake_case keys, every key optional); with `sideLoadedPatch` the map's
    // "patch" is not read.
    static ShowPtr fromMap(const Json& map, PatchPtr sideLoadedPatch = nullptr);
    static ShowPtr emptyShow();
    // One colour demo row per fixture, then per group of the patch.
    static ShowPtr createDemoShow(const PatchPtr& patch);

    // The playing length: the longest row without its trailing placeholders, at least
    // defaultFrameTime.
    int maxFrameTime() const;
    // A copy with overrides; the rows are deep-copied unless given, localId is not carried.
    ShowPtr copyWithMap(const ShowDataChanges& changes) const;
    // Copies local ids from a stored copy of the same show.
    void setLocalIds(const ShowData& stored);
    ShowPreviewData toPreview() const { return {id, name, totalTime, updatedOn}; }

    std::size_t hashCode() const;
    bool operator==(const ShowData& o) const { return hashCode() == o.hashCode(); }
    // Every stored field (rows by their fields, the patch by id): for save decisions.
    bool sameFields(const ShowData& o) const;
    QString toString() const;
};

// The settings the timeline page hands to each row view and the presets strip.
struct ShowConfig {
    int defaultFrameTime = 1000;
    int defaultUniverse = 0;
    PatchPtr patch;
    bool bpmMode = false;
};

// Replaces every "color" (hue) entry by red, green and blue entries and drops "brightness" and
// "saturation"; other entries are kept in order.
ChannelUpdates splitColorChannels(const ChannelUpdates& updates);

// ---- Node recordings of a show ----

struct RecordingFrameDifference {
    int channel = 0; // 1..512
    int value = 0;   // 0..255
    bool operator==(const RecordingFrameDifference&) const = default;
};

struct RecordingFrame {
    bool fullFrame = false;
    std::int64_t captureTime = 0; // ms since the epoch
    std::int64_t fileTime = 0;    // ms, the value written to the file
    int differenceCount = 0;
    std::vector<int> values; // 512 channel values after the frame
    std::vector<RecordingFrameDifference> differences;
};

// The content of a node recording, in the order the recording format takes it.
struct ShowRecording {
    QString title;
    QString fileName;
    QString notes;
    int totalTime = 0;
    int frameCount = 0;
    std::vector<RecordingFrame> frames;
    std::vector<int> startValues; // 512
    std::int64_t initialDelay = 0;
    std::int64_t initialTime = 0; // ms since the epoch
    std::optional<int> metadataId;
};

// The recording's file name: the show name's ASCII letters and digits ("show" when it has
// none), "_", the show's id, then ".opf"; so two shows never share a file.
QString recordingFileName(const QString& showName, int showId);
// Renders the show into a recording of one 512-channel universe: a frame at every moment a
// channel changes, at most 13 ms apart while a fade, animation or sequence runs. Works on deep
// copies: the show's own effects are not changed.
ShowRecording buildShowRecording(const ShowData& show, std::int64_t startTimeMs);

// What the conversion needs of the other parts of the application.
class RecordingFileEncoder {
public:
    virtual ~RecordingFileEncoder() = default;
    // The bytes of the node recording file.
    virtual QByteArray encode(const ShowRecording& recording) const = 0;
};
class PlaybackFileUploader {
public:
    virtual ~PlaybackFileUploader() = default;
    // Starts an upload to cloud file storage; not awaited, failures not reported.
    virtual void uploadPlaybackFile(const QString& filePath, const QString& fileName) = 0;
};
class PlaybackFileStore {
public:
    virtual ~PlaybackFileStore() = default;
    // Stores the snapshot as a user write (queued for upload); answers the local id.
    virtual QFuture<int> upsertUserWrite(const PlaybackFileSnapshot& snapshot) = 0;
};

// Builds the recording, writes its file, starts its upload and stores its record; answers the
// file name. Failures of writing or storing reach the caller as an exception in the future.
// The uploader and the store must outlive the future.
QFuture<QString> convertToRecording(const ShowData& show, const RecordingFileEncoder& encoder,
                                    PlaybackFileUploader& uploader, PlaybackFileStore& store);

// Writes the bytes to the file of that name in the user's documents folder (replacing it) on a
// worker thread; answers the file's path. A name with a path separator or ".." is refused
// (kl::KLException), so nothing is written outside that folder.
QFuture<QString> writeDataToFile(const QByteArray& bytes, const QString& fileName);
// The user's documents folder (replaceable for tests, see recording_readers.h).
QString localDocumentsPath();

} // namespace kl
