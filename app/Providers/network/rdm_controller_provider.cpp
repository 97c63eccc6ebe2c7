/*
 * Discovers the RDM devices behind one Art-Net node, sends them GET and SET requests and files the
 * answers in a per-port device map. Requests go through sendRdm to one executor, which transmits
 * with the function from sendFunctionFor; recordPidResult files the outcome. Late answers and
 * device lists arrive over two buses and end in the same map. A change replaces the whole map and
 * emits changed, so coroutines look devices up again after a co_await. A scan runs in order:
 * device list, summaries, proxies, capability probes, retries, then deferred answers. Clearing the
 * list raises a generation number that tells running scans to stop.
 */
#include "Providers/network/rdm_controller_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/requests/artnet_config_request_helper.h"
#include "Controllers/Network/requests/artnet_request_matcher.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/discovered_nodes_provider.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace kl {

using namespace std::chrono_literals;

namespace {

const LogArgs kLog{.name = QStringLiteral("RdmController")};

QString hex4(int pid) {
    return rdm_pid::hex4(pid);
}
// The cast cuts off the fraction rather than rounding: 1999 µs becomes 1 ms.
qint64 ms(Micros d) {
    return std::chrono::duration_cast<Millis>(d).count();
}
// "[0x00, 0x21]"; the lock PIN's bytes are written "**".
QString bytesList(int pid, int commandClass, const QByteArray& pd) {
    return QLatin1Char('[') +
           rdm_pid::loggablePd(pid, commandClass, pd).join(QStringLiteral(", ")) + QLatin1Char(']');
}
QString cmdName(int commandClass) {
    return commandClass == rdm::SET_COMMAND ? QStringLiteral("SET") : QStringLiteral("GET");
}

// SETs whose effect a GET cannot show (actions), never read back.
bool actionPid(int pid) {
    // set() consults this before it plans a read-back. Adding a PID here means its SET is answered
    // with the device's ACK alone, and the stored value is not refreshed by a GET.
    switch (pid) {
    case rdm_pid::RESET_DEVICE:
    case rdm_pid::CAPTURE_PRESET:
    case rdm_pid::CLEAR_STATUS_ID:
    case rdm_pid::RECORD_SENSORS:
    case rdm_pid::INTERFACE_RENEW_DHCP:
    case rdm_pid::INTERFACE_RELEASE_DHCP:
    case rdm_pid::INTERFACE_APPLY_CONFIGURATION:
    // The PIN is a secret: it is never asked for again.
    case rdm_pid::LOCK_PIN:
        return true;
    default:
        return false;
    }
}

// How many leading bytes of a SET's data select what a GET of the same PID reads (a sensor,
// a scene, an interface, a server index); 0 for a plain GET.
int readBackSelector(int pid) {
    // The selector bytes are copied from the front of the SET's data. A PRESET_STATUS SET that
    // begins with 00 05 is read back by a GET carrying just 00 05, so the device answers for the
    // same scene. A PID that needs a selector but falls to the default would be asked without one.
    switch (pid) {
    case rdm_pid::SENSOR_VALUE:
    case rdm_pid::DNS_IPV4_NAME_SERVER:
        return 1;
    case rdm_pid::PRESET_STATUS:
        return 2;
    case rdm_pid::IPV4_DHCP_MODE:
    case rdm_pid::IPV4_ZEROCONF_MODE:
    case rdm_pid::IPV4_STATIC_ADDRESS:
    case rdm_pid::INTERFACE_LABEL:
        return 4;
    default:
        return 0;
    }
}

bool isBusyNack(const RDMPacket& f) {
    return f.portIdResponseType() == int(rdm::ResponseType::nackReason) && f.pdl() >= 2 &&
           (f.pdU16(0) == rdm::NR_BUFFER_FULL || f.pdU16(0) == rdm::NR_PROXY_BUFFER_FULL);
}

// UIDs with these manufacturer ids are treated as proxies without asking: a scan drains their
// queue first and enumerates them directly. A proxy with another id can still be found through
// PROXIED_DEVICE_COUNT in its supported PID list.
const std::set<int> kProxyManufacturers = {0x4C55, 0x5753};
bool isProxyManufacturer(const RDMUid& uid) {
    return kProxyManufacturers.count(uid.manufacturerId()) != 0;
}

// The UIDs an ArtTodData really carries: UidCount of them (at most 200), but no more than fit
// in the bytes that arrived, so a short datagram gives no phantom all-zero devices.
std::vector<RDMUid> arrivedTodUids(const QByteArray& datagram) {
    const ArtnetTodDataPacket tod{QByteArrayView(datagram)};
    // The UIDs start at byte 28 and take 6 bytes each, and the division drops a partial one at the
    // end. A 45-byte datagram gives (45 - 28) / 6 = 2; one shorter than 28 bytes gives 0, because
    // max() stops the difference from going negative.
    const int fit = std::max<int>(0, int(datagram.size()) - 28) / 6;
    std::vector<RDMUid> uids;
    for (const auto& bytes : tod.todBytes()) {
        if (int(uids.size()) >= fit) break;
        uids.push_back(RDMUid::fromBytes(bytes));
    }
    return uids;
}

} // namespace

// ---- buses, UID, carriers ----

Provider<RdmInboundBus> todDataBusProvider{"todDataBusProvider",
                                           [](Ref&) { return std::make_shared<RdmInboundBus>(); }};
// The engine's rdmUnsolicited hook feeds this bus, and its todData hook the one above. Neither bus
// is tied to a node, so the handlers of a controller compare the frame's node with their own
// before doing anything else.
Provider<RdmInboundBus> rdmUnsolicitedBusProvider{
    "rdmUnsolicitedBusProvider", [](Ref&) { return std::make_shared<RdmInboundBus>(); }};

// Gives this installation one lasting source UID. It is drawn at random on the first call and kept
// in the preferences, where 0 stands for "none yet"; later calls return the stored value, so
// devices see the same controller after a restart.
RDMUid rdmControllerUid() {
    static const QString key = QStringLiteral("rdm-controller-uid");
    const qint64 stored = preferences().value(key, 0).toLongLong();
    if (stored != 0) return RDMUid(stored);
    auto* rng = QRandomGenerator::system();
    // bounded(16) yields 0 to 15, so the manufacturer part lies between 0x7FF0 and 0x7FFF.
    const int manufacturer = 0x7FF0 + int(rng->bounded(16));
    std::uint32_t device = rng->generate();
    // In RDM a device id of all ones addresses every device of a manufacturer, so it cannot name a
    // single controller. That value and zero are both replaced by 1.
    if (device == 0 || device == 0xFFFFFFFFu) device = 1;
    const RDMUid uid = RDMUid::fromParts(manufacturer, device);
    preferences().setValue(key, qint64(uid.value()));
    return uid;
}

// Checks the datagram before handleUnmatchedRdm parses it, so a malformed one is dropped early.
// acceptZeroChecksum is passed as true for nodes that use the maker wire form.
bool rdmCarrierReadable(const QByteArray& datagram, bool acceptZeroChecksum) {
    if (!ArtnetRequestMatcher::isWellFormedRdmFrame(datagram, acceptZeroChecksum)) return false;
    return true;
}

// Wraps an RDM frame for Art-Net in one of two layouts. The maker form hands the bytes of
// toByteArray() to setRdm and leaves the version byte alone. The standard form keeps the first 24
// header bytes and appends the frame without its start code, which Art-Net does not carry: a
// 26-byte frame gives 24 + 25 = 49 bytes.
QByteArray rdmCarrier(const RDMPacket& frame, int universe, bool makerForm) {
    ArtnetRDMPacket carrier;
    carrier.setPortAddress(universe);
    if (makerForm) {
        carrier.setRdm(frame.toByteArray());
        return carrier.udpPacket();
    }
    carrier.setByteAt(12, 1); // RdmVer: RDM standard V1.0
    const QByteArray bytes = frame.frameBytes();
    // The frame behind its start code, up to and including the checksum slot.
    QByteArray out = carrier.udpPacket().left(24);
    out += bytes.mid(1);
    return out;
}

// ---- the family ----

Family<RdmController, NodeId> rdmControllerProvider{
    "rdmControllerProvider", [](Ref& ref, const NodeId& node) {
        RdmController::Deps d;
        d.node = node;
        d.nodes = ref.read(discoveredNodesProvider);
        auto& container = ref.container();
        QPointer<ProviderContainer> guard(&container);
        // The manager is looked up at each send instead of being held. The QPointer becomes null
        // once the container is destroyed; the lambda then returns null and sendFunctionFor
        // reports the request as unanswered.
        d.requestManager = [guard]() -> RequestManager* {
            if (!guard) return nullptr;
            auto m = guard->read(requestManagerProvider);
            return m.get();
        };
        d.log = ref.read(rdmTransactionLogProvider);
        d.todBus = ref.read(todDataBusProvider);
        d.unsolicitedBus = ref.read(rdmUnsolicitedBusProvider);
        // The engine hands its received RDM traffic to the buses once any controller exists.
        if (auto engine = container.read(artnetEngineProvider)) {
            // The hooks live in the engine and may outlast the buses, so they hold weak pointers
            // and drop a frame whose bus is gone. Every controller created here assigns both hooks
            // anew, so the latest assignment counts.
            std::weak_ptr<RdmInboundBus> tod = d.todBus, stray = d.unsolicitedBus;
            engine->hooks().todData = [tod](const InboundArtnetFrame& f) {
                if (auto b = tod.lock()) b->add(f);
            };
            engine->hooks().rdmUnsolicited = [stray](const InboundArtnetFrame& f) {
                if (auto b = stray.lock()) b->add(f);
            };
        }
        d.controllerUid = rdmControllerUid();
        return RdmController::create(std::move(d));
    }};

