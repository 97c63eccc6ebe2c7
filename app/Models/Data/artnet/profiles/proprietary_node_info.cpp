#include "Models/Data/artnet/profiles/proprietary_node_info.h"

namespace kl {

namespace {
int at(const ArtnetPollReplyPacket& r, int offset) {
    return r.byteAt(offset);
}
quint32 le32(const ArtnetPollReplyPacket& r, int offset) {
    return quint32(at(r, offset)) | (quint32(at(r, offset + 1)) << 8) |
           (quint32(at(r, offset + 2)) << 16) | (quint32(at(r, offset + 3)) << 24);
}
QString text16(const ArtnetPollReplyPacket& r, int offset) {
    QString out;
    for (int i = 0; i < 16; ++i) {
        const int b = at(r, offset + i);
        if (b == 0) break;
        out.append(QChar(char16_t(b)));
    }
    return out;
}
} // namespace

HalvexNodeInfo HalvexNodeInfo::parse(const ArtnetPollReplyPacket& r) {
    HalvexNodeInfo i;
    i.batteryLevel = at(r, 131);
    i.isCharging = at(r, 166) != 0;
    i.temperature = at(r, 132);
    i.channelMode = at(r, 124);
    i.workingMode = at(r, 125);
    for (int k = 0; k < 4; ++k)
        i.workingModeParameters[size_t(k)] = at(r, 126 + k);
    i.dmxAddress = at(r, 122);
    i.ssid = text16(r, 134);
    return i;
}

DravoNodeInfo DravoNodeInfo::parse(const ArtnetPollReplyPacket& r) {
    DravoNodeInfo i;
    i.batteryLevel = at(r, 119);
    i.isCharging = at(r, 118) == 0;
    i.playerMode = at(r, 120);
    i.playerState = at(r, 121);
    i.fileName = text16(r, 122);
    i.repeat = at(r, 138) != 0;
    i.playOnStart = at(r, 139) != 0;
    i.currentScene = le32(r, 140);
    i.lastScene = le32(r, 144);
    i.currentTime = le32(r, 148);
    i.recordingLength = le32(r, 152);
    i.uiState = at(r, 197);
    return i;
}

} // namespace kl
