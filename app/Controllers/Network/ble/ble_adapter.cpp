#include "Controllers/Network/ble/ble_adapter.h"

#include <stdexcept>

namespace kl {

QString toString(BleAdapterScanMode) {
    return QStringLiteral("BleAdapterScanMode.balanced");
}

QString toString(BleAdapterRadioStatus status) {
    switch (status) {
    case BleAdapterRadioStatus::unknown:
        return QStringLiteral("BleAdapterRadioStatus.unknown");
    case BleAdapterRadioStatus::unsupported:
        return QStringLiteral("BleAdapterRadioStatus.unsupported");
    case BleAdapterRadioStatus::unauthorized:
        return QStringLiteral("BleAdapterRadioStatus.unauthorized");
    case BleAdapterRadioStatus::poweredOff:
        return QStringLiteral("BleAdapterRadioStatus.poweredOff");
    case BleAdapterRadioStatus::ready:
        return QStringLiteral("BleAdapterRadioStatus.ready");
    }
    return {};
}

QString toString(BleAdapterConnectionState state) {
    switch (state) {
    case BleAdapterConnectionState::connecting:
        return QStringLiteral("BleAdapterConnectionState.connecting");
    case BleAdapterConnectionState::connected:
        return QStringLiteral("BleAdapterConnectionState.connected");
    case BleAdapterConnectionState::disconnecting:
        return QStringLiteral("BleAdapterConnectionState.disconnecting");
    case BleAdapterConnectionState::disconnected:
        return QStringLiteral("BleAdapterConnectionState.disconnected");
    }
    return {};
}

QString normalizeBleUuid(const QString& uuid) {
    QString s = uuid.toLower();
    s.remove(QLatin1Char('{'));
    s.remove(QLatin1Char('}'));
    return s.trimmed();
}

std::set<QString> normalizedUuidSet(const QStringList& uuids) {
    std::set<QString> out;
    for (const auto& u : uuids)
        out.insert(normalizeBleUuid(u));
    return out;
}

QString BleAdapterScanResult::toString() const {
    return QStringLiteral("BleAdapterScanResult(id: %1, name: %2, rssi: %3)")
        .arg(id, name)
        .arg(rssi);
}

std::optional<BleAdapterScanResult> matchScanRecord(const BleScanRecord& record,
                                                    const std::set<QString>& wanted) {
    bool match = wanted.empty();
    for (const auto& u : record.serviceUuids)
        if (!match && wanted.count(normalizeBleUuid(u))) match = true;
    for (const auto& [key, bytes] : record.serviceData)
        if (!match && wanted.count(normalizeBleUuid(key))) match = true;
    if (!match) return std::nullopt;
    BleAdapterScanResult r;
    r.id = record.id;
    r.name = record.name.value_or(QString());
    for (const auto& [key, bytes] : record.serviceData)
        r.serviceData[normalizeBleUuid(key)] = bytes;
    r.rssi = record.rssi.value_or(0);
    return r;
}

BleServiceData BleServiceData::fromBytes(const QByteArray& bytes) {
    if (bytes.size() < 8)
        throw std::invalid_argument("BLE service data must be at least 8 bytes, got " +
                                    std::to_string(bytes.size()));
    BleServiceData d;
    d.mac = Mac::fromBytes(bytes.left(6));
    d.oem = quint16((quint8(bytes[6]) << 8) | quint8(bytes[7]));
    return d;
}

QString BleServiceData::toString() const {
    return QStringLiteral("BleServiceData(mac: %1, oem: 0x%2)")
        .arg(mac.toString(), QString::number(oem, 16));
}

} // namespace kl
