#pragma once
// UniversalBleAdapter: BleAdapter over QtBluetooth (BlueZ on Linux, WinRT on Windows). A thin
// translation: scan records become BleScanRecords matched by matchScanRecord, a link is one
// QLowEnergyController with the node service's details discovered before `connected` is
// reported, and characteristic operations complete from the service's signals in the order
// they were issued.
//
// On a machine without a Bluetooth adapter statusStream reports `unsupported` and nothing is
// ever started. UI thread only.

#include "Controllers/Helpers/clock.h"
#include "Controllers/Network/ble/ble_adapter.h"

#include <QBluetoothDeviceInfo>
#include <QObject>
#include <QPointer>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;
class QLowEnergyController;
class QLowEnergyService;

namespace kl {

class UniversalBleAdapter final : public QObject, public BleAdapter {
    Q_OBJECT
public:
    static constexpr auto kConnectTimeout = std::chrono::seconds(10);

    explicit UniversalBleAdapter(QObject* parent = nullptr);
    ~UniversalBleAdapter() override;

    BleSubscription statusStream(std::function<void(BleAdapterRadioStatus)> onStatus) override;
    BleSubscription scanForDevices(BleAdapterScanMode mode, const QStringList& serviceUuids,
                                   std::function<void(const BleAdapterScanResult&)> onResult,
                                   BleErrorCallback onError) override;
    BleSubscription connectToDevice(const QString& deviceId, const QStringList& serviceUuids,
                                    std::function<void(BleAdapterConnectionState)> onUpdate,
                                    BleErrorCallback onError) override;
    void requestMtu(const QString& deviceId, int mtu,
                    std::function<void(std::optional<int>, QString)> done) override;
    void readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                            const QString& characteristicUuid, BleReadDone done) override;
    void writeWithResponse(const QString& deviceId, const QString& serviceUuid,
                           const QString& characteristicUuid, const QByteArray& bytes,
                           BleWriteDone done) override;
    void writeWithoutResponse(const QString& deviceId, const QString& serviceUuid,
                              const QString& characteristicUuid, const QByteArray& bytes,
                              BleWriteDone done) override;
    BleSubscription subscribeToCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                              const QString& characteristicUuid,
                                              std::function<void(const QByteArray&)> onValue,
                                              BleErrorCallback onError) override;
    bool isLinkEncrypted(const QString& deviceId) const override;

    // Whether the machine has a Bluetooth adapter at all.
    static bool hasAdapter();

private:
    std::optional<bool> _adapterPresent;
    struct PendingOp {
        QString characteristic;
        bool read = false;
        BleWriteDone writeDone;
        BleReadDone readDone;
    };
    struct Link {
        QPointer<QLowEnergyController> controller;
        std::map<QString, QPointer<QLowEnergyService>> services; // normalised uuid
        std::deque<PendingOp> pending;
        std::map<QString, std::vector<std::pair<int, std::function<void(const QByteArray&)>>>>
            listeners; // characteristic -> (id, callback)
    };

    QLowEnergyService* service(const QString& deviceId, const QString& serviceUuid) const;
    void failPending(Link& link, const QString& error);
    void write(const QString& deviceId, const QString& serviceUuid, const QString& chr,
               const QByteArray& bytes, bool withResponse, BleWriteDone done);
    void attachService(const QString& deviceId, QLowEnergyService* service);

    std::unique_ptr<QBluetoothLocalDevice> _local;
    QPointer<QBluetoothDeviceDiscoveryAgent> _agent;
    std::map<QString, QBluetoothDeviceInfo> _devices;
    std::map<QString, std::shared_ptr<Link>> _links;
    int _nextListener = 1;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace kl
