/*
 * Builds and reads the messages exchanged with an engine. A message is a list of QVariants that
 * starts with an integer command or event code, except the command port message, which carries
 * just the port. Decoders check size, code and element types before they read, and answer nullopt
 * on a mismatch. Bulk writes travel as one packed, big-endian byte array: EngineWriteBatchWriter
 * fills it for viewWriteBatch, and EngineMergeWriter records buffer calls that EngineMergeCalls
 * checks in full and then replays. EngineSentBuffers keeps the values last stored per universe
 * behind a mutex.
 */
#include "Controllers/Network/engine_messages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace kl {

namespace {
int code(EngineCommand c) {
    return static_cast<int>(c);
}
int code(EngineEvent e) {
    return static_cast<int>(e);
}

// A bool is not accepted, so a flag in the wrong position cannot pass as a number. The test is on
// the stored type, not on whether QVariant could convert it.
bool isInt(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
           t == QMetaType::ULongLong;
}
// The type must match exactly: a number is refused even though QVariant could turn it into text,
// and so is the empty QVariant that sendRaw puts in for an absent address.
bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}
bool isBytes(const QVariant& v) {
    return v.typeId() == QMetaType::QByteArray;
}
} // namespace

// Gives -1 when there is no leading integer, as for an empty message or the one made by
// commandPort, so that a caller can compare the result with a code without checking first.
int EngineMessages::typeOf(const EngineMessage& m) {
    if (m.isEmpty() || !isInt(m[0])) return -1;
    return m[0].toInt();
}

// One counter serves all instances, so a place filled by one EngineSentBuffers cannot match the
// epoch of another. The first number given out is 1.
quint64 EngineSentBuffers::nextEpoch() {
    static std::atomic<quint64> last{0};
    return ++last;
}

// Each entry carries a place that the caller keeps between calls: a pointer into _values and the
// epoch it was taken in. While the epoch matches, the map lookup is skipped and only the half-open
// range from..to is copied: from 10 to 14 copies indices 10 to 13, and equal ends copy nothing.
// This needs a map whose values stay put when other universes are inserted.
void EngineSentBuffers::store(const std::vector<Entry>& universes) {
    std::lock_guard lock(_mutex);
    for (const auto& e : universes) {
        // The epoch must be compared before the pointer is followed, since clear() leaves old
        // pointers dangling. On a mismatch the whole universe is copied and from and to are
        // ignored, because the map may hold nothing yet for the bytes outside that range.
        if (e.place->epoch != _epoch) {
            *e.place = Place{&_values[e.universe], _epoch};
            *e.place->values = *e.values;
        } else if (e.from < e.to) {
            std::memcpy(e.place->values->data() + e.from, e.values->data() + e.from,
                        std::size_t(e.to - e.from));
        }
    }
}

// Returns a copy taken under the lock, so it stays valid through later store() and clear() calls.
// A universe not stored since the last clear() gives nullopt.
std::optional<QByteArray> EngineSentBuffers::read(int universe) const {
    std::lock_guard lock(_mutex);
    auto it = _values.find(universe);
    if (it == _values.end()) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(it->second.data()),
                      qsizetype(it->second.size()));
}

void EngineSentBuffers::clear() {
    std::lock_guard lock(_mutex);
    _values.clear();
    _epoch = nextEpoch(); // every place kept so far points into the cleared map
}

// The flush flag is appended only when it is set, so the message has four elements without it and
// five with it. setLayerChannel carries its flag in both cases.
EngineMessage EngineMessages::setChannel(int u, int ch, int v, bool flush) {
    if (flush) return {code(EngineCommand::setChannel), u, ch, v, true};
    return {code(EngineCommand::setChannel), u, ch, v};
}
EngineMessage EngineMessages::setLayerChannel(DmxSource source, int u, int ch, int v, bool flush) {
    return {code(EngineCommand::setLayerChannel), static_cast<int>(source), u, ch, v, flush};
}
EngineMessage EngineMessages::setUniverse(int u, const QByteArray& data) {
    return {code(EngineCommand::setUniverse), u, data};
}

// Resizing can move the array, so the write position and the count field of the open record are
// kept as offsets and turned back into pointers afterwards. The size at least doubles, with a
// floor of 64: with 60 bytes used of 64 and 30 more wanted, the larger of 90 and 128 is taken, so
// 128.
void EngineWriteBatchWriter::grow(qsizetype more) {
    const qsizetype used = written();
    const qsizetype countAt = _countAt ? _countAt - _records.constData() : -1;
    const qsizetype size = std::max({used + more, 2 * _records.size(), qsizetype(64)});
    _records.resize(size);
    _at = _records.data() + used;
    _end = _records.data() + size;
    if (countAt >= 0) _countAt = _records.data() + countAt;
}

// A change takes three bytes, two for the channel and one for the value. Two universes with ten
// changes in total need two record heads plus 30 bytes.
void EngineWriteBatchWriter::reserve(int universes, int changes) {
    const qsizetype need =
        qsizetype(universes) * EngineWriteBatchView::kRecordHead + qsizetype(changes) * 3;
    if (_end - _at < need) grow(need);
}

