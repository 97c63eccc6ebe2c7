// The request manager on virtual time: sends, retries and time-outs, transaction numbers,
// Bluetooth queueing, and which datagrams count as answers (content and sender).
#include "Controllers/Network/requests/request_manager.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/requests/artnet_request_matcher.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "support/qt_wait.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;

namespace {

struct Sent {
    QByteArray bytes;
    PacketSendOptions options;
    Micros at;
};

// Records a send before it may throw, so a failed send still counts in sent. throwNext clears
// itself, which makes just one send fail.
struct FakeSender : PacketSender {
    std::vector<Sent> sent;
    bool throwNext = false;
    // Read once at construction, so that each Sent::at is an offset from here. The tests on
    // virtual time declare ScopedVirtualClock before the sender; in the other order this would
    // hold real time and the offsets would mean nothing.
    Micros origin = kl::clock().monotonic().time_since_epoch();
    void sendPacket(const QByteArray& bytes, const PacketSendOptions& o) override {
        sent.push_back({bytes, o, kl::clock().monotonic().time_since_epoch() - origin});
        if (throwNext) {
            throwNext = false;
            throw std::runtime_error("worker down");
        }
    }
};

const QHostAddress kNodeIp("10.0.0.5");
const QHostAddress kOtherIp("10.0.0.6");
const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
const Mac kOtherMac{1, 2, 3, 4, 5, 6};

// Builds a bare Art-Net packet: the eight-byte ID with its closing zero, the opcode low byte first
// (0xF800 becomes 00 F8), 14 as the low byte of the protocol version, and zeros after it. The size
// must be at least 12, because byte 11 is written.
QByteArray artnetOf(int opcode, int size) {
    QByteArray b(size, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[8] = char(opcode & 0xFF);
    b[9] = char(opcode >> 8);
    b[11] = 14;
    return b;
}

// The opcode is that of the awaited answer, not of the packet sent: the first test sends 0xF800
// and waits for 0xF900. Address, node and device all point at one UDP node, and tests clear or
// replace them to get a broadcast or Bluetooth request.
ArtnetRequestConfig config(int opcode, QByteArray packet, int count = 3,
                           Micros every = std::chrono::milliseconds(300)) {
    ArtnetRequestConfig c;
    c.opCode = opcode;
    c.packet = std::move(packet);
    c.ip = kNodeIp;
    c.targetNode = NodeId{kMac, TransportType::udp};
    c.device = kMac;
    c.resendCount = count;
    c.resendFrequency = every;
    c.description = QStringLiteral("test request");
    return c;
}

// An RDM frame inside a 281-byte ArtRdm (start code at 24).
struct RdmSpec {
    int pid = 0x0060;
    int commandClass = 0x20;
    int responseType = 0;
    quint64 source = 0x0102030405ull;
    quint64 dest = 0x0A0B0C0D0Eull;
    int tn = 0;
    QByteArray pd;
    bool stampChecksum = true;
};
// Lays the frame out by hand so that a test can break a single field. Frame offset n lands at
// datagram offset 24 + n, so the transaction number at 15 is the byte 39 that the tests read from
// sent packets.
QByteArray rdmDatagram(const RdmSpec& s) {
    ArtnetRDMPacket p;
    QByteArray f(257, 0);
    f[0] = char(0xCC);
    f[1] = 0x01;
    // The message length counts from the start code to the end of the parameter data, without the
    // checksum. With no data it is 24, the checksum takes frame bytes 24 and 25, and the
    // meaningful part of the datagram ends after 24 + 26 = 50 bytes.
    const int ml = 24 + int(s.pd.size());
    f[2] = char(ml);
    for (int k = 0; k < 6; ++k) {
        f[3 + k] = char((s.dest >> (8 * k)) & 0xFF);
        f[9 + k] = char((s.source >> (8 * k)) & 0xFF);
    }
    f[15] = char(s.tn);
    f[16] = char(s.responseType);
    f[20] = char(s.commandClass);
    f[21] = char(s.pid >> 8);
    f[22] = char(s.pid & 0xFF);
    f[23] = char(s.pd.size());
    f.replace(24, s.pd.size(), s.pd);
    if (s.stampChecksum) {
        // The sum covers the ml bytes before the checksum and is stored high byte first. It has to
        // come after every other field is set, since a later change to the frame would make it
        // stale.
        int sum = 0;
        for (int i = 0; i < ml; ++i)
            sum += quint8(f[i]);
        f[ml] = char((sum >> 8) & 0xFF);
        f[ml + 1] = char(sum & 0xFF);
    }
    p.setRdm(f);
    return p.udpPacket();
}
// The answer to a request frame: source and destination swapped, class + 1.
RdmSpec answerTo(RdmSpec s) {
    std::swap(s.source, s.dest);
    s.commandClass |= 1;
    return s;
}

ArtnetDatagram from(const QHostAddress& ip, QByteArray data) {
    return {std::move(data), ip, 6454};
}

} // namespace

TEST(RequestManager, RetriesThenTimesOutOnVirtualTime) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    auto f = m.send(config(0xF900, artnetOf(0xF800, 34), 13, 300ms));
    EXPECT_EQ(sender.sent.size(), 1u);
    // Sends fall at 0, 300, ... 3600 ms, which makes 13 with the immediate one. The last send gets
    // a full interval to be answered too, so the time-out comes at 13 * 300 = 3900 ms and not
    // together with the last send.
    vc->advance(3600ms);
    EXPECT_EQ(sender.sent.size(), 13u);
    EXPECT_EQ(sender.sent[12].at, 3600ms);
    EXPECT_FALSE(f.isFinished());
    vc->advance(299ms);
    EXPECT_FALSE(f.isFinished());
    vc->advance(1ms);
    ASSERT_TRUE(f.isFinished());
    EXPECT_FALSE(f.result().has_value());
    EXPECT_EQ(sender.sent.size(), 13u);
    EXPECT_EQ(m.pendingCount(), 0u);
    EXPECT_EQ(sender.sent[0].options.ip, kNodeIp);
}

