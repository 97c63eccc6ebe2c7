#include "Models/Data/show_playback_buffer_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kl {

namespace {

const QByteArray kHead = QByteArrayLiteral("KLVSPBUF");
const QByteArray kTail = QByteArrayLiteral("ENDSPBUF");
constexpr int kSnapshotStride = 2 + ShowPlaybackBuffer::kChannels;

// Writes into a byte array sized in advance; the frames are most of a file, so each field is
// stored through a pointer rather than appended.
class Writer {
public:
    explicit Writer(qsizetype size) : _out(size, Qt::Uninitialized), _p(_out.data()) {}
    void bytes(const QByteArray& b) {
        std::memcpy(_p, b.constData(), std::size_t(b.size()));
        _p += b.size();
    }
    void u8(std::uint32_t v) { *_p++ = char(v & 0xFF); }
    void u16(std::uint32_t v) {
        _p[0] = char(v & 0xFF);
        _p[1] = char((v >> 8) & 0xFF);
        _p += 2;
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            _p[i] = char((v >> (8 * i)) & 0xFF);
        _p += 4;
    }
    QByteArray take() {
        Q_ASSERT(_p == _out.data() + _out.size());
        return std::move(_out);
    }

private:
    QByteArray _out;
    char* _p;
};

class Reader {
public:
    explicit Reader(const QByteArray& bytes) : _b(bytes) {}

    void need(qint64 n) const {
        if (n < 0 || _pos + n > _b.size())
            throw SpbCorruptError(QStringLiteral("unexpected EOF (need %1 at %2, len %3)")
                                      .arg(n)
                                      .arg(_pos)
                                      .arg(_b.size()));
    }
    std::uint32_t u8() {
        need(1);
        return std::uint8_t(_b[_pos++]);
    }
    std::uint32_t u16() {
        need(2);
        const std::uint32_t v =
            std::uint8_t(_b[_pos]) | (std::uint32_t(std::uint8_t(_b[_pos + 1])) << 8);
        _pos += 2;
        return v;
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | std::uint8_t(_b[_pos + i]);
        _pos += 4;
        return v;
    }
    // A time in ms. The player keeps times as int, so a damaged file's value beyond that range
    // would read as negative: it is refused.
    int milliseconds(const char* label) {
        const std::uint32_t v = u32();
        if (v > std::uint32_t(std::numeric_limits<int>::max()))
            throw SpbCorruptError(
                QStringLiteral("%1 %2 ms out of range").arg(QLatin1String(label)).arg(v));
        return int(v);
    }
    QByteArray bytes(qint64 n) {
        need(n);
        QByteArray out = _b.mid(_pos, n);
        _pos += n;
        return out;
    }
    void expectMagic(const QByteArray& magic, const char* label) {
        need(magic.size());
        const qint64 at = _pos;
        for (qsizetype i = 0; i < magic.size(); ++i)
            if (_b[at + i] != magic[i])
                throw SpbCorruptError(
                    QStringLiteral("bad %1 magic at %2").arg(QLatin1String(label)).arg(at));
        _pos += magic.size();
    }
    void guardCount(qint64 count, qint64 stride) const {
        if (count < 0 || remaining() < count * stride)
            throw SpbCorruptError(
                QStringLiteral("implausible count %1 (min stride %2, remaining %3)")
                    .arg(count)
                    .arg(stride)
                    .arg(remaining()));
    }
    qint64 remaining() const { return _b.size() - _pos; }
    bool atEnd() const { return _pos == _b.size(); }

private:
    const QByteArray& _b;
    qint64 _pos = 0;
};

std::uint32_t nonNegative(int v) {
    return v < 0 ? 0u : std::uint32_t(v);
}

} // namespace

