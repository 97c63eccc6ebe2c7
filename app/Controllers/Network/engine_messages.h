#pragma once
// The list messages between the UI thread and the network worker. Each message is a list
// whose element 0 is an integer code; the receiver gets its own copy. Commands go to the
// worker, events come back; the same numbers mean different things in the two directions.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/message_port.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kl {

enum class EngineCommand : int {
    setChannel = 1,
    setUniverse = 2,
    // [14, blackout-all first, universe records, flush now]: merged values that belong
    // together, written as a whole before any flush (see EngineWriteBatch).
    writeBatch = 14,
    blackout = 3,
    blackoutAll = 4,
    updateRoutes = 5,
    sendRaw = 6,
    sendBurst = 7,
    start = 8,
    stop = 9,
    disposeEngine = 10,
    setBroadcastAddress = 11,
    flush = 12,
    setBroadcastFallback = 13,
    // [15, node key, route entries of that node]: the node's routes replace only its own, so a
    // node that changed costs its own routes and not every node's.
    updateNodeRoutes = 15,
    // [16, universe, IPv4 text, hold]: a sender that streams the universe's ArtDmx to the
    // address itself (a keypad console, the recording player) holds it there while it drives
    // it, and releases it when it stops (see IsolateEngine::kRawStreamHold).
    holdUniverse = 16,
    // [17, calls]: the calls that changed the UI thread's merge buffer, in the order made, for
    // the worker's merge buffer to make alike (see EngineMergeCalls); the worker's buffer
    // merges every layer where the frames are timed and writes the universes it sends.
    mergeCalls = 17,
    // [18, source, universe, channel, value, flush]: one such call, a channel of one layer
    // with its flush or without (a fader's write), sent as a command of integers where it can
    // be (see PortCommand).
    setLayerChannel = 18,
};

enum class EngineEvent : int {
    datagram = 1,
    // 2 was a copy of the sent universes; the shared store of sent values replaced it.
    pollTick = 3,
    started = 4,
    error = 5,
    socketDone = 6,
    diagnostic = 7,
    stats = 8,
};

// One route entry of updateRoutes.
struct EngineRouteEntry {
    int universe = 0;
    QString nodeKey; // the node's MAC as text
    int physicalPort = 0;
    QString address; // dotted IPv4
};

struct EngineDatagram {
    QByteArray bytes;
    QString address; // dotted IPv4 of the sender
    int port = 0;
};

struct EngineStats {
    qint64 attempted = 0;
    qint64 succeeded = 0;
    qint64 failed = 0;
    qint64 skipped = 0;
    int errnoValue = 0; // 0 before the first error, -1 for an error without an OS code
    QString lastError = QStringLiteral("none");
    bool operator==(const EngineStats&) const = default;
};

// The values the worker last sent, per universe, for the UI thread to read. The controller
// hands one to each worker it starts; the worker writes it under a short lock at each flush
// instead of posting a copy of every universe it sent.
class EngineSentBuffers {
public:
    using Slots = std::array<std::uint8_t, 512>;
    // Where one universe's values sit in a store, kept by the worker with the universe so that
    // a store finds them without a look-up. It holds for one store until that store is cleared
    // (an epoch names both); any other is found again.
    struct Place {
        Slots* values = nullptr;
        quint64 epoch = 0;
    };
    struct Entry {
        int universe;
        const Slots* values;
        Place* place;
        int from, to; // the slots [from, to) changed since the last store through place
    };
    // Stores the values of several universes under one lock: of each, the slots it says
    // changed, or all of them when its place is not (or no longer) in this store.
    void store(const std::vector<Entry>& universes);
    std::optional<QByteArray> read(int universe) const;
    void clear();

private:
    static quint64 nextEpoch();

    mutable std::mutex _mutex;
    std::unordered_map<int, Slots> _values; // its elements keep their address until cleared
    quint64 _epoch = nextEpoch();
};