// ---- construction ----

std::shared_ptr<RdmController> RdmController::create(Deps deps) {
    // Wiring waits until a shared_ptr owns the object. A frame from a bus can lead to
    // enumerateProxy, which calls shared_from_this(), and that throws while no shared_ptr exists.
    auto c = std::shared_ptr<RdmController>(new RdmController(std::move(deps)));
    c->wire();
    return c;
}

RdmController::RdmController(Deps deps) : _d(std::move(deps)) {}

RdmController::~RdmController() {
    for (auto& s : _subscriptions)
        QObject::disconnect(s);
}

// Either bus may be absent. The controller then still runs its own transactions but gets no device
// lists, or no late answers, from that side.
void RdmController::wire() {
    if (_d.todBus)
        _subscriptions.push_back(connect(_d.todBus.get(), &RdmInboundBus::frameArrived, this,
                                         &RdmController::handleTodData));
    if (_d.unsolicitedBus)
        _subscriptions.push_back(connect(_d.unsolicitedBus.get(), &RdmInboundBus::frameArrived,
                                         this, &RdmController::handleUnmatchedRdm));
}

// Builds the executor on first use and hands out the same one afterwards, so all transactions and
// queue drains of this controller share it. Values given in Deps win; otherwise BLE gets 2
// attempts of 1.5 s and other transports 3 attempts of 1 s, which is 3 s of waiting in both cases.
std::shared_ptr<RdmTransactionExecutor> RdmController::executor() {
    if (_executor) return _executor;
    const bool ble = _d.node.transport == TransportType::zazezevuBle;
    const Micros timeout = _d.attemptTimeout.value_or(ble ? Micros(1500ms) : Micros(1s));
    const int attempts = _d.maxAttempts.value_or(ble ? 2 : 3);
    // The controller owns the executor, so a strong pointer in these callbacks would form a cycle
    // and neither object would ever be freed.
    std::weak_ptr<RdmController> weak = weak_from_this();
    const bool maker = makerWireForm(nodeState());
    _executor = RdmTransactionExecutor::create(
        timeout, attempts,
        [weak](const RDMUid& uid, int pid, int sub, Micros estimate) {
            if (auto c = weak.lock()) c->recordAckTimerReceipt(uid, pid, sub, estimate);
        },
        [weak](const RDMUid& uid, const RDMPacket& frame) {
            if (auto c = weak.lock()) c->handleUnsolicited(uid, frame);
        },
        [maker](const RDMPacket& frame) { return rdmCarrier(frame, 0, maker); });
    return _executor;
}

// Null means that no node source was given or that the node is not known to it; reachable() and
// makerWireForm() both accept null. Callers ask again after a wait instead of keeping the pointer
// across a co_await.
const ArtnetNodeState* RdmController::nodeState() const {
    return _d.nodes ? _d.nodes->node(_d.node) : nullptr;
}

// A BLE node is addressed by its NodeId and needs no IP address; any other node counts as
// reachable only once its address is known.
bool RdmController::reachable(const ArtnetNodeState* n) const {
    return n && (n->ipAddress || _d.node.transport == TransportType::zazezevuBle);
}

// An unknown node or a missing profile gives false, which selects the standard wire form.
bool RdmController::makerWireForm(const ArtnetNodeState* n) const {
    return n && n->profile && n->profile->rdmMakerWireForm();
}

void RdmController::logConsole(const QString& text, RdmLogKind kind) {
    if (_d.log) _d.log->add(text, kind);
}

// Up to 999 ms is shown in milliseconds, longer times in seconds with one decimal: 999 gives
// "999ms", 1000 gives "1.0s" and 1540 gives "1.5s".
QString RdmController::consoleDuration(Micros elapsed) {
    const qint64 m = ms(elapsed);
    if (m <= 999) return QString::number(m) + QStringLiteral("ms");
    return QString::number(double(m) / 1000.0, 'f', 1) + QStringLiteral("s");
}

// ---- state helpers ----

std::optional<int> RdmController::findPortForUid(const RDMUid& uid) const {
    // A UID listed on several ports resolves to the first one met in map order. With no match,
    // sendRdm still sends, on universe 0, but the result is not filed.
    for (const auto& [port, st] : *_state)
        if (st.device(uid)) return port;
    return std::nullopt;
}

// Copies the map, changes one port in the copy and swaps it in, so whoever holds the previous map
// keeps an unchanged snapshot. The old map may be freed at the swap: iterators, references and
// device pointers taken from _state before this call must not be used after it.
void RdmController::updatePort(int port, RdmPortState state) {
    auto next = std::make_shared<RdmPortMap>(*_state);
    (*next)[port] = std::move(state);
    _state = std::move(next);
    emit changed();
}

// Applies change to one device and publishes the result through updatePort. When the port or the
// UID is gone, nothing happens and no signal is sent; this is how an answer for a device removed
// during the wait is dropped. A change that returns the device unaltered still emits changed.
void RdmController::updateDevice(
    int port, const RDMUid& uid,
    const std::function<RdmDeviceState(const RdmDeviceState&)>& change) {
    const auto it = _state->find(port);
    if (it == _state->end()) return;
    RdmPortState ps = it->second;
    for (auto& d : ps.devices) {
        if (d.uid == uid) {
            d = change(d);
            updatePort(port, std::move(ps));
            return;
        }
    }
}

// A "receipt" is a PID entry whose last status is ackTimer: the device has promised an answer that
// is still to come. It is fresh while the last attempt is less than kReceiptFresh ago, and a quick
// scan does not ask for that PID again during this time.
bool RdmController::hasFreshReceipt(const RdmDeviceState& device, int pid) const {
    const RdmPidValue* v = device.valueFor(pid);
    return v && v->lastStatus == RdmResponseStatus::ackTimer &&
           clock().now() - v->lastAttemptAt < kReceiptFresh;
}

// Downgrades a pending receipt to timeout and leaves the stored value in place. handleUnmatchedRdm
// files a late answer for most PIDs only while the status is ackTimer, so after this call an
// answer promised before a SET can no longer overwrite the newer setting. Only sub-device 0 is
// touched, the one setWithReadBack writes to.
void RdmController::invalidateReceipt(const RDMUid& uid, int pid) {
    const auto port = findPortForUid(uid);
    if (!port) return;
    updateDevice(*port, uid, [pid](const RdmDeviceState& d) {
        RdmDeviceState n = d;
        const auto it = n.pidValues.find(rdmValueKey(pid, 0));
        if (it != n.pidValues.end() && it->second.lastStatus == RdmResponseStatus::ackTimer)
            it->second = it->second.withStatus(RdmResponseStatus::timeout);
        return n;
    });
}

// Called by the executor when a device defers its answer. The last known response and its fetch
// time are carried over, so the old value stays readable while the new one is pending. The
// ackTimer status is what later lets handleUnmatchedRdm accept the answer.
void RdmController::recordAckTimerReceipt(const RDMUid& uid, int pid, int subDevice,
                                          Micros estimate) {
    const auto port = findPortForUid(uid);
    if (!port) return;
    const WallTime now = clock().now();
    updateDevice(*port, uid, [&](const RdmDeviceState& d) {
        RdmDeviceState n = d;
        const int key = rdmValueKey(pid, subDevice);
        RdmPidValue v;
        v.pid = pid;
        v.subDevice = subDevice;
        if (const auto it = d.pidValues.find(key); it != d.pidValues.end()) {
            v.response = it->second.response;
            v.fetchedAt = it->second.fetchedAt;
        }
        v.lastStatus = RdmResponseStatus::ackTimer;
        v.lastAttemptAt = now;
        v.ackTimerEstimate = estimate;
        n.pidValues[key] = v;
        return n;
    });
}

