// The legacy node's command forms and its Wi-Fi cards against a fake legacy node on loopback:
// exact bytes, refusals of what the command field cannot carry, the three-step join, the
// access-point password rules, the force-AP confirmation, and no password in any log line.
#include "Controllers/Helpers/logs.h"
#include "Controllers/Helpers/preferences.h"
#include "Controllers/Network/ota/firmware_http.h"
#include "Controllers/Network/ota/legacy_ota.h"
#include "Controllers/Network/ota/zazezevu_ota_controller.h"
#include "Models/Data/artnet/artnet_command_packet.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Models/Data/artnet/artnet_poll_reply_packet.h"
#include "Pages/Devices/Node_Cards/ble_admin_card.h"
#include "Pages/Devices/Node_Cards/ble_link_cards.h"
#include "Pages/Devices/Node_Cards/dravo_admin_card.h"
#include "Pages/Devices/Node_Cards/halvex_setup_cards.h"
#include "Pages/Devices/Node_Cards/legacy_node_commands.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Pages/Devices/Node_Cards/quindle_cards.h"
#include "Pages/Devices/Node_Cards/recording_controls_card.h"
#include "Pages/Devices/Node_Cards/wifi_cards.h"
#include "Providers/network/ble_discovery.h"
#include "Providers/network/ota_progress.h"
#include "Providers/network/tessik_log.h"
#include "fake_node_rig.h"

#include <QPromise>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
using namespace std::chrono_literals;

