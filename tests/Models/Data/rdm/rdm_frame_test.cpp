// The E1.20 frame and UID byte for byte: the build form's header, lengths and checksum
// against worked E1.20 frames, bounded parameter-data reads, and the UID's two text forms.
#include "Models/Data/rdm/rdm.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kl;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}
// Manufacturer 0A1B and device 00C0FFEE. The bytes differ and include a zero, so a wrong byte
// order or lost padding shows up.
const RDMUid kUid = RDMUid::fromBytes(hex("0A1B00C0FFEE"));

} // namespace

TEST(RdmFrame, BuildFormLaysOutTheHeader) {
    const RDMPacket get(kUid, rdm::GET_COMMAND, rdm_pid::DEVICE_INFO);
    const QByteArray b = get.toByteArray();
    // The buffer has a fixed size: 24 header bytes, room for 231 data bytes and 2 for the
    // checksum.
    ASSERT_EQ(b.size(), 257);
    // Start code CC, sub-start code 01, message length 0x18 = 24, then the destination UID.
    EXPECT_EQ(b.left(9), hex("CC01180A1B00C0FFEE"));
    EXPECT_EQ(b.mid(9, 6), hex("000000000000")); // source stamped by the sender
    // Transaction 00, port 01, message count 00, sub-device 0000, command class 20, PID 0060 and
    // PDL 00.
    EXPECT_EQ(b.mid(15, 9), hex("000100000020006000"));
    EXPECT_EQ(get.checksum(), 0); // slot at 24-25, not yet stamped
    EXPECT_EQ(get.messageLength(), 24);
    // The sent part is the message length plus the checksum: 24 + 2 = 26.
    EXPECT_EQ(get.frameBytes().size(), 26);

    const RDMPacket set(kUid, rdm::SET_COMMAND, rdm_pid::DMX_START_ADDRESS, hex("0001"));
    EXPECT_EQ(set.messageLength(), 26);
    EXPECT_EQ(set.toByteArray().mid(24, 2), hex("0001"));
    EXPECT_EQ(set.pdl(), 2);
    EXPECT_EQ(set.subDevice(), 0);
    EXPECT_EQ(set.pid(), 0x00F0);
    EXPECT_EQ(set.destinationUid(), kUid);

    // The message length follows the PDL argument.
    const RDMPacket odd(kUid, rdm::GET_COMMAND, 0x0051, 2, hex("8001"), 5);
    EXPECT_EQ(odd.messageLength(), 26);
    EXPECT_EQ(odd.subDevice(), 5);
}

TEST(RdmFrame, ChecksumMatchesWorkedFrames) {
    // A GET DEVICE_INFO from controller 1234:56789ABC to 4D50:00000001, transaction 0,
    // port 1, as E1.20 frames are summed: every byte from the start code to the last PD byte.
    RDMPacket get(RDMUid::fromParts(0x4D50, 1), rdm::GET_COMMAND, rdm_pid::DEVICE_INFO);
    get.setSourceUid(RDMUid::fromParts(0x1234, 0x56789ABC));
    // Stamping comes after the source UID is set, because the sum covers those bytes too.
    get.stampChecksum();
    int sum = 0;
    for (char c : hex("CC01184D5000000001123456789ABC000100000020006000"))
        sum += quint8(c);
    EXPECT_EQ(get.checksum(), sum);
    EXPECT_EQ(get.frameBytes().right(2), hex("046E"));
    EXPECT_EQ(sum, 0x046E);
    EXPECT_TRUE(get.checksumMatches());

    // Stamping the transaction number changes the sum; stamping again fixes it.
    get.setTransactionNumber(7);
    EXPECT_FALSE(get.checksumMatches());
    get.stampChecksum();
    // The transaction number is one byte of the sum, so going from 0 to 7 adds exactly 7.
    EXPECT_EQ(get.checksum(), 0x046E + 7);

    // A message length of 0 sums nothing.
    EXPECT_EQ(RDMPacket().calcChecksum(), 0);
    // Sums wrap at 16 bits: 231 bytes of 0xFF plus the header.
    RDMPacket big(kUid, rdm::SET_COMMAND, 0x8000, QByteArray(231, char(0xFF)));
    // 24 + 231 = 255 is the largest value that the single length byte can hold.
    EXPECT_EQ(big.messageLength(), 255);
    // The second packet has the same length and PDL but no data, so its sum is the share of the
    // header. The 231 data bytes of 255 are added to it.
    EXPECT_EQ(big.calcChecksum(),
              (231 * 255 + RDMPacket(kUid, rdm::SET_COMMAND, 0x8000, 231, {}, 0).calcChecksum()) &
                  0xFFFF);
}