QByteArray encodeSpb(const ShowPlaybackBuffer& buf, const QByteArray& fingerprint, qint64 showId) {
    qsizetype size = 44 + fingerprint.size() + 2 * qsizetype(buf.universes.size()) +
                     kSnapshotStride * qsizetype(buf.initial.size());
    for (const auto& f : buf.frames)
        size += 8 + 5 * qsizetype(f.diffs.size());
    Writer w(size);

    w.bytes(kHead);
    w.u16(ShowPlaybackBufferCodec::formatVersion);
    w.u16(ShowPlaybackBufferCodec::codecVersion);
    w.u32(std::uint32_t(showId));
    w.u16(std::uint32_t(fingerprint.size()));
    w.bytes(fingerprint);
    w.u32(nonNegative(buf.totalMs));
    w.u16(std::uint32_t(buf.tickMs));
    w.u32(nonNegative(buf.leadInMs));

    std::vector<int> universes = buf.universes;
    std::sort(universes.begin(), universes.end());
    w.u16(std::uint32_t(universes.size()));
    for (int u : universes)
        w.u16(std::uint32_t(u));

    // initial is ordered by universe already.
    w.u16(std::uint32_t(buf.initial.size()));
    for (const auto& [u, bytes] : buf.initial) {
        w.u16(std::uint32_t(u));
        QByteArray cells = bytes.left(ShowPlaybackBuffer::kChannels);
        if (cells.size() < ShowPlaybackBuffer::kChannels)
            cells.append(QByteArray(ShowPlaybackBuffer::kChannels - cells.size(), '\0'));
        w.bytes(cells);
    }

    w.u32(std::uint32_t(buf.frames.size()));
    for (const auto& f : buf.frames) {
        w.u32(nonNegative(f.durationMs));
        w.u32(std::uint32_t(f.diffs.size()));
        for (const auto& d : f.diffs) {
            w.u16(std::uint32_t(d.universe));
            w.u16(std::uint32_t(d.channel));
            w.u8(std::uint32_t(d.value));
        }
    }
    w.bytes(kTail);
    return w.take();
}

SpbHeader readSpbHeader(const QByteArray& firstBytes) {
    Reader r(firstBytes);
    r.expectMagic(kHead, "head");
    SpbHeader h;
    h.formatVersion = int(r.u16());
    h.codecVersion = int(r.u16());
    h.showId = qint64(r.u32());
    h.fingerprint = r.bytes(r.u16());
    return h;
}

ShowPlaybackBuffer decodeSpb(const QByteArray& bytes) {
    Reader r(bytes);
    r.expectMagic(kHead, "head");
    const std::uint32_t format = r.u16();
    if (format != ShowPlaybackBufferCodec::formatVersion)
        throw SpbCorruptError(QStringLiteral("format version %1 != 1").arg(format));
    r.u16(); // codec version, judged by the cache from the header
    r.u32(); // show id
    r.bytes(r.u16());

    ShowPlaybackBuffer out;
    out.totalMs = r.milliseconds("total time");
    out.tickMs = int(r.u16());
    out.leadInMs = r.milliseconds("lead-in");

    const std::uint32_t universeCount = r.u16();
    r.guardCount(universeCount, 2);
    out.universes.reserve(universeCount);
    for (std::uint32_t i = 0; i < universeCount; ++i) {
        const int u = int(r.u16());
        if (std::find(out.universes.begin(), out.universes.end(), u) == out.universes.end())
            out.universes.push_back(u);
    }

    const std::uint32_t snapshotCount = r.u16();
    r.guardCount(snapshotCount, kSnapshotStride);
    for (std::uint32_t i = 0; i < snapshotCount; ++i) {
        const int u = int(r.u16());
        out.initial[u] = r.bytes(ShowPlaybackBuffer::kChannels);
    }

    const std::uint32_t frameCount = r.u32();
    r.guardCount(frameCount, 8);
    out.frames.reserve(frameCount);
    // Where the frames end; the player schedules each frame's start as an int too.
    qint64 endMs = out.leadInMs;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        ShowFrame f;
        f.durationMs = r.milliseconds("frame duration");
        endMs += f.durationMs;
        if (endMs > std::numeric_limits<int>::max())
            throw SpbCorruptError(QStringLiteral("frames end at %1 ms, out of range").arg(endMs));
        const std::uint32_t diffCount = r.u32();
        r.guardCount(diffCount, 5);
        f.diffs.reserve(diffCount);
        for (std::uint32_t k = 0; k < diffCount; ++k) {
            ShowDiff d;
            d.universe = int(r.u16());
            d.channel = int(r.u16());
            d.value = int(r.u8());
            f.diffs.push_back(d);
        }
        out.frames.push_back(std::move(f));
    }

    r.expectMagic(kTail, "tail");
    if (!r.atEnd())
        throw SpbCorruptError(
            QStringLiteral("trailing garbage (%1 bytes after tail)").arg(r.remaining()));
    return out;
}

} // namespace kl