TEST(RequestManager, ZeroAndOneSends) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    // A count of zero finishes inside send() itself, with nothing sent and no clock step needed.
    auto none = m.send(config(0xF900, artnetOf(0xF800, 34), 0));
    EXPECT_TRUE(none.isFinished());
    EXPECT_TRUE(sender.sent.empty());
    // A single send still waits out its whole interval: it is pending at 12999 ms and gives up at
    // 13000 ms, without a second send.
    auto once = m.send(config(0xF900, artnetOf(0xF800, 34), 1, 13s));
    vc->advance(12999ms);
    EXPECT_FALSE(once.isFinished());
    vc->advance(1ms);
    EXPECT_TRUE(once.isFinished());
    EXPECT_EQ(sender.sent.size(), 1u);
}

TEST(RequestManager, SendFailureIsLoggedAndScheduleContinues) {
    ScopedVirtualClock vc;
    FakeSender sender;
    sender.throwNext = true;
    RequestManager m(sender);
    auto f = m.send(config(0xF900, artnetOf(0xF800, 34), 3));
    // The first send threw but was recorded, so the retry at 300 ms makes two. An exception from
    // the sender must neither escape from send() nor finish the request.
    vc->advance(300ms);
    EXPECT_EQ(sender.sent.size(), 2u);
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, artnetOf(0xF900, 34))));
    ASSERT_TRUE(f.isFinished());
    EXPECT_TRUE(f.result().has_value());
    // The third send would have been due at 600 ms; the answer has to take it off the schedule.
    vc->advance(5s);
    EXPECT_EQ(sender.sent.size(), 2u); // no more sends after the answer
}

