#pragma once

#include "Models/Data/artnet/profiles/standard_artnet4_profile.h"

namespace kl {

class TessikProfile : public ZazezevuWirelessProfile {
public:
    static const TessikProfile& instance();

    QString name() const override { return QStringLiteral("Tessik"); }
    QString deviceIconAsset() const override {
        return QStringLiteral("assets/images/TESSIK_Badge_NoText.png");
    }
    std::optional<AdminCardType> adminCardType() const override { return AdminCardType::tessik; }
    std::optional<QString> bleModeToggleNetworkLabel() const override {
        return QStringLiteral("Ethernet");
    }

private:
    TessikProfile() = default;
};

} // namespace kl
