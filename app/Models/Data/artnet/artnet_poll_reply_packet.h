#pragma once
// ArtPollReply: the system's only view of a node's reply to ArtPoll (239 bytes; it never
// builds one). The buffer is always 239 bytes, so a short datagram reads 0 in its missing
// fields and a long one is cut.

#include "Models/Data/artnet/artnet_packet.h"

#include <optional>

namespace kl {

class ArtnetPollReplyPacket : public ArtnetPacket {
public:
    explicit ArtnetPollReplyPacket(QByteArrayView raw);

    int packetSize() const override { return kArtPollReplySize; }
    QByteArray udpPacket() const override; // the whole 239-byte buffer

    QString ipAddress() const { return artnetReadIp(packet()); }
    int port() const { return u16le(14); }
    int versionInfoH() const { return u8(16); }
    int versionInfoL() const { return u8(17); }
    int netSwitch() const { return u8(18); }
    int subSwitch() const { return u8(19); }
    int oemHi() const { return u8(20); }
    int oemLo() const { return u8(21); }
    int oem() const { return ((u8(20) << 8) & 0xFF00) | (u8(21) & 0xFF); }
    int ubeaVersion() const { return u8(22); }
    int status1() const { return u8(23); }
    int estaManLo() const { return u8(24); }
    int estaManHi() const { return u8(25); }
    int estaMan() const { return (u8(25) << 8) | u8(24); }
    QString shortName() const { return fixedText(26, 18); }
    QString longName() const { return fixedText(44, 64); }
    QString nodeReport() const { return fixedText(108, 64); }
    int numPorts() const { return u16be(172); }
    // Ports a user takes from this reply: min(NumPorts, 4).
    int usablePorts() const;
    std::span<const quint8> portTypes() const { return view(174, 4); }
    std::span<const quint8> goodInput() const { return view(178, 4); }
    std::span<const quint8> goodOutput() const { return view(182, 4); }
    std::span<const quint8> swIn() const { return view(186, 4); }
    std::span<const quint8> swOut() const { return view(190, 4); }
    int acnPriority() const { return u8(194); }
    int swMacro() const { return u8(195); }
    int swRemote() const { return u8(196); }
    std::span<const quint8> mac() const { return view(201, 6); }
    int macHi() const { return u8(201); }
    int mac4() const { return u8(202); }
    int mac3() const { return u8(203); }
    int mac2() const { return u8(204); }
    int mac1() const { return u8(205); }
    int macLo() const { return u8(206); }
    std::span<const quint8> bindIp() const { return view(207, 4); }
    int bindIndex() const { return u8(211); }
    int status2() const { return u8(212); }
    std::span<const quint8> goodOutputB() const { return view(213, 4); }
    int status3() const { return u8(217); }

    bool status1UbeaPresent() const { return u8(23) & 0x01; }
    bool status1RdmCapable() const { return (u8(23) >> 1) & 1; }
    int status1FirmwareBoot() const { return (u8(23) >> 2) & 1; }
    int status1ProgrammingAuthority() const { return (u8(23) >> 4) & 3; }
    int status1IndicatorState() const { return (u8(23) >> 6) & 3; }
    bool status2HasWebConfigurationSupport() const { return u8(212) & 0x01; }
    bool status2IpIsSetManually() const { return ((u8(212) >> 1) & 1) == 0; }
    bool status2DHCPCapable() const { return (u8(212) >> 2) & 1; }
    bool status215BitSupport() const { return (u8(212) >> 3) & 1; }
    bool status2ProtocolSwitchable() const { return (u8(212) >> 4) & 1; }
    bool status2IsSquawking() const { return (u8(212) >> 5) & 1; }
    bool status3SupportsProgrammableFailsafe() const { return (u8(217) >> 5) & 1; }
    int status3FailsafeState() const { return (u8(217) >> 6) & 3; }
    bool getGoodOutputProtocol() const { return u8(182) & 0x01; }

    // Per port p (0..3); false outside.
    bool getPortTypesOutputArtnetAble(int p) const;
    bool getPortTypesInputArtnetAble(int p) const;
    bool getGoodOutputIsMerging(int p) const;
    bool getGoodOutputMergeIsLTP(int p) const;
    bool getGoodOutputBOutputStyleContinuous(int p) const;

    // Port-address of output port 0 and of port i (0..3; -1 outside).
    int universe() const { return universeForPort(0); }
    int universeForPort(int i) const;

    bool isLegacyDravo() const;
    bool isZazezevuDevice() const;
    int zazezevuType() const;

    QString toString() const override;
};

struct NodeReportData {
    std::optional<QString> status;
    std::optional<qint64> counter; // decimal on the wire
    std::optional<QString> message;
    QString raw;
    bool parsed = false;

    static NodeReportData parse(const QString& text);
    // Status name of an Art-Net report code, or "#" and four upper-case hex digits.
    static QString statusName(int code);
};

} // namespace kl
