/*
 * Plays an Art-Net node on a UDP socket and records the DMX frames it is sent. start() opens the
 * socket and a thread whose loop hands each datagram to handle(): a poll stores its sender as the
 * address for replies, a DMX packet becomes a recorded frame. The thread and the test share the
 * recording, so it is touched only under _lock and readers get copies. ReplyFlood has no thread;
 * it reuses the reply builder to pose as many nodes from one socket.
 */
#include "support/wire_node.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kltest {

namespace {

// Art-Net 4: the header, the opcodes (little-endian on the wire) and the offsets this node
// reads or writes, written out as the standard's tables give them.
constexpr char kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};
constexpr int kOpPoll = 0x2000, kOpPollReply = 0x2100, kOpDmx = 0x5000;
constexpr int kPollReplySize = 239;
constexpr int kDmxSequence = 12, kDmxSubUni = 14, kDmxNet = 15, kDmxLengthHi = 16, kDmxData = 18;

// Ten bytes cover the id and the opcode, so anything shorter is refused before it is read. The
// casts keep bytes from 0x80 up from being sign-extended; 0x00 0x50 gives 0x5000. The -1 for a
// foreign packet matches no opcode.
int opCode(const char* d, int size) {
    if (size < 10 || std::memcmp(d, kId, 8) != 0) return -1;
    return std::uint8_t(d[8]) | std::uint8_t(d[9]) << 8;
}

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Address and port are in host byte order, and port 0 lets the kernel choose one. The caller owns
// the returned descriptor; -1 means that *error has the reason.
int openUdp(std::uint32_t ipv4, std::uint16_t port, QString* error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QStringLiteral("socket: ") + QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ipv4);
    // On failure the message is made before close(), which may change errno.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        *error = QStringLiteral("bind: ") + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendDatagram(int fd, const QByteArray& d, std::uint32_t ipv4, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    return ::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr*>(&to),
                    sizeof to) == d.size();
}

// The buffer must already be zeroed, as no terminator is written: with max 18 at most 17
// characters are copied and the last byte stays 0.
void putText(QByteArray& b, int at, int max, const QString& text) {
    const QByteArray t = text.toLatin1().left(max - 1); // always NUL-terminated
    std::memcpy(b.data() + at, t.constData(), size_t(t.size()));
}

} // namespace

std::uint32_t WireNode::ipv4Of(const QString& dotted) {
    in_addr a{};
    if (::inet_pton(AF_INET, dotted.toLatin1().constData(), &a) != 1) return 0;
    return ntohl(a.s_addr);
}

