#pragma once
// The UI thread's handle on the network worker.
//
// Spawns the worker, gives it its start parameters, turns every operation of the rest of the
// application (DMX writes, flushes, blackouts, raw Art-Net sends, routes) into a command
// message and the worker's events into calls of the callbacks the Art-Net engine installs.
// It also keeps, on the UI side, the routes from universes to node ports, the last address of
// each node and the last DMX bytes the worker reported as sent. One controller lives for the
// whole run; restarts stop and kill the worker and spawn a new one under the same controller.
// UI thread only.

#include "Controllers/Network/engine_messages.h"
#include "Controllers/Network/engine_worker_thread.h"
#include "Models/Data/universe_route.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kl {

class EngineIsolateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    using StartDone = std::function<void(std::optional<QString> error)>;

    explicit EngineIsolateController(EngineWorkerSpawner spawner = spawnEngineThread,
                                     QObject* parent = nullptr);
    ~EngineIsolateController() override;

    // Where the worker binds (settings; tests use loopback). Read at each start.
    void setBindAddress(const QString& address, int port);
    QString bindAddress() const { return _bindAddress; }
    int port() const { return _port; }

    // Completes when the worker has bound its socket (done(none)), or with the worker's error
    // text. Does nothing (done(none) at once) when already running.
    void start(const QString& broadcastAddress, int fullRefreshTicks, int flushIntervalMs,
               StartDone done);
    void stop();
    // stop(), then waits at most 2 s for the worker to end.
    void stopAndWait(std::function<void()> done);
    void dispose();
    void clearNetworkState();

    // Commands; dropped while there is no command port.
    void setValue(int universe, int channel, int value);
    // A value and a flush in one message (a fader's write): the worker wakes once for both.
    void setValueAndFlush(int universe, int channel, int value);
    // A whole universe at once (up to 512 bytes); used to hand a new worker what is on stage.
    void setUniverse(int universe, const QByteArray& data);
    // Writes that belong together, in one message: they land in one flush.
    void writeBatch(const EngineWriteBatch& batch);
    // The same from records written in place (the writer is empty after it).
    void writeBatch(EngineWriteBatchWriter& records, bool blackoutAllFirst, bool flush);
    // The calls that changed the merge buffer, for the worker's buffer (the writer is empty
    // after it); see EngineMergeCalls.
    void mergeCalls(EngineMergeWriter& calls);
    // One such call: a channel of one layer, with its flush or without (a fader's write).
    void setLayerChannel(DmxSource source, int universe, int channel, int value, bool flush);
    void blackout(int universe);
    void blackoutAll();
    void sendRawPacket(const QByteArray& bytes, const std::optional<QHostAddress>& address);
    void sendBurst(int count, const QByteArray& bytes, const std::optional<QHostAddress>& address);
    // A sender of raw ArtDmx (a keypad console, the recording player) holds the universe at the
    // address while it drives it, so that nothing of the worker's own output reaches that
    // address for it; each hold is released once. Holds are counted per universe and address
    // (two senders on one universe of one node keep it held until both let go) and kept for
    // the next worker too.
    void holdUniverse(int universe, const QHostAddress& address, bool hold);
    void flush();
    void setBroadcastFallback(bool value);
    // Sends every route (the worker's whole table is replaced).
    void syncRoutes();
    // Sends the routes of one node: the worker replaces only that node's.
    void syncNodeRoutes(const NodeId& node);

    std::optional<QByteArray> getBuffer(int universe) const;
    void addRoute(const UniverseRoute& route);
    void removeRoutesForNode(const NodeId& node);
    void updateNodeAddress(const NodeId& node, const QHostAddress& address);
    // Nodes that went: their routes and addresses are dropped here and in the worker, in one
    // pass over the routes however many they are.
    void forgetNodes(const std::vector<NodeId>& nodes);
    std::vector<UniverseRoute> routesFor(int universe) const;
    std::vector<int> routedUniverses() const;
    std::optional<QHostAddress> nodeAddress(const NodeId& node) const;

    bool running() const { return _running; }
    bool stopping() const { return _stopping; }
    bool hasWorker() const { return static_cast<bool>(_worker); }
    bool hasCommandPort() const { return _commandPort.isValid(); }
    QString workerName() const { return _workerName; }

    // Installed by the engine; those not set are skipped.
    std::function<void(const EngineDatagram&)> onDatagram;
    std::function<void()> onPollTick;
    std::function<void()> onSocketClosed;
    std::function<void(const QString&)> onError;
    std::function<void(const QString&)> onDiagnostic;
    std::function<void(const EngineStats&)> onStats;
    // Around each slice of the worker's events: a receiver may batch its work over one slice.
    std::function<void()> onEventsBegin;
    std::function<void()> onEventsEnd;

    // Events handed over per turn of the UI thread's loop; the rest wait for the next turn.
    static constexpr std::size_t kEventSlice = 64;
    // Once this many events were handed over and none waits any more (a burst or a flood has
    // been taken in), the memory freed meanwhile goes back to the system.
    static constexpr std::size_t kEventsBeforeTrim = 4096;
    static constexpr auto kTrimDelay = std::chrono::milliseconds(200);