// Leaves the writer empty. The open record has to be closed first, and the array cut to the
// written length while _at is still valid; spare bytes left at the end would be read as further
// records.
EngineMessage EngineWriteBatchWriter::take(bool blackoutAllFirst, bool flush) {
    endUniverse();
    _records.resize(written());
    // The array is about to leave the writer, so no pointer into it may remain.
    _at = _end = nullptr;
    EngineMessage m;
    m.reserve(4);
    m.emplaceBack(static_cast<int>(EngineCommand::writeBatch));
    m.emplaceBack(blackoutAllFirst);
    // The records move into the message, with no count of references taken and dropped.
    m.emplaceBack(QMetaType::fromType<QByteArray>());
    static_cast<QByteArray*>(m.back().data())->swap(_records);
    m.emplaceBack(flush);
    _records = QByteArray();
    _universes = 0;
    return m;
}

// One byte array for the whole batch: a record per universe (see EngineWriteBatchView), so a
// frame of many universes costs two allocations, not two per universe.
EngineMessage EngineMessages::writeBatch(const EngineWriteBatch& b) {
    // The changes are counted first so that reserve() can size the array once, before any record
    // is written.
    std::size_t changes = 0;
    for (const auto& w : b.universes)
        changes += w.changes.size();
    EngineWriteBatchWriter writer;
    writer.reserve(int(b.universes.size()), int(changes));
    for (const auto& w : b.universes) {
        writer.beginUniverse(w.universe, w.blackoutFirst);
        for (const auto& [channel, value] : w.changes)
            writer.change(channel, value);
    }
    return writer.take(b.blackoutAllFirst, b.flush);
}

// Checks every record before handing out the view, so walking the view needs no bounds checks. The
// view borrows the bytes: the message must outlive it and must not be modified meanwhile.
std::optional<EngineWriteBatchView> EngineMessages::viewWriteBatch(const EngineMessage& m) {
    if (m.size() < 4 || typeOf(m) != code(EngineCommand::writeBatch) ||
        m[1].typeId() != QMetaType::Bool || !isBytes(m[2]) || m[3].typeId() != QMetaType::Bool)
        return std::nullopt;
    // The array inside the message itself: the view points into it.
    const auto* records = static_cast<const QByteArray*>(m[2].constData());
    const auto* begin = reinterpret_cast<const unsigned char*>(records->constData());
    const auto* end = begin + records->size();
    for (const unsigned char* p = begin; p < end;) {
        // A record is the universe number, a flag byte at offset 4, the change count at offset 5,
        // and then three bytes per change. A tail shorter than a head makes the whole batch
        // invalid.
        if (end - p < EngineWriteBatchView::kRecordHead) return std::nullopt;
        const int count = EngineWriteBatchView::readInt(p + 5);
        if (p[4] > 1 || count < 0) return std::nullopt;
        p += EngineWriteBatchView::kRecordHead;
        // Dividing the bytes left, instead of multiplying the count, keeps a huge count from
        // overflowing. With 10 bytes left the quotient is 3, so a count of 4 is refused.
        if ((end - p) / 3 < count) return std::nullopt;
        for (const unsigned char* c = p + std::ptrdiff_t(count) * 3; p < c; p += 3) {
            // The high byte comes first: bytes 1 and 44 give channel 300. Channels count from 1,
            // so 0 is refused as well as anything above 512.
            const int channel = (p[0] << 8) | p[1];
            if (channel < 1 || channel > 512) return std::nullopt;
        }
    }
    EngineWriteBatchView view;
    view.blackoutAllFirst = m[1].toBool();
    view.flush = m[3].toBool();
    view._begin = begin;
    view._end = end;
    return view;
}

// Makes a copy that owns its data and can outlive the message, unlike the view it is built from.
std::optional<EngineWriteBatch> EngineMessages::decodeWriteBatch(const EngineMessage& m) {
    const auto view = viewWriteBatch(m);
    if (!view) return std::nullopt;
    EngineWriteBatch b;
    b.blackoutAllFirst = view->blackoutAllFirst;
    b.flush = view->flush;
    view->forEachUniverse(
        [&b](int universe, bool blackoutFirst, const unsigned char* changes, int count) {
            EngineUniverseWrite w{universe, blackoutFirst, {}};
            w.changes.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i, changes += 3)
                w.changes.emplace_back((changes[0] << 8) | changes[1], changes[2]);
            b.universes.push_back(std::move(w));
        });
    return b;
}

// ---- the calls of a merge buffer ----

