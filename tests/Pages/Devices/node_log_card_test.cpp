// The node log card offscreen at 1280x720: the lines of one node as the card words them, the
// dropped count and the state reply, grabbed to PNG; its commands clicked with the mouse and
// sent through a real socket to fake nodes on loopback; pausing the list.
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
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <map>

using namespace kl;

namespace {
QByteArray line(const Mac& mac, int seq, const QByteArray& msg, int level, int subtype = 0,
                bool truncated = false) {
    QByteArray b(182, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = char(0xFB);
    b[14] = char(subtype);
    b[15] = char(level);
    b[20] = char(seq & 0xFF);
    b[21] = char(seq >> 8);
    b[22] = char(msg.size());
    b.replace(24, 6, mac.toByteArray());
    b[30] = truncated ? 1 : 0;
    b.replace(32, msg.size(), msg);
    return b;
}

const Mac kA{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, kB{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x60};

// Two log-capable nodes, a at 127.0.0.2 and b at 127.0.0.3, each a socket of its own that
// keeps what it gets; the controller sends its commands through a socket on 127.0.0.1.
struct FakeLogNodes {
    std::shared_ptr<DiscoveredNodesNotifier> registry = std::make_shared<DiscoveredNodesNotifier>();
    QUdpSocket sender;
    std::map<Mac, std::unique_ptr<QUdpSocket>> sockets;
    std::map<Mac, std::vector<QByteArray>> received;

    FakeLogNodes() {
        EXPECT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        int host = 2;
        for (const Mac& m : {kA, kB}) {
            auto s = std::make_unique<QUdpSocket>();
            EXPECT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(host)), 0));
            QUdpSocket* raw = s.get();
            QObject::connect(raw, &QUdpSocket::readyRead, [this, raw, m] {
                while (raw->hasPendingDatagrams()) {
                    QByteArray d(int(raw->pendingDatagramSize()), 0);
                    raw->readDatagram(d.data(), d.size());
                    received[m].push_back(d);
                }
            });
            sockets[m] = std::move(s);
            kltest::ReplySpec spec;
            spec.mac = m;
            spec.oem = artnetIdentity().tessikOem;
            spec.ip = QByteArray::fromHex("7F0000") + char(host);
            registry->handlePollReply(m, kltest::pollReply(spec));
            ++host;
        }
    }
    std::shared_ptr<TessikLogController> controller() {
        return std::make_shared<TessikLogController>(TessikLogController::Deps{
            registry,
            [this](const QByteArray& p, const NodeId& node, const std::optional<QHostAddress>& ip) {
                if (ip) sender.writeDatagram(p, *ip, sockets.at(node.mac)->localPort());
            },
            nullptr});
    }
    std::size_t total() const {
        std::size_t n = 0;
        for (const auto& [m, list] : received)
            n += list.size();
        return n;
    }
    // Spins until `n` datagrams arrived in all; then a little longer, so one too many shows.
    bool waitTotal(std::size_t n) {
        const bool ok = kltest::waitFor([&] { return total() >= n; }, 2000);
        kltest::waitFor([] { return false; }, 30);
        return ok && total() == n;
    }
    void forget() { received.clear(); }
};

int commandOf(const QByteArray& p) {
    return quint8(p[20]);
}
int parameterOf(const QByteArray& p) {
    return int(quint8(p[24]) | (quint8(p[25]) << 8) | (quint8(p[26]) << 16));
}

// The card's page with mouse clicks on the items' centres; items are searched from the
// window's root, where the popups' overlay is too.
struct CardView {
    kltest::PageView view;
    explicit CardView(NodeLogCardState& state)
        : view(QStringLiteral("qrc:/Pages/Devices/NodeLogCard.qml"),
               QVariantMap{{"cardState", QVariant::fromValue(&state)}}) {}
    QQuickItem* find(const QString& name) {
        return kltest::findItem(view.window.contentItem(), name);
    }
    QQuickItem* waitItem(const QString& name) {
        QQuickItem* i = nullptr;
        kltest::waitFor([&] { return (i = find(name)) && i->isVisible() && i->width() > 0; }, 2000);
        return i;
    }
    void click(const QString& name) {
        kltest::waitFor([] { return false; }, 40);
        QQuickItem* i = waitItem(name);
        ASSERT_TRUE(i) << name.toStdString();
        const QPointF c = i->mapToScene(QPointF(i->width() / 2, i->height() / 2));
        QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
        kltest::waitFor([] { return false; }, 40);
    }
    // Waits until a popup has opened, or has closed and gone (their transitions run on the
    // animation timer).
    bool popupOpen(const char* name, bool open) {
        QObject* popup = view.page->findChild<QObject*>(name);
        return popup && kltest::waitFor(
                            [&] {
                                return open ? popup->property("opened").toBool()
                                            : !popup->property("visible").toBool();
                            },
                            2000);
    }
};
} // namespace

