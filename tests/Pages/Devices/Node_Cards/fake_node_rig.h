#pragma once
// A node card rig on loopback: the controller's socket (127.0.0.1) with the request manager,
// a node command transport and the node registry behind it, and fake nodes on sockets of
// their own addresses (127.0.0.2 the node, 127.0.0.3 a stranger, 127.0.0.4 where an address
// change moves the node). A fake node hands each datagram it gets to a script that decides
// what it answers and from which socket. Timers run on the virtual clock; the datagrams are
// real, so waits spin the event loop.
#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/requests/request_manager.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Pages/Devices/Node_Cards/node_card.h"
#include "Pages/Devices/Node_Cards/node_card_dialogs.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/node_command.h"
#include "support/qt_wait.h"

#include <QUdpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace kltest {

inline const kl::Mac kNodeMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
inline const QHostAddress kNodeIp{QStringLiteral("127.0.0.2")};
inline const QHostAddress kStrangerIp{QStringLiteral("127.0.0.3")};
inline const QHostAddress kMovedIp{QStringLiteral("127.0.0.4")};

struct Received {
    QByteArray data;
    QHostAddress at; // which fake socket got it
};

class FakeNodeRig {
public:
    // What a fake node answers to a datagram: (answering socket's address, bytes) pairs.
    using Script = std::function<std::vector<std::pair<QHostAddress, QByteArray>>(
        const QByteArray& request, const QHostAddress& at)>;

    struct Transport final : kl::UdpCommandTransport {
        FakeNodeRig* rig;
        bool up = true;
        explicit Transport(FakeNodeRig* r) : rig(r) {}
        bool running() const override { return up; }
        void sendRawPacket(const QByteArray& bytes,
                           const std::optional<QHostAddress>& ip) override {
            if (ip) rig->toNode(bytes, *ip);
        }
        void sendBurst(int count, const QByteArray& bytes,
                       const std::optional<QHostAddress>& ip) override {
            for (int i = 0; i < count; ++i)
                sendRawPacket(bytes, ip);
        }
    };

