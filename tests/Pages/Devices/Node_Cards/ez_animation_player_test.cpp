// The EZ animation player writes its animations into the manual layer; pausing blacks out its
// universe in every layer, and leaving the player releases the whole manual layer (other
// pages' manual values with it) without a blackout.
#include "Controllers/Helpers/clock.h"
#include "Models/Data/ez_curves.h"
#include "Pages/Devices/Node_Cards/ez_animation_player.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "fake_node_rig.h"
#include "support/page_view.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
using namespace std::chrono_literals;

namespace {
int merged(DmxOutput& out, int universe, int channel) {
    const auto m = out.buffer().readMergedBuffer(universe);
    return m ? quint8((*m)[channel - 1]) : 0;
}
} // namespace

TEST(EzAnimationPlayer, PauseBlacksOutItsUniverseAndLeavingReleasesTheManualLayer) {
    ScopedVirtualClock vc;
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    ReplySpec shape;
    shape.swOut = {3};
    registry->handlePollReply(
        kNodeMac, std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(nodeReply(shape))));
    auto output = std::make_shared<DmxOutput>(nullptr, nullptr);
    output->setValue(DmxSource::timeline, 3, 1, 40);  // another layer, same channel
    output->setValue(DmxSource::timeline, 3, 5, 200); // another layer, another channel
    output->setValue(DmxSource::manual, 3, 300, 77);  // another page's manual value
    {
        EzAnimationPlayerState player(registry, output, kNodeMac);
        EXPECT_EQ(player.universe(), 3);
        EZAnimation a(1s, KLCurves::linear());
        a.min = 100;
        a.max = 200;
        player.configure({0, 1}, a);
        player.play();
        vc->advance(500ms);
        EXPECT_TRUE(player.isPlaying());
        EXPECT_GE(merged(*output, 3, 1), 100);
        EXPECT_GE(merged(*output, 3, 2), 100);

        player.pause(); // the whole universe, in every layer
        EXPECT_EQ(merged(*output, 3, 1), 0);
        EXPECT_EQ(merged(*output, 3, 2), 0);
        EXPECT_EQ(merged(*output, 3, 5), 0);
        EXPECT_EQ(merged(*output, 3, 300), 0);
        EXPECT_EQ(player.dmxValue(0), 0); // the cells show the merged values

        output->setValue(DmxSource::timeline, 3, 5, 200);
        output->setValue(DmxSource::manual, 4, 1, 55); // a manual value in another universe
        player.play();
        vc->advance(300ms);
        EXPECT_GE(merged(*output, 3, 2), 100);
    } // leaving the player: no blackout, the manual layer released everywhere
    EXPECT_EQ(merged(*output, 3, 2), 0);
    EXPECT_EQ(merged(*output, 3, 5), 200);
    EXPECT_EQ(merged(*output, 4, 1), 0);
    EXPECT_FALSE(output->sourceHasOutput(DmxSource::manual));
}

// Configuring while playing stops, then plays again 89 ms later.
TEST(EzAnimationPlayer, ConfiguringWhilePlayingRestarts) {
    ScopedVirtualClock vc;
    auto output = std::make_shared<DmxOutput>(nullptr, nullptr);
    EzAnimationPlayerState player(nullptr, output, kNodeMac);
    EXPECT_EQ(player.universe(), 0);
    EZAnimation a(1s, KLCurves::linear());
    player.configure({7}, a);
    player.play();
    vc->advance(100ms);
    player.configure({8}, a);
    EXPECT_FALSE(player.isPlaying());
    vc->advance(89ms);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(player.hasAnimation(7) && player.hasAnimation(8));
    vc->advance(300ms);
    EXPECT_GT(merged(*output, 0, 8), 0);
    player.clearAll();
    EXPECT_FALSE(player.hasAnimation(7));
    EXPECT_EQ(merged(*output, 0, 8), 0);
}