TEST(NodeLogCardTest, ShowsTheLinesOfItsNodeAsTheCardWordsThem) {
    ScopedVirtualClock vc;
    auto stream = std::make_shared<TessikLogStream>();
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    auto controller =
        std::make_shared<TessikLogController>(TessikLogController::Deps{registry, {}, nullptr});
    NodeLogCardState state(stream, controller, kA);
    CardView card(state);
    ASSERT_NE(card.view.page, nullptr);

    auto* hint = card.find("emptyHint");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->property("text").toString(),
              "No log lines captured yet. Press \"Enable\" to start streaming.");
    EXPECT_FALSE(card.find("droppedLabel")->isVisible());

    stream->ingest(ArtnetOrvanLogPacket(line(kA, 1, "boot: firmware 2.0", 3)));
    stream->ingest(ArtnetOrvanLogPacket(line(kA, 2, "wifi: joined StageNet", 3)));
    stream->ingest(
        ArtnetOrvanLogPacket(line(kA, 3, "\x1b[0;33mdmx: frame late by 12 ms\x1b[0m", 2)));
    stream->ingest(ArtnetOrvanLogPacket(line(kA, 5, "artnet: bad packet", 1)));
    stream->ingest(ArtnetOrvanLogPacket(line(kA, 9, "ota: chunk 14 of 80", 6)));
    stream->ingest(ArtnetOrvanLogPacket(
        line(kA, 10, "rdm: long answer from 4d4b:0001", 4, 0, /*truncated=*/true)));
    stream->ingest(ArtnetOrvanLogPacket(line(Mac{1, 2, 3, 4, 5, 6}, 1, "another node", 3)));
    stream->ingest(ArtnetOrvanLogPacket(
        line(kA, 0, "enabled=1 net=1 level=4 auto_off=30 ring=12", 3, /*subtype=*/1)));

    auto* lines = card.find("logLines");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->property("count").toInt(), 6);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(lines->parentItem()->height(), 320);
    // The page of cards gives a card its implicit height: the list counts in it.
    EXPECT_GT(card.view.page->implicitHeight(), 320 + 200);
    EXPECT_EQ(card.find("cardTitle")->property("text").toString(), "Remote Logs");
    EXPECT_EQ(card.find("droppedLabel")->property("text").toString(), "Dropped packets: 4");
    EXPECT_EQ(card.find("stateLabel")->property("text").toString(),
              "enabled=1 net=1 level=4 auto_off=30 ring=12");

    // What the delegates show: the stripped message and the separators of the lost packets.
    kltest::waitFor([] { return false; }, 50);
    QStringList shown, separators;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == "lineText") shown << i->property("text").toString();
        if (i->objectName() == "dropSeparator" && i->isVisible())
            separators << i->childItems().last()->property("text").toString();
        for (QQuickItem* c : i->childItems())
            walk(c);
    };
    walk(lines);
    EXPECT_TRUE(shown.contains("dmx: frame late by 12 ms")) << shown.join('|').toStdString();
    EXPECT_EQ(separators, (QStringList{"── 1 packet dropped ──", "── 3 packets dropped ──"}));

    card.view.grab("kelvora_node_log_card.png", 300);
}