namespace {

// The first byte of each recorded call. The numbers are the format shared by EngineMergeWriter and
// oneCall, so changing one breaks agreement between the two sides. Zero is left free: CallReader
// returns 0 on a failed read, and that then matches no call.
enum class Call : std::uint8_t {
    mode = 1,
    setValue = 2,
    setRange = 3,
    timelineNow = 4,
    release = 5,
    exclusive = 6,
    blackout = 7,
    blackoutAll = 8,
    holdUntil = 9,
    cancel = 10,
    flush = 11,
    restore = 12,
    holdEnd = 13,
    timelineHeld = 14,
};
constexpr int kSlots = DmxMergeBuffer::kSlots;
// Written in place of a source number when there is no source, in the exclusive call and in the
// owner bytes of a restore.
constexpr std::uint8_t kNone = 0xFF;

// Reads the calls' fields; every read past the end fails the reader for good.
class CallReader {
public:
    // Keeps bare pointers, so the byte array must outlive the reader and stay unchanged.
    explicit CallReader(const QByteArray& bytes)
        : _p(reinterpret_cast<const unsigned char*>(bytes.constData())), _end(_p + bytes.size()) {}
    bool ok() const { return _ok; }
    bool atEnd() const { return _p == _end; }
    // A failure does not move the position, so atEnd() may never become true afterwards; a loop
    // over calls must also stop on failure. Once _ok is false, even a request that would fit is
    // refused.
    bool has(std::ptrdiff_t n) {
        if (_end - _p < n) _ok = false;
        return _ok;
    }
    int u8() { return has(1) ? *_p++ : 0; }
    int u16() {
        if (!has(2)) return 0;
        const int v = (_p[0] << 8) | _p[1];
        _p += 2;
        return v;
    }
    // The cast to 32 bits restores the sign: FF FF FF FE reads as -2. The wider return type lets
    // callers multiply a count by a record size without overflow.
    std::int64_t i32() {
        if (!has(4)) return 0;
        const auto v = std::int32_t((quint32(_p[0]) << 24) | (quint32(_p[1]) << 16) |
                                    (quint32(_p[2]) << 8) | quint32(_p[3]));
        _p += 4;
        return v;
    }
    // Both halves pass through an unsigned 32-bit type, since a low half with its top bit set
    // would otherwise sign-extend and overwrite the high half. Separate statements fix the reading
    // order, high half first.
    std::int64_t i64() {
        const auto hi = std::uint64_t(std::uint32_t(i32()));
        const auto lo = std::uint64_t(std::uint32_t(i32()));
        return std::int64_t((hi << 32) | lo);
    }
    // Null means failure, while a length of 0 succeeds and returns the current position. The
    // pointer refers to the original array; nothing is copied.
    const unsigned char* bytes(std::ptrdiff_t n) {
        if (n < 0 || !has(n)) return nullptr;
        const auto* at = _p;
        _p += n;
        return at;
    }
    void fail() { _ok = false; }

private:
    const unsigned char* _p;
    const unsigned char* _end;
    bool _ok = true;
};

// Guards the cast, so a number outside the known sources never becomes a DmxSource.
std::optional<DmxSource> sourceOf(int v) {
    if (v < 0 || v >= kDmxSourceCount) return std::nullopt;
    return static_cast<DmxSource>(v);
}

// Reads one call; with a buffer, makes it there. False when it is malformed.
bool oneCall(CallReader& r, DmxMergeBuffer* buffer, std::vector<int>* restored) {
    // valid() comes through here without a buffer and play() again with one, so a case must
    // consume the same bytes both times and finish its checks before it touches the buffer.
    switch (static_cast<Call>(r.u8())) {
    case Call::mode: {
        const int m = r.u8();
        if (m > 1) return false;
        if (buffer && r.ok()) buffer->mode = static_cast<DmxMergeMode>(m);
        return r.ok();
    }
    case Call::setValue: {
        const auto s = sourceOf(r.u8());
        // Variables in one declaration are initialised from left to right, so the reads follow the
        // written order. As arguments of a single function call their order would not be fixed.
        const int u = int(r.i32()), ch = r.u16(), v = r.u8();
        if (!s || ch < 1 || ch > kSlots || !r.ok()) return false;
        if (buffer) buffer->setValue(*s, u, ch, v);
        return true;
    }
    case Call::setRange: {
        const auto s = sourceOf(r.u8());
        const int u = int(r.i32()), first = r.u16(), n = r.u16();
        const auto* values = r.bytes(n);
        // The last channel is first + n - 1: starting at 10 with 3 values covers 10 to 12. A range
        // without values counts as malformed.
        if (!s || !values || n < 1 || first < 1 || first + n - 1 > kSlots) return false;
        if (buffer) buffer->setRange(*s, u, first, std::vector<int>(values, values + n));
        return true;
    }
    case Call::timelineNow: {
        // Four bytes a channel: slot (2), value, owner.
        const int u = int(r.i32()), n = r.u16();
        const auto* bytes = r.bytes(std::ptrdiff_t(n) * 4);
        if (!bytes) return false;
        // Slots count from 0, unlike the channels of setValue and setRange, so kSlots itself is
        // already out of range. The raw bytes go on to the buffer unconverted, which is why they
        // are checked here.
        for (const auto* w = bytes; w < bytes + std::ptrdiff_t(n) * 4; w += 4)
            if (((w[0] << 8) | w[1]) >= kSlots || w[3] > 2) return false;
        if (buffer) buffer->writeTimelineSlots(u, bytes, n);
        return true;
    }
    case Call::timelineHeld: {
        // Four bytes a channel: slot (2), held word (2).
        const int u = int(r.i32()), n = r.u16();
        const auto* bytes = r.bytes(std::ptrdiff_t(n) * 4);
        if (!bytes) return false;
        // A held word may carry a value in its low byte plus the kTakes and kGivesUp bits; another
        // bit makes the call malformed.
        for (const auto* w = bytes; w < bytes + std::ptrdiff_t(n) * 4; w += 4)
            if (((w[0] << 8) | w[1]) >= kSlots ||
                (((w[2] << 8) | w[3]) & ~(0xFF | DmxHeldWrite::kTakes | DmxHeldWrite::kGivesUp)) !=
                    0)
                return false;
        if (buffer) {
            DmxHeldSlots list(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i, bytes += 4)
                list[std::size_t(i)] = {(bytes[0] << 8) | bytes[1],
                                        std::int16_t((bytes[2] << 8) | bytes[3])};
            buffer->holdTimelineSlots(u, list);
        }
        return true;
    }
    case Call::release: {
        const auto s = sourceOf(r.u8());
        if (!s || !r.ok()) return false;
        if (buffer) buffer->releaseSource(*s);
        return true;
    }
    case Call::exclusive: {
        const int v = r.u8();
        const auto s = sourceOf(v);
        // kNone is the one number outside the sources that is accepted, and it clears the
        // exclusive source.
        if ((!s && v != kNone) || !r.ok()) return false;
        if (buffer) {
            if (s)
                buffer->setExclusiveSource(*s);
            else
                buffer->clearExclusiveSource();
        }
        return true;
    }
    case Call::blackout: {
        const int u = int(r.i32());
        if (!r.ok()) return false;
        if (buffer) buffer->blackout(u);
        return true;
    }
    case Call::blackoutAll:
        if (buffer) buffer->blackoutAll();
        return true;
    case Call::holdUntil: {
        const auto due = r.i64();
        const int tag = int(r.i32());
        if (!r.ok()) return false;
        if (buffer) buffer->holdUntil(Monotonic(Micros(due)), tag);
        return true;
    }
    case Call::cancel: {
        // The tag precedes the time here, the reverse of holdUntil; followCancel writes them in
        // this order.
        const int tag = int(r.i32());
        const auto at = r.i64();
        if (!r.ok()) return false;
        if (buffer) buffer->cancelPending(tag, Monotonic(Micros(at)));
        return true;
    }
    case Call::flush:
        if (buffer) buffer->flush();
        return true;
    case Call::holdEnd:
        if (buffer) buffer->endHold();
        return true;
    case Call::restore: {
        // The state is assembled here and reaches the buffer only after the last field has been
        // read, so a malformed restore leaves the buffer as it was.
        DmxMergeBufferState state;
        const int m = r.u8();
        const int x = r.u8();
        if (m > 1 || (!sourceOf(x) && x != kNone)) return false;
        state.mode = static_cast<DmxMergeMode>(m);
        state.exclusive = sourceOf(x);
        const auto layers = r.i32();
        // A layer is one source byte, four universe bytes and kSlots values. Checking the total
        // once refuses an inflated count before anything is allocated, and guarantees that bytes()
        // below does not return null. With zero layers has(0) still reports an earlier failed
        // read.
        if (layers < 0 || !r.has(layers * (5 + kSlots))) return false;
        for (std::int64_t i = 0; i < layers; ++i) {
            auto& l = state.layers.emplace_back();
            const auto s = sourceOf(r.u8());
            if (!s) return false;
            l.source = *s;
            l.universe = int(r.i32());
            std::memcpy(l.values.data(), r.bytes(kSlots), kSlots);
        }
        const auto owners = r.i32();
        if (owners < 0 || !r.has(owners * (4 + kSlots))) return false;
        for (std::int64_t i = 0; i < owners; ++i) {
            auto& [u, list] = state.owners.emplace_back();
            u = int(r.i32());
            const auto* bytes = r.bytes(kSlots);
            for (int k = 0; k < kSlots; ++k) {
                // Owners are kept as signed numbers, with -1 for none, which is what kNone turns
                // into.
                const auto o = sourceOf(bytes[k]);
                if (!o && bytes[k] != kNone) return false;
                list[std::size_t(k)] = o ? static_cast<std::int8_t>(*o) : std::int8_t(-1);
            }
        }
        const auto held = r.i32();
        if (held < 0) return false;
        // Held entries vary in length, so their total cannot be checked ahead. The loop stops at
        // the first failed read instead of running on to a large count.
        for (std::int64_t i = 0; i < held && r.ok(); ++i) {
            auto& h = state.held.emplace_back();
            h.due = Monotonic(Micros(r.i64()));
            h.tag = int(r.i32());
            const int flush = r.u8();
            const auto universes = r.i32();
            if (flush > 1 || universes < 0 || !r.has(universes * (4 + 2 * kSlots))) return false;
            h.flush = flush == 1;
            for (std::int64_t k = 0; k < universes; ++k) {
                auto& [u, words] = h.universes.emplace_back();
                u = int(r.i32());
                for (auto& slot : words) {
                    // followRestore writes negative words as 0xFFFF, and they come back as -1. The
                    // words that are not negative get the same bit check as in timelineHeld.
                    const int w = r.u16();
                    slot = w == 0xFFFF ? std::int16_t(-1) : std::int16_t(w);
                    if (slot >= 0 &&
                        (slot & ~(0xFF | DmxHeldWrite::kTakes | DmxHeldWrite::kGivesUp)))
                        return false;
                }
            }
        }
        // Catches a read that failed without returning, such as the one that ends the held loop
        // early.
        if (!r.ok()) return false;
        if (buffer) {
            buffer->restore(state);
            // Takes one number per layer, so a universe with several layers appears several times.
            if (restored)
                for (const auto& l : state.layers)
                    restored->push_back(l.universe);
        }
        return true;
    }
    }
    return false;
}

} // namespace

