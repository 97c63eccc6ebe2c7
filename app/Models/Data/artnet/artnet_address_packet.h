#pragma once
// ArtAddress: reprograms a standard node (names, port-address, per-port commands). Every
// field starts as "no change" (0x7F in the switches, 255 in AcnPriority, no command, empty
// names); callers write Command and BindIndex as single bytes.

#include "Models/Data/artnet/artnet_packet.h"

namespace kl {

class ArtnetAddressPacket : public ArtnetProtocolVersion {
public:
    ArtnetAddressPacket(); // 107 bytes, every field "no change"

    static constexpr int kNoChange = 0x7F;

    int packetSize() const override { return kArtAddressSize; }

    static constexpr int kBindIndexOffset = 13;
    static constexpr int kCommandOffset = 106;

    int netSwitch() const { return u8(12) & 0x7F; }
    void setNetSwitch(int value) { setU8(12, value & 0x7F); }
    bool programNetSwitchEnable() const { return (u8(12) >> 7) & 1; }
    void setProgramNetSwitchEnable(bool on);
    int subSwitch() const { return u8(104) & 0x0F; }
    void setSubSwitch(int value) { setU8(104, value & 0x0F); }
    bool programSubSwitchEnable() const { return (u8(104) >> 7) & 1; }
    void setProgramSubSwitchEnable(bool on);

    std::span<const quint8> swIn() const { return view(96, 4); }
    std::span<const quint8> swOut() const { return view(100, 4); }
    void setSwOut(int index, int value);
    void setProgramSwOutEnable(int index);
    bool getProgramSwOutEnable(int index) const;
    bool getProgramSwInEnable(int index) const;
    bool programUniverseEnable() const;

    int bindIndex() const { return u8(13); }
    void setBindIndex(int value) { setU8(13, value); }

    QString shortName() const { return fixedText(14, 18); }
    void setShortName(const QString& name); // at most 17 characters arrive
    QString longName() const { return fixedText(32, 64); }
    void setLongName(const QString& name); // at most 63 characters arrive

    int command() const { return u8(106); }
    void setCommand(int value) { setU8(106, value); }
    int acnPriority() const { return u8(105); }

    static QString addressCommandToString(int command);

    QString toString() const override;
};

} // namespace kl
