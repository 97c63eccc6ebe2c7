#pragma once
// Request and reply for the whole system: a request is sent up to resendCount times,
// resendFrequency apart, and answers with the datagram that matched it, or none when the
// tries ran out or the requests were cancelled. ArtRdm requests carry transaction numbers
// 1..255; a node on the Bluetooth link has one request in flight at a time.
//
// Every received datagram (UDP, or notified over a Bluetooth link) is offered to
// handleIncoming first. Timers run on kl::clock(); everything runs on the UI thread.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/requests/artnet_request_config.h"
#include "Controllers/Network/requests/packet_sender.h"
#include "Models/Data/artnet/artnet_datagram.h"

#include <QFuture>
#include <QPromise>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kl {

using RequestResult = std::optional<ArtnetDatagram>;

class PendingRequest {
public:
    explicit PendingRequest(ArtnetRequestConfig config);
    ~PendingRequest();

    const ArtnetRequestConfig& config() const { return _config; }
    QFuture<RequestResult> future() { return _promise.future(); }
    bool isCompleted() const { return _completed; }
    void complete(const ArtnetDatagram& datagram);
    void fail();
    void cancelTimer() { _timer.cancel(); }
    // Lowers the sends left; true when they fell below 0.
    bool decrementRetries() { return --_sendsLeft < 0; }
    int sendsLeft() const { return _sendsLeft; }

private:
    friend class RequestManager;
    void finish(RequestResult result);

    ArtnetRequestConfig _config;
    QPromise<RequestResult> _promise;
    bool _completed = false;
    Timer _timer;
    int _sendsLeft;
};

// One packet notified over a node's Bluetooth link.
struct BleIncomingPacket {
    Mac mac;
    QByteArray data;
};

class RequestManager {
public:
    static constexpr int kTnOffset = 39;
    static constexpr int kPdOffset = 48;

    explicit RequestManager(PacketSendFunction send);
    explicit RequestManager(PacketSender& sender);
    ~RequestManager();
    RequestManager(const RequestManager&) = delete;
    RequestManager& operator=(const RequestManager&) = delete;

    // The answer, or none. Never fails. For ArtRdm the transaction number is written into
    // byte 39 of config.packet before it is sent.
    QFuture<RequestResult> send(ArtnetRequestConfig config);

    // True when the datagram completed a pending request.
    bool handleIncoming(const ArtnetDatagram& datagram,
                        const std::optional<Mac>& sourceMac = std::nullopt);
    bool handleIncomingBle(const BleIncomingPacket& packet);

    // Completes every pending request with none and forgets the Bluetooth queues.
    void cancelAll();

    size_t pendingCount() const { return _pending.size(); }

    // The transaction number carried by an ArtRdm datagram, or -1.
    static int extractTn(const QByteArray& bytes);

private:
    int assignTransactionNumber();
    // Writes the next transaction number into an ArtRdm (and, in the standard form, the
    // frame's checksum after it).
    void stampRdmTransaction(QByteArray& packet);
    void sendAndScheduleRetry(const std::shared_ptr<PendingRequest>& request, bool isRetry);
    void dequeueBle(const std::shared_ptr<PendingRequest>& request);
    void removePending(const std::shared_ptr<PendingRequest>& request);

    PacketSendFunction _send;
    std::vector<std::shared_ptr<PendingRequest>> _pending;
    std::map<Mac, std::deque<std::shared_ptr<PendingRequest>>> _bleQueues;
    std::set<Mac> _bleInFlight;
    int _transactionCounter = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
