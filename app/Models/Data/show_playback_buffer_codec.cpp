#include "Models/Data/show_playback_buffer_codec.h"

#include "Controllers/Helpers/cpu_count.h"

#include <QtEndian>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace kl {

namespace {

const QByteArray kHead = QByteArrayLiteral("KLVSPBUF");
const QByteArray kTail = QByteArrayLiteral("ENDSPBUF");
constexpr int kSnapshotStride = 2 + ShowPlaybackBuffer::kChannels;
constexpr qsizetype kDiffStride = 5;

// Fills a buffer that stays in the processor's cache and hands it to the sink whenever it is
// full: a 70 MB file is never held twice, and each field is stored through a pointer rather
// than appended. Callers make room before they store; the frames' diffs go in runs that fit.
class ChunkWriter {
public:
    static constexpr qsizetype kChunk = qsizetype(1) << 20;

    explicit ChunkWriter(const SpbSink& sink)
        : _buf(new char[kChunk]), _p(_buf.get()), _end(_buf.get() + kChunk), _sink(sink) {}

    // n is at most kChunk.
    void room(qsizetype n) {
        if (_end - _p < n) flush();
    }
    void flush() {
        if (_ok && _p > _buf.get()) _ok = _sink(_buf.get(), _p - _buf.get());
        _p = _buf.get();
    }
    bool ok() const { return _ok; }

    void bytes(const char* data, qsizetype n) {
        while (n > 0) {
            room(1);
            const qsizetype take = std::min(n, qsizetype(_end - _p));
            std::memcpy(_p, data, std::size_t(take));
            _p += take;
            data += take;
            n -= take;
        }
    }
    void bytes(const QByteArray& b) { bytes(b.constData(), b.size()); }
    void u8(std::uint32_t v) { *_p++ = char(v & 0xFF); }
    void u16(std::uint32_t v) {
        _p[0] = char(v & 0xFF);
        _p[1] = char((v >> 8) & 0xFF);
        _p += 2;
    }
    void u32(std::uint32_t v) {
        _p[0] = char(v & 0xFF);
        _p[1] = char((v >> 8) & 0xFF);
        _p[2] = char((v >> 16) & 0xFF);
        _p[3] = char((v >> 24) & 0xFF);
        _p += 4;
    }
    // The diffs of one frame, in runs that fit the buffer.
    void diffs(const std::vector<ShowDiff>& diffs) {
        constexpr qsizetype kRun = kChunk / kDiffStride;
        const ShowDiff* d = diffs.data();
        qsizetype left = qsizetype(diffs.size());
        while (left > 0) {
            const qsizetype run = std::min(left, kRun);
            room(run * kDiffStride);
            char* p = _p;
            for (const ShowDiff* e = d + run; d != e; ++d, p += kDiffStride) {
                p[0] = char(d->universe & 0xFF);
                p[1] = char((d->universe >> 8) & 0xFF);
                p[2] = char(d->channel & 0xFF);
                p[3] = char((d->channel >> 8) & 0xFF);
                p[4] = char(d->value & 0xFF);
            }
            _p = p;
            left -= run;
        }
    }

private:
    std::unique_ptr<char[]> _buf;
    char* _p;
    char* _end;
    const SpbSink& _sink;
    bool _ok = true;
};

// Reads the fields of a file in file order, with the bounds of the whole file checked on each.
// The file is either whole in memory or read through a window as the reader goes: the window
// stays in the processor's cache, so a file of tens of megabytes is never held, and the bytes
// it copies in are decoded while they are still hot.
class Reader {
public:
    static constexpr qint64 kWindow = qint64(256) << 10;

