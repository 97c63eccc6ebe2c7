// The node cards offscreen at 1280x720 on their ConfigurationPage: the Protocols and Network
// tabs of a fake node grabbed to PNG; a real mouse taps the universe field (the number pad
// opens), "Reset All" and the Halvex "Factory Reset" (each sends at once, nothing asks first)
// and the port behaviour buttons (each sends its ArtAddress at once).
#include "Controllers/Helpers/preferences.h"
#include "Models/Data/artnet/artnet_address_packet.h"
#include "Models/Data/artnet/artnet_identity.h"
#include "Pages/Devices/Node_Cards/dravo_admin_card.h"
#include "Pages/Devices/Node_Cards/halvex_mode_cards.h"
#include "Pages/Devices/Node_Cards/ip_cards.h"
#include "Pages/Devices/Node_Cards/node_card_registry.h"
#include "Providers/network/ota_progress.h"
#include "fake_node_rig.h"
#include "support/page_view.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kl;
using namespace kltest;
using namespace std::chrono_literals;

namespace {
QPoint centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

struct CardsPage {
    FakeNodeRig rig;
    QObject owner;
    std::unique_ptr<PageView> view;

    explicit CardsPage(NodeCardTab tab) {
        ReplySpec a;
        a.numPorts = 1;
        a.swOut = {7};
        a.shortName = "Stage Left";
        QByteArray ra = nodeReply(a);
        ra[182] = 0x08 | 0x02; // merging, LTP
        ra[217] = 0x08;
        ra[212] = 0x40;
        rig.announce(ra);
        ReplySpec b = a;
        b.bindIndex = 2;
        b.swOut = {8};
        rig.announce(nodeReply(b));
        rig.announceIpSettings(
            ipProgReply(kNodeIp, QHostAddress("255.0.0.0"), QHostAddress("127.0.0.1"), false));
        const auto cards = nodeCardsFor(
            rig.services(),
            NodeCardTarget{kNodeMac, *rig.registry->node(NodeId{kNodeMac, TransportType::udp})},
            tab, &owner);
        view = std::make_unique<PageView>(
            QStringLiteral("qrc:/Pages/Devices/Node_Cards/ConfigurationPage.qml"),
            QVariantMap{{"cards", nodeCardsToQml(cards)},
                        {"dialogs", QVariant::fromValue(static_cast<QObject*>(&rig.dialogs))}});
    }
    QQuickItem* item(const QString& name) { return findItem(view->window.contentItem(), name); }
};

// The Tools tab of a rig's node, made with the test's own services, on its ConfigurationPage.
struct ToolsTab {
    QObject owner;
    std::vector<NodeCardEntry> cards;
    PageView view;

    ToolsTab(FakeNodeRig& rig, const NodeCardServices& s)
        : cards(nodeCardsFor(s, NodeCardTarget{kNodeMac, *rig.registry->node(NodeId{kNodeMac})},
                             NodeCardTab::tools, &owner)),
          view(QStringLiteral("qrc:/Pages/Devices/Node_Cards/ConfigurationPage.qml"),
               QVariantMap{{"cards", nodeCardsToQml(cards)},
                           {"dialogs", QVariant::fromValue(static_cast<QObject*>(&rig.dialogs))}}) {
    }
};
} // namespace

TEST(NodeCardsPage, ProtocolsTabAndTheNumberPadByMouse) {
    CardsPage p(NodeCardTab::protocols);
    ASSERT_TRUE(p.view->page);
    waitFor([] { return false; }, 200);
    QQuickItem* field = p.item(QStringLiteral("field_0"));
    ASSERT_TRUE(field);
    p.view->grab(QStringLiteral("kelvora_node_cards_protocols.png"));
    QTest::mouseClick(&p.view->window, Qt::LeftButton, {}, centre(field));
    QQuickItem* pad = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            pad = p.item(QStringLiteral("numberPadEntry"));
            return pad && pad->isVisible();
        },
        2000));
    p.view->grab(QStringLiteral("kelvora_node_cards_number_pad.png"));
}

