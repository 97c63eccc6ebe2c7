// The EZ animation player writes its animations into the manual layer and, when it pauses,
// clears or goes, puts back only the channels it wrote: other layers and the manual values
// other pages wrote on other channels stay.
#include "Controllers/Helpers/clock.h"
#include "Models/Data/ez_curves.h"
#include "Pages/Devices/Node_Cards/ez_animation_player.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "fake_node_rig.h"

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

TEST(EzAnimationPlayer, UndoesOnlyItsOwnChannelsInItsOwnLayer) {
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
        EXPECT_EQ(player.written().size(), 2u);

        player.pause();
        EXPECT_EQ(merged(*output, 3, 1), 40); // the timeline's value shows again
        EXPECT_EQ(merged(*output, 3, 2), 0);
        EXPECT_EQ(merged(*output, 3, 5), 200);
        EXPECT_EQ(merged(*output, 3, 300), 77);
        EXPECT_EQ(player.dmxValue(0), 40); // the cells show the merged values

        player.play();
        vc->advance(300ms);
        EXPECT_GE(merged(*output, 3, 2), 100);
    } // leaving the player
    EXPECT_EQ(merged(*output, 3, 2), 0);
    EXPECT_EQ(merged(*output, 3, 300), 77);
    EXPECT_EQ(merged(*output, 3, 5), 200);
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
    player.clearAll();
    EXPECT_FALSE(player.hasAnimation(7));
    EXPECT_TRUE(player.written().empty());
}