namespace {
QByteArray dravoReply() {
    QByteArray r = legacyNodeReply();
    return r;
}
QByteArray commandData(const QByteArray& packet) {
    const QByteArray d = packet.mid(16);
    return d.left(d.indexOf('\0') < 0 ? d.size() : d.indexOf('\0'));
}
// An ArtCommand from the node, as the legacy node acknowledges a stored setting.
QByteArray ack() {
    QByteArray b(16, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = 0x24;
    b[11] = 14;
    return b;
}
struct Prefs {
    QTemporaryDir dir;
    Prefs() { setPreferencesPath(dir.filePath(QStringLiteral("prefs.ini"))); }
};
} // namespace

TEST(LegacyNodeCommands, BytesEscapesAndRefusals) {
    const LegacyCommand reboot = dravoActionCommand(50);
    ASSERT_TRUE(reboot.ok());
    ASSERT_EQ(reboot.packet.size(), 528);
    EXPECT_EQ(reboot.packet.mid(16, 13), QByteArray("{\"Action\":50}"));
    EXPECT_EQ(reboot.packet.mid(29), QByteArray(499, 0));
    EXPECT_EQ(quint8(reboot.packet[14]), 0x02); // Length 512, big-endian
    EXPECT_EQ(quint8(reboot.packet[15]), 0x00);

    struct Case {
        QString data;
        QByteArray sent; // empty: refused
    };
    const Case cases[] = {
        {"", "{\"Action\":1,\"Key\":\"SSID\",\"Type\":3,\"Data\":\"\"}"},
        {"a\"b\\c", "{\"Action\":1,\"Key\":\"SSID\",\"Type\":3,\"Data\":\"a\\\"b\\\\c\"}"},
        {QStringLiteral("Caf\u00e9"),
         "{\"Action\":1,\"Key\":\"SSID\",\"Type\":3,\"Data\":\"Caf\xe9\"}"},
        {QStringLiteral("Net\u2603"), ""}, // above U+00FF
        {QString(469, 'x'), ""},           // 513 characters in all
        {QString(468, 'x'), QByteArray()}, // 512: fits (checked below)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.left(20).toStdString());
        const LegacyCommand cmd = dravoSettingCommand(QStringLiteral("SSID"), c.data);
        if (c.data.size() == 468) {
            ASSERT_TRUE(cmd.ok());
            EXPECT_EQ(quint8(cmd.packet[527]), '}');
            continue;
        }
        EXPECT_EQ(cmd.ok(), !c.sent.isEmpty());
        if (cmd.ok()) {
            EXPECT_EQ(commandData(cmd.packet), c.sent);
        } else {
            EXPECT_FALSE(cmd.error.isEmpty());
        }
    }
    const QByteArray aux = dravoAuxCommand(2);
    ASSERT_EQ(aux.size(), 34);
    EXPECT_EQ(quint8(aux[14]), 0);
    EXPECT_EQ(quint8(aux[29]), 0);
    EXPECT_EQ(quint8(aux[30]), 2);
}

TEST(LegacyNodeCards, AccessPointPasswordRules) {
    struct Case {
        QString text;
        QString error;
    };
    const Case cases[] = {
        {"", "Please enter a password"},
        {"1234567", "Password must be at least 8 characters long"},
        {"12345678", ""},
        {QString(63, 'a'), ""},
        {QString(64, 'a'), "Don't have a password longer 63 characters..."},
        {"pass\tword", "Invalid characters"},
        {QStringLiteral("pässword"), "Invalid characters"},
        {"pass\"word", "Invalid characters"},
        {"pass\\word", "Invalid characters"},
        {"p@ss, w0rd!#$%^&*()-_+=|}]{['':;?/>.<~", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateAccessPointPassword(c.text).value_or(QString()), c.error)
            << c.text.toStdString();
}

// The join: SSID, password, join command, each waiting for the node's ArtCommand; the node
// then leaves, so the last step ends in "Done.". An answer from another address does not move
// the chain on.
TEST(LegacyNodeCards, JoinChainWaitsForTheNodeAtEachStep) {
    for (bool stranger : {false, true}) {
        SCOPED_TRACE(stranger);
        Prefs prefs;
        FakeNodeRig rig;
        rig.announce(dravoReply());
        ConnectSsidCardState card(rig.services(), kNodeMac, nullptr);
        // The steps before the join have no success dialog: none may open between them.
        bool dialogBetweenSteps = false;
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            dialogBetweenSteps = dialogBetweenSteps || rig.dialogs.info();
            if (artnetGetOpCode(req) == 0x2400)
                out.push_back({stranger ? kStrangerIp : kNodeIp, ack()});
            return out; // the join command: the node leaves and answers nothing
        };
        card.edit();
        EXPECT_TRUE(card.isEditing());
        card.setFieldText(0, QStringLiteral("Stage \"Net\""));
        card.setFieldText(1, QString());
        card.save();
        rig.run(9s, 100ms);
        const auto commands = rig.receivedWithOpcode(0x2400);
        if (stranger) {
            EXPECT_EQ(commands.size(), 13u);
            EXPECT_EQ(rig.dialogs.infoTitle(), "Could not hack into Stage \"Net\"");
            EXPECT_TRUE(card.isEditing());
            EXPECT_FALSE(preferences().contains(ConnectSsidCardState::preferenceKey(kNodeMac)));
            continue;
        }
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_FALSE(dialogBetweenSteps);
        EXPECT_EQ(commandData(commands[0]),
                  QByteArray(
                      "{\"Action\":1,\"Key\":\"SSID\",\"Type\":3,\"Data\":\"Stage \\\"Net\\\"\"}"));
        EXPECT_EQ(commandData(commands[1]),
                  QByteArray("{\"Action\":1,\"Key\":\"PASS\",\"Type\":3,\"Data\":\"\"}"));
        EXPECT_EQ(rig.receivedWithOpcode(0xF800).size(), 13u);
        EXPECT_EQ(rig.dialogs.infoTitle(), "Done.");
        EXPECT_FALSE(card.isEditing());
        EXPECT_EQ(preferences().value(ConnectSsidCardState::preferenceKey(kNodeMac)).toString(),
                  "Stage \"Net\"");
        // Shown anew, the card offers the SSID the node took, never a password.
        ConnectSsidCardState again(rig.services(), kNodeMac, nullptr);
        EXPECT_EQ(again.fieldText(0), "Stage \"Net\"");
        EXPECT_EQ(again.fieldText(1), "");
    }
}

TEST(LegacyNodeCards, ForceApAsksFirstAndSendsUntilTheNodeLeaves) {
    FakeNodeRig rig;
    rig.announce(dravoReply());
    ForceApCardState card(rig.services(), kNodeMac, nullptr);
    ASSERT_EQ(card.actions().size(), 1);
    EXPECT_EQ(card.actions()[0].toMap().value("tooltip").toString(), "Only you have the power");
    card.trigger(0);
    EXPECT_EQ(card.confirmation().value("title").toString(), "Are you sure?!");
    card.confirmCancel();
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
    card.trigger(0);
    card.confirmAccept();
    rig.run(4500ms);
    EXPECT_EQ(rig.receivedWithOpcode(0xF800).size(), 13u);
    EXPECT_EQ(rig.dialogs.infoTitle(), "Done!");
}

// Each Wi-Fi card's outcome as its dialog words it. The force-AP command and the join's last
// step expect the node to leave this network, so silence reads "Done!" / "Done." and an answer
// says the node stayed; the access-point password waits for the node's acknowledgement.
TEST(LegacyNodeCards, WifiCardsSayEachOutcomeAsWorded) {
    enum class Card { forceAp, apPassword, join };
    struct Case {
        Card card;
        bool answers; // the node answers the card's last request
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {Card::forceAp, true, "Ok", "Looks like you were already in AP mode!"},
        {Card::forceAp, false, "Done!",
         "The device should now be in AP mode. Please check for it in your phone/tablet's wifi "
         "settings."},
        {Card::apPassword, true, "Secured", "The device took the new password."},
        {Card::apPassword, false, "Security Breach!",
         "Failed to set password. The device probably lost connections."},
        {Card::join, true, "Hmmmm",
         "Either something failed or the device was already on the Stage network"},
        {Card::join, false, "Done.",
         "Try connecting your phone to Stage, you should see your device there. This device "
         "should have disconnected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Prefs prefs;
        FakeNodeRig rig;
        rig.announce(dravoReply());
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            const int op = artnetGetOpCode(req);
            // The join's SSID and password are taken; the last request is the card's own.
            if (op == 0x2400 && (c.card == Card::join || c.answers))
                out.push_back({kNodeIp, ack()});
            if (op == 0xF800 && c.answers) out.push_back({kNodeIp, dravoReply()});
            return out;
        };
        std::unique_ptr<NodeCardState> card;
        switch (c.card) {
        case Card::forceAp:
            card = std::make_unique<ForceApCardState>(rig.services(), kNodeMac, nullptr);
            card->trigger(0);
            card->confirmAccept();
            break;
        case Card::apPassword:
            card = std::make_unique<ApPasswordCardState>(rig.services(), kNodeMac, nullptr);
            card->setFieldText(0, QStringLiteral("Backstage1"));
            card->save();
            break;
        case Card::join:
            card = std::make_unique<ConnectSsidCardState>(rig.services(), kNodeMac, nullptr);
            card->setFieldText(0, QStringLiteral("Stage"));
            card->setFieldText(1, QStringLiteral("W1fiPass"));
            card->save();
            break;
        }
        ASSERT_TRUE(rig.runUntil([&] { return rig.dialogs.info(); }, 20s));
        EXPECT_FALSE(rig.dialogs.loading());
        EXPECT_EQ(rig.dialogs.infoTitle(), c.title);
        EXPECT_EQ(rig.dialogs.infoMessage(), c.message);
    }
}

// No password reaches a log line at any level, through the whole path of both password cards
// (requests, resends, time-outs, commands).
TEST(LegacyNodeCards, NoPasswordInAnyLogLine) {
    Prefs prefs;
    const QString wifi = QStringLiteral("W1fiSecret-42");
    const QString ap = QStringLiteral("ApSecret-777");
    QStringList lines;
    const LogLevel before = Logs::minVerbosity();
    Logs::setMinVerbosity(LogLevel::verbose);
    auto previous = Logs::setSink(
        [&](const LogRecord& r) { lines << r.text + r.message + r.error + r.stackTrace; });
    {
        FakeNodeRig rig;
        rig.announce(dravoReply());
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            if (artnetGetOpCode(req) == 0x2400) out.push_back({kNodeIp, ack()});
            return out;
        };
        ConnectSsidCardState join(rig.services(), kNodeMac, nullptr);
        join.setFieldText(0, QStringLiteral("Stage"));
        join.setFieldText(1, wifi);
        join.save();
        rig.run(9s, 100ms);
        ApPasswordCardState apCard(rig.services(), kNodeMac, nullptr);
        apCard.setFieldText(0, ap);
        apCard.save();
        rig.run(1s);
        rig.script = {};
        apCard.setFieldText(0, ap);
        apCard.save(); // unanswered: resends and a time-out
        rig.run(5s);
        EXPECT_EQ(rig.dialogs.infoTitle(), "Security Breach!");
    }
    Logs::setSink(previous);
    Logs::setMinVerbosity(before);
    ASSERT_FALSE(lines.isEmpty());
    const QString wifiHex = QString::fromLatin1(wifi.toLatin1().toHex()).toUpper();
    const QString apHex = QString::fromLatin1(ap.toLatin1().toHex()).toUpper();
    for (const QString& l : lines) {
        EXPECT_FALSE(l.contains(wifi) || l.contains(ap)) << l.toStdString();
        EXPECT_FALSE(l.toUpper().contains(wifiHex.left(12)) || l.toUpper().contains(apHex.left(12)))
            << l.toStdString();
    }
}