    // The whole file, in memory.
    explicit Reader(const QByteArray& bytes)
        : _data(reinterpret_cast<const unsigned char*>(bytes.constData())), _size(bytes.size()),
          _winEnd(bytes.size()), _readEnd(bytes.size()) {}
    // A file of `size` bytes read through readAt from `from` on, no further than `to` ahead of
    // what is asked for; `head` holds the file's first bytes when from is 0 (read already).
    Reader(const SpbReadAt& readAt, qint64 size, qint64 from, qint64 to,
           const QByteArray& head = {})
        : _size(size), _pos(from), _winStart(from), _winEnd(from), _readEnd(to), _readAt(&readAt),
          _cap(std::max<qint64>(kWindow, head.size())), _own(new unsigned char[std::size_t(_cap)]) {
        _data = _own.get();
        if (from == 0 && !head.isEmpty()) {
            std::memcpy(_own.get(), head.constData(), std::size_t(head.size()));
            _winEnd = head.size();
        }
    }

    void need(qint64 n) {
        if (n < 0 || _pos + n > _size)
            throw SpbCorruptError(QStringLiteral("unexpected EOF (need %1 at %2, len %3)")
                                      .arg(n)
                                      .arg(_pos)
                                      .arg(_size));
        if (_pos + n > _winEnd) refill(n);
    }
    // Steps over n bytes that are within the file, whether they were read or not.
    void skip(qint64 n) {
        if (n < 0 || _pos + n > _size) need(n);
        _pos += n;
    }
    std::uint32_t u8() {
        need(1);
        return *at();
    }
    std::uint32_t u16() {
        need(2);
        const std::uint32_t v = qFromLittleEndian<quint16>(at());
        _pos += 2;
        return v;
    }
    std::uint32_t u32() {
        need(4);
        const std::uint32_t v = qFromLittleEndian<quint32>(at());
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
        // A copy, never a share: the window is reused as the reader goes.
        QByteArray out(reinterpret_cast<const char*>(at()), n);
        _pos += n;
        return out;
    }
    void expectMagic(const QByteArray& magic, const char* label) {
        need(magic.size());
        if (std::memcmp(at(), magic.constData(), std::size_t(magic.size())) != 0)
            throw SpbCorruptError(
                QStringLiteral("bad %1 magic at %2").arg(QLatin1String(label)).arg(_pos));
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
    // The bytes from here to the end of the window, after a need().
    const unsigned char* at() const { return _data + (_pos - _winStart); }
    qint64 inWindow() const { return _winEnd - _pos; }
    qint64 pos() const { return _pos; }
    qint64 remaining() const { return _size - _pos; }
    bool atEnd() const { return _pos == _size; }

private:
    // Moves what is left of the window to its start and reads on behind it: at least n bytes
    // from pos, as many as fit when the file has them.
    void refill(qint64 n) {
        const qint64 keep = std::max<qint64>(0, _winEnd - _pos);
        if (n > _cap) {
            _cap = n;
            std::unique_ptr<unsigned char[]> grown(new unsigned char[std::size_t(_cap)]);
            if (keep > 0) std::memcpy(grown.get(), at(), std::size_t(keep));
            _own = std::move(grown);
        } else if (keep > 0) {
            std::memmove(_own.get(), at(), std::size_t(keep));
        }
        _data = _own.get();
        _winStart = _pos;
        const qint64 from = _pos + keep;
        const qint64 upTo = std::min(_size, std::max(_readEnd, _pos + n));
        const qint64 want = std::min(_cap - keep, upTo - from);
        const qint64 got =
            want > 0 ? (*_readAt)(reinterpret_cast<char*>(_own.get()) + keep, from, want) : 0;
        if (got < 0) throw SpbReadError("the file could not be read");
        _winEnd = from + std::min(got, want);
        if (_winEnd < _pos + n)
            throw SpbCorruptError(
                QStringLiteral("unexpected EOF (the file was cut at %1)").arg(_winEnd));
    }

    const unsigned char* _data = nullptr; // the byte at _winStart
    qint64 _size = 0;
    qint64 _pos = 0;
    qint64 _winStart = 0;
    qint64 _winEnd = 0;
    qint64 _readEnd = 0;
    const SpbReadAt* _readAt = nullptr;
    qint64 _cap = 0;
    std::unique_ptr<unsigned char[]> _own;
};

// The diff records of one frame as a random-access range, so that a frame's vector is
// allocated once and each diff built in place from its five bytes.
class DiffRecordIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ShowDiff;
    using difference_type = std::ptrdiff_t;
    using pointer = const ShowDiff*;
    using reference = ShowDiff;

