// The channel cards' test sliders drive the real DMX output: the application's engine on
// 127.0.0.1, broadcasting to 127.0.0.3 where a fake node listens on a real UDP socket. The
// ArtDmx it receives shows the channel at the test universe and start address; a channel past
// 512 sends nothing; closing the list releases the test layer of every card.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Providers/forms/channel_list_tab_state.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/repos/database_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::FakeNode;

namespace {

const QString kWorker = QStringLiteral("127.0.0.1");

class LoopbackNetworkInfo : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return kWorker; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{kWorker, "255.255.255.0"}}}};
    }
};

class WizardDmx : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    QTemporaryDir prefsDir;
    QString savedPrefs = preferencesPath();
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    kltest::RepoDb db;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override {
        setPreferencesPath(prefsDir.filePath("prefs.ini"));
        auto& p = preferences();
        p.setValue("engine-bind-address", kWorker);
        p.setValue("engine-port", int(kltest::kTestPort));
        p.setValue("engine-broadcast-address", "127.0.0.3");
        p.setValue("engine-full-refresh-ticks", 0);
        auto& config = artnetEngineProviderConfig();
        config.spawner = spawnEngineInline;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<ProviderContainer>();
        container->overrideValue(sqlCacheProvider,
                                 std::shared_ptr<SqlCache>(&db.c(), [](SqlCache*) {}));
        auto engine = container->read(artnetEngineProvider);
        pump(200ms);
        ASSERT_TRUE(engine->isIsolateAlive());
    }
    void TearDown() override {
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(savedPrefs);
    }
    void pump(std::chrono::milliseconds total, std::chrono::milliseconds step = 25ms) {
        for (auto t = 0ms; t < total; t += step) {
            QCoreApplication::processEvents();
            vc->advance(step);
            QCoreApplication::processEvents();
        }
    }
    // The last ArtDmx of a universe the node received, or empty.
    static QByteArray lastFrame(const FakeNode& node, int universe) {
        for (auto it = node.received.rbegin(); it != node.received.rend(); ++it) {
            const QByteArray d = it->data();
            if (d.size() >= 18 && d.startsWith("Art-Net") && uchar(d[9]) == 0x50 &&
                kltest::universeOf(d) == universe)
                return d;
        }
        return {};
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