// Files the outcome of one transaction. previous is the entry as sendRdm saw it before sending;
// comparing it with the current one shows whether another answer was filed in the meantime.
void RdmController::recordPidResult(int port, const RDMUid& uid, int pid, int subDevice,
                                    const RdmTransactionResult& result,
                                    const std::optional<RdmPidValue>& previous) {
    // An ACK to QUEUED_MESSAGE carries the answer to some other PID, so it is filed under that PID
    // and sub-device: a queued DEVICE_LABEL answer updates the DEVICE_LABEL entry. The secret
    // check below uses the filed PID too, so a secret that arrives through the queue is also kept
    // out.
    int filedPid = pid, filedSub = subDevice;
    if (pid == rdm_pid::QUEUED_MESSAGE && result.isAck() && result.response) {
        filedPid = result.response->pid();
        filedSub = result.response->subDevice();
    }
    const WallTime now = clock().now();
    // The lock PIN and lock state carry secrets: their frames are never kept.
    const bool secret = rdm_pid::carriesSecret(filedPid);
    updateDevice(port, uid, [&](const RdmDeviceState& d) {
        RdmDeviceState n = d;
        const int key = rdmValueKey(filedPid, filedSub);
        const auto old = d.pidValues.find(key);
        const RdmPidValue* current = old == d.pidValues.end() ? nullptr : &old->second;
        // A NACK is not counted as a failure here: it is a real answer and replaces a newer entry
        // as well.
        const bool failure = result.status == RdmTransactionStatus::ackTimerExpired ||
                             result.status == RdmTransactionStatus::timeout;
        // Example: a GET starts with no entry, a late answer is filed as ack during the wait, then
        // the GET times out. previous is empty and differs from the current entry, so the ack
        // stays. Had the ack been there unchanged before the GET, the timeout would be recorded.
        if (failure && current && current->lastStatus == RdmResponseStatus::ack &&
            !(previous && *previous == *current))
            return n; // a newer answer filed meanwhile is never overwritten by a failure
        RdmPidValue v;
        v.pid = filedPid;
        v.subDevice = filedSub;
        v.lastAttemptAt = now;
        switch (result.status) {
        case RdmTransactionStatus::ack:
            if (!secret) {
                v.response = result.response;
                v.overflowData = result.overflowData;
            }
            v.fetchedAt = now;
            v.lastStatus = RdmResponseStatus::ack;
            break;
        case RdmTransactionStatus::nack:
        case RdmTransactionStatus::ackTimerExpired:
        case RdmTransactionStatus::timeout:
            // Without a new value the last good one is kept with its original fetch time;
            // lastStatus and lastAttemptAt tell that the latest try did not succeed.
            if (current) {
                v.response = current->response;
                v.fetchedAt = current->fetchedAt;
            }
            v.lastStatus = result.status == RdmTransactionStatus::nack ? RdmResponseStatus::nack
                           : result.status == RdmTransactionStatus::ackTimerExpired
                               ? RdmResponseStatus::ackTimer
                               : RdmResponseStatus::timeout;
            if (result.status == RdmTransactionStatus::nack) v.nackReason = result.nackReason;
            break;
        }
        n.pidValues[key] = v;
        return n;
    });
}

// ---- transactions ----

RdmSendFunction RdmController::sendFunctionFor(int universe) {
    // Builds the function through which the executor transmits. The universe is fixed when it is
    // built, while node address, wire form and request manager are looked up at each send, so a
    // node that changes its address between attempts is reached at the new one. The weak pointer
    // lets the controller go away while the function still exists.
    std::weak_ptr<RdmController> weak = weak_from_this();
    return [weak, universe](const RDMPacket& frame, const QString& description, Micros timeout,
                            const RdmReplyFilter& verify) -> QFuture<std::optional<RDMPacket>> {
        auto self = weak.lock();
        const ArtnetNodeState* n = self ? self->nodeState() : nullptr;
        RequestManager* manager =
            self && self->_d.requestManager ? self->_d.requestManager() : nullptr;
        if (!self || !self->reachable(n) || !manager) {
            // Returns a future that is already finished and empty, the same shape as a request
            // nobody answered, so the caller treats it as silence and does not wait for a promise
            // that nothing will fulfil.
            QPromise<std::optional<RDMPacket>> p;
            p.start();
            p.addResult(std::nullopt);
            p.finish();
            return p.future();
        }
        const bool maker = self->makerWireForm(n);
        RDMPacket out = frame;
        // In the standard form the frame leaves under the controller's own UID; in the maker form
        // the source UID already in the frame stays.
        if (!maker) out.setSourceUid(self->_d.controllerUid);
        ArtnetRequestConfig c;
        c.opCode = toInt(ArtnetOpCode::rdm);
        c.expectedPid = frame.pid();
        c.packet = rdmCarrier(out, universe, maker);
        c.ip = n->ipAddress;
        c.targetNode = self->_d.node.transport == TransportType::zazezevuBle
                           ? std::optional<NodeId>(self->_d.node)
                           : std::nullopt;
        c.device = self->_d.node.mac;
        // Repeating is the executor's job, which was given the number of attempts. A higher count
        // here would multiply the two. The timeout of the attempt serves as the resend interval.
        c.resendCount = 1;
        c.resendFrequency = timeout;
        c.description = description;
        c.verifyResponse = verify;
        c.secretData = rdm_pid::carriesSecret(frame.pid());
        c.acceptZeroRdmChecksum = maker;
        // An empty result is passed on as "no answer"; otherwise the RDM frame is taken out of the
        // Art-Net datagram and parsed.
        return manager->send(std::move(c)).then([](const RequestResult& r) {
            if (!r) return std::optional<RDMPacket>();
            return std::optional<RDMPacket>(
                RDMPacket::fromBytes(ArtnetRDMPacket(QByteArrayView(r->data)).rdm()));
        });
    };
}

rdm::Task<RdmTransactionResult> RdmController::sendRdm(int commandClass, int pid, int subDevice,
                                                       RDMUid uid, std::optional<QByteArray> pd,
                                                       RdmReplyFilter verifyResponse,
                                                       std::optional<Micros> deferredDeadline,
                                                       std::optional<int> busyWaitBudget) {
    // self keeps the controller alive while the coroutine is suspended. The parameters are taken
    // by value for the same reason: a reference could dangle after the first wait. The other
    // coroutines here follow both rules.
    auto self = shared_from_this();
    const ArtnetNodeState* n = nodeState();
    // An unreachable node yields a timeout result at once, with no log line and nothing filed, so
    // an earlier entry for the PID stays as it was.
    if (!reachable(n)) co_return RdmTransactionExecutor::timeoutResult();
    const auto port = findPortForUid(uid);
    int universe = 0;
    if (port) universe = _state->at(*port).universe;
    const QString cmd = cmdName(commandClass);
    if (Logs::debug.enabled()) {
        QString line = cmd + QStringLiteral(" PID 0x") + hex4(pid) + QStringLiteral(" → ") +
                       (n->ipAddress ? n->ipAddress->toString() : QStringLiteral("null")) +
                       QStringLiteral("  net=") + QString::number((universe >> 8) & 0x7F) +
                       QStringLiteral(" addr=") + QString::number(universe & 0xFF) +
                       QStringLiteral(" (universe=") + QString::number(universe) +
                       QStringLiteral(") uid=") + uid.toString() + QStringLiteral("  port=") +
                       (port ? QString::number(*port) : QStringLiteral("?"));
        if (pd) line += QStringLiteral("  pd=") + bytesList(pid, commandClass, *pd);
        if (verifyResponse) line += QStringLiteral("  slotVerify=true");
        Logs::debug.print(line, kLog);
    }
    const auto started = clock().monotonic();
    // Copied before the wait, because the map may be replaced while the transaction runs.
    // recordPidResult needs this earlier state to recognise an answer filed in between.
    std::optional<RdmPidValue> previous;
    if (port)
        if (const auto* dev = _state->at(*port).device(uid))
            if (const auto* v = dev->valueFor(pid, subDevice)) previous = *v;

    RdmTransactionRequest req;
    req.busyWaitBudget = busyWaitBudget;
    req.commandClass = commandClass;
    req.deferredDeadline = deferredDeadline;
    req.description = QStringLiteral("RDM ") + cmd + QStringLiteral(" PID 0x") + hex4(pid);
    req.pd = pd;
    req.pid = pid;
    req.send = sendFunctionFor(universe);
    req.subDevice = subDevice;
    req.uid = uid;
    req.verifyResponse = verifyResponse;
    // This may take long: retries, deferred answers and busy waits all happen inside. The port
    // found above is used afterwards without a new search; if the device has left that port,
    // updateDevice drops the result.
    const RdmTransactionResult result = co_await executor()->execute(req);

    const QString reasonName = rdm::nackReasonName(result.nackReason);
    switch (result.status) {
    case RdmTransactionStatus::ack:
        if (Logs::debug.enabled()) {
            const RDMPacket& f = *result.response;
            QString line = cmd + QStringLiteral(" PID 0x") + hex4(pid) +
                           QStringLiteral(" ← ACK  pdl=") + QString::number(f.pdl()) +
                           QStringLiteral("  srcUid=") + f.sourceUid().toString() +
                           QStringLiteral("  uid=") + uid.toString() + QStringLiteral("  ");
            // The answer's own PID decides: a queued message can carry any PID's answer.
            if (f.pdl() >= 1 && f.pdl() <= 8)
                line += QStringLiteral("pd=") +
                        rdm_pid::loggablePd(f.pid(), f.commandClass(), f.parameterData())
                            .join(QLatin1Char(','));
            Logs::debug.print(line, kLog);
        }
        break;
    case RdmTransactionStatus::nack:
        Logs::warn.print(QStringLiteral("PID 0x") + hex4(pid) + QStringLiteral(" NACK reason: 0x") +
                             hex4(result.nackReason.value_or(0)) + QStringLiteral(" (") +
                             reasonName + QStringLiteral(")  uid=") + uid.toString(),
                         kLog);
        break;
    case RdmTransactionStatus::ackTimerExpired:
        Logs::warn.print(cmd + QStringLiteral(" PID 0x") + hex4(pid) +
                             QStringLiteral(" → deferred response never arrived (ACK_TIMER "
                                            "expired)  uid=") +
                             uid.toString(),
                         kLog);
        break;
    case RdmTransactionStatus::timeout:
        if (Logs::debug.enabled())
            Logs::debug.print(cmd + QStringLiteral(" PID 0x") + hex4(pid) +
                                  QStringLiteral(" → TIMEOUT (no response after retries)  uid=") +
                                  uid.toString(),
                              kLog);
        break;
    }
    // The result is filed before the console line is written and before the caller resumes, so
    // code after a get() or set() already finds it in the state.
    if (port) recordPidResult(*port, uid, pid, subDevice, result, previous);

    const QString d = consoleDuration(clock().monotonic() - started);
    const QString q = result.response
                          ? QStringLiteral(" · queue: ") + QString::number(result.messageCount)
                          : QString();
    QString outcome;
    switch (result.status) {
    case RdmTransactionStatus::ack:
        outcome = QStringLiteral("answered in ") + d + q;
        break;
    case RdmTransactionStatus::nack:
        // A full buffer is worded apart from a refusal, since the device did not reject the PID
        // itself.
        if (result.nackReason == rdm::NR_BUFFER_FULL ||
            result.nackReason == rdm::NR_PROXY_BUFFER_FULL)
            outcome = QStringLiteral("proxy busy (buffer full), gave up after ") + d + q;
        else
            outcome = QStringLiteral("refused: ") + reasonName + QStringLiteral(" (") + d +
                      QStringLiteral(")") + q;
        break;
    // The entry was filed with status ackTimer, so the answer is still accepted by
    // handleUnmatchedRdm if it comes later.
    case RdmTransactionStatus::ackTimerExpired:
        outcome = QStringLiteral("promised by proxy, not ready in ") + d +
                  QStringLiteral(" — will file when it arrives");
        break;
    case RdmTransactionStatus::timeout:
        outcome = QStringLiteral("no response at all (") + d + QStringLiteral(")");
        break;
    }
    logConsole(cmd + QLatin1Char(' ') + rdmPidDisplayName(pid) + QStringLiteral(" → ") +
                   uid.toString() + QStringLiteral(" — ") + outcome,
               result.isAck() ? RdmLogKind::ok : RdmLogKind::fail);
    co_return result;
}

