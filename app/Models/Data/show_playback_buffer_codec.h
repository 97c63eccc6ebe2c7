#pragma once
// The ".spb" file of a baked show: a short identifying header (so a cache can judge a file
// from its first kilobyte), the snapshots raw and the frames as flat diff records. All
// integers little-endian; layout (F fingerprint bytes, U universes, S snapshots, N frames):
//
//   "KLVSPBUF" | u16 format 1 | u16 codec 3 | u32 show id | u16 F | F bytes
//   u32 totalMs | u16 tickMs | u32 leadInMs | u16 U | U x u16 | u16 S | S x (u16 + 512 bytes)
//   u32 N | N x (u32 durationMs | u32 D | D x (u16 universe, u16 channel, u8 value))
//   "ENDSPBUF"
//
// Works on byte arrays, byte sinks and read callbacks only; the buffer cache owns the files.
// Errors: decodeSpb and readSpbHeader throw SpbCorruptError for anything damaged or foreign, never
// a partial buffer. Every count is checked against the bytes that remain before anything is
// reserved for it, so a forged count cannot make the reader allocate more than the file could hold.
// A large file's diffs are built on a few short-lived threads of the decoder's own, in place, as
// soon as their frames are judged.

#include "Models/Data/show_playback_buffer.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace kl {

struct SpbHeader {
    int formatVersion = 0;
    int codecVersion = 0;
    qint64 showId = 0;
    QByteArray fingerprint;
};

class SpbCorruptError : public std::runtime_error {
public:
    explicit SpbCorruptError(const QString& message)
        : std::runtime_error(("SpbCorruptError: " + message).toStdString()), message(message) {}
    QString message;
    // "SpbCorruptError: <message>"
    QString toString() const { return QStringLiteral("SpbCorruptError: ") + message; }
};

struct ShowPlaybackBufferCodec {
    static constexpr int formatVersion = 1;
    static constexpr int codecVersion = 3;
};

// The file's bytes. Never fails on a baked buffer; universes, channels and the show id are
// written as their low 16 / 16 / 32 bits, negative durations and lead-in as 0.
QByteArray encodeSpb(const ShowPlaybackBuffer& buffer, const QByteArray& fingerprint,
                     qint64 showId);
// Takes the next piece of a file's bytes; false stops the writing.
using SpbSink = std::function<bool(const char* data, qsizetype size)>;
// The same bytes as encodeSpb, handed to `sink` in pieces of at most 1 MB so that a file is
// written while it is encoded and never held whole. False when the sink refused a piece.
bool writeSpb(const ShowPlaybackBuffer& buffer, const QByteArray& fingerprint, qint64 showId,
              const SpbSink& sink);
// The size of the file encodeSpb makes.
qsizetype spbSize(const ShowPlaybackBuffer& buffer, const QByteArray& fingerprint);
// Magic and the identifying fields only; the versions are not judged here.
SpbHeader readSpbHeader(const QByteArray& firstBytes);
// The whole file; checks the format version, reads past codec version, show id and
// fingerprint without judging them (the caller accepted the header first).
ShowPlaybackBuffer decodeSpb(const QByteArray& bytes);

// A read of the file that failed (not a damaged file: the file stays).
struct SpbReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Reads n bytes at offset `at` into `into`, as pread does from any thread: the bytes read
// (fewer only at the end of the file) or -1.
using SpbReadAt = std::function<qint64(char* into, qint64 at, qint64 n)>;
// Reads a file of `size` bytes whose first bytes are `head` and decodes it as decodeSpb does,
// never holding it whole: this thread reads it in file order through a window that stays in
// the processor's cache, judging every field as it comes and building the frames' diffs from
// the window. Up to `threads - 1` helpers (a large file only) build the frames of the runs the
// walk hands them, reading those bytes again themselves, so the building is shared across the
// allowed cores. Throws SpbCorruptError for a damaged file or one cut short while it was
// read, SpbReadError when a read failed (the first in file order); never a partial buffer.
ShowPlaybackBuffer readAndDecodeSpb(const QByteArray& head, qint64 size, const SpbReadAt& readAt,
                                    unsigned threads);
} // namespace kl
