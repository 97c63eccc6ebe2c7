#pragma once
// The application's Art-Net engine as its providers build it, on loopback: the worker runs on
// this thread (so its timers follow virtual time), binds 127.0.0.1 and broadcasts to
// 127.0.0.3, where the tests put a fake node on a real UDP socket. The database is a real
// SQLite file. Run inside a private network namespace.
#include "Controllers/Database/sql/repos/repo_test_support.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/engine_isolate_entrypoint.h"
#include "Providers/network/artnet_engine_provider.h"
#include "Providers/repos/database_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

#include "Controllers/Network/network_test_support.h"

namespace kltest {

inline const QString kEngineAddress = QStringLiteral("127.0.0.1");
inline const QString kEngineBroadcast = QStringLiteral("127.0.0.3");

class LoopbackNetworkInfo : public kl::NetworkInfo {
public:
    std::optional<QString> wifiIp() override { return kEngineAddress; }
    std::optional<QString> wifiName() override { return std::nullopt; }
    std::vector<kl::NetworkInterfaceInfo> interfaces() override {
        return {{"lo", {{kEngineAddress, "255.255.255.0"}}}};
    }
};

class LoopbackEngineTest : public ::testing::Test {
protected:
    kl::ScopedVirtualClock vc;
    QTemporaryDir prefsDir;
    QString savedPrefs = kl::preferencesPath();
    kl::ArtnetEngineProviderConfig savedConfig = kl::artnetEngineProviderConfig();
    RepoDb db;
    std::unique_ptr<kl::ProviderContainer> container;

    void SetUp() override {
        kl::setPreferencesPath(prefsDir.filePath("prefs.ini"));
        auto& p = kl::preferences();
        p.setValue("engine-bind-address", kEngineAddress);
        p.setValue("engine-port", int(kTestPort));
        p.setValue("engine-broadcast-address", kEngineBroadcast);
        p.setValue("engine-full-refresh-ticks", 0);
        auto& config = kl::artnetEngineProviderConfig();
        config.spawner = kl::spawnEngineInline;
        config.networkInfo = [] { return std::make_shared<LoopbackNetworkInfo>(); };
        config.connectivity = false;
        container = std::make_unique<kl::ProviderContainer>();
        container->overrideValue(kl::sqlCacheProvider,
                                 std::shared_ptr<kl::SqlCache>(&db.c(), [](kl::SqlCache*) {}));
    }
    void TearDown() override {
        container.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kl::artnetEngineProviderConfig() = savedConfig;
        kl::setPreferencesPath(savedPrefs);
    }
    // What the sign-in gate does at the first frame.
    std::shared_ptr<kl::ArtnetEngine> startEngine() {
        using namespace std::chrono_literals;
        auto engine = container->read(kl::artnetEngineProvider);
        pump(200ms);
        EXPECT_TRUE(engine->isIsolateAlive());
        return engine;
    }
    // Runs socket events and virtual time together.
    void pump(std::chrono::milliseconds total,
              std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
        for (auto t = std::chrono::milliseconds(0); t < total; t += step) {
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
                universeOf(d) == universe)
                return d;
        }
        return {};
    }
};

} // namespace kltest
