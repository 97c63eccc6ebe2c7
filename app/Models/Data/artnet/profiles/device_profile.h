#pragma once
// The device family of a node: its name, icon, admin card, Bluetooth GATT profile and the
// capability flags that decide which node cards and features are offered. Profiles hold no
// state; each concrete profile exists once (compare them by address).

#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/profiles/ble_gatt_profile.h"
#include "Models/Data/artnet/profiles/proprietary_node_info.h"
#include "Models/Data/firmware_version.h"

#include <QString>
#include <optional>

namespace kl {

enum class AdminCardType { tessik, pellix, quindle, dravo };

class DeviceProfile {
public:
    virtual ~DeviceProfile() = default;
    DeviceProfile(const DeviceProfile&) = delete;
    DeviceProfile& operator=(const DeviceProfile&) = delete;

    virtual QString name() const = 0;
    virtual QString displayName(const ArtnetPollReplyPacket& reply) const {
        return reply.shortName();
    }
    virtual QString deviceIconAsset() const { return QStringLiteral("assets/images/artnet.png"); }
    virtual std::optional<AdminCardType> adminCardType() const { return std::nullopt; }
    virtual std::optional<BleGattProfile> bleGattProfile() const { return std::nullopt; }
    virtual std::optional<QString> bleModeToggleNetworkLabel() const { return std::nullopt; }
    virtual std::optional<FirmwareVersion> minBleOtaVersion() const { return std::nullopt; }
    virtual bool supportsRDM(const ArtnetPollReplyPacket& reply) const {
        return reply.status1RdmCapable();
    }
    // The maker's own ArtRdm form: the frame with its start code at byte 24, no checksum; such
    // nodes may answer with a zero checksum. Other nodes get standard Art-Net 4 ArtRdm.
    virtual bool rdmMakerWireForm() const { return true; }
    virtual std::optional<ProprietaryNodeInfo>
    parseProprietaryFields(const ArtnetPollReplyPacket&) const {
        return std::nullopt;
    }
    virtual QString readIpAddress(const ArtnetPollReplyPacket& reply) const {
        return artnetReadIp(reply.packet());
    }

    virtual bool supportsBle() const { return false; }
    virtual bool supportsOta() const { return false; }
    virtual bool supportsOrvanLog() const { return false; }
    virtual bool supportsBleNetworkCredentials() const { return false; }
    virtual bool supportsArtNet4Config() const { return false; }
    virtual bool supportsIpProgramming() const { return false; }
    virtual bool supportsPortConfig() const { return false; }
    virtual bool supportsIndication() const { return false; }
    virtual bool supportsNodeReport() const { return false; }
    virtual bool supportsNetworkMode() const { return false; }
    virtual bool supportsOperatingMode() const { return false; }
    virtual bool supportsCrmx() const { return false; }
    virtual bool supportsWorkingMode() const { return false; }
    virtual bool supportsSsid() const { return false; }
    virtual bool supportsFactoryResetCommand() const { return false; }
    virtual bool supportsAccessPoint() const { return false; }
    virtual bool supportsShowPlayer() const { return false; }
    virtual bool supportsRecordings() const { return false; }

    bool operator==(const DeviceProfile& o) const { return this == &o; }

protected:
    DeviceProfile() = default;
};

} // namespace kl
