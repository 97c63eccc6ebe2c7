#pragma once
// The DMX output as the application builds it, with the network worker inline on virtual
// time and a fake node on a real UDP socket on loopback (127.0.0.3, the broadcast address the
// preference store names), for the tests of the show players.
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/dmx_output_provider.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Controllers/Network/network_test_support.h"
#include "support/qt_wait.h"

namespace kltest {

using namespace kl;
using namespace std::chrono_literals;

class LoopbackNetworkInfo final : public NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return QStringLiteral("127.0.0.1"); }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{"127.0.0.1", "255.255.255.0"}}}};
    }
};

inline QFuture<void> done() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

class PlaybackOutput : public ::testing::Test {
protected:
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    ArtnetEngineProviderConfig savedConfig = artnetEngineProviderConfig();
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<ArtnetEngine> engine;
    std::unique_ptr<kltest::FakeNode> node;
    std::shared_ptr<WakelockCoordinator> wakelock =
        std::make_shared<WakelockCoordinator>(done, done);
    // Inline on virtual time by default; a test of what the wire carries while the worker
    // flushes on its own thread sets spawnEngineThread before SetUp.
    EngineWorkerSpawner spawner = spawnEngineInline;

    void SetUp() override {
        setPreferencesPath(dir.filePath("preferences.ini"));
        preferences().setValue("engine-bind-address", "127.0.0.1");
        preferences().setValue("engine-port", kltest::kTestPort);
        preferences().setValue("engine-broadcast-address", "127.0.0.3");
        preferences().setValue("engine-full-refresh-ticks", 0);
        auto& config = artnetEngineProviderConfig();
        config.spawner = spawner;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        node = std::make_unique<kltest::FakeNode>("127.0.0.3");
        ASSERT_TRUE(node->bound);
        container = std::make_unique<ProviderContainer>();
        container->overrideValue(wakelockCoordinatorProvider, wakelock);
        engine = container->read(artnetEngineProvider);
        for (int i = 0; i < 10 && !engine->isIsolateAlive(); ++i) {
            QCoreApplication::processEvents();
            vc->advance(50ms);
        }
        // A worker on a thread of its own starts in real time.
        if (!engine->isIsolateAlive()) kltest::waitFor([&] { return engine->isIsolateAlive(); });
        ASSERT_TRUE(engine->isIsolateAlive());
    }
    void TearDown() override {
        engine.reset();
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        artnetEngineProviderConfig() = savedConfig;
        setPreferencesPath(QString());
    }
    // The last datagram of `universe` that reached the node, after its socket was read.
    std::optional<QByteArray> lastTo(int universe) {
        node->settle(20);
        for (auto it = node->received.rbegin(); it != node->received.rend(); ++it) {
            const QByteArray d = it->data();
            if (d.startsWith("Art-Net") && d.size() > 18 && kltest::universeOf(d) == universe)
                return d;
        }
        return std::nullopt;
    }
    int slot(int universe, int channel) {
        auto d = lastTo(universe);
        return d ? kltest::slotOf(*d, channel) : -1;
    }
    // The node's value for the slot once the engine's worker has sent what changed: the send
    // runs on its own thread, so a busy machine may take longer than one read of the socket.
    int slotOnceSent(int universe, int channel, int expected, int ms = 3000) {
        int last = -1;
        kltest::waitFor([&] { return (last = slot(universe, channel)) == expected; }, ms);
        return last;
    }
};

} // namespace kltest