TEST(RequestManager, AnswerMustComeFromTheRequestedAddress) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    // Request and answer share opcode 0x2400 here, so the opcode alone cannot settle the match.
    // Each refused datagram must leave the request pending, or the right one further down would
    // find nothing to complete.
    auto f = m.send(config(0x2400, artnetOf(0x2400, 20)));
    // Right opcode, wrong sender: not an answer.
    EXPECT_FALSE(m.handleIncoming(from(kOtherIp, artnetOf(0x2400, 20))));
    EXPECT_FALSE(f.isFinished());
    // Wrong opcode from the right sender.
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, artnetOf(0xF900, 34))));
    // A datagram too short to carry an opcode.
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, QByteArray("Art-Net\0\0", 9))));
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, artnetOf(0x2400, 20))));
    ASSERT_TRUE(f.isFinished());
    EXPECT_EQ(f.result()->address, kNodeIp);
    // One datagram completes at most one request; a late duplicate finds nothing.
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, artnetOf(0x2400, 20))));
}

TEST(RequestManager, BroadcastRequestAcceptsAnySender) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    auto c = config(0x2400, artnetOf(0x2400, 20));
    // No node answers from the broadcast address, so holding the sender to the requested address
    // would refuse every reply. The target node is cleared as well, which leaves no single node to
    // wait for.
    c.ip = QHostAddress("10.0.0.255");
    c.targetNode.reset();
    auto f = m.send(c);
    EXPECT_TRUE(m.handleIncoming(from(kOtherIp, artnetOf(0x2400, 20))));
    EXPECT_TRUE(f.isFinished());
}

TEST(RequestManager, IpChangeMayBeConfirmedFromTheNewAddress) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    ArtnetIpProgPacket p;
    p.setCommandProgrammingEnable(true);
    p.setCommandProgramIp(true);
    p.setIpAddress(QHostAddress("10.0.0.77"));
    auto f = m.send(config(0xF900, p.udpPacket()));
    EXPECT_FALSE(m.handleIncoming(from(kOtherIp, artnetOf(0xF900, 34))));
    EXPECT_TRUE(m.handleIncoming(from(QHostAddress("10.0.0.77"), artnetOf(0xF900, 34))));
    EXPECT_TRUE(f.isFinished());
}

TEST(RequestManager, PollReplyMatchesByMacAndSender) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    // The body of this 0x6000 packet is all zeros and asks for no change, so only the MAC and the
    // sender decide. The first two replies below each get one of them wrong, and the third has
    // both right.
    auto f = m.send(config(0x2100, artnetOf(0x6000, 107)));
    kltest::ReplySpec other;
    other.mac = kOtherMac;
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, kltest::pollReplyBytes(other))));
    EXPECT_FALSE(m.handleIncoming(from(kOtherIp, kltest::pollReplyBytes({}))));
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, kltest::pollReplyBytes({}))));
    EXPECT_TRUE(f.isFinished());

    auto b = config(0x2100, artnetOf(0x6000, 107));
    // A broadcast MAC as the device names no node. Even a reply that carries the same broadcast
    // MAC must not complete the request, so equal bytes are not enough here.
    b.device = Mac::broadcast;
    kltest::ReplySpec bc;
    bc.mac = Mac::broadcast;
    auto never = m.send(b);
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, kltest::pollReplyBytes(bc))));
    EXPECT_FALSE(never.isFinished());
}

