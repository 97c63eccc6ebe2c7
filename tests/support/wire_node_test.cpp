// The test's own node on loopback, met as the engine meets it: an ArtPoll gets one reply per
// page at Art-Net 4's offsets, and every ArtDmx is recorded as it came.
#include "support/qt_wait.h"
#include "support/wire_node.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace kltest {
namespace {

// Plain char may be signed, so bytes from 0x80 up could compare as negative numbers; the cast
// gives 0..255.
std::uint8_t at(const QByteArray& b, int i) {
    return std::uint8_t(b[i]);
}

TEST(WireNode, AnswersAPollWithAReplyPerPageAndRecordsEveryArtDmx) {
    WireNodeOptions o;
    NodePage first;
    first.bindIndex = 1;
    first.net = 2;
    first.sub = 3;
    NodePage second = first;
    second.bindIndex = 2;
    // Both pages share Net 2 and Sub 3 and differ in SwOut. With two ports the second page covers
    // 0x234 and 0x235, and 0x235 is the universe the ArtDmx below is sent to.
    second.swOut = {4, 5, 6, 7};
    second.ports = 2;
    o.pages = {first, second};
    WireNode node(o);
    ASSERT_TRUE(node.start()) << node.error().toStdString();

    QUdpSocket engine;
    // Port 0 lets the system pick a free port, so the replies can only arrive if the node answers
    // to the port the poll came from.
    ASSERT_TRUE(engine.bind(QHostAddress("127.0.0.1"), 0));
    // The explicit length keeps the zero byte that ends the ID; a plain C string would stop before
    // it.
    QByteArray poll("Art-Net\0", 8);
    poll += QByteArray::fromHex("0020"
                                "000e"
                                "06"
                                "00"); // OpPoll, version 14, flags, priority
    engine.writeDatagram(poll, QHostAddress("127.0.0.2"), 6454);
    std::vector<QByteArray> replies;
    // The node answers on its own thread, so the replies are gathered until both are in. The
    // buffer is sized from the pending datagram first, because readDatagram discards what does not
    // fit.
    ASSERT_TRUE(waitFor([&] {
        while (engine.hasPendingDatagrams()) {
            QByteArray d(int(engine.pendingDatagramSize()), '\0');
            engine.readDatagram(d.data(), d.size());
            replies.push_back(d);
        }
        return replies.size() == 2;
    }));
    EXPECT_EQ(node.pollerAddress(), 0x7F000001u);
    // Replies are indexed by arrival, so this also expects page 1 to come before page 2.
    for (int page = 0; page < 2; ++page) {
        const QByteArray& r = replies[size_t(page)];
        ASSERT_EQ(r.size(), 239);
        EXPECT_EQ(r.left(8), QByteArray("Art-Net\0", 8));
        EXPECT_EQ(at(r, 8), 0x00); // OpPollReply 0x2100, low byte first
        EXPECT_EQ(at(r, 9), 0x21);
        EXPECT_EQ(r.mid(10, 4), QByteArray::fromHex("7f000002"));      // IP
        EXPECT_EQ(at(r, 14), 0x36);                                    // port 0x1936
        EXPECT_EQ(at(r, 18), 2);                                       // NetSwitch
        EXPECT_EQ(at(r, 19), 3);                                       // SubSwitch
        EXPECT_EQ(at(r, 173), page == 0 ? 4 : 2);                      // NumPortsLo
        EXPECT_EQ(at(r, 190), page == 0 ? 0 : 4);                      // SwOut[0]
        EXPECT_EQ(r.mid(201, 6), QByteArray::fromHex("024b4c000002")); // MAC
        EXPECT_EQ(at(r, 211), page + 1);                               // BindIndex
        EXPECT_EQ(at(r, 212), 0x0E);                                   // Status2
    }
    EXPECT_EQ(second.universe(1), 2 << 8 | 3 << 4 | 5);

    // An ArtDmx of universe 0x235 (Net 2, SubUni 0x35), sequence 9, three slots.
    QByteArray dmx("Art-Net\0", 8);
    // The opcode 0x5000 goes low byte first but the length 3 high byte first. SubUni 0x35 precedes
    // Net 0x02, which gives 0x02 << 8 | 0x35 = 0x235.
    dmx += QByteArray::fromHex("0050"
                               "000e"
                               "09"
                               "00"
                               "35"
                               "02"
                               "0003"
                               "ff8001");
    engine.writeDatagram(dmx, QHostAddress("127.0.0.2"), 6454);
    ASSERT_TRUE(waitFor([&] { return node.frameCount() == 1; }));
    // Taken by value, since frames() returns a temporary copy that is gone after this statement.
    const WireFrame f = node.frames().front();
    EXPECT_EQ(f.universe, 0x235);
    EXPECT_EQ(f.sequence, 9);
    EXPECT_EQ(f.sender, 0x7F000001u);
    EXPECT_EQ(f.port, engine.localPort());
    EXPECT_EQ(f.data, QByteArray::fromHex("ff8001"));
    // Slot 2 is data[1], read unsigned as 128; slot 4 lies past the three slots sent.
    EXPECT_EQ(f.slot(2), 0x80);
    EXPECT_EQ(f.slot(4), 0);
    EXPECT_GT(f.atNs, 0);
    EXPECT_EQ(node.framesFor(0x235).size(), 1u);
    EXPECT_TRUE(node.framesFor(0).empty());
}

} // namespace
} // namespace kltest
