// The node log card offscreen at 1280x720: the decoded lines of one node with their levels,
// the lost-line count and the state reply, driven from C++ and grabbed to PNG.
#include "Pages/Devices/node_log_card.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/qml_registry.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"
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
    EXPECT_EQ(card->findChild<QObject*>("titleLabel")->property("text").toString(), "Remote Logs");
    EXPECT_EQ(card->findChild<QObject*>("stateLabel")->property("text").toString(),
              "enabled=1 net=1 level=4 auto_off=30 ring=12");
    view.grab("kelvora_node_log_card.png", 300);
}

// The card's commands reach the controller: level, network logging, the boot window as typed
// (held to 0..65535, letters send nothing) and the test line, for this node alone or, with
// fan-out, for every log-capable node. A snapshot that yields nothing says so.
TEST(NodeLogCardTest, CommandsForThisNodeOrEveryNodeAndAnEmptySnapshot) {
    ScopedVirtualClock vc;
    const Mac a{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, b{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x60};
    auto stream = std::make_shared<TessikLogStream>();
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    for (const Mac& m : {a, b}) {
        kltest::ReplySpec spec;
        spec.mac = m;
        spec.oem = artnetIdentity().tessikOem;
        registry->handlePollReply(m, kltest::pollReply(spec));
    }
    std::vector<QByteArray> sent;
    auto controller = std::make_shared<TessikLogController>(
        TessikLogController::Deps{registry,
                                  [&](const QByteArray& p, const NodeId&,
                                      const std::optional<QHostAddress>&) { sent.push_back(p); },
                                  nullptr});
    NodeLogCardState state(stream, controller, a, nullptr, registry);
    EXPECT_FALSE(state.snapshotAvailable()); // reached over the network only
    auto param = [](const QByteArray& p) {
        return int(quint8(p[24]) | (quint8(p[25]) << 8) | (quint8(p[26]) << 16));
    };
    struct Case {
        std::function<void()> call;
        int command; // -1: nothing sent
        int parameter;
    };
    const std::vector<Case> cases{
        {[&] { state.chooseLevel(4); }, 3, 4},
        {[&] { state.setNetwork(false); }, 4, 0},
        {[&] { state.sendBootWindow(QStringLiteral("70000")); }, 17, 65535},
        {[&] { state.sendBootWindow(QStringLiteral("-5")); }, 17, 0},
        {[&] { state.sendBootWindow(QStringLiteral("abc")); }, -1, 0},
        {[&] { state.logTest(); }, 5, 0},
    };
    for (const auto& c : cases) {
        sent.clear();
        c.call();
        if (c.command < 0) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(Mac::fromBytes(sent[0].mid(14, 6)), a);
        EXPECT_EQ(quint8(sent[0][20]), c.command);
        EXPECT_EQ(param(sent[0]), c.parameter);
    }
    EXPECT_EQ(state.level(), 4);

    sent.clear();
    state.setFanOut(true);
    state.enableFor(30);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(quint8(sent[0][20]), 1);
    EXPECT_EQ(param(sent[1]), 30);

    state.readSnapshot(); // no Bluetooth link: nothing to read
    ASSERT_TRUE(kltest::waitFor([&] { return !state.readingSnapshot(); }, 1000));
    EXPECT_EQ(state.message(), "BLE snapshot empty — ring buffer may be clear.");
}

// "BLE Snapshot" is offered only while the node is reached over its Bluetooth link.
TEST(NodeLogCardTest, SnapshotOnlyOverTheBluetoothLink) {
    ScopedVirtualClock vc;
    const Mac ble{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    auto controller =
        std::make_shared<TessikLogController>(TessikLogController::Deps{registry, {}, nullptr});
    NodeLogCardState state(std::make_shared<TessikLogStream>(), controller, ble, nullptr, registry);
    EXPECT_FALSE(state.snapshotAvailable()); // not known yet
    registry->handleBleDevice(QStringLiteral("Tessik 7"), "dev-7", ble, TessikProfile::instance(),
                              -60);
    vc->advance(DiscoveredNodesNotifier::kBleFlushDelay);
    ASSERT_TRUE(kltest::waitFor([&] { return state.snapshotAvailable(); }, 1000));
}
