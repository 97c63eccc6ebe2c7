/*
 * Pairs sent Art-Net requests with the datagrams that answer them. send() stamps RDM packets,
 * records the request and starts its first attempt; a timer then leads back into
 * sendAndScheduleRetry() until an answer arrives or the attempts run out. handleIncoming() picks
 * one pending request per datagram and completes its future. For Bluetooth nodes, a set of busy
 * MACs and a queue per MAC hold back further requests, and dequeueBle() starts the next one when a
 * request ends. Futures finish with a datagram or with none, so callers need no error path.
 */
#include "Controllers/Network/requests/request_manager.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/requests/artnet_request_matcher.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"

#include <algorithm>
#include <exception>

namespace kl {

namespace {
const LogArgs kLog{.name = QStringLiteral("RequestManager")};

QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool overBle(const ArtnetRequestConfig& c) {
    return c.targetNode && c.targetNode->transport == TransportType::zazezevuBle;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// PendingRequest

PendingRequest::PendingRequest(ArtnetRequestConfig config)
    : _config(std::move(config)), _sendsLeft(_config.resendCount) {
    _promise.start();
}

// A QPromise destroyed unfinished cancels its future; finishing with none gives whoever waits an
// ordinary result instead.
PendingRequest::~PendingRequest() {
    if (!_completed) finish(std::nullopt);
}

// Answer, timeout, cancellation and destruction all end here, and the first one wins. The flag is
// set before the promise is touched, because adding the result can run continuations that look at
// this request again.
void PendingRequest::finish(RequestResult result) {
    if (_completed) return;
    _completed = true;
    _timer.cancel();
    _promise.addResult(std::move(result));
    _promise.finish();
}

void PendingRequest::complete(const ArtnetDatagram& datagram) {
    finish(datagram);
}

void PendingRequest::fail() {
    finish(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// RequestManager

RequestManager::RequestManager(PacketSendFunction send) : _send(std::move(send)) {}

// The lambda keeps a reference, so the sender must outlive this manager.
RequestManager::RequestManager(PacketSender& sender)
    : _send([&sender](const QByteArray& b, const PacketSendOptions& o) {
          sender.sendPacket(b, o);
      }) {}

RequestManager::~RequestManager() {
    *_alive = false;
    // The alive flag is already false here, so a timer callback that still fires does not call
    // into the manager.
    cancelAll();
}

int RequestManager::assignTransactionNumber() {
    // Wraps without ever giving 0: 0 becomes 1, 254 becomes 255, and 255 becomes 1 again.
    _transactionCounter = (_transactionCounter % 255) + 1;
    return _transactionCounter;
}

QFuture<RequestResult> RequestManager::send(ArtnetRequestConfig config) {
    // Stamped once, before the config moves into the request. Retries therefore repeat the same
    // number, and an answer to an earlier attempt still matches.
    if (config.opCode == toInt(ArtnetOpCode::rdm)) stampRdmTransaction(config.packet);
    auto request = std::make_shared<PendingRequest>(std::move(config));
    QFuture<RequestResult> future = request->future();
    // Listed before the first send, so an answer handled while the send is still running finds its
    // request.
    _pending.push_back(request);
    sendAndScheduleRetry(request, false);
    return future;
}

void RequestManager::removePending(const std::shared_ptr<PendingRequest>& request) {
    _pending.erase(std::remove(_pending.begin(), _pending.end(), request), _pending.end());
}

void RequestManager::sendAndScheduleRetry(const std::shared_ptr<PendingRequest>& request,
                                          bool isRetry) {
    if (request->isCompleted()) return;
    const ArtnetRequestConfig& c = request->config();
    // A first attempt must claim the node's link or wait for it. A retry skips this, since its
    // request already claimed the link and would otherwise queue behind itself.
    if (overBle(c) && !isRetry) {
        const Mac mac = c.targetNode->mac;
        if (_bleInFlight.count(mac)) {
            // A waiting request has no timer and has used up none of its attempts.
            _bleQueues[mac].push_back(request);
            return;
        }
        _bleInFlight.insert(mac);
    }
    // Counted before sending. With a resendCount of 3, the calls leave 2, 1 and 0 and send each
    // time; the fourth reaches -1 and fails, so the last send also gets a full resendFrequency to
    // be answered. A count of 0 fails at once without sending.
    if (request->decrementRetries()) {
        Logs::warn.print(QStringLiteral("Request for ") + quoted(c.description) +
                             QStringLiteral(" timed out"),
                         kLog);
        request->fail();
        removePending(request);
        // Comes last because it may send the next queued request straight away.
        dequeueBle(request);
        return;
    }
    if (Logs::verbose.enabled()) {
        Logs::verbose.print(QStringLiteral("Sending ") + quoted(c.description) +
                                QStringLiteral(" (") + QString::number(request->sendsLeft()) +
                                QStringLiteral(" retries left)"),
                            kLog);
    }
    // A send that throws still counts as an attempt; the timer below is set all the same, and the
    // next try follows as usual.
    try {
        _send(c.packet, PacketSendOptions{c.ip, c.targetNode, c.description});
    } catch (const std::exception& e) {
        Logs::error.print(QStringLiteral("Send failed for ") + quoted(c.description) +
                              QStringLiteral(": ") + QString::fromUtf8(e.what()),
                          {.error = QString::fromUtf8(e.what()), .name = kLog.name});
    } catch (...) {
        Logs::error.print(QStringLiteral("Send failed for ") + quoted(c.description) +
                              QStringLiteral(": unknown error"),
                          kLog);
    }
    // The send may have run a nested event loop or cancelled everything.
    if (request->isCompleted()) return;
    // Weak pointers keep the timer from prolonging the request's life. The alive flag guards the
    // captured this, which the request's own pointer says nothing about.
    std::weak_ptr<PendingRequest> weak = request;
    std::weak_ptr<bool> alive = _alive;
    request->_timer = clock().singleShot(c.resendFrequency, [this, weak, alive] {
        auto r = weak.lock();
        auto a = alive.lock();
        if (r && a && *a) sendAndScheduleRetry(r, true);
    });
}

void RequestManager::dequeueBle(const std::shared_ptr<PendingRequest>& request) {
    if (!overBle(request->config())) return;
    const Mac mac = request->config().targetNode->mac;
    // Must come before the next request is started: sendAndScheduleRetry() would find the MAC
    // still marked busy and put that request back in the queue.
    _bleInFlight.erase(mac);
    auto q = _bleQueues.find(mac);
    if (q == _bleQueues.end()) return;
    // Requests answered while they waited are skipped; the first open one goes on the air.
    while (!q->second.empty()) {
        auto next = q->second.front();
        q->second.pop_front();
        if (q->second.empty()) _bleQueues.erase(q);
        if (!next->isCompleted()) {
            sendAndScheduleRetry(next, false);
            return;
        }
        // The entry may have been erased above, which invalidates the iterator, so it is looked up
        // again.
        q = _bleQueues.find(mac);
        if (q == _bleQueues.end()) return;
    }
}

void RequestManager::stampRdmTransaction(QByteArray& packet) {
    if (packet.size() <= 24) return;
    // The standard Art-Net 4 form carries the frame without its start code (sub-start code
    // at 24) and gets its E1.20 checksum over the stamped frame; the maker's form keeps its
    // start code at 24 and is sent as it was built.
    const bool standard = quint8(packet[24]) == kRdmSubStartCode;
    const int at = standard ? kTnOffset - 1 : kTnOffset;
    // Too short to hold a number: the packet stays unchanged and no number is used up.
    if (packet.size() <= at) return;
    packet[at] = char(assignTransactionNumber());
    if (!standard) return;
    const int messageLength = quint8(packet[25]);
    // The message length counts the start code, which this form leaves out, hence the minus one. A
    // length of 24 puts the checksum at bytes 47 and 48, so the packet needs at least 49 bytes.
    const int checksumAt = 24 + messageLength - 1;
    if (messageLength < 24 || checksumAt + 1 >= packet.size()) return;
    // The E1.20 checksum includes the start code, so the sum begins with it although the packet
    // does not carry it.
    int sum = kRdmStartCode;
    for (int i = 24; i < checksumAt; ++i)
        sum += quint8(packet[i]);
    packet[checksumAt] = char((sum >> 8) & 0xFF);
    packet[checksumAt + 1] = char(sum & 0xFF);
}

// Looks at byte 24 alone to tell the two forms apart and does not check the opcode. A 39-byte
// packet yields its byte 38 in the standard form, but -1 in the other, which needs byte 39.
int RequestManager::extractTn(const QByteArray& bytes) {
    if (bytes.size() <= 24) return -1;
    const int at = quint8(bytes[24]) == kRdmSubStartCode ? 38 : 39;
    return at < bytes.size() ? quint8(bytes[at]) : -1;
}

bool RequestManager::handleIncoming(const ArtnetDatagram& datagram,
                                    const std::optional<Mac>& sourceMac) {
    std::vector<std::shared_ptr<PendingRequest>> candidates;
    for (const auto& r : _pending) {
        if (!r->isCompleted() && ArtnetRequestMatcher::matches(datagram, r->config(), sourceMac))
            candidates.push_back(r);
    }
    if (candidates.empty()) {
        if (artnetGetOpCode(datagram.data) == toInt(ArtnetOpCode::rdm) && !_pending.empty() &&
            Logs::debug.enabled()) {
            const QByteArray frame = ArtnetRDMPacket(QByteArrayView(datagram.data)).rdm();
            const int pid = (quint8(frame[21]) << 8) | quint8(frame[22]);
            Logs::debug.print(QStringLiteral("Unmatched RDM response: PID 0x") +
                                  QStringLiteral("%1").arg(pid, 4, 16, QLatin1Char('0')).toUpper() +
                                  QStringLiteral(" from ") + rdmUidText(rdmUidValue(frame, 9)) +
                                  QStringLiteral(" (") + QString::number(_pending.size()) +
                                  QStringLiteral(" pending)"),
                              kLog);
        }
        return false;
    }
    // An RDM answer belongs to the request whose transaction number it echoes. One that
    // echoes a number no pending request carries answers an earlier request (a stale reply to
    // a GET of the same parameter): taking it would file old data as the new answer, so it is
    // dropped and the request's own retry goes on.
    if (artnetGetOpCode(datagram.data) == toInt(ArtnetOpCode::rdm)) {
        const int tn = extractTn(datagram.data);
        // Requests of another opcode stay in, as send() gave them no number to compare. If the
        // answer carries 7 while the RDM candidates carry 8 and 9, both are removed.
        std::erase_if(candidates, [tn](const std::shared_ptr<PendingRequest>& r) {
            return r->config().opCode == toInt(ArtnetOpCode::rdm) &&
                   extractTn(r->config().packet) != tn;
        });
        if (candidates.empty()) {
            Logs::debug.print(QStringLiteral("RDM response with transaction number ") +
                                  QString::number(tn) +
                                  QStringLiteral(" answers no pending request; dropped"),
                              kLog);
            return false;
        }
    } else if (candidates.size() > 1) {
        // Here the number is a preference, not a condition: if no candidate agrees, the whole list
        // stays.
        const int tn = extractTn(datagram.data);
        std::vector<std::shared_ptr<PendingRequest>> same;
        for (const auto& r : candidates) {
            if (extractTn(r->config().packet) == tn) same.push_back(r);
        }
        if (!same.empty()) candidates = std::move(same);
    }
    // Candidates keep the order of _pending, so among equals the request sent first is answered,
    // and one datagram completes just one.
    auto chosen = candidates.front();
    if (Logs::verbose.enabled())
        Logs::verbose.print(
            QStringLiteral("Match found for ") + quoted(chosen->config().description), kLog);
    chosen->complete(datagram);
    removePending(chosen);
    dequeueBle(chosen);
    return true;
}

bool RequestManager::handleIncomingBle(const BleIncomingPacket& packet) {
    // A Bluetooth packet has no UDP sender, so loopback and port 0 fill those fields; the MAC
    // passed along identifies the node.
    const ArtnetDatagram datagram{packet.data, QHostAddress(QHostAddress::LocalHost), 0};
    const bool matched = handleIncoming(datagram, packet.mac);
    if (!matched && Logs::debug.enabled()) {
        const int op = artnetGetOpCode(packet.data);
        Logs::debug.print(QStringLiteral("BLE incoming packet not matched (") +
                              QString::number(packet.data.size()) +
                              QStringLiteral(" bytes, opCode=0x") +
                              QStringLiteral("%1").arg(op < 0 ? 0 : op, 4, 16, QLatin1Char('0')) +
                              QStringLiteral(", ") + QString::number(_pending.size()) +
                              QStringLiteral(" pending requests)"),
                          kLog);
    }
    return matched;
}

void RequestManager::cancelAll() {
    // The list is moved out and the queues are emptied before any request fails. A continuation
    // that calls send() then adds to a fresh list, which this loop does not touch, and no queued
    // request is started by the cancellation.
    auto pending = std::move(_pending);
    _pending.clear();
    _bleQueues.clear();
    _bleInFlight.clear();
    for (const auto& r : pending) {
        if (!r->isCompleted()) {
            r->cancelTimer();
            r->fail();
        }
    }
}

} // namespace kl