// "Reset All" with the mouse: the ArtIpProg with Command 0x88 goes to the node at once; no
// confirmation opens and no message follows (the card changes when the node next reports).
TEST(NodeCardsPage, NetworkTabResetAllSendsAtOnceByMouse) {
    CardsPage p(NodeCardTab::network);
    ASSERT_TRUE(p.view->page);
    waitFor([] { return false; }, 200);
    QQuickItem* reset = p.item(QStringLiteral("action_Reset All"));
    ASSERT_TRUE(reset);
    QTest::mouseClick(&p.view->window, Qt::LeftButton, {}, centre(reset));
    ASSERT_TRUE(p.rig.waitReceived(1));
    EXPECT_EQ(artnetGetOpCode(p.rig.received[0].data), 0xF800);
    EXPECT_EQ(quint8(p.rig.received[0].data[14]), 0x88);
    waitFor([] { return false; }, 300);
    for (const char* button : {"confirmAccept", "confirmCancel", "infoContinue"}) {
        QQuickItem* b = p.item(QLatin1String(button));
        EXPECT_FALSE(b && b->isVisible() && b->width() > 0) << button;
    }
    EXPECT_FALSE(p.rig.dialogs.loading());
    EXPECT_FALSE(p.rig.dialogs.info());
    QQuickItem* message =
        findItem(p.item(QStringLiteral("card_CombinedNetworkCard")), QStringLiteral("cardMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->property("text").toString(), "");
    p.view->grab(QStringLiteral("kelvora_node_cards_reset_all.png"));
}

// Typing into a card's field by mouse and keyboard: the field keeps its focus while the state
// takes each key, and Enter submits the name.
TEST(NodeCardsPage, ToolsTabTypingAName) {
    CardsPage p(NodeCardTab::tools);
    ASSERT_TRUE(p.view->page);
    waitFor([] { return false; }, 200);
    QQuickItem* field = p.item(QStringLiteral("field_0"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "Stage Left");
    QTest::mouseClick(&p.view->window, Qt::LeftButton, {}, centre(field));
    ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }, 1000));
    QTest::keyClick(&p.view->window, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : QStringLiteral("Front Truss"))
        QTest::keyClick(&p.view->window, c.toLatin1());
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), "Front Truss");
    p.view->grab(QStringLiteral("kelvora_node_cards_tools.png"));
    QTest::keyClick(&p.view->window, Qt::Key_Return);
    ASSERT_TRUE(p.rig.waitReceived(1));
    ArtnetAddressPacket sent;
    sent.copyFromRaw(QByteArrayView(p.rig.received[0].data), 107);
    EXPECT_EQ(sent.shortName(), "Front Truss");
}

namespace {
QByteArray halvexModeReply(int mode, std::array<int, 4> params, int channelMode) {
    QByteArray r = nodeReply();
    const int esta = artnetIdentity().fourthFamilyEstaCode;
    r[24] = char(esta & 0xFF);
    r[25] = char((esta >> 8) & 0xFF);
    r[124] = char(channelMode);
    r[125] = char(mode);
    for (int i = 0; i < 4; ++i)
        r[126 + i] = char(params[size_t(i)]);
    return r;
}
QByteArray ack() {
    QByteArray b(16, 0);
    b.replace(0, 8, QByteArray("Art-Net\0", 8));
    b[9] = 0x24;
    b[11] = 14;
    return b;
}
} // namespace

TEST(HalvexModeCards, OptionsFromTheReportAndAConfirmedModeChange) {
    FakeNodeRig rig;
    rig.announce(halvexModeReply(1, {0, 5, 3, 0}, 7));
    HalvexWorkingModeCardState mode(rig.services(), kNodeMac, nullptr);
    HalvexModeOptionsCardState options(rig.services(), kNodeMac, &mode, nullptr);
    HalvexChannelModeCardState channels(rig.services(), kNodeMac, &mode, nullptr);
    EXPECT_EQ(mode.optionRows(), QVariantList({1, 2, 2}));
    EXPECT_TRUE(mode.sliders().isEmpty());
    ASSERT_TRUE(options.shown());
    EXPECT_EQ(options.title(), "Mode Options");
    EXPECT_EQ(options.description(),
              "Depending on your working mode, the additional functions will show up here.");
    ASSERT_EQ(options.sliders().size(), 3);
    EXPECT_EQ(options.sliders()[0].toMap().value("value").toInt(), 1); // Program held to 1..15
    EXPECT_EQ(options.sliderLabels(), QStringList({"0", "5", "3"}));
    EXPECT_FALSE(options.sliderResetActive()[0].toBool());
    EXPECT_TRUE(mode.options()[2].toMap().value("active").toBool()); // Built-in Presets
    EXPECT_FALSE(channels.shown());
    for (const QVariant& o : channels.options())
        EXPECT_FALSE(o.toMap().value("active").toBool()); // index 7: none current

    rig.script = [&](const QByteArray& req, const QHostAddress&) {
        std::vector<std::pair<QHostAddress, QByteArray>> out;
        if (artnetGetOpCode(req) == 0x2400 && req.size() > 17 && quint8(req[17]) == 10)
            out.push_back({kNodeIp, ack()});
        return out;
    };
    mode.choose(3); // Static Colors
    ASSERT_TRUE(rig.waitReceived(2));
    EXPECT_EQ(rig.received[0].data.mid(16), QByteArray::fromHex("110A02"));
    EXPECT_EQ(rig.received[1].data.mid(16), QByteArray::fromHex("110E0200000000"));
    EXPECT_EQ(rig.dialogs.infoTitle(), "Success");
    EXPECT_EQ(rig.dialogs.infoMessage(), "Working Mode Static Colors Set!");
    EXPECT_EQ(options.sliderLabels(), QStringList({"Red", "0"}));
    // The rows' positions follow the reset too, not only their labels.
    ASSERT_EQ(options.sliders().size(), 2);
    EXPECT_EQ(options.sliders()[0].toMap().value("value").toInt(), 1);
    EXPECT_EQ(options.sliders()[1].toMap().value("value").toInt(), 0);

    mode.choose(0); // DMX: the channel-mode card stands in
    EXPECT_TRUE(channels.shown());
    EXPECT_FALSE(options.shown());
    EXPECT_TRUE(options.sliders().isEmpty());
}

