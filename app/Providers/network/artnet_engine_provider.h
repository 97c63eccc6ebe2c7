#pragma once
// The Art-Net engine: starts the network worker when first built, restarts it on request
// (the user's Retry, the device list, the settings page), when the worker or its socket dies,
// when the own address changes, when connectivity returns, and every 20 s after a restart that
// gave up (self-heal). It publishes what went wrong as one user-facing text
// (artnetEngineErrorProvider), dispatches every received Art-Net datagram by opcode, derives
// the UDP routes from ArtPollReply packets and owns the request manager.
// Everything runs on the UI thread.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/artnet_server.h"
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/network_change_monitor.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Controllers/Network/udp_artnet_transport.h"
#include "Models/Data/artnet/artnet_datagram.h"
#include "Providers/core/state_container.h"
#include "Providers/network/node_use.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kl {

class DiscoveredNodesNotifier;
class PatchedFixtureLinks;
class ArtTimeCodePacket;
class ArtnetPollReplyPacket;

// The engine's user-facing error text; none while all is well.
class ArtnetEngineError : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
public:
    using QObject::QObject;
    std::optional<QString> state() const { return _text; }
    QString text() const { return _text.value_or(QString()); }
    bool hasError() const { return _text.has_value(); }
    void set(std::optional<QString> text);

signals:
    void changed();

private:
    std::optional<QString> _text;
};

// Engine preferences, read at every start and restart.
struct EnginePreferences {
    int flushIntervalMs = 25;
    int fullRefreshTicks = 40;
    bool broadcastFallback = true;
    // Ours: where the worker binds, and a broadcast address to use instead of the derived one.
    QString bindAddress = QStringLiteral("0.0.0.0");
    int port = 6454;
    QString broadcastOverride;
    // Ours: a loopback address may stand for the lighting network when no interface has a
    // usable one (off by default; the isolated run turns it on for its stand-in node).
    bool allowLoopback = false;

    static EnginePreferences read(); // from the preference store
};

class ArtnetEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY statusChanged)
    Q_PROPERTY(bool isIsolateAlive READ isIsolateAlive NOTIFY statusChanged)
    Q_PROPERTY(QString broadcastIP READ broadcastIPText NOTIFY statusChanged)
    Q_PROPERTY(bool hardBlocked READ hardBlocked NOTIFY statusChanged)
public:
    static constexpr int kInitialAttempts = 3;
    static constexpr int kRestartAttempts = 8;
    static constexpr auto kSelfHealPeriod = std::chrono::seconds(20);
    static constexpr auto kSpawnTimeout = std::chrono::seconds(10);

    static const QString kWifiErrorText;
    static const QString kPortErrorText;
    static const QString kHardBlockText;
    static const QString kSendFailureText;
    static QString giveUpText(const QString& reason);

    // Services of other parts that the dispatch hands packets to; those not set are skipped.
    struct Hooks {
        std::function<void(const InboundArtnetFrame&)> todData;
        std::function<void(const InboundArtnetFrame&)> rdmUnsolicited;
        std::function<void(const QByteArray& bytes, const QString& sender)> timeCode;
        std::function<void(const QByteArray& bytes, std::optional<QHostAddress> sender)> otaPacket;
        // A node log line with where it came from: the sender's address over UDP, or the MAC
        // of the Bluetooth link it arrived on.
        std::function<void(const QByteArray& bytes, const std::optional<QHostAddress>& udpSender,
                           const std::optional<Mac>& linkMac)>
            nodeLog;
        // The fixture universe sync, told when a node's reply changed its routes.
        std::function<void(const Mac& mac, const QByteArray& reply)> pollReplySeen;
    };

    struct Deps {
        std::shared_ptr<EngineIsolateController> controller;
        std::shared_ptr<NetworkInfo> networkInfo;
        std::shared_ptr<DiscoveredNodesNotifier> registry; // may be null
        // What the patches' fixtures use of the rig, for the registry's bound; may be null.
        std::shared_ptr<PatchedFixtureLinks> links;
        std::shared_ptr<ArtnetEngineError> error;
        std::function<EnginePreferences()> preferences = &EnginePreferences::read;
        std::function<void(const QString&, const EnginePreferences&)> storeBroadcastFallback;
    };

    explicit ArtnetEngine(Deps deps, QObject* parent = nullptr);
    ~ArtnetEngine() override;

    // Build: callbacks, request manager, first start (not awaited).
    void build();
    void dispose();

    std::shared_ptr<EngineIsolateController> controller() const { return _controller; }
    ArtnetServer& server() { return _server; }
    UdpArtnetTransport& transport() { return *_transport; }
    std::shared_ptr<const UdpArtnetTransport> transportPtr() const { return _transport; }
    RequestManager& requestManager() { return *_requestManager; }
    Hooks& hooks() { return _hooks; }

    // done runs when this restart (or the queueing of it) is over.
    void restart(bool fromSelfHeal = false, bool fromUser = false, std::function<void()> done = {});
    Q_INVOKABLE void restartFromUser() { restart(false, true); }
    void stop();
    void setBroadcastFallback(bool value);

    void handlePacket(const EngineDatagram& datagram);
    void handleBleArtnetOpcode(const Mac& mac, const QByteArray& bytes, bool consumed);
    void sendOrvanLogCmd(const QByteArray& packet, const NodeId& node,
                         const std::optional<QHostAddress>& address);
    using BleWriter = std::function<void(const Mac&, const QByteArray&)>;
    void setBleWriter(BleWriter writer) { _bleWriter = std::move(writer); }
    // Holders that run for as long as the engine does (the fixture universe sync).
    void keepAlive(std::shared_ptr<QObject> companion) {
        _companions.push_back(std::move(companion));
    }
    void onConnectivity(bool online);
    void onApplicationHidden();

    bool isConnected() const { return _server.bound(); }
    bool isIsolateAlive() const { return _controller && _controller->running(); }
    QHostAddress broadcastIP() const { return _server.broadcastAddress(); }
    QString broadcastIPText() const { return broadcastIP().toString(); }
    QStringList lifecycleBreadcrumbs() const { return _breadcrumbs; }

    bool starting() const { return _starting; }
    bool restarting() const { return _restarting; }
    bool restartQueued() const { return _restartQueued; }
    bool hardBlocked() const { return _hardBlocked; }
    bool closeExpected() const { return _closeExpected; }
    bool backgrounded() const { return false; }
    bool selfHealArmed() const { return _recoveryTimer.active(); }
    int sendFailureCount() const { return _sendFailureCount; }
    std::optional<QString> lastBindDiagnostic() const { return _lastBindDiagnostic; }
    std::optional<WallTime> lastPollAt() const { return _lastPollAt; }
    std::optional<WallTime> lastStatsAt() const { return _lastStatsAt; }
    qint64 sendsOk() const { return _sendsOk; }
    qint64 sendsFailed() const { return _sendsFailed; }
    qint64 sendsSkipped() const { return _sendsSkipped; }
    int lastSendErrno() const { return _lastSendErrno; }
    QString lastSendError() const { return _lastSendError; }