// Reboot and reset: the card probes the node with ArtPoll after the command, for a reply
// alone proves nothing (the engine's own polls keep bringing them). A reboot counts once the
// node went silent and came back; a node that keeps answering or stays away did not show one.
// A reset counts once the node went silent; one that keeps answering gets the advice to try
// again. Replies from another address never count as the node. Each outcome in its words.
TEST(LegacyNodeCards, RebootAndResetWaitForSilenceThenReturn) {
    enum class Node { rebootsAndReturns, ignores, staysAway, strangerAnswers };
    struct Case {
        bool reset;
        Node node;
        const char* title;
        const char* message;
    };
    const char* const asleep = "The device is probably just taking a minute";
    const char* const strange = "However we received a strange message from the Dravo. We "
                                "recommend trying again just to be sure.";
    const char* const forgotten =
        "You'll want to exit this page, the device is slowly being forgotten.";
    const Case cases[] = {
        {false, Node::rebootsAndReturns, "Rebooted Successfully", "Ok"},
        {false, Node::ignores, "It stayed asleep", asleep},
        {false, Node::staysAway, "It stayed asleep", asleep},
        {false, Node::strangerAnswers, "It stayed asleep", asleep},
        {true, Node::staysAway, "Success!", forgotten},
        {true, Node::ignores, "Factory Reset Complete", strange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeNodeRig rig;
        rig.announce(dravoReply());
        std::optional<Monotonic> downSince;
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            const int op = artnetGetOpCode(req);
            if (op == 0x2400 && c.node != Node::ignores) downSince = kl::clock().monotonic();
            if (op != 0x2000) return out;
            const bool down = downSince && (c.node != Node::rebootsAndReturns ||
                                            kl::clock().monotonic() - *downSince < 5s);
            if (!down) out.push_back({kNodeIp, dravoReply()});
            if (down && c.node == Node::strangerAnswers) out.push_back({kStrangerIp, dravoReply()});
            return out;
        };
        DravoAdminCardState card(rig.services(), kNodeMac, nullptr);
        card.choose(c.reset ? 3 : 0);
        EXPECT_TRUE(card.confirmation().value("open").toBool());
        card.confirmAccept();
        ASSERT_TRUE(rig.waitReceived(1));
        const QByteArray command = rig.received[0].data;
        EXPECT_EQ(commandData(command),
                  c.reset ? QByteArray("{\"Action\":51}") : QByteArray("{\"Action\":50}"));
        EXPECT_EQ(rig.dialogs.loadingTitle(), c.reset ? "Resetting" : "Rebooting");
        EXPECT_EQ(rig.dialogs.loadingMessage(),
                  c.reset ? "please stand by." : "waiting for response...");
        EXPECT_TRUE(rig.runUntil([&] { return rig.dialogs.info(); }, 45s, 250ms));
        EXPECT_FALSE(rig.dialogs.loading());
        EXPECT_EQ(rig.dialogs.infoTitle(), c.title);
        EXPECT_EQ(rig.dialogs.infoMessage(), c.message);
        EXPECT_EQ(rig.receivedWithOpcode(0x2400).size(), 1u); // the command goes once
        for (const Received& r : rig.received)
            EXPECT_EQ(r.at, kNodeIp);
    }
}

TEST(LegacyNodeCards, RebootWithTheEngineDownSendsNothing) {
    FakeNodeRig rig;
    rig.announce(dravoReply());
    rig.transport->up = false;
    DravoAdminCardState card(rig.services(), kNodeMac, nullptr);
    card.choose(0);
    card.confirmAccept();
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
    EXPECT_FALSE(rig.dialogs.loading());
    EXPECT_EQ(rig.dialogs.infoMessage(), "The network engine is not running — nothing was sent.");
}