// Hands back the full result, for callers that must tell a NACK from silence or need data
// assembled from several frames. get() below reduces it to the response frame.
rdm::Task<RdmTransactionResult>
RdmController::getResult(RDMUid uid, int pid, std::optional<QByteArray> pd, int subDevice,
                         RdmReplyFilter verifyResponse, std::optional<Micros> deferredDeadline,
                         std::optional<int> busyWaitBudget) {
    auto self = shared_from_this();
    co_return co_await sendRdm(rdm::GET_COMMAND, pid, subDevice, uid, pd, verifyResponse,
                               deferredDeadline, busyWaitBudget);
}

// The frame returned can be a NACK as well, so check portIdResponseType() before reading its data.
// nullopt means that no response frame came back.
rdm::Task<std::optional<RDMPacket>> RdmController::get(RDMUid uid, int pid,
                                                       std::optional<QByteArray> pd, int subDevice,
                                                       RdmReplyFilter verifyResponse,
                                                       std::optional<Micros> deferredDeadline,
                                                       std::optional<int> busyWaitBudget) {
    auto self = shared_from_this();
    const RdmTransactionResult r =
        co_await sendRdm(rdm::GET_COMMAND, pid, subDevice, uid, pd, verifyResponse,
                         deferredDeadline, busyWaitBudget);
    co_return r.response;
}

rdm::Task<std::optional<RDMPacket>> RdmController::set(RDMUid uid, int pid, QByteArray pd,
                                                       bool readBack) {
    auto self = shared_from_this();
    // Unset means no read-back. Set but empty, as for a PID with selector 0, means a GET without
    // data. With INTERFACE_LABEL the selector is 4 bytes, so a SET with 3 bytes is sent but not
    // read back.
    std::optional<QByteArray> back;
    const int selector = readBackSelector(pid);
    // A GET that needs a selector the SET did not carry cannot read the value back.
    if (readBack && !actionPid(pid) && selector <= int(pd.size())) back = pd.left(selector);
    co_return co_await setWithReadBack(uid, pid, pd, back);
}

// Sends the SET and, if it was acknowledged, asks for the value again so that the state shows what
// the device really holds. Callers that need other GET data than a prefix of the SET pass it as
// readBackPd. Both requests go to sub-device 0.
rdm::Task<std::optional<RDMPacket>>
RdmController::setWithReadBack(RDMUid uid, int pid, QByteArray pd,
                               std::optional<QByteArray> readBackPd) {
    auto self = shared_from_this();
    // Has to come before the SET is sent; otherwise an old deferred answer could arrive during the
    // SET and still be filed.
    invalidateReceipt(uid, pid);
    const RdmTransactionResult r =
        co_await sendRdm(rdm::SET_COMMAND, pid, 0, uid, pd, {}, std::nullopt, std::nullopt);
    // Silence ends the call without a read-back, as there is no sign that the SET arrived.
    if (!r.response) co_return std::nullopt;
    // Only an ACK means the change took; a NACK is handed back with its reason as it is.
    if (!readBackPd || !r.isAck() || pid == rdm_pid::LOCK_PIN) co_return r.response;
    const std::optional<QByteArray> getPd = readBackPd->isEmpty() ? std::nullopt : readBackPd;
    const RdmTransactionResult back =
        co_await sendRdm(rdm::GET_COMMAND, pid, 0, uid, getPd, {}, std::nullopt, std::nullopt);
    // Any response to the GET, a NACK included, takes the place of the SET's ACK. Only when the
    // GET brings nothing does the caller get the SET's own answer, which still tells that the
    // change was accepted.
    if (back.response) co_return back.response;
    Logs::warn.print(QStringLiteral("Readback GET failed after SET for PID 0x") + hex4(pid), kLog);
    co_return r.response;
}

// ---- late and unsolicited answers ----

void RdmController::handleUnmatchedRdm(const InboundArtnetFrame& in) {
    // Screens frames that belong to no open request. They must come from this node, be well formed
    // and be an ACK; the test for a waiting receipt further down then decides whether they are
    // filed.
    if (in.node != _d.node) return;
    if (!rdmCarrierReadable(in.datagram.data, makerWireForm(nodeState()))) return;
    const RDMPacket frame =
        RDMPacket::fromBytes(ArtnetRDMPacket(QByteArrayView(in.datagram.data)).rdm());
    // A frame that names QUEUED_MESSAGE itself as its PID does not say which parameter it answers,
    // so there is no entry to file it under.
    if (frame.pid() == rdm_pid::QUEUED_MESSAGE) return;
    if (frame.portIdResponseType() != int(rdm::ResponseType::ack)) return;
    const RDMUid source = frame.sourceUid();
    // These two PIDs pass without a receipt. A changed PROXIED_DEVICE_COUNT makes
    // handleUnsolicited enumerate the proxy again; STATUS_MESSAGES is let through here but
    // returned from there at once, without being filed.
    bool wanted =
        frame.pid() == rdm_pid::PROXIED_DEVICE_COUNT || frame.pid() == rdm_pid::STATUS_MESSAGES;
    if (!wanted) {
        // For other PIDs the entry must still be waiting. Once a newer answer has set it to ack,
        // or a SET has set it to timeout, the late frame is ignored.
        if (const auto port = findPortForUid(source))
            if (const auto* dev = _state->at(*port).device(source))
                if (const auto* v = dev->valueFor(frame.pid(), frame.subDevice()))
                    wanted = v->lastStatus == RdmResponseStatus::ackTimer;
    }
    if (!wanted) {
        if (Logs::debug.enabled())
            Logs::debug.print(QStringLiteral("Ignoring unrequested ") +
                                  rdmPidDisplayName(frame.pid()) + QStringLiteral(" from ") +
                                  source.toString() +
                                  QStringLiteral(" — nothing is waiting on it (a late reply must "
                                                 "not overwrite newer local state)"),
                              kLog);
        return;
    }
    handleUnsolicited(source, frame);
}