// The cells' gestures, the targets of a configuration and the device tile's choices.
TEST(EzAnimationPlayer, SelectionTargetsAndDevice) {
    ScopedVirtualClock vc;
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    ReplySpec shape;
    shape.swOut = {2};
    registry->handlePollReply(
        kNodeMac, std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(nodeReply(shape))));
    auto output = std::make_shared<DmxOutput>(nullptr, nullptr);
    EzAnimationPlayerState player(registry, output, kNodeMac);
    EXPECT_TRUE(player.hasDevice());
    EXPECT_EQ(player.deviceName(), "Node");
    EXPECT_EQ(player.deviceIp(), kNodeIp.toString());
    EXPECT_EQ(player.universe(), 2);

    // Nothing selected: the gear starts from a new animation and changes no cell.
    EXPECT_TRUE(player.targetsOf(std::nullopt).empty());
    const EZAnimation fresh = player.startingAnimation(std::nullopt);
    EXPECT_EQ(fresh.duration, Micros(3s));
    EXPECT_EQ(fresh.min, 0);
    EXPECT_EQ(fresh.max, 255);
    EXPECT_TRUE(fresh.loop);
    EXPECT_FALSE(fresh.inverse);

    player.longPressCell(4);
    EXPECT_TRUE(player.multiSelectMode());
    player.tapCell(nullptr, 9);
    player.tapCell(nullptr, 4); // toggled off again
    EXPECT_EQ(player.targetsOf(std::nullopt), std::vector<int>{9});
    EZAnimation a(1s, KLCurves::linear());
    a.max = 99;
    player.configure({9}, a);
    EXPECT_TRUE(player.hasAnimation(9));
    EXPECT_EQ(player.startingAnimation(std::nullopt).max, 99);
    player.selectAll();
    EXPECT_TRUE(player.allSelected());
    EXPECT_EQ(player.targetsOf(std::nullopt).size(), 512u);
    player.longPressCell(0); // off, and the selection goes
    EXPECT_FALSE(player.multiSelectMode());
    EXPECT_TRUE(player.targetsOf(std::nullopt).empty());

    ASSERT_EQ(player.castChoices().size(), 1);
    player.castTo(Mac::broadcast);
    EXPECT_FALSE(player.hasDevice());
    EXPECT_EQ(player.universe(), 0);
    player.castToChoice(0);
    EXPECT_EQ(player.universe(), 2);
    registry->removeNode(NodeId{kNodeMac, TransportType::udp});
    EXPECT_FALSE(player.hasDevice()); // forgotten, the universe stays
    EXPECT_EQ(player.universe(), 2);
}

// The page at 1280x720: play and pause with the mouse, and a tap in multi-select mode.
TEST(EzAnimationPlayer, PageTapsAndGrab) {
    ScopedVirtualClock vc;
    auto registry = std::make_shared<DiscoveredNodesNotifier>();
    registry->handlePollReply(
        kNodeMac, std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(nodeReply())));
    auto output = std::make_shared<DmxOutput>(nullptr, nullptr);
    EzAnimationPlayerState player(registry, output, kNodeMac);
    EZAnimation a(2s, KLCurves::linear());
    player.configure({0, 1, 2, 5}, a);

    kltest::PageView view(
        QStringLiteral("qrc:/Pages/Devices/Node_Cards/EzAnimationPlayerPage.qml"),
        QVariantMap{{"pageState", QVariant::fromValue(static_cast<QObject*>(&player))}});
    ASSERT_TRUE(view.page);
    auto centre = [](QQuickItem* i) {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    };
    QQuickItem* play = findItem(view.window.contentItem(), QStringLiteral("playButton"));
    ASSERT_TRUE(play);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(play));
    EXPECT_TRUE(player.isPlaying());
    vc->advance(700ms);
    QCoreApplication::processEvents();
    EXPECT_GT(player.dmxValueAt(0), 0);
    view.grab(QStringLiteral("kelvora_ez_animation_player.png"));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(play));
    EXPECT_FALSE(player.isPlaying());

    player.longPressCell(0);
    QCoreApplication::processEvents();
    QQuickItem* cell = findItem(view.window.contentItem(), QStringLiteral("cell_6"));
    ASSERT_TRUE(cell);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(cell));
    EXPECT_TRUE(player.selected(6));
    view.grab(QStringLiteral("kelvora_ez_animation_multiselect.png"));
}
