#pragma once
// A running host for the application's cloud code: the host's real cloud plugins on a
// messenger of their own, installed as the application's platform channels, initialised
// against the local cloud; the preference store and the session folder in temporary
// directories; the application's clock virtual. drive() spins the event loop and moves the
// virtual clock on to waits of up to 5 s (never to the 30/60 s request time-outs).
#include "Controllers/Firebase/firebase_controller.h"
#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/connection_status.h"
#include "Controllers/Helpers/platform_channels.h"
#include "Controllers/Helpers/preferences.h"
#include "Providers/core/state_container.h"
#include "cloud_plugins.h"
#include "kl_channels.h"
#include "support/local_cloud.h"
#include "support/qt_wait.h"

#include <QTemporaryDir>
#include <memory>

namespace kltest {

class AlwaysOnline final : public kl::ReachabilityChecker {
public:
    void checkStatus(Done done) override { done(kl::InternetStatus::connected); }
};

// The host side: plugins registered as kelvora registers them.
struct CloudHost {
    std::unique_ptr<kl::engine::BinaryMessenger> messenger =
        std::make_unique<kl::engine::BinaryMessenger>();
    CloudHost() {
        kl::host::cloud::registerCloudFirestore(messenger.get());
        kl::host::cloud::registerCloudAuth(messenger.get());
        kl::host::cloud::registerCloudCore(messenger.get());
        kl::host::cloud::registerCloudStorage(messenger.get());
    }
};

class CloudAppTest : public LocalCloudTest {
protected:
    void SetUp() override {
        LocalCloudTest::SetUp();
        ASSERT_TRUE(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        kl::setPreferencesPath(config.filePath("prefs.ini"));
        auto& p = kl::preferences();
        cloud().writeCloudSettings(p);
        startHost();
    }
    void TearDown() override {
        stopHost();
        kl::setPreferencesPath(QString());
        qunsetenv("XDG_CONFIG_HOME");
    }

    // A new run: a fresh host (the session comes back from its file) and application side.
    void startHost() {
        host = std::make_unique<CloudHost>();
        kl::setPlatformMessenger(host->messenger.get());
        bool ready = false;
        kl::invokePlatform(kl::pluginChannel("firebase_core"), "initializeApp",
                           kl::CloudOptions::fromSettings().toMap())
            .then([&ready](const QVariant&) { ready = true; });
        ASSERT_TRUE(waitFor([&] { return ready; }, 10000));
        container = std::make_unique<kl::ProviderContainer>();
        connection = std::make_unique<kl::ConnectionStatusSingleton>(
            std::make_unique<AlwaysOnline>(), std::make_unique<kl::ConnectivityMonitor>());
        controller = std::make_shared<kl::FirebaseController>(
            container->read(kl::firebaseAuthProvider), std::make_shared<kl::FirestoreClient>(),
            *connection);
        container->overrideValue(kl::firebaseControllerInstanceProvider, controller);
    }
    void stopHost() {
        controller.reset();
        container.reset();
        connection.reset();
        kl::setPlatformMessenger(nullptr);
        host.reset();
    }
    void restart() {
        stopHost();
        startHost();
    }

    // Spins until cond holds, moving virtual time on to each wait of at most 5 s.
    bool drive(const std::function<bool()>& cond, int realTimeoutMs = 20000) {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > realTimeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const auto next = vc->nextDue();
            if (next.count() >= 0 && next <= std::chrono::seconds(5)) vc->advance(next);
        }
        return true;
    }

    template <class T> std::optional<T> await(QFuture<T> f, int realTimeoutMs = 20000) {
        if (!drive([&] { return f.isFinished(); }, realTimeoutMs)) return std::nullopt;
        return f.result();
    }

    QTemporaryDir config;
    kl::ScopedVirtualClock vc;
    std::unique_ptr<CloudHost> host;
    std::unique_ptr<kl::ProviderContainer> container;
    std::unique_ptr<kl::ConnectionStatusSingleton> connection;
    std::shared_ptr<kl::FirebaseController> controller;
};

} // namespace kltest
