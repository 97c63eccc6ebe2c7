#pragma once
// An Art-Net node of the test's own on a loopback address (127.0.0.2 by default, where the
// isolated run's engine polls): it answers every ArtPoll with one ArtPollReply per page (bind
// index), and records every ArtDmx it receives with the kernel's receive time (SO_TIMESTAMPNS),
// so a test reads what the rig would have shown. The replies are built here from Art-Net 4's
// table of offsets, not from the application's codec, so a fault shared by the codec and the
// engine still shows.
//
//   kltest::WireNode node;                   // one page, universes 0..3
//   ASSERT_TRUE(node.start()) << node.error();
//   ... the application polls and sends ...
//   const kltest::WireRecording seen = node.frames();
//
// Threads: the node receives and answers on a thread of its own; every public method may be
// called from any thread (the recording is copied out under a lock). Only inside a network
// namespace of the test's own: it binds a fixed port.
#include "support/wire_recording.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kltest {

// One page of a node: the reply of one bind index, with up to four output ports.
struct NodePage {
    int bindIndex = 1;
    int net = 0; // 7 bits
    int sub = 0; // 4 bits
    std::array<int, 4> swOut{0, 1, 2, 3};
    int ports = 4;
    QString shortName = QStringLiteral("Wire node");

    // The port-address of output port i (Net << 8 | Sub << 4 | SwOut).
    int universe(int i) const { return (net & 0x7F) << 8 | (sub & 0x0F) << 4 | (swOut[i] & 0x0F); }
};

struct WireNodeOptions {
    QString address = QStringLiteral("127.0.0.2");
    std::uint16_t port = 6454;
    std::array<std::uint8_t, 6> mac{0x02, 0x4B, 0x4C, 0x00, 0x00, 0x02};
    std::vector<NodePage> pages{NodePage{}};
    QString longName = QStringLiteral("Wire recording node");
    bool answerPolls = true; // false: silent from the start (setAnswering turns it on)
};

class WireNode {
public:
    WireNode() : WireNode(WireNodeOptions{}) {}
    explicit WireNode(WireNodeOptions options);
    ~WireNode();
    WireNode(const WireNode&) = delete;
    WireNode& operator=(const WireNode&) = delete;

    bool start(); // false with error() when the address cannot be bound
    void stop();
    QString error() const { return _error; }
    const WireNodeOptions& options() const { return _options; }

    // What arrived so far (copies).
    WireRecording frames() const;
    WireRecording framesFor(int universe) const;
    std::size_t frameCount() const;
    void clearFrames();
    // Polls seen (answered or not).
    int polls() const { return _polls.load(); }
    // A silent node still counts polls and records frames, but answers nothing, as a node
    // whose replies are lost; it answers again once told to.
    void setAnswering(bool on) { _answering = on; }
    // The address and port the last ArtPoll came from (0 until one came): the engine.
    std::uint32_t pollerAddress() const { return _pollerIp.load(); }
    std::uint16_t pollerPort() const { return _pollerPort.load(); }

    // Every page's reply sent to the engine now, back to back, as a node does when its state
    // changes (false until a poll told where the engine is).
    bool sendRepliesNow();
    // A datagram from the node's socket (any thread).
    bool sendTo(const QByteArray& datagram, std::uint32_t ipv4, std::uint16_t port);

    // An ArtPollReply of Art-Net 4 for one page of a node at `ipv4`.
    static QByteArray pollReply(const WireNodeOptions& node, const NodePage& page,
                                std::uint32_t ipv4);
    static std::uint32_t ipv4Of(const QString& dotted);

private:
    void run();
    void handle(const char* data, int size, std::uint32_t from, std::uint16_t fromPort,
                std::int64_t atNs);

    WireNodeOptions _options;
    std::uint32_t _ipv4 = 0;
    int _fd = -1;
    QString _error;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<int> _polls{0};
    std::atomic<bool> _answering;
    std::atomic<std::uint32_t> _pollerIp{0};
    std::atomic<std::uint16_t> _pollerPort{0};
    mutable std::mutex _lock;
    WireRecording _frames;
};

// Made-up nodes that answer from another loopback address, each with a MAC and an IP field of
// its own, as a flood of new nodes looks to the engine (any thread).
class ReplyFlood {
public:
    explicit ReplyFlood(QString address = QStringLiteral("127.0.0.4"));
    ~ReplyFlood();
    bool open();
    QString error() const { return _error; }
    // Replies of `count` new nodes (numbered from `first`) to the engine.
    int send(int first, int count, std::uint32_t engineIp, std::uint16_t enginePort);

private:
    QString _address;
    int _fd = -1;
    QString _error;
};

} // namespace kltest
