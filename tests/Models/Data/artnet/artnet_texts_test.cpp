// Exact texts and edge inputs of the packet classes: node report parsing at line breaks and the
// log dumps, byte for byte.
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_data_packet.h"
#include "Models/Data/artnet/artnet_poll_packet.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"

#include <gtest/gtest.h>

using namespace kl;

TEST(NodeReportData, OneLineOnly) {
    struct Case {
        const char* text;
        bool parsed;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"#0001 [0010] Power on", true, QStringLiteral("Power on")},
        // A report that ends in a line break is not one line.
        {"#0001 [0010] Power on\n", false, std::nullopt},
        {"#0001 [0010] Power\ron", false, std::nullopt},
        {"#0001 [0010] Power\non", false, std::nullopt},
        // White space after the counter may be anything, a line break included.
        {"#0001 [0010]\n", true, std::nullopt},
        {"#0001 [0010]  \t ok ", true, QStringLiteral("ok")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = NodeReportData::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(r.parsed, c.parsed);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.raw, QString::fromLatin1(c.text));
        if (c.parsed) {
            EXPECT_EQ(r.status, "Power OK");
            EXPECT_EQ(r.counter, 10);
        } else {
            EXPECT_FALSE(r.status.has_value());
            EXPECT_FALSE(r.counter.has_value());
        }
    }
}

TEST(ArtnetDumps, PollText) {
    EXPECT_EQ(ArtnetPollPacket().toString(), "*** ArtPoll Packet ***\n"
                                             "Id: Art-Net\n"
                                             "Opcode: 0x2000\n"
                                             "Protocol Version: 14\n"
                                             "Flags: 0x0\n"
                                             "*** VLC Transmission: Enabled\n"
                                             "*** Diagnostics: Disabled\n"
                                             "*** Diagnostics are broadcast\n"
                                             "*** Send art poll reply in response to art poll\n"
                                             "Priority: 0\n");
}

TEST(ArtnetDumps, CommandDataAsHexRows) {
    const auto p = ArtnetCommandPacket::withCommand(QStringLiteral("action=restart!!"));
    const QString text = p.toString();
    const QString expected = QStringLiteral("***Artnet Command Packet***\n"
                                            "Id: Art-Net\n"
                                            "Opcode: 0x2400\n"
                                            "Protocol Version: 14\n"
                                            "ESTA Manufacturer Code: 0x%1\n"
                                            "Data Length: 17\n"
                                            "Data:\n"
                                            "61 63 74 69 6f 6e 3d 72 65 73 74 61 72 74 21 21 \n"
                                            "00 \n")
                                 .arg(p.estaMan(), 0, 16) +
                             QString(47, QLatin1Char('*')) + QLatin1Char('\n');
    EXPECT_EQ(text, expected);
}

TEST(ArtnetDumps, DmxSlotsSixteenToARow) {
    ArtnetDataPacket p;
    p.setUniverse(0x0102);
    p.setDmxValue(1, 255);
    p.setDmxValue(17, 7);
    const QString text = p.toString();
    const QString head = QStringLiteral("*** Artnet Data Packet ***\n"
                                        "Id: Art-Net\n"
                                        "Opcode: 0x5000\n"
                                        "Protocol Version: 14\n"
                                        "Sequence: 0\n"
                                        "Physical: 0\n"
                                        "Universe: 258\n"
                                        "*** Net: 1\n"
                                        "*** Sub Universe: 2\n"
                                        "Data Length: 512\n"
                                        "Data:\n*** ");
    ASSERT_TRUE(text.startsWith(head)) << text.left(400).toStdString();
    const QString rows = text.mid(head.size());
    // Each slot: a blank, number, ':', value, a blank, padded to 18 characters.
    EXPECT_TRUE(rows.startsWith(QStringLiteral(" 1:255            ") +
                                QStringLiteral(" 2:0              ")));
    EXPECT_TRUE(rows.contains(QStringLiteral("\n***  17:7             ")));
    EXPECT_EQ(rows.count(QStringLiteral("\n*** ")), 31); // 32 rows, the first before `rows`
    EXPECT_TRUE(text.endsWith(QStringLiteral(" 512:0            \n") + QString(22, '*') + '\n'));
}