// Unanswered, a mode change keeps the chosen mode marked and the options as they were; a node
// gone from the registry gets nothing and opens no dialog.
TEST(HalvexModeCards, UnansweredModeChangeAndAVanishedNode) {
    FakeNodeRig rig;
    rig.announce(halvexModeReply(0, {4, 2, 0, 0}, 0));
    HalvexWorkingModeCardState mode(rig.services(), kNodeMac, nullptr);
    HalvexModeOptionsCardState options(rig.services(), kNodeMac, &mode, nullptr);
    mode.choose(4); // RGB
    ASSERT_TRUE(rig.waitReceived(1));
    EXPECT_TRUE(rig.runUntil([&] { return rig.dialogs.info(); }, 15s, 500ms));
    EXPECT_EQ(rig.dialogs.infoTitle(), "Failed to update mode.");
    EXPECT_EQ(rig.dialogs.infoMessage(), "Please try again");
    EXPECT_EQ(rig.received.size(), 1u); // no options reset
    EXPECT_TRUE(mode.options()[4].toMap().value("active").toBool());
    EXPECT_EQ(options.sliderLabels(), QStringList({"4", "2", "0", "0"}));

    // With the network engine down an option row says so instead of dropping the send.
    rig.transport->up = false;
    options.sliderReset(0);
    rig.settle();
    EXPECT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(options.message(), "The network engine is not running — nothing was sent.");
    rig.transport->up = true;

    rig.dialogs.closeInfo();
    rig.registry->removeNode(NodeId{kNodeMac, TransportType::udp});
    rig.received.clear();
    mode.choose(1); // Color Cycles
    options.sliderReset(0);
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
    EXPECT_FALSE(rig.dialogs.info());
    EXPECT_FALSE(rig.dialogs.loading());
    EXPECT_TRUE(mode.options()[1].toMap().value("active").toBool());
}

// The channel-mode card's own texts, the tooltips of the mode buttons, and a confirmed
// channel mode with its success dialog.
TEST(HalvexModeCards, ChannelModeCardTextsAndConfirmedChange) {
    FakeNodeRig rig;
    rig.announce(halvexModeReply(9, {0, 0, 0, 0}, 2)); // a mode it does not know: as DMX
    HalvexWorkingModeCardState mode(rig.services(), kNodeMac, nullptr);
    HalvexModeOptionsCardState options(rig.services(), kNodeMac, &mode, nullptr);
    HalvexChannelModeCardState channels(rig.services(), kNodeMac, &mode, nullptr);
    EXPECT_FALSE(options.shown());
    for (const QVariant& o : mode.options())
        EXPECT_FALSE(o.toMap().value("active").toBool());
    QStringList tips;
    for (const QVariant& o : mode.options())
        tips << o.toMap().value("tooltip").toString();
    EXPECT_EQ(tips, QStringList({"DMX", "Auto", "Built-in Presets", "Static Colors", "RGB"}));
    ASSERT_TRUE(channels.shown());
    EXPECT_EQ(channels.title(), "DMX Channel Mode");
    EXPECT_EQ(channels.description(), "Set the channel mode of your Halvex");
    EXPECT_EQ(channels.optionRows(), QVariantList({6}));
    EXPECT_TRUE(channels.options()[2].toMap().value("active").toBool());

    rig.script = [&](const QByteArray& req, const QHostAddress&) {
        std::vector<std::pair<QHostAddress, QByteArray>> out;
        if (artnetGetOpCode(req) == 0x2400 && req.size() > 17 && quint8(req[17]) == 5)
            out.push_back({kNodeIp, ack()});
        return out;
    };
    channels.choose(5); // "9"
    ASSERT_TRUE(rig.waitReceived(1));
    EXPECT_EQ(rig.received[0].data.mid(16), QByteArray::fromHex("110505"));
    ASSERT_TRUE(waitFor([&] { return !rig.dialogs.infoTitle().isEmpty(); }, 2000));
    EXPECT_EQ(rig.dialogs.infoTitle(), "Success!");
    EXPECT_EQ(rig.dialogs.infoMessage(), "Channel Mode set to 9");
    EXPECT_TRUE(channels.options()[5].toMap().value("active").toBool());
}