// Files an answer that came outside its request. The executor calls this directly for frames it
// meets on its own, without the screening in handleUnmatchedRdm, so the ACK check is needed here
// too. Frames from a UID that no port lists are dropped.
void RdmController::handleUnsolicited(const RDMUid& uid, const RDMPacket& frame) {
    if (frame.pid() == rdm_pid::STATUS_MESSAGES) return;
    if (frame.portIdResponseType() != int(rdm::ResponseType::ack)) return;
    const auto port = findPortForUid(uid);
    if (!port) return;
    Logs::info.print(QStringLiteral("Queued update from ") + uid.toString() +
                         QStringLiteral(": PID 0x") + hex4(frame.pid()),
                     kLog);
    logConsole(QStringLiteral("late answer: ") + rdmPidDisplayName(frame.pid()) +
               QStringLiteral(" from ") + uid.toString() + QStringLiteral(" — filed · queue: ") +
               QString::number(frame.messageCount()));
    const WallTime now = clock().now();
    const bool secret = rdm_pid::carriesSecret(frame.pid());
    updateDevice(*port, uid, [&](const RdmDeviceState& d) {
        RdmDeviceState n = d;
        RdmPidValue v;
        v.pid = frame.pid();
        v.subDevice = frame.subDevice();
        if (!secret) v.response = frame;
        v.fetchedAt = now;
        v.lastAttemptAt = now;
        v.lastStatus = RdmResponseStatus::ack;
        n.pidValues[rdmValueKey(v.pid, v.subDevice)] = v;
        // An answer, even a late one, shows that the device does serve this PID, so the mark set
        // by markNaughty is taken back.
        n.naughtyPids.erase(frame.pid());
        return n;
    });
    // The same frame may also hold summary fields. Merging them here is how a device whose
    // DEVICE_INFO was deferred gets its summary without another request.
    if (const auto read = rdmSummaryFromFrame(frame)) mergeSummary(*port, uid, *read);
    // Not awaited, as this method is no coroutine. enumerateProxy returns early if the same proxy
    // is already being worked on.
    if (frame.pid() == rdm_pid::PROXIED_DEVICE_COUNT) enumerateProxy(*port, uid);
}

// ---- summaries and capabilities ----

void RdmController::mergeSummary(int port, const RDMUid& uid, const RdmDeviceSummary& read) {
    // A device without a summary starts from an empty one, so after this call it has a summary
    // even if nothing could be read. enumerateProxy relies on that: a missing summary marks a
    // child that has not been asked yet.
    updateDevice(port, uid, [&](const RdmDeviceState& d) {
        RdmDeviceState n = d;
        n.summary = d.summary.value_or(RdmDeviceSummary{}).mergedWith(read);
        return n;
    });
}

// Records that a device breaks its word on a PID. Quick summary reads skip a marked DEVICE_INFO or
// DEVICE_LABEL. The mark goes when the next scan starts on a device list that includes the device,
// or when a late answer for the PID is filed.
void RdmController::markNaughty(int port, const RDMUid& uid, int pid, const QString& reason) {
    Logs::warn.print(QStringLiteral("RDM discrepancy on ") + uid.toString() +
                         QStringLiteral(" PID 0x") + hex4(pid) + QStringLiteral(": ") + reason +
                         QStringLiteral(" — skipping it for the rest of this scan"),
                     kLog);
    logConsole(QStringLiteral("discrepancy: ") + rdmPidDisplayName(pid) + QStringLiteral(" on ") +
                   uid.toString() + QStringLiteral(" — ") + reason,
               RdmLogKind::fail);
    updateDevice(port, uid, [pid](const RdmDeviceState& d) {
        RdmDeviceState n = d;
        n.naughtyPids.insert(pid);
        return n;
    });
}

void RdmController::noteScanFailure(int port, const RDMUid& uid, int pid,
                                    const std::optional<RDMPacket>& frame) {
    if (frame) return; // any answer, a NACK included, is not silence
    // Only real silence on an advertised PID gets the mark. A pending receipt is a promise, not
    // silence, and without a known PID list nothing is marked; so for a new device the first
    // summary round leaves no marks, as its capabilities are fetched afterwards.
    const auto it = _state->find(port);
    if (it == _state->end()) return;
    const RdmDeviceState* d = it->second.device(uid);
    if (!d) return;
    if (const auto* v = d->valueFor(pid); v && v->lastStatus == RdmResponseStatus::ackTimer) return;
    if (d->supportedPids && std::find(d->supportedPids->begin(), d->supportedPids->end(), pid) !=
                                d->supportedPids->end())
        markNaughty(port, uid, pid, QStringLiteral("silent on a PID it advertises supporting"));
}

// True only when the device's PID list is known and leaves the PID out. An unknown list gives
// false, so the PID is still tried.
bool RdmController::knownUnsupported(int port, const RDMUid& uid, int pid) const {
    static const std::set<int> required = {0x0010, 0x0011, 0x0050, 0x0060, 0x00C0, 0x00F0, 0x1000};
    // These PIDs are never reported as unsupported, even if the device's list omits them.
    if (required.count(pid)) return false;
    const auto it = _state->find(port);
    if (it == _state->end()) return false;
    const RdmDeviceState* d = it->second.device(uid);
    if (!d || !d->supportedPids) return false;
    return std::find(d->supportedPids->begin(), d->supportedPids->end(), pid) ==
           d->supportedPids->end();
}

rdm::Task<void> RdmController::fetchSummary(int port, RDMUid uid, bool quickScan) {
    auto self = shared_from_this();
    // The budget limits busy waits and the deadline limits the wait for a deferred answer. A quick
    // scan takes 2 and 3 s so that one slow device does not hold up the rest; a normal read waits
    // 30 s once the node has shown itself busy, and otherwise leaves both to the executor.
    std::optional<int> budget;
    std::optional<Micros> deadline;
    if (quickScan) {
        budget = 2;
        deadline = Micros(3s);
    } else if (busyStrikes() >= 2) {
        deadline = Micros(30s);
    }
    // Looks the device up afresh at each call. A pointer kept across one of the waits below could
    // refer to a map that has been replaced.
    const auto device = [&]() -> const RdmDeviceState* {
        const auto it = _state->find(port);
        return it == _state->end() ? nullptr : it->second.device(uid);
    };
    // While another answer on this port is still pending, a further request would add to the load,
    // so a quick scan waits a while for the window to clear first.
    if (quickScan) co_await awaitReceiptWindow(port);
    RdmDeviceSummary read;
    const RdmDeviceState* d = device();
    const bool skipInfo =
        quickScan && d &&
        (hasFreshReceipt(*d, rdm_pid::DEVICE_INFO) || d->naughtyPids.count(rdm_pid::DEVICE_INFO));
    if (!skipInfo) {
        const auto info =
            co_await get(uid, rdm_pid::DEVICE_INFO, std::nullopt, 0, {}, deadline, budget);
        // The answer is used only if it holds at least 19 bytes, the size of a DEVICE_INFO block.
        // A shorter ACK leaves read empty but is not marked as silence, because a frame did
        // arrive.
        if (info && info->portIdResponseType() == int(rdm::ResponseType::ack) &&
            info->pdl() >= 19) {
            read = rdmSummaryFromFrame(*info).value_or(RdmDeviceSummary{});
        } else if (quickScan) {
            noteScanFailure(port, uid, rdm_pid::DEVICE_INFO, info);
        }
        // With the proxy's buffer full, a label request would most likely meet the same refusal.
        // The device stays incomplete and is picked up by a later summary round.
        if (quickScan && info && isBusyNack(*info)) {
            if (Logs::debug.enabled())
                Logs::debug.print(QStringLiteral("Summary for ") + uid.toString() +
                                      QStringLiteral(" deferred to a heal round — proxy busy"),
                                  kLog);
            mergeSummary(port, uid, read);
            co_return;
        }
    }
    // The state may have changed during the DEVICE_INFO request, so receipts and marks are read
    // again.
    d = device();
    const bool skipLabel = quickScan && d &&
                           (hasFreshReceipt(*d, rdm_pid::DEVICE_LABEL) ||
                            d->naughtyPids.count(rdm_pid::DEVICE_LABEL) ||
                            knownUnsupported(port, uid, rdm_pid::DEVICE_LABEL));
    if (!skipLabel) {
        const auto label =
            co_await get(uid, rdm_pid::DEVICE_LABEL, std::nullopt, 0, {}, deadline, budget);
        if (label && label->portIdResponseType() == int(rdm::ResponseType::ack)) {
            if (label->pdl() > 0) read.label = label->getStringFromPD();
        } else if (quickScan) {
            noteScanFailure(port, uid, rdm_pid::DEVICE_LABEL, label);
        }
    }
    mergeSummary(port, uid, read);
}

// Reads the summary on request, without the quick-scan shortcuts: both PIDs are asked even when a
// receipt is pending or a mark is set, and no failure is marked. An unknown UID is ignored.
rdm::Task<void> RdmController::refreshSummary(RDMUid uid) {
    auto self = shared_from_this();
    const auto port = findPortForUid(uid);
    if (!port) co_return;
    co_await fetchSummary(*port, uid, false);
}