    DiffRecordIterator() = default;
    explicit DiffRecordIterator(const unsigned char* p) : _p(p) {}
    ShowDiff operator*() const {
        ShowDiff d;
        d.universe = std::uint16_t(_p[0] | (unsigned(_p[1]) << 8));
        d.channel = std::uint16_t(_p[2] | (unsigned(_p[3]) << 8));
        d.value = _p[4];
        return d;
    }
    ShowDiff operator[](difference_type n) const { return *(*this + n); }
    DiffRecordIterator& operator++() {
        _p += kDiffStride;
        return *this;
    }
    DiffRecordIterator operator++(int) {
        auto old = *this;
        ++*this;
        return old;
    }
    DiffRecordIterator& operator--() {
        _p -= kDiffStride;
        return *this;
    }
    DiffRecordIterator operator--(int) {
        auto old = *this;
        --*this;
        return old;
    }
    DiffRecordIterator& operator+=(difference_type n) {
        _p += n * kDiffStride;
        return *this;
    }
    DiffRecordIterator& operator-=(difference_type n) {
        _p -= n * kDiffStride;
        return *this;
    }
    friend DiffRecordIterator operator+(DiffRecordIterator a, difference_type n) { return a += n; }
    friend DiffRecordIterator operator+(difference_type n, DiffRecordIterator a) { return a += n; }
    friend DiffRecordIterator operator-(DiffRecordIterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const DiffRecordIterator& a, const DiffRecordIterator& b) {
        return (a._p - b._p) / kDiffStride;
    }
    friend auto operator<=>(const DiffRecordIterator&, const DiffRecordIterator&) = default;

private:
    const unsigned char* _p = nullptr;
};

std::uint32_t nonNegative(int v) {
    return v < 0 ? 0u : std::uint32_t(v);
}

// Where a frame's diff records start in the file, and how many there are.
struct FrameRecords {
    qint64 at = 0;
    std::uint32_t count = 0;
};

// Builds the frames' diffs from records whose bounds were all checked. A large file is split
// across a few threads by its diff bytes: the records are independent, and building some
// hundred megabytes of diffs is most of a load.
void fillDiffs(const QByteArray& bytes, const std::vector<FrameRecords>& records,
               std::vector<ShowFrame>& frames, qint64 diffBytes) {
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.constData());
    auto fill = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const DiffRecordIterator first(base + records[i].at);
            frames[i].diffs.assign(first, first + records[i].count);
        }
    };
    constexpr qint64 kBytesPerThread = qint64(8) << 20;
    const unsigned cores = allowedCpuCount();
    const unsigned parts =
        unsigned(std::clamp<qint64>(diffBytes / kBytesPerThread, 1, std::min(4u, cores)));
    if (parts <= 1) {
        fill(0, records.size());
        return;
    }
    // Cut where each part holds about the same number of diff bytes.
    std::vector<std::size_t> cuts{0};
    qint64 seen = 0;
    for (std::size_t i = 0; i < records.size() && cuts.size() < parts; ++i) {
        seen += qint64(records[i].count) * kDiffStride;
        if (seen >= diffBytes * qint64(cuts.size()) / parts) cuts.push_back(i + 1);
    }
    cuts.push_back(records.size());
    std::vector<std::thread> helpers;
    helpers.reserve(cuts.size() - 2);
    for (std::size_t k = 1; k + 1 < cuts.size(); ++k)
        helpers.emplace_back(fill, cuts[k], cuts[k + 1]);
    fill(cuts[0], cuts[1]);
    for (auto& t : helpers)
        t.join();
}

} // namespace

