// The device monitor page: one monitor data request a second to the node, the merged output
// of the node's first port as percentages, the recorder state shared with the card that
// opened it, and its own closing once the node leaves. Offscreen at 1280x720, grabbed.
#include "Models/Data/artnet/artnet_identity.h"
#include "Pages/Devices/Node_Cards/device_monitor_page.h"
#include "Providers/network/dmx_output_provider.h"
#include "fake_node_rig.h"
#include "support/page_view.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
using namespace std::chrono_literals;

namespace {
QByteArray dravoReplyOnUniverse3() {
    ReplySpec shape;
    shape.numPorts = 1;
    shape.swOut = {3};
    QByteArray r = legacyNodeReply(shape);
    r[197] = 21; // monitoring
    return r;
}
} // namespace

TEST(DeviceMonitorPage, RequestsSharesStateAndClosesWhenTheNodeGoes) {
    FakeNodeRig rig;
    rig.announce(dravoReplyOnUniverse3());
    auto output = std::make_shared<DmxOutput>(nullptr, nullptr);
    output->setValue(DmxSource::manual, 3, 1, 255);
    output->setValue(DmxSource::manual, 3, 2, 128);
    RecordingControlsCardState tools(rig.services(), kNodeMac, false, nullptr);
    DeviceMonitorPageState monitor(rig.services(), output, kNodeMac, tools.sharedState());
    ASSERT_EQ(monitor.cells().size(), 512);
    EXPECT_EQ(monitor.cells()[0].toMap().value("percent").toInt(), 100);
    EXPECT_EQ(monitor.cells()[1].toMap().value("percent").toInt(), 50);
    EXPECT_FALSE(monitor.cells()[2].toMap().value("active").toBool());
    EXPECT_EQ(tools.buttonState(), 21);
    EXPECT_EQ(monitor.recorderCard().buttonState(), 21);
    // Only the Tools tab's copy offers "Observe"; the monitor page's offers "Record".
    EXPECT_EQ(tools.options()[1].toMap().value("label").toString(), "Observe");
    EXPECT_EQ(monitor.recorderCard().options()[1].toMap().value("label").toString(), "Record");
    monitor.recorderCard().choose(0); // Stop
    EXPECT_EQ(monitor.recorderCard().buttonState(), 259);
    EXPECT_EQ(tools.buttonState(), 259);
    EXPECT_EQ(tools.statusLine(), "Shutting Down Monitor");

    kltest::PageView view(
        QStringLiteral("qrc:/Pages/Devices/Node_Cards/DeviceMonitorPage.qml"),
        QVariantMap{{"pageState", QVariant::fromValue(static_cast<QObject*>(&monitor))}});
    ASSERT_TRUE(view.page);
    view.grab(QStringLiteral("kelvora_device_monitor.png"));

    const size_t before = rig.receivedWithOpcode(0xF200).size();
    rig.run(3s, 250ms);
    const auto requests = rig.receivedWithOpcode(0xF200);
    EXPECT_EQ(requests.size() - before, 3u);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().size(), 1064);
    EXPECT_EQ(quint8(requests.back()[14]), 0xC1);

    bool closed = false;
    QObject::connect(&monitor, &DeviceMonitorPageState::closeRequested, [&] { closed = true; });
    rig.registry->removeNode(NodeId{kNodeMac, TransportType::udp});
    rig.vc->advance(99ms);
    EXPECT_FALSE(closed);
    rig.vc->advance(1ms);
    EXPECT_TRUE(closed);
}

// The Tools tab's card and the monitor page's card, each watching the node's entry itself,
// settle together on what the node reports, whichever of them sees the reply first: each
// press of either goes to the state its command brings, then to the node's.
TEST(DeviceMonitorPage, BothRecorderCardsSettleTogetherOnTheNodesReply) {
    FakeNodeRig rig;
    auto reply = [](int recorder) {
        QByteArray r = dravoReplyOnUniverse3();
        r[197] = char(recorder);
        return r;
    };
    rig.announce(reply(13));
    RecordingControlsCardState tools(rig.services(), kNodeMac, false, nullptr);
    DeviceMonitorPageState monitor(rig.services(), nullptr, kNodeMac, tools.sharedState());
    RecordingControlsCardState& embedded = monitor.recorderCard();
    auto both = [&](int s) {
        EXPECT_EQ(tools.buttonState(), s);
        EXPECT_EQ(embedded.buttonState(), s);
        EXPECT_EQ(tools.statusLine(), RecordingControlsCardState::statusText(s));
        EXPECT_EQ(embedded.statusLine(), RecordingControlsCardState::statusText(s));
    };
    auto label = [](const RecordingControlsCardState& card, int i) {
        return card.options().value(i).toMap().value("label").toString();
    };
    both(13);
    ASSERT_EQ(label(tools, 1), "Monitor DMX");
    tools.choose(1);
    both(258);
    rig.announce(reply(21));
    both(21);
    EXPECT_EQ(label(tools, 1), "Observe");
    EXPECT_EQ(label(embedded, 1), "Record");
    embedded.choose(0); // Stop
    both(259);
    rig.announce(reply(13));
    both(13);
    tools.choose(0); // Record, asked first
    tools.confirmAccept();
    both(17);
    rig.announce(reply(18));
    both(18);
    EXPECT_EQ(embedded.options().size(), 1); // "Stop" alone while recording
    rig.announce(reply(13));                 // stopped on the node itself
    both(13);
    rig.announce(reply(21)); // and monitoring, started there too
    both(21);
}

TEST(DeviceMonitorPage, ShowsItsOwnLoadingAndInformationDialogsAndContinueClosesThem) {
    FakeNodeRig rig;
    rig.announce(dravoReplyOnUniverse3());
    auto output = std::make_shared<DmxOutput>(nullptr, nullptr);
    DeviceMonitorPageState monitor(rig.services(), output, kNodeMac, nullptr);
    ASSERT_EQ(monitor.dialogs(), &rig.dialogs);
    kltest::PageView view(
        QStringLiteral("qrc:/Pages/Devices/Node_Cards/DeviceMonitorPage.qml"),
        QVariantMap{{"pageState", QVariant::fromValue(static_cast<QObject*>(&monitor))}});
    ASSERT_TRUE(view.page);
    auto shownItem = [&](const QString& name) -> QQuickItem* {
        kltest::waitFor([] { return false; }, 40);
        QQuickItem* i = kltest::findItem(view.window.contentItem(), name);
        return i && i->isVisible() ? i : nullptr;
    };

    rig.dialogs.showLoading(QStringLiteral("Recorder"), QStringLiteral("Waiting for the node"),
                            QColor());
    view.grab(QStringLiteral("kelvora_device_monitor_loading.png"));
    rig.dialogs.closeLoading();

    rig.dialogs.showInfo(QStringLiteral("The node did not answer."), QStringLiteral("Recorder"),
                         QColor());
    QQuickItem* button = shownItem(QStringLiteral("monitorInfoContinue"));
    ASSERT_TRUE(button) << "the information dialog is drawn on the monitor page";
    view.grab(QStringLiteral("kelvora_device_monitor_info.png"));
    const QPointF c = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c.toPoint());
    EXPECT_FALSE(rig.dialogs.info());
    // After the popup's exit transition the dialog is gone from the window.
    EXPECT_TRUE(kltest::waitFor([&] { return !button->isVisible(); }, 1000));
}
