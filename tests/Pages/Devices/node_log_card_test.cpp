// The node log card offscreen at 1280x720: the decoded lines of one node with their levels,
// the lost-line count and the state reply, driven from C++ and grabbed to PNG.
#include "Pages/Devices/node_log_card.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

#include <QQuickItem>
#include <gtest/gtest.h>

using namespace kl;

namespace {
QByteArray line(const Mac& mac, int seq, const QByteArray& msg, int level, int subtype = 0) {
    QByteArray b(182, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = char(0xFB);
    b[14] = char(subtype);
    b[15] = char(level);
    b[20] = char(seq & 0xFF);
    b[21] = char(seq >> 8);
    b[22] = char(msg.size());
    b.replace(24, 6, mac.toByteArray());
    b.replace(32, msg.size(), msg);
    return b;
}
} // namespace

TEST(NodeLogCardTest, ShowsTheDecodedLinesOfItsNode) {
    ScopedVirtualClock vc;
    const Mac mac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    auto stream = std::make_shared<TessikLogStream>();
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    auto controller =
        std::make_shared<TessikLogController>(TessikLogController::Deps{registry, {}, nullptr});
    NodeLogCardState state(stream, controller, mac);

    kltest::PageView view(QStringLiteral("qrc:/Pages/Devices/NodeLogCard.qml"),
                          QVariantMap{{"cardState", QVariant::fromValue(&state)}});
    auto* card = view.page;
    ASSERT_NE(card, nullptr);

    stream->ingest(ArtnetOrvanLogPacket(line(mac, 1, "boot: firmware 2.0", 3)));
    stream->ingest(ArtnetOrvanLogPacket(line(mac, 2, "wifi: joined StageNet", 3)));
    stream->ingest(ArtnetOrvanLogPacket(line(mac, 6, "dmx: frame late by 12 ms", 2)));
    stream->ingest(ArtnetOrvanLogPacket(line(mac, 7, "artnet: bad packet", 1)));
    stream->ingest(ArtnetOrvanLogPacket(line(Mac{1, 2, 3, 4, 5, 6}, 1, "another node", 3)));
    stream->ingest(ArtnetOrvanLogPacket(
        line(mac, 0, "enabled=1 net=1 level=4 auto_off=30 ring=12", 3, /*subtype=*/1)));

    auto* lines = card->findChild<QObject*>("logLines");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->property("count").toInt(), 4);
    EXPECT_EQ(card->findChild<QObject*>("droppedLabel")->property("text").toString(),
              "4 lines, 3 lost");
    EXPECT_EQ(card->findChild<QObject*>("stateLabel")->property("text").toString(),
              "enabled=1 net=1 level=4 auto_off=30 ring=12");
    view.grab("kelvora_node_log_card.png", 300);
}
