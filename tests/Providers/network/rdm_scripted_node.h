#pragma once
// A scripted Art-Net node on loopback for the RDM tests: a real UDP socket at 127.0.0.2 that
// answers each ArtRdm and ArtTodRequest it receives as the test's script says, in the
// standard Art-Net 4 form (echoing Net, Address and the transaction number, with an E1.20
// checksum), and the controller side: a request manager whose socket at 127.0.0.1 feeds
// every reply back in. Time is virtual: run() advances the clock from timer to timer and lets
// the sockets settle in between, so every wait is exact and nothing waits in real time.
#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/rdm/rdm.h"
#include "Models/Data/rdm/rdm_test_responder.h"

#include <QCoreApplication>
#include <QThread>
#include <QUdpSocket>
#include <functional>
#include <optional>
#include <vector>

namespace kltest {

struct SeenRequest {
    QByteArray datagram; // as it arrived
    kl::RDMPacket frame; // normalised (start code in front)
    kl::Micros at;       // virtual time since the node was made
};

class ScriptedRdmNode {
public:
    // The answer frames to one request (none: silence). Fields the node fills itself when
    // left 0: source UID (the request's destination), destination (the request's source).
    using Script = std::function<std::vector<kl::RDMPacket>(const kl::RDMPacket& request,
                                                            const SeenRequest& seen)>;
    using TodScript = std::function<std::vector<QByteArray>(const QByteArray& todRequest)>;

    ScriptedRdmNode() {
        node.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        controller.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        manager = std::make_unique<kl::RequestManager>(
            [this](const QByteArray& bytes, const kl::PacketSendOptions& o) {
                ++inFlight;
                controller.writeDatagram(bytes, o.ip.value_or(QHostAddress()), node.localPort());
            });
        QObject::connect(&controller, &QUdpSocket::readyRead, [this] {
            while (controller.hasPendingDatagrams()) {
                QByteArray data(int(controller.pendingDatagramSize()), 0);
                QHostAddress from;
                quint16 port = 0;
                controller.readDatagram(data.data(), data.size(), &from, &port);
                --inFlight;
                if (!manager->handleIncoming({data, from, port}) && onUnmatched) onUnmatched(data);
            }
        });
        QObject::connect(&node, &QUdpSocket::readyRead, [this] {
            while (node.hasPendingDatagrams()) {
                QByteArray data(int(node.pendingDatagramSize()), 0);
                QHostAddress from;
                quint16 port = 0;
                node.readDatagram(data.data(), data.size(), &from, &port);
                --inFlight;
                answer(data, from, port);
            }
        });
    }

    kl::Micros now() const { return kl::clock().monotonic().time_since_epoch() - origin; }

    // Lets every datagram in flight arrive and be answered (real time, a few ms).
    void settle() {
        int idle = 0;
        for (int spins = 0; spins < 2000 && idle < 3; ++spins) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (inFlight <= 0 && !node.hasPendingDatagrams() && !controller.hasPendingDatagrams())
                ++idle;
            else {
                idle = 0;
                QThread::usleep(200);
            }
        }
    }
    // Runs virtual time forward by `total`, timer by timer, until `done` holds (if given).
    void run(kl::VirtualClock& vc, kl::Micros total, const std::function<bool()>& done = {}) {
        const kl::Micros end = now() + total;
        settle();
        while (now() < end && !(done && done())) {
            const kl::Micros due = vc.nextDue();
            const kl::Micros left = end - now();
            vc.advance(due.count() < 0 ? left : std::min(due, left));
            settle();
        }
    }

    static kl::RDMPacket reply(const kl::RDMPacket& request, int responseType,
                               const QByteArray& pd = {}, int messageCount = 0,
                               std::optional<int> pid = std::nullopt) {
        kl::RDMPacket r(request.sourceUid(), request.commandClass() | 1,
                        pid.value_or(request.pid()), pd, request.subDevice());
        r.setSourceUid(request.destinationUid());
        r.setPortId(responseType);
        QByteArray b = r.toByteArray();
        b[17] = char(messageCount);
        return kl::RDMPacket::fromBytes(b);
    }