namespace {
// The node's answer to a block: status 0 asks for `block`, 1 says the image is good.
QByteArray firmwareReply(int status, quint32 block) {
    QByteArray b(36, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = char(0xF3);
    b[11] = 14;
    b[14] = char(status);
    for (int i = 0; i < 4; ++i)
        b[15 + i] = char((block >> (8 * i)) & 0xFF);
    return b;
}
quint32 u32At(const QByteArray& b, int at) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}
} // namespace

// Update and Fix Show: the shipped image only, to the node's address, with the progress dialog
// following the transfer; what comes after a good transfer goes to the node alone.
TEST(LegacyNodeCards, UpdateAndFixShowSendTheShippedImageToTheNodeAlone) {
    enum class Node { answers, strangerAnswers, silent };
    struct Case {
        bool show;
        Node node;
        const char* text;
        const char* action;
    };
    const Case cases[] = {
        {false, Node::answers, "Flashing complete!", "Finish Update!"},
        {true, Node::answers, "Upload Complete", "Finish Upload!"},
        {false, Node::strangerAnswers, "Failed - Reboot Dravo, and try again", ""},
        {true, Node::silent, "Failed - Please try again", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Prefs prefs;
        FakeNodeRig rig;
        rig.announce(nodeReply());
        auto ota = std::make_shared<OtaProgress>();
        std::optional<LegacyOtaOptions> taken;
        std::optional<QHostAddress> device;
        NodeCardServices s = rig.services();
        s.ota = ota;
        s.runLegacyTransfer = [&](std::optional<QHostAddress> d, LegacySendPacket send,
                                  LegacyOtaOptions o) {
            taken = o;
            device = d;
            // Two blocks of the shipped image; the user's folder is never asked.
            o.readAsset = [](const QString&) { return FirmwareWords(700, 0x1234); };
            startOTA(
                d, std::move(send), [ota](double v) { ota->applyLegacy(v); }, o);
        };
        s.cancelLegacyTransfer = [] { cancelOTA(); };
        rig.onIncoming = [](const QByteArray& b, const QHostAddress& from) {
            if (artnetGetOpCode(b) == 0xF300) otaPacketCallback(b, from);
        };
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            if (artnetGetOpCode(req) != 0xF200 || c.node == Node::silent) return out;
            const int type = quint8(req[14]);
            const QByteArray answer = type == 2 || type == 49
                                          ? firmwareReply(1, u32At(req, 20))
                                          : firmwareReply(0, u32At(req, 20) + 1);
            out.push_back({c.node == Node::answers ? kNodeIp : kStrangerIp, answer});
            return out;
        };
        DravoAdminCardState card(s, kNodeMac, nullptr);
        card.choose(c.show ? 2 : 1);
        ASSERT_TRUE(card.confirmation().value("open").toBool());
        EXPECT_EQ(card.confirmation().value("title").toString(),
                  c.show ? "The show must go on!" : "Update Available!");
        card.confirmAccept();
        ASSERT_TRUE(taken);
        EXPECT_EQ(device, kNodeIp);
        EXPECT_EQ(taken->binPath, c.show ? "show.opf" : "firmware.bin");
        EXPECT_EQ(taken->isFirmware, !c.show);
        ASSERT_TRUE(taken->readDocument);
        EXPECT_FALSE(taken->readDocument(*taken->binPath));
        EXPECT_TRUE(card.progressShown());
        EXPECT_EQ(card.progressTitle(), c.show ? "Uploading..." : "Flashing...");
        EXPECT_TRUE(rig.runUntil([&] { return ota->status() != OtaStatus::updating; }, 200s, 1s));
        EXPECT_EQ(card.progressText(), c.text);
        EXPECT_EQ(card.progressAction(), c.action);
        rig.settle();
        // A good firmware image is announced with the node's name; nothing else is.
        const QString name = ArtnetPollReplyPacket(QByteArrayView(nodeReply())).shortName();
        EXPECT_EQ(card.message(),
                  !c.show && c.node == Node::answers
                      ? "Firmware has successfully updated. Rebooting " + name + " now."
                      : QString());
        const size_t before = rig.received.size();
        if (*c.action) {
            card.finishProgress();
            rig.run(200ms, 10ms);
            EXPECT_FALSE(card.progressShown());
            std::vector<QByteArray> after;
            for (size_t i = before; i < rig.received.size(); ++i)
                after.push_back(rig.received[i].data);
            if (c.show) {
                ASSERT_EQ(after.size(), 6u);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(commandData(after[size_t(i)]), "{\"Action\":204}");
                    EXPECT_EQ(artnetGetOpCode(after[size_t(i + 3)]), 0x2000);
                }
            } else {
                ASSERT_EQ(after.size(), 3u);
                EXPECT_EQ(commandData(after[0]), "{\"Action\":50}");
            }
        } else {
            card.cancelProgress();
            EXPECT_FALSE(card.progressShown());
        }
        // The firmware's own reboot after a good image: three more, to the node.
        if (!c.show && c.node == Node::answers) {
            size_t reboots = 0;
            for (const QByteArray& b : rig.receivedWithOpcode(0x2400))
                reboots += commandData(b) == "{\"Action\":50}";
            EXPECT_EQ(reboots, 6u);
        }
        for (const Received& r : rig.received)
            EXPECT_EQ(r.at, kNodeIp);
    }
}

TEST(LegacyNodeCards, TransfersNeedTheEngineAndSayWhyNot) {
    Prefs prefs;
    FakeNodeRig rig;
    rig.announce(nodeReply());
    rig.transport->up = false;
    bool started = false;
    NodeCardServices s = rig.services();
    s.ota = std::make_shared<OtaProgress>();
    s.runLegacyTransfer = [&](std::optional<QHostAddress>, LegacySendPacket, LegacyOtaOptions) {
        started = true;
    };
    DravoAdminCardState card(s, kNodeMac, nullptr);
    card.choose(2);
    card.confirmAccept();
    card.choose(1);
    EXPECT_FALSE(card.confirmation().value("open").toBool());
    EXPECT_FALSE(started);
    EXPECT_FALSE(card.progressShown());
    EXPECT_TRUE(rig.dialogs.info());
    EXPECT_EQ(rig.dialogs.infoTitle(), "Nothing Sent");
    EXPECT_TRUE(rig.received.empty());
}