// A node also sends poll replies for other reasons, so one that still shows the old settings
// proves nothing about the request. The table pairs each kind of change with a reply that shows it
// and replies that do not.
TEST(RequestManager, ArtAddressIsAnsweredOnlyByAReplyThatShowsTheChange) {
    auto named = [](const QString& name) {
        ArtnetAddressPacket p;
        p.setShortName(name);
        p.setLongName(name);
        return p;
    };
    // Universe 0x0235 on local port 1 of bind index 2.
    auto universe = [] {
        // The universe is put together from net 2, sub-net 3 and switch 5: (2 << 8) | (3 << 4) | 5
        // = 0x235. Each part has its own enable call beside its value.
        ArtnetAddressPacket p;
        p.setBindIndex(2);
        p.setNetSwitch(0x02);
        p.setProgramNetSwitchEnable(true);
        p.setSubSwitch(0x03);
        p.setProgramSubSwitchEnable(true);
        p.setSwOut(1, 0x05);
        p.setProgramSwOutEnable(1);
        return p;
    };
    auto command = [] {
        ArtnetAddressPacket p;
        p.setCommand(0x04); // locate: nothing in a reply shows it
        return p;
    };
    kltest::ReplySpec renamed;
    renamed.shortName = renamed.longName = "Stage left";
    kltest::ReplySpec moved;
    moved.bindIndex = 2;
    moved.net = 2;
    moved.sub = 3;
    moved.swOut = {0, 5, 2, 3};
    // The same universe under bind index 1: all the switches agree, but the reply describes
    // another part of the node than the one addressed.
    kltest::ReplySpec movedOtherBind = moved;
    movedOtherBind.bindIndex = 1;
    kltest::ReplySpec movedOtherPort = moved;
    // Value 5 is present but at index 0, while index 1, the port that was programmed, shows 1. A
    // matcher that looked for the value on any port would wrongly accept this.
    movedOtherPort.swOut = {5, 1, 2, 3};
    struct Case {
        const char* what;
        ArtnetAddressPacket request;
        kltest::ReplySpec reply;
        bool answers;
    };
    const std::vector<Case> cases = {
        {"old name", named("Stage left"), {}, false},
        {"new name", named("Stage left"), renamed, true},
        {"old universe", universe(), {}, false},
        {"new universe", universe(), moved, true},
        {"new universe in another bind index's reply", universe(), movedOtherBind, false},
        {"new universe on another port", universe(), movedOtherPort, false},
        {"a command", command(), {}, true},
    };
    for (const auto& c : cases) {
        // Each case gets its own clock, sender and manager, so a request left pending by one case
        // cannot be completed by the reply of the next.
        ScopedVirtualClock vc;
        FakeSender sender;
        RequestManager m(sender);
        auto f = m.send(config(0x2100, c.request.udpPacket(), 13));
        EXPECT_EQ(m.handleIncoming(from(kNodeIp, kltest::pollReplyBytes(c.reply))), c.answers)
            << c.what;
        if (c.answers) continue;
        // Not answered: sent again until the tries run out, then no answer.
        vc->advance(13 * 300ms);
        EXPECT_EQ(sender.sent.size(), 13u) << c.what;
        ASSERT_TRUE(f.isFinished()) << c.what;
        EXPECT_FALSE(f.result().has_value()) << c.what;
    }
}

TEST(RequestManager, TransactionNumbersWrapAt255) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    // Numbers start at 1 for a new manager and run to 255; the 256th request gets 1 again, so 0 is
    // skipped. The manager writes the number into the packet as it sends, at datagram byte 24 + 15
    // = 39.
    for (int i = 1; i <= 256; ++i) {
        auto c = config(0x8300, rdmDatagram({}), 1);
        m.send(c);
        EXPECT_EQ(quint8(sender.sent.back().bytes[39]), i == 256 ? 1 : i) << i;
    }
    // A packet of 39 bytes or fewer carries no number.
    m.send(config(0x8300, artnetOf(0x8300, 39), 1));
    // In 39 bytes the last index is 38, so there is no byte 39 to write. The packet must go out
    // unchanged, neither grown nor touched elsewhere.
    EXPECT_EQ(sender.sent.back().bytes, artnetOf(0x8300, 39));
    m.cancelAll();
}

// Starts from one correct answer and breaks a single property in each copy: command class, source
// UID, PID, checksum. All four are refused and leave the request pending, so the untouched answer
// still completes it at the end.
TEST(RequestManager, RdmMatchingRules) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    RdmSpec get;
    auto c = config(0x8300, rdmDatagram(get), 1);
    c.expectedPid = get.pid;
    auto f = m.send(c);
    RdmSpec ans = answerTo(get);
    // The number is chosen by the manager, so it has to be read back from the packet that was
    // sent; the one in the spec is just a placeholder.
    ans.tn = quint8(sender.sent.back().bytes[39]);
    RdmSpec wrongClass = ans;
    // The request is a GET (0x20), whose response class is 0x21. 0x31 is the response to a SET, so
    // it answers a different kind of request.
    wrongClass.commandClass = 0x31;
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, rdmDatagram(wrongClass))));
    RdmSpec wrongUid = ans;
    wrongUid.source = 0x99;
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, rdmDatagram(wrongUid))));
    RdmSpec wrongPid = ans;
    wrongPid.pid = 0x0061;
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, rdmDatagram(wrongPid))));
    QByteArray badSum = rdmDatagram(ans);
    // Byte 49 is the low half of the checksum, as the frame has no parameter data. Flipping all
    // its bits guarantees a different value whatever the sum was.
    badSum[24 + 25] = char(quint8(badSum[24 + 25]) ^ 0xFF);
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, badSum)));
    EXPECT_FALSE(f.isFinished());
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    EXPECT_TRUE(f.isFinished());
}

