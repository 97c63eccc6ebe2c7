#include "Models/Data/show_playback_buffer_codec.h"

#include "Controllers/Helpers/cpu_count.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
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

class Reader {
public:
    // With `arrived`, bytes are read only once arrived(end) returned: the file is still being
    // read in behind the reader (it throws when the bytes cannot come).
    explicit Reader(const QByteArray& bytes, std::function<void(qint64)> arrived = {})
        : _b(bytes), _arrived(std::move(arrived)) {}

    void need(qint64 n) const {
        if (n < 0 || _pos + n > _b.size())
            throw SpbCorruptError(QStringLiteral("unexpected EOF (need %1 at %2, len %3)")
                                      .arg(n)
                                      .arg(_pos)
                                      .arg(_b.size()));
        if (_arrived && _pos + n > _arrivedEnd) {
            _arrived(_pos + n);
            _arrivedEnd = _pos + n;
        }
    }
    // Steps over n bytes that are within the file, whether they have arrived yet or not.
    void skip(qint64 n) {
        if (n < 0 || _pos + n > _b.size()) need(n);
        _pos += n;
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
        // A copy, never a share: the bytes may be a mapped file that is gone after decoding.
        QByteArray out(_b.constData() + _pos, n);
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
    qint64 pos() const { return _pos; }
    qint64 remaining() const { return _b.size() - _pos; }
    bool atEnd() const { return _pos == _b.size(); }

private:
    const QByteArray& _b;
    qint64 _pos = 0;
    std::function<void(qint64)> _arrived;
    mutable qint64 _arrivedEnd = 0;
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

// A file's buffer, the record of where each frame's diffs are, and the bytes they take.
struct WalkedSpb {
    ShowPlaybackBuffer out;
    std::vector<FrameRecords> records;
    qint64 diffBytes = 0;
};

// Every field and count of the file in file order, the diffs only located: what is damaged
// fails with the first fault the file holds, before a single diff is built.
WalkedSpb walkSpb(Reader& r) {
    r.expectMagic(kHead, "head");
    const std::uint32_t format = r.u16();
    if (format != ShowPlaybackBufferCodec::formatVersion)
        throw SpbCorruptError(QStringLiteral("format version %1 != 1").arg(format));
    r.u16(); // codec version, judged by the cache from the header
    r.u32(); // show id
    r.skip(r.u16());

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

    // The frames' headers first: every count and time is judged, in file order, before a
    // single diff is built, so a damaged file still fails with the first fault it holds.
    const std::uint32_t frameCount = r.u32();
    r.guardCount(frameCount, 8);
    std::vector<FrameRecords> records(frameCount);
    out.frames.resize(frameCount);
    // Where the frames end; the player schedules each frame's start as an int too.
    qint64 endMs = out.leadInMs;
    qint64 diffBytes = 0;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        out.frames[i].durationMs = r.milliseconds("frame duration");
        endMs += out.frames[i].durationMs;
        if (endMs > std::numeric_limits<int>::max())
            throw SpbCorruptError(QStringLiteral("frames end at %1 ms, out of range").arg(endMs));
        const std::uint32_t diffCount = r.u32();
        r.guardCount(diffCount, kDiffStride);
        records[i] = {r.pos(), diffCount};
        r.skip(qint64(diffCount) * kDiffStride);
        diffBytes += qint64(diffCount) * kDiffStride;
    }

    r.expectMagic(kTail, "tail");
    if (!r.atEnd())
        throw SpbCorruptError(
            QStringLiteral("trailing garbage (%1 bytes after tail)").arg(r.remaining()));
    return {std::move(out), std::move(records), diffBytes};
}

// The parts of a file read side by side, and the waits on them: the walk waits for the bytes
// it reads, and each part's builder for the walk and for the bytes of its frames.
class ArrivingParts {
public:
    enum State { pending, whole, cut, failed };
    struct Abandoned {};

    explicit ArrivingParts(std::vector<qint64> ends)
        : _ends(std::move(ends)), _state(_ends.size()) {}