namespace {
QByteArray halvexReply() {
    QByteArray r = nodeReply();
    const int esta = artnetIdentity().fourthFamilyEstaCode;
    r[24] = char(esta & 0xFF);
    r[25] = char((esta >> 8) & 0xFF);
    r[122] = 10; // DMX address
    r.replace(134, 5, "Stage");
    return r;
}
} // namespace

TEST(HalvexSetupCards, AddressAndWifiPayloads) {
    EXPECT_EQ(halvexAddressCommand(1).mid(16), QByteArray::fromHex("11030100"));
    EXPECT_EQ(halvexAddressCommand(512).mid(16), QByteArray::fromHex("11030002"));
    EXPECT_EQ(halvexAddressCommand(300).mid(16), QByteArray::fromHex("11032C01"));
    QString why;
    const QByteArray wifi =
        halvexWifiCommand(QStringLiteral("Stage"), QStringLiteral("12345"), &why);
    ASSERT_EQ(wifi.size(), 16 + 97);
    EXPECT_EQ(quint8(wifi[16]), 16);
    EXPECT_EQ(wifi.mid(17, 5), QByteArray("Stage"));
    EXPECT_EQ(wifi.mid(16 + 33, 5), QByteArray("12345"));
    EXPECT_EQ(wifi.mid(16 + 38), QByteArray(59, 0));
    EXPECT_TRUE(halvexWifiCommand(QString(32, 'n'), QString(64, 'p'), &why).size() == 113);
    // What the payload cannot carry whole is refused, never cut.
    EXPECT_TRUE(halvexWifiCommand(QString(40, 'n'), {}, &why).isEmpty());
    EXPECT_EQ(why, "The network name can have at most 32 characters. Nothing was sent.");
    EXPECT_TRUE(halvexWifiCommand(QStringLiteral("Net"), QString(65, 'p'), &why).isEmpty());
    EXPECT_TRUE(halvexWifiCommand(QStringLiteral("Net\u2603"), {}, &why).isEmpty());

    FakeNodeRig rig;
    rig.announce(halvexReply());
    HalvexDmxAddressCardState address(rig.services(), kNodeMac, nullptr);
    EXPECT_EQ(address.fieldText(0), "10");
    for (const auto& [entry, error] :
         std::vector<std::pair<QString, QString>>{{"513", "The address cannot be bigger than 512"},
                                                  {"0", "The address has to be at least 1"},
                                                  {"", "Please enter in a number"}}) {
        address.setFieldText(0, entry);
        address.save();
        EXPECT_EQ(address.fieldError(0), error);
    }
    address.fieldTapped(0);
    EXPECT_EQ(address.numberPad().value("start").toInt(), 1);
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
    HalvexSsidCardState ssid(rig.services(), kNodeMac, nullptr);
    EXPECT_EQ(ssid.fieldText(0), "Stage");
    ssid.setFieldText(0, QString(40, 'n'));
    ssid.save();
    EXPECT_EQ(ssid.fieldError(0),
              "The network name can have at most 32 characters. Nothing was sent.");
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
}

// The reset goes at once, nothing asks first; the node's own ArtCommand confirms it and
// removes it from the registry; a stranger's does not.
TEST(HalvexSetupCards, FactoryResetSendsAtOnceAndCountsOnlyTheNodesAnswer) {
    for (bool stranger : {false, true}) {
        SCOPED_TRACE(stranger);
        FakeNodeRig rig;
        rig.announce(halvexReply());
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            if (artnetGetOpCode(req) == 0x2400)
                out.push_back({stranger ? kStrangerIp : kNodeIp, ack()});
            return out;
        };
        HalvexFactoryResetCardState card(rig.services(), kNodeMac, nullptr);
        card.trigger(0);
        EXPECT_FALSE(card.confirmation().value("open").toBool());
        ASSERT_TRUE(rig.waitReceived(1));
        EXPECT_EQ(rig.received[0].data.mid(16), QByteArray(1, char(22)));
        EXPECT_EQ(rig.dialogs.loadingTitle(), "Resetting");
        EXPECT_TRUE(rig.runUntil([&] { return rig.dialogs.info(); }, 15s, 500ms));
        EXPECT_EQ(rig.dialogs.infoTitle(), stranger ? "Failed to reset Halvex." : "Success!");
        EXPECT_EQ(rig.dialogs.infoMessage(),
                  stranger ? "Please try again." : "Please exit the Halvex™ configuration page.");
        EXPECT_EQ(rig.registry->count(), stranger ? 1 : 0);
    }
}

