// Byte-level tests of the Art-Net packet classes: layouts at fixed offsets, and parsing of
// short, long and hostile datagrams.
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_constants.h"
#include "Models/Data/artnet/artnet_data_packet.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/artnet_ip_prog_packet.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"

#include <gtest/gtest.h>

using namespace kl;

namespace {
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}
QByteArray bytesOf(std::span<const quint8> v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
const QByteArray kId = hex("4172742D4E657400");

QByteArray replyBytes(int size = kArtPollReplySize) {
    QByteArray b(size, 0);
    b.replace(0, 8, kId);
    b[8] = 0x00;
    b[9] = 0x21;
    return b;
}
void put(QByteArray& b, int offset, const QByteArray& bytes) {
    b.replace(offset, bytes.size(), bytes);
}
} // namespace

TEST(ArtnetConstants, CheckAndOpcode) {
    EXPECT_TRUE(artnetCheckPacket(kId));
    EXPECT_FALSE(artnetCheckPacket(kId.left(7)));
    EXPECT_FALSE(artnetCheckPacket(hex("4172742D4E657401")));
    EXPECT_TRUE(artnetCheckPacket(hex("4172742D4E6574000021"))); // ID and more
    EXPECT_FALSE(artnetCheckPacket(hex("6172742D4E657400")));    // wrong case
    EXPECT_EQ(artnetGetOpCode(hex("4172742D4E65740000")), -1);
    EXPECT_EQ(artnetGetOpCode(hex("4172742D4E6574000021")), 0x2100);
    EXPECT_EQ(artnetGetOpCode(hex("00000000000000000050")), 0x5000); // ID not looked at
    EXPECT_EQ(artnetGetOpCode(QByteArray()), -1);
    QByteArray ip(14, 0);
    put(ip, 10, hex("C0A80114"));
    EXPECT_EQ(artnetReadIp(ip), "192.168.1.20");
    EXPECT_EQ(artnetReadIp(hex("00")), "0.0.0.0");
}

TEST(ArtnetPoll, ExactBytesAndFlags) {
    ArtnetPollPacket p;
    EXPECT_EQ(p.udpPacket(), hex("4172742D4E6574000020000E00000000000000000000"));
    EXPECT_EQ(p.packetSize(), 22);
    EXPECT_EQ(p.artnetProtVersion(), 14);
    EXPECT_EQ(p.flagsPollReplyOption(), 0);
    EXPECT_FALSE(p.flagsDiagnosticsEnable());
    EXPECT_TRUE(p.flagsVlcTransmissionEnable());
    p.setByteAt(12, 0x1A);
    EXPECT_EQ(p.flagsPollReplyOption(), 1);
    EXPECT_EQ(p.flagsDiagnosticsTransmission(), 1);
    EXPECT_FALSE(p.flagsVlcTransmissionEnable());
    EXPECT_TRUE(p.toString().startsWith("*** ArtPoll Packet ***\nId: Art-Net\nOpcode: 0x2000\n"));
    EXPECT_EQ(p.toHexString(), QString::fromLatin1(p.udpPacket().toHex().toUpper()));
}

TEST(ArtnetDmx, BuiltPacketLayout) {
    ArtnetDataPacket p;
    p.setUniverse(0x0123);
    const QByteArray b = p.udpPacket();
    ASSERT_EQ(b.size(), 530);
    EXPECT_EQ(b.left(12), hex("4172742D4E6574000050000E"));
    EXPECT_EQ(quint8(b[12]), 0);
    EXPECT_EQ(quint8(b[13]), 0);
    EXPECT_EQ(quint8(b[14]), 0x23);
    EXPECT_EQ(quint8(b[15]), 0x01);
    EXPECT_EQ(b.mid(16, 2), hex("0200"));
    EXPECT_EQ(b.mid(18), QByteArray(512, 0));

    p.setUniverse(0x7FFF);
    EXPECT_EQ(p.subUni(), 0xFF);
    EXPECT_EQ(p.net(), 0x7F);
    p.setUniverse(0x8000);
    EXPECT_EQ(p.universe(), 0);

    p.setDmxValue(0, 9);
    p.setDmxValue(513, 9);
    EXPECT_EQ(p.udpPacket().mid(18), QByteArray(512, 0));
    p.setDmxValue(512, 0x1FF);
    EXPECT_EQ(p.byteAt(529), 0xFF);
    p.setDmxValue(1, 7);
    EXPECT_EQ(p.byteAt(18), 7);
    EXPECT_EQ(p.dmx()[0], 7);

    p.whiteout();
    EXPECT_EQ(p.udpPacket().mid(18), QByteArray(512, char(0xFF)));
    p.blackout();
    p.copyDmxToPacket(hex("010203"));
    EXPECT_EQ(p.udpPacket().mid(18, 4), hex("01020300"));
    p.copyDmxToPacket(QByteArray(600, 5)); // only 512 fit
    EXPECT_EQ(p.udpPacket().size(), 530);
    EXPECT_EQ(quint8(p.udpPacket()[529]), 5);
}

