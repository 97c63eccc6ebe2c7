#pragma once
// The batch sender of the network worker: the ArtDmx datagrams of one flush, handed to the
// socket together (sendmmsg on Linux, up to 1024 datagrams a call; one writeDatagram each
// elsewhere).
//
// A datagram is its 18 header bytes and the universe's 512 slots, read in place from the
// caller's buffer, so the slots are not copied before the kernel copies them. Where the
// caller keeps its header right before its slots and the universe has only that datagram in
// the flush, the sequence is written into the caller's header and the datagram goes out as
// one piece, as a prepared datagram would; otherwise the batch keeps a copy of the header and
// the message has two pieces. The caller keeps header and slots unchanged until send()
// returns. The message headers are kept from flush to flush.
//
// Consecutive datagrams to one address go to the socket as one message that the kernel cuts
// into datagrams of 530 bytes (UDP segmentation offload, Linux): the stack is walked once for
// the run rather than once a datagram, and the node still receives them one by one, in the
// order queued. A kernel or route that refuses such a message gets one message a datagram from
// then on.
//
// The worker owns one and uses it on its own thread only. It queues each datagram of a flush,
// then sends them all; send() tells what became of each datagram through the hooks, so the
// worker keeps its counters and its set of universes to send again:
//
//     batch.clear();
//     batch.queue(universe, header, dmx, route.ipv4, route.sequence); // one per route
//     batch.send(*socket, fd, port, hooks);

#include <QAbstractSocket>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#endif

class QUdpSocket;

namespace kl {

// The errno of a Qt socket error, or -1 when it maps to none.
int osErrnoOf(QAbstractSocket::SocketError e);
// "SocketException: Send failed (OS Error: …, errno = …), address = …, port = …"
QString sendErrorText(int osErrno, quint32 ipv4, quint16 port);

class ArtDmxBatchSender {
public:
    using Slots = std::array<std::uint8_t, 512>;
    using Header = std::array<char, 18>;

    // The 18 header bytes of the universe's ArtDmx datagrams (sequence 0), as the packet
    // codec lays them out.
    static Header headerFor(int universe);

    // What became of each datagram, told while send() runs.
    struct Hooks {
        std::function<void(int count)> sent;     // the socket took count more of them
        std::function<void(int universe)> retry; // the socket took nothing: send it next flush
        std::function<void(int osErrno, const QString& text)> failed; // a send error
    };

    // Empties the batch; its memory is kept for the next flush.
    void clear();
    // Adds the datagram of the universe (its header from headerFor(), kept by the caller) with
    // its slot values (dmx, read when send() runs), for ipv4. The counter *sequence steps
    // first (1..255, never 0); the datagram carries the new value. With sole true (the
    // universe has no other datagram in this flush) the sequence may be written into header
    // itself, so that a header followed by its slots in memory goes out as one piece.
    void queue(int universe, Header& header, const Slots& dmx, quint32 ipv4, std::uint8_t* sequence,
               bool sole) {
        const int next = *sequence == 255 ? 1 : *sequence + 1;
        *sequence = static_cast<std::uint8_t>(next);
        if (sole && reinterpret_cast<const char*>(dmx.data()) == header.data() + sizeof(Header)) {
            header[12] = static_cast<char>(next);
            _outgoing.push_back(Outgoing{universe, ipv4, &dmx, header.data(), 0});
            return;
        }
        queueCopy(universe, header, dmx, ipv4, next);
    }
    std::size_t size() const { return _outgoing.size(); }
    // Hands every queued datagram to the socket, each to its address on port; fd is the
    // socket's descriptor (Linux; read once by the caller, elsewhere unused).
    void send(QUdpSocket& socket, int fd, quint16 port, const Hooks& hooks);

private:
    // A datagram with a copy of its header, carrying sequence.
    void queueCopy(int universe, const Header& header, const Slots& dmx, quint32 ipv4,
                   int sequence);

    struct Outgoing {
        int universe;
        quint32 ipv4;
        const Slots* dmx;
        // The caller's header when it is followed by the slots: header and slots are one
        // piece of 530 bytes (null: the batch's copy of the header, then the slots).
        char* whole;
        std::size_t header; // without whole: its copy in _headers
    };

    std::vector<Header> _headers; // of the datagrams not sent whole, their sequences patched in
    std::vector<Outgoing> _outgoing;
#if defined(Q_OS_LINUX)
    // The most datagrams in one segmented message (the kernel takes up to 64).
    static constexpr int kSegmentsPerMessage = 64;
    // One message of a send: the queued datagrams [first, first + count), all to one address.
    struct Span {
        std::size_t first;
        int count;
    };
    // Lays the datagrams from `first` on out as messages; segmented when `_segment` holds.
    void layOut(std::size_t first, quint16 port);

    // Kept from flush to flush: each message points at its address, its pieces (one or two a
    // datagram) and, when segmented, its control block giving the datagrams' size.
    std::vector<mmsghdr> _msgs;
    std::vector<iovec> _iovs;
    std::vector<sockaddr_in> _addrs;
    std::vector<Span> _spans;
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(std::uint16_t))];
    };
    std::vector<Control> _controls;
    bool _segment = true; // false once the kernel refused a segmented message
#endif
};

} // namespace kl
