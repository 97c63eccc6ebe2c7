#pragma once
// The one door through which RDM traffic reaches the fixtures behind one Art-Net node: a GET
// or SET is queued on the node's transaction executor, carried in ArtRdm through the request
// manager, answered (or not), recorded per device and PID, logged and written to the RDM
// traffic console. Discovery (ArtTodRequest / ArtTodData) keeps each port's device list
// across scans and reads each device's summary. One controller per node
// (rdmControllerProvider), living as long as the application. UI thread only.
//
//   auto c = container.read(rdmControllerProvider(nodeId));
//   co_await c->discoverAll();
//   std::optional<RDMPacket> r = co_await c->get(uid, rdm_pid::DEVICE_INFO);
//
// The wire form depends on the node. Nodes of other makers get standard Art-Net 4 ArtRdm:
// RdmVer 1, the frame without its start code, our own controller UID as source and an E1.20
// checksum computed after the transaction number is stamped. The maker's own families get
// the frame with its start code and no checksum, and are the only nodes whose replies may
// carry a zero checksum. Received frames are always checksum-verified otherwise.

#include "Controllers/Network/rdm_transaction_executor.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/artnet_datagram.h"
#include "Models/Data/artnet/artnet_node_state.h"
#include "Models/Data/rdm/rdm_async.h"
#include "Models/Data/rdm/rdm_state.h"
#include "Providers/core/state_container.h"
#include "Providers/network/rdm_transaction_log_provider.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace kl {

class DiscoveredNodesNotifier;

// The two broadcast buses on which the network layer hands received RDM traffic to the
// controllers: every ArtTodData of a known node, and every ArtRdm that matched no request.
class RdmInboundBus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(const InboundArtnetFrame& frame) { emit frameArrived(frame); }
signals:
    void frameArrived(const kl::InboundArtnetFrame& frame);
};

extern Provider<RdmInboundBus> todDataBusProvider;
extern Provider<RdmInboundBus> rdmUnsolicitedBusProvider;

// The controller UID of this installation: made once (prototype manufacturer range
// 0x7FF0..0x7FFF, random device id) and kept in the preference "rdm-controller-uid".
RDMUid rdmControllerUid();

class RdmController : public QObject, public std::enable_shared_from_this<RdmController> {
    Q_OBJECT
public:
    static constexpr Micros kReceiptFresh = std::chrono::seconds(120);

    struct Deps {
        NodeId node;
        std::shared_ptr<DiscoveredNodesNotifier> nodes;
        std::function<RequestManager*()> requestManager;
        std::shared_ptr<RdmTransactionLog> log;        // may be null
        std::shared_ptr<RdmInboundBus> todBus;         // may be null
        std::shared_ptr<RdmInboundBus> unsolicitedBus; // may be null
        RDMUid controllerUid;
        // Tries per transaction and wait per try; none: by the node's transport.
        std::optional<Micros> attemptTimeout;
        std::optional<int> maxAttempts;
        // The TOD request's resend spacing (13 s in the field).
        Micros todResendFrequency = std::chrono::seconds(13);
        int todResendCount = 3;
    };

    static std::shared_ptr<RdmController> create(Deps deps);
    ~RdmController() override;

    const NodeId& node() const { return _d.node; }
    // The published state: port index → port state.
    std::shared_ptr<const RdmPortMap> state() const { return _state; }

    // GET; the ACK or NACK frame, or none when nothing usable came.
    rdm::Task<std::optional<RDMPacket>> get(RDMUid uid, int pid, std::optional<QByteArray> pd = {},
                                            int subDevice = 0, RdmReplyFilter verifyResponse = {},
                                            std::optional<Micros> deferredDeadline = {},
                                            std::optional<int> busyWaitBudget = {});
    // The full transaction result of a GET (assembled ACK_OVERFLOW data included).
    rdm::Task<RdmTransactionResult> getResult(RDMUid uid, int pid,
                                              std::optional<QByteArray> pd = {}, int subDevice = 0,
                                              RdmReplyFilter verifyResponse = {},
                                              std::optional<Micros> deferredDeadline = {},
                                              std::optional<int> busyWaitBudget = {});
    // SET to sub-device 0 and, unless `readBack` is false or the PID has no plain read-back,
    // a GET of the same PID (with the SET's selector bytes where the GET needs them).
    rdm::Task<std::optional<RDMPacket>> set(RDMUid uid, int pid, QByteArray pd,
                                            bool readBack = true);
    // The same with the read-back chosen by the caller: the GET's parameter data (empty for
    // a plain GET), or none for no read-back. Only an acknowledged SET is read back.
    rdm::Task<std::optional<RDMPacket>> setWithReadBack(RDMUid uid, int pid, QByteArray pd,
                                                        std::optional<QByteArray> readBackPd);