TEST(ArtnetDmx, ViewsShareTheBuffer) {
    ArtnetDataPacket p;
    auto view = p.dmx();
    p.setDmxValue(3, 42);
    EXPECT_EQ(view[2], 42);
    p.packet()[20] = 43;
    EXPECT_EQ(p.dmx()[2], 43);
}

TEST(ArtnetDmx, CopyFromRawCasesAndHostileLength) {
    ArtnetDataPacket fresh;
    EXPECT_FALSE(fresh.copyFromRaw(std::nullopt, 530));
    EXPECT_EQ(fresh.length(), 512);

    // A 600-byte datagram fills all 530 bytes, the rest is ignored.
    QByteArray big(600, 0x11);
    ArtnetDataPacket fromBig{QByteArrayView(big)};
    EXPECT_EQ(fromBig.bufferSize(), 530);
    EXPECT_EQ(fromBig.byteAt(529), 0x11);
    EXPECT_EQ(fromBig.byteAt(530), 0); // outside the buffer reads 0

    // A 20-byte datagram fills 0..19; nothing else is written (no header fix-up).
    QByteArray small(20, 0x22);
    ArtnetDataPacket fromSmall{QByteArrayView(small)};
    EXPECT_EQ(fromSmall.byteAt(19), 0x22);
    EXPECT_EQ(fromSmall.byteAt(20), 0);

    // A Length far beyond the buffer never reads or sends past it.
    QByteArray hostile = ArtnetDataPacket().udpPacket();
    hostile[16] = char(0xFF);
    hostile[17] = char(0xFF);
    ArtnetDataPacket parsed{QByteArrayView(hostile)};
    EXPECT_EQ(parsed.length(), 0xFFFF);
    EXPECT_EQ(parsed.dmx().size(), 512u);
    EXPECT_EQ(parsed.packetSize(), 530);
    EXPECT_EQ(parsed.udpPacket().size(), 530);
    EXPECT_FALSE(parsed.toString().isEmpty());
}

TEST(ArtnetPacket, HexStringOfFirst32Bytes) {
    ArtnetDataPacket p;
    EXPECT_EQ(p.toHexString().size(), 64);
    EXPECT_TRUE(p.toHexString().startsWith("4172742D4E6574000050000E"));
}

