#pragma once
// Loopback helpers for the network tests: fake Art-Net nodes are real UDP sockets on
// 127.0.0.x addresses. Run the tests inside a private network namespace.
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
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