signals:
    void runningChanged(bool running);

private:
    struct StartSignal {
        bool completed = false;
        StartDone done;
    };
    struct ExitSignal {
        bool completed = false;
        std::vector<std::function<void()>> waiters;
        void complete() {
            if (completed) return;
            completed = true;
            auto w = std::move(waiters);
            for (auto& f : w)
                if (f) f();
        }
    };

    void send(EngineMessage message);
    // Tells a new worker, before its start, the universes senders hold.
    void handOverHolds();
    // A write or a flush: the worker's engine may handle it on this thread when it is idle
    // (a lone universe's write goes out without waiting for the worker's wake-up).
    void sendOrHandle(EngineMessage message);
    // The address as the worker's messages name it.
    std::optional<QString> destinationText(const std::optional<QHostAddress>& address);
    void handleEvent(const EngineMessage& m, const std::shared_ptr<StartSignal>& start);
    void failStart(const std::shared_ptr<StartSignal>& start, const QString& error);
    void closePorts(bool includingExit);
    void setRunning(bool value);
    void clearRoutes();
    void giveBackFreedMemory();
    void dropEmptyUniverses();

    EngineWorkerSpawner _spawner;
    QHostAddress _lastDestination; // and its text, for the next raw send to the same node
    QString _lastDestinationText;
    QString _bindAddress = QStringLiteral("0.0.0.0");
    int _port = 6454;

    std::unique_ptr<EngineWorkerHandle> _worker;
    QString _workerName;
    SendPort _commandPort;
    std::unique_ptr<MessagePort> _mainPort;
    std::unique_ptr<MessagePort> _exitPort;
    std::unique_ptr<MessagePort> _errorPort;
    std::shared_ptr<ExitSignal> _exitSignal;
    std::shared_ptr<StartSignal> _pendingStart;
    bool _running = false;
    bool _stopping = false;
    bool _broadcastFallback = true; // told to every worker before its start
    // The universes held at an address, with how many senders hold each (told to every worker
    // before its start).
    std::map<std::pair<int, QString>, int> _holds;

    // What the workers sent, written by them at each flush (see EngineSentBuffers).
    std::shared_ptr<EngineSentBuffers> _sent = std::make_shared<EngineSentBuffers>();
    std::vector<std::pair<int, std::vector<UniverseRoute>>> _routes; // first added first
    std::unordered_map<int, std::size_t> _routeAt;                   // universe -> its place
    // The universes each node routes, so that one node's routes change without a walk of all.
    std::unordered_map<NodeId, std::vector<int>> _nodeUniverses;
    std::unordered_map<NodeId, QHostAddress> _nodeAddresses;
    std::vector<Timer> _waitTimers;
    std::size_t _eventsSinceTrim = 0;
    Timer _trimTimer;
};

} // namespace kl