TEST(RdmFrame, WellFormedness) {
    RDMPacket ok(kUid, rdm::GET_COMMAND_RESPONSE, rdm_pid::DMX_START_ADDRESS, hex("0001"));
    ok.stampChecksum();
    const QByteArray wire = ok.frameBytes();
    struct Case {
        const char* name;
        QByteArray bytes;
        bool wellFormed;
    };
    // Each damaged copy starts from the good 28-byte frame: 24 header, 2 data and 2 checksum
    // bytes.
    QByteArray noStart = wire;
    noStart[0] = 0x00;
    QByteArray badLength = wire;
    badLength[2] = 30;
    QByteArray hugePdl = wire;
    // In one byte 24 + 232 = 256 becomes 0, so a length of 0 would seem to agree with this PDL.
    // The PDL therefore needs its own upper limit.
    hugePdl[23] = char(232);
    hugePdl[2] = char(0); // 232 + 24 wraps
    const Case cases[] = {
        {"whole", wire, true},
        {"checksum cut off", wire.left(wire.size() - 1), false},
        {"no start code", noStart, false},
        {"length disagrees with PDL", badLength, false},
        {"PDL beyond E1.20", hugePdl, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of bytes received is passed separately, because the packet's own buffer is
        // filled up with zeros and cannot show that a frame was cut short.
        EXPECT_EQ(RDMPacket::fromBytes(c.bytes).isWellFormed(int(c.bytes.size())), c.wellFormed);
    }
    EXPECT_TRUE(RDMPacket::fromBytes(wire).checksumMatches());
}

TEST(RdmFrame, CopyFormKeepsBytesAndCutsAt257) {
    QByteArray long300(300, char(0x11));
    const RDMPacket p = RDMPacket::fromBytes(long300);
    EXPECT_EQ(p.toByteArray(), QByteArray(257, char(0x11)));
    const RDMPacket shortOne = RDMPacket::fromBytes(hex("CC01"));
    EXPECT_EQ(shortOne.toByteArray().mid(2), QByteArray(255, '\0'));
    // The PID lies beyond the two bytes given, in the zero filling.
    EXPECT_EQ(shortOne.pid(), 0);
}

TEST(RdmFrame, ParameterDataTooLongIsRefused) {
    // The space after the header is 257 - 24 = 233 bytes, so 234 do not fit.
    EXPECT_THROW(RDMPacket(kUid, rdm::SET_COMMAND, 0x8000, QByteArray(234, 'x')),
                 std::out_of_range);
    EXPECT_NO_THROW(RDMPacket(kUid, rdm::SET_COMMAND, 0x8000, QByteArray(231, 'x')));
    RDMPacket p;
    EXPECT_THROW(p.setPd(QByteArray(234, 'x')), std::out_of_range);
}

TEST(RdmFrame, ParameterReadsStayWithinPdl) {
    // The PDL is 3 although five bytes are stored. pd() shows the whole space, while
    // parameterData() and the numeric reads stop at the PDL.
    RDMPacket p(kUid, rdm::GET_COMMAND_RESPONSE, 0x0060, 3, hex("0102030405"), 0);
    EXPECT_EQ(p.parameterData(), hex("010203"));
    EXPECT_EQ(p.pd().size(), 233);
    EXPECT_EQ(p.pd().left(5), hex("0102030405"));
    EXPECT_EQ(p.pdByte(2), 3);
    EXPECT_EQ(p.pdByte(3), 0); // beyond PDL though the buffer holds 4
    EXPECT_EQ(p.pdByte(-1), 0);
    // Bytes 1 and 2 are read with the high byte first. A read at 2 would need byte 3, beyond the
    // PDL, so it gives 0 as a whole and not half a value. The same holds for four bytes at 0.
    EXPECT_EQ(p.pdU16(1), 0x0203);
    EXPECT_EQ(p.pdU16(2), 0);
    EXPECT_EQ(p.pdU32(0), 0u);
    RDMPacket q(kUid, rdm::GET_COMMAND_RESPONSE, 0x0060, hex("DEADBEEF"));
    EXPECT_EQ(q.pdU32(0), 0xDEADBEEFu);
}

TEST(RdmFrame, StringFromParameterData) {
    const QByteArray text = QByteArray("Fixture") + '\t' + '1' + char(0xFF);
    RDMPacket p(kUid, rdm::GET_COMMAND_RESPONSE, rdm_pid::DEVICE_LABEL, text + "XYZ");
    // PDL covers the ten bytes only, though more printable bytes follow in the buffer.
    p = RDMPacket(kUid, rdm::GET_COMMAND_RESPONSE, rdm_pid::DEVICE_LABEL, 10, text + "XYZ", 0);
    // The tab turns into a space and the byte 0xFF is dropped.
    EXPECT_EQ(p.getStringFromPD(), QStringLiteral("Fixture 1"));
    EXPECT_EQ(p.getStringFromPD(3), QStringLiteral("ture 1"));
    // A start at the PDL leaves nothing to read, so the string is empty.
    EXPECT_EQ(p.getStringFromPD(10), QString());
    const RDMPacket empty(kUid, rdm::GET_COMMAND_RESPONSE, rdm_pid::DEVICE_LABEL, 0, text, 0);
    EXPECT_EQ(empty.getStringFromPD(), QString());
    // The explicit size 8 keeps the two closing zero bytes, which a plain literal would lose. They
    // and the leading spaces are gone from the result.
    const RDMPacket padded(kUid, rdm::GET_COMMAND_RESPONSE, rdm_pid::DEVICE_LABEL,
                           QByteArray("  Spot\0\0", 8));
    EXPECT_EQ(padded.getStringFromPD(), QStringLiteral("Spot"));
}

TEST(RdmUid, WireOrderAndTextForms) {
    // The first wire byte, 0A, is the lowest byte of the number, so the value reads backwards
    // compared with the frame.
    EXPECT_EQ(kUid.value(), 0xEEFFC0001B0ALL);
    EXPECT_EQ(kUid.manufacturerId(), 0x0A1B);
    EXPECT_EQ(kUid.deviceId(), 0x00C0FFEEu);
    EXPECT_EQ(kUid.toFormattedString(), QStringLiteral("0A1B:00C0FFEE"));
    // This form prints the bytes in wire order without padding: 0A gives "a" and 00 gives "0". The
    // form with the colon keeps its fixed width.
    EXPECT_EQ(kUid.toString(), QStringLiteral("0xa1b0c0ffee"));
    EXPECT_EQ(kUid.toBytes(), hex("0A1B00C0FFEE"));
    EXPECT_EQ(RDMUid::fromParts(0x0A1B, 0x00C0FFEE), kUid);

    // Anything but exactly six bytes gives the value 0; five and seven are tried here.
    EXPECT_EQ(RDMUid::fromBytes(hex("0102030405")).value(), 0);
    EXPECT_EQ(RDMUid::fromBytes(hex("01020304050607")).value(), 0);
    EXPECT_EQ(RDMUid::fromBytes(hex("FFFFFFFFFFFF")), RDMUid::getBroadcastUid());
    EXPECT_EQ(RDMUid::getBroadcastUid().toFormattedString(), QStringLiteral("FFFF:FFFFFFFF"));
    // A broadcast to the devices of one manufacturer counts as a broadcast too.
    EXPECT_TRUE(RDMUid::manufacturerBroadcast(0x4D50).isBroadcast());
    EXPECT_FALSE(kUid.isBroadcast());

    // A UID read from one frame and written into another keeps its wire bytes.
    RDMPacket a(kUid, rdm::GET_COMMAND, 0x0060);
    RDMPacket b(RDMUid(), rdm::GET_COMMAND, 0x0060);
    b.setDestinationUid(a.destinationUid());
    EXPECT_EQ(b.toByteArray().mid(3, 6), hex("0A1B00C0FFEE"));
    // Equal UIDs must have equal hashes to work as keys in hash containers.
    EXPECT_EQ(qHash(kUid), qHash(RDMUid::fromParts(0x0A1B, 0x00C0FFEE)));
}

TEST(RdmNumbers, NackNamesAndResponseTypes) {
    EXPECT_EQ(rdm::nackReasonName(0), QStringLiteral("UNKNOWN_PID"));
    EXPECT_EQ(rdm::nackReasonName(10), QStringLiteral("PROXY_BUFFER_FULL"));
    // Reason 10 still has a name, while 11 and a missing reason both give "UNKNOWN".
    EXPECT_EQ(rdm::nackReasonName(11), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(rdm::nackReasonName(std::nullopt), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(rdm::responseTypeOf(3), rdm::ResponseType::ackOverflow);
    // A number outside the known response types gives an empty optional, so callers must check
    // before using it.
    EXPECT_FALSE(rdm::responseTypeOf(4).has_value());
    EXPECT_EQ(rdm_pid::hex4(0xabc), QStringLiteral("0ABC"));
}