qsizetype spbSize(const ShowPlaybackBuffer& buf, const QByteArray& fingerprint) {
    qsizetype size = 44 + fingerprint.size() + 2 * qsizetype(buf.universes.size()) +
                     kSnapshotStride * qsizetype(buf.initial.size());
    for (const auto& f : buf.frames)
        size += 8 + kDiffStride * qsizetype(f.diffs.size());
    return size;
}

bool writeSpb(const ShowPlaybackBuffer& buf, const QByteArray& fingerprint, qint64 showId,
              const SpbSink& sink) {
    ChunkWriter w(sink);
    w.bytes(kHead);
    w.room(8);
    w.u16(ShowPlaybackBufferCodec::formatVersion);
    w.u16(ShowPlaybackBufferCodec::codecVersion);
    w.u32(std::uint32_t(showId));
    w.room(2);
    w.u16(std::uint32_t(fingerprint.size()));
    w.bytes(fingerprint);
    w.room(10);
    w.u32(nonNegative(buf.totalMs));
    w.u16(std::uint32_t(buf.tickMs));
    w.u32(nonNegative(buf.leadInMs));

    std::vector<int> universes = buf.universes;
    std::sort(universes.begin(), universes.end());
    w.room(2);
    w.u16(std::uint32_t(universes.size()));
    for (int u : universes) {
        w.room(2);
        w.u16(std::uint32_t(u));
    }

    // initial is ordered by universe already.
    w.room(2);
    w.u16(std::uint32_t(buf.initial.size()));
    static const QByteArray zeros(ShowPlaybackBuffer::kChannels, '\0');
    for (const auto& [u, bytes] : buf.initial) {
        w.room(2);
        w.u16(std::uint32_t(u));
        const qsizetype have = std::min<qsizetype>(bytes.size(), ShowPlaybackBuffer::kChannels);
        w.bytes(bytes.constData(), have);
        w.bytes(zeros.constData(), ShowPlaybackBuffer::kChannels - have);
    }

    w.room(4);
    w.u32(std::uint32_t(buf.frames.size()));
    for (const auto& f : buf.frames) {
        w.room(8);
        w.u32(nonNegative(f.durationMs));
        w.u32(std::uint32_t(f.diffs.size()));
        w.diffs(f.diffs);
        if (!w.ok()) return false;
    }
    w.bytes(kTail);
    w.flush();
    return w.ok();
}