    FakeNodeRig()
        : registry(std::make_shared<kl::DiscoveredNodesNotifier>()),
          commands(std::make_shared<kl::NodeCommandNotifier>()),
          transport(std::make_shared<Transport>(this)),
          manager([this](const QByteArray& b, const kl::PacketSendOptions& o) {
              if (o.ip) toNode(b, *o.ip);
          }) {
        EXPECT_TRUE(controller.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        for (const QHostAddress& a : {kNodeIp, kStrangerIp, kMovedIp}) {
            auto s = std::make_unique<QUdpSocket>();
            EXPECT_TRUE(s->bind(a, 0));
            QUdpSocket* raw = s.get();
            QObject::connect(raw, &QUdpSocket::readyRead, [this, raw, a] { nodeReads(raw, a); });
            sockets[a.toIPv4Address()] = std::move(s);
        }
        QObject::connect(&controller, &QUdpSocket::readyRead, [this] { controllerReads(); });
        commands->setUdpTransport(transport);
    }

    kl::NodeCardServices services() {
        kl::NodeCardServices s;
        s.registry = registry;
        s.requests = [this] { return &manager; };
        s.commands = commands;
        s.dialogs = &dialogs;
        s.linkConnected = [](const kl::Mac&) { return false; };
        return s;
    }

    // The node tells the registry about itself as the engine's poll would have it.
    void announce(const QByteArray& reply) { registry->handlePollReply(kNodeMac, reply_(reply)); }
    void announceIpSettings(const QByteArray& ipProgReply) {
        registry->handleIpProgReply(kNodeMac, kNodeIp,
                                    kl::ArtnetIpProgReplyPacket(QByteArrayView(ipProgReply)));
    }

    // Spins until `n` datagrams reached the fake sockets (or 2 s passed).
    bool waitReceived(size_t n) {
        return waitFor([&] { return received.size() >= n; }, 2000);
    }
    // Lets queued datagrams and continuations run.
    void settle() {
        waitFor([] { return false; }, 25);
    }
    // Advances virtual time in steps, letting the sockets deliver between them.
    void run(kl::Micros total, kl::Micros step = std::chrono::milliseconds(100)) {
        for (kl::Micros t{0}; t < total; t += step) {
            vc->advance(step);
            settle();
        }
    }

    // The same until `done` holds; false when `total` ran out first.
    bool runUntil(const std::function<bool()>& done, kl::Micros total,
                  kl::Micros step = std::chrono::milliseconds(100)) {
        for (kl::Micros t{0}; t < total; t += step) {
            if (done()) return true;
            vc->advance(step);
            settle();
        }
        return done();
    }

    std::vector<QByteArray> receivedWithOpcode(int opcode) const {
        std::vector<QByteArray> out;
        for (const Received& r : received)
            if (kl::artnetGetOpCode(r.data) == opcode) out.push_back(r.data);
        return out;
    }

    kl::ScopedVirtualClock vc;
    std::shared_ptr<kl::DiscoveredNodesNotifier> registry;
    std::shared_ptr<kl::NodeCommandNotifier> commands;
    std::shared_ptr<Transport> transport;
    kl::RequestManager manager;
    kl::NodeCardDialogs dialogs;
    Script script;
    // Every datagram the controller socket got, after the request layer (as the engine hands
    // firmware replies to the legacy transfer).
    std::function<void(const QByteArray&, const QHostAddress&)> onIncoming;
    std::vector<Received> received;
    QUdpSocket controller;
    std::map<quint32, std::unique_ptr<QUdpSocket>> sockets;

    void toNode(const QByteArray& bytes, const QHostAddress& ip) {
        auto it = sockets.find(ip.toIPv4Address());
        if (it == sockets.end()) return; // nobody there: the packet is lost
        controller.writeDatagram(bytes, ip, it->second->localPort());
    }

private:
    static kl::PollReplyPtr reply_(const QByteArray& b) {
        return std::make_shared<const kl::ArtnetPollReplyPacket>(QByteArrayView(b));
    }

    void nodeReads(QUdpSocket* s, const QHostAddress& at) {
        while (s->hasPendingDatagrams()) {
            QByteArray data(int(s->pendingDatagramSize()), 0);
            s->readDatagram(data.data(), data.size());
            received.push_back({data, at});
            if (!script) continue;
            for (auto& [from, bytes] : script(data, at)) {
                auto it = sockets.find(from.toIPv4Address());
                if (it != sockets.end())
                    it->second->writeDatagram(bytes, QHostAddress(QStringLiteral("127.0.0.1")),
                                              controller.localPort());
            }
        }
    }

    // As the engine does: every datagram goes to the request layer first, then replies of a
    // known node update the registry.
    void controllerReads() {
        while (controller.hasPendingDatagrams()) {
            QByteArray data(int(controller.pendingDatagramSize()), 0);
            QHostAddress from;
            quint16 port = 0;
            controller.readDatagram(data.data(), data.size(), &from, &port);
            from = QHostAddress(from.toIPv4Address());
            manager.handleIncoming({data, from, port});
            if (onIncoming) onIncoming(data, from);
            const int op = kl::artnetGetOpCode(data);
            if (op == 0x2100) {
                const auto r = reply_(data);
                registry->handlePollReply(kl::Mac::fromBytes(r->mac()), r);
            } else if (op == 0xF900) {
                for (const auto& [id, node] : *registry->state())
                    if (node.ipAddress && node.ipAddress->toIPv4Address() == from.toIPv4Address())
                        registry->handleIpProgReply(
                            id.mac, from, kl::ArtnetIpProgReplyPacket(QByteArrayView(data)));
            }
        }
    }
};

// An ArtPollReply of the test node at `ip` (the node's own address in the reply).
inline QByteArray nodeReply(ReplySpec shape = {}, const QHostAddress& ip = kNodeIp) {
    shape.mac = kNodeMac;
    const quint32 v = ip.toIPv4Address();
    shape.ip = QByteArray(4, 0);
    for (int i = 0; i < 4; ++i)
        shape.ip[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return pollReplyBytes(shape);
}

// The test node's reply as the legacy family answers: its marker in the OEM name field.
inline QByteArray legacyNodeReply(ReplySpec shape = {}) {
    QByteArray r = nodeReply(shape);
    const QByteArray marker = kl::artnetIdentity().legacyMarker;
    for (int i = 0; i < 3; ++i)
        r[168 + i] = i < marker.size() ? marker[i] : char(0);
    r[171] = 0;
    return r;
}

// An ArtIpProgReply: address, mask, gateway and the DHCP bit.
inline QByteArray ipProgReply(const QHostAddress& ip, const QHostAddress& mask,
                              const QHostAddress& gateway, bool dhcp) {
    QByteArray b(34, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[8] = 0x00;
    b[9] = char(0xF9);
    b[11] = 14;
    auto put = [&](int at, const QHostAddress& a) {
        const quint32 v = a.toIPv4Address();
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, ip);
    put(20, mask);
    put(28, gateway);
    b[26] = dhcp ? 0x40 : 0;
    return b;
}

} // namespace kltest
