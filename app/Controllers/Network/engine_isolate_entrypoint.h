#pragma once
// The network worker: the only owner of the application's UDP socket (Art-Net, port 6454).
//
// It runs on a thread of its own with its own event loop. All it shares with the UI thread is
// the record of what it last sent (EngineSentBuffers, under a short lock): commands arrive on
// its command port and events leave through the main port (see engine_messages.h). It keeps one
// 512-byte buffer per universe, the set of universes changed since they were last sent, the routes
// from universes to node addresses and the ArtDmx sequence counters (1..255 per universe and
// destination, never 0). A flush (on its timer, or asked for) sends each changed universe to every
// route of it, or once to the broadcast address when it has no route and the fallback is on; every
// 5 s it broadcasts an ArtPoll and reports its send counters.
//
// The universes it sends are written by a merge buffer of its own (DmxMergeBuffer), which
// follows the UI thread's: the UI side hands it every call that changed its buffer (command
// 17, 18), so it holds every writer's layer, and what a show made for later waits in it until
// its time (its held writes) and is merged then with the other layers as they stand.
//
// IsolateEngine is the worker's state and its command table: handle() looks up one named
// handler per command code, which decodes and checks its fields and drops a message that does
// not decode. The datagrams of a flush go out through its batch sender (artdmx_batch_sender.h);
// the thread that runs it and the handles on it are in engine_worker_thread.h. Tests may also
// run it on their own thread and drive tick() and pollTick() directly. Worker thread only,
// except handleDirect(): the UI thread may run it under the work lock, which the worker holds
// around everything it does (its commands, timers and socket events).

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/artdmx_batch_sender.h"
#include "Controllers/Network/dmx_merge_buffer.h"
#include "Controllers/Network/engine_messages.h"
#include "Controllers/Network/message_port.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QUdpSocket;

namespace kl {

// An ArtDmx datagram of 530 bytes for the universe with the given sequence (Length 512).
QByteArray buildArtDmxPacket(int universe, const QByteArray& data, int sequence);

class IsolateEngine : public QObject {
    Q_OBJECT
public:
    using Post = std::function<void(EngineMessage)>;
    // Where received datagrams go when set (else through post): with a key for an
    // ArtPollReply (its sender, MAC and bind index: a newer reply of the node replaces one
    // still waiting), without for the rest; false when the datagram was dropped because
    // as many datagrams of its kind already wait for the UI thread.
    using Forward = std::function<bool(const std::string* key, EngineMessage)>;
    // Replies (one per node and bind index) and other datagrams that may wait for the UI
    // thread at once; the rest of a flood is dropped.
    static constexpr std::size_t kRepliesWaiting = 2048;
    static constexpr std::size_t kOthersWaiting = 256;
    // Datagrams read per read event: the flush timer gets its turn during a flood.
    static constexpr int kReadSlice = 256;
    // The socket's receive buffer: room for a burst of a thousand and more replies while the
    // worker flushes.
    static constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

