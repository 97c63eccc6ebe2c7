#pragma once
// The engine's real worker thread on loopback, started the way the application starts it, for
// the benchmarks that time the path to the wire.
#include "Controllers/Network/engine_isolate_controller.h"
#include "Controllers/Network/network_info.h"
#include "Providers/network/artnet_engine_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <optional>

namespace klbench {

// Binds the worker to 127.0.0.1:port with 127.0.0.3 as its broadcast address and waits up to
// 5 s for it to start. False when it did not (the benchmark then skips with an error).
inline bool startLoopbackWorker(kl::EngineIsolateController& controller, quint16 port) {
    controller.setBindAddress(QStringLiteral("127.0.0.1"), port);
    bool started = false;
    std::optional<QString> error;
    controller.start(QStringLiteral("127.0.0.3"), 0, 25, [&](std::optional<QString> e) {
        started = true;
        error = e;
    });
    QElapsedTimer wait;
    wait.start();
    while (!started && wait.elapsed() < 5000)
        QCoreApplication::processEvents();
    return started && !error;
}

// The Art-Net engine as the application builds it, on loopback only: bound to 127.0.0.1, its
// broadcasts to 127.255.255.255, flushing every `flushMs`, with `registry` as its node list.
inline std::shared_ptr<kl::ArtnetEngine>
buildLoopbackEngine(std::shared_ptr<kl::DiscoveredNodesNotifier> registry, int flushMs) {
    struct Loopback : kl::NetworkInfo {
        std::optional<QString> wifiIp() override { return QStringLiteral("127.0.0.1"); }
        std::optional<QString> wifiName() override { return std::nullopt; }
        std::vector<kl::NetworkInterfaceInfo> interfaces() override {
            return {{"lo", {{"127.0.0.1", "255.0.0.0"}}}};
        }
    };
    kl::ArtnetEngine::Deps deps;
    deps.registry = std::move(registry);
    deps.controller = std::make_shared<kl::EngineIsolateController>(kl::spawnEngineThread);
    deps.networkInfo = std::make_shared<Loopback>();
    deps.preferences = [flushMs] {
        kl::EnginePreferences p;
        p.bindAddress = QStringLiteral("127.0.0.1");
        p.broadcastOverride = QStringLiteral("127.255.255.255");
        p.flushIntervalMs = flushMs;
        return p;
    };
    auto engine = std::make_shared<kl::ArtnetEngine>(deps);
    engine->build();
    return engine;
}

} // namespace klbench