QByteArray WireNode::pollReply(const WireNodeOptions& node, const NodePage& page,
                               std::uint32_t ipv4) {
    QByteArray b(kPollReplySize, '\0');
    auto u8 = [&b](int at, int v) { b[at] = char(std::uint8_t(v)); };
    std::memcpy(b.data(), kId, 8);
    u8(8, kOpPollReply & 0xFF); // OpCode, low byte first
    u8(9, kOpPollReply >> 8);
    for (int i = 0; i < 4; ++i) // IP address, most significant first
        u8(10 + i, ipv4 >> (24 - 8 * i));
    u8(14, 0x36); // Port 0x1936, low byte first
    u8(15, 0x19);
    u8(16, 1);                          // VersInfoH
    u8(17, 0);                          // VersInfoL
    // NetSwitch, SubSwitch and a port's SwOut together make its universe: 1, 2 and 3 give 0x123,
    // or 291, the numbering handle() uses for frames.
    u8(18, page.net & 0x7F);            // NetSwitch
    u8(19, page.sub & 0x0F);            // SubSwitch
    u8(20, 0x7F);                       // OemHi: a stand-in OEM no device profile claims
    u8(21, 0xF0);                       // Oem
    u8(22, 0);                          // UbeaVersion
    u8(23, 0xE0);                       // Status1: indicators normal, front-panel authority
    u8(24, 0);                          // EstaManLo
    u8(25, 0);                          // EstaManHi
    putText(b, 26, 18, page.shortName); // ShortName
    putText(b, 44, 64, node.longName);  // LongName
    putText(b, 108, 64, QStringLiteral("#0001 [0000] OK")); // NodeReport
    u8(172, 0);                                             // NumPortsHi
    u8(173, page.ports);                                    // NumPortsLo
    for (int i = 0; i < 4; ++i) {
        const bool used = i < page.ports;
        u8(174 + i, used ? 0x80 : 0);              // PortTypes: DMX512 output
        u8(178 + i, 0);                            // GoodInput
        u8(182 + i, used ? 0x80 : 0);              // GoodOutputA: data being transmitted
        u8(186 + i, 0);                            // SwIn
        u8(190 + i, page.swOut[size_t(i)] & 0x0F); // SwOut
    }
    u8(194, 0); // AcnPriority
    u8(195, 0); // SwMacro
    u8(196, 0); // SwRemote
    u8(200, 0); // Style: StNode
    for (int i = 0; i < 6; ++i)
        u8(201 + i, node.mac[size_t(i)]); // MAC, most significant first
    for (int i = 0; i < 4; ++i)           // BindIp: the root device's address
        u8(207 + i, ipv4 >> (24 - 8 * i));
    u8(211, page.bindIndex); // BindIndex
    u8(212, 0x0E);           // Status2: DHCP capable, 15-bit port-addresses
    u8(217, 0);              // Status3
    return b;
}

WireNode::WireNode(WireNodeOptions options)
    : _options(std::move(options)), _answering(_options.answerPolls) {
    _ipv4 = ipv4Of(_options.address);
}

// A std::thread destroyed while still joinable ends the process, so the join in stop() must happen
// first.
WireNode::~WireNode() {
    stop();
}

// Calling it on a started node changes nothing. The socket comes before the thread, which polls
// _fd from its first pass, and _stop is cleared so that a stopped node can start again.
bool WireNode::start() {
    if (_fd >= 0) return true;
    _fd = openUdp(_ipv4, _options.port, &_error);
    if (_fd < 0) return false;
    const int on = 1;
    // The kernel's receive time: what a node would have seen, whatever this thread was doing.
    ::setsockopt(_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    const int buffer = 8 << 20; // a burst of frames is not lost while the thread is late
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    _stop = false;
    _thread = std::thread([this] { run(); });
    return true;
}

// The order matters: the thread leaves its loop after at most one more 20 ms poll once it is idle,
// is joined, and only then is the descriptor closed, as the thread might otherwise still be using
// it.
void WireNode::stop() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

void WireNode::run() {
    char buf[2048];
    char control[256];
    while (!_stop) {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // Drains what is queued before polling again; MSG_DONTWAIT makes recvmsg() fail once the
        // queue is empty. The message header is built anew each time because recvmsg() overwrites
        // its lengths.
        for (;;) {
            sockaddr_in from{};
            iovec iov{buf, sizeof buf};
            msghdr m{};
            m.msg_name = &from;
            m.msg_namelen = sizeof from;
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(_fd, &m, MSG_DONTWAIT);
            if (n < 0) break;
            std::int64_t at = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    // Copied because the control data need not be aligned for a timespec.
                    std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
                    at = std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                }
            if (at == 0) at = steadyNs();
            handle(buf, int(n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port), at);
        }
    }
}

