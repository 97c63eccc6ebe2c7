// The node cards against a fake node on loopback: a change is confirmed only by the node
// asked showing the new value; a reply with the old value, a reply from another address or
// silence end in the card's failure. Packet bytes, form checks, confirmations of destructive
// commands and the tab registry are checked here too.
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/profiles/dravo_profile.h"
#include "Models/Data/artnet/profiles/halvex_profile.h"
#include "Models/Data/artnet/profiles/pellix_profile.h"
#include "Models/Data/artnet/profiles/quindle_profile.h"
#include "Models/Data/artnet/profiles/standard_artnet4_profile.h"
#include "Models/Data/artnet/profiles/tessik_profile.h"
#include "Pages/Devices/Node_Cards/ip_cards.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Pages/Devices/Node_Cards/node_identity_cards.h"
#include "Pages/Devices/Node_Cards/port_cards.h"
#include "fake_node_rig.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
using namespace std::chrono_literals;

namespace {

// The reply a node gives once it applied an ArtAddress's port fields to one bind index.
QByteArray applyAddress(const QByteArray& request, ReplySpec shape) {
    ArtnetAddressPacket a;
    a.copyFromRaw(QByteArrayView(request), int(request.size()));
    if (a.programNetSwitchEnable()) shape.net = a.netSwitch();
    if (a.programSubSwitchEnable()) shape.sub = a.subSwitch();
    for (int i = 0; i < 4 && size_t(i) < shape.swOut.size(); ++i)
        if (a.getProgramSwOutEnable(i)) shape.swOut[size_t(i)] = a.swOut()[size_t(i)] & 0x0F;
    if (!a.shortName().isEmpty()) shape.shortName = a.shortName().toLatin1();
    if (!a.longName().isEmpty()) shape.longName = a.longName().toLatin1();
    return nodeReply(shape);
}

enum class Answer { applies, oldValue, fromStranger, silent };
const char* name(Answer a) {
    switch (a) {
    case Answer::applies:
        return "applies";
    case Answer::oldValue:
        return "oldValue";
    case Answer::fromStranger:
        return "fromStranger";
    case Answer::silent:
        return "silent";
    }
    return "";
}

// A fake node that answers every ArtAddress as `how` says.
FakeNodeRig::Script addressScript(Answer how, ReplySpec shape) {
    return [how, shape](const QByteArray& req, const QHostAddress&) {
        std::vector<std::pair<QHostAddress, QByteArray>> out;
        if (artnetGetOpCode(req) != 0x6000) return out;
        switch (how) {
        case Answer::applies:
            out.push_back({kNodeIp, applyAddress(req, shape)});
            break;
        case Answer::oldValue:
            out.push_back({kNodeIp, nodeReply(shape)});
            break;
        case Answer::fromStranger:
            out.push_back({kStrangerIp, applyAddress(req, shape)});
            break;
        case Answer::silent:
            break;
        }
        return out;
    };
}

} // namespace

// The road of a universe change: entry, save, ArtAddress to the node, the node's next reply.
TEST(NodeCards, UniverseChangeIsConfirmedOnlyByTheNodeShowingIt) {
    for (Answer how : {Answer::applies, Answer::oldValue, Answer::fromStranger, Answer::silent}) {
        SCOPED_TRACE(name(how));
        FakeNodeRig rig;
        ReplySpec shape;
        shape.numPorts = 1;
        shape.swOut = {3};
        rig.announce(nodeReply(shape));
        PortUniverseCardState card(rig.services(), kNodeMac, 0, nullptr);
        ASSERT_TRUE(card.shown());
        EXPECT_EQ(card.title(), "Artnet Universe: 3");
        EXPECT_EQ(card.fieldText(0), "3");

        rig.script = addressScript(how, shape);
        card.fieldTapped(0);
        EXPECT_TRUE(card.isEditing());
        EXPECT_EQ(card.numberPad().value("start").toInt(), 3);
        card.applyNumber(QStringLiteral("5"));
        card.save();
        EXPECT_FALSE(card.isEditing());
        EXPECT_TRUE(rig.dialogs.loading());
        ASSERT_TRUE(rig.waitReceived(1));
        rig.run(4500ms);

        const bool ok = how == Answer::applies;
        EXPECT_FALSE(rig.dialogs.loading());
        EXPECT_EQ(rig.dialogs.infoTitle(), ok ? "Universe Set" : "We got lost in the Cosmos");
        EXPECT_EQ(rig.dialogs.infoMessage(),
                  ok ? QStringLiteral("Artnet universe has been set") : sharedFailMessage());
        // The title follows the registry (a stranger's reply with the node's MAC lands there
        // too); the confirmation above does not.
        if (how != Answer::fromStranger) {
            EXPECT_EQ(card.title(), ok ? "Artnet Universe: 5" : "Artnet Universe: 3");
        }
        // 13 sends when nothing confirms; the first confirming reply ends them.
        const size_t sent = rig.receivedWithOpcode(0x6000).size();
        EXPECT_EQ(sent, ok ? 1u : 13u);
        for (const Received& r : rig.received)
            EXPECT_EQ(r.at, kNodeIp); // nothing went anywhere but the node
    }
}