namespace {
// A tab of a Halvex node on its page, with the fake node acknowledging every ArtCommand it
// gets but the options.
struct HalvexPage {
    FakeNodeRig rig;
    QObject owner;
    std::unique_ptr<PageView> view;

    HalvexPage(int mode, std::array<int, 4> params, NodeCardTab tab = NodeCardTab::tools) {
        QByteArray reply = halvexModeReply(mode, params, 3);
        reply[122] = 10; // DMX address
        reply.replace(134, 5, "Stage");
        rig.announce(reply);
        rig.script = [](const QByteArray& req, const QHostAddress&) {
            std::vector<std::pair<QHostAddress, QByteArray>> out;
            // A request without a byte 17 (a reset) is answered too.
            if (artnetGetOpCode(req) == 0x2400 && (req.size() <= 17 || quint8(req[17]) != 14))
                out.push_back({kNodeIp, ack()});
            return out;
        };
        const auto cards = nodeCardsFor(
            rig.services(),
            NodeCardTarget{kNodeMac, *rig.registry->node(NodeId{kNodeMac, TransportType::udp})},
            tab, &owner);
        view = std::make_unique<PageView>(
            QStringLiteral("qrc:/Pages/Devices/Node_Cards/ConfigurationPage.qml"),
            QVariantMap{{"cards", nodeCardsToQml(cards)},
                        {"dialogs", QVariant::fromValue(static_cast<QObject*>(&rig.dialogs))}});
    }
    QQuickItem* item(const QString& name) { return findItem(view->window.contentItem(), name); }
    bool visible(const QString& name) {
        QQuickItem* i = item(name);
        return i && i->isVisible() && i->height() > 0;
    }
    void click(const QString& name) {
        QQuickItem* i = item(name);
        ASSERT_TRUE(i) << name.toStdString();
        QTest::mouseClick(&view->window, Qt::LeftButton, {}, centre(i));
    }
    // Chooses a working mode by mouse and closes the success dialog.
    void chooseMode(const QString& label) {
        click(QStringLiteral("option_") + label);
        ASSERT_TRUE(waitFor([&] { return rig.dialogs.info(); }, 2000));
        EXPECT_EQ(rig.dialogs.infoTitle(), "Success");
        ASSERT_TRUE(waitFor([&] { return visible(QStringLiteral("infoContinue")); }, 2000));
        waitFor([] { return false; }, 300);
        click(QStringLiteral("infoContinue"));
        ASSERT_TRUE(waitFor([&] { return !rig.dialogs.info(); }, 2000));
        waitFor([] { return false; }, 300);
    }
    // The option rows shown, top to bottom.
    QStringList sliderNames() {
        std::vector<std::pair<double, QString>> rows;
        for (const char* n :
             {"Speed", "Strobe", "Program", "Color", "Red", "Green", "Blue", "White"}) {
            const QString name = QStringLiteral("slider_") + QLatin1String(n);
            if (visible(name)) rows.push_back({item(name)->mapToScene({0, 0}).y(), n});
        }
        std::sort(rows.begin(), rows.end());
        QStringList out;
        for (const auto& r : rows)
            out << r.second;
        return out;
    }
};
} // namespace