rdm::Task<std::optional<std::vector<int>>> RdmController::fetchCapabilities(int port, RDMUid uid) {
    auto self = shared_from_this();
    // The list is asked for once per device and then served from the state. A later scan keeps it,
    // since known devices are carried over.
    if (const auto it = _state->find(port); it != _state->end())
        if (const auto* d = it->second.device(uid); d && d->supportedPids)
            co_return d->supportedPids;
    const RdmTransactionResult r = co_await getResult(uid, rdm_pid::SUPPORTED_PARAMETERS,
                                                      std::nullopt, 0, {}, std::nullopt, 2);
    std::optional<std::vector<int>> list;
    // Three outcomes: an ACK gives the list; a NACK other than "buffer full" gives an empty list,
    // which is stored so that the question is not repeated; silence, a deferral or a busy proxy
    // gives nullopt and stores nothing, so the next scan asks again.
    if (r.status == RdmTransactionStatus::ack) {
        const QByteArray data = r.data();
        std::vector<int> pids;
        // PIDs are 16-bit, high byte first: the bytes 00 82 10 00 give 0x0082 and 0x1000. A single
        // byte left at the end is ignored.
        for (int i = 0; i + 1 < data.size(); i += 2)
            pids.push_back((quint8(data[i]) << 8) | quint8(data[i + 1]));
        list = std::move(pids);
    } else if (r.status == RdmTransactionStatus::nack && r.response && !isBusyNack(*r.response)) {
        list = std::vector<int>{};
    }
    if (list)
        updateDevice(port, uid, [&](const RdmDeviceState& d) {
            RdmDeviceState n = d;
            n.supportedPids = list;
            return n;
        });
    co_return list;
}

// ---- discovery ----

void RdmController::clearDevices() {
    // Running scans compare this number with the one they started with and stop at their next
    // check, so they do not fill the emptied list again.
    ++_scanGeneration;
    // Without this, a proxy that was being enumerated at the moment of clearing would be skipped
    // by a scan started right afterwards.
    _enumeratingProxies.clear();
    _state = std::make_shared<const RdmPortMap>();
    emit changed();
}

// Picks from the given UIDs those that deserve another summary round: address, footprint or label
// is missing. A label the device is known not to support does not count as missing, and devices
// with a discrepancy are left out, so the rounds do not spend time on devices that will not
// answer.
std::vector<RDMUid> RdmController::incompleteDevices(int port,
                                                     const std::vector<RDMUid>& tod) const {
    std::vector<RDMUid> out;
    const auto it = _state->find(port);
    if (it == _state->end()) return out;
    for (const auto& uid : tod) {
        const RdmDeviceState* d = it->second.device(uid);
        if (!d || d->hasDiscrepancy()) continue;
        const auto& s = d->summary;
        const bool labelMissing =
            (!s || !s->label) && !knownUnsupported(port, uid, rdm_pid::DEVICE_LABEL);
        if (!s || !s->address || !s->footprint || labelMissing) out.push_back(uid);
    }
    return out;
}

// Scans the ports one after the other, so that requests for different ports do not compete for the
// same node.
rdm::Task<void> RdmController::discoverAll() {
    auto self = shared_from_this();
    const ArtnetNodeState* n = nodeState();
    if (!n) co_return;
    const int count = n->portCount();
    for (int port = 0; port < count; ++port)
        co_await discoverPort(port);
}

// Scans one port and returns the UIDs the gateway listed. The result is empty if the node is
// unreachable, the request failed or the scan was cancelled, and also if the gateway reports no
// device; the port's status in the state tells failure from an empty port.
rdm::Task<std::vector<RDMUid>> RdmController::discoverPort(int port) {
    auto self = shared_from_this();
    // Taken before the first wait, so a clearDevices() at any later point of this scan is noticed.
    const int generation = _scanGeneration;
    const ArtnetNodeState* n = nodeState();
    if (!reachable(n)) co_return {};
    // Devices and time stamp are copied out, because the updatePort calls below replace the map
    // that prevIt points into.
    const auto prevIt = _state->find(port);
    const std::vector<RdmDeviceState> prevDevices =
        prevIt == _state->end() ? std::vector<RdmDeviceState>{} : prevIt->second.devices;
    const std::optional<WallTime> prevUpdated =
        prevIt == _state->end() ? std::nullopt : prevIt->second.updated;
    const int universe = n->universeForPort(port);
    // A negative universe means there is nothing to address. The port is marked failed, with the
    // known devices kept.
    if (universe < 0) {
        updatePort(port, {port, 0, prevDevices, RdmDiscoveryStatus::failed, prevUpdated});
        co_return {};
    }
    updatePort(port, {port, universe, prevDevices, RdmDiscoveryStatus::inProgress, prevUpdated});

    ArtnetTodRequestPacket request;
    // The 15-bit port address is split over two fields: universe 0x0123 gives net 0x01 and address
    // 0x23.
    request.setNet((universe >> 8) & 0x7F);
    request.setCommand(0);
    request.setAddCount(1);
    request.setAddress({universe & 0xFF});
    RequestManager* manager = _d.requestManager ? _d.requestManager() : nullptr;
    std::optional<ArtnetDatagram> reply;
    if (manager) {
        const bool ble = _d.node.transport == TransportType::zazezevuBle;
        reply = co_await ArtnetConfigRequestHelper::sendAndWait(
            *manager, n->ipAddress, QStringLiteral("RDM TOD port ") + QString::number(port),
            _d.node.mac, toInt(ArtnetOpCode::todData), request.udpPacket(), _d.todResendCount,
            _d.todResendFrequency, ble ? std::optional<NodeId>(_d.node) : std::nullopt);
    }
    // Must come before the next write to the state; otherwise the result would bring back a list
    // that was just cleared.
    if (scanCancelled(generation)) {
        Logs::info.print(QStringLiteral("Scan on port ") + QString::number(port) +
                             QStringLiteral(" abandoned — the device list was cleared while its "
                                            "TOD request was pending"),
                         kLog);
        co_return {};
    }
    // Device lists and late answers may have been filed during the wait, so the current devices
    // are taken in preference to the copy made at the start.
    const auto nowIt = _state->find(port);
    const std::vector<RdmDeviceState> oldDevices =
        nowIt == _state->end() ? prevDevices : nowIt->second.devices;
    // A missing reply says nothing about single devices: the list stays as it is and missedTods is
    // not raised.
    if (!reply) {
        Logs::warn.print(QStringLiteral("TOD request timed out for port ") + QString::number(port),
                         kLog);
        updatePort(port, {port, universe, oldDevices, RdmDiscoveryStatus::failed, prevUpdated});
        co_return {};
    }
    const ArtnetTodDataPacket tod{QByteArrayView(reply->data)};
    const std::vector<RDMUid> arrived = arrivedTodUids(reply->data);
    // Removes repeated UIDs but keeps the gateway's order, which is also the order in which
    // devices are asked.
    std::vector<RDMUid> uids;
    for (const auto& uid : arrived)
        if (std::find(uids.begin(), uids.end(), uid) == uids.end()) uids.push_back(uid);
    logConsole(QStringLiteral("— scan port ") + QString::number(port) +
               QStringLiteral(": gateway reports ") + QString::number(uids.size()) +
               QStringLiteral(" device(s) —"));
    // A reply cut short on the way lists fewer UIDs than its count says: also truncated.
    const bool truncated = int(arrived.size()) < tod.uidTotal();
    // The raw count is compared, repeats included: if 200 UIDs arrived and the packet gives a
    // total of 250, the list is truncated and absence from it proves nothing.
    if (truncated)
        Logs::warn.print(QStringLiteral("TOD truncated: ") + QString::number(arrived.size()) +
                             QLatin1Char('/') + QString::number(tod.uidTotal()) +
                             QStringLiteral(" UIDs received for port ") + QString::number(port),
                         kLog);
    // The new list is built from the reply first, then from known devices the reply left out. A
    // known device keeps its summary, values and PID list, so rescanning does not lose what was
    // learned.
    std::vector<RdmDeviceState> next;
    for (const auto& uid : uids) {
        const auto it = std::find_if(oldDevices.begin(), oldDevices.end(),
                                     [&](const RdmDeviceState& d) { return d.uid == uid; });
        RdmDeviceState d = it == oldDevices.end() ? RdmDeviceState::fresh(uid) : *it;
        d.missedTods = 0;
        d.naughtyPids.clear(); // every scan starts with a clean slate
        next.push_back(std::move(d));
    }
    for (const auto& d : oldDevices) {
        if (std::find(uids.begin(), uids.end(), d.uid) != uids.end()) continue;
        // With a truncated list, an absent device is kept and its counter left unchanged.
        if (truncated) {
            next.push_back(d);
            continue;
        }
        RdmDeviceState missed = d;
        // One missing entry is not enough to drop a device: after the first and second miss in a
        // row it stays with the counter at 1 and 2, and the third removes it. Being listed once
        // sets the counter back to 0.
        missed.missedTods = d.missedTods + 1;
        if (missed.missedTods >= 3) {
            Logs::info.print(QStringLiteral("Device ") + d.uid.toString() +
                                 QStringLiteral(" missing from ") +
                                 QString::number(missed.missedTods) +
                                 QStringLiteral(" consecutive TODs — removing from port ") +
                                 QString::number(port),
                             kLog);
            continue;
        }
        next.push_back(std::move(missed));
    }
    updatePort(port,
               {port, universe, std::move(next), RdmDiscoveryStatus::complete, clock().now()});

    // Leftover answers in the proxies' outboxes are filed before anything is asked.
    int budget = 40, drained = 0;
    // The budget of 40 is shared by all proxies of the scan: if the first yields 15 answers, 25
    // are left for the next. Draining first matters because the answers filed here may settle old
    // receipts, which would otherwise hold up the summary round.
    for (const auto& uid : uids) {
        if (budget <= 0 || !isProxyManufacturer(uid)) continue;
        const int got = co_await drainProxyQueue(uid, budget);
        // An empty queue ends the draining as a whole, not just for this proxy.
        if (got == 0) break;
        drained += got;
        budget -= got;
    }
    if (drained > 0) {
        Logs::info.print(QStringLiteral("Pre-scan drain collected ") + QString::number(drained) +
                             QStringLiteral(" leftover repl") +
                             (drained == 1 ? QStringLiteral("y") : QStringLiteral("ies")),
                         kLog);
        logConsole(QStringLiteral("— cleared proxy outbox: ") + QString::number(drained) +
                   QStringLiteral(" leftover answer(s) filed —"));
    }

    // Summary round 1.
    for (const auto& uid : uids) {
        // The check is repeated before each device, since one fetch can take seconds and the list
        // may be cleared in between.
        if (scanCancelled(generation)) co_return {};
        co_await fetchSummary(port, uid, true);
    }
    // Proxies and the devices behind them.
    for (const auto& uid : uids) {
        if (scanCancelled(generation)) co_return {};
        if (isProxyManufacturer(uid)) co_await enumerateProxy(port, uid);
    }
    // Capability probes, unless the node is saturated.
    std::vector<RDMUid> leaves;
    // Leaves are devices that neither carry a known proxy manufacturer id nor sit behind a proxy.
    // The state is read now, after the enumeration, because only then are the proxyUid fields
    // filled in.
    for (const auto& uid : uids) {
        const auto it = _state->find(port);
        const RdmDeviceState* d = it == _state->end() ? nullptr : it->second.device(uid);
        if (!isProxyManufacturer(uid) && (!d || !d->proxyUid)) leaves.push_back(uid);
    }
    // Probing costs one more request per device, so it is left out when the node has already shown
    // itself busy. A leaf that lists PROXIED_DEVICE_COUNT turns out to be a proxy and is
    // enumerated like the others.
    if (busyStrikes() < 2) {
        for (const auto& uid : leaves) {
            if (scanCancelled(generation)) co_return {};
            const auto pids = co_await fetchCapabilities(port, uid);
            if (pids &&
                std::find(pids->begin(), pids->end(), rdm_pid::PROXIED_DEVICE_COUNT) != pids->end())
                co_await enumerateProxy(port, uid);
        }
    } else if (!leaves.empty()) {
        Logs::info.print(QStringLiteral("Node saturated — skipping proxy probes for ") +
                             QString::number(leaves.size()) +
                             QStringLiteral(" leaf device(s) this scan"),
                         kLog);
    }
    // Summary rounds 2 and 3.
    for (int round = 2; round <= 3; ++round) {
        // The incomplete devices are worked out anew for each round, as late answers may have
        // completed some of them since the last one.
        const auto before = incompleteDevices(port, uids);
        if (before.empty()) break;
        if (busyStrikes() >= 2) {
            Logs::info.print(QStringLiteral("Node saturated — pausing 10s before summary round ") +
                                 QString::number(round),
                             kLog);
            co_await rdm::sleepFor(10s);
        }
        Logs::info.print(QStringLiteral("Summary round ") + QString::number(round) +
                             QStringLiteral(": retrying ") + QString::number(before.size()) +
                             QStringLiteral(" incomplete device(s)"),
                         kLog);
        logConsole(QStringLiteral("— round ") + QString::number(round) +
                   QStringLiteral(": retrying ") + QString::number(before.size()) +
                   QStringLiteral(" incomplete device(s) —"));
        for (const auto& uid : before) {
            if (scanCancelled(generation)) co_return {};
            co_await fetchSummary(port, uid, true);
        }
        const auto after = incompleteDevices(port, uids);
        // A round that completes nobody ends the retries: going from 5 incomplete devices to 5
        // stops, from 5 to 3 goes on to the next round.
        if (after.size() >= before.size()) {
            Logs::info.print(QStringLiteral("Summary round ") + QString::number(round) +
                                 QStringLiteral(" made no progress (") +
                                 QString::number(after.size()) +
                                 QStringLiteral(" device(s) still incomplete) — stopping; queued "
                                                "updates or the next scan will fill the rest"),
                             kLog);
            break;
        }
    }
    // Waits only if a pending answer could still fill a missing summary field; other receipts do
    // not prolong the scan.
    if (receiptsPending(port)) co_await collectDeliveries(port, generation);
    if (scanCancelled(generation)) co_return {};
    // Promises never kept mark their PIDs.
    for (const auto& uid : uids) {
        const auto it = _state->find(port);
        const RdmDeviceState* d = it == _state->end() ? nullptr : it->second.device(uid);
        if (!d) continue;
        // The PIDs are gathered first and marked afterwards, because markNaughty replaces the map
        // that d points into.
        std::vector<int> broken;
        for (const auto& [key, v] : d->pidValues)
            if (v.lastStatus == RdmResponseStatus::ackTimer) broken.push_back(v.pid);
        for (int pid : broken)
            markNaughty(port, uid, pid, QStringLiteral("promised a reply, never delivered"));
    }
    logConsole(QStringLiteral("— scan port ") + QString::number(port) + QStringLiteral(" done: ") +
               QString::number(incompleteDevices(port, uids).size()) + QStringLiteral(" of ") +
               QString::number(uids.size()) +
               QStringLiteral(" device(s) still missing summary fields —"));
    co_return uids;
}