// Start parameters. The bind address and port are ours (settings, so tests can use loopback);
// a start message without them binds 0.0.0.0:6454.
struct EngineStartParams {
    int flushIntervalMs = 25;
    int fullRefreshTicks = 40;
    QString broadcastAddress = QStringLiteral("255.255.255.255");
    QByteArray pollDatagram;
    QString bindAddress = QStringLiteral("0.0.0.0");
    int port = 6454;
    // Where the worker leaves what it sent; none: nothing keeps it.
    std::shared_ptr<EngineSentBuffers> sentBuffers;
};

// The writes of one universe inside a write batch.
struct EngineUniverseWrite {
    int universe = 0;
    bool blackoutFirst = false;               // zero the universe before the changes
    std::vector<std::pair<int, int>> changes; // (channel 1..512, value 0..255), in order
    bool operator==(const EngineUniverseWrite&) const = default;
};

// Merged values that belong together, written straight into the worker's universes: the
// worker applies all of them, or none when the message is malformed, before it flushes again.
// (The application's writers reach the worker through its merge buffer, EngineMergeCalls.)
struct EngineWriteBatch {
    bool blackoutAllFirst = false;
    std::vector<EngineUniverseWrite> universes;
    bool flush = false; // flush as soon as the batch is applied
    bool operator==(const EngineWriteBatch&) const = default;
};

// A write batch as the worker reads it, straight from its message: the records are checked
// whole by EngineMessages::viewWriteBatch, then walked in place (no copy of the changes).
// It points into the message, which must outlive it.
class EngineWriteBatchView {
public:
    bool blackoutAllFirst = false;
    bool flush = false;

    // Calls f(universe, blackoutFirst, changes, count) for each universe's record, in order;
    // changes holds count changes of three bytes each (channel big-endian, 1..512, then value).
    template <class F> void forEachUniverse(F&& f) const {
        for (const unsigned char* p = _begin; p < _end;) {
            const int universe = readInt(p);
            const bool blackoutFirst = p[4] != 0;
            const int count = readInt(p + 5);
            f(universe, blackoutFirst, p + kRecordHead, count);
            p += kRecordHead + std::ptrdiff_t(count) * 3;
        }
    }

    // A record's head: the universe (4 bytes, big-endian), a flags byte (1: blackout first)
    // and the number of changes (4 bytes, big-endian).
    static constexpr int kRecordHead = 9;
    static int readInt(const unsigned char* p) {
        return int((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) |
                   quint32(p[3]));
    }

private:
    friend class EngineMessages;
    const unsigned char* _begin = nullptr;
    const unsigned char* _end = nullptr;
};

// Writes a write batch's records straight into the one byte array of its message, universe
// by universe, with no batch built first (the merge buffer's sink at the end of a batch):
//
//     EngineWriteBatchWriter w;
//     w.reserve(universes, changes);
//     w.beginUniverse(3);
//     w.change(1, 255);
//     send(w.take(false, true));
class EngineWriteBatchWriter {
public:
    EngineWriteBatchWriter() = default;
    // Its write position points into its own array: a copy would write into the original's.
    EngineWriteBatchWriter(const EngineWriteBatchWriter&) = delete;
    EngineWriteBatchWriter& operator=(const EngineWriteBatchWriter&) = delete;
    // Room for this many universes and changes, so that the array grows once.
    void reserve(int universes, int changes);
    // Starts the record of a universe; the changes that follow are its own.
    void beginUniverse(int universe, bool blackoutFirst = false) {
        endUniverse();
        if (_end - _at < EngineWriteBatchView::kRecordHead) grow(EngineWriteBatchView::kRecordHead);
        putInt(_at, static_cast<quint32>(universe));
        _at[4] = blackoutFirst ? 1 : 0;
        _countAt = _at + 5;
        _at += EngineWriteBatchView::kRecordHead;
        _count = 0;
        ++_universes;
    }
    // One change of the current universe: channel 1..512, value 0..255 (the worker drops a
    // batch with another channel).
    void change(int channel, int value) {
        if (_end - _at < 3) grow(3);
        _at[0] = static_cast<char>((channel >> 8) & 0xFF);
        _at[1] = static_cast<char>(channel & 0xFF);
        _at[2] = static_cast<char>(value);
        _at += 3;
        ++_count;
    }
    int universes() const { return _universes; }
    // The message [14, blackout-all first, records, flush]; the writer is empty after it.
    EngineMessage take(bool blackoutAllFirst, bool flush);

private:
    static void putInt(char* p, quint32 v) {
        p[0] = static_cast<char>(v >> 24);
        p[1] = static_cast<char>(v >> 16);
        p[2] = static_cast<char>(v >> 8);
        p[3] = static_cast<char>(v);
    }
    void endUniverse() {
        if (_countAt) putInt(_countAt, _count);
        _countAt = nullptr;
    }
    // Room for `more` bytes after those written.
    void grow(qsizetype more);
    qsizetype written() const { return _at ? _at - _records.constData() : 0; }