// The Mode Options card on the Tools tab follows the working mode chosen by mouse: its rows
// change with the mode, and in DMX mode the channel-mode card takes its place. A real drag of
// the "Red" row sends the options on release.
TEST(HalvexModeCards, ToolsTabOptionsFollowTheWorkingModeByMouse) {
    HalvexPage p(1, {3, 5, 2, 0});
    ASSERT_TRUE(p.view->page);
    waitFor([] { return false; }, 300);
    ASSERT_TRUE(p.visible(QStringLiteral("card_HalvexModeOptionsCard")));
    EXPECT_FALSE(p.visible(QStringLiteral("card_HalvexChannelModeCard")));
    EXPECT_EQ(p.sliderNames(), QStringList({"Program", "Speed", "Strobe"}));
    p.view->grab(QStringLiteral("kelvora_halvex_presets.png"));

    p.chooseMode(QStringLiteral("RGB"));
    ASSERT_TRUE(p.rig.waitReceived(2));
    EXPECT_EQ(p.rig.received[0].data.mid(16), QByteArray::fromHex("110A03"));
    EXPECT_EQ(p.rig.received[1].data.mid(16), QByteArray::fromHex("110E0300000000"));
    EXPECT_EQ(p.sliderNames(), QStringList({"Red", "Green", "Blue", "White"}));

    QQuickItem* slider = p.item(QStringLiteral("slider_Red"));
    ASSERT_TRUE(slider);
    const QPointF origin = slider->mapToScene(QPointF(0, slider->height() / 2));
    const double left = slider->property("leftPadding").toDouble();
    const double usable = slider->width() - left - slider->property("rightPadding").toDouble();
    const QPoint from = (origin + QPointF(left + 2, 0)).toPoint();
    const QPoint to = (origin + QPointF(left + usable * 0.7, 0)).toPoint();
    QTest::mousePress(&p.view->window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(&p.view->window, from + (to - from) * i / 10, 10);
    EXPECT_EQ(p.item(QStringLiteral("sliderLabel_Red"))->property("text").toString(), "7");
    p.rig.settle();
    EXPECT_EQ(p.rig.received.size(), 2u); // nothing while dragging
    QTest::mouseRelease(&p.view->window, Qt::LeftButton, {}, to);
    ASSERT_TRUE(p.rig.waitReceived(3));
    EXPECT_EQ(p.rig.received[2].data.mid(16), QByteArray::fromHex("110E0307000000"));
    p.view->grab(QStringLiteral("kelvora_halvex_mode.png"));

    p.chooseMode(QStringLiteral("DMX"));
    EXPECT_TRUE(p.sliderNames().isEmpty());
    EXPECT_FALSE(p.visible(QStringLiteral("card_HalvexModeOptionsCard")));
    EXPECT_TRUE(p.visible(QStringLiteral("card_HalvexChannelModeCard")));
    p.view->grab(QStringLiteral("kelvora_halvex_dmx.png"));
}

// The setup cards on their tabs: the address card on Protocols beside the universe card, the
// Wi-Fi card on Network, each filled from the node's report; a mouse tap on "Factory Reset"
// sends the reset at once, and the node's answer removes it from the registry.
TEST(HalvexSetupCards, OnTheirTabsByMouse) {
    {
        HalvexPage p(4, {}, NodeCardTab::protocols);
        ASSERT_TRUE(p.view->page);
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(p.visible(QStringLiteral("card_PortUniverseCard")));
        ASSERT_TRUE(p.visible(QStringLiteral("card_HalvexDMXAddressCard")));
        p.view->grab(QStringLiteral("kelvora_halvex_protocols.png"));
    }
    {
        HalvexPage p(4, {}, NodeCardTab::network);
        ASSERT_TRUE(p.view->page);
        waitFor([] { return false; }, 300);
        ASSERT_TRUE(p.visible(QStringLiteral("card_HalvexSSIDCard")));
        EXPECT_EQ(p.item(QStringLiteral("field_0"))->property("text").toString(), "Stage");
        // The eye at the password's end shows what is typed, and hides it again.
        const auto echo = [&] {
            return p.item(QStringLiteral("field_1"))->property("echoMode").toInt();
        };
        EXPECT_EQ(echo(), 2); // TextInput.Password
        p.click(QStringLiteral("reveal_1"));
        ASSERT_TRUE(waitFor([&] { return echo() == 0; }, 2000)); // TextInput.Normal
        p.view->grab(QStringLiteral("kelvora_halvex_network.png"));
        p.click(QStringLiteral("reveal_1"));
        EXPECT_TRUE(waitFor([&] { return echo() == 2; }, 2000));
    }
    HalvexPage p(4, {}, NodeCardTab::tools);
    ASSERT_TRUE(p.view->page);
    waitFor([] { return false; }, 300);
    p.click(QStringLiteral("action_Factory Reset"));
    ASSERT_TRUE(p.rig.waitReceived(1)); // at once: nothing asks first
    EXPECT_FALSE(p.visible(QStringLiteral("confirmAccept")));
    EXPECT_EQ(p.rig.received[0].data.mid(16), QByteArray(1, char(22)));
    ASSERT_TRUE(waitFor([&] { return p.rig.dialogs.info(); }, 2000));
    EXPECT_EQ(p.rig.dialogs.infoTitle(), "Success!");
    EXPECT_EQ(p.rig.registry->count(), 0);
    ASSERT_TRUE(waitFor([&] { return p.visible(QStringLiteral("infoContinue")); }, 2000));
    p.view->grab(QStringLiteral("kelvora_halvex_reset_done.png"));
}

// The legacy node's Tools tab: the animation tool's entry opens its route, and Fix Show's
// transfer dialog, tapped with the mouse, ends with the upload's finishing commands to the node.
TEST(NodeCardsPage, LegacyToolsTabTransferDialogAndAnimationEntryByMouse) {
    FakeNodeRig rig;
    QByteArray reply = legacyNodeReply();
    rig.announce(reply);
    auto ota = std::make_shared<OtaProgress>();
    NodeCardServices s = rig.services();
    s.ota = ota;
    bool started = false;
    s.runLegacyTransfer = [&](std::optional<QHostAddress>, LegacySendPacket, LegacyOtaOptions) {
        started = true;
    };
    QString pushed;
    s.push = [&](const QString& route, const QVariantMap& props) {
        pushed = route + " " + props.value("mac").toString();
    };
    ToolsTab tab(rig, s);
    const auto& cards = tab.cards;
    PageView& view = tab.view;
    ASSERT_TRUE(view.page);
    waitFor([] { return false; }, 200);
    auto item = [&](const QString& name) { return findItem(view.window.contentItem(), name); };

    QQuickItem* animate = item(QStringLiteral("option_Get Animated! (outdated)"));
    ASSERT_TRUE(animate);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(animate));
    EXPECT_EQ(pushed, "ez-animation-maker " + kNodeMac.toString());

    QQuickItem* fix = item(QStringLiteral("option_Fix Show"));
    ASSERT_TRUE(fix);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(fix));
    DravoAdminCardState* admin = nullptr;
    for (const NodeCardEntry& c : cards)
        if (auto* a = qobject_cast<DravoAdminCardState*>(c.state)) admin = a;
    ASSERT_TRUE(admin);
    ASSERT_TRUE(admin->confirmation().value("open").toBool());
    admin->confirmAccept();
    EXPECT_TRUE(started);
    ota->updateProgress(0.5);
    waitFor([] { return false; }, 100);
    view.grab(QStringLiteral("kelvora_legacy_transfer_running.png"));
    ota->complete();
    waitFor([] { return false; }, 100);
    QQuickItem* finish = item(QStringLiteral("transferFinish"));
    ASSERT_TRUE(finish);
    ASSERT_TRUE(finish->isVisible());
    view.grab(QStringLiteral("kelvora_legacy_transfer_done.png"));
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(finish));
    EXPECT_FALSE(admin->progressShown());
    rig.run(std::chrono::milliseconds(100), std::chrono::milliseconds(10));
    EXPECT_EQ(rig.receivedWithOpcode(0x2400).size(), 3u);
    EXPECT_EQ(rig.receivedWithOpcode(0x2000).size(), 3u);
}