// Hands out n bytes and counts them as used at once, so the caller must fill all of them. The
// pointer holds only until the next call, which may move the array. The array's size is its
// capacity and _used the real length: with 250 of 256 used and 10 more wanted, it grows to 512.
std::uint8_t* EngineMergeWriter::room(qsizetype n) {
    if (_used + n > _bytes.size())
        _bytes.resize(std::max({_used + n, 2 * _bytes.size(), qsizetype(256)}));
    auto* at = reinterpret_cast<std::uint8_t*>(_bytes.data()) + _used;
    _used += n;
    return at;
}
// High byte first, as CallReader::u16 reads it: 513 becomes 2, 1. Bits above the lowest 16 are
// dropped.
void EngineMergeWriter::put16(int v) {
    auto* p = room(2);
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}
// Sends the low 32 bits, so negative numbers survive the trip; put64 relies on this cut to write
// its low half.
void EngineMergeWriter::put32(std::int64_t v) {
    const auto u = std::uint32_t(v);
    auto* p = room(4);
    p[0] = std::uint8_t(u >> 24);
    p[1] = std::uint8_t(u >> 16);
    p[2] = std::uint8_t(u >> 8);
    p[3] = std::uint8_t(u);
}
void EngineMergeWriter::put64(std::int64_t v) {
    put32(std::int64_t(std::uint64_t(v) >> 32));
    put32(v);
}
// The count must rise once per call, because lone() judges by it.
void EngineMergeWriter::begin(std::uint8_t code) {
    ++_calls;
    put(code);
}