    rdm::Task<void> discoverAll();
    rdm::Task<std::vector<RDMUid>> discoverPort(int port);
    rdm::Task<void> refreshSummary(RDMUid uid);
    rdm::Task<void> fetchSummary(int port, RDMUid uid, bool quickScan = false);
    rdm::Task<std::optional<std::vector<int>>> fetchCapabilities(int port, RDMUid uid);
    // The devices behind a proxy (a wireless DMX receiver): PROXIED_DEVICE_COUNT, then
    // PROXIED_DEVICES (its whole list, assembled from ACK_OVERFLOW), each child added to the
    // port with the proxy as its proxyUid and its summary read; proxies among the children
    // are enumerated once more (depth 1), no further.
    rdm::Task<void> enumerateProxy(int port, RDMUid proxy, int depth = 0);
    // Collects up to `maximum` queued messages from the device; the number filed.
    rdm::Task<int> drainProxyQueue(RDMUid uid, int maximum);
    // Empties every port (the device list's refresh); a running scan stops at its next check.
    void clearDevices();

    int busyStrikes() const { return _executor ? _executor->busyStrikes() : 0; }
    std::shared_ptr<RdmTransactionExecutor> executor();

    // Bus handlers (public for the buses and tests).
    void handleTodData(const InboundArtnetFrame& frame);
    void handleUnmatchedRdm(const InboundArtnetFrame& frame);
    void handleUnsolicited(const RDMUid& uid, const RDMPacket& frame);

    // The first port (in port order) holding the UID, or none.
    std::optional<int> findPortForUid(const RDMUid& uid) const;
    bool hasFreshReceipt(const RdmDeviceState& device, int pid) const;
    // Fresh ACK_TIMER promises over the port's devices, and the oldest of them.
    int outstandingReceipts(int port) const;
    std::optional<std::pair<RDMUid, RdmPidValue>> oldestFreshReceipt(int port) const;

    static constexpr Micros kReceiptWindowWait = std::chrono::seconds(25);
    static constexpr Micros kCollectionBudget = std::chrono::seconds(180);

    // "answered in 1.2s" etc.: whole ms up to 999, else seconds with one decimal.
    static QString consoleDuration(Micros elapsed);

signals:
    void changed();

private:
    explicit RdmController(Deps deps);
    void wire();

    const ArtnetNodeState* nodeState() const;
    bool reachable(const ArtnetNodeState* n) const;
    bool makerWireForm(const ArtnetNodeState* n) const;
    RdmSendFunction sendFunctionFor(int universe);
    rdm::Task<RdmTransactionResult> sendRdm(int commandClass, int pid, int subDevice, RDMUid uid,
                                            std::optional<QByteArray> pd,
                                            RdmReplyFilter verifyResponse,
                                            std::optional<Micros> deferredDeadline,
                                            std::optional<int> busyWaitBudget);
    void recordPidResult(int port, const RDMUid& uid, int pid, int subDevice,
                         const RdmTransactionResult& result,
                         const std::optional<RdmPidValue>& previous);
    void recordAckTimerReceipt(const RDMUid& uid, int pid, int subDevice, Micros estimate);
    void invalidateReceipt(const RDMUid& uid, int pid);
    void updateDevice(int port, const RDMUid& uid,
                      const std::function<RdmDeviceState(const RdmDeviceState&)>& change);
    void updatePort(int port, RdmPortState state);
    void mergeSummary(int port, const RDMUid& uid, const RdmDeviceSummary& read);
    void markNaughty(int port, const RDMUid& uid, int pid, const QString& reason);
    void noteScanFailure(int port, const RDMUid& uid, int pid,
                         const std::optional<RDMPacket>& frame);
    bool knownUnsupported(int port, const RDMUid& uid, int pid) const;
    std::vector<RDMUid> incompleteDevices(int port, const std::vector<RDMUid>& tod) const;
    void logConsole(const QString& text, RdmLogKind kind = RdmLogKind::info);
    rdm::Task<void> awaitReceiptWindow(int port);
    rdm::Task<void> collectDeliveries(int port, int generation);
    bool receiptsPending(int port) const;
    bool scanCancelled(int generation) const { return _scanGeneration != generation; }

    Deps _d;
    std::shared_ptr<const RdmPortMap> _state = std::make_shared<const RdmPortMap>();
    std::shared_ptr<RdmTransactionExecutor> _executor;
    std::set<qint64> _enumeratingProxies;
    int _scanGeneration = 0;
    std::vector<QMetaObject::Connection> _subscriptions;
};

// Keyed by node id; members live as long as the container.
extern Family<RdmController, NodeId> rdmControllerProvider;

// Whether an RDM frame in an ArtRdm may be read: well formed, and its checksum right (a zero
// checksum only when `acceptZeroChecksum`, for the maker's nodes that send it).
bool rdmCarrierReadable(const QByteArray& datagram, bool acceptZeroChecksum);

// The ArtRdm carrier of a frame in the standard Art-Net 4 form (RdmVer 1, no start code,
// datagram cut behind the checksum slot) or the maker's form (start code at byte 24, 281
// bytes), with the port-address written.
QByteArray rdmCarrier(const RDMPacket& frame, int universe, bool makerForm);

} // namespace kl