// The firmware offer of a first-generation node, opened by mouse at 1280x720: its long warning
// wraps inside a dialog as wide as the application's others, clear of the window's edges.
TEST(NodeCardsPage, TheFirmwareOfferWrapsItsWarningInsideTheWindow) {
    QTemporaryDir prefs;
    setPreferencesPath(prefs.filePath(QStringLiteral("prefs.ini"))); // no newest version stored
    FakeNodeRig rig;
    rig.announce(legacyNodeReply());
    NodeCardServices s = rig.services();
    s.ota = std::make_shared<OtaProgress>();
    s.runLegacyTransfer = [](std::optional<QHostAddress>, LegacySendPacket, LegacyOtaOptions) {};
    ToolsTab tab(rig, s);
    PageView& view = tab.view;
    ASSERT_TRUE(view.page);
    waitFor([] { return false; }, 200);
    auto item = [&](const QString& name) { return findItem(view.window.contentItem(), name); };
    QQuickItem* update = item(QStringLiteral("option_Update"));
    ASSERT_TRUE(update);
    QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(update));
    QQuickItem* text = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            text = item(QStringLiteral("confirmText"));
            return text && text->isVisible() && text->width() > 0;
        },
        2000));
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(text->property("text").toString().contains("WARNING: We have detected"));
    // The dialog is the popup item that holds the text.
    QQuickItem* dialog = text;
    while (dialog->parentItem() && !dialog->inherits("QQuickPopupItem"))
        dialog = dialog->parentItem();
    ASSERT_TRUE(dialog->inherits("QQuickPopupItem"));
    const QRectF box = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
    EXPECT_LE(box.width(), 560) << box.x() << " + " << box.width();
    EXPECT_GE(box.left(), 40);
    EXPECT_LE(box.right(), 1280 - 40);
    EXPECT_GT(text->property("lineCount").toInt(), 2) << "the warning wraps";
    const QRectF words = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    EXPECT_TRUE(box.contains(words));
    view.grab(QStringLiteral("kelvora_legacy_firmware_offer.png"));
    setPreferencesPath(QString());
}

