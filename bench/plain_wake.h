#pragma once
// The plain side of the output benchmarks: ArtDmx datagrams sent with sendmmsg from a socket
// of their own, with nothing of ours in the way.
#include <QtGlobal>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace klbench {

// The plain loop: the datagrams of `universes` universes built once, each call stepping a
// sequence byte and a slot and handing them all to one sendmmsg from its own socket. Where the
// kernel cuts a message into datagrams (UDP segmentation, as the worker sends runs to one
// address), each message carries up to 64 of them, one run of bytes, else one datagram each.
class PlainSender {
public:
    static constexpr int kSegments = 64;
    PlainSender(int universes, const char* to, quint16 port) : _n(universes) {
        _fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int size = 4 * 1024 * 1024;
        ::setsockopt(_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        _to.sin_family = AF_INET;
        _to.sin_port = htons(port);
        ::inet_pton(AF_INET, to, &_to.sin_addr);
        _data.assign(std::size_t(_n) * 530, 0);
        _iov.resize(_n);
        _msgs.resize(_n);
        for (int i = 0; i < _n; ++i) {
            char* d = _data.data() + i * 530;
            std::memcpy(d, "Art-Net\0", 8);
            d[9] = 0x50;
            d[11] = 14;
            d[14] = char(i & 0xFF);
            d[15] = char(i >> 8);
            d[16] = 2;
            _iov[i] = {d, 530};
            _msgs[i] = {};
            _msgs[i].msg_hdr.msg_name = &_to;
            _msgs[i].msg_hdr.msg_namelen = sizeof _to;
            _msgs[i].msg_hdr.msg_iov = &_iov[i];
            _msgs[i].msg_hdr.msg_iovlen = 1;
        }
        // The same datagrams as messages of up to kSegments, each one run of bytes.
        for (int first = 0; first < _n; first += kSegments) {
            const int count = std::min(kSegments, _n - first);
            _runs.push_back({_data.data() + first * 530, std::size_t(count) * 530});
            _counts.push_back(count);
        }
        _segMsgs.resize(_runs.size());
        _controls.resize(_runs.size());
        for (std::size_t m = 0; m < _runs.size(); ++m) {
            _segMsgs[m] = {};
            _segMsgs[m].msg_hdr.msg_name = &_to;
            _segMsgs[m].msg_hdr.msg_namelen = sizeof _to;
            _segMsgs[m].msg_hdr.msg_iov = &_runs[m];
            _segMsgs[m].msg_hdr.msg_iovlen = 1;
            if (_counts[m] < 2) continue;
            _segMsgs[m].msg_hdr.msg_control = _controls[m].bytes;
            _segMsgs[m].msg_hdr.msg_controllen = sizeof _controls[m].bytes;
            cmsghdr* c = CMSG_FIRSTHDR(&_segMsgs[m].msg_hdr);
            c->cmsg_level = SOL_UDP;
            c->cmsg_type = UDP_SEGMENT;
            c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
            const std::uint16_t size = 530;
            std::memcpy(CMSG_DATA(c), &size, sizeof size);
        }
        _segmented = _n > 1 && ::sendmmsg(_fd, _segMsgs.data(), 1, 0) == 1;
    }
    ~PlainSender() { ::close(_fd); }
    int send(int value) {
        for (int i = 0; i < _n; ++i) {
            char* d = _data.data() + i * 530;
            d[12] = char(value % 255 + 1);
            d[18] = char(value);
        }
        int sent = 0;
        if (_segmented) {
            std::size_t m = 0;
            while (m < _segMsgs.size()) {
                const int r =
                    ::sendmmsg(_fd, _segMsgs.data() + m, unsigned(_segMsgs.size() - m), 0);
                if (r <= 0) break;
                for (int k = 0; k < r; ++k, ++m)
                    sent += _counts[m];
            }
            return sent;
        }
        while (sent < _n) {
            const int r = ::sendmmsg(_fd, _msgs.data() + sent, unsigned(_n - sent), 0);
            if (r <= 0) break;
            sent += r;
        }
        return sent;
    }

private:
    int _n;
    int _fd = -1;
    sockaddr_in _to{};
    std::vector<char> _data;
    std::vector<iovec> _iov;
    std::vector<mmsghdr> _msgs;
    bool _segmented = false;
    std::vector<iovec> _runs;
    std::vector<int> _counts;
    std::vector<mmsghdr> _segMsgs;
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(std::uint16_t))];
    };
    std::vector<Control> _controls;
};

} // namespace klbench