    // post: where every event goes (the main port). clock: the clock of the worker's timers;
    // it must run its callbacks on this object's thread.
    IsolateEngine(Post post, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    ~IsolateEngine() override;

    // One message of the command port; runs to its end.
    void handle(const EngineMessage& message);
    // The same on the sending thread, under workLock(), for a write to one universe (with or
    // without its flush) whose flush sends that universe's few datagrams and no others, and
    // for a raw send of a few datagrams to an address: a fader's datagram leaves without
    // waiting for the worker to wake. False, with nothing
    // done, for any other message (the worker handles it in its turn). Linux only (elsewhere
    // the socket is only used on its own thread).
    bool handleDirect(const EngineMessage& message);
    // The same for a channel's write sent as a command of integers (EngineCommand::setChannel:
    // universe, channel, value, flush 0 or 1), with no message made.
    bool handleDirect(const PortCommand& command);
    // Held around every piece of the worker's own work; handleDirect() runs under it.
    const std::shared_ptr<std::recursive_mutex>& workLock() const { return _work; }
    // The most datagrams a direct flush sends (a universe routed to more nodes waits for the
    // worker).
    static constexpr int kDirectDatagrams = 4;
    // One flush (the flush timer's tick, and command 12).
    void tick();
    // One ArtPoll tick (the poll timer's tick).
    void pollTick();

    // Called once when command 10 ended the worker.
    std::function<void()> onEnded;
    void setForward(Forward forward) { _forward = std::move(forward); }

    // Read-outs for tests and diagnostics (worker thread only).
    bool running() const { return _running; }
    bool starting() const { return _starting; }
    bool ended() const { return _ended; }
    EngineStats stats() const;
    int refreshCounter() const { return _refreshCounter; }
    std::optional<QByteArray> buffer(int universe) const;
    std::vector<int> dirtyUniverses() const;
    quint16 boundPort() const;
    QHostAddress broadcastAddress() const { return _broadcast; }
    bool broadcastFallback() const { return _broadcastFallback; }
    int sequence(int universe, const QString& nodeKey) const;
    // Received datagrams the UI side does not use (DMX input, polls), dropped here; and
    // datagrams dropped because too many waited.
    qint64 inputIgnored() const { return _inputIgnored; }
    qint64 inputDropped() const { return _inputDropped; }
    int receiveBufferBytes() const;
    // The routes of a universe as (node key, IPv4) in send order.
    std::vector<std::pair<QString, quint32>> routesOf(int universe) const;
    // Writes held until their time in the worker's merge buffer.
    std::size_t heldWrites() const { return _merge->heldCount(); }
    // The worker's merge buffer (tests and diagnostics).
    const DmxMergeBuffer& merge() const { return *_merge; }
    // The most the worker waits out itself, past its timer, for a held write's due time.
    static constexpr Micros kHeldLanding{1500};

    // One writer per universe: a raw ArtDmx stream (the old keypad console, a recording played
    // to a node) that drives a universe of an address holds it there, and no flush, refresh or
    // keep-alive of the worker sends that address its own values for the universe while the
    // stream runs. Its sender says so (command 16, hold): the universe is then held until the
    // same command releases it, however long the sender's last frame stands (a paused or slow
    // recording, a stepped frame, a console's still look); the worker's values go to the
    // address again at the next flush after the release. A stream whose sender never says so
    // is held while its datagrams keep coming: it has ended once none came for this long. A
    // stream sent to the broadcast address holds the universe at every address.
    static constexpr auto kRawStreamHold = std::chrono::seconds(2);
    // Whether a raw stream holds the universe at the address now (0: at any address; tests
    // and diagnostics).
    bool heldByRawStream(int universe, quint32 ipv4) const;

private:
    struct Route {
        QString nodeKey;
        quint32 ipv4 = 0;
        // The counter of (universe, node key), found at the route's first datagram: a route of
        // a universe nothing is written to costs no counter.
        std::uint8_t* sequence = nullptr;
    };
    using Buffer = std::array<std::uint8_t, 512>;
    // The universe's 18 ArtDmx header bytes, right before its slots: a datagram of a universe
    // with one route goes out from here as one piece.
    struct Frame {
        ArtDmxBatchSender::Header header{};
        Buffer data{};
    };
    // Everything the worker keeps for one universe, found with one lookup (and none at all
    // on a flush, which walks the changed universes by pointer). A universe may have routes
    // before it has a buffer: its frame is made with its first value, so the universes that
    // only a node's reply names (thousands in a flood of made-up nodes) hold no slots.
    // Frames are made in slabs, so that the frames of universes written one after another lie
    // one after another: a run of them to one address is one piece for the kernel to copy. A
    // frame given back is used again by the next universe written.
    class FramePool {
    public:
        Frame* take();
        void give(Frame* frame) { _free.push_back(frame); }

    private:
        static constexpr std::size_t kLargestSlab = 64;
        std::vector<std::unique_ptr<Frame[]>> _slabs;
        std::size_t _slabSize = 0, _used = 0; // of the last slab
        std::vector<Frame*> _free;
    };
    struct FrameBack {
        FramePool* pool; // set with every frame taken
        void operator()(Frame* frame) const { pool->give(frame); }
    };
    struct Universe {
        int number = 0;
        bool dirty = false;
        std::unique_ptr<Frame, FrameBack> frame; // null until a value is written
        bool hasBuffer() const { return frame != nullptr; }
        std::vector<Route> routes;
        std::uint8_t* broadcastSequence = nullptr; // counter of the broadcast fallback
        EngineSentBuffers::Place sentPlace;        // where the shared store keeps its values
        // The slots [changedFrom, changedTo) hold every change since the shared store last
        // took the universe: the store copies only those.
        int changedFrom = 0;
        int changedTo = 512;
    };

    // ---- the command table: one handler per command ----
    using CommandHandler = void (IsolateEngine::*)(const EngineMessage&);
    struct CommandEntry {
        EngineCommand command;
        CommandHandler handler;
    };
    static const std::vector<CommandEntry>& commandTable();
    void onSetChannel(const EngineMessage& m);
    void onSetUniverse(const EngineMessage& m);
    void onWriteBatch(const EngineMessage& m);
    void onBlackout(const EngineMessage& m);
    void onBlackoutAll(const EngineMessage& m);
    void onUpdateRoutes(const EngineMessage& m);
    void onSendRaw(const EngineMessage& m);
    void onSendBurst(const EngineMessage& m);
    void onStart(const EngineMessage& m);
    void onStop(const EngineMessage& m);
    void onDispose(const EngineMessage& m);
    void onSetBroadcastAddress(const EngineMessage& m);
    void onFlush(const EngineMessage& m);
    void onSetBroadcastFallback(const EngineMessage& m);
    void onUpdateNodeRoutes(const EngineMessage& m);
    void onHoldUniverse(const EngineMessage& m);
    void onMergeCalls(const EngineMessage& m);
    void onSetLayerChannel(const EngineMessage& m);

    // What the handlers do, with their fields decoded and checked.
    void setChannel(int universe, int channel, int value);
    void setUniverse(int universe, const QByteArray& data);
    void blackout(int universe);
    void blackoutAll();
    void sendRaw(int count, const QByteArray& bytes, const QVariant& destination);

    void doStart(const EngineMessage& m);
    void doStop();
    void doDispose();
    bool bind(const EngineStartParams& p, QString* error);
    void bindDiagnostic(const QString& firstFinding, const QString& bindAddress);
    void onReadyRead();
    void markDirty(int universe);
    void markDirty(Universe& u);
    static void noteChanged(Universe& u, int from, int to);
    Universe& universe(int number);
    Universe* findUniverse(int number) const;
    Buffer& ensureBuffer(int universe);
    Buffer* findBuffer(int universe);
    std::uint8_t* sequenceSlot(int universe, const QString& key);
    // sole: the universe has no other datagram in this flush.
    void queueDatagram(Universe& u, quint32 ipv4, std::uint8_t* sequence, bool sole);
    void sendBatch();
    // A flush's one datagram when only the universe changed and it has one destination.
    void sendSole(Universe& u);
    void sendRawTo(const QByteArray& bytes, const QVariant& destination);
    // A raw datagram to the address: an ArtDmx among them holds its universe there.
    void noteRawStream(const QByteArray& bytes, quint32 ipv4);
    // The address as a hold keys it: 0 for the broadcast address (every address).
    quint32 holdAddressOf(quint32 ipv4) const;
    struct RawStream;
    RawStream& rawStream(int universe, quint32 at);
    // Drops the holds whose stream ended; their universes go out again at this flush.
    void releaseEndedStreams();
    void reportSendError(int osErrno, const QString& text);
    void resetRoutes(const QList<EngineRouteEntry>& entries);
    void replaceNodeRoutes(const QString& nodeKey, const QList<EngineRouteEntry>& entries);
    void dropIfUnused(int universe);
    void forwardDatagram(const QByteArray& data, quint32 senderIpv4, const QString& sender,
                         quint16 port);
    void applyWriteBatch(const EngineWriteBatchView& batch);

    // ---- the merge buffer and what it holds for later ----
    // Its sink: merged values go into the universes, its flush is the worker's.
    class MergeOut final : public DmxSink {
    public:
        explicit MergeOut(IsolateEngine& engine) : _engine(engine) {}
        void setValue(int universe, int channel, int value) override;
        void flush() override;
        void blackout(int universe) override;
        void blackoutAll() override;
        void beginBatch() override { _batching = true; }
        void endBatch() override;

    private:
        IsolateEngine& _engine;
        bool _batching = false;
        bool _flush = false;
    };
    // A layer's channel written through the merge buffer, with its flush or without.
    void layerChannel(DmxSource source, int universe, int channel, int value, bool flush);
    // The timer of the next held write with its flush.
    void armHeld();
    // A universe made again from a follower's restore goes out whole.
    void sendWhole(int universe);

    // The datagrams a flush of the universe sends.
    int datagramsOf(const Universe* u) const;
    // Whether a flush now sends only this universe's few datagrams (changes: the write before
    // it changes a slot), so that the sender's thread may run it.
    bool flushSendsAlone(int number, bool changes) const;

    std::shared_ptr<std::recursive_mutex> _work = std::make_shared<std::recursive_mutex>();
    Post _post;
    Forward _forward;
    std::shared_ptr<Clock> _clock;
    qint64 _inputIgnored = 0;
    qint64 _inputDropped = 0;

    FramePool _frames; // before the universes: it outlives their frames
    std::unordered_map<int, std::unique_ptr<Universe>> _universes;
    // The universes 0..32767 by number (up to the highest seen), for a look-up without hashing;
    // others are only in _universes.
    std::vector<Universe*> _byNumber;
    mutable Universe* _lastUniverse = nullptr; // the most recently used universe
    std::vector<Universe*> _bufferOrder;       // universes with a buffer, first written first
    std::vector<Universe*> _dirtyOrder;        // changed since last sent, in order of change
    std::vector<Universe*> _routeOrder;        // universes with routes, first routed first
    // Node key -> the universes it routes: a node's routes change without a walk of all.
    std::unordered_map<QString, std::vector<Universe*>> _nodeUniverses;
    std::vector<Universe*> _taken; // the universes of the running flush
    // Universe -> node key -> last sequence; nodes of an unordered_map keep their address, so
    // routes hold pointers to their counters.
    std::unordered_map<int, std::unordered_map<QString, std::uint8_t>> _sequences;
    // Where the last sent values go for the UI thread to read; without it (a bare worker in
    // tests) nothing keeps them.
    std::shared_ptr<EngineSentBuffers> _sentBuffers;
    std::vector<EngineSentBuffers::Entry> _sentValues;

    QUdpSocket* _socket = nullptr;
    int _fd = -1; // the socket's descriptor (Unix), read once at its bind
    // The destination of the last raw send as it was named, and its address.
    QString _lastRawText;
    quint32 _lastRawIpv4 = 0;
    bool _closingSocket = false;
    // Set while a datagram is handed to the socket: a failed send is reported through the
    // throttled send-error path, not as a socket error.
    bool _sending = false;
    Timer _flushTimer;
    Timer _pollTimer;
    std::unique_ptr<MergeOut> _mergeOut;
    std::unique_ptr<DmxMergeBuffer> _merge;
    Timer _heldTimer;
    Monotonic _tickDue; // the flush timer's last tick on its own grid
    bool _running = false;
    bool _starting = false;
    bool _ended = false;
    int _fullRefreshTicks = 40;
    int _refreshCounter = 0;
    // After the full refresh of a quiet period, every universe again each kKeepAliveMs.
    static constexpr int kKeepAliveMs = 4000;
    int _keepAliveTicks = 160;
    int _keepAliveCounter = 0;
    QHostAddress _broadcast{QStringLiteral("255.255.255.255")};
    quint32 _broadcastIpv4 = 0xFFFFFFFFu;
    QByteArray _pollDatagram;
    bool _broadcastFallback = true;
    quint16 _port = 6454;

    qint64 _attempted = 0, _succeeded = 0, _failed = 0, _skipped = 0;
    int _lastErrno = 0;
    QString _lastError = QStringLiteral("none");
    qint64 _lastErrorReportMs = 0;

    // The universes raw streams hold, with the address (0: every address) and the time the
    // hold ends unless another datagram of the stream comes, or, for a hold its sender asked
    // for, until it releases it. A handful at most.
    struct RawStream {
        int universe = 0;
        quint32 ipv4 = 0;
        Monotonic until;
        bool untilReleased = false;
    };
    std::vector<RawStream> _rawStreams;

    // The datagrams of one flush, sent together, and what the worker does with each outcome.
    ArtDmxBatchSender _batch;
    ArtDmxBatchSender::Hooks _batchHooks;
};

// The worker's entry: creates the command port (handled on the calling thread), sends its send
// end to mainPort as the very first message, and returns the port (the caller keeps it open
// for the worker's life). With a waker, senders wake the thread through it in place of a
// posted event (see PortWaker). With senderMayHandle, a sender's single-universe write may be
// handled on its own thread (IsolateEngine::handleDirect); the caller then closes the port
// under the engine's work lock before the engine goes.
std::unique_ptr<MessagePort> engineIsolateEntrypoint(IsolateEngine& engine, SendPort mainPort,
                                                     SendPort errorPort,
                                                     std::function<void()> endWorker,
                                                     std::shared_ptr<PortWaker> waker = nullptr,
                                                     bool senderMayHandle = false);

} // namespace kl