TEST(NodeCards, UniverseBytesAndLimits) {
    FakeNodeRig rig;
    ReplySpec shape; // one reply of four ports
    rig.announce(nodeReply(shape));
    PortUniverseCardState card(rig.services(), kNodeMac, 2, nullptr);
    EXPECT_EQ(card.title(), "Port 3 — Artnet Universe: 2");
    card.edit();
    card.applyNumber(QStringLiteral("4660"));
    card.save();
    ASSERT_TRUE(rig.waitReceived(1));
    const QByteArray p = rig.received[0].data;
    ASSERT_EQ(p.size(), 107);
    EXPECT_EQ(quint8(p[12]), 0x92);  // NetSwitch
    EXPECT_EQ(quint8(p[104]), 0x83); // SubSwitch
    EXPECT_EQ(quint8(p[102]), 0x84); // SwOut[2]
    // The other ports' SwOut say "no change" (0x00 would reset them to the node's switches).
    for (int other : {100, 101, 103})
        EXPECT_EQ(quint8(p[other]), 0x7F) << other;
    EXPECT_EQ(quint8(p[13]), 1); // BindIndex
    EXPECT_EQ(quint8(p[105]), 255);

    struct Case {
        bool sacn;
        QString entry;
        QString error;
    };
    const Case cases[] = {
        {false, "0", ""},
        {true, "0", "The universe has to be at least 1"},
        {false, "32768", "The universe cannot be bigger than 32767"},
        {true, "32768", "The universe cannot be bigger than 32767"},
        {false, "abc", "Please enter in a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        FakeNodeRig r2;
        QByteArray reply = nodeReply(shape);
        if (c.sacn) reply[182] = 0x01;
        r2.announce(reply);
        PortUniverseCardState u(r2.services(), kNodeMac, 0, nullptr);
        u.edit();
        u.closeNumberPad();
        u.setFieldText(0, c.entry);
        u.save();
        EXPECT_EQ(u.fieldError(0), c.error);
        r2.settle();
        EXPECT_EQ(r2.received.size(), c.error.isEmpty() ? 1u : 0u);
        EXPECT_EQ(u.isEditing(), !c.error.isEmpty()); // a refused save keeps editing
    }
    // The number pad holds its value within 0..32767 and opens at 0 for a non-number.
    FakeNodeRig r3;
    r3.announce(nodeReply(shape));
    PortUniverseCardState u(r3.services(), kNodeMac, 0, nullptr);
    u.setFieldText(0, QStringLiteral("x"));
    u.edit();
    EXPECT_EQ(u.numberPad().value("start").toInt(), 0);
    u.applyNumber(QStringLiteral("99999"));
    EXPECT_EQ(u.fieldText(0), "32767");
}

// The protocol command shows nothing of itself: only a reply whose port shows the new
// protocol bit confirms it.
TEST(NodeCards, ProtocolChangeWaitsForTheProtocolBit) {
    for (bool shows : {true, false}) {
        SCOPED_TRACE(shows);
        FakeNodeRig rig;
        ReplySpec shape;
        rig.announce(nodeReply(shape));
        PortProtocolCardState card(rig.services(), kNodeMac, 3, nullptr);
        EXPECT_EQ(card.title(), "Port 4 — Protocol: Artnet");
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            QByteArray r = nodeReply(shape);
            if (shows) r[182 + 3] = char(quint8(req[106]) == 0x73 ? 0x01 : 0x00);
            return std::vector<std::pair<QHostAddress, QByteArray>>{{kNodeIp, r}};
        };
        card.choose(1); // sACN
        card.save();
        ASSERT_TRUE(rig.waitReceived(1));
        EXPECT_EQ(quint8(rig.received[0].data[106]), 0x73);
        EXPECT_EQ(quint8(rig.received[0].data[13]), 1);
        rig.run(4500ms);
        EXPECT_EQ(rig.dialogs.infoTitle(), shows ? "Arrived in sACN Land!" : "Crash and burn");
        if (shows) {
            EXPECT_EQ(rig.dialogs.infoMessage(), "Port 4 will now accept sACN data packets!");
            EXPECT_EQ(card.title(), "Port 4 — Protocol: sACN");
        }
    }
}

