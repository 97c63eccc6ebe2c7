#pragma once
// The device that the recording player and the legacy node cards address.

#include "Models/Data/common/json_util.h"
#include "Models/Data/mac.h"

#include <QHostAddress>
#include <QString>
#include <optional>

namespace kl {

struct DeviceModel {
    Mac mac;
    std::optional<QHostAddress> address; // where the player sends its Art-Net packets
    QString name;

    // The player's broadcast device: FF:FF:FF:FF:FF:FF, 255.255.255.255, "Broadcast".
    static DeviceModel broadcastDevice() {
        return DeviceModel{Mac::broadcast, QHostAddress(QHostAddress::Broadcast),
                           QStringLiteral("Broadcast")};
    }

    std::size_t hashCode() const {
        std::size_t seed = 0;
        hashCombine(seed, mac.hashCode());
        hashCombine(seed, address ? static_cast<std::size_t>(qHash(address->toString())) : 0u);
        hashCombine(seed, hashOf(name));
        return seed;
    }
    // Callers compare devices by hash code (as the pickers do); sameFields is the exact test.
    bool operator==(const DeviceModel& o) const { return hashCode() == o.hashCode(); }
    bool sameFields(const DeviceModel& o) const {
        return mac == o.mac && address == o.address && name == o.name;
    }
};

} // namespace kl