QByteArray encodeSpb(const ShowPlaybackBuffer& buf, const QByteArray& fingerprint, qint64 showId) {
    QByteArray out(spbSize(buf, fingerprint), Qt::Uninitialized);
    char* p = out.data();
    writeSpb(buf, fingerprint, showId, [&p](const char* data, qsizetype n) {
        std::memcpy(p, data, std::size_t(n));
        p += n;
        return true;
    });
    Q_ASSERT(p == out.data() + out.size());
    return out;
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

namespace {

// Every field and count of the file in file order: what is damaged fails with the first fault
// the file holds. Each frame's diff records are handed to `frames.frame(r, frame, count)` with
// the reader at them, which decodes or steps over them; out.frames is sized from the frame
// count first, so a frame's diffs are built in place.
template <class Frames> void walkSpb(Reader& r, ShowPlaybackBuffer& out, Frames& frames) {
    r.expectMagic(kHead, "head");
    const std::uint32_t format = r.u16();
    if (format != ShowPlaybackBufferCodec::formatVersion)
        throw SpbCorruptError(QStringLiteral("format version %1 != 1").arg(format));
    r.u16(); // codec version, judged by the cache from the header
    r.u32(); // show id
    r.skip(r.u16());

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
    out.frames.resize(frameCount);
    frames.begin(frameCount);
    // Where the frames end; the player schedules each frame's start as an int too.
    qint64 endMs = out.leadInMs;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        ShowFrame& f = out.frames[i];
        f.durationMs = r.milliseconds("frame duration");
        endMs += f.durationMs;
        if (endMs > std::numeric_limits<int>::max())
            throw SpbCorruptError(QStringLiteral("frames end at %1 ms, out of range").arg(endMs));
        const std::uint32_t diffCount = r.u32();
        r.guardCount(diffCount, kDiffStride);
        frames.frame(r, i, diffCount);
    }
    frames.end();

    r.expectMagic(kTail, "tail");
    if (!r.atEnd())
        throw SpbCorruptError(
            QStringLiteral("trailing garbage (%1 bytes after tail)").arg(r.remaining()));
}

// Builds a frame's diffs from the `count` records at the reader, whose bounds were checked:
// allocated once, each diff built in place from its five bytes, a window's worth at a time.
void decodeDiffs(Reader& r, std::vector<ShowDiff>& diffs, std::uint32_t count) {
    diffs.reserve(count);
    qint64 left = count;
    while (left > 0) {
        r.need(kDiffStride);
        const qint64 run = std::min(left, r.inWindow() / kDiffStride);
        const DiffRecordIterator first(r.at());
        diffs.insert(diffs.end(), first, first + run);
        r.skip(run * kDiffStride);
        left -= run;
    }
}

// For a file in memory: where each frame's records are, built afterwards (in parts).
struct LocateFrames {
    std::vector<FrameRecords> records;
    qint64 diffBytes = 0;

    void begin(std::uint32_t frames) { records.resize(frames); }
    void frame(Reader& r, std::uint32_t i, std::uint32_t count) {
        records[i] = {r.pos(), count};
        r.skip(qint64(count) * kDiffStride);
        diffBytes += qint64(count) * kDiffStride;
    }
    void end() {}
};

// A run of whole frames whose diffs a helper builds, reading their bytes itself.
struct FrameBatch {
    std::uint32_t first = 0, end = 0;
    qint64 from = 0, to = 0; // the bytes of their records
};

// The batches the walk hands to helpers, and the errors met on the way. The walk never takes a
// batch back: one it handed out is read and built by a helper, however late that one starts.
class BatchQueue {
public:
    struct Abandoned {};

    bool empty() {
        std::lock_guard l(_m);
        if (_abandoned) throw Abandoned{};
        return _queue.empty();
    }
    void post(const FrameBatch& b) {
        std::lock_guard l(_m);
        _queue.push_back(b);
        _cv.notify_one();
    }
    // The next batch, or none once the walk is done and nothing is left (or the load was given
    // up).
    std::optional<FrameBatch> take() {
        std::unique_lock l(_m);
        _cv.wait(l, [&] { return !_queue.empty() || _done || _abandoned; });
        if (_abandoned || _queue.empty()) return std::nullopt;
        const FrameBatch b = _queue.front();
        _queue.pop_front();
        return b;
    }
    void done() {
        std::lock_guard l(_m);
        _done = true;
        _cv.notify_all();
    }
    // A helper's error, with where its batch starts; the load is given up.
    void fail(qint64 at, std::exception_ptr e) {
        std::lock_guard l(_m);
        if (!_error || at < _errorAt) _error = std::move(e), _errorAt = at;
        _abandoned = true;
        _cv.notify_all();
    }
    // The helpers' first error in file order (helpers only ever work behind the walk, so it
    // comes before any error of the walk's own).
    std::exception_ptr error() {
        std::lock_guard l(_m);
        return _error;
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    std::deque<FrameBatch> _queue;
    bool _done = false;
    bool _abandoned = false;
    std::exception_ptr _error;
    qint64 _errorAt = 0;
};

// For a file read as it is walked: the walk builds the frames of a batch itself while its
// bytes are in the window, or, when no helper has a batch waiting, steps over them and hands
// them to one, which reads them again from the page cache. Every core stays busy and no
// more than one batch waits.
struct ShareFrames {
    static constexpr qint64 kBatchBytes = qint64(512) << 10;

    ShowPlaybackBuffer& out;
    BatchQueue& queue;
    bool helpers;
    std::vector<FrameRecords> records; // of the frames handed to helpers
    FrameBatch batch;
    bool handOut = false;

    void begin(std::uint32_t frames) {
        if (helpers) records.resize(frames);
    }
    void frame(Reader& r, std::uint32_t i, std::uint32_t count) {
        const qint64 bytes = qint64(count) * kDiffStride;
        if (batch.first == batch.end) {
            batch = {i, i, r.pos(), r.pos()};
            handOut = helpers && queue.empty();
        }
        if (handOut) {
            records[i] = {r.pos(), count};
            r.skip(bytes);
        } else {
            decodeDiffs(r, out.frames[i].diffs, count);
        }
        batch.end = i + 1;
        batch.to = r.pos();
        if (batch.to - batch.from >= kBatchBytes) end();
    }
    void end() {
        if (handOut && batch.first != batch.end) queue.post(batch);
        batch.first = batch.end;
    }
};

// A helper: builds the frames of each batch it is given, reading their bytes through a
// window of its own.
void buildBatches(BatchQueue& queue, const SpbReadAt& readAt, qint64 size,
                  const std::vector<FrameRecords>& records, ShowFrame* frames) {
    while (const auto b = queue.take()) {
        try {
            Reader r(readAt, size, b->from, b->to);
            for (std::uint32_t i = b->first; i < b->end; ++i) {
                r.skip(records[i].at - r.pos());
                decodeDiffs(r, frames[i].diffs, records[i].count);
            }
        } catch (...) {
            queue.fail(b->from, std::current_exception());
            return;
        }
    }
}

} // namespace

ShowPlaybackBuffer decodeSpb(const QByteArray& bytes) {
    Reader r(bytes);
    ShowPlaybackBuffer out;
    LocateFrames located;
    walkSpb(r, out, located);
    fillDiffs(bytes, located.records, out.frames, located.diffBytes);
    return out;
}

ShowPlaybackBuffer readAndDecodeSpb(const QByteArray& head, qint64 size, const SpbReadAt& readAt,
                                    unsigned threads) {
    // A helper pays for a thread's start and for reading its batches a second time: worth it
    // from some megabytes of frames on, one per allowed core.
    constexpr qint64 kBytesPerThread = qint64(8) << 20;
    const auto wanted =
        std::size_t(std::clamp<qint64>(size / kBytesPerThread, 1, std::max(1u, threads)) - 1);
    ShowPlaybackBuffer out;
    BatchQueue queue;
    ShareFrames share{out, queue, wanted > 0, {}, {}, false};
    std::vector<std::thread> helpers;
    auto joinAll = [&] {
        queue.done();
        for (auto& t : helpers)
            t.join();
    };
    try {
        Reader r(readAt, size, 0, size, head);
        // The helpers start once the frames are sized: what they build goes in place.
        struct StartHelpers {
            ShareFrames& share;
            std::vector<std::thread>& helpers;
            std::size_t wanted;
            BatchQueue& queue;
            const SpbReadAt& readAt;
            qint64 size;
            ShowPlaybackBuffer& out;
            void begin(std::uint32_t frames) {
                share.begin(frames);
                for (std::size_t k = 0; k < wanted; ++k) {
                    try {
                        helpers.emplace_back(buildBatches, std::ref(queue), std::cref(readAt), size,
                                             std::cref(share.records), out.frames.data());
                    } catch (const std::system_error&) {
                        break; // no thread to be had: the walk builds what is left itself
                    }
                }
                share.helpers = !helpers.empty();
            }
            void frame(Reader& r, std::uint32_t i, std::uint32_t count) {
                share.frame(r, i, count);
            }
            void end() { share.end(); }
        } frames{share, helpers, wanted, queue, readAt, size, out};
        walkSpb(r, out, frames);
    } catch (const BatchQueue::Abandoned&) {
        // A helper failed: its error is the one to give.
    } catch (...) {
        // The batches handed out lie before this fault: they are still built, so that a read
        // of theirs that fails is the error given, in file order.
        joinAll();
        if (const auto e = queue.error()) std::rethrow_exception(e);
        throw;
    }
    joinAll();
    if (const auto e = queue.error()) std::rethrow_exception(e);
    return out;
}

} // namespace kl
