#pragma once
// The GATT service of the maker's wireless nodes: the node service and its seven
// characteristics. One constant record; the families that offer the Bluetooth link return it.

#include <QString>

namespace kl {

struct BleGattProfile {
    QString serviceUuid;
    QString dmxDataUuid;
    QString commandUuid;
    QString commandResponseUuid;
    QString artnetRequestUuid;
    QString artnetResponseUuid;
    QString credentialsUuid;
    QString logSnapshotUuid;

    bool operator==(const BleGattProfile&) const = default;

    static const BleGattProfile& node();
};

inline const BleGattProfile& BleGattProfile::node() {
    static const BleGattProfile profile{
        QStringLiteral("64933a31-7056-4b39-8401-764f8ccd0226"),
        QStringLiteral("93f065a9-617b-4aa8-b800-0127e52e393a"),
        QStringLiteral("52fa9edd-15af-42ed-b8a9-960f5e12731b"),
        QStringLiteral("13646c4e-6dfc-4139-94fd-1d9e6ea53b26"),
        QStringLiteral("32d26282-d29d-4c1d-bc8e-449585bf585f"),
        QStringLiteral("68799900-e09a-4b6a-b13b-f70212b356d1"),
        QStringLiteral("31d3bd9e-6604-4bb4-84f8-d56dccb28824"),
        QStringLiteral("a7d9f1c2-4e3b-4a8c-9f6d-2b8e5a1c7d34"),
    };
    return profile;
}

} // namespace kl