    QUdpSocket node;
    QUdpSocket controller;
    std::unique_ptr<kl::RequestManager> manager;
    Script script;
    TodScript todScript;
    std::function<void(const QByteArray&)> onUnmatched;
    std::vector<SeenRequest> seen;
    std::vector<QByteArray> todRequests;
    bool stampChecksum = true;
    int inFlight = 0;
    kl::Micros origin = kl::clock().monotonic().time_since_epoch();

private:
    void answer(const QByteArray& data, const QHostAddress& from, quint16 port) {
        const int op = quint8(data[8]) | (quint8(data[9]) << 8);
        if (op == 0x8000) {
            todRequests.push_back(data);
            if (!todScript) return;
            for (const QByteArray& out : todScript(data)) {
                ++inFlight;
                node.writeDatagram(out, from, port);
            }
            return;
        }
        if (op != 0x8300) return;
        const kl::ArtnetRDMPacket carrier{QByteArrayView(data)};
        SeenRequest s{data, kl::RDMPacket::fromBytes(carrier.rdm()), now()};
        seen.push_back(s);
        if (!script) return;
        for (kl::RDMPacket f : script(s.frame, s)) {
            f.setTransactionNumber(s.frame.transactionNumber());
            if (stampChecksum) f.stampChecksum();
            kl::ArtnetRDMPacket out;
            out.setNet(carrier.net());
            out.setAddress(carrier.address());
            out.setByteAt(12, 1);
            QByteArray bytes = out.udpPacket().left(24) + f.frameBytes().mid(1);
            ++inFlight;
            node.writeDatagram(bytes, from, port);
        }
    }
};

// An ArtTodData for one port-address listing the UIDs.
inline QByteArray todData(int universe, const std::vector<kl::RDMUid>& uids,
                          std::optional<int> total = std::nullopt) {
    QByteArray b(28 + 6 * int(uids.size()), 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[8] = 0x00;
    b[9] = 0x81;
    b[11] = 14;
    b[12] = 1;
    b[21] = char((universe >> 8) & 0x7F);
    b[23] = char(universe & 0xFF);
    const int t = total.value_or(int(uids.size()));
    b[24] = char(t >> 8);
    b[25] = char(t & 0xFF);
    b[27] = char(uids.size());
    for (size_t i = 0; i < uids.size(); ++i)
        b.replace(28 + 6 * int(i), 6, uids[i].toBytes());
    return b;
}

// The whole table of `uids` for one port-address as a node sends it: ArtTodData packets of at
// most 200 UIDs, numbered by BlockCount, each giving the table's total.
inline std::vector<QByteArray> todBlocks(int universe, const std::vector<kl::RDMUid>& uids) {
    std::vector<QByteArray> blocks;
    for (std::size_t from = 0, block = 0; from < uids.size(); from += 200, ++block) {
        const std::size_t to = std::min(uids.size(), from + 200);
        QByteArray b = todData(universe, {uids.begin() + long(from), uids.begin() + long(to)},
                               int(uids.size()));
        b[26] = char(block);
        blocks.push_back(b);
    }
    return blocks;
}

// The poll reply of the scripted node at 127.0.0.2 (one output port, Net 1, port-address 2),
// saying it speaks RDM.
inline std::shared_ptr<const kl::ArtnetPollReplyPacket> rdmNodePollReply(const kl::Mac& mac) {
    ReplySpec spec;
    spec.mac = mac;
    spec.ip = QByteArray::fromHex("7F000002");
    spec.numPorts = 1;
    spec.net = 1;
    spec.swOut = {2};
    QByteArray reply = pollReplyBytes(spec);
    reply[23] = char(0x02); // Status2: RDM capable
    return std::make_shared<const kl::ArtnetPollReplyPacket>(QByteArrayView(reply));
}

// What an offline responder answers: its dummy data to a GET, an acknowledgement to a SET.
inline std::vector<kl::RDMPacket> dummyResponderAnswer(const kl::RDMPacket& req) {
    if (req.commandClass() == kl::rdm::GET_COMMAND)
        if (auto r = kl::RDMTestResponder::buildRDMDummyResponse(req.destinationUid(), req.pid()))
            return {ScriptedRdmNode::reply(req, 0, r->parameterData())};
    return {ScriptedRdmNode::reply(req, 0)};
}

} // namespace kltest