// An address change: the node answers from its new address, with the new address; a reply
// from a stranger or one that still shows the old address does not confirm. After the
// confirmation the settings query goes to the new address.
TEST(NodeCards, IpChangeIsConfirmedByTheNodeAtItsNewAddress) {
    const QHostAddress mask(QStringLiteral("255.0.0.0")), gw(QStringLiteral("127.0.0.1"));
    for (Answer how : {Answer::applies, Answer::oldValue, Answer::fromStranger, Answer::silent}) {
        SCOPED_TRACE(name(how));
        FakeNodeRig rig;
        rig.announce(nodeReply());
        rig.announceIpSettings(ipProgReply(kNodeIp, mask, gw, false));
        StaticAddressCardState card(StaticAddressCardState::What::ip, rig.services(), kNodeMac,
                                    nullptr);
        ASSERT_TRUE(card.shown());
        EXPECT_EQ(card.title(), "Static Ip Address: 127.0.0.2");
        EXPECT_EQ(card.fieldText(0), "127.0.0.2");
        rig.script = [&](const QByteArray& req, const QHostAddress& at) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            if (artnetGetOpCode(req) != 0xF800 || at != kNodeIp) return out;
            if ((quint8(req[14]) & 0x84) != 0x84) return out;
            switch (how) {
            case Answer::applies:
                out.push_back({kMovedIp, ipProgReply(kMovedIp, mask, gw, false)});
                break;
            case Answer::oldValue:
                out.push_back({kNodeIp, ipProgReply(kNodeIp, mask, gw, false)});
                break;
            case Answer::fromStranger:
                out.push_back({kStrangerIp, ipProgReply(kMovedIp, mask, gw, false)});
                break;
            case Answer::silent:
                break;
            }
            return out;
        };
        card.setFieldText(0, QStringLiteral("127.0.0.4"));
        card.save();
        ASSERT_TRUE(rig.waitReceived(1));
        const QByteArray p = rig.received[0].data;
        EXPECT_EQ(quint8(p[14]), 0x84);
        EXPECT_EQ(p.mid(16, 4), QByteArray::fromHex("7F000004"));
        rig.run(4500ms);
        const bool ok = how == Answer::applies;
        EXPECT_EQ(rig.dialogs.infoTitle(), ok ? "Booyeah!" : "Booo");
        std::vector<Received> queries;
        for (const Received& r : rig.received)
            if (artnetGetOpCode(r.data) == 0xF800 && quint8(r.data[14]) == 0) queries.push_back(r);
        ASSERT_EQ(queries.size(), ok ? 1u : 0u);
        if (ok) {
            EXPECT_EQ(queries[0].at, kMovedIp);
        }
    }
}