TEST(ArtnetPollReply, FieldsAtFixedOffsets) {
    QByteArray b = replyBytes();
    put(b, 10, hex("0A000005"));
    put(b, 14, hex("3619"));
    b[16] = 1;
    b[17] = 7;
    b[18] = char(0x81);
    b[19] = 0x12;
    put(b, 20, hex("1234"));
    put(b, 24, hex("CDAB"));
    put(b, 26, QByteArray("Node A\0junk", 11));
    put(b, 172, hex("0004"));
    put(b, 174, hex("C0800000"));
    put(b, 190, hex("35060708"));
    put(b, 201, hex("0A1B2C3D4E5F"));
    b[211] = 2;
    b[212] = 0x0D;
    b[23] = char(0xE6);
    const ArtnetPollReplyPacket r{QByteArrayView(b)};
    EXPECT_EQ(r.ipAddress(), "10.0.0.5");
    EXPECT_EQ(r.port(), 6454);
    EXPECT_EQ(r.oem(), 0x1234);
    EXPECT_EQ(r.estaMan(), 0xABCD);
    EXPECT_EQ(r.shortName(), "Node A");
    EXPECT_EQ(r.numPorts(), 4);
    EXPECT_EQ(r.universe(), 0x0125);
    EXPECT_EQ(r.universeForPort(1), 0x0126);
    EXPECT_EQ(r.universeForPort(4), -1);
    EXPECT_TRUE(r.getPortTypesOutputArtnetAble(0));
    EXPECT_TRUE(r.getPortTypesInputArtnetAble(0));
    EXPECT_TRUE(r.getPortTypesOutputArtnetAble(1));
    EXPECT_FALSE(r.getPortTypesOutputArtnetAble(4));
    EXPECT_EQ(bytesOf(r.mac()), hex("0A1B2C3D4E5F"));
    EXPECT_EQ(r.macHi(), 0x0A);
    EXPECT_EQ(r.macLo(), 0x5F);
    EXPECT_EQ(r.bindIndex(), 2);
    EXPECT_TRUE(r.status2HasWebConfigurationSupport());
    EXPECT_TRUE(r.status2IpIsSetManually());
    EXPECT_TRUE(r.status2DHCPCapable());
    EXPECT_TRUE(r.status215BitSupport());
    EXPECT_EQ(r.status1IndicatorState(), 3);
    EXPECT_EQ(r.status1ProgrammingAuthority(), 2);
    EXPECT_TRUE(r.status1FirmwareBoot());
    EXPECT_TRUE(r.status1RdmCapable());
    EXPECT_EQ(r.udpPacket().size(), 239);
    EXPECT_TRUE(r.toString().contains("Port-Address (Universe): 293\n"));
}

TEST(ArtnetPollReply, NumPortsIsBigEndian) {
    QByteArray b = replyBytes();
    put(b, 172, hex("0400"));
    const ArtnetPollReplyPacket r{QByteArrayView(b)};
    EXPECT_EQ(r.numPorts(), 1024);
    EXPECT_EQ(r.usablePorts(), 4);
}

TEST(ArtnetPollReply, ShortAndLongDatagramsAreSafe) {
    const QByteArray shortReply = replyBytes(100);
    const ArtnetPollReplyPacket r{QByteArrayView(shortReply)};
    EXPECT_EQ(r.shortName(), ""); // bytes 26.. of a 100-byte datagram are zero here
    EXPECT_EQ(r.numPorts(), 0);
    EXPECT_EQ(bytesOf(r.mac()), QByteArray(6, 0));
    EXPECT_EQ(r.udpPacket().size(), 239);

    QByteArray longReply = replyBytes(400);
    longReply.fill(char(0x41), 400);
    const ArtnetPollReplyPacket l{QByteArrayView(longReply)};
    EXPECT_EQ(l.bufferSize(), 239);
    EXPECT_EQ(l.longName().size(), 64); // no NUL: all bytes of the field
    EXPECT_FALSE(l.toString().isEmpty());

    const ArtnetPollReplyPacket empty{QByteArrayView()};
    EXPECT_EQ(empty.ipAddress(), "0.0.0.0");
}

TEST(ArtnetPollReply, MakerRecognition) {
    const ArtnetIdentity& id = artnetIdentity();
    {
        QByteArray b = replyBytes();
        put(b, 168, QByteArray("Dra\0", 4));
        put(b, 116, hex("6900"));
        const ArtnetPollReplyPacket r{QByteArrayView(b)};
        EXPECT_TRUE(r.isLegacyDravo());
        EXPECT_TRUE(r.isZazezevuDevice());
        EXPECT_EQ(r.zazezevuType(), 52);
    }
    {
        QByteArray b = replyBytes();
        put(b, 108, id.makerName);
        put(b, 116, hex("6900"));
        const ArtnetPollReplyPacket r{QByteArrayView(b)};
        EXPECT_FALSE(r.isLegacyDravo());
        EXPECT_EQ(r.zazezevuType(), 105);
        QByteArray other = b;
        put(other, 108, QByteArray("Otherxyz"));
        EXPECT_EQ(ArtnetPollReplyPacket{QByteArrayView(other)}.zazezevuType(), 0);
        EXPECT_FALSE(ArtnetPollReplyPacket{QByteArrayView(other)}.isZazezevuDevice());
    }
    {
        QByteArray b = replyBytes();
        b[24] = char(id.fourthFamilyEstaCode & 0xFF);
        b[25] = char(id.fourthFamilyEstaCode >> 8);
        const ArtnetPollReplyPacket r{QByteArrayView(b)};
        EXPECT_TRUE(r.isZazezevuDevice());
        EXPECT_EQ(r.zazezevuType(), id.fourthFamilyEstaCode);
    }
}