void EngineMergeWriter::followMode(DmxMergeMode mode) {
    begin(std::uint8_t(Call::mode));
    put(std::uint8_t(mode));
}
void EngineMergeWriter::followSetValue(DmxSource source, int u, int channel, int value) {
    // Must come before begin(), which raises _calls. Only a setValue that is the first call since
    // the last take() is remembered.
    if (_calls == 0) _lone = Lone{source, u, channel, value, false};
    begin(std::uint8_t(Call::setValue));
    put(std::uint8_t(source));
    put32(u);
    put16(channel);
    put(std::uint8_t(value));
}
// Each value is reduced to its low byte, so 256 would be sent as 0.
void EngineMergeWriter::followSetRange(DmxSource source, int u, int first,
                                       const std::vector<int>& values) {
    begin(std::uint8_t(Call::setRange));
    put(std::uint8_t(source));
    put32(u);
    put16(first);
    put16(int(values.size()));
    auto* p = room(qsizetype(values.size()));
    for (int v : values)
        *p++ = std::uint8_t(v);
}
// A show's frame is these two, universe after universe: written in place, in one piece each.
void EngineMergeWriter::followTimelineSlots(int u, const std::vector<DmxSlotWrite>& list) {
    // Counted here because this method writes its code byte itself and bypasses begin().
    ++_calls;
    const auto n = qsizetype(list.size());
    // Seven bytes of head, being the code, four for the universe and two for the count, then four
    // per write: three writes take 19 bytes. The stores below must fill exactly this much.
    auto* p = room(7 + n * 4);
    const auto number = std::uint32_t(u);
    *p++ = std::uint8_t(Call::timelineNow);
    *p++ = std::uint8_t(number >> 24);
    *p++ = std::uint8_t(number >> 16);
    *p++ = std::uint8_t(number >> 8);
    *p++ = std::uint8_t(number);
    *p++ = std::uint8_t(n >> 8);
    *p++ = std::uint8_t(n);
    for (const auto& w : list) {
        *p++ = std::uint8_t(w.slot >> 8);
        *p++ = std::uint8_t(w.slot);
        *p++ = w.value;
        *p++ = w.own;
    }
}
void EngineMergeWriter::followHeldSlots(int u, const DmxHeldSlots& list) {
    begin(std::uint8_t(Call::timelineHeld));
    put32(u);
    put16(int(list.size()));
    auto* p = room(qsizetype(list.size()) * 4);
    for (const auto& [slot, word] : list) {
        *p++ = std::uint8_t(slot >> 8);
        *p++ = std::uint8_t(slot);
        *p++ = std::uint8_t(word >> 8);
        *p++ = std::uint8_t(word);
    }
}
void EngineMergeWriter::followRelease(DmxSource source) {
    begin(std::uint8_t(Call::release));
    put(std::uint8_t(source));
}
void EngineMergeWriter::followExclusive(std::optional<DmxSource> source) {
    begin(std::uint8_t(Call::exclusive));
    put(source ? std::uint8_t(*source) : kNone);
}
void EngineMergeWriter::followBlackout(int u) {
    begin(std::uint8_t(Call::blackout));
    put32(u);
}
void EngineMergeWriter::followBlackoutAll() {
    begin(std::uint8_t(Call::blackoutAll));
}
void EngineMergeWriter::followHoldUntil(Monotonic due, int tag) {
    begin(std::uint8_t(Call::holdUntil));
    // The bare tick count is sent, and the reader takes it as Micros, so both sides depend on the
    // clock type counting in that unit.
    put64(due.time_since_epoch().count());
    put32(tag);
}
void EngineMergeWriter::followHoldEnd() {
    begin(std::uint8_t(Call::holdEnd));
}
void EngineMergeWriter::followCancel(int tag, Monotonic at) {
    begin(std::uint8_t(Call::cancel));
    put32(tag);
    put64(at.time_since_epoch().count());
}
void EngineMergeWriter::followFlush() {
    ++_flushes;
    begin(std::uint8_t(Call::flush));
}
// The fields must keep the order in which the restore case of oneCall reads them. Lists are
// preceded by their count, while the kSlots arrays carry no length, so a different kSlots on the
// reading side would shift everything after them.
void EngineMergeWriter::followRestore(const DmxMergeBufferState& state) {
    begin(std::uint8_t(Call::restore));
    put(std::uint8_t(state.mode));
    put(state.exclusive ? std::uint8_t(*state.exclusive) : kNone);
    put32(std::int64_t(state.layers.size()));
    for (const auto& l : state.layers) {
        put(std::uint8_t(l.source));
        put32(l.universe);
        std::memcpy(room(kSlots), l.values.data(), kSlots);
    }
    put32(std::int64_t(state.owners.size()));
    for (const auto& [u, owners] : state.owners) {
        put32(u);
        for (auto o : owners)
            put(o < 0 ? kNone : std::uint8_t(o));
    }
    put32(std::int64_t(state.held.size()));
    for (const auto& h : state.held) {
        put64(h.due.time_since_epoch().count());
        put32(h.tag);
        put(h.flush ? 1 : 0);
        put32(std::int64_t(h.universes.size()));
        for (const auto& [u, words] : h.universes) {
            put32(u);
            for (auto w : words)
                put16(w < 0 ? 0xFFFF : w);
        }
    }
}