// The DHCP switch waits one send and 21 s for an ArtPollReply of the node whose DHCP bit
// shows the choice.
TEST(NodeCards, DhcpChangeWaitsForTheDhcpBit) {
    for (bool shows : {true, false}) {
        SCOPED_TRACE(shows);
        FakeNodeRig rig;
        rig.announce(nodeReply());
        rig.announceIpSettings(
            ipProgReply(kNodeIp, QHostAddress("255.0.0.0"), QHostAddress("127.0.0.1"), true));
        DhcpCardState card(rig.services(), kNodeMac, nullptr);
        EXPECT_EQ(card.title(), "DHCP is On");
        rig.script = [&](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            if (artnetGetOpCode(req) != 0xF800 || quint8(req[14]) == 0) return out;
            QByteArray r = nodeReply();
            r[212] = shows ? 0x00 : 0x02; // Status2 bit 0x02: address from DHCP
            out.push_back({kNodeIp, r});
            return out;
        };
        card.choose(1);
        card.save();
        ASSERT_TRUE(rig.waitReceived(1));
        EXPECT_EQ(quint8(rig.received[0].data[14]), 0x80);
        rig.run(20s, 1s);
        EXPECT_EQ(rig.dialogs.loading(), !shows);
        rig.run(2s, 500ms);
        EXPECT_EQ(rig.dialogs.infoTitle(), shows ? "Success!" : "DHCP Update Failed");
        EXPECT_EQ(rig.receivedWithOpcode(0xF800).size(), shows ? 2u : 1u); // + the query
    }
}

// With the engine down or no route, no card claims a send: it says why and sends nothing.
TEST(NodeCards, NothingIsClaimedWhenNothingCanBeSent) {
    FakeNodeRig rig;
    rig.announce(nodeReply());
    rig.announceIpSettings(ipProgReply(kNodeIp, QHostAddress("255.0.0.0"), QHostAddress(), false));
    rig.transport->up = false;
    PortUniverseCardState universe(rig.services(), kNodeMac, 0, nullptr);
    universe.save();
    EXPECT_FALSE(rig.dialogs.loading());
    EXPECT_EQ(rig.dialogs.infoTitle(), "We got lost in the Cosmos");
    EXPECT_EQ(rig.dialogs.infoMessage(), "The network engine is not running — nothing was sent.");
    DmxMergeCardState merge(rig.services(), kNodeMac, 0, nullptr);
    merge.choose(1);
    EXPECT_EQ(merge.message(), "The network engine is not running — nothing was sent.");
    CombinedNetworkCardState combined(rig.services(), kNodeMac, nullptr);
    combined.trigger(0);
    EXPECT_EQ(combined.message(), "The network engine is not running — nothing was sent.");
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
    EXPECT_EQ(rig.manager.pendingCount(), 0u);
}

// "Reset All" sends the ArtIpProg with Command 0x88 (and nothing else) at once: nothing asks
// first and nothing is said after; the card follows the node's next report.
TEST(NodeCards, ResetAllSendsAtOnceAndSaysNothing) {
    FakeNodeRig rig;
    rig.announce(nodeReply());
    rig.announceIpSettings(ipProgReply(kNodeIp, QHostAddress("255.0.0.0"), QHostAddress(), false));
    CombinedNetworkCardState card(rig.services(), kNodeMac, nullptr);
    card.trigger(0);
    EXPECT_FALSE(card.confirmation().value("open").toBool());
    ASSERT_TRUE(rig.waitReceived(1));
    const QByteArray& sent = rig.received[0].data;
    ASSERT_EQ(sent.size(), 34);
    EXPECT_EQ(quint8(sent[14]), 0x88);
    EXPECT_EQ(sent.mid(15), QByteArray(19, 0));
    EXPECT_EQ(card.message(), "");
    EXPECT_FALSE(rig.dialogs.loading());
    EXPECT_FALSE(rig.dialogs.info());
    rig.settle();
    EXPECT_EQ(rig.received.size(), 1u);
}