    // Sized ahead (its bytes past _at not yet written, cut off by take()): a change is three
    // bytes stored in place, with no call into the array.
    QByteArray _records;
    char* _at = nullptr;
    char* _end = nullptr;
    char* _countAt = nullptr; // where the current record's count goes (moves with a grow)
    quint32 _count = 0;
    int _universes = 0;
};

// The calls of a merge buffer's follower (DmxFollower) written as one byte array, call after
// call: a code byte, then its fields (integers big-endian):
//   1 mode           mode (0 HTP, 1 LTP)
//   2 set value      source, universe (4), channel (2, 1..512), value
//   3 set range      source, universe (4), first channel (2), count (2), values (count bytes)
//   4 timeline now   universe (4), count (2), each slot's slot (2, 0..511), value and owner
//                    (0 nothing, 1 takes it, 2 gives it up)
//   5 release        source
//   6 exclusive      source, or 255 for none
//   7 blackout       universe (4)
//   8 blackout all
//   9 hold until     due (8, µs of the clock's monotonic time), writer tag (4)
//  10 cancel         writer tag (4), at (8)
//  11 flush
//  12 restore        a whole buffer (DmxMergeBufferState): mode, exclusive, layer count (4)
//                    and each layer's source, universe (4) and 512 values, owner count (4)
//                    and each universe (4) with 512 owners (255: none), held count (4) and
//                    each held write's due (8), tag (4), flush (0, 1), universe count (4) and
//                    each universe (4) with 512 slots (2 each, 0xFFFF: none)
//  13 hold end       what follows is written now (the batch that asked for hold until ended)
//  14 timeline held  universe (4), count (2), each slot's slot (2, 0..511) and held word (2)
// A source is 0..4; a range stays inside 1..512.
class EngineMergeWriter : public DmxFollower {
public:
    void followMode(DmxMergeMode mode) override;
    void followSetValue(DmxSource source, int universe, int channel, int value) override;
    void followSetRange(DmxSource source, int universe, int firstChannel,
                        const std::vector<int>& values) override;
    void followTimelineSlots(int universe, const std::vector<DmxSlotWrite>& list) override;
    void followHeldSlots(int universe, const DmxHeldSlots& list) override;
    void followRelease(DmxSource source) override;
    void followExclusive(std::optional<DmxSource> source) override;
    void followBlackout(int universe) override;
    void followBlackoutAll() override;
    void followHoldUntil(Monotonic due, int tag) override;
    void followHoldEnd() override;
    void followCancel(int tag, Monotonic at) override;
    void followFlush() override;
    void followRestore(const DmxMergeBufferState& state) override;

    bool empty() const { return _calls == 0; }
    // What was written when it is one channel's write, with its flush or without, and
    // nothing else (the command of integers carries it).
    struct Lone {
        DmxSource source = DmxSource::manual;
        int universe = 0, channel = 0, value = 0;
        bool flush = false;
    };
    std::optional<Lone> lone() const;
    // Whether what was written is a flush alone.
    bool onlyFlush() const { return _calls == 1 && _flushes == 1; }
    // The message [17, calls]; the writer is empty after it.
    EngineMessage take();

private:
    // Room for n more bytes, where they go. The array is sized ahead: take() cuts it to what
    // was written.
    std::uint8_t* room(qsizetype n);
    void put(std::uint8_t b) { *room(1) = b; }
    void put16(int v);
    void put32(std::int64_t v);
    void put64(std::int64_t v);
    void begin(std::uint8_t code);