// Returns the set value when the recording is just one setValue, or one setValue followed by a
// flush, which is then folded into the flush field. A setValue followed by a release has two calls
// and no flush, so it gives nullopt.
std::optional<EngineMergeWriter::Lone> EngineMergeWriter::lone() const {
    if (!_lone) return std::nullopt;
    if (_calls == 1) return _lone;
    // _lone is set only by a first call, so with two calls and one flush the flush must be the
    // second.
    if (_calls == 2 && _flushes == 1 && _used > 0 &&
        std::uint8_t(_bytes[_used - 1]) == std::uint8_t(Call::flush)) {
        Lone l = *_lone;
        l.flush = true;
        return l;
    }
    return std::nullopt;
}

EngineMessage EngineMergeWriter::take() {
    EngineMessage m;
    m.reserve(2);
    m.emplaceBack(static_cast<int>(EngineCommand::mergeCalls));
    // Cuts off the spare capacity, which would otherwise be read as further calls.
    _bytes.resize(_used);
    m.emplaceBack(QMetaType::fromType<QByteArray>());
    static_cast<QByteArray*>(m.back().data())->swap(_bytes);
    // The counters and _lone are reset along with the bytes, so the writer can record the next
    // message from scratch.
    _bytes = QByteArray();
    _used = 0;
    _calls = _flushes = 0;
    _lone.reset();
    return m;
}

// A dry run without a buffer. An empty array is valid. The loop ends on bad input because oneCall
// returns false once a read has failed.
bool EngineMergeCalls::valid(const QByteArray& calls) {
    CallReader r(calls);
    while (!r.atEnd())
        if (!oneCall(r, nullptr, nullptr)) return false;
    return r.ok();
}

// Accepts only mode, setValue and setRange calls and one closing flush, with the writes all going
// to one universe and none from the timeline source. The callback runs while the calls are being
// read, so after a false result the caller must discard what it received. The universe is set only
// on success, but the flush flag can change before a refusal.
bool EngineMergeCalls::oneUniverse(const QByteArray& calls, int* universe, bool* flush,
                                   const std::function<void(DmxSource, int, int)>& each) {
    // With this check passed, the sources and value pointers below can be used without testing
    // them again.
    if (!valid(calls)) return false;
    CallReader r(calls);
    std::optional<int> u;
    *flush = false;
    while (!r.atEnd()) {
        const auto call = static_cast<Call>(r.u8());
        if (*flush) return false; // the flush comes last
        switch (call) {
        case Call::mode:
            // The mode byte is skipped to stay in step; its value is not reported.
            r.u8();
            break;
        case Call::setValue: {
            const auto s = sourceOf(r.u8());
            const int number = int(r.i32()), ch = r.u16(), v = r.u8();
            if (*s == DmxSource::timeline || (u && *u != number)) return false;
            u = number;
            each(*s, ch, v);
            break;
        }
        case Call::setRange: {
            const auto s = sourceOf(r.u8());
            const int number = int(r.i32()), first = r.u16(), n = r.u16();
            const auto* values = r.bytes(n);
            if (*s == DmxSource::timeline || (u && *u != number)) return false;
            u = number;
            for (int i = 0; i < n; ++i)
                each(*s, first + i, values[i]);
            break;
        }
        case Call::flush:
            *flush = true;
            break;
        default:
            return false;
        }
    }
    // Calls without a write, such as a lone flush, name no universe.
    if (!u) return false;
    *universe = *u;
    return true;
}

