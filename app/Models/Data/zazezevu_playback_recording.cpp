/*
 * Turns DMX recordings into the bytes of a recording file and back, and chooses, checks and writes
 * the names of those files. While recording, buildFrameFromDMX compares each packet with the state
 * before it, and toZazezevuPlaybackFile later writes the collected frames.
 * readZazezevuPlaybackFile goes the other way and rebuilds the whole universe for each frame,
 * starting from a start frame it puts at index 0. That extra frame is flagged by hasStartFrame and
 * is not part of frameCount, so code that walks or counts frames must allow for it.
 */
#include "Models/Data/zazezevu_playback_recording.h"

#include "Controllers/Helpers/atomic_file.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/recording_readers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kl {
namespace {

const QByteArray kHeaderMagic = QByteArrayLiteral("Zazezevu");
const QByteArray kFrameMagic = QByteArrayLiteral("Fram");
const QByteArray kTrailer = QByteArrayLiteral("This is the end.");
constexpr int kRecordHead = 10; // marker, hold time, count
constexpr int kTrailerSize = 16;

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
        .count();
}

// A reader that never reads past its buffer: every take checks the bytes left first.
class BoundedReader {
public:
    // Only a reference is kept, so the byte array must outlive the reader.
    explicit BoundedReader(const QByteArray& b) : _b(b) {}
    qsizetype left() const { return _b.size() - _pos; }
    qsizetype pos() const { return _pos; }
    bool skip(qsizetype n) {
        if (n < 0 || left() < n) return false;
        _pos += n;
        return true;
    }
    std::optional<quint32> u32() {
        if (left() < 4) return std::nullopt;
        quint32 v = 0;
        // Starting at the highest byte lets each shift make room for the next lower one: 2C 01 00
        // 00 gives 0x012C, which is 300.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | quint8(_b[_pos + i]);
        _pos += 4;
        return v;
    }
    std::optional<quint16> u16() {
        if (left() < 2) return std::nullopt;
        const quint16 v = quint16(quint8(_b[_pos]) | (quint8(_b[_pos + 1]) << 8));
        _pos += 2;
        return v;
    }
    std::optional<QByteArray> bytes(qsizetype n) {
        if (n < 0 || left() < n) return std::nullopt;
        QByteArray out = _b.mid(_pos, n);
        _pos += n;
        return out;
    }

private:
    const QByteArray& _b;
    qsizetype _pos = 0;
};

RecordingReadResult corrupt(const QString& reason) {
    RecordingReadResult r;
    r.error = CorruptRecording{reason};
    return r;
}

} // namespace

PlaybackFileRecording PlaybackFileRecording::empty() {
    PlaybackFileRecording r;
    r.initialTime = nowMs();
    return r;
}

PlaybackFileRecordingFrame
PlaybackFileRecording::buildFrameFromDMX(const QByteArray& values) const {
    // Both conditions matter: as long as frameCount is 0 the comparison is with startingDMX, even
    // if frames already holds an entry. A caller that appends the returned frame must therefore
    // raise frameCount as well.
    const QByteArray& reference =
        frameCount >= 1 && !frames.empty() ? frames.back().dmxValues : startingDMX;
    PlaybackFileRecordingFrame f;
    f.dmxValues = QByteArray(kChannels, 0);
    const int n = int(std::min<qsizetype>(values.size(), kChannels));
    for (int i = 0; i < n; ++i) {
        f.dmxValues[i] = values[i];
        const char before = i < reference.size() ? reference[i] : char(0);
        // Channels count from 1 while the array counts from 0, and quint8 keeps high levels
        // positive: index 0 going from 0 to 200 is recorded as {1, 200}.
        if (values[i] != before) f.frameDifferences.push_back({i + 1, int(quint8(values[i]))});
    }
    // A short packet leaves the rest of the universe as it stood.
    for (int i = n; i < kChannels && i < reference.size(); ++i)
        f.dmxValues[i] = reference[i];
    f.timestamp = nowMs();
    f.holdTime = 0;
    f.diffCount = int(f.frameDifferences.size());
    // At 128 changes both forms take the same space, 10 + 128 * 4 = 522 bytes against 10 + 512 =
    // 522; one more change makes the full frame the smaller one. The differences stay in the frame
    // either way, and the writer chooses by isFullFrame.
    f.isFullFrame = f.diffCount > kMaxDifferences;
    return f;
}

