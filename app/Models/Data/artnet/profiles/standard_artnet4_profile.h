#pragma once
// Any Art-Net 4 node that is not one of the maker's families.

#include "Models/Data/artnet/profiles/device_profile.h"

namespace kl {

class StandardArtNet4Profile : public DeviceProfile {
public:
    static const StandardArtNet4Profile& instance();

    QString name() const override { return QStringLiteral("Art-Net 4"); }
    bool supportsArtNet4Config() const override { return true; }
    bool supportsIpProgramming() const override { return true; }
    bool supportsPortConfig() const override { return true; }
    bool supportsIndication() const override { return true; }
    bool supportsNodeReport() const override { return true; }
    bool rdmMakerWireForm() const override { return false; }

protected:
    StandardArtNet4Profile() = default;
};

// The three wireless families share the standard node's cards and add the Bluetooth link.
class ZazezevuWirelessProfile : public StandardArtNet4Profile {
public:
    std::optional<BleGattProfile> bleGattProfile() const override { return BleGattProfile::node(); }
    bool supportsRDM(const ArtnetPollReplyPacket&) const override { return true; }
    bool supportsBle() const override { return true; }
    bool supportsOta() const override { return true; }
    bool supportsOrvanLog() const override { return true; }
    bool rdmMakerWireForm() const override { return true; }

protected:
    ZazezevuWirelessProfile() = default;
};

} // namespace kl
