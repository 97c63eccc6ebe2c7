#pragma once
// Family-specific fields that two node families put into the node report area of their
// ArtPollReply. Parsed from the fixed 239-byte reply buffer, so every offset is in range.

#include "Models/Data/artnet/artnet_poll_reply_packet.h"

#include <QString>
#include <array>
#include <variant>

namespace kl {

struct HalvexNodeInfo {
    int batteryLevel = 0;                       // byte 131
    bool isCharging = false;                    // byte 166 not 0
    int temperature = 0;                        // byte 132
    int channelMode = 0;                        // byte 124
    int workingMode = 0;                        // byte 125
    std::array<int, 4> workingModeParameters{}; // bytes 126..129
    int dmxAddress = 0;                         // byte 122
    QString ssid;                               // 16 bytes from 134

    bool operator==(const HalvexNodeInfo&) const = default;
    static HalvexNodeInfo parse(const ArtnetPollReplyPacket& reply);
};

struct DravoNodeInfo {
    int batteryLevel = 0;        // byte 119
    bool isCharging = false;     // byte 118 is 0
    int playerMode = 0;          // byte 120; 2 while a recording is loaded
    int playerState = 0;         // byte 121; 1 while the player stands still
    QString fileName;            // 16 bytes from 122
    bool repeat = false;         // byte 138
    bool playOnStart = false;    // byte 139
    quint32 currentScene = 0;    // LE at 140
    quint32 lastScene = 0;       // LE at 144
    quint32 currentTime = 0;     // LE at 148
    quint32 recordingLength = 0; // LE at 152
    int uiState = 0;             // byte 197; 18 while recording

    bool operator==(const DravoNodeInfo&) const = default;
    static DravoNodeInfo parse(const ArtnetPollReplyPacket& reply);
};

using ProprietaryNodeInfo = std::variant<HalvexNodeInfo, DravoNodeInfo>;

} // namespace kl
