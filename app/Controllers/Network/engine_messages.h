#pragma once
// The list messages between the UI thread and the network worker. Each message is a list
// whose element 0 is an integer code; the receiver gets its own copy. Commands go to the
// worker, events come back; the same numbers mean different things in the two directions.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/message_port.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <array>
#include <cstddef>
#include <cstdint>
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
    // [14, blackout-all first, universe records, flush now(, due)]: writes that belong
    // together, applied as a whole before any flush (see EngineWriteBatch); with a due time
    // (µs of the clock's monotonic time, as a qint64) they are held until then.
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

// Writes that belong together (a fixture's channels, a range, a scene, whole frames): the
// worker applies all of them, or none when the message is malformed, before it flushes again.
//
// A batch with a due time (a show's frame made ahead of its time) waits in the worker until
// then, however late the UI thread that made it was to its next turn: with flush it is applied
// and sent at that moment; without, it goes out with the first tick of the flush timer due at
// or after it (a preview's fade steps, which the flush timer carries). A write that reaches the
// worker after it and changes the same channels replaces the held values there: it was merged with
// the held frame already, so it is the newer word on them. A blackout drops the held values of its
// universe (all of them for a blackout of every universe); a batch that blacks out first is never
// held.
struct EngineWriteBatch {
    bool blackoutAllFirst = false;
    std::vector<EngineUniverseWrite> universes;
    bool flush = false; // flush as soon as the batch is applied
    std::optional<Monotonic> due;
    bool operator==(const EngineWriteBatch&) const = default;
};

// A write batch as the worker reads it, straight from its message: the records are checked
// whole by EngineMessages::viewWriteBatch, then walked in place (no copy of the changes).
// It points into the message, which must outlive it.
class EngineWriteBatchView {
public:
    bool blackoutAllFirst = false;
    bool flush = false;
    std::optional<Monotonic> due;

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
    // The message [14, blackout-all first, records, flush(, due)]; the writer is empty after
    // it.
    EngineMessage take(bool blackoutAllFirst, bool flush,
                       std::optional<Monotonic> due = std::nullopt);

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

class EngineMessages {
public:
    static int typeOf(const EngineMessage& message); // -1 when element 0 is not an integer

    // Commands.
    // With flush, the worker flushes as soon as the value is set: a fader's write and its
    // flush in one message, so the worker wakes once.
    static EngineMessage setChannel(int universe, int channel, int value, bool flush = false);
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
    // A write batch is [14, blackout-all first, records, flush(, due)], its universes' records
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
