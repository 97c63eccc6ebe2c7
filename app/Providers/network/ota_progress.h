#pragma once
// The progress of the running firmware transfer, for the device list and the node cards
// (OtaProgress, otaProgressProvider), and the run helpers that every caller of a transfer
// goes through: they hold a wake-lock tag for exactly as long as the transfer runs, publish
// its progress, and settle it as success or failure.
//
//   runControllerOta(controller, target, send, progress, wakelock)   // "ota"
//   runLegacyOta(device, send, options, progress, wakelock)          // "ota"
// UI thread only.

#include "Controllers/Network/ota/legacy_ota.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Providers/core/state_container.h"

#include <QFuture>
#include <QObject>

namespace kl {

class WakelockCoordinator;
class ArtnetEngine;
class ProviderContainer;

enum class OtaStatus { idle, updating, success, failed };

class OtaProgress : public QObject {
    Q_OBJECT
    Q_PROPERTY(int status READ statusValue NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    OtaStatus status() const { return _status; }
    int statusValue() const { return int(_status); }
    double progress() const { return _progress; }
    QString message() const { return _message; }

    void startUpdate() { set(OtaStatus::updating, 0.0); }
    void updateProgress(double value) { set(OtaStatus::updating, value); }
    void complete() { set(OtaStatus::success, 1.0); }
    void fail(const QString& message = {}) {
        _message = message;
        set(OtaStatus::failed, 0.0);
    }
    void reset() {
        _message.clear();
        set(OtaStatus::idle, 0.0);
    }
    // The legacy transfer's callback values: -2 finished, -3 failed, 0.. progress.
    void applyLegacy(double value);

signals:
    void changed();

private:
    void set(OtaStatus s, double p);
    OtaStatus _status = OtaStatus::idle;
    double _progress = 0.0;
    QString _message;
};

extern Provider<OtaProgress> otaProgressProvider;

inline const QString kOtaWakeTag = QStringLiteral("ota");

QFuture<bool> runControllerOta(ZazezevuOtaController& controller, const OtaTarget& target,
                               OtaRequestSend send, std::shared_ptr<OtaProgress> progress,
                               std::shared_ptr<WakelockCoordinator> wakelock,
                               const QString& wakeTag = kOtaWakeTag);
void runLegacyOta(std::optional<QHostAddress> device, LegacySendPacket send,
                  LegacyOtaOptions options, std::shared_ptr<OtaProgress> progress,
                  std::shared_ptr<WakelockCoordinator> wakelock);

// Starts the controller transfer of a node as the device list and the node cards do: over
// UDP to its address (packets of 1064 bytes, 13 sends 500 ms apart), or over its Bluetooth
// link (packets of the link's MTU, 10 sends 650 ms apart, the link's reconnect suppressed),
// with the progress in otaProgressProvider and the wake lock held while it runs ("ota", or
// "ble-admin-ota" over Bluetooth).
QFuture<bool> startNodeFirmwareUpdate(ProviderContainer& container,
                                      ZazezevuOtaController& controller, const NodeId& node);

// The engine hands every ArtFirmwareReply to the legacy transfer (the controller transfer
// waits for its replies in the request manager).
void installFirmwareHooks(ProviderContainer& container);

} // namespace kl