TEST(NodeReportData, ParseCases) {
    auto a = NodeReportData::parse("#0001 [0010] Power on");
    EXPECT_TRUE(a.parsed);
    EXPECT_EQ(a.status, "Power OK");
    EXPECT_EQ(a.counter, 10); // the counter is decimal, the status code hexadecimal
    EXPECT_EQ(a.message, "Power on");
    auto b = NodeReportData::parse("#0001 [0010]");
    EXPECT_TRUE(b.parsed);
    EXPECT_FALSE(b.message.has_value());
    EXPECT_EQ(NodeReportData::parse("#00FF [0000] x").status, "#00FF");
    EXPECT_EQ(NodeReportData::parse("#0011 [0000] x").status, "#0011");
    auto c = NodeReportData::parse("Power on");
    EXPECT_FALSE(c.parsed);
    EXPECT_EQ(c.raw, "Power on");
    EXPECT_FALSE(c.status.has_value());
    EXPECT_FALSE(NodeReportData::parse("#12 [0001] short code").parsed);
}

TEST(NodeReportData, TheCounterIsDecimalOfAnyLength) {
    struct Case {
        const char* text;
        std::optional<qint64> counter; // nothing: not parsed
        const char* status;
    };
    const Case cases[] = {
        {"#0001 [0042] Power on", 42, "Power OK"},
        {"#000A [9999] x", 9999, "DMX RX Full"},
        {"#0001 [12345] x", 12345, "Power OK"},
        {"#0001 [0000000000000001234] x", 1234, "Power OK"},
        {"#0001 [9223372036854775807] x", 9223372036854775807LL, "Power OK"},
        {"#00ff [7] x", 7, "#00FF"},
        // Hexadecimal digits, no digits, or more than a 64-bit count holds: shown as it came.
        {"#0001 [00FF] x", std::nullopt, nullptr},
        {"#0001 [] x", std::nullopt, nullptr},
        {"#0001 [9223372036854775808] x", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = NodeReportData::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(r.parsed, c.counter.has_value());
        EXPECT_EQ(r.counter, c.counter);
        if (c.status) {
            EXPECT_EQ(r.status, QString::fromLatin1(c.status));
        }
    }
}

TEST(ArtnetAddress, FreshPacketAndProgramming) {
    ArtnetAddressPacket p;
    QByteArray expected = hex("4172742D4E6574000060000E");
    expected.append(char(0x7F));        // NetSwitch: no change (0x00 resets to the switches)
    expected.append(char(0));           // BindIndex
    expected.append(QByteArray(82, 0)); // names
    expected.append(hex("7F7F7F7F"));   // SwIn: no change
    expected.append(hex("7F7F7F7F"));   // SwOut: no change
    expected.append(char(0x7F));        // SubSwitch: no change
    expected.append(char(0xFF));        // AcnPriority: no change
    expected.append(char(0));           // Command: none
    EXPECT_EQ(p.udpPacket(), expected);

    // Universe 0x0235 on local port 1: each value before its program bit.
    const int u = 0x0235;
    p.setNetSwitch((u >> 8) & 0x7F);
    p.setProgramNetSwitchEnable(true);
    p.setSubSwitch((u >> 4) & 0x0F);
    p.setProgramSubSwitchEnable(true);
    p.setSwOut(1, u & 0x0F);
    p.setProgramSwOutEnable(1);
    EXPECT_EQ(p.byteAt(12), 0x82);
    EXPECT_EQ(p.byteAt(104), 0x83);
    EXPECT_EQ(bytesOf(p.swOut()), hex("7F857F7F"));
    EXPECT_TRUE(p.programUniverseEnable());
    p.setSwOut(4, 9);
    p.setProgramSwOutEnable(-1);
    EXPECT_EQ(bytesOf(p.swOut()), hex("7F857F7F"));
    EXPECT_FALSE(p.getProgramSwOutEnable(4));

    p.setShortName(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(p.shortName(), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(p.byteAt(31), 0);
    p.setLongName(QString(64, QLatin1Char('x')));
    EXPECT_EQ(p.longName().size(), 63);
    EXPECT_EQ(p.byteAt(95), 0);
    EXPECT_EQ(p.byteAt(96), 0x7F); // nothing spills into SwIn

    EXPECT_EQ(ArtnetAddressPacket::addressCommandToString(0x50), "Set Port 0 to Merge HTP Mode");
    EXPECT_EQ(ArtnetAddressPacket::addressCommandToString(1), "Cancel Merge");
    EXPECT_EQ(ArtnetAddressPacket::addressCommandToString(0x93), "Blackout Port 3 DMX Buffer");
    EXPECT_EQ(ArtnetAddressPacket::addressCommandToString(0x08), "Invalid Command");
    EXPECT_EQ(ArtnetAddressPacket::addressCommandToString(0xFF), "Invalid Command");
    EXPECT_EQ(ArtnetAddressPacket::addressCommandToString(0x14), "Invalid Command");
}

TEST(ArtnetIpProg, StaticAddressRequest) {
    ArtnetIpProgPacket p;
    p.setCommandProgrammingEnable(true);
    p.setCommandProgramIp(true);
    p.setCommandProgramSubnet(true);
    p.setCommandProgramGateway(true);
    p.setIpAddress(QHostAddress("192.168.1.20"));
    p.setSmAddress(QHostAddress("255.255.255.0"));
    p.setGateway(QHostAddress("192.168.1.1"));
    const QByteArray b = p.udpPacket();
    ASSERT_EQ(b.size(), 34);
    EXPECT_EQ(b.left(12), hex("4172742D4E65740000F8000E"));
    EXPECT_EQ(quint8(b[14]), 0x96);
    EXPECT_EQ(b.mid(16, 4), hex("C0A80114"));
    EXPECT_EQ(b.mid(20, 4), hex("FFFFFF00"));
    EXPECT_EQ(b.mid(24, 2), hex("0000"));
    EXPECT_EQ(b.mid(26, 4), hex("C0A80101"));

    ArtnetIpProgPacket d;
    d.setCommandProgrammingEnable(true);
    d.setCommandDHCPEnable(true);
    d.setCommandDHCPEnable(false);
    EXPECT_EQ(d.command(), 0x80);
    d.setIp(hex("0A0B"));
    EXPECT_EQ(bytesOf(d.progIp()), hex("0A0B0000"));
}

TEST(ArtnetIpProg, AuxCommandAndReply) {
    ArtnetIpProgPacket p;
    p.setAuxCommand(2);
    EXPECT_EQ(p.command(), 0);
    EXPECT_EQ(p.byteAt(29), 0);
    EXPECT_EQ(p.byteAt(30), 2);
    EXPECT_EQ(p.udpPacket().mid(26, 3), artnetIdentity().auxGuardFirst);
    EXPECT_EQ(p.udpPacket().mid(31, 3), artnetIdentity().auxGuardSecond);

    QByteArray r(34, 0);
    put(r, 16, hex("0A000007"));
    put(r, 20, hex("FF000000"));
    r[26] = 0x40;
    put(r, 28, hex("0A000001"));
    const ArtnetIpProgReplyPacket reply{QByteArrayView(r)};
    EXPECT_TRUE(reply.dhcpEnabled());
    EXPECT_EQ(reply.ipAddress(), QHostAddress("10.0.0.7"));
    EXPECT_EQ(reply.subnetAddress(), QHostAddress("255.0.0.0"));
    EXPECT_EQ(reply.gateway(), QHostAddress("10.0.0.1"));
    r[26] = 0;
    EXPECT_FALSE(ArtnetIpProgReplyPacket{QByteArrayView(r)}.dhcpEnabled());
    const ArtnetIpProgReplyPacket shortReply{QByteArrayView(r.left(10))};
    EXPECT_EQ(shortReply.ipAddress(), QHostAddress("0.0.0.0"));
}

TEST(ArtnetCommand, BuiltForms) {
    const ArtnetCommandPacket t = ArtnetCommandPacket::withCommand(QStringLiteral("mode=ble"));
    const QByteArray b = t.udpPacket();
    ASSERT_EQ(b.size(), 25);
    EXPECT_EQ(b.left(12), hex("4172742D4E6574000024000E"));
    EXPECT_EQ(quint8(b[12]), artnetIdentity().makerEstaCode >> 8);
    EXPECT_EQ(quint8(b[13]), artnetIdentity().makerEstaCode & 0xFF);
    EXPECT_EQ(b.mid(14, 2), hex("0009"));
    EXPECT_EQ(b.mid(16), QByteArray("mode=ble\0", 9));
    EXPECT_EQ(t.dataText(), "mode=ble");

    ArtnetCommandPacket j;
    EXPECT_EQ(j.udpPacket().size(), 528);
    EXPECT_EQ(j.dataLength(), 512);
    EXPECT_EQ(j.estaMan(), 0);
    j.setDataLength(513);
    EXPECT_EQ(j.dataLength(), 512);

    ArtnetCommandPacket small(3);
    small.setData(QByteArrayView(hex("0102030405")));
    EXPECT_EQ(small.udpPacket().size(), 19);
    EXPECT_EQ(small.udpPacket().mid(16), hex("010203"));

    const ArtnetCommandPacket longText = ArtnetCommandPacket::withCommand(QString(600, 'a'));
    EXPECT_EQ(longText.dataLength(), 512);
    EXPECT_EQ(longText.bufferSize(), 528);
}

TEST(ArtnetCommand, ParsedLengthNeverReadsPastWhatArrived) {
    QByteArray raw = ArtnetCommandPacket::withCommand(QStringLiteral("abc")).udpPacket();
    raw[14] = 0x02; // claims 512 data bytes, 4 arrived
    raw[15] = 0x00;
    const ArtnetCommandPacket p = ArtnetCommandPacket::fromRaw(raw);
    EXPECT_EQ(p.dataLength(), 512);
    EXPECT_EQ(p.data().size(), 4u);
    EXPECT_EQ(p.dataText(), "abc");
    EXPECT_FALSE(p.toString().isEmpty());
    const ArtnetCommandPacket tiny = ArtnetCommandPacket::fromRaw(hex("4172"));
    EXPECT_EQ(tiny.data().size(), 0u);
    EXPECT_EQ(tiny.dataLength(), 0);
}

TEST(ArtTimeCode, RateAndPosition) {
    QByteArray b = hex("4172742D4E6574000097000E");
    b.append(QByteArray(7, 0));
    b[14] = 15;
    b[17] = 10;
    b[18] = 2;
    ASSERT_TRUE(ArtTimeCodePacket::validate(b));
    ArtTimeCodePacket p{QByteArrayView(b)};
    EXPECT_DOUBLE_EQ(p.fps(), 29.97002997002997);
    EXPECT_EQ(p.positionMs(), 36000501);
    b[18] = 7;
    EXPECT_DOUBLE_EQ(ArtTimeCodePacket{QByteArrayView(b)}.fps(), 30.0);
    b[18] = 1;
    b[14] = 40;
    b[17] = 0;
    EXPECT_EQ(ArtTimeCodePacket{QByteArrayView(b)}.positionMs(), 1600);

    EXPECT_FALSE(ArtTimeCodePacket::validate(b.left(18)));
    QByteArray wrongId = b;
    wrongId[7] = 1;
    EXPECT_FALSE(ArtTimeCodePacket::validate(wrongId));
    QByteArray wrongOp = b;
    wrongOp[9] = 0x98;
    EXPECT_FALSE(ArtTimeCodePacket::validate(wrongOp));
    // A packet parsed from fewer bytes still has its 19-byte buffer.
    EXPECT_EQ(ArtTimeCodePacket{QByteArrayView(b.left(5))}.bufferSize(), 19);
}

TEST(ArtnetRdm, SentLayoutAndStartCodeHandling) {
    ArtnetRDMPacket p;
    p.setPortAddress(0x0105);
    QByteArray frame(26, 0);
    frame[0] = char(0xCC);
    frame[1] = 0x01;
    frame[2] = 24;
    frame[24] = 0x12;
    frame[25] = 0x34;
    p.setRdm(frame);
    const QByteArray b = p.udpPacket();
    ASSERT_EQ(b.size(), 281);
    EXPECT_EQ(b.left(12), hex("4172742D4E6574000083000E"));
    EXPECT_EQ(quint8(b[21]), 0x01);
    EXPECT_EQ(quint8(b[22]), 0);
    EXPECT_EQ(quint8(b[23]), 0x05);
    EXPECT_EQ(quint8(b[24]), 0xCC);
    EXPECT_EQ(quint8(b[48]), 0x12);
    EXPECT_EQ(quint8(b[49]), 0x34);
    EXPECT_EQ(p.toHexString().size(), 514);

    // Received without start code, or with it: the same frame.
    QByteArray noSc = b;
    noSc.remove(24, 1);
    const QByteArray a1 = ArtnetRDMPacket{QByteArrayView(noSc)}.rdm();
    const QByteArray a2 = ArtnetRDMPacket{QByteArrayView(b)}.rdm();
    EXPECT_EQ(a1.size(), 257);
    EXPECT_EQ(quint8(a1[0]), 0xCC);
    EXPECT_EQ(quint8(a1[1]), 0x01);
    EXPECT_EQ(a1, a2);

    // A frame that claims more than it holds copies only what it holds.
    QByteArray liar(5, 0);
    liar[0] = char(0xCC);
    liar[2] = char(0xFF);
    ArtnetRDMPacket q;
    q.setRdm(liar);
    EXPECT_EQ(q.bufferSize(), 281);

    const ArtnetRDMPacket tiny{QByteArrayView(hex("4172742D"))};
    EXPECT_EQ(tiny.rdm(), QByteArray(257, 0));
    EXPECT_EQ(ArtnetRDMPacket::transactionNumberOf(hex("00")), -1);
}

TEST(ArtnetTod, RequestAndData) {
    ArtnetTodRequestPacket r;
    r.setNet((0x7F21 >> 8) & 0x7F);
    r.setAddress({0x21});
    r.setAddCount(1);
    r.setCommand(0);
    const QByteArray b = r.udpPacket();
    ASSERT_EQ(b.size(), 56);
    EXPECT_EQ(b.left(12), hex("4172742D4E6574000080000E"));
    EXPECT_EQ(quint8(b[21]), 0x7F);
    EXPECT_EQ(quint8(b[22]), 0);
    EXPECT_EQ(quint8(b[23]), 1);
    EXPECT_EQ(quint8(b[24]), 0x21);
    EXPECT_EQ(b.mid(25), QByteArray(31, 0));
    std::vector<int> forty(40, 7);
    r.setAddress(forty);
    EXPECT_EQ(r.address(), std::vector<int>(32, 7));

    QByteArray d(28 + 18, 0);
    d[27] = 3;
    for (int i = 0; i < 18; ++i)
        d[28 + i] = char(i + 1);
    const ArtnetTodDataPacket t{QByteArrayView(d)};
    const auto uids = t.todBytes();
    ASSERT_EQ(uids.size(), 3u);
    EXPECT_EQ(uids[1], hex("0708090A0B0C"));
    EXPECT_EQ(t.tod()[0], 0x060504030201ull);
    EXPECT_EQ(ArtnetTodDataPacket::uidText(t.tod()[0]), "0x123456");

    d[27] = char(255); // claims 255 UIDs; only 3 arrived
    const ArtnetTodDataPacket many{QByteArrayView(d)};
    const auto all = many.todBytes();
    EXPECT_EQ(all.size(), 200u);
    EXPECT_EQ(all[3], QByteArray(6, 0));
    QByteArray huge(3000, 1);
    EXPECT_EQ(ArtnetTodDataPacket{QByteArrayView(huge)}.bufferSize(), 1228);
}