// Bits that do not fit are dropped: 65536 in 2 bytes comes out as 0. A negative length gives an
// empty array.
QByteArray intToBytesOfLength(qint64 value, int length) {
    QByteArray out(std::max(length, 0), 0);
    if (length == 4 || length == 2)
        for (int i = 0; i < length; ++i)
            out[i] = char((quint64(value) >> (8 * i)) & 0xFF);
    return out;
}

// The result is unsigned, so FF FF is 65535 and not -1. Bytes beyond the length are ignored, and
// too few bytes give 0.
qint64 bytesOfLengthToInt(const QByteArray& bytes, int length) {
    if (length != 4 && length != 2) return 0;
    if (bytes.size() < length) return 0;
    quint64 v = 0;
    for (int i = length - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[i]);
    return qint64(v);
}

// The cut counts bytes, not characters, which also keeps the padding length from going negative. A
// name accepted by isRecordingFileName is ASCII and at most 64 long, so it is never shortened
// here.
QByteArray stringToBytesOfLength(const QString& text) {
    QByteArray out = text.toUtf8().left(PlaybackFileRecording::kNameSize);
    out.append(QByteArray(PlaybackFileRecording::kNameSize - out.size(), 0));
    return out;
}

// The header takes frameCount from the field and not from the vector. It must equal the number of
// records written, which is frames.size(), less one when hasStartFrame is set, because the reader
// relies on the announced count to find its records.
QByteArray PlaybackFileRecording::toZazezevuPlaybackFile() const {
    QByteArray out;
    out.reserve(kHeaderSize + kTrailerSize + int(frames.size()) * kFullFrameSize);
    out += kHeaderMagic;
    out += intToBytesOfLength(frameCount, 4);
    out += intToBytesOfLength(totalTime, 4);
    out += intToBytesOfLength(initialDelay, 4);
    out += stringToBytesOfLength(filename);
    QByteArray start = startingDMX.left(kChannels);
    start.append(QByteArray(kChannels - start.size(), 0));
    out += start;
    // The start frame's values and hold time are already in the header as startingDMX and
    // initialDelay; writing it again would add a record the count does not announce.
    for (std::size_t i = hasStartFrame ? 1 : 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        out += kFrameMagic;
        out += intToBytesOfLength(f.holdTime, 4);
        if (f.isFullFrame) {
            out += intToBytesOfLength(kFullFrameMarker, 2);
            // A full record has no length of its own, so its values must fill exactly 512 bytes or
            // the reader would lose its place in all later records.
            QByteArray v = f.dmxValues.left(kChannels);
            v.append(QByteArray(kChannels - v.size(), 0));
            out += v;
        } else {
            // The pairs written are the ones the count announces.
            out += intToBytesOfLength(qint64(f.frameDifferences.size()), 2);
            for (const auto& d : f.frameDifferences) {
                out += intToBytesOfLength(d.channel, 2);
                out += intToBytesOfLength(d.value, 2);
            }
        }
    }
    out += kTrailer;
    return out;
}