// The card's controls clicked with the mouse: each sends its command to node a alone, or with
// the "All Tessiks" switch on to both nodes; the boot window as typed (held to 0..65535,
// letters or "Cancel" send nothing); the level chosen in the menu.
TEST(NodeLogCardTest, ClickedCommandsReachTheNodesOverLoopback) {
    ScopedVirtualClock vc;
    FakeLogNodes nodes;
    auto stream = std::make_shared<TessikLogStream>();
    NodeLogCardState state(stream, nodes.controller(), kA, nullptr, nodes.registry);
    EXPECT_FALSE(state.snapshotAvailable()); // reached over the network only
    CardView card(state);
    ASSERT_NE(card.view.page, nullptr);
    EXPECT_FALSE(card.find("snapshotButton")->isEnabled());

    auto typeBootWindow = [&](const QString& text, const char* button) {
        return [&card, text, button] {
            card.click("bootWindowButton");
            ASSERT_TRUE(card.popupOpen("bootWindowDialog", true));
            auto* field = card.find("bootWindowField");
            EXPECT_EQ(field->property("text").toString(), "60");
            card.click("bootWindowField");
            QTest::keyClick(&card.view.window, Qt::Key_A, Qt::ControlModifier);
            for (const QChar ch : text)
                QTest::keyClick(&card.view.window, ch.toLatin1());
            EXPECT_EQ(field->property("text").toString(), text);
            card.click(button);
            ASSERT_TRUE(card.popupOpen("bootWindowDialog", false));
        };
    };
    auto chooseLevel = [&](const QString& label) {
        return [&card, label] {
            card.click("levelBox");
            card.click("level_" + label);
        };
    };
    struct Case {
        const char* what;
        std::function<void()> clicks;
        std::vector<Mac> to; // empty: nothing sent
        int command;
        int parameter;
    };
    const std::vector<Case> cases{
        {"Log Test", [&] { card.click("logTestButton"); }, {kA}, 5, 0},
        {"Enable (30 s)", [&] { card.click("enable30Button"); }, {kA}, 1, 30},
        {"Enable ∞", [&] { card.click("enableForeverButton"); }, {kA}, 1, 0},
        {"Disable", [&] { card.click("disableButton"); }, {kA}, 2, 0},
        {"Query State", [&] { card.click("queryStateButton"); }, {kA}, 32, 0},
        {"Net ON", [&] { card.click("netOnButton"); }, {kA}, 4, 1},
        {"Net OFF", [&] { card.click("netOffButton"); }, {kA}, 4, 0},
        {"level DEBUG", chooseLevel("DEBUG"), {kA}, 3, 4},
        {"boot window 70000", typeBootWindow("70000", "bootWindowSend"), {kA}, 17, 65535},
        {"boot window -5", typeBootWindow("-5", "bootWindowSend"), {kA}, 17, 0},
        {"boot window 120", typeBootWindow("120", "bootWindowSend"), {kA}, 17, 120},
        {"boot window letters", typeBootWindow("abc", "bootWindowSend"), {}, 0, 0},
        {"boot window cancelled", typeBootWindow("90", "bootWindowCancel"), {}, 0, 0},
        {"fan-out on", [&] { card.click("fanOutSwitch"); }, {}, 0, 0},
        {"Log Test to all", [&] { card.click("logTestButton"); }, {kA, kB}, 5, 0},
        {"Enable (30 s) to all", [&] { card.click("enable30Button"); }, {kA, kB}, 1, 30},
        {"level ERROR to all", chooseLevel("ERROR"), {kA, kB}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nodes.forget();
        c.clicks();
        ASSERT_TRUE(nodes.waitTotal(c.to.size())) << nodes.total();
        for (const Mac& m : c.to) {
            ASSERT_EQ(nodes.received[m].size(), 1u);
            const QByteArray& p = nodes.received[m].front();
            EXPECT_EQ(Mac::fromBytes(p.mid(14, 6)), m);
            EXPECT_EQ(commandOf(p), c.command);
            EXPECT_EQ(parameterOf(p), c.parameter);
        }
        if (std::string(c.what) == "fan-out on") {
            EXPECT_TRUE(state.fanOut());
        }
    }
    EXPECT_EQ(state.level(), 1);
    EXPECT_EQ(card.find("levelBox")->property("displayText").toString(), "ERROR");

    // No Bluetooth link: the snapshot yields nothing and says so for 4 s.
    state.readSnapshot();
    ASSERT_TRUE(kltest::waitFor([&] { return !state.readingSnapshot(); }, 1000));
    EXPECT_EQ(state.message(), "BLE snapshot empty — ring buffer may be clear.");
    vc->advance(NodeLogCardState::kMessageTime - std::chrono::milliseconds(1));
    EXPECT_FALSE(state.message().isEmpty());
    vc->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(state.message().isEmpty());
}

// Paused, the list stays where it is while lines keep arriving; after "Resume" it jumps to
// the end with the next new line.
TEST(NodeLogCardTest, PauseStopsTheListFollowingNewLines) {
    ScopedVirtualClock vc;
    auto stream = std::make_shared<TessikLogStream>();
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    auto controller =
        std::make_shared<TessikLogController>(TessikLogController::Deps{registry, {}, nullptr});
    for (int i = 0; i < 40; ++i)
        stream->ingest(ArtnetOrvanLogPacket(line(kA, i, "wifi: rssi -61", 3)));
    NodeLogCardState state(stream, controller, kA);
    CardView card(state);
    ASSERT_NE(card.view.page, nullptr);
    auto* lines = card.find("logLines");
    ASSERT_TRUE(lines);
    auto atEnd = [&] { return lines->property("atYEnd").toBool(); };
    ASSERT_TRUE(kltest::waitFor(atEnd, 2000)); // opens at the newest line

    auto* pause = card.find("pauseButton");
    EXPECT_EQ(pause->property("text").toString(), "Pause");
    card.click("pauseButton");
    EXPECT_EQ(pause->property("text").toString(), "Resume");
    // Scrolled back to the middle of the list, away from either end.
    QMetaObject::invokeMethod(lines, "positionViewAtIndex", Q_ARG(int, 10), Q_ARG(int, 0));
    ASSERT_FALSE(atEnd());
    ASSERT_FALSE(lines->property("atYBeginning").toBool());
    const qreal top = lines->property("contentY").toReal();
    for (int i = 40; i < 45; ++i)
        stream->ingest(ArtnetOrvanLogPacket(line(kA, i, "wifi: rssi -62", 3)));
    kltest::waitFor([] { return false; }, 100);
    EXPECT_EQ(lines->property("count").toInt(), 45);
    EXPECT_EQ(lines->property("contentY").toReal(), top);

    card.click("pauseButton");
    EXPECT_EQ(pause->property("text").toString(), "Pause");
    kltest::waitFor([] { return false; }, 100);
    EXPECT_EQ(lines->property("contentY").toReal(), top); // not before the next line
    stream->ingest(ArtnetOrvanLogPacket(line(kA, 45, "wifi: rssi -60", 3)));
    EXPECT_TRUE(kltest::waitFor(atEnd, 2000));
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
