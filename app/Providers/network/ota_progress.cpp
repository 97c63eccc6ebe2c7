#include "Providers/network/ota_progress.h"

#include "Providers/network/artnet_engine_provider.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/wake_lock_coordinator.h"

#include <QPromise>

namespace kl {

void OtaProgress::set(OtaStatus s, double p) {
    if (s == _status && p == _progress) return;
    _status = s;
    _progress = p;
    emit changed();
}

void OtaProgress::applyLegacy(double value) {
    if (value == -2.0)
        complete();
    else if (value == -3.0)
        fail();
    else if (value >= 0)
        updateProgress(value);
    else
        reset();
}

Provider<OtaProgress> otaProgressProvider{"otaProgressProvider",
                                          [](Ref&) { return std::make_shared<OtaProgress>(); }};

QFuture<bool> runControllerOta(ZazezevuOtaController& controller, const OtaTarget& target,
                               OtaRequestSend send, std::shared_ptr<OtaProgress> progress,
                               std::shared_ptr<WakelockCoordinator> wakelock,
                               const QString& wakeTag) {
    if (wakelock) wakelock->acquire(wakeTag);
    if (progress) progress->startUpdate();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto future = controller.otaUpdate(
        target,
        [progress](double v) {
            if (progress) progress->updateProgress(v);
        },
        std::move(send));
    auto* c = &controller;
    auto settle = [promise, progress, wakelock, wakeTag, c](bool ok) {
        if (progress) {
            if (ok)
                progress->complete();
            else if (progress->status() != OtaStatus::failed)
                progress->fail(c->lastError());
        }
        if (wakelock) wakelock->release(wakeTag);
        promise->addResult(ok);
        promise->finish();
    };
    if (future.isFinished()) {
        settle(future.result());
    } else {
        // The controller's own guard keeps this from running after it is gone; the settle
        // step holds only shared state.
        future.then([settle](bool ok) { settle(ok); }).onCanceled([settle] { settle(false); });
    }
    return promise->future();
}

void runLegacyOta(std::optional<QHostAddress> device, LegacySendPacket send,
                  LegacyOtaOptions options, std::shared_ptr<OtaProgress> progress,
                  std::shared_ptr<WakelockCoordinator> wakelock) {
    if (wakelock) wakelock->acquire(kOtaWakeTag);
    if (progress) progress->startUpdate();
    startOTA(
        std::move(device), std::move(send),
        [progress, wakelock](double value) {
            if (progress) progress->applyLegacy(value);
            if (value < 0 && wakelock) wakelock->release(kOtaWakeTag);
        },
        std::move(options));
}

QFuture<bool> startNodeFirmwareUpdate(ProviderContainer& container,
                                      ZazezevuOtaController& controller, const NodeId& node) {
    auto registry = container.read(discoveredNodesProvider);
    auto engine = container.read(artnetEngineProvider);
    const ArtnetNodeState* state = registry->node(node);
    OtaTarget target;
    target.mac = node.mac;
    target.nodeId = node;
    QString tag = kOtaWakeTag;
    if (node.transport == TransportType::zazezevuBle) {
        auto manager = container.read(bleDiscoveryProvider)->connectionManager();
        target.capacity = manager ? manager->getMtu(node.mac) : 1064;
        target.resendCount = 10;
        target.resendFrequency = std::chrono::milliseconds(650);
        if (manager) manager->suppressReconnect(node.mac);
        tag = QStringLiteral("ble-admin-ota");
    } else {
        if (!state || !state->ipAddress) {
            auto progress = container.read(otaProgressProvider);
            progress->fail(QStringLiteral("The node's address is not known"));
            return QtFuture::makeReadyFuture(false);
        }
        target.address = state->ipAddress;
    }
    std::weak_ptr<ArtnetEngine> weak = engine;
    OtaRequestSend send = [weak](ArtnetRequestConfig config) {
        auto e = weak.lock();
        if (!e) return QtFuture::makeReadyFuture(RequestResult());
        return e->requestManager().send(std::move(config));
    };
    auto run =
        runControllerOta(controller, target, std::move(send), container.read(otaProgressProvider),
                         container.read(wakelockCoordinatorProvider), tag);
    if (node.transport != TransportType::zazezevuBle) return run;
    // Reconnecting was held off for the transfer only: whatever its outcome, the link comes
    // back by itself again (the node reboots into the new firmware).
    std::weak_ptr<BleConnectionManager> weakManager =
        container.read(bleDiscoveryProvider)->connectionManager();
    const Mac mac = node.mac;
    return run.then([weakManager, mac](bool ok) {
        if (auto m = weakManager.lock()) m->resumeReconnect(mac);
        return ok;
    });
}

void installFirmwareHooks(ProviderContainer& container) {
    auto engine = container.read(artnetEngineProvider);
    engine->hooks().otaPacket = [](const QByteArray& bytes, std::optional<QHostAddress> sender) {
        otaPacketCallback(bytes, sender);
    };
}

} // namespace kl
