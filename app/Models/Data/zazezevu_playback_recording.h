#pragma once
// A node recording: a timed run of DMX frames of one universe, in memory
// (PlaybackFileRecording, its frames and their channel differences) and as its binary ".opf"
// file, which the legacy node plays by itself after an upload.
//
// File layout (all integers unsigned little-endian): "Zazezevu", frame count (4), length ms
// (4), initial delay ms (4), name (64, zero padded), starting DMX (512), then the frame
// records, then "This is the end.". A frame record is "Fram", hold time ms (4), and either
// 0xFFFF and 512 values (a full frame) or a count and that many (channel, value) pairs of 2
// bytes each.
//
// Recording files come from other devices and from cloud storage, so the reader treats them
// as untrusted: every read is bounded by the buffer, the frame count is limited by what the
// remaining bytes can hold, a channel of 0 or above 512 is refused, and a fault gives a typed
// CorruptRecording instead of a partial recording. File names are refused unless they are
// plain base names of the form "Name_1.opf" (isRecordingFileName), so no name from a file,
// a row or the cloud is ever joined to a path unchecked.
//
//   auto read = readZazezevuPlaybackFile(bytes, base);    // recording or CorruptRecording
//   QByteArray out = read.recording->toZazezevuPlaybackFile(); // the same bytes again
//
// Value types; no thread of their own.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace kl {

struct PlaybackFileRecordingFrameDifference {
    int channel = 1; // 1..512
    int value = 0;   // as stored (the wire keeps the low 8 bits)
    bool operator==(const PlaybackFileRecordingFrameDifference&) const = default;
};

struct PlaybackFileRecordingFrame {
    bool isFullFrame = false;
    qint64 timestamp = 0; // capture time, ms since the epoch; 0 for frames read from a file
    qint64 holdTime = 0;  // ms this frame stands before the next
    int diffCount = 0;    // 65535 for a full frame read from a file; 0 for the start frame
    QByteArray dmxValues; // the whole universe after this frame (512 bytes; index 0 = ch 1)
    std::vector<PlaybackFileRecordingFrameDifference> frameDifferences;
    bool operator==(const PlaybackFileRecordingFrame&) const = default;
};

class PlaybackFileRecording {
public:
    static constexpr int kChannels = 512;
    static constexpr int kHeaderSize = 596; // magic, three counters, name, starting DMX
    static constexpr int kNameSize = 64;
    static constexpr int kFullFrameSize = 522;
    static constexpr int kFullFrameMarker = 0xFFFF;
    static constexpr int kMaxDifferences = 128; // more changed channels make a full frame

    QString title;
    QString filename;
    QString notes;
    qint64 initialDelay = 0; // ms the starting DMX stands before the first frame
    qint64 initialTime = 0;  // ms since the epoch when recording started
    qint64 totalTime = 0;    // ms: initialDelay plus every frame's hold time
    int frameCount = 0;      // recorded frames; the start frame a reader adds is not counted
    std::vector<PlaybackFileRecordingFrame> frames;
    QByteArray startingDMX = QByteArray(kChannels, 0);
    std::optional<qint64> metaDataID;
    // True when frames[0] is the start frame the reader made from the starting DMX; the
    // writer leaves it out, so reading and writing a file gives its bytes back.
    bool hasStartFrame = false;

    bool operator==(const PlaybackFileRecording&) const = default;

    // A fresh recording begun now (kl::clock()).
    static PlaybackFileRecording empty();

    // The frame the values would add: the changes against the last frame (or the starting
    // DMX), stamped now; full above 128 changes. Does not change the recording.
    PlaybackFileRecordingFrame buildFrameFromDMX(const QByteArray& values) const;

    QByteArray toZazezevuPlaybackFile() const;
};

// Why a recording file was refused.
struct CorruptRecording {
    QString reason;
    // What the player and the logs show.
    QString message() const { return QStringLiteral("corrupt recording: ") + reason; }
};

struct RecordingReadResult {
    std::optional<PlaybackFileRecording> recording;
    std::optional<CorruptRecording> error;
    bool ok() const { return recording.has_value(); }
};

// The recording in the bytes, with the title, file name, notes, start time and id of `base`.
RecordingReadResult readZazezevuPlaybackFile(const QByteArray& bytes,
                                             const PlaybackFileRecording& base);

// ---- byte helpers of the format ----
QByteArray intToBytesOfLength(qint64 value, int length);        // 4 or 2 bytes LE, else zeros
qint64 bytesOfLengthToInt(const QByteArray& bytes, int length); // 4 or 2 bytes LE, else 0
QByteArray stringToBytesOfLength(const QString& text);          // UTF-8, exactly 64 bytes

// ---- file names ----
// A plain base name: letters, digits and "_", then ".opf"; at most 64 characters, so the name
// field holds it whole.
bool isRecordingFileName(const QString& name);
// The file stem a title gives: its ASCII letters and digits; "Recording" when none are left.
QString recordingStemOf(const QString& title);
// The first of "<stem>.opf", "<stem>_2.opf", ... for which `taken` says no.
QString uniqueRecordingFileName(const QString& stem,
                                const std::function<bool(const QString&)>& taken);

// Writes the bytes to the named file in the recordings folder, atomically: the old file
// stays whole until the new one is complete and is then replaced in one rename, so a crash
// at any moment leaves the old file or the new one. Fails (false, reason in error) for a
// refused name or a file system fault.
bool writeRecordingFileAtomically(const QString& fileName, const QByteArray& bytes,
                                  QString* error = nullptr);
// The path of a recording file in the recordings folder; empty for a refused name.
QString recordingFilePath(const QString& fileName);

} // namespace kl