// Runs on the receiving thread. The poller is stored before the answer, because sendRepliesNow()
// sends to the stored address; a poll is counted even when the node stays silent.
void WireNode::handle(const char* d, int size, std::uint32_t from, std::uint16_t fromPort,
                      std::int64_t atNs) {
    const int op = opCode(d, size);
    if (op == kOpPoll) {
        _pollerIp = from;
        _pollerPort = fromPort;
        ++_polls;
        if (_answering) sendRepliesNow();
    } else if (op == kOpDmx && size >= kDmxData) {
        const int length = std::uint8_t(d[kDmxLengthHi]) << 8 | std::uint8_t(d[kDmxLengthHi + 1]);
        WireFrame f;
        f.atNs = atNs;
        f.sender = from;
        f.port = fromPort;
        f.universe = (std::uint8_t(d[kDmxNet]) & 0x7F) << 8 | std::uint8_t(d[kDmxSubUni]);
        f.sequence = std::uint8_t(d[kDmxSequence]);
        // The length field may claim more than arrived: 512 claimed in a packet of 118 bytes
        // records 100. The bytes are copied, since run() reuses its buffer.
        f.data = QByteArray(d + kDmxData, std::min(length, size - kDmxData));
        std::lock_guard g(_lock);
        _frames.push_back(std::move(f));
    }
}

// Sends the latest poller one reply for each page, and returns false if no poll has come yet. In
// the loop ok stands last in the condition, so a failed send does not skip the remaining pages.
bool WireNode::sendRepliesNow() {
    const std::uint32_t to = _pollerIp.load();
    if (to == 0 || _fd < 0) return false;
    bool ok = true;
    for (const NodePage& page : _options.pages)
        ok = sendDatagram(_fd, pollReply(_options, page, _ipv4), to, _pollerPort.load()) && ok;
    return ok;
}

// Uses the node's own socket, so the receiver sees the node's address and port as the sender.
bool WireNode::sendTo(const QByteArray& datagram, std::uint32_t ipv4, std::uint16_t port) {
    return _fd >= 0 && sendDatagram(_fd, datagram, ipv4, port);
}

WireRecording WireNode::frames() const {
    std::lock_guard g(_lock);
    return _frames;
}

WireRecording WireNode::framesFor(int universe) const {
    std::lock_guard g(_lock);
    WireRecording out;
    for (const auto& f : _frames)
        if (f.universe == universe) out.push_back(f);
    return out;
}

std::size_t WireNode::frameCount() const {
    std::lock_guard g(_lock);
    return _frames.size();
}

void WireNode::clearFrames() {
    std::lock_guard g(_lock);
    _frames.clear();
}

// ---- flood ----

ReplyFlood::ReplyFlood(QString address) : _address(std::move(address)) {}

ReplyFlood::~ReplyFlood() {
    if (_fd >= 0) ::close(_fd);
}

bool ReplyFlood::open() {
    if (_fd >= 0) return true;
    // Any port: the engine answers nodes at the reply's port, and these never take data.
    _fd = openUdp(WireNode::ipv4Of(_address), 0, &_error);
    if (_fd < 0) return false;
    const int buffer = 8 << 20;
    ::setsockopt(_fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    return true;
}

// The index makes the node, so the same range repeats the same nodes and an adjoining range gives
// new ones. Index 258 gets a MAC ending in 00 01 02, net 0x42 and the address 127.1.1.2. Addresses
// repeat after 65536 indexes, nets after 32.
int ReplyFlood::send(int first, int count, std::uint32_t engineIp, std::uint16_t enginePort) {
    int sent = 0;
    for (int i = first; i < first + count; ++i) {
        WireNodeOptions n;
        n.mac = {0x02,
                 0xF1,
                 std::uint8_t(i >> 24),
                 std::uint8_t(i >> 16),
                 std::uint8_t(i >> 8),
                 std::uint8_t(i)};
        n.longName = QStringLiteral("Made-up node %1").arg(i);
        NodePage page;
        page.net = 0x40 + (i % 32); // universes nothing here patches
        page.shortName = QStringLiteral("Flood %1").arg(i);
        // Each made-up node claims an address of its own, on loopback still (127.1.x.y), so
        // nothing the engine might send it leaves the namespace.
        const std::uint32_t ip = 0x7F010000u | std::uint32_t(i & 0xFFFF);
        // Counts the datagrams the kernel accepted; a refused one does not stop the rest.
        if (sendDatagram(_fd, WireNode::pollReply(n, page, ip), engineIp, enginePort)) ++sent;
    }
    return sent;
}

} // namespace kltest