// Checks the whole recording before the first call is made, so a malformed tail cannot leave the
// buffer half updated. False means that nothing was applied.
bool EngineMergeCalls::play(const EngineMessage& m, DmxMergeBuffer& buffer,
                            std::vector<int>* restored) {
    if (m.size() < 2 || EngineMessages::typeOf(m) != code(EngineCommand::mergeCalls) ||
        !isBytes(m[1]))
        return false;
    const auto* calls = static_cast<const QByteArray*>(m[1].constData());
    if (!valid(*calls)) return false;
    // Stays in scope until the return, so it spans all the replayed calls.
    DmxWriteBatch batch(buffer);
    CallReader r(*calls);
    while (!r.atEnd())
        oneCall(r, &buffer, restored);
    return true;
}

EngineMessage EngineMessages::blackout(int u) {
    return {code(EngineCommand::blackout), u};
}
EngineMessage EngineMessages::blackoutAll() {
    return {code(EngineCommand::blackoutAll)};
}

// Each route is a nested list of four, in the order decodeRouteList expects: universe, node key,
// port, address.
EngineMessage EngineMessages::updateRoutes(const QList<EngineRouteEntry>& entries) {
    QVariantList list;
    list.reserve(entries.size());
    for (const auto& e : entries)
        list.push_back(QVariantList{e.universe, e.nodeKey, e.physicalPort, e.address});
    return {code(EngineCommand::updateRoutes), list};
}

// An absent address still takes its place as an empty QVariant, so the message has three elements
// either way and an empty string remains distinct from no address.
EngineMessage EngineMessages::sendRaw(const QByteArray& bytes,
                                      const std::optional<QString>& address) {
    return {code(EngineCommand::sendRaw), bytes, address ? QVariant(*address) : QVariant()};
}

EngineMessage EngineMessages::sendBurst(int count, const QByteArray& bytes,
                                        const std::optional<QString>& address) {
    return {code(EngineCommand::sendBurst), count, bytes,
            address ? QVariant(*address) : QVariant()};
}

EngineMessage EngineMessages::holdUniverse(int universe, const QString& address, bool hold) {
    return {code(EngineCommand::holdUniverse), universe, address, hold};
}

EngineMessage EngineMessages::start(const EngineStartParams& p) {
    EngineMessage m{code(EngineCommand::start),
                    p.flushIntervalMs,
                    p.fullRefreshTicks,
                    p.broadcastAddress,
                    p.pollDatagram,
                    p.bindAddress,
                    p.port};
    // The shared pointer itself goes into the message, so sender and receiver work on the same
    // EngineSentBuffers and its mutex has to order their access.
    if (p.sentBuffers) m.push_back(QVariant::fromValue(p.sentBuffers));
    return m;
}

EngineMessage EngineMessages::stop() {
    return {code(EngineCommand::stop)};
}
EngineMessage EngineMessages::disposeEngine() {
    return {code(EngineCommand::disposeEngine)};
}
EngineMessage EngineMessages::setBroadcastAddress(const QString& a) {
    return {code(EngineCommand::setBroadcastAddress), a};
}
EngineMessage EngineMessages::flush() {
    return {code(EngineCommand::flush)};
}
EngineMessage EngineMessages::setBroadcastFallback(bool v) {
    return {code(EngineCommand::setBroadcastFallback), v};
}

namespace {
// One bad entry refuses the whole list, so a caller never gets part of a routing table. Elements
// after the fourth are ignored.
std::optional<QList<EngineRouteEntry>> decodeRouteList(const QVariant& v) {
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<EngineRouteEntry> out;
    for (const auto& item : v.toList()) {
        if (item.typeId() != QMetaType::QVariantList) return std::nullopt;
        const auto e = item.toList();
        if (e.size() < 4 || !isInt(e[0]) || !isText(e[1]) || !isInt(e[2]) || !isText(e[3]))
            return std::nullopt;
        out.push_back({e[0].toInt(), e[1].toString(), e[2].toInt(), e[3].toString()});
    }
    return out;
}
} // namespace

std::optional<QList<EngineRouteEntry>> EngineMessages::decodeRoutes(const EngineMessage& m) {
    if (m.size() < 2 || typeOf(m) != code(EngineCommand::updateRoutes)) return std::nullopt;
    return decodeRouteList(m[1]);
}

// The given key replaces whatever nodeKey the entries hold, which makes the message pass the key
// check in decodeNodeRoutes.
EngineMessage EngineMessages::updateNodeRoutes(const QString& nodeKey,
                                               const QList<EngineRouteEntry>& entries) {
    QVariantList list;
    list.reserve(entries.size());
    for (const auto& e : entries)
        list.push_back(QVariantList{e.universe, nodeKey, e.physicalPort, e.address});
    return {code(EngineCommand::updateNodeRoutes), nodeKey, list};
}

