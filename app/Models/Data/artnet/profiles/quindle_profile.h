#pragma once

#include "Models/Data/artnet/profiles/standard_artnet4_profile.h"

namespace kl {

class QuindleProfile : public ZazezevuWirelessProfile {
public:
    static const QuindleProfile& instance();

    QString name() const override { return QStringLiteral("Quindle"); }
    QString deviceIconAsset() const override { return QStringLiteral("assets/images/quindle.png"); }
    std::optional<AdminCardType> adminCardType() const override { return AdminCardType::quindle; }
    bool supportsBleNetworkCredentials() const override { return true; }
    bool supportsNetworkMode() const override { return true; }
    bool supportsOperatingMode() const override { return true; }
    bool supportsCrmx() const override { return true; }

    // Text commands of the family's cards (sent in an ArtCommand).
    static QString networkModeCommand(const QString& mode) {
        return QStringLiteral("network=") + mode;
    }
    static QString routeCommand(const QString& dest, const QString& source) {
        return QStringLiteral("source=") + source + QStringLiteral("&dest=") + dest;
    }

private:
    QuindleProfile() = default;
};

} // namespace kl
