#pragma once

#include "Models/Data/artnet/profiles/device_profile.h"

namespace kl {

class HalvexProfile : public DeviceProfile {
public:
    static const HalvexProfile& instance();

    QString name() const override { return QStringLiteral("Halvex"); }
    QString displayName(const ArtnetPollReplyPacket& reply) const override {
        return reply.longName();
    }
    QString deviceIconAsset() const override { return QStringLiteral("assets/images/halvex.png"); }
    std::optional<ProprietaryNodeInfo>
    parseProprietaryFields(const ArtnetPollReplyPacket& reply) const override {
        return HalvexNodeInfo::parse(reply);
    }
    bool supportsWorkingMode() const override { return true; }
    bool supportsSsid() const override { return true; }
    bool supportsFactoryResetCommand() const override { return true; }

private:
    HalvexProfile() = default;
};

} // namespace kl
