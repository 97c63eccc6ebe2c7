#include "Controllers/Network/artdmx_batch_sender.h"

#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_data_packet.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <netinet/udp.h>
#endif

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

void ArtDmxBatchSender::queueCopy(int universe, const Header& header, const Slots& dmx,
                                  quint32 ipv4, int sequence) {
    // A copy of the header in the ArtDmx layout of the packet codec, with this datagram's
    // sequence.
    _headers.push_back(header);
    _headers.back()[12] = static_cast<char>(sequence);
    _outgoing.push_back(Outgoing{universe, ipv4, &dmx, nullptr, _headers.size() - 1});
}

#if defined(Q_OS_LINUX)
void ArtDmxBatchSender::layOut(std::size_t first, quint16 port) {
    const std::size_t n = _outgoing.size();
    // At most one message and two pieces a datagram; sized before any pointer is taken.
    if (_msgs.size() < n) {
        _msgs.resize(n);
        _addrs.resize(n);
        _controls.resize(n);
    }
    if (_iovs.size() < 2 * n) _iovs.resize(2 * n);
    _spans.clear();
    const quint16 netPort = htons(port);
    std::size_t piece = 0;
    for (std::size_t i = first; i < n;) {
        const std::size_t m = _spans.size();
        int count = 1;
        if (_segment)
            while (i + count < n && count < kSegmentsPerMessage &&
                   _outgoing[i + count].ipv4 == _outgoing[i].ipv4)
                ++count;
        mmsghdr& msg = _msgs[m];
        msg = mmsghdr{};
        _addrs[m] = sockaddr_in{};
        _addrs[m].sin_family = AF_INET;
        _addrs[m].sin_port = netPort;
        _addrs[m].sin_addr.s_addr = htonl(_outgoing[i].ipv4);
        msg.msg_hdr.msg_name = &_addrs[m];
        msg.msg_hdr.msg_namelen = sizeof(sockaddr_in);
        msg.msg_hdr.msg_iov = &_iovs[piece];
        const std::size_t firstPiece = piece;
        // A piece that starts where the message's last one ends lengthens it (frames that lie
        // one after another are one run of bytes to copy).
        const auto add = [&](void* base, std::size_t length) {
            if (piece > firstPiece) {
                iovec& last = _iovs[piece - 1];
                if (static_cast<char*>(last.iov_base) + last.iov_len == base) {
                    last.iov_len += length;
                    return;
                }
            }
            _iovs[piece++] = {base, length};
        };
        for (int k = 0; k < count; ++k) {
            const Outgoing& o = _outgoing[i + std::size_t(k)];
            if (o.whole) {
                // One piece: the kernel copies one run of bytes, as for a prepared datagram.
                add(o.whole, kDatagramSize);
            } else {
                add(_headers[o.header].data(), sizeof(Header));
                // The kernel only reads it.
                add(const_cast<std::uint8_t*>(o.dmx->data()), kSlots);
            }
        }
        msg.msg_hdr.msg_iovlen = piece - firstPiece;
        if (count > 1) {
            msg.msg_hdr.msg_control = _controls[m].bytes;
            msg.msg_hdr.msg_controllen = sizeof(_controls[m].bytes);
            cmsghdr* c = CMSG_FIRSTHDR(&msg.msg_hdr);
            c->cmsg_level = SOL_UDP;
            c->cmsg_type = UDP_SEGMENT;
            c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
            const std::uint16_t size = kDatagramSize;
            std::memcpy(CMSG_DATA(c), &size, sizeof size);
        }
        _spans.push_back(Span{i, count});
        i += std::size_t(count);
    }
}
#endif

void ArtDmxBatchSender::send(QUdpSocket& socket, int fd, quint16 port, const Hooks& hooks) {
    const std::size_t n = _outgoing.size();
    if (n == 0) return;
#if defined(Q_OS_LINUX)
    Q_UNUSED(socket);
    layOut(0, port);
    std::size_t m = 0;
    while (m < _spans.size()) {
        const unsigned int chunk =
            static_cast<unsigned int>(std::min(_spans.size() - m, kMaxPerCall));
        const int r = ::sendmmsg(fd, &_msgs[m], chunk, 0);
        if (r < 0) {
            const int e = errno;
            if (e == EINTR) continue;
            const Span span = _spans[m];
            if (e == EAGAIN || e == EWOULDBLOCK || e == ENOBUFS) {
                // The socket took nothing: these universes go out again at the next flush.
                for (std::size_t i = span.first; i < n; ++i)
                    hooks.retry(_outgoing[i].universe);
                break;
            }
            if (span.count > 1 &&
                (e == EIO || e == EINVAL || e == ENOPROTOOPT || e == EOPNOTSUPP || e == EMSGSIZE)) {
                // The kernel or the route cannot cut a message into datagrams: the rest go
                // one message a datagram, now and from now on.
                _segment = false;
                layOut(span.first, port);
                m = 0;
                continue;
            }
            for (int k = 0; k < span.count; ++k)
                hooks.failed(e,
                             sendErrorText(e, _outgoing[span.first + std::size_t(k)].ipv4, port));
            ++m;
            continue;
        }
        int sent = 0;
        for (int k = 0; k < r; ++k, ++m) {
            const Span span = _spans[m];
            if (_msgs[m].msg_len < 1) {
                for (int d = 0; d < span.count; ++d)
                    hooks.retry(_outgoing[span.first + std::size_t(d)].universe);
            } else {
                sent += span.count;
            }
        }
        if (sent > 0) hooks.sent(sent);
    }
#else
    Q_UNUSED(fd);
    char datagram[kDatagramSize];
    for (std::size_t i = 0; i < n; ++i) {
        const auto& o = _outgoing[i];
        std::memcpy(datagram, o.whole ? o.whole : _headers[o.header].data(), sizeof(Header));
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
