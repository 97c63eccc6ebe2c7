#pragma once
// The only door to the platform's Bluetooth LE central library. The rest of the application
// programs against BleAdapter; UniversalBleAdapter (universal_ble_adapter.h) translates it onto
// QtBluetooth, and tests use a fake. The adapter holds no node knowledge: it deals in device
// identifiers, UUID texts and bytes.
//
// Asynchronous results arrive as callbacks on the UI thread. Operations that "stream" (radio
// status, scan, connection, notifications) return a BleSubscription: it stays active while it
// is held, and dropping or cancelling it stops what listening started (stop the scan,
// disconnect, disable notifications).
//
//   auto sub = adapter.scanForDevices(BleAdapterScanMode::balanced, {serviceUuid},
//                                     [](const BleAdapterScanResult& r) { ... }, onError);
//   sub.cancel();   // the scan stops

#include "Models/Data/mac.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace kl {

enum class BleAdapterScanMode { balanced };
enum class BleAdapterRadioStatus { unknown, unsupported, unauthorized, poweredOff, ready };
// Nothing produces `disconnecting`; readers treat it as any state other than `connected`.
enum class BleAdapterConnectionState { connecting, connected, disconnecting, disconnected };

QString toString(BleAdapterScanMode mode);         // "BleAdapterScanMode.balanced"
QString toString(BleAdapterRadioStatus status);    // "BleAdapterRadioStatus.ready"
QString toString(BleAdapterConnectionState state); // "BleAdapterConnectionState.connected"

// Lower case, no braces, trimmed: the form in which UUIDs are compared and stored.
QString normalizeBleUuid(const QString& uuid);

struct BleAdapterScanResult {
    QString id;   // the platform's device identifier; later calls pass it as deviceId
    QString name; // "" when the advertisement carries none
    std::map<QString, QByteArray> serviceData; // normalised UUID -> bytes
    int rssi = 0;                              // dBm; 0 when the library reports none
    QString toString() const;
};

// One advertisement as the library reports it, before matching.
struct BleScanRecord {
    QString id;
    std::optional<QString> name;
    QStringList serviceUuids;
    std::map<QString, QByteArray> serviceData; // keys as advertised
    std::optional<int> rssi;
};

// Matching of a scan record against the requested (normalised) service UUIDs: an empty set
// matches everything; else an advertised service UUID, or else a service-data key, must
// normalise to a member. A match becomes a scan result with normalised service-data keys.
std::optional<BleAdapterScanResult> matchScanRecord(const BleScanRecord& record,
                                                    const std::set<QString>& wanted);
std::set<QString> normalizedUuidSet(const QStringList& uuids);

// What a node advertises under the node service UUID: its MAC and its family's OEM code.
struct BleServiceData {
    Mac mac;
    quint16 oem = 0;
    // Throws std::invalid_argument "BLE service data must be at least 8 bytes, got <n>".
    static BleServiceData fromBytes(const QByteArray& bytes);
    bool operator==(const BleServiceData&) const = default;
    QString toString() const; // "BleServiceData(mac: 0A:..., oem: 0x1234)"
};

class BleSubscription {
public:
    BleSubscription() = default;
    explicit BleSubscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    BleSubscription(BleSubscription&& o) noexcept : _cancel(std::move(o._cancel)) {
        o._cancel = nullptr;
    }
    BleSubscription& operator=(BleSubscription&& o) noexcept {
        if (this != &o) {
            cancel();
            _cancel = std::move(o._cancel);
            o._cancel = nullptr;
        }
        return *this;
    }
    BleSubscription(const BleSubscription&) = delete;
    BleSubscription& operator=(const BleSubscription&) = delete;
    ~BleSubscription() { cancel(); }
    void cancel() {
        if (auto c = std::move(_cancel)) {
            _cancel = nullptr;
            c();
        }
    }
    bool active() const { return bool(_cancel); }

private:
    std::function<void()> _cancel;
};

using BleErrorCallback = std::function<void(const QString& error)>;
// A finished write: none on success, else the library's error text.
using BleWriteDone = std::function<void(std::optional<QString> error)>;
// A finished read: the bytes, or none with the error text.
using BleReadDone = std::function<void(std::optional<QByteArray> bytes, QString error)>;

class BleAdapter {
public:
    virtual ~BleAdapter() = default;

    // The current status first, then every change.
    virtual BleSubscription statusStream(std::function<void(BleAdapterRadioStatus)> onStatus) = 0;
    // Holding the subscription keeps a scan running; a start failure arrives on onError and
    // the subscription stays.
    virtual BleSubscription
    scanForDevices(BleAdapterScanMode mode, const QStringList& serviceUuids,
                   std::function<void(const BleAdapterScanResult&)> onResult,
                   BleErrorCallback onError) = 0;
    // Holding it connects (emitting `connecting` first, `connected` once services are known,
    // `disconnected` when an established link drops); cancelling disconnects. A connect that
    // fails or takes longer than 10 s arrives on onError.
    virtual BleSubscription connectToDevice(const QString& deviceId,
                                            const QStringList& serviceUuids,
                                            std::function<void(BleAdapterConnectionState)> onUpdate,
                                            BleErrorCallback onError) = 0;
    // The negotiated ATT MTU, or none with the error.
    virtual void requestMtu(const QString& deviceId, int mtu,
                            std::function<void(std::optional<int> mtu, QString error)> done) = 0;
    virtual void clearGattCache(const QString&) {}
    virtual void readCharacteristic(const QString& deviceId, const QString& serviceUuid,
                                    const QString& characteristicUuid, BleReadDone done) = 0;
    virtual void writeWithResponse(const QString& deviceId, const QString& serviceUuid,
                                   const QString& characteristicUuid, const QByteArray& bytes,
                                   BleWriteDone done) = 0;
    virtual void writeWithoutResponse(const QString& deviceId, const QString& serviceUuid,
                                      const QString& characteristicUuid, const QByteArray& bytes,
                                      BleWriteDone done) = 0;
    virtual BleSubscription subscribeToCharacteristic(
        const QString& deviceId, const QString& serviceUuid, const QString& characteristicUuid,
        std::function<void(const QByteArray&)> onValue, BleErrorCallback onError) = 0;
    // Whether the link to the device is paired and encrypted (secrets go only over such a
    // link).
    virtual bool isLinkEncrypted(const QString& deviceId) const = 0;
};

} // namespace kl