TEST(RequestManager, RdmFrameValidation) {
    RdmSpec s;
    EXPECT_TRUE(ArtnetRequestMatcher::isWellFormedRdmFrame(rdmDatagram(s)));
    // 47 bytes end with frame byte 22, just before the parameter data length at datagram byte 47,
    // so the header is incomplete.
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(rdmDatagram(s).left(47)));
    QByteArray pdl232 = rdmDatagram(s);
    // An RDM frame carries at most 231 bytes of parameter data, so 232 is the first length out of
    // range.
    pdl232[24 + 23] = char(232);
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(pdl232));
    // A zero checksum passes only for the nodes known to send it (the maker's).
    RdmSpec noSum = s;
    noSum.stampChecksum = false;
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(rdmDatagram(noSum)));
    EXPECT_TRUE(ArtnetRequestMatcher::isWellFormedRdmFrame(rdmDatagram(noSum), true));
    // PDL pointing past the end of the datagram.
    RdmSpec withPd = s;
    withPd.pd = QByteArray(8, 1);
    // With 8 bytes of data the frame needs 24 + 24 + 8 = 56 bytes before its checksum. The cut at
    // 50 leaves two of the eight.
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(rdmDatagram(withPd).left(50)));
    // Message length pointing past what arrived (the checksum cannot be there).
    QByteArray cut = rdmDatagram(s).left(49);
    // One byte short of the full 50: the header is whole, but the low checksum byte is missing.
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(cut));
    // Without start code (as Art-Net sends it) the frame reads the same.
    QByteArray noSc = rdmDatagram(s).left(24 + 26);
    // Everything after byte 24 moves down by one, yet the stamped sum still includes the 0xCC just
    // removed. The check must therefore count the start code although it is not in the datagram.
    noSc.remove(24, 1);
    EXPECT_TRUE(ArtnetRequestMatcher::isWellFormedRdmFrame(noSc + QByteArray(2, 0)));
}

// An ACK_TIMER says that the node will have its result later, so it carries no value to compare.
// It must complete the request even where the verify function would refuse the data.
TEST(RequestManager, AckTimerCompletesDespiteVerifyAndSlotChecks) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    RdmSpec set;
    set.commandClass = 0x30;
    set.pd = QByteArray::fromHex("05");
    auto c = config(0x8300, rdmDatagram(set), 1);
    c.expectedPid = set.pid;
    c.verifyResponse = &ArtnetRequestMatcher::verifySlotResponse8Bit;
    auto f = m.send(c);
    RdmSpec ans = answerTo(set);
    ans.tn = quint8(sender.sent.back().bytes[39]);
    ans.pd = QByteArray::fromHex("06");
    // An ordinary acknowledgement with 06 where 05 was set is refused by the verify function. The
    // next datagram keeps the same data and changes only the response type, so that alone makes
    // the difference.
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    ans.responseType = 1; // ACK_TIMER
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    EXPECT_TRUE(f.isFinished());
    // Parameter data starts at datagram byte 24 + 24 = 48, so a 16-bit value needs bytes 48 and
    // 49. An array of 49 holds half of it and must be refused without reading past its end; 50 is
    // the shortest that passes.
    EXPECT_FALSE(
        ArtnetRequestMatcher::verifySlotResponse16Bit(QByteArray(49, 0), QByteArray(60, 0)));
    EXPECT_TRUE(
        ArtnetRequestMatcher::verifySlotResponse16Bit(QByteArray(50, 0), QByteArray(60, 0)));
}