// The port behaviour cards' buttons by mouse: each tap sends its ArtAddress to the node at
// once, with the port's bind index; "Cancel Merge" adds three blank ArtDmx frames on the
// port's universe. The failsafe card at the end of the tab sends node-wide commands.
TEST(NodeCardsPage, PortBehaviourButtonsByMouse) {
    CardsPage p(NodeCardTab::protocols);
    ASSERT_TRUE(p.view->page);
    waitFor([] { return false; }, 200);
    struct Case {
        const char* card;
        const char* button;
        int command;
        size_t dmx;
        int bind = 1; // the first port's; a node-wide command has none
    };
    const Case cases[] = {
        {"card_DMXMergeCard", "option_HTP", 0x50, 0},
        {"card_DMXMergeCard", "option_LTP", 0x10, 0},
        {"card_DMXMergeCard", "action_Cancel Merge", 0x01, 3},
        {"card_PortDirectionCard", "option_Output", 0x20, 0},
        {"card_PortDirectionCard", "option_Input", 0x30, 0},
        {"card_PortSendModeCard", "option_Continuous", 0xB0, 0},
        {"card_PortSendModeCard", "option_On Changed", 0xA0, 0},
        {"card_FailsafeModeCard", "option_Blackout", 0x09, 0, 0},
        {"card_FailsafeModeCard", "option_Whiteout", 0x0A, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + c.button);
        // Bring the card into view as a finger on the wheel would: the list makes only the
        // cards near its view.
        QQuickItem* card = p.item(QString::fromLatin1(c.card));
        const auto below = [&] {
            return !card ||
                   card->mapToScene(QPointF(0, card->height())).y() > p.view->window.height();
        };
        for (int i = 0; i < 80 && below(); ++i) {
            const QPointF at(p.view->window.width() / 2.0, p.view->window.height() / 2.0);
            QWheelEvent wheel(at, p.view->window.mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&p.view->window, &wheel);
            waitFor([] { return false; }, 30);
            card = p.item(QString::fromLatin1(c.card));
        }
        ASSERT_TRUE(card);
        QQuickItem* button = findItem(card, QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        p.rig.received.clear();
        QTest::mouseClick(&p.view->window, Qt::LeftButton, {}, centre(button));
        ASSERT_TRUE(p.rig.waitReceived(1 + c.dmx));
        p.rig.settle();
        ASSERT_EQ(p.rig.received.size(), 1 + c.dmx);
        const QByteArray& address = p.rig.received[0].data;
        ASSERT_EQ(address.size(), 107);
        EXPECT_EQ(quint8(address[106]), c.command);
        EXPECT_EQ(quint8(address[13]), c.bind);
        for (size_t i = 1; i <= c.dmx; ++i) {
            const QByteArray& dmx = p.rig.received[i].data;
            ASSERT_EQ(dmx.size(), 530);
            EXPECT_EQ(quint8(dmx[12]), 1);
            EXPECT_EQ(quint8(dmx[14]), 7); // the port's universe 7: SubUni, then Net 0
            EXPECT_EQ(quint8(dmx[15]), 0);
            EXPECT_EQ(dmx.mid(18), QByteArray(512, 0));
        }
        for (const Received& r : p.rig.received)
            EXPECT_EQ(r.at, kNodeIp);
    }
}

// The legacy node's Wi-Fi join card: the password is hidden until the eye at the end of its
// entry is tapped, and hidden again by a second tap; the card has no other button for it.
TEST(NodeCardsPage, LegacyNetworkTabPasswordEyeByMouse) {
    QTemporaryDir dir;
    setPreferencesPath(dir.filePath(QStringLiteral("prefs.ini")));
    FakeNodeRig rig;
    QByteArray reply = legacyNodeReply();
    rig.announce(reply);
    QObject owner;
    const auto cards = nodeCardsFor(rig.services(),
                                    NodeCardTarget{kNodeMac, *rig.registry->node(NodeId{kNodeMac})},
                                    NodeCardTab::network, &owner);
    PageView view(
        QStringLiteral("qrc:/Pages/Devices/Node_Cards/ConfigurationPage.qml"),
        QVariantMap{{"cards", nodeCardsToQml(cards)},
                    {"dialogs", QVariant::fromValue(static_cast<QObject*>(&rig.dialogs))}});
    ASSERT_TRUE(view.page);
    waitFor([] { return false; }, 200);
    QQuickItem* card = findItem(view.window.contentItem(), QStringLiteral("card_ConnectSSIDCard"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(findItem(card, QStringLiteral("action_Show password")));
    // The entries are made anew when the card's fields change: look them up each time.
    const auto echo = [&] {
        QQuickItem* password = findItem(card, QStringLiteral("field_1"));
        return password ? password->property("echoMode").toInt() : -1;
    };
    const auto tapEye = [&] {
        QQuickItem* eye = findItem(card, QStringLiteral("reveal_1"));
        ASSERT_TRUE(eye && eye->isVisible());
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(eye));
    };
    constexpr int kNormal = 0, kPassword = 2; // TextInput's echo modes
    const int hidden = echo();
    EXPECT_EQ(hidden, kPassword);
    tapEye();
    EXPECT_TRUE(waitFor([&] { return echo() == kNormal; }, 1000));
    view.grab(QStringLiteral("kelvora_dravo_network.png"));
    tapEye();
    EXPECT_TRUE(waitFor([&] { return echo() == hidden; }, 1000));
    rig.settle();
    EXPECT_TRUE(rig.received.empty());
}

// The buttons whose tooltips say what they do, under a real mouse: "Record Scene" of the
// failsafe card (a node with a programmable scene) and "FORCE" of the legacy node's AP card.
TEST(NodeCardsPage, ButtonTooltipsShowUnderTheMouse) {
    struct Case {
        NodeCardTab tab;
        bool legacy;
        const char* button;
        const char* tooltip;
        const char* png;
    };
    const Case cases[] = {
        {NodeCardTab::protocols, false, "action_Record Scene",
         "Saves the current DMX data as the failsafe playback scene.",
         "kelvora_failsafe_record_scene_tooltip.png"},
        {NodeCardTab::network, true, "action_FORCE", "Only you have the power",
         "kelvora_force_ap_tooltip.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QTemporaryDir dir;
        setPreferencesPath(dir.filePath(QStringLiteral("prefs.ini")));
        FakeNodeRig rig;
        QByteArray reply;
        if (c.legacy) {
            reply = legacyNodeReply();
        } else {
            ReplySpec a;
            a.numPorts = 1;
            reply = nodeReply(a);
            reply[217] = 0x20; // a programmable failsafe scene
        }
        rig.announce(reply);
        QObject owner;
        const auto cards = nodeCardsFor(
            rig.services(), NodeCardTarget{kNodeMac, *rig.registry->node(NodeId{kNodeMac})}, c.tab,
            &owner);
        PageView view(
            QStringLiteral("qrc:/Pages/Devices/Node_Cards/ConfigurationPage.qml"),
            QVariantMap{{"cards", nodeCardsToQml(cards)},
                        {"dialogs", QVariant::fromValue(static_cast<QObject*>(&rig.dialogs))}});
        ASSERT_TRUE(view.page);
        QQuickItem* button = nullptr;
        ASSERT_TRUE(waitFor([&] {
            button = findItem(view.window.contentItem(), QString::fromLatin1(c.button));
            return button && button->isVisible() && button->width() > 0;
        }));
        // Bring the button into view: the tabs scroll.
        for (int turn = 0; turn < 20 && centre(button).y() > 680; ++turn) {
            QWheelEvent wheel(QPointF(640, 360), QPointF(640, 360), {}, QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&view.window, &wheel);
            waitFor([] { return false; }, 100);
        }
        // Hover follows the pointer as on a desktop with a mouse (the offscreen platform
        // reports no hover effects, so the controls would ignore it).
        button->setProperty("hoverEnabled", true);
        QTest::mouseMove(&view.window, QPoint(5, 5));
        QTest::mouseMove(&view.window, centre(button));
        ASSERT_TRUE(waitFor(
            [&] {
                return textsDrawnUnder(view.window.contentItem(), QRectF(0, 0, 1280, 720))
                    .contains(QString::fromLatin1(c.tooltip));
            },
            2000));
        view.grab(QString::fromLatin1(c.png));
        if (!c.legacy) continue;
        // FORCE, confirmed by mouse: a node that leaves for its own access point answers
        // nothing, and the result says where to find it.
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(button));
        QQuickItem* accept = nullptr;
        ASSERT_TRUE(waitFor(
            [&] {
                accept = findItem(view.window.contentItem(), QStringLiteral("confirmAccept"));
                return accept && accept->isVisible() && accept->width() > 0;
            },
            2000));
        waitFor([] { return false; }, 300);
        QTest::mouseClick(&view.window, Qt::LeftButton, {}, centre(accept));
        rig.run(4500ms);
        ASSERT_TRUE(rig.dialogs.info());
        const QStringList drawn =
            textsDrawnUnder(view.window.contentItem(), QRectF(0, 0, 1280, 720));
        EXPECT_TRUE(drawn.contains(QStringLiteral("Done!")));
        EXPECT_TRUE(drawn.contains(QStringLiteral("The device should now be in AP mode. Please "
                                                  "check for it in your phone/tablet's wifi "
                                                  "settings.")));
        view.grab(QStringLiteral("kelvora_force_ap_done.png"));
    }
}