// The recorder card while it waits: one ArtPoll a build, and a stop the node has not taken yet
// goes again, five packets, with every build that still sees the node recording. A reply that
// changes nothing rebuilds nothing, so the card asks no more until the node's entry changes;
// after 20 s it settles on the state it saw when it began to wait.
TEST(RecordingControlsCard, WaitingPollsOnceABuildAndRepeatsAStopWithEveryBuild) {
    for (bool nodeStops : {true, false}) {
        SCOPED_TRACE(nodeStops);
        FakeNodeRig rig;
        int recorder = 13;
        char name = 'a'; // a byte of the long name: a change of the entry that is not the state
        auto reply = [&] {
            QByteArray r = dravoReply();
            r[197] = char(recorder);
            r[44] = name;
            return r;
        };
        rig.announce(reply());
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            const int op = artnetGetOpCode(req);
            if (op == 0x2400 && commandData(req) == "{\"Action\":82}" && nodeStops) recorder = 13;
            if (op == 0x2000) out.push_back({kNodeIp, reply()});
            return out;
        };
        auto commands = [&] { return rig.receivedWithOpcode(0x2400).size(); };
        auto polls = [&] { return rig.receivedWithOpcode(0x2000).size(); };
        RecordingControlsCardState card(rig.services(), kNodeMac, false, nullptr);
        EXPECT_EQ(card.buttonState(), 13);
        ASSERT_EQ(card.options().size(), 2);
        card.choose(0); // Record
        card.confirmAccept();
        EXPECT_EQ(card.buttonState(), 17);
        EXPECT_EQ(card.statusLine(), "Initializing Recorder");
        rig.run(2s, 100ms);
        EXPECT_EQ(commands(), 5u);
        EXPECT_EQ(polls(), 1u); // the node's answer changed nothing: no build, no poll
        EXPECT_TRUE(card.waiting());

        recorder = 18; // the node reports that it records (the engine's poll, say)
        rig.announce(reply());
        rig.settle();
        EXPECT_EQ(card.buttonState(), 18);
        EXPECT_EQ(card.statusLine(), "Recording");
        EXPECT_FALSE(card.waiting());
        EXPECT_EQ(polls(), 1u);

        card.choose(0); // Stop: its burst, and the build that follows sends it again
        EXPECT_EQ(card.buttonState(), 257);
        rig.run(500ms, 100ms);
        EXPECT_EQ(commands(), 5u + 10u);
        EXPECT_EQ(polls(), 2u);
        if (nodeStops) {
            EXPECT_EQ(card.buttonState(), 13); // the poll's answer showed it idle
            continue;
        }
        EXPECT_EQ(card.buttonState(), 257);
        name = 'b'; // the node's entry changes while it still records
        rig.announce(reply());
        rig.settle();
        EXPECT_EQ(commands(), 5u + 15u);
        EXPECT_EQ(polls(), 3u);
        // The give-up after 20 s. Meanwhile the node's entry still changes now and then (its
        // signal fades between answers, as nothing else polls here), and each such build
        // polls once and sends the stop again.
        rig.run(21s, 500ms);
        EXPECT_EQ(card.buttonState(), 18);
        const size_t stops = commands() - 5, asked = polls() - 1;
        EXPECT_EQ(stops, 5 * (1 + asked)); // the press's burst, then five with each build's poll
    }
}

// "Record" asks first on every press, whether or not the node holds a playback file: nothing
// goes out before "RECORD"; "Cancel" leaves the recorder as it was.
TEST(RecordingControlsCard, RecordAsksAboutOverwritingEveryTime) {
    for (const bool holdsFile : {false, true}) {
        SCOPED_TRACE(holdsFile);
        FakeNodeRig rig;
        QByteArray r = dravoReply();
        r[197] = 13;                      // ready to record
        r[120] = char(holdsFile ? 2 : 0); // the player's file
        rig.announce(r);
        RecordingControlsCardState card(rig.services(), kNodeMac, false, nullptr);
        int monitorOpened = 0;
        QObject::connect(&card, &RecordingControlsCardState::monitorRequested,
                         [&] { ++monitorOpened; });
        ASSERT_EQ(card.statusLine(), "Ready to Record");
        for (const bool accept : {false, true}) {
            card.choose(0); // Record
            const QVariantMap asked = card.confirmation();
            EXPECT_TRUE(asked.value("open").toBool());
            EXPECT_EQ(asked.value("title").toString(), "Overwrite Recording?");
            EXPECT_EQ(asked.value("text").toString(),
                      "This Dravo is only big enough for one of us.\n\nBy making a new one, "
                      "you'll overwrite the current playback file. If you'd like to keep your "
                      "existing recording, save it to your account first.");
            EXPECT_EQ(asked.value("action").toString(), "RECORD");
            rig.run(300ms, 50ms);
            EXPECT_TRUE(rig.receivedWithOpcode(0x2400).empty()) << "nothing before RECORD";
            EXPECT_EQ(card.buttonState(), 13);
            if (!accept) {
                card.confirmCancel();
                EXPECT_FALSE(card.confirmation().value("open").toBool());
                EXPECT_EQ(card.statusLine(), "Ready to Record");
                EXPECT_EQ(monitorOpened, 0);
                continue;
            }
            card.confirmAccept();
        }
        EXPECT_EQ(card.buttonState(), 17);
        EXPECT_EQ(monitorOpened, 1);
        ASSERT_TRUE(rig.waitReceived(5));
        const auto commands = rig.receivedWithOpcode(0x2400);
        ASSERT_EQ(commands.size(), 5u);
        EXPECT_EQ(commandData(commands.front()), "{\"Action\":81}");
    }
}

// The card follows what the node reports at once when no command of its own waits: a node
// that starts recording or monitoring by itself is shown so on its next reply, not "Ready to
// Record" until the give-up timeout; and it is shown ready again once it stops.
TEST(RecordingControlsCard, ANodeThatRecordsByItselfIsShownRecordingAtOnce) {
    for (const int state : {18, 21}) {
        SCOPED_TRACE(state);
        FakeNodeRig rig;
        auto reply = [&](int recorder) {
            QByteArray r = dravoReply();
            r[197] = char(recorder);
            return r;
        };
        rig.announce(reply(13));
        RecordingControlsCardState card(rig.services(), kNodeMac, false, nullptr);
        ASSERT_EQ(card.statusLine(), "Ready to Record");
        rig.announce(reply(state)); // the node's next reply
        EXPECT_EQ(card.buttonState(), state);
        EXPECT_EQ(card.statusLine(), RecordingControlsCardState::statusText(state));
        ASSERT_FALSE(card.options().isEmpty());
        EXPECT_EQ(card.options().front().toMap().value("label").toString(), "Stop");
        EXPECT_FALSE(card.waiting());
        rig.announce(reply(13));
        EXPECT_EQ(card.buttonState(), 13);
        EXPECT_EQ(card.statusLine(), "Ready to Record");
        EXPECT_TRUE(rig.receivedWithOpcode(0x2400).empty()) << "following sends no command";
    }
}