TEST(RequestManager, AnRdmAnswerBelongsToTheRequestWhoseNumberItEchoes) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    RdmSpec get;
    auto c = config(0x8300, rdmDatagram(get), 1);
    c.expectedPid = get.pid;
    // Both requests come from one config, so their frames differ only in the number the manager
    // stamps. Matching in order of sending would give the answer to the first, but it echoes the
    // second's number.
    auto first = m.send(c);
    auto second = m.send(c);
    RdmSpec ans = answerTo(get);
    ans.tn = quint8(sender.sent[1].bytes[39]);
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    EXPECT_TRUE(second.isFinished());
    EXPECT_FALSE(first.isFinished());
    // A number no pending request carries answers an earlier request: dropped, and the
    // requests wait for their own answers.
    ans.tn = 200;
    auto third = m.send(c);
    // Three requests are pending with the numbers 1, 2 and 3 handed out and 2 already answered, so
    // 200 belongs to none. PID, UIDs and class all fit, and the datagram must still not fall back
    // to the oldest request.
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(third.isFinished());
    ans.tn = quint8(sender.sent[0].bytes[39]);
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(third.isFinished());
    m.cancelAll();
}

TEST(RequestManager, QueuedMessagePollChecksTheSender) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    RdmSpec poll;
    poll.pid = 0x0020;
    auto c = config(0x8300, rdmDatagram(poll), 1);
    c.expectedPid = 0x0020;
    auto f = m.send(c);
    RdmSpec ans = answerTo(poll);
    // A queued-message poll is answered with whatever message the node has waiting, so the PID may
    // differ from expectedPid. With the UID free as well, the sender's address has to carry the
    // check.
    ans.pid = 0x00F0;
    ans.source = 0x77; // any UID is fine for a queued-message poll
    ans.tn = quint8(sender.sent.back().bytes[39]);
    EXPECT_FALSE(m.handleIncoming(from(kOtherIp, rdmDatagram(ans))));
    EXPECT_TRUE(m.handleIncoming(from(kNodeIp, rdmDatagram(ans))));
    EXPECT_TRUE(f.isFinished());

    auto b = config(0x8300, rdmDatagram(poll), 1);
    b.expectedPid = 0x0020;
    // Over Bluetooth there is no IP address to compare, so the MAC in targetNode takes its place:
    // the same frame is refused from one MAC and accepted from the other.
    b.ip.reset();
    b.targetNode = NodeId{kMac, TransportType::zazezevuBle};
    auto g = m.send(b);
    // The second request was stamped with a new number, so the old answer must be given it before
    // it can match.
    ans.tn = quint8(sender.sent.back().bytes[39]);
    EXPECT_FALSE(m.handleIncomingBle({kOtherMac, rdmDatagram(ans)}));
    EXPECT_TRUE(m.handleIncomingBle({kMac, rdmDatagram(ans)}));
    EXPECT_TRUE(g.isFinished());
}

// The second request for a node waits until the first is answered or gives up. Its retries and
// time-out count from its own first send, not from the call to send(), or it would use up its
// tries while queued.
TEST(RequestManager, OneRequestInFlightPerBluetoothNode) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    auto ble = [](int count) {
        auto c = config(0x2400, artnetOf(0x2400, 20), count, 650ms);
        c.ip.reset();
        c.targetNode = NodeId{kMac, TransportType::zazezevuBle};
        return c;
    };
    auto first = m.send(ble(2));
    auto second = m.send(ble(2));
    EXPECT_EQ(sender.sent.size(), 1u);
    vc->advance(650ms);
    EXPECT_EQ(sender.sent.size(), 2u); // the first one's retry only
    // The first request sends at 0 and 650 ms and gives up at 1300 ms. The second must go out in
    // that same step, which makes the third send, at 1300 ms.
    vc->advance(650ms);                // first times out, second goes on the air
    EXPECT_TRUE(first.isFinished());
    EXPECT_FALSE(first.result().has_value());
    EXPECT_EQ(sender.sent.size(), 3u);
    EXPECT_EQ(sender.sent.back().at, 1300ms);
    // A UDP datagram does not answer a request that went over the link.
    EXPECT_FALSE(m.handleIncoming(from(kNodeIp, artnetOf(0x2400, 20))));
    EXPECT_TRUE(m.handleIncomingBle({kMac, artnetOf(0x2400, 20)}));
    EXPECT_TRUE(second.isFinished());
    EXPECT_TRUE(second.result().has_value());
    // An answer from the link has no IP address, so the result reports the loopback address in its
    // place.
    EXPECT_EQ(second.result()->address, QHostAddress(QHostAddress::LocalHost));
}

