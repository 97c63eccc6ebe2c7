#pragma once

#include "Models/Data/artnet/profiles/device_profile.h"

namespace kl {

// The legacy node.
class DravoProfile : public DeviceProfile {
public:
    static const DravoProfile& instance();

    QString name() const override { return QStringLiteral("Dravo"); }
    QString deviceIconAsset() const override { return QStringLiteral("assets/images/dravo.png"); }
    std::optional<AdminCardType> adminCardType() const override { return AdminCardType::dravo; }
    bool supportsRDM(const ArtnetPollReplyPacket&) const override { return true; }
    std::optional<ProprietaryNodeInfo>
    parseProprietaryFields(const ArtnetPollReplyPacket& reply) const override {
        return DravoNodeInfo::parse(reply);
    }
    bool supportsOta() const override { return true; }
    bool supportsIpProgramming() const override { return true; }
    bool supportsPortConfig() const override { return true; }
    bool supportsIndication() const override { return true; }
    bool supportsAccessPoint() const override { return true; }
    bool supportsShowPlayer() const override { return true; }
    bool supportsRecordings() const override { return true; }

private:
    DravoProfile() = default;
};

} // namespace kl