TEST(NodeCards, CombinedCardPacketsAndEntries) {
    FakeNodeRig rig;
    rig.announce(nodeReply());
    rig.announceIpSettings(
        ipProgReply(kNodeIp, QHostAddress("255.0.0.0"), QHostAddress("127.0.0.1"), true));
    CombinedNetworkCardState card(rig.services(), kNodeMac, nullptr);
    EXPECT_FALSE(card.fields()[0].toMap().value("enabled").toBool()); // DHCP on: disabled
    card.save();
    ASSERT_TRUE(rig.waitReceived(1));
    EXPECT_EQ(quint8(rig.received[0].data[14]), 0xC0);
    EXPECT_EQ(rig.received[0].data.mid(16, 18), QByteArray(18, 0));
    rig.run(22s, 1s);

    card.choose(1);
    card.setFieldText(0, QStringLiteral("192.168.1.20"));
    card.setFieldText(1, QStringLiteral("255.255.255.0"));
    card.setFieldText(2, QStringLiteral("192.168.01.1"));
    card.save();
    EXPECT_EQ(card.fieldError(2), "Not a vailid internet address");
    card.setFieldText(2, QStringLiteral("192.168.1.1"));
    card.save();
    ASSERT_TRUE(rig.waitReceived(2));
    const QByteArray p = rig.received[1].data;
    EXPECT_EQ(quint8(p[14]), 0x96);
    EXPECT_EQ(p.mid(16, 4), QByteArray::fromHex("C0A80114"));
    EXPECT_EQ(p.mid(20, 4), QByteArray::fromHex("FFFFFF00"));
    EXPECT_EQ(p.mid(26, 4), QByteArray::fromHex("C0A80101"));
}

// Merge, direction and output style send one ArtAddress each at once; cancel merge adds three
// zero ArtDmx on the port's universe.
TEST(NodeCards, ImmediateCommandsOfThePortBehaviourCards) {
    FakeNodeRig rig;
    ReplySpec shape;
    shape.net = 0x01;
    shape.sub = 0x02;
    shape.swOut = {0, 1, 3, 3};
    QByteArray reply = nodeReply(shape);
    reply[182 + 2] = 0x08 | 0x02; // merging, LTP
    reply[174 + 2] = char(0xC0);  // can output and input
    rig.announce(reply);
    DmxMergeCardState merge(rig.services(), kNodeMac, 2, nullptr);
    PortDirectionCardState direction(rig.services(), kNodeMac, 2, nullptr);
    PortSendModeCardState style(rig.services(), kNodeMac, 2, nullptr);
    EXPECT_EQ(merge.title(), "DMX Merge");
    EXPECT_TRUE(merge.options()[1].toMap().value("active").toBool());
    EXPECT_EQ(merge.statusLine(), "Merge active");
    EXPECT_EQ(direction.statusLine(), "Device is both input and output.");
    EXPECT_EQ(direction.title(), "Port 3 Direction");

    merge.choose(0);
    merge.choose(1);
    direction.choose(0);
    direction.choose(1);
    style.choose(0);
    style.choose(1);
    merge.trigger(0);
    ASSERT_TRUE(rig.waitReceived(10));
    const int expected[] = {0x52, 0x12, 0x22, 0x32, 0xB2, 0xA2, 0x01};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(quint8(rig.received[size_t(i)].data[106]), expected[i]) << i;
    for (int i = 7; i < 10; ++i) {
        const QByteArray d = rig.received[size_t(i)].data;
        ASSERT_EQ(d.size(), 530);
        EXPECT_EQ(quint8(d[12]), 1);
        EXPECT_EQ(quint8(d[14]), 0x23);
        EXPECT_EQ(quint8(d[15]), 0x01);
        EXPECT_EQ(d.mid(18), QByteArray(512, 0));
    }
}