// A node log line is filed under the MAC it names only when it came from that node: over UDP
// from the address the registry holds for the MAC, or over that MAC's own Bluetooth link.
TEST(NodeLogAttribution, OnlyTheNamedNodesOwnLinesCount) {
    FakeNodeRig rig;
    rig.announce(nodeReply());
    const NodeMap& nodes = *rig.registry->state();
    const Mac other{1, 2, 3, 4, 5, 6};
    struct Case {
        Mac line;
        std::optional<QHostAddress> udp;
        std::optional<Mac> link;
        bool filed;
    };
    const Case cases[] = {
        {kNodeMac, kNodeIp, std::nullopt, true},
        {kNodeMac, kStrangerIp, std::nullopt, false}, // someone else claiming the node's MAC
        {other, kNodeIp, std::nullopt, false},        // the node claiming an unknown MAC
        {kNodeMac, std::nullopt, kNodeMac, true},
        {kNodeMac, std::nullopt, other, false},
        {kNodeMac, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TessikLogStream::attributable(nodes, c.line, c.udp, c.link), c.filed)
            << c.line.toString().toStdString();
}

// The wireless families' admin card asks first, sends its text command over the network, and
// says "sent" only when it was.
TEST(BleAdminCard, SaysSentOnlyWhenSent) {
    FakeNodeRig rig;
    ReplySpec shape;
    shape.oem = artnetIdentity().tessikOem;
    rig.announce(nodeReply(shape));
    ZazezevuBleAdminCardState card(rig.services(), kNodeMac, nullptr);
    ASSERT_EQ(card.options().size(), 3); // Reboot, Enable Bluetooth, Reset
    EXPECT_EQ(card.options()[1].toMap().value("label").toString(), "Enable Bluetooth");
    card.choose(0);
    EXPECT_EQ(card.confirmation().value("title").toString(), "Reboot?");
    card.confirmAccept();
    ASSERT_TRUE(rig.waitReceived(1));
    EXPECT_EQ(ArtnetCommandPacket::fromRaw(QByteArrayView(rig.received[0].data)).dataText(),
              "action=restart");
    EXPECT_EQ(card.message(), "Reboot command sent to Tessik.");

    rig.transport->up = false;
    card.choose(2);
    card.confirmAccept();
    rig.settle();
    EXPECT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(card.message(), "The network engine is not running — nothing was sent.");

    // A node known only over its Bluetooth link, with the link down: nothing goes, and the
    // card says why.
    FakeNodeRig ble;
    ble.registry->handlePollReply(
        kNodeMac, std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(nodeReply(shape))),
        TransportType::zazezevuBle);
    ZazezevuBleAdminCardState overLink(ble.services(), kNodeMac, nullptr);
    overLink.choose(0);
    overLink.confirmAccept();
    EXPECT_EQ(overLink.message(), "The Bluetooth link to the device is down — nothing was sent.");
}

// The third family's text commands: asked first where the card asks, "sent" only when sent.
namespace {
// A firmware catalogue that cannot be reached: the controller answers from its built-in version.
struct OfflineHttp final : FirmwareHttp {
    void get(const QUrl&, FirmwareHttpDone done) override {
        done(0, {}, QStringLiteral("offline"));
    }
};
} // namespace

// Update: the check, the confirmation with the versions, the transfer over the node's route
// with the progress dialog following the shared progress, and no start without a route.
TEST(BleAdminCard, UpdateChecksThenRunsOnlyWithARoute) {
    Prefs prefs;
    QTemporaryDir support;
    FakeNodeRig rig;
    ReplySpec shape;
    shape.oem = artnetIdentity().tessikOem;
    rig.announce(nodeReply(shape)); // firmware 0.0
    auto ota = std::make_shared<OtaProgress>();
    std::optional<NodeId> ranFor;
    QPromise<bool> outcome;
    NodeCardServices s = rig.services();
    s.ota = ota;
    s.otaController = [&](const DeviceProfile& p) {
        FirmwareEnvironment env;
        env.http = std::make_shared<OfflineHttp>();
        env.baseUrl = QStringLiteral("https://catalogue.invalid/api");
        env.supportDir = support.path();
        env.readAsset = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };
        return otaControllerForProfile(p, env);
    };
    s.runFirmwareUpdate = [&](ZazezevuOtaController&, const NodeId& node) {
        ranFor = node;
        outcome.start();
        return outcome.future();
    };
    ZazezevuBleAdminCardState card(s, kNodeMac, nullptr);
    ASSERT_EQ(card.options().size(), 4); // Reboot, Enable Bluetooth, Update, Reset
    EXPECT_EQ(card.options()[2].toMap().value("label").toString(), "Update");
    card.choose(2);
    ASSERT_TRUE(rig.runUntil([&] { return card.confirmation().value("open").toBool(); }, 5s));
    EXPECT_FALSE(rig.dialogs.loading());
    EXPECT_EQ(card.confirmation().value("title").toString(), "Update Available!");
    EXPECT_EQ(card.confirmation().value("text").toString(),
              "Your Tessik is currently v0.0. A new firmware version is available: v1.0.");

    // The engine stops before the answer: nothing starts, and the card says why.
    rig.transport->up = false;
    card.confirmAccept();
    EXPECT_FALSE(ranFor);
    EXPECT_FALSE(card.progressShown());
    EXPECT_EQ(rig.dialogs.infoTitle(), "Update Not Started");
    rig.dialogs.closeInfo();

    rig.transport->up = true;
    card.choose(2);
    ASSERT_TRUE(rig.runUntil([&] { return card.confirmation().value("open").toBool(); }, 5s));
    card.confirmAccept();
    ASSERT_TRUE(ranFor);
    EXPECT_EQ(ranFor->mac, kNodeMac);
    EXPECT_TRUE(card.progressShown());
    EXPECT_EQ(card.progressTitle(), "Updating...");
    ota->updateProgress(0.425);
    EXPECT_EQ(card.progressText(), "42.5%");
    EXPECT_EQ(card.progressCancel(), "Cancel");
    outcome.addResult(false);
    outcome.finish();
    rig.settle();
    EXPECT_EQ(card.progressTitle(), "Update Failed");
    EXPECT_TRUE(card.progressText().contains("has a strong WiFi connection"));
    EXPECT_EQ(card.progressCancel(), "Close");
    card.cancelProgress();
    EXPECT_FALSE(card.progressShown());
    EXPECT_EQ(ota->status(), OtaStatus::idle);
}