signals:
    void statusChanged();
    // A start or restart succeeded.
    void engineStarted();

private:
    struct RestartRun {
        int timeouts = 0;
        bool lastTimedOut = false;
        QString reason;
    };

    void initialStart();
    void initialAttempt(int attempt, EnginePreferences prefs);
    void initialAttemptFailed(int attempt, const EnginePreferences& prefs, const QString& error);
    void restartAttempt(int attempt, std::shared_ptr<RestartRun> run);
    void restartAttemptFailed(int attempt, std::shared_ptr<RestartRun> run, const QString& reason,
                              bool timedOut);
    void restartSucceeded(int attempt, const EnginePreferences& prefs);
    void finishRestart();
    void armSelfHeal();
    void onSocketClosed();
    void onEngineError(const QString& text);
    void onStats(const EngineStats& stats);
    void onDiagnostic(const QString& text);
    void onPollTick();
    void breadcrumb(const QString& text);
    void setError(std::optional<QString> text);
    void applyPreferences(const EnginePreferences& prefs);
    // Whether a fixture of a patch is linked to the node, or it routes a universe fixtures of
    // a patch are on: the registry keeps such a node when a flood makes room. Not what was
    // sent: a blackout of all or a refresh sends every routed universe, made-up nodes' too.
    NodeUse nodeUse(const NodeId& node) const;
    void updateEngineRoutes(const Mac& mac, const ArtnetPollReplyPacket& reply,
                            const QHostAddress& sender);
    void handleShowPlayback(const Mac& mac, const QByteArray& bytes, TransportType transport);
    std::optional<Mac> knownNodeAt(const QHostAddress& address) const;
    void later(Micros delay, std::function<void()> fn);
    void endRegistryBatch();
    void requestSend(const QByteArray& bytes, const PacketSendOptions& options);

    std::shared_ptr<EngineIsolateController> _controller;
    std::shared_ptr<DiscoveredNodesNotifier> _registry;
    std::shared_ptr<PatchedFixtureLinks> _links;
    std::shared_ptr<ArtnetEngineError> _error;
    std::function<EnginePreferences()> _readPreferences;
    std::function<void(const QString&, const EnginePreferences&)> _storeFallback;
    ArtnetServer _server;
    std::shared_ptr<UdpArtnetTransport> _transport = std::make_shared<UdpArtnetTransport>();
    std::unique_ptr<RequestManager> _requestManager;
    Hooks _hooks;
    BleWriter _bleWriter;
    std::vector<std::shared_ptr<QObject>> _companions;

    bool _starting = false;
    bool _restarting = false;
    bool _restartQueued = false;
    bool _closeExpected = false;
    bool _hardBlocked = false;
    bool _disposed = false;
    bool _registryBatch = false; // the registry batches the changes of a slice of events
    int _sendFailureCount = 0;
    std::optional<QString> _lastBindDiagnostic;
    QStringList _breadcrumbs;
    std::optional<WallTime> _lastPollAt;
    std::optional<WallTime> _lastStatsAt;
    qint64 _sendsOk = 0, _sendsFailed = 0, _sendsSkipped = 0;
    int _lastSendErrno = 0;
    QString _lastSendError = QStringLiteral("none");
    Timer _recoveryTimer;
    std::vector<Timer> _timers;
    std::vector<std::function<void()>> _restartWaiters;
    // Routes of each node per bind index, so a node with more than four ports keeps all of
    // them (each ArtPollReply describes at most four).
    std::map<NodeId, std::map<int, std::vector<std::pair<int, int>>>> _bindRoutes;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern Provider<ArtnetEngineError> artnetEngineErrorProvider;
extern Provider<ArtnetEngine> artnetEngineProvider;
// The engine's request manager; rebuilt with the engine.
extern Provider<RequestManager> requestManagerProvider;

// For tests and the shell: how the engine provider builds its worker and finds its network.
struct ArtnetEngineProviderConfig {
    EngineWorkerSpawner spawner = spawnEngineThread;
    std::function<std::shared_ptr<NetworkInfo>()> networkInfo = [] {
        return std::make_shared<SystemNetworkInfo>();
    };
    bool connectivity = true; // subscribe to the application's online flag
};
ArtnetEngineProviderConfig& artnetEngineProviderConfig();

} // namespace kl
