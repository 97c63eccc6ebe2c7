#include "Controllers/Network/artdmx_batch_sender.h"

#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_data_packet.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kl {

namespace {
constexpr int kSlots = 512;
constexpr int kDatagramSize = kArtDmxSize; // 18 header bytes + 512 slots
constexpr std::size_t kMaxPerCall = 1024;
} // namespace

int osErrnoOf(QAbstractSocket::SocketError e) {
    switch (e) {
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::SocketResourceError:
        return ENOBUFS;
    case QAbstractSocket::DatagramTooLargeError:
        return EMSGSIZE;
    default:
        return -1;
    }
}

QString sendErrorText(int os, quint32 ipv4, quint16 port) {
    return QStringLiteral("SocketException: Send failed (OS Error: %1, errno = %2), address = %3, "
                          "port = %4")
        .arg(QString::fromLocal8Bit(std::strerror(os)))
        .arg(os)
        .arg(QHostAddress(ipv4).toString())
        .arg(port);
}

static_assert(sizeof(ArtDmxBatchSender::Header) + kSlots == kDatagramSize);

void ArtDmxBatchSender::clear() {
    _headers.clear();
    _outgoing.clear();
}

ArtDmxBatchSender::Header ArtDmxBatchSender::headerFor(int universe) {
    ArtnetDataPacket packet;
    packet.setUniverse(universe);
    Header bytes{};
    std::memcpy(bytes.data(), packet.packet().data(), bytes.size());
    return bytes;
}

void ArtDmxBatchSender::queue(int universe, Header& header, const Slots& dmx, quint32 ipv4,
                              std::uint8_t* sequence, bool sole) {
    int next = *sequence + 1;
    if (next > 255) next = 1;
    *sequence = static_cast<std::uint8_t>(next);
    // The header in the ArtDmx layout of the packet codec, with this datagram's sequence.
    _headers.push_back(header);
    _headers.back()[12] = static_cast<char>(next);
    char* whole = nullptr;
    if (sole && reinterpret_cast<const char*>(dmx.data()) == header.data() + sizeof(Header)) {
        header[12] = static_cast<char>(next);
        whole = header.data();
    }
    _outgoing.push_back(Outgoing{universe, ipv4, &dmx, whole});
}

void ArtDmxBatchSender::send(QUdpSocket& socket, quint16 port, const Hooks& hooks) {
    const std::size_t n = _outgoing.size();
    if (n == 0) return;
#if defined(Q_OS_LINUX)
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (_msgs.size() < n) {
        // Grown: every message points again at its own address and pieces.
        _msgs.resize(n);
        _iovs.resize(2 * n);
        _addrs.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            _msgs[i] = mmsghdr{};
            _addrs[i] = sockaddr_in{};
            _addrs[i].sin_family = AF_INET;
            _iovs[2 * i].iov_len = sizeof(Header);
            _iovs[2 * i + 1].iov_len = kSlots;
            _msgs[i].msg_hdr.msg_name = &_addrs[i];
            _msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            _msgs[i].msg_hdr.msg_iov = &_iovs[2 * i];
            _msgs[i].msg_hdr.msg_iovlen = 2;
        }
    }
    const quint16 netPort = htons(port);
    for (std::size_t i = 0; i < n; ++i) {
        const Outgoing& o = _outgoing[i];
        _addrs[i].sin_port = netPort;
        _addrs[i].sin_addr.s_addr = htonl(o.ipv4);
        if (o.whole) {
            // One piece: the kernel copies one run of bytes, as for a prepared datagram.
            _iovs[2 * i].iov_base = o.whole;
            _iovs[2 * i].iov_len = kDatagramSize;
            _msgs[i].msg_hdr.msg_iovlen = 1;
        } else {
            _iovs[2 * i].iov_base = _headers[i].data();
            _iovs[2 * i].iov_len = sizeof(Header);
            // The kernel only reads it.
            _iovs[2 * i + 1].iov_base = const_cast<std::uint8_t*>(o.dmx->data());
            _msgs[i].msg_hdr.msg_iovlen = 2;
        }
    }
    std::size_t i = 0;
    while (i < n) {
        const unsigned int chunk = static_cast<unsigned int>(std::min(n - i, kMaxPerCall));
        const int r = ::sendmmsg(fd, &_msgs[i], chunk, 0);
        if (r < 0) {
            const int e = errno;
            if (e == EINTR) continue;
            if (e == EAGAIN || e == EWOULDBLOCK || e == ENOBUFS) {
                // The socket took nothing: these universes go out again at the next flush.
                for (; i < n; ++i)
                    hooks.retry(_outgoing[i].universe);
                break;
            }
            hooks.failed(e, sendErrorText(e, _outgoing[i].ipv4, port));
            ++i;
            continue;
        }
        int sent = 0;
        for (int k = 0; k < r; ++k, ++i) {
            if (_msgs[i].msg_len < 1)
                hooks.retry(_outgoing[i].universe);
            else
                ++sent;
        }
        if (sent > 0) hooks.sent(sent);
    }
#else
    char datagram[kDatagramSize];
    for (std::size_t i = 0; i < n; ++i) {
        const auto& o = _outgoing[i];
        std::memcpy(datagram, _headers[i].data(), sizeof(Header));
        std::memcpy(datagram + sizeof(Header), o.dmx->data(), kSlots);
        const qint64 sent =
            socket.writeDatagram(datagram, kDatagramSize, QHostAddress(o.ipv4), port);
        if (sent > 0) {
            hooks.sent(1);
        } else if (sent == 0 || socket.error() == QAbstractSocket::TemporaryError) {
            hooks.retry(o.universe);
        } else {
            hooks.failed(osErrnoOf(socket.error()),
                         QStringLiteral("SocketException: ") + socket.errorString());
        }
    }
#endif
}

} // namespace kl
