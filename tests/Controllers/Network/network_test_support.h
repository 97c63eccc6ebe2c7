#pragma once
// Loopback helpers for the network tests: fake Art-Net nodes are real UDP sockets on
// 127.0.0.x addresses. Run the tests inside a private network namespace.
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "support/qt_wait.h"

namespace kltest {

inline constexpr quint16 kTestPort = 6454;

class FakeNode {
public:
    explicit FakeNode(const QString& address, quint16 port = kTestPort) {
        socket = std::make_unique<QUdpSocket>();
        bound = socket->bind(QHostAddress(address), port);
        QObject::connect(socket.get(), &QUdpSocket::readyRead, [this] {
            while (socket->hasPendingDatagrams())
                received.push_back(socket->receiveDatagram());
        });
    }
    // Spins the event loop until `count` datagrams in all have arrived.
    bool waitFor(std::size_t count, int timeoutMs = 2000) {
        return kltest::waitFor([&] { return received.size() >= count; }, timeoutMs);
    }
    // Gives late datagrams a chance to arrive, then answers how many came.
    std::size_t settle(int ms = 60) {
        kltest::waitFor([] { return false; }, ms);
        return received.size();
    }
    QByteArray data(std::size_t i) const { return received.at(i).data(); }
    void send(const QByteArray& bytes, const QString& to, quint16 port = kTestPort) {
        socket->writeDatagram(bytes, QHostAddress(to), port);
    }
    std::unique_ptr<QUdpSocket> socket;
    bool bound = false;
    std::vector<QNetworkDatagram> received;
};

// An ArtPollReply as a node sends it, laid out from Art-Net 4's table of reply fields (not
// from the codec's own offsets, so that a slip there shows):
//   ID 0-7, OpCode 8-9 (0x2100, low byte first), IP 10-13, Port 14-15 (low byte first),
//   VersInfo 16-17, NetSwitch 18, SubSwitch 19, Oem 20-21, Ubea 22, Status1 23,
//   EstaMan 24-25, ShortName 26-43, LongName 44-107, NodeReport 108-171, NumPorts 172-173
//   (high byte first), PortTypes 174-177, GoodInput 178-181, GoodOutput 182-185,
//   SwIn 186-189, SwOut 190-193, AcnPriority 194, SwMacro 195, SwRemote 196, spare 197-199,
//   Style 200, MAC 201-206, BindIp 207-210, BindIndex 211, Status2 212,
//   GoodOutputB 213-216, Status3 217, DefaultRespUID 218-223, filler to 239 bytes.
struct ReplyFields {
    std::array<quint8, 4> ip{127, 0, 0, 2};
    QByteArray shortName = "Node";
    QByteArray longName = "Node";
    int net = 0, sub = 0, numPorts = 4;
    std::array<quint8, 4> swOut{0, 1, 2, 3};
    std::array<quint8, 6> mac{0x0A, 1, 2, 3, 4, 5};
    // The root device's address: every page of a node names the same.
    std::array<quint8, 4> bindIp{127, 0, 0, 2};
    int bindIndex = 1;
    // Web configuration, DHCP capable, 15-bit port-addresses: the same on every page.
    int status2 = 0x0D;
};

inline QByteArray artPollReply(const ReplyFields& f) {
    QByteArray d(239, '\0');
    auto put = [&](int at, int value) { d[at] = char(value & 0xFF); };
    std::memcpy(d.data(), "Art-Net", 8); // ID 0-7, NUL ended
    put(8, 0x00);                        // OpCode 8-9: OpPollReply 0x2100, low byte first
    put(9, 0x21);
    for (int i = 0; i < 4; ++i)
        put(10 + i, f.ip[std::size_t(i)]); // IP 10-13
    put(14, 0x36);                         // Port 14-15: 0x1936, low byte first
    put(15, 0x19);
    put(16, 0); // VersInfo 16-17
    put(17, 1);
    put(18, f.net); // NetSwitch 18
    put(19, f.sub); // SubSwitch 19
    put(23, 0xD2);  // Status1 23: indicators normal, front-panel authority, RDM capable
    std::memcpy(d.data() + 26, f.shortName.constData(),
                std::size_t(std::min<qsizetype>(f.shortName.size(), 17))); // ShortName 26-43
    std::memcpy(d.data() + 44, f.longName.constData(),
                std::size_t(std::min<qsizetype>(f.longName.size(), 63))); // LongName 44-107
    put(172, f.numPorts >> 8); // NumPorts 172-173, high byte first
    put(173, f.numPorts);
    for (int i = 0; i < 4; ++i) {
        put(174 + i, 0x80);                    // PortTypes 174-177: DMX512 output
        put(182 + i, 0x80);                    // GoodOutput 182-185: data transmitted
        put(190 + i, f.swOut[std::size_t(i)]); // SwOut 190-193
    }
    put(200, 0x00); // Style 200: StNode
    for (int i = 0; i < 6; ++i)
        put(201 + i, f.mac[std::size_t(i)]); // MAC 201-206
    for (int i = 0; i < 4; ++i)
        put(207 + i, f.bindIp[std::size_t(i)]); // BindIp 207-210
    put(211, f.bindIndex);                      // BindIndex 211
    put(212, f.status2);                        // Status2 212
    return d;
}

inline int seqOf(const QByteArray& d) {
    return static_cast<unsigned char>(d[12]);
}
inline int universeOf(const QByteArray& d) {
    return static_cast<unsigned char>(d[14]) | (static_cast<unsigned char>(d[15]) << 8);
}
inline int slotOf(const QByteArray& d, int channel) {
    return static_cast<unsigned char>(d[17 + channel]);
}

} // namespace kltest