// Collects up to maximum waiting answers from a device's queue and returns how many came. The
// result 0 covers both an empty queue and an unreachable node. A UID that no port lists is asked
// on universe 0.
rdm::Task<int> RdmController::drainProxyQueue(RDMUid uid, int maximum) {
    auto self = shared_from_this();
    if (!reachable(nodeState())) co_return 0;
    const auto port = findPortForUid(uid);
    const int universe = port ? _state->at(*port).universe : 0;
    co_return co_await executor()->drain(uid, maximum, sendFunctionFor(universe));
}

// Asks a proxy for the devices it represents and files them under the port with proxyUid set, then
// reads the summaries of new children. depth is 0 for a call from outside and 1 for a proxy found
// behind another, which is not followed further.
rdm::Task<void> RdmController::enumerateProxy(int port, RDMUid proxy, int depth) {
    auto self = shared_from_this();
    // The scan and an incoming PROXIED_DEVICE_COUNT can both start this for one proxy. The second
    // call leaves at once, so the same list is not requested twice in parallel.
    if (_enumeratingProxies.count(proxy.value())) co_return;
    _enumeratingProxies.insert(proxy.value());
    // The destructor frees the proxy's entry on any way out, the early co_returns included. It is
    // declared after self and therefore destroyed before it, while the controller still exists.
    struct Done {
        RdmController* c;
        qint64 v;
        ~Done() { c->_enumeratingProxies.erase(v); }
    } done{this, proxy.value()};
    co_await awaitReceiptWindow(port);

    const RdmTransactionResult countResult =
        co_await getResult(proxy, rdm_pid::PROXIED_DEVICE_COUNT, std::nullopt, 0, {},
                           Micros(std::chrono::seconds(3)), 2);
    // PROXIED_DEVICE_COUNT is a count (2 bytes) and a change flag (1 byte).
    if (!countResult.isAck() || countResult.data().size() <= 2) co_return;
    const QByteArray countData = countResult.data();
    // High byte first: 01 02 means 258 devices.
    const int count = (quint8(countData[0]) << 8) | quint8(countData[1]);
    std::vector<RDMUid> children;
    // With a count of 0 the list is not requested; children stays empty and the proxy's stored
    // child list is emptied below.
    if (count > 0) {
        const RdmTransactionResult list = co_await getResult(proxy, rdm_pid::PROXIED_DEVICES);
        if (!list.isAck()) {
            Logs::warn.print(QStringLiteral("Proxy ") + proxy.toString() +
                                 QStringLiteral(" reported ") + QString::number(count) +
                                 QStringLiteral(" devices but the PROXIED_DEVICES read failed — "
                                                "keeping previous knowledge"),
                             kLog);
            co_return;
        }
        const QByteArray data = list.data(); // assembled when it spanned several frames
        // Each UID takes 6 bytes and an incomplete tail is ignored: 20 bytes give 3 children.
        for (int i = 0; i + 6 <= data.size(); i += 6)
            children.push_back(RDMUid::fromBytes(data.mid(i, 6)));
    }
    Logs::info.print(QStringLiteral("Proxy ") + proxy.toString() + QStringLiteral(" represents ") +
                         QString::number(children.size()) +
                         QStringLiteral(" device(s) (reported count: ") + QString::number(count) +
                         QLatin1Char(')'),
                     kLog);
    // Looked up after the last request. From here to updatePort there is no wait, so the copy
    // cannot overwrite a change made by another coroutine in between.
    const auto it = _state->find(port);
    if (it == _state->end()) co_return;
    RdmPortState next = it->second;
    std::vector<RDMUid> needSummary;
    for (auto& d : next.devices)
        if (d.uid == proxy) d.proxiedChildren = children;
    for (const auto& child : children) {
        // A proxy that lists itself is skipped; it would otherwise become its own parent.
        if (child == proxy) continue;
        auto found = std::find_if(next.devices.begin(), next.devices.end(),
                                  [&](const RdmDeviceState& d) { return d.uid == child; });
        // A child unknown so far is added as a fresh device; a known one keeps its data and is
        // moved to this proxy. Only children without a summary are queued for reading, which keeps
        // a repeated enumeration cheap.
        if (found == next.devices.end()) {
            next.devices.push_back(RdmDeviceState::fresh(child, proxy));
            needSummary.push_back(child);
        } else {
            if (found->proxyUid != proxy) found->proxyUid = proxy;
            if (!found->summary) needSummary.push_back(child);
        }
    }
    // Has to precede the summary reads: updateDevice ignores UIDs the state does not list, so
    // results for new children would be lost.
    updatePort(port, std::move(next));
    for (const auto& child : needSummary)
        co_await fetchSummary(port, child, true);
    // Known proxies among the children are enumerated too, but just one level down, which bounds
    // the recursion even if two proxies list each other.
    if (depth == 0)
        for (const auto& child : children)
            if (child != proxy && isProxyManufacturer(child))
                co_await enumerateProxy(port, child, 1);
}