    void arrived(std::size_t k, State state) {
        std::lock_guard l(_m);
        _state[k] = state;
        _cv.notify_all();
    }
    // Returns once bytes [0, upTo) are in; throws when they cannot come, Abandoned when the
    // load was given up meanwhile.
    void waitFor(qint64 upTo) {
        std::unique_lock l(_m);
        for (std::size_t k = 0; k < _ends.size() && (k == 0 || _ends[k - 1] < upTo); ++k) {
            _cv.wait(l, [&] { return _state[k] != pending || _abandoned; });
            if (_abandoned) throw Abandoned{};
            if (_state[k] == failed) throw SpbReadError("the file could not be read");
            if (_state[k] == cut)
                throw SpbCorruptError(QStringLiteral("unexpected EOF (the file was cut at %1)")
                                          .arg(k ? _ends[k - 1] : 0));
        }
    }
    void walked() {
        std::lock_guard l(_m);
        _walked = true;
        _cv.notify_all();
    }
    void waitForWalk() {
        std::unique_lock l(_m);
        _cv.wait(l, [&] { return _walked || _abandoned; });
        if (!_walked) throw Abandoned{};
    }
    void abandon() {
        std::lock_guard l(_m);
        _abandoned = true;
        _cv.notify_all();
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    const std::vector<qint64> _ends;
    std::vector<State> _state;
    bool _walked = false;
    bool _abandoned = false;
};

} // namespace

ShowPlaybackBuffer decodeSpb(const QByteArray& bytes) {
    Reader r(bytes);
    WalkedSpb w = walkSpb(r);
    fillDiffs(bytes, w.records, w.out.frames, w.diffBytes);
    return std::move(w.out);
}

ShowPlaybackBuffer readAndDecodeSpb(QByteArray& bytes, qint64 have, const SpbReadAt& readAt,
                                    unsigned threads) {
    const qint64 size = bytes.size();
    constexpr qint64 kBytesPerPart = qint64(8) << 20;
    const auto parts =
        std::size_t(std::clamp<qint64>((size - have) / kBytesPerPart, 1, std::max(1u, threads)));
    // Part 0 is what the caller read already; parts 1.. split the rest.
    std::vector<qint64> ends{have};
    for (std::size_t k = 1; k <= parts; ++k)
        ends.push_back(have + (size - have) * qint64(k) / qint64(parts));
    auto readPart = [&](std::size_t k) {
        const qint64 from = ends[k - 1], len = ends[k] - from;
        const qint64 got = len > 0 ? readAt(bytes.data() + from, from, len) : 0;
        return got < 0     ? ArrivingParts::failed
               : got < len ? ArrivingParts::cut
                           : ArrivingParts::whole;
    };
    if (parts == 1) {
        const auto state = readPart(1);
        if (state == ArrivingParts::failed) throw SpbReadError("the file could not be read");
        if (state == ArrivingParts::cut)
            throw SpbCorruptError(QStringLiteral("unexpected EOF (the file was cut short)"));
        return decodeSpb(bytes);
    }

    ArrivingParts arriving(ends);
    arriving.arrived(0, ArrivingParts::whole);
    WalkedSpb w;
    // The frames whose diffs start in parts [first, last], built once the walk located them.
    auto build = [&](std::size_t first, std::size_t last) {
        arriving.waitForWalk();
        const auto at = [&](qint64 pos) {
            return std::size_t(
                std::partition_point(w.records.begin(), w.records.end(),
                                     [pos](const FrameRecords& f) { return f.at < pos; }) -
                w.records.begin());
        };
        const std::size_t from = first == 0 ? 0 : at(ends[first - 1]);
        const std::size_t to = at(ends[last]);
        if (from == to) return;
        const FrameRecords& end = w.records[to - 1];
        arriving.waitFor(end.at + qint64(end.count) * kDiffStride);
        const auto* base = reinterpret_cast<const unsigned char*>(bytes.constData());
        for (std::size_t i = from; i < to; ++i) {
            const DiffRecordIterator d(base + w.records[i].at);
            w.out.frames[i].diffs.assign(d, d + w.records[i].count);
        }
    };
    // Each helper reads its part, then builds its frames while the others still read or
    // build: the reading and the building overlap, and no core waits for the slowest read.
    std::vector<std::exception_ptr> errors(parts + 1);
    std::vector<std::thread> helpers;
    for (std::size_t k = 2; k <= parts; ++k) {
        try {
            helpers.emplace_back([&, k] {
                try {
                    arriving.arrived(k, readPart(k));
                    build(k, k);
                } catch (const ArrivingParts::Abandoned&) {
                } catch (...) {
                    errors[k] = std::current_exception();
                    arriving.abandon();
                }
            });
        } catch (const std::system_error&) {
            break; // no thread to be had: this one reads and builds the parts left
        }
    }
    const std::size_t firstMine = helpers.size() + 2; // parts from here on are this thread's
    for (std::size_t k = firstMine; k <= parts; ++k)
        arriving.arrived(k, readPart(k));
    auto joinAll = [&] {
        for (auto& t : helpers)
            t.join();
    };
    try {
        arriving.arrived(1, readPart(1));
        Reader r(bytes, [&](qint64 upTo) { arriving.waitFor(upTo); });
        w = walkSpb(r);
        arriving.walked();
        build(0, 1);
        for (std::size_t k = firstMine; k <= parts; ++k)
            build(k, k);
    } catch (const ArrivingParts::Abandoned&) {
        // A helper failed: its error is the one to give.
    } catch (...) {
        arriving.abandon();
        joinAll();
        throw;
    }
    joinAll();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
    return std::move(w.out);
}

} // namespace kl