TEST(NodeCards, IdentityCards) {
    FakeNodeRig rig;
    ReplySpec shape;
    shape.shortName = "Short";
    QByteArray reply = nodeReply(shape);
    reply[23] = 0x40;        // locate
    reply[217] = char(0xC0); // failsafe: scene, without scene support
    QByteArray report("#0001 [0042] Power on");
    reply.replace(108, report.size(), report);
    rig.announce(reply);
    DeviceNameCardState name(rig.services(), kNodeMac, nullptr);
    IndicationCardState indicator(rig.services(), kNodeMac, nullptr);
    FailsafeModeCardState failsafe(rig.services(), kNodeMac, nullptr);
    NodeReportCardState report_(rig.services(), kNodeMac, nullptr);
    EXPECT_EQ(name.fieldText(0), "Short");
    EXPECT_TRUE(indicator.options()[1].toMap().value("active").toBool());
    EXPECT_EQ(indicator.statusLine(), "LED blinks so you can find Short.");
    EXPECT_EQ(failsafe.options().size(), 3);
    EXPECT_EQ(failsafe.statusLine(), "Sends a preset scene.");
    EXPECT_TRUE(failsafe.actions().isEmpty());
    for (const QVariant& o : failsafe.options())
        EXPECT_FALSE(o.toMap().value("active").toBool());
    {
        // With a programmable scene: "Scene" highlighted and "Record Scene", saying what it
        // records.
        QByteArray scene = reply;
        scene[217] = char(0xC0 | 0x20);
        FakeNodeRig sceneRig;
        sceneRig.announce(scene);
        FailsafeModeCardState withScene(sceneRig.services(), kNodeMac, nullptr);
        ASSERT_EQ(withScene.options().size(), 4);
        EXPECT_TRUE(withScene.options()[3].toMap().value("active").toBool());
        ASSERT_EQ(withScene.actions().size(), 1);
        const QVariantMap record = withScene.actions()[0].toMap();
        EXPECT_EQ(record.value("label").toString(), "Record Scene");
        EXPECT_EQ(record.value("tooltip").toString(),
                  "Saves the current DMX data as the failsafe playback scene.");
    }
    ASSERT_EQ(report_.rows().size(), 3);
    EXPECT_EQ(report_.rows()[0].toMap().value("value"), "Power OK");
    EXPECT_EQ(report_.rows()[2].toMap().value("value"), "42"); // a decimal counter

    struct Case {
        QString typed;
        QString error;
    };
    const Case cases[] = {{"ab", "Name must be at least 3 characters long"},
                          {QString(25, 'x'), "Don't have a name longer 24 characters..."},
                          {"  Stage Left  ", ""}};
    for (const Case& c : cases) {
        name.setFieldText(0, c.typed);
        name.save();
        EXPECT_EQ(name.fieldError(0), c.error);
    }
    EXPECT_EQ(name.fieldText(0), "Stage Left");
    ASSERT_TRUE(rig.waitReceived(1));
    ArtnetAddressPacket sent;
    sent.copyFromRaw(QByteArrayView(rig.received[0].data), 107);
    EXPECT_EQ(sent.shortName(), "Stage Left");
    EXPECT_EQ(sent.longName(), "Stage Left");
    indicator.choose(2);
    ASSERT_TRUE(rig.waitReceived(2)); // the name, then the mute command
    EXPECT_EQ(quint8(rig.receivedWithOpcode(0x6000).back()[106]), 0x03);
}

// The legacy node's Tools tab in its order: the name, the show player inside the node, the
// recorder, the recordings, the animation card, then the admin card last; the page of every
// node holds its broadcast show player only.
TEST(NodeCards, TheLegacyToolsTabHoldsItsRecordingCardsInOrder) {
    FakeNodeRig rig;
    QByteArray reply = legacyNodeReply();
    rig.announce(reply);
    NodeCardServices s = rig.services();
    std::vector<Mac> madeFor;
    s.recordingCards =
        std::make_shared<NodeRecordingCards>(NodeRecordingCards{[&](const Mac& mac, QObject*) {
            madeFor.push_back(mac);
            NodeRecordingCards::Made m;
            m.showPlayer = NodeCardEntry{"ShowPlayerCard", {}, nullptr};
            m.recordings = NodeCardEntry{"DravoRecordingsCard", {}, nullptr};
            m.broadcastPlayer = NodeCardEntry{"BroadcastShowPlayerCard", {}, nullptr};
            return m;
        }});
    QObject parent;
    auto kinds = [&](const NodeCardTarget& t) {
        QStringList out;
        for (const auto& c : nodeCardsFor(s, t, NodeCardTab::tools, &parent))
            out << c.kind;
        return out.join(',');
    };
    const QStringList legacy =
        kinds(NodeCardTarget{kNodeMac, *rig.registry->node(NodeId{kNodeMac})}).split(',');
    ASSERT_GE(legacy.size(), 5);
    EXPECT_EQ(legacy.mid(0, 4), (QStringList{"DeviceNameCard", "ShowPlayerCard",
                                             "RecordingControlsCard", "DravoRecordingsCard"}));
    EXPECT_EQ(legacy.back(), "DravoAdminCard");
    EXPECT_EQ(kinds(NodeCardTarget{Mac::broadcast, std::nullopt}), "BroadcastShowPlayerCard");
    EXPECT_EQ(madeFor, (std::vector<Mac>{kNodeMac, Mac::broadcast}));
}

