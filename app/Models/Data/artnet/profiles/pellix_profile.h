#pragma once

#include "Models/Data/artnet/profiles/standard_artnet4_profile.h"

namespace kl {

class PellixProfile : public ZazezevuWirelessProfile {
public:
    static const PellixProfile& instance();

    QString name() const override { return QStringLiteral("Pellix"); }
    QString deviceIconAsset() const override { return QStringLiteral("assets/images/pellix.png"); }
    std::optional<AdminCardType> adminCardType() const override { return AdminCardType::pellix; }
    std::optional<QString> bleModeToggleNetworkLabel() const override {
        return QStringLiteral("WiFi");
    }
    std::optional<FirmwareVersion> minBleOtaVersion() const override {
        return FirmwareVersion{1, 2};
    }
    bool supportsBleNetworkCredentials() const override { return true; }

private:
    PellixProfile() = default;
};

} // namespace kl
