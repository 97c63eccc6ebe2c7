// The channel cards' test sliders drive the real DMX output: the application's engine on
// 127.0.0.1, broadcasting to 127.0.0.3 where a fake node listens on a real UDP socket. The
// ArtDmx it receives shows the channel at the test universe and start address; a channel past
// 512 sends nothing; closing the list releases the test layer of every card.
#include "Providers/forms/channel_list_tab_state.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/loopback_engine_test.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

class WizardDmx : public kltest::LoopbackEngineTest {
protected:
    void SetUp() override {
        LoopbackEngineTest::SetUp();
        startEngine();
    }
};

} // namespace

TEST_F(WizardDmx, TheTestSliderSetsTheFixturesChannelOnTheWire) {
    FakeNode node("127.0.0.3");
    ASSERT_TRUE(node.bound);
    auto form = container->read(fixtureProfileFormProvider(std::nullopt));
    form->setProfile(createBlankFixtureProfile(3));
    auto tab = std::make_unique<CustomProfileChannelListTabState>(*container, false);

    // Universe 0, start address 1: the third channel is DMX channel 3.
    tab->card(2)->moveTestSlider(200.7);
    pump(100ms);
    node.settle(50);
    QByteArray frame = lastFrame(node, 0);
    ASSERT_FALSE(frame.isEmpty()) << "no ArtDmx for universe 0";
    EXPECT_EQ(kltest::slotOf(frame, 3), 200);
    EXPECT_EQ(tab->card(2)->testValue(), 200.7);

    // The test target set on the list applies at the next move: universe 2 from address 100.
    tab->setTestUniverse(2);
    tab->setTestStartAddress(100);
    tab->card(0)->moveTestSlider(55);
    pump(100ms);
    node.settle(50);
    frame = lastFrame(node, 2);
    ASSERT_FALSE(frame.isEmpty()) << "no ArtDmx for universe 2";
    EXPECT_EQ(kltest::slotOf(frame, 100), 55);

    // From address 511 the third channel would be 513: refused, nothing changes.
    tab->setTestStartAddress(511);
    auto output = container->read(dmxOutputProvider);
    const QByteArray before = output->readMergedBuffer(2).value_or(QByteArray());
    tab->card(2)->moveTestSlider(90);
    EXPECT_EQ(output->readMergedBuffer(2).value_or(QByteArray()), before);

    // Closing the list releases the test layer of every card.
    EXPECT_TRUE(output->sourceHasOutput(DmxSource::test));
    tab.reset();
    EXPECT_FALSE(output->sourceHasOutput(DmxSource::test));
    pump(100ms);
    node.settle(50);
    frame = lastFrame(node, 0);
    ASSERT_FALSE(frame.isEmpty());
    EXPECT_EQ(kltest::slotOf(frame, 3), 0);
}
