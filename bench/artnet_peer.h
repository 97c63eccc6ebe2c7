#pragma once
// The benchmarks' own Art-Net peers on loopback: plain sockets that pose as nodes, and the
// ArtPollReply they answer with, laid out at Art-Net 4's offsets. For benchmarks only; they run
// in a network namespace of their own, so nothing reaches a real network.
#include <QByteArray>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace klbench {

// A UDP socket bound to address:port (0: any port), with room for a burst each way; -1 when
// it cannot be bound.
inline int udpSocket(const char* address, unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int size = 8 * 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        std::perror("bind");
        ::close(fd);
        return -1;
    }
    return fd;
}

// Where the engine under test listens.
inline sockaddr_in engineAddress() {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(6454);
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    return sa;
}

// An ArtPollReply of one bind index naming up to four output universes. `outputPorts` marks
// the ports as outputs in PortTypes as well (a real node does; the flood's made-up ones need
// only their SwOut).
inline QByteArray pollReply(int node, const std::vector<int>& swOut, int bindIndex = 1,
                            bool outputPorts = false) {
    QByteArray d(239, 0);
    std::memcpy(d.data(), "Art-Net", 8);
    d[9] = 0x21; // OpPollReply, low byte first
    d[10] = 127; // IP 127.0.0.x
    d[13] = char(1 + node % 250);
    d[173] = char(swOut.size()); // NumPorts low byte
    for (std::size_t i = 0; i < swOut.size(); ++i) {
        if (outputPorts) d[174 + int(i)] = char(0x80); // PortTypes: an output
        d[190 + int(i)] = char(swOut[i]);              // SwOut
    }
    std::snprintf(d.data() + 26, 17, "Node %d", node); // ShortName
    d[201] = 0x0A;                                     // MAC 201..206
    d[203] = char((node >> 16) & 0xFF);
    d[204] = char((node >> 8) & 0xFF);
    d[205] = char(node & 0xFF);
    d[206] = 1;
    d[211] = char(bindIndex); // BindIndex
    return d;
}

} // namespace klbench