TEST(RequestManager, CancelAllCompletesQueuedRequestsWithNone) {
    ScopedVirtualClock vc;
    FakeSender sender;
    RequestManager m(sender);
    auto c = config(0x2400, artnetOf(0x2400, 20), 5);
    c.targetNode = NodeId{kMac, TransportType::zazezevuBle};
    c.ip.reset();
    auto a = m.send(c);
    auto b = m.send(c);
    // Here a has been sent and b is still queued behind it. Completing a must not let b go on the
    // air, so the count below stays at 1 even after 10 s, well past the 5 * 300 ms schedule.
    m.cancelAll();
    EXPECT_TRUE(a.isFinished());
    EXPECT_TRUE(b.isFinished());
    EXPECT_FALSE(b.result().has_value());
    EXPECT_FALSE(m.handleIncomingBle({kMac, artnetOf(0x2400, 20)}));
    vc->advance(10s);
    EXPECT_EQ(sender.sent.size(), 1u);
}

// A real UDP exchange on loopback: the manager's sender is a socket, the node is another
// socket that answers from its own address.
TEST(RequestManager, LoopbackUdpExchange) {
    // This test runs on real time. Port 0 lets the system choose free ports, so the node's port
    // must be read from its socket when sending. The sockets are declared before the manager,
    // whose sender refers to them, and so outlive it.
    QUdpSocket node;
    ASSERT_TRUE(node.bind(QHostAddress("127.0.0.2"), 0));
    QUdpSocket controller;
    ASSERT_TRUE(controller.bind(QHostAddress("127.0.0.1"), 0));
    QUdpSocket impostor;
    ASSERT_TRUE(impostor.bind(QHostAddress("127.0.0.3"), 0));

    RequestManager m([&](const QByteArray& bytes, const PacketSendOptions& o) {
        // The address is dereferenced unchecked, so each request sent through this manager must
        // carry an ip.
        controller.writeDatagram(bytes, *o.ip, node.localPort());
    });
    QObject::connect(&controller, &QUdpSocket::readyRead, [&] {
        // One readyRead can stand for several datagrams, so the loop reads until none is left. The
        // impostor's and the node's answers may well arrive together.
        while (controller.hasPendingDatagrams()) {
            QByteArray data(int(controller.pendingDatagramSize()), 0);
            QHostAddress from;
            quint16 port = 0;
            controller.readDatagram(data.data(), data.size(), &from, &port);
            m.handleIncoming({data, from, port});
        }
    });
    QObject::connect(&node, &QUdpSocket::readyRead, [&] {
        while (node.hasPendingDatagrams()) {
            QByteArray data(int(node.pendingDatagramSize()), 0);
            QHostAddress from;
            quint16 port = 0;
            node.readDatagram(data.data(), data.size(), &from, &port);
            // The impostor answers first, then the node.
            impostor.writeDatagram(artnetOf(0xF900, 34), from, port);
            node.writeDatagram(artnetOf(0xF900, 34), from, port);
        }
    });
    auto c = config(0xF900, artnetOf(0xF800, 34), 3, 2s);
    c.ip = QHostAddress("127.0.0.2");
    auto f = m.send(c);
    // The 3 s limit leaves room for one resend at 2 s if the first exchange is lost, and ends
    // before the request's own time-out at 3 * 2 = 6 s.
    ASSERT_TRUE(kltest::waitFor([&] { return f.isFinished(); }, 3000));
    ASSERT_TRUE(f.result().has_value());
    // The impostor sent the same bytes, so only the address shows whose answer completed the
    // request.
    EXPECT_EQ(f.result()->address, QHostAddress("127.0.0.2"));
}