RecordingReadResult readZazezevuPlaybackFile(const QByteArray& bytes,
                                             const PlaybackFileRecording& base) {
    using R = PlaybackFileRecording;
    if (bytes.size() < R::kHeaderSize)
        return corrupt(QStringLiteral("%1 bytes, shorter than the %2-byte header")
                           .arg(bytes.size())
                           .arg(R::kHeaderSize));
    BoundedReader in(bytes);
    in.skip(8); // the magic is not compared: older writers varied it
    // These reads are dereferenced without a test because the size check above covers them: 8 + 3
    // * 4 + 64 + 512 is the 596 of kHeaderSize.
    const quint32 frameCount = *in.u32();
    const quint32 totalTime = *in.u32();
    const quint32 initialDelay = *in.u32();
    // The stored name is passed over. The result keeps the name in `base`, which is also the one a
    // later write puts into the header.
    in.skip(R::kNameSize);
    const QByteArray start = *in.bytes(R::kChannels);
    // Every record takes at least its 10-byte head, so the bytes left bound the count before
    // anything is allocated for it.
    if (qint64(frameCount) > in.left() / kRecordHead)
        return corrupt(QStringLiteral("%1 frames announced, room for at most %2")
                           .arg(frameCount)
                           .arg(in.left() / kRecordHead));

    R out = base;
    out.frameCount = int(frameCount);
    out.totalTime = totalTime;
    out.initialDelay = initialDelay;
    out.startingDMX = start;
    out.hasStartFrame = true;
    out.frames.clear();
    out.frames.reserve(frameCount + 1);
    PlaybackFileRecordingFrame first;
    // This frame gives the first difference record a state to build on, so frames.back() is valid
    // throughout the loop below.
    first.isFullFrame = true;
    first.holdTime = initialDelay;
    first.dmxValues = start;
    out.frames.push_back(std::move(first));

    for (quint32 i = 0; i < frameCount; ++i) {
        const qsizetype at = in.pos();
        // The position reported is where the record starts, not where its bytes ran out, and the
        // frame number counts from 1.
        const auto fault = [&](const QString& what) {
            return corrupt(QStringLiteral("frame %1 at byte %2: %3").arg(i + 1).arg(at).arg(what));
        };
        // With fewer than 4 bytes left the skip does not move, but then the hold time cannot be
        // read either and the record is reported as cut short.
        in.skip(4); // the marker is not compared either
        const auto hold = in.u32();
        const auto count = in.u16();
        if (!hold || !count) return fault(QStringLiteral("cut short"));
        PlaybackFileRecordingFrame f;
        f.holdTime = *hold;
        if (*count == R::kFullFrameMarker) {
            const auto values = in.bytes(R::kChannels);
            if (!values) return fault(QStringLiteral("full frame cut short"));
            f.isFullFrame = true;
            f.diffCount = R::kFullFrameMarker;
            f.dmxValues = *values;
        } else {
            // One check for all pairs makes the reads in the loop valid: a count of 3 needs 12
            // bytes.
            if (in.left() < qsizetype(*count) * 4) return fault(QStringLiteral("pairs cut short"));
            // A difference record names just the changed channels, so the previous universe is
            // copied first and then patched.
            f.dmxValues = out.frames.back().dmxValues;
            f.diffCount = *count;
            f.frameDifferences.reserve(*count);
            for (int p = 0; p < *count; ++p) {
                const int channel = *in.u16();
                const int value = *in.u16();
                if (channel < 1 || channel > R::kChannels)
                    return fault(QStringLiteral("channel %1 outside 1..512").arg(channel));
                // The pair keeps the stored 16-bit value so that it can be written back unchanged,
                // while the universe takes the low byte: 300 is kept as 300 but plays as 44. If a
                // channel occurs twice, the later pair wins.
                f.frameDifferences.push_back({channel, value});
                f.dmxValues[channel - 1] = char(value & 0xFF);
            }
        }
        out.frames.push_back(std::move(f));
    }
    RecordingReadResult r;
    r.recording = std::move(out);
    return r;
}

bool isRecordingFileName(const QString& name) {
    // Anchored at both ends: "$" alone would let a name end in a line feed.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_]+\\.opf")));
    // Path separators and additional dots do not match the pattern, so "../x.opf" is refused.
    return name.size() <= PlaybackFileRecording::kNameSize && re.match(name).hasMatch();
}

QString recordingStemOf(const QString& title) {
    QString stem;
    // Plain ASCII ranges are used because isRecordingFileName would refuse accented letters: "My
    // Show #2" becomes "MyShow2".
    for (const QChar c : title)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            stem += c;
    if (stem.isEmpty()) stem = QStringLiteral("Recording");
    // Room for "_<n>.opf" inside the 64-byte name field.
    return stem.left(PlaybackFileRecording::kNameSize - 12);
}

QString uniqueRecordingFileName(const QString& stem,
                                const std::function<bool(const QString&)>& taken) {
    // Without a `taken` function the first name is returned. With "Show.opf" and "Show_2.opf"
    // taken, the result is "Show_3.opf". Nothing is reserved, so the name is free only as of the
    // check.
    QString name = stem + QStringLiteral(".opf");
    for (int n = 2; taken && taken(name); ++n)
        name = stem + QStringLiteral("_%1.opf").arg(n);
    return name;
}

QString recordingFilePath(const QString& fileName) {
    if (!isRecordingFileName(fileName)) return {};
    return QDir(recordingDocumentsFolder()).filePath(fileName);
}

bool writeRecordingFileAtomically(const QString& fileName, const QByteArray& bytes,
                                  QString* error) {
    const auto fail = [&](const QString& why) {
        Logs::error.print(QStringLiteral("Recording file not written: ") + why,
                          {.name = QStringLiteral("PlaybackFile")});
        if (error) *error = why;
        return false;
    };
    const QString path = recordingFilePath(fileName);
    // The name is checked before the folder is created, so a refused name leaves the disk
    // untouched.
    if (path.isEmpty()) return fail(QStringLiteral("refused file name \"%1\"").arg(fileName));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The target is the old file or the whole new one, never a torn one.
    QString why;
    if (!writeFileAtomically(path, bytes, &why)) return fail(why);
    return true;
}

} // namespace kl
