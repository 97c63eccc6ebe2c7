#pragma once
// DMX to the maker's wireless nodes over Bluetooth LE.
//
// The DMX write format (one write without response to the node's DMX data characteristic):
//   0      physical port (low 8 bits)
//   1..2   slot count n (big-endian)
//   3..4   start channel 1..512 (big-endian)
//   5..    n slot values
// BleDmxTransport cuts a universe (or a channel range) into such writes sized to the link's
// MTU (at most MTU - 8 slots each). BleFlushController sends the changed universes to every
// Bluetooth route of them, paced by BleFrameRateController: every 50..100 ms while values
// change, every 500 ms as a heartbeat once nothing changed for 5 s. UI thread only.
//
// The link itself is reached through BleDmxConnection, which the Bluetooth connection manager
// implements.

#include "Controllers/Helpers/clock.h"
#include "Models/Data/universe_route.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kl {

using BleDone = std::function<void(std::optional<QString> error)>;

class BleDmxConnection {
public:
    virtual ~BleDmxConnection() = default;
    // The negotiated MTU of the node's link; 23 when there is no state for the node.
    virtual int getMtu(const Mac& mac) const = 0;
    // One write without response to the DMX data characteristic. A node that is not
    // connected: done(none) without writing. A failed write: done(error).
    virtual void writeDmxData(const Mac& mac, const QByteArray& bytes, BleDone done) = 0;
};

struct ZazezevuBleDmxPacket {
    int physicalPort = 0;
    int count = 0;
    int startChannel = 1;
    std::vector<int> data;
    QByteArray packet() const;
};

class BleDmxTransport final : public DmxTransport {
public:
    explicit BleDmxTransport(std::shared_ptr<BleDmxConnection> connection)
        : _connection(std::move(connection)) {}
    TransportType transportType() const override { return TransportType::zazezevuBle; }
    TransportType type() const { return TransportType::zazezevuBle; }

    // The whole universe as two halves of 256 slots; an error of the first half ends it.
    void sendDmxFrame(const NodeId& node, int universe, const QByteArray& data, int physicalPort,
                      BleDone done);
    void sendDmxSlots(const NodeId& node, int physicalPort, int startChannel, int count,
                      const QByteArray& data, BleDone done);

    BleDmxConnection& connection() { return *_connection; }

private:
    std::shared_ptr<BleDmxConnection> _connection;
};

class BleFrameRateController {
public:
    int intervalMs() const;
    void tick(std::int64_t nowMs);
    void reportSuccess();
    void reportFailure();
    void markActivity() { _activityPending = true; }
    bool inHeartbeat() const { return _heartbeat; }
    int rawIntervalMs() const { return _intervalMs; }

private:
    int _intervalMs = 40;
    int _savedIntervalMs = 40;
    int _successes = 0;
    int _failures = 0;
    std::int64_t _lastActivityMs = 0;
    bool _heartbeat = false;
    bool _activityPending = false;
};

using BleRoutes = std::map<int, std::vector<UniverseRoute>>;

class BleFlushController {
public:
    explicit BleFlushController(std::shared_ptr<BleFrameRateController> rateController);
    ~BleFlushController();

    std::shared_ptr<BleFrameRateController> rateController;
    std::shared_ptr<BleDmxTransport> transport;
    std::function<std::optional<QByteArray>(int universe)> mergedBufferReader;

    void start();
    void stop();
    void dispose();
    void markDirty(int universe);
    void markAllDirty();
    void updateBleRoutes(const BleRoutes& routes);
    // One flush; done runs when it is over (also when it did nothing).
    void flush(std::function<void()> done = {});

    bool running() const { return _running; }
    bool flushing() const { return _flushing; }
    bool hasRoutes() const { return !_routes.empty(); }
    const std::set<int>& dirty() const { return _dirty; }

private:
    void scheduleNext();
    void sendRoute(const UniverseRoute& route, const QByteArray& data, std::function<void()> next);

    BleRoutes _routes;
    std::set<int> _dirty;
    Timer _timer;
    bool _running = false;
    bool _flushing = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