// Counts the fresh receipts of the whole port, whatever the PID. A receipt older than
// kReceiptFresh drops out by itself, so a promise that is never kept does not block later requests
// for good.
int RdmController::outstandingReceipts(int port) const {
    const auto it = _state->find(port);
    if (it == _state->end()) return 0;
    const WallTime now = clock().now();
    int n = 0;
    for (const auto& d : it->second.devices)
        for (const auto& [key, v] : d.pidValues)
            if (v.lastStatus == RdmResponseStatus::ackTimer &&
                now - v.lastAttemptAt < kReceiptFresh)
                ++n;
    return n;
}

// Finds the promise that has waited longest, as its answer is the likeliest to be ready. The pair
// is a copy, because the callers use it across waits during which the map may be replaced.
std::optional<std::pair<RDMUid, RdmPidValue>> RdmController::oldestFreshReceipt(int port) const {
    const auto it = _state->find(port);
    if (it == _state->end()) return std::nullopt;
    const WallTime now = clock().now();
    std::optional<std::pair<RDMUid, RdmPidValue>> best;
    for (const auto& d : it->second.devices)
        for (const auto& [key, v] : d.pidValues)
            if (v.lastStatus == RdmResponseStatus::ackTimer &&
                now - v.lastAttemptAt < kReceiptFresh &&
                (!best || v.lastAttemptAt < best->second.lastAttemptAt))
                best = std::make_pair(d.uid, v);
    return best;
}

// Narrower than outstandingReceipts: it counts only a deferred DEVICE_INFO while the footprint is
// missing, or a deferred DEVICE_LABEL while the label is missing. A device with a pending label
// that already has one does not prolong the collection.
bool RdmController::receiptsPending(int port) const {
    const auto it = _state->find(port);
    if (it == _state->end()) return false;
    for (const auto& d : it->second.devices) {
        const bool noFootprint = !d.summary || !d.summary->footprint;
        const bool noLabel = !d.summary || !d.summary->label;
        if ((noFootprint && hasFreshReceipt(d, rdm_pid::DEVICE_INFO)) ||
            (noLabel && hasFreshReceipt(d, rdm_pid::DEVICE_LABEL)))
            return true;
    }
    return false;
}

// Holds back new requests while a promised answer is outstanding on the port. It returns once no
// fresh receipt is left or kReceiptWindowWait is over; callers go on in both cases, so this is a
// delay and not a guarantee that the window is clear.
rdm::Task<void> RdmController::awaitReceiptWindow(int port) {
    auto self = shared_from_this();
    if (outstandingReceipts(port) == 0) co_return;
    logConsole(QStringLiteral("— order window full (1 cooking): waiting at the mailbox —"));
    // The limit uses the monotonic clock, so a change of the system time cannot stretch or cut the
    // wait. Receipt ages are measured in wall time; the two must not be mixed.
    const auto end = clock().monotonic() + kReceiptWindowWait;
    int pass = 0, reasks = 0;
    while (clock().monotonic() < end && outstandingReceipts(port) > 0) {
        const auto oldest = oldestFreshReceipt(port);
        if (!oldest) break;
        co_await drainProxyQueue(oldest->first, 4);
        if (outstandingReceipts(port) == 0) break;
        // Two more requests at most, on passes 3 and 6, in case the promised answer was lost on
        // the way. The pass count goes up only while something is still outstanding after the
        // drain.
        if (++pass % 3 == 0 && reasks < 2) {
            ++reasks;
            const auto again =
                co_await get(oldest->first, oldest->second.pid, std::nullopt,
                             oldest->second.subDevice, {}, Micros(std::chrono::seconds(3)), 1);
            // The answer the window waited for fills the summary as a late one would.
            if (again)
                if (const auto read = rdmSummaryFromFrame(*again))
                    mergeSummary(port, oldest->first, *read);
        }
        co_await rdm::sleepFor(std::chrono::seconds(1));
    }
}

// Last phase of a scan: empties the queue of the device that has waited longest until no summary
// field is pending, the time is up or the list is cleared. Answers that come after it are still
// filed through the bus while their receipt stands.
rdm::Task<void> RdmController::collectDeliveries(int port, int generation) {
    auto self = shared_from_this();
    Logs::info.print(QStringLiteral("Collection phase: waiting on pending deliveries (up to 180s)"),
                     kLog);
    logConsole(QStringLiteral("— deliveries still cooking: collecting (up to 180s) —"));
    const auto end = clock().monotonic() + kCollectionBudget;
    int pass = 0;
    while (clock().monotonic() < end && !scanCancelled(generation) && receiptsPending(port)) {
        const auto oldest = oldestFreshReceipt(port);
        if (!oldest) break;
        co_await drainProxyQueue(oldest->first, 4);
        if (!receiptsPending(port)) break;
        // Every fifth pass asks for the value again. Unlike awaitReceiptWindow there is no cap on
        // these repeats; kCollectionBudget limits them.
        if (++pass % 5 == 0) {
            const auto again =
                co_await get(oldest->first, oldest->second.pid, std::nullopt,
                             oldest->second.subDevice, {}, Micros(std::chrono::seconds(3)), 1);
            if (again)
                if (const auto read = rdmSummaryFromFrame(*again))
                    mergeSummary(port, oldest->first, *read);
            if (!receiptsPending(port)) break;
        }
        // The pause gives the device time to finish its answer and keeps the loop from flooding it
        // with queue requests.
        co_await rdm::sleepFor(std::chrono::seconds(2));
    }
    logConsole(receiptsPending(port)
                   ? QStringLiteral("— collection budget spent; the rest will file as it arrives —")
                   : QStringLiteral("— all pending deliveries collected —"));
}

// Merges a device list that arrived on the bus. It only adds devices and resets miss counters;
// removing is left to discoverPort, because one block may hold just part of the list. Summaries of
// new devices are not read here but by a later scan.
void RdmController::handleTodData(const InboundArtnetFrame& in) {
    if (in.node != _d.node) return;
    const ArtnetTodDataPacket tod{QByteArrayView(in.datagram.data)};
    const int universe = tod.portAddress();
    // The first port with this universe takes the block. A port that has not been scanned yet has
    // no entry, so its blocks are ignored.
    for (const auto& [port, st] : *_state) {
        if (st.universe != universe) continue;
        const std::vector<RDMUid> uids = arrivedTodUids(in.datagram.data);
        if (uids.empty()) return;
        RdmPortState next = st;
        int added = 0;
        bool changedAny = false;
        for (const auto& uid : uids) {
            auto it = std::find_if(next.devices.begin(), next.devices.end(),
                                   [&](const RdmDeviceState& d) { return d.uid == uid; });
            if (it == next.devices.end()) {
                next.devices.push_back(RdmDeviceState::fresh(uid));
                ++added;
                changedAny = true;
            } else if (it->missedTods != 0) {
                it->missedTods = 0;
                changedAny = true;
            }
        }
        // Known devices with a counter of 0 bring nothing new. Leaving here avoids a changed
        // signal for each repeated block.
        if (!changedAny) return;
        if (Logs::debug.enabled())
            Logs::debug.print(QStringLiteral("TOD block merged for universe ") +
                                  QString::number(universe) + QStringLiteral(": ") +
                                  QString::number(uids.size()) + QStringLiteral(" UIDs (") +
                                  QString::number(added) + QStringLiteral(" new)"),
                              kLog);
        // updatePort may free the map this loop runs over, so the loop must end right after it.
        updatePort(port, std::move(next));
        return;
    }
}

} // namespace kl
