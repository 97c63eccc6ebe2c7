// Choosing a node's device family, and the proprietary fields two families report.
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/artnet/profiles/dravo_profile.h"
#include "Models/Data/artnet/profiles/halvex_profile.h"
#include "Models/Data/artnet/profiles/pellix_profile.h"
#include "Models/Data/artnet/profiles/profile_registry.h"
#include "Models/Data/artnet/profiles/quindle_profile.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
QByteArray makerReply(QByteArray typeBytes, int oem = 0) {
    kltest::ReplySpec s;
    s.oem = oem;
    QByteArray b = kltest::pollReplyBytes(s);
    b.replace(108, 8, artnetIdentity().makerName);
    b.replace(116, 2, typeBytes);
    return b;
}
const DeviceProfile& of(const QByteArray& b) {
    return identifyProfile(ArtnetPollReplyPacket{QByteArrayView(b)});
}
} // namespace

TEST(DeviceProfiles, IdentifyRulesInOrder) {
    const ArtnetIdentity& id = artnetIdentity();
    // The OEM code wins over the node report.
    EXPECT_EQ(&of(makerReply(QByteArray::fromHex("6A00"), id.pellixOem)),
              &PellixProfile::instance());
    // The fourth family's ESTA code, whatever the node report says.
    QByteArray halvex = makerReply(QByteArray::fromHex("6A00"), 0x1234);
    halvex[24] = char(id.fourthFamilyEstaCode & 0xFF);
    halvex[25] = char(id.fourthFamilyEstaCode >> 8);
    EXPECT_EQ(&of(halvex), &HalvexProfile::instance());
    // Type codes, little-endian.
    EXPECT_EQ(&of(makerReply(QByteArray::fromHex("4500"))), &QuindleProfile::instance());
    EXPECT_EQ(&of(makerReply(QByteArray::fromHex("0045"))), &DravoProfile::instance());
    EXPECT_EQ(&of(makerReply(QByteArray::fromHex("6900"))), &PellixProfile::instance());
    EXPECT_EQ(&of(makerReply(QByteArray::fromHex("6A00"))), &TessikProfile::instance());
    // The maker name is compared case-sensitively.
    QByteArray lower = makerReply(QByteArray::fromHex("6A00"));
    lower.replace(108, 8, artnetIdentity().makerName.toLower());
    EXPECT_EQ(&of(lower), &StandardArtNet4Profile::instance());
    // The legacy marker.
    QByteArray legacy = kltest::pollReplyBytes({});
    legacy.replace(168, 4, QByteArray("Dra\0", 4));
    EXPECT_EQ(&of(legacy), &DravoProfile::instance());

    EXPECT_EQ(&identifyProfileByOem(id.fourthFamilyEstaCode), &StandardArtNet4Profile::instance());
    EXPECT_EQ(&identifyProfileByOem(0), &StandardArtNet4Profile::instance());
    EXPECT_EQ(&identifyProfileByOem(id.tessikOem), &TessikProfile::instance());
}

TEST(DeviceProfiles, NamesFlagsAndDisplayName) {
    kltest::ReplySpec s;
    s.shortName = "Short";
    s.longName = "Long";
    const ArtnetPollReplyPacket r{QByteArrayView(kltest::pollReplyBytes(s))};
    EXPECT_EQ(HalvexProfile::instance().displayName(r), "Long");
    EXPECT_EQ(TessikProfile::instance().displayName(r), "Short");
    EXPECT_EQ(StandardArtNet4Profile::instance().name(), "Art-Net 4");
    EXPECT_FALSE(StandardArtNet4Profile::instance().supportsRDM(r)); // Status1 bit 1 clear
    EXPECT_TRUE(TessikProfile::instance().supportsRDM(r));
    EXPECT_TRUE(QuindleProfile::instance().supportsCrmx());
    EXPECT_FALSE(TessikProfile::instance().supportsBleNetworkCredentials());
    EXPECT_TRUE(PellixProfile::instance().supportsBleNetworkCredentials());
    EXPECT_TRUE(PellixProfile::instance().bleGattProfile().has_value());
    EXPECT_FALSE(DravoProfile::instance().bleGattProfile().has_value());
    EXPECT_EQ(PellixProfile::instance().minBleOtaVersion(), (FirmwareVersion{1, 2}));
    EXPECT_TRUE((FirmwareVersion{1, 1}) < *PellixProfile::instance().minBleOtaVersion());
    EXPECT_FALSE(HalvexProfile::instance().supportsArtNet4Config());
    EXPECT_TRUE(DravoProfile::instance().supportsRecordings());
    EXPECT_EQ(QuindleProfile::routeCommand("B", "A"), "source=A&dest=B");
    EXPECT_EQ(QuindleProfile::networkModeCommand("ble"), "network=ble");
}

TEST(DeviceProfiles, ProprietaryFields) {
    QByteArray b = kltest::pollReplyBytes({});
    b[118] = 0;
    b[119] = 77;
    b[120] = 2;
    b.replace(122, 16, QByteArray("show1.opf\0\0\0\0\0\0\0", 16));
    b.replace(140, 4, QByteArray::fromHex("01020000"));
    b.replace(152, 4, QByteArray::fromHex("FFFFFFFF"));
    b[197] = 18;
    const ArtnetPollReplyPacket r{QByteArrayView(b)};
    const auto d = std::get<DravoNodeInfo>(*DravoProfile::instance().parseProprietaryFields(r));
    EXPECT_EQ(d.batteryLevel, 77);
    EXPECT_TRUE(d.isCharging);
    EXPECT_EQ(d.playerMode, 2);
    EXPECT_EQ(d.fileName, "show1.opf");
    EXPECT_EQ(d.currentScene, 0x0201u);
    EXPECT_EQ(d.recordingLength, 0xFFFFFFFFu);
    EXPECT_EQ(d.uiState, 18);

    QByteArray h = kltest::pollReplyBytes({});
    h[131] = 50;
    h[166] = 1;
    h[132] = 31;
    h.replace(134, 16, QByteArray("0123456789ABCDEF")); // no NUL: all 16
    const ArtnetPollReplyPacket hr{QByteArrayView(h)};
    const auto x = std::get<HalvexNodeInfo>(*HalvexProfile::instance().parseProprietaryFields(hr));
    EXPECT_EQ(x.batteryLevel, 50);
    EXPECT_TRUE(x.isCharging);
    EXPECT_EQ(x.temperature, 31);
    EXPECT_EQ(x.ssid, "0123456789ABCDEF");
    EXPECT_FALSE(StandardArtNet4Profile::instance().parseProprietaryFields(hr).has_value());
}