// Over Bluetooth a family with a lowest updatable firmware offers Update from that version on.
TEST(BleAdminCard, UpdateOverBluetoothNeedsTheMinimumFirmware) {
    for (const auto& [minor, offered] : {std::pair{1, false}, std::pair{2, true}}) {
        FakeNodeRig rig;
        ReplySpec shape;
        shape.oem = artnetIdentity().pellixOem;
        QByteArray reply = nodeReply(shape);
        reply[16] = 1;
        reply[17] = char(minor);
        rig.registry->handlePollReply(
            kNodeMac, std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(reply)),
            TransportType::zazezevuBle);
        NodeCardServices s = rig.services();
        s.otaController = [](const DeviceProfile&) -> std::unique_ptr<ZazezevuOtaController> {
            return nullptr;
        };
        s.runFirmwareUpdate = [](ZazezevuOtaController&, const NodeId&) {
            return QtFuture::makeReadyFuture(false);
        };
        ZazezevuBleAdminCardState card(s, kNodeMac, nullptr);
        EXPECT_EQ(card.updateOffered(), offered) << "firmware 1." << minor;
    }
}

TEST(QuindleCards, TextCommandsAndHonestMessages) {
    FakeNodeRig rig;
    ReplySpec shape;
    shape.oem = artnetIdentity().quindleOem;
    rig.announce(nodeReply(shape));
    QuindleNetworkModeCardState mode(rig.services(), kNodeMac, nullptr);
    QuindleOperatingModeCardState route(rig.services(), kNodeMac, nullptr);
    QuindleCrmxCardState crmx(rig.services(), kNodeMac, nullptr);
    auto text = [&](size_t i) {
        return ArtnetCommandPacket::fromRaw(QByteArrayView(rig.received[i].data)).dataText();
    };

    mode.choose(0);
    EXPECT_EQ(mode.confirmation().value("title").toString(), "Switch to WiFi?");
    mode.confirmAccept();
    ASSERT_TRUE(rig.waitReceived(1));
    EXPECT_EQ(text(0), "network=wifi");
    EXPECT_EQ(mode.message(), "WiFi mode sent — your Quindle is rebooting.");

    route.choose(3);
    route.confirmAccept();
    ASSERT_TRUE(rig.waitReceived(2));
    EXPECT_EQ(text(1), "source=network&dest=crmx");
    EXPECT_EQ(route.message(), "Route sent: Network → CRMX.");

    crmx.choose(0); // Link: at once
    ASSERT_TRUE(rig.waitReceived(3));
    EXPECT_EQ(text(2), "crmx=link");
    crmx.choose(1);
    EXPECT_EQ(crmx.confirmation().value("title").toString(), "Unlink CRMX?");
    crmx.confirmCancel();

    rig.transport->up = false;
    mode.choose(3);
    mode.confirmAccept();
    EXPECT_EQ(mode.message(), "The network engine is not running — nothing was sent.");
    rig.registry->removeNode(NodeId{kNodeMac, TransportType::udp});
    crmx.choose(0);
    EXPECT_EQ(crmx.message(), "Device not found — nothing sent.");
    rig.settle();
    EXPECT_EQ(rig.received.size(), 3u);
}

TEST(BleLinkCards, AutoConnectSwitchAndCredentialsVisibility) {
    Prefs prefs;
    FakeNodeRig rig;
    ReplySpec shape;
    shape.oem = artnetIdentity().pellixOem;
    rig.announce(nodeReply(shape));
    auto services = rig.services();
    services.autoConnect = std::make_shared<BleAutoConnect>();
    BleAutoConnectCardState autoConnect(services, kNodeMac, nullptr);
    EXPECT_EQ(autoConnect.statusLine(), "Manual pairing required");
    autoConnect.choose(0);
    EXPECT_EQ(autoConnect.statusLine(), "Will connect automatically");
    EXPECT_TRUE(services.autoConnect->isOn(kNodeMac));

    // Known over the network (too): no credentials card.
    BleNetworkCredentialsCardState overUdp(services, kNodeMac, nullptr);
    EXPECT_FALSE(overUdp.shown());
    FakeNodeRig ble;
    ble.registry->handlePollReply(
        kNodeMac, std::make_shared<const ArtnetPollReplyPacket>(QByteArrayView(nodeReply(shape))),
        TransportType::zazezevuBle);
    BleNetworkCredentialsCardState overLink(ble.services(), kNodeMac, nullptr);
    EXPECT_TRUE(overLink.shown());
    EXPECT_FALSE(overLink.isEditing());
    overLink.fieldFocused(0);
    EXPECT_TRUE(overLink.isEditing());
    overLink.save();
    EXPECT_EQ(overLink.fieldError(0), "Please enter an SSID");
}