// Which cards each tab gets.
TEST(NodeCards, RegistryGivesTheCardsOfATab) {
    FakeNodeRig rig;
    ReplySpec a, b;
    a.numPorts = 1;
    b.numPorts = 1;
    b.bindIndex = 2;
    QByteArray ra = nodeReply(a);
    ra[217] = 0x08; // can switch direction
    rig.announce(ra);
    rig.announce(nodeReply(b));
    QObject parent;
    NodeCardTarget target{kNodeMac, *rig.registry->node(NodeId{kNodeMac, TransportType::udp})};
    auto kinds = [&](NodeCardTab tab, const NodeCardTarget& t) {
        QStringList out;
        for (const auto& c : nodeCardsFor(rig.services(), t, tab, &parent))
            out << c.kind;
        return out.join(',');
    };
    EXPECT_EQ(kinds(NodeCardTab::protocols, target),
              "PortHeading,PortProtocolCard,PortUniverseCard,DMXMergeCard,PortDirectionCard,"
              "PortHeading,PortProtocolCard,PortUniverseCard,DMXMergeCard,PortDirectionCard,"
              "FailsafeModeCard");
    EXPECT_EQ(kinds(NodeCardTab::network, target), "CombinedNetworkCard");
    EXPECT_EQ(kinds(NodeCardTab::tools, target), "DeviceNameCard,IndicationCard,NodeReportCard");
    EXPECT_EQ(kinds(NodeCardTab::tools, NodeCardTarget{Mac::broadcast, std::nullopt}), "");
    // A MAC the registry does not know: port 0's protocol, universe and merge.
    const Mac unknown{0x0A, 9, 9, 9, 9, 9};
    EXPECT_EQ(kinds(NodeCardTab::protocols, NodeCardTarget{unknown, std::nullopt}),
              "PortProtocolCard,PortUniverseCard,DMXMergeCard");
    EXPECT_EQ(kinds(NodeCardTab::tools, NodeCardTarget{unknown, std::nullopt}), "DeviceNameCard");
    // The cards of port number 1 carry the label Port 2.
    PortUniverseCardState second(rig.services(), kNodeMac, 1, nullptr);
    EXPECT_EQ(second.title(), "Port 2 — Artnet Universe: 0");
}

// The Network tab of each family in its order: the link's credentials first where a family has
// them, then the access point, the address cards, the Wi-Fi name, the forced access point.
TEST(NodeCards, TheNetworkTabOfEachFamilyInItsOrder) {
    FakeNodeRig rig;
    QObject parent;
    struct Family {
        const char* name;
        const DeviceProfile* profile;
        const char* cards;
    };
    const Family families[] = {
        {"legacy", &DravoProfile::instance(),
         "ConnectSSIDCard,APPasswordCard,DHCPCard,IPCard,SubnetCard,ForceAPCard"},
        {"fourth", &HalvexProfile::instance(), "HalvexSSIDCard"},
        {"standard", &StandardArtNet4Profile::instance(), "CombinedNetworkCard"},
        {"pellix", &PellixProfile::instance(), "BleNetworkCredentialsCard,CombinedNetworkCard"},
        {"tessik", &TessikProfile::instance(), "CombinedNetworkCard"},
        {"quindle", &QuindleProfile::instance(), "BleNetworkCredentialsCard,CombinedNetworkCard"},
    };
    for (const Family& f : families) {
        ArtnetNodeState node;
        node.nodeId = NodeId{kNodeMac};
        node.profile = f.profile;
        QStringList kinds;
        for (const auto& c : nodeCardsFor(rig.services(), NodeCardTarget{kNodeMac, node},
                                          NodeCardTab::network, &parent))
            kinds << c.kind;
        EXPECT_EQ(kinds.join(','), f.cards) << f.name;
    }
    // No node in the registry: the header only.
    EXPECT_TRUE(nodeCardsFor(rig.services(), NodeCardTarget{kNodeMac, std::nullopt},
                             NodeCardTab::network, &parent)
                    .empty());
}