std::optional<std::pair<QString, QList<EngineRouteEntry>>>
EngineMessages::decodeNodeRoutes(const EngineMessage& m) {
    if (m.size() < 3 || typeOf(m) != code(EngineCommand::updateNodeRoutes) || !isText(m[1]))
        return std::nullopt;
    auto entries = decodeRouteList(m[2]);
    if (!entries) return std::nullopt;
    const QString key = m[1].toString();
    // An entry for another node refuses the message. An empty list passes and yields the key with
    // no routes.
    for (const auto& e : *entries)
        if (e.nodeKey != key) return std::nullopt;
    return std::pair{key, std::move(*entries)};
}

// The first five elements are required. The rest are optional, and fields not found keep the
// defaults of EngineStartParams.
std::optional<EngineStartParams> EngineMessages::decodeStart(const EngineMessage& m) {
    if (m.size() < 5 || typeOf(m) != code(EngineCommand::start) || !isInt(m[1]) || !isInt(m[2]) ||
        !isText(m[3]) || !isBytes(m[4]))
        return std::nullopt;
    EngineStartParams p;
    p.flushIntervalMs = m[1].toInt();
    p.fullRefreshTicks = m[2].toInt();
    p.broadcastAddress = m[3].toString();
    p.pollDatagram = m[4].toByteArray();
    // Bind address and port are taken together or not at all, so one is never combined with a
    // default for the other.
    if (m.size() >= 7 && isText(m[5]) && isInt(m[6])) {
        p.bindAddress = m[5].toString();
        p.port = m[6].toInt();
    }
    // An element of another type in this position is ignored and does not refuse the start.
    if (m.size() >= 8 &&
        m[7].metaType() == QMetaType::fromType<std::shared_ptr<EngineSentBuffers>>())
        p.sentBuffers = m[7].value<std::shared_ptr<EngineSentBuffers>>();
    return p;
}

// The one message without a leading code; decodeCommandPort knows it by its single element's type.
EngineMessage EngineMessages::commandPort(const SendPort& port) {
    return {QVariant::fromValue(port)};
}

std::optional<SendPort> EngineMessages::decodeCommandPort(const EngineMessage& m) {
    if (m.size() != 1 || m[0].metaType() != QMetaType::fromType<SendPort>()) return std::nullopt;
    return m[0].value<SendPort>();
}

EngineMessage EngineMessages::incomingDatagram(const QByteArray& bytes, const QString& address,
                                               int port) {
    return {code(EngineEvent::datagram), bytes, address, port};
}

// Only a shorter message is refused; elements after the fourth are ignored, as in the other
// decoders that test for a minimum size.
std::optional<EngineDatagram> EngineMessages::decodeDatagram(const EngineMessage& m) {
    if (m.size() < 4 || typeOf(m) != code(EngineEvent::datagram) || !isBytes(m[1]) ||
        !isText(m[2]) || !isInt(m[3]))
        return std::nullopt;
    return EngineDatagram{m[1].toByteArray(), m[2].toString(), m[3].toInt()};
}

EngineMessage EngineMessages::pollTick() {
    return {code(EngineEvent::pollTick)};
}
EngineMessage EngineMessages::started() {
    return {code(EngineEvent::started)};
}
EngineMessage EngineMessages::error(const QString& t) {
    return {code(EngineEvent::error), t};
}

std::optional<QString> EngineMessages::decodeError(const EngineMessage& m) {
    if (m.size() < 2 || typeOf(m) != code(EngineEvent::error) || !isText(m[1])) return std::nullopt;
    return m[1].toString();
}

EngineMessage EngineMessages::socketDone() {
    return {code(EngineEvent::socketDone)};
}
EngineMessage EngineMessages::diagnostic(const QString& t) {
    return {code(EngineEvent::diagnostic), t};
}

std::optional<QString> EngineMessages::decodeDiagnostic(const EngineMessage& m) {
    if (m.size() < 2 || typeOf(m) != code(EngineEvent::diagnostic) || !isText(m[1]))
        return std::nullopt;
    return m[1].toString();
}

// The order matters, since decodeStats reads by position and the first four are all plain numbers:
// swapping two would go unnoticed.
EngineMessage EngineMessages::stats(const EngineStats& s) {
    return {code(EngineEvent::stats),
            s.attempted,
            s.succeeded,
            s.failed,
            s.skipped,
            s.errnoValue,
            s.lastError};
}

std::optional<EngineStats> EngineMessages::decodeStats(const EngineMessage& m) {
    if (m.size() < 7 || typeOf(m) != code(EngineEvent::stats)) return std::nullopt;
    // Elements 1 to 5 are the four counters and the errno value. Without this check, toLongLong
    // would quietly turn unsuitable content into 0.
    for (int i = 1; i <= 5; ++i)
        if (!isInt(m[i])) return std::nullopt;
    if (!isText(m[6])) return std::nullopt;
    return EngineStats{m[1].toLongLong(), m[2].toLongLong(), m[3].toLongLong(),
                       m[4].toLongLong(), m[5].toInt(),      m[6].toString()};
}

} // namespace kl