    QByteArray _bytes;
    qsizetype _used = 0;
    int _calls = 0;
    int _flushes = 0;
    std::optional<Lone> _lone; // the first call, when it is a channel's write
};

// Reads [17, calls] for the worker.
class EngineMergeCalls {
public:
    // Makes the calls on `buffer` in their order, inside one batch of it; none when any is
    // malformed (they are all checked first). A restore's universes are added to `restored`.
    static bool play(const EngineMessage& message, DmxMergeBuffer& buffer,
                     std::vector<int>* restored = nullptr);
    static bool valid(const QByteArray& calls);
    // Whether the calls write channels of one universe of layers other than the timeline
    // (with a flush or without) and do nothing else: true with the universe, whether they
    // flush, and each channel written told to `each`.
    static bool oneUniverse(const QByteArray& calls, int* universe, bool* flush,
                            const std::function<void(DmxSource, int channel, int value)>& each);
};

class EngineMessages {
public:
    static int typeOf(const EngineMessage& message); // -1 when element 0 is not an integer

    // Commands.
    // With flush, the worker flushes as soon as the value is set: a fader's write and its
    // flush in one message, so the worker wakes once.
    static EngineMessage setChannel(int universe, int channel, int value, bool flush = false);
    static EngineMessage setLayerChannel(DmxSource source, int universe, int channel, int value,
                                         bool flush);
    static EngineMessage setUniverse(int universe, const QByteArray& data);
    static EngineMessage writeBatch(const EngineWriteBatch& batch);
    static EngineMessage blackout(int universe);
    static EngineMessage blackoutAll();
    static EngineMessage updateRoutes(const QList<EngineRouteEntry>& entries);
    // Every entry's node key is nodeKey; none drops the node's routes.
    static EngineMessage updateNodeRoutes(const QString& nodeKey,
                                          const QList<EngineRouteEntry>& entries);
    static EngineMessage sendRaw(const QByteArray& bytes, const std::optional<QString>& address);
    static EngineMessage sendBurst(int count, const QByteArray& bytes,
                                   const std::optional<QString>& address);
    static EngineMessage holdUniverse(int universe, const QString& address, bool hold);
    static EngineMessage start(const EngineStartParams& params);
    static EngineMessage stop();
    static EngineMessage disposeEngine();
    static EngineMessage setBroadcastAddress(const QString& address);
    static EngineMessage flush();
    static EngineMessage setBroadcastFallback(bool value);

    // Command decoders used by the worker: none when the elements have the wrong types.
    // A write batch is [14, blackout-all first, records, flush], its universes' records
    // packed in one byte array (see EngineWriteBatchView); one bad record fails the whole batch.
    static std::optional<EngineWriteBatchView> viewWriteBatch(const EngineMessage& m);
    static std::optional<EngineWriteBatch> decodeWriteBatch(const EngineMessage& m);
    static std::optional<QList<EngineRouteEntry>> decodeRoutes(const EngineMessage& m);
    // The node key and its entries (each of that key).
    static std::optional<std::pair<QString, QList<EngineRouteEntry>>>
    decodeNodeRoutes(const EngineMessage& m);
    static std::optional<EngineStartParams> decodeStart(const EngineMessage& m);

    // Events.
    static EngineMessage commandPort(const SendPort& port); // the worker's first message
    static std::optional<SendPort> decodeCommandPort(const EngineMessage& m);
    static EngineMessage incomingDatagram(const QByteArray& bytes, const QString& address,
                                          int port);
    static std::optional<EngineDatagram> decodeDatagram(const EngineMessage& m);
    static EngineMessage pollTick();
    static EngineMessage started();
    static EngineMessage error(const QString& text);
    static std::optional<QString> decodeError(const EngineMessage& m);
    static EngineMessage socketDone();
    static EngineMessage diagnostic(const QString& text);
    static std::optional<QString> decodeDiagnostic(const EngineMessage& m);
    static EngineMessage stats(const EngineStats& stats);
    static std::optional<EngineStats> decodeStats(const EngineMessage& m);
};

} // namespace kl

Q_DECLARE_METATYPE(std::shared_ptr<kl::EngineSentBuffers>)
