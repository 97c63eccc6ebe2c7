// The RDM tools and the device list's identify against a scripted RDM node on loopback (its
// answers built by the offline test responder or by hand), on virtual time; the tools page
// grabbed to PNG.
#include "Controllers/Helpers/app_navigator.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/rdm/rdm_constants.h"
#include "Models/Data/rdm/rdm_patch_result.h"
#include "Models/Data/rdm/rdm_test_responder.h"
#include "Pages/Devices/device_list_page.h"
#include "Pages/Devices/device_pages.h"
#include "Pages/Devices/rdm_device_page.h"
#include "Pages/Devices/rdm_tools_page.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_controller_provider.h"
#include "Providers/network/rdm_transaction_log_provider.h"
#include "Views/Widgets/kl_dialogs.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "Providers/network/rdm_scripted_node.h"
#include "support/page_view.h"

using namespace kl;
using namespace std::chrono_literals;
using kltest::ScriptedRdmNode;

namespace {

// One node and one responder serve nearly all the tests. kNode carries kMac, so the node that
// handlePollReply registers under kMac is the same one that removeNode(kNode) takes away and that
// rdmControllerProvider(kNode) stands for.
const Mac kMac{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x60};
const RDMUid kDevice = RDMUid::fromParts(0x4D50, 0x00000101);
const NodeId kNode{kMac, TransportType::udp};

// The payload counts up from 1, so a dump shows at a glance which bytes were kept: 10 bytes give
// 01 to 0A, and 231, the most parameter data one RDM frame can hold, ends at E7.
RDMPacket frameWithData(int n) {
    QByteArray pd;
    for (int i = 0; i < n; ++i)
        pd.append(char(i + 1));
    return RDMPacket(kDevice, rdm::GET_COMMAND_RESPONSE, rdm_pid::DEVICE_INFO, pd);
}

// Each test gets its own clock, node, registry and container. Requests go from a page state
// through the controller to the scripted node, and move only while node.run advances the virtual
// clock, so a test starts an action, runs time and then looks at the state.
class RdmToolsTest : public ::testing::Test {
protected:
    // Declared first, so it is in place before any other member is built and goes only after they
    // are destroyed. Members below that read the time must not be moved above it.
    ScopedVirtualClock vc;
    ScriptedRdmNode node;
    // One registry is shared by the controller's Deps and the container's override. That is why a
    // removeNode or handlePollReply made directly on it in a test is seen by the pages.
    std::shared_ptr<DiscoveredNodesNotifier> nodes = std::make_shared<DiscoveredNodesNotifier>();
    std::shared_ptr<RdmController> controller;
    ProviderContainer container;
    std::vector<QString> toasts;
    // PID -> what the device does with PARAMETER_DESCRIPTION of it.
    std::function<std::vector<RDMPacket>(const RDMPacket&)> answer;

    // Builds the chain from the outside in: the node is registered first, then the controller is
    // made on the same registry, and then both are put in the container. The overrides have to be
    // there before a page state looks the providers up, or it would get objects that know nothing
    // of the scripted node.
    RdmToolsTest() {
        kltest::ReplySpec spec;
        spec.mac = kMac;
        spec.ip = QByteArray::fromHex("7F000002");
        spec.numPorts = 1;
        spec.net = 1;
        spec.swOut = {2};
        nodes->handlePollReply(kMac, kltest::pollReply(spec));
        // The registry is still used after this call: tests go on feeding it poll replies and
        // removing nodes by hand, so a node leaves when a test says so and not because a long
        // virtual run made it look old.
        nodes->dispose(); // no expiry while virtual time runs
        RdmController::Deps d;
        d.node = kNode;
        d.nodes = nodes;
        // Asked for through a callback that returns a plain pointer. The manager stays with the
        // node, which is declared before the controller and the container and so is destroyed
        // after them.
        d.requestManager = [this] { return node.manager.get(); };
        d.controllerUid = RDMUid::fromParts(0x7FF3, 0x12345678);
        // One attempt per request: a script that stays silent leads to one failed request rather
        // than a series of repeats, which also keeps the counts of node.seen easy to reason about.
        d.maxAttempts = 1;
        controller = RdmController::create(std::move(d));
        container.overrideValue(discoveredNodesProvider, nodes);
        container.overrideValue(rdmControllerProvider(kNode), controller);
        // answer is looked at again for each request, so a test can change the device's behaviour
        // halfway through, and assigning {} to it brings the default below back. The number given
        // to ScriptedRdmNode::reply is the RDM response type: 0 is ACK, 1 is ACK_TIMER and 2 is
        // NACK, whose data is a two-byte reason.
        node.script = [this](const RDMPacket& req, const kltest::SeenRequest&) {
            if (answer) return answer(req);
            // The offline responder's answer to a GET; a SET is acknowledged.
            if (req.commandClass() == rdm::GET_COMMAND)
                if (auto r = RDMTestResponder::buildRDMDummyResponse(kDevice, req.pid()))
                    return std::vector<RDMPacket>{
                        ScriptedRdmNode::reply(req, 0, r->parameterData())};
            // Reached by a SET, and also by a GET for which the offline responder has no answer;
            // both get an ACK without data.
            return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0)};
        };
    }
    // The caller owns the result. Tests hold it in a unique_ptr declared before their PageView, so
    // the view, which only gets the raw pointer, is destroyed first.
    RdmToolsPageState* tools() {
        RdmToolsPageState::Services s;
        s.container = &container;
        s.toast = [this](const QString& t) { toasts.push_back(t); };
        return new RdmToolsPageState(kNode, kDevice, "Spot", s);
    }
    // Stops as soon as done() holds or after 120 s of virtual time. It returns nothing, so a
    // condition that never came true is not reported here; the checks that follow the call have to
    // catch it.
    template <class F> void runUntil(F done) { node.run(*vc, 120s, done); }
};

} // namespace

TEST(RdmHexDump, EightBytesALineTrimmedAtTheEndAndNeverPastWhatArrived) {
    // pdl is what the frame claims to carry and received is the size of the whole frame as it came
    // in. The bytes shown are limited by what arrived after the 24-byte header, and malformed
    // tells that the two disagree.
    struct Case {
        int pdl;
        int received; // -1: not known
        int shown;
        int lines;
        bool malformed;
    };
    // At eight bytes a line, 231 bytes make 28 full lines (224 bytes) and one of 7, so 29. With 24
    // + 10 + 2 received, header, data and checksum are all there. With 24 + 4 received, 28 - 24
    // leaves 4 bytes of the promised 10, which fit on one line.
    const Case cases[] = {
        {0, -1, 0, 0, false},
        {8, -1, 8, 1, false},
        {9, -1, 9, 2, false},
        {231, -1, 231, 29, false},
        {10, 24 + 10 + 2, 10, 2, false},
        // The frame says 10 bytes but only 4 arrived (and no checksum): 4 shown, flagged.
        {10, 24 + 4, 4, 1, true},
    };
    for (const Case& c : cases) {
        // The packet itself always holds the full data, even in the cut-short case; the shortage
        // is told only through the second argument.
        const RdmHexDump d = formatRdmHexDump(frameWithData(c.pdl), c.received);
        SCOPED_TRACE(c.pdl);
        EXPECT_EQ(d.shown, c.shown);
        EXPECT_EQ(d.title, QString("Raw Data (%1 bytes):").arg(c.shown));
        // The text has no newline after its last line, so the lines are the newlines plus one.
        // Empty text needs its own branch, as it would otherwise count as one line.
        EXPECT_EQ(d.text.isEmpty() ? 0 : d.text.count('\n') + 1, c.lines);
        EXPECT_FALSE(d.text.endsWith(' '));
        EXPECT_EQ(d.malformed, c.malformed);
    }
    // Only the very end is trimmed: a full line keeps the space after its eighth byte, in front of
    // the newline. Called without a received size, the dump takes the frame at its word.
    EXPECT_EQ(formatRdmHexDump(frameWithData(10)).text, "01 02 03 04 05 06 07 08 \n09 0A");
    // A PDL above 231 (a corrupt frame) shows 231 bytes and says why.
    QByteArray raw = frameWithData(8).toByteArray();
    // Byte 23 is the parameter data length, the last byte of the header. Only it is changed, so
    // the frame's own length and checksum no longer agree with it, and fromBytes must still hand
    // over the packet for the dump to judge.
    raw[23] = char(240);
    const RdmHexDump bad = formatRdmHexDump(RDMPacket::fromBytes(raw));
    EXPECT_TRUE(bad.malformed);
    EXPECT_EQ(bad.shown, 231);
    EXPECT_FALSE(bad.warning.isEmpty());
}

TEST(RdmManualRequest, FieldsSerialiseByTypeAndNackReasonsHaveNames) {
    // An empty field adds no bytes at all, not a zero: the uint8 is left out and the uint16 5
    // gives 00 05. If it were sent as zero there would be three bytes. Numbers go out high byte
    // first.
    EXPECT_EQ(serializeRdmRequest({{"a", "uint8", ""}, {"b", "uint16", "5"}}),
              QByteArray::fromHex("0005"));
    // A number too large for its type keeps its low bits: 300 is 0x012C, and one byte of it is 2C.
    EXPECT_EQ(serializeRdmRequest({{"a", "uint8", "300"}}), QByteArray::fromHex("2c"));
    // Text goes in as its bare characters, with neither a length in front nor a terminator.
    EXPECT_EQ(serializeRdmRequest({{"s", "string", "AB"}}), QByteArray("AB"));
    // Field types that the serialiser has no encoding for add nothing, whatever was typed in them.
    EXPECT_EQ(serializeRdmRequest({{"g", "group", "7"}, {"i", "ipv4", "1"}}), QByteArray());
    // Text that is not a number ends the data there. The uint32 before it stays, but the valid 1
    // after it is dropped as well, since it would otherwise land at the wrong offset.
    EXPECT_EQ(
        serializeRdmRequest({{"x", "uint32", "1"}, {"y", "uint8", "zz"}, {"z", "uint8", "1"}}),
        QByteArray::fromHex("00000001"));
    EXPECT_EQ(rdmNackReasonText(5), "Unsupported Command Class");
    // A reason outside the table is shown in hex with its sign kept, so -1 becomes 0x-1 rather
    // than a long run of F digits.
    EXPECT_EQ(rdmNackReasonText(-1), "Unknown (0x-1)");
    EXPECT_EQ(rdmNackReasonText(0x20), "Unknown (0x20)");
}

TEST_F(RdmToolsTest, AManualGetIsAnsweredFieldByFieldAndOversizedDataIsRefused) {
    std::unique_ptr<RdmToolsPageState> state(tools());
    const QStringList choices = state->pidChoices();
    // Entries start with the PID in hex followed by a space, so looking for the number keeps the
    // test free of the list's order and wording. indexOf gives -1 when nothing matches, which is
    // why the result is asserted before it is used as an index.
    const int deviceInfo = int(choices.indexOf(QRegularExpression("^0x0060 .*")));
    ASSERT_GE(deviceInfo, 0);
    state->choosePid(deviceInfo);
    // Only starts the request: sending() is true at once, and the answer cannot come before
    // virtual time runs.
    state->sendRequest();
    EXPECT_TRUE(state->sending());
    runUntil([&] { return !state->sending(); });
    QVariantMap r = state->manualResult();
    EXPECT_EQ(r.value("kind").toString(), "answer");
    EXPECT_FALSE(r.value("items").toList().isEmpty());
    EXPECT_TRUE(r.value("dumpTitle").toString().startsWith("Raw Data ("));

    // A label of 240 characters does not fit one frame: refused, nothing goes out.
    const int label = int(choices.indexOf(QRegularExpression("^0x0082 .*")));
    ASSERT_GE(label, 0);
    // The same PID can take different fields for GET and SET, and the label's text field is there
    // for SET. The index was found while the page was in GET mode and is used again here, so the
    // test relies on the entry keeping its place in the list.
    state->switchMode();
    state->choosePid(label);
    ASSERT_EQ(state->fields().size(), 1);
    // 240 characters are above the 231 bytes of parameter data that one RDM frame can carry.
    state->setField(0, QString(240, 'x'));
    // Taken before the press, so that running 2 s of virtual time afterwards would show a frame
    // that was queued in spite of the refusal.
    const auto before = node.seen.size();
    state->sendRequest();
    EXPECT_FALSE(state->sending());
    EXPECT_EQ(state->manualResult().value("kind").toString(), "refused");
    node.run(*vc, 2s);
    EXPECT_EQ(node.seen.size(), before);

    // A NACK shows its reason, not fields.
    answer = [](const RDMPacket& req) {
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0004"))};
    };
    // A short label passes the size check that stopped the last one, so this time the request does
    // reach the device and the refusal is the device's own: reason 0004, Write Protect.
    state->setField(0, "Spot 1");
    state->sendRequest();
    runUntil([&] { return !state->sending(); });
    r = state->manualResult();
    EXPECT_EQ(r.value("kind").toString(), "nack");
    EXPECT_EQ(r.value("reason").toString(), "Write Protect");
}

// A number field typed with a slip is refused before anything goes out: its data would stop
// at that field and the device would get a shorter SET than the one meant.
TEST_F(RdmToolsTest, AManualSetWithAFieldThatIsNotAWholeNumberIsNotSent) {
    std::unique_ptr<RdmToolsPageState> state(tools());
    kltest::PageView view("qrc:/Pages/Devices/RdmToolsPage.qml", state.get());
    ASSERT_TRUE(view.page);
    // The manual request is the second tab; it has to be the one on show before its field and
    // button can be clicked.
    state->selectTab(1);
    state->switchMode();
    ASSERT_FALSE(state->getMode());
    // Looked up after the switch to SET, so the index belongs to the list now on offer.
    // DMX_START_ADDRESS has one field to fill in when it is set.
    const int address = int(state->pidChoices().indexOf(QRegularExpression("^0x00f0 .*")));
    ASSERT_GE(address, 0);
    state->choosePid(address);
    ASSERT_EQ(state->fields().size(), 1);
    // The condition is never true, so waitFor uses up its whole 40 ms and the QML scene gets the
    // turns of the event loop it needs to make and lay out its items. The same idiom follows
    // clicks throughout these tests.
    kltest::waitFor([] { return false; }, 40);
    // Clicks the centre of a named item through the window, so that the item must really be
    // reachable there. A failed ASSERT in a lambda leaves only the lambda: the failure is
    // recorded, but the test body goes on.
    auto clickOn = [&](const char* name) {
        QQuickItem* i = kltest::findItem(view.window.contentItem(), name);
        ASSERT_TRUE(i) << name;
        const QPoint c = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
        QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
        kltest::waitFor([] { return false; }, 40);
    };
    struct Case {
        const char* typed;
        bool sent;
    };
    // The first entry is the digit 1 and a capital letter O, the kind of slip that looks right on
    // screen. The second is a number but not a whole one. The last must go through, which shows
    // that the check does not simply refuse everything.
    for (const Case& c : {Case{"1O", false}, Case{"2.5", false}, Case{"12", true}}) {
        SCOPED_TRACE(c.typed);
        clickOn("field0");
        // Select all and delete, as the field still holds the text of the case before; without
        // this the second case would type 2.5 after 1O.
        QTest::keyClick(&view.window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view.window, Qt::Key_Backspace);
        // Typed key by key instead of through setField, so the text takes the way a user's typing
        // does, from the QML field to the state.
        for (const char* k = c.typed; *k; ++k)
            QTest::keyClick(&view.window, *k);
        const auto before = node.seen.size();
        clickOn("sendRequest");
        if (!c.sent) {
            EXPECT_FALSE(state->sending());
            EXPECT_EQ(state->manualResult().value("kind").toString(), "refused");
            // Only the end of the message is compared, so the words in front of it may name the
            // field in any way.
            EXPECT_TRUE(state->manualResult().value("message").toString().endsWith(
                "is not a whole number: nothing was sent."));
            node.run(*vc, 2s);
            EXPECT_EQ(node.seen.size(), before);
            continue;
        }
        runUntil([&] { return !state->sending(); });
        // Exactly one more frame than before, and it is the last one seen, so the checks below
        // look at this SET and at nothing sent for the page earlier.
        ASSERT_EQ(node.seen.size(), before + 1);
        const RDMPacket& f = node.seen.back().frame;
        EXPECT_EQ(f.commandClass(), rdm::SET_COMMAND);
        EXPECT_EQ(f.pid(), rdm_pid::DMX_START_ADDRESS);
        // 12 as the two-byte address the PID takes: 00 0C.
        EXPECT_EQ(f.parameterData(), QByteArray::fromHex("000c"));
    }
}

TEST_F(RdmToolsTest, AParameterDescriptionIsShownAndAMissingOrRefusedOneIsSaid) {
    std::unique_ptr<RdmToolsPageState> state(tools());
    kltest::PageView view("qrc:/Pages/Devices/RdmToolsPage.qml", state.get());
    state->selectTab(2);
    // The request's data starts with the PID being asked about, so one script can play three
    // devices at once: 0x8001 is described, 0x8002 is refused and any other gets no reply.
    answer = [](const RDMPacket& req) -> std::vector<RDMPacket> {
        const int asked = req.pdU16(0);
        if (asked == 0x8001) {
            // The fixed part of a PARAMETER_DESCRIPTION is 20 bytes: the PID, then one byte each
            // for data size, data type, command class, type, unit and prefix, then four bytes each
            // for minimum, maximum and default. Here they are 0, 3 and 1, and the 3 is what the
            // Max Value line shows. The text follows directly, up to the end of the data.
            QByteArray pd = QByteArray::fromHex("8001"
                                                "01"
                                                "03"
                                                "03"
                                                "00"
                                                "00"
                                                "00"
                                                "00000000"
                                                "00000003"
                                                "00000001");
            pd += "Fan Mode";
            return {ScriptedRdmNode::reply(req, 0, pd)};
        }
        if (asked == 0x8002) return {ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0000"))};
        return {}; // silence
    };
    // 32769 is 0x8001 in decimal. The next requests are typed with 0x, so both ways of writing a
    // PID are covered.
    state->getParams("32769");
    EXPECT_EQ(state->paramView(), "loading");
    runUntil([&] { return state->paramView() == "results"; });
    ASSERT_TRUE(state->paramMessage().isEmpty());
    const QStringList lines = state->paramLines();
    // The lines are read by fixed index up to 10, so at least 11 must exist before they are
    // touched.
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines[0], "PID Requested: 0x8001");
    EXPECT_EQ(lines[8], "Max Value: 3");
    EXPECT_EQ(lines[10], "Description: Fan Mode");
    view.grab("rdm_tools_params.png");

    state->clearParams();
    state->getParams("0x8002");
    runUntil([&] { return state->paramView() == "results"; });
    EXPECT_TRUE(state->paramLines().isEmpty());
    // A refusal and a silence are told apart: a NACK names its reason, while the silent PID below
    // gets a message that speaks of no answer.
    EXPECT_EQ(state->paramMessage(),
              "The device has no description of this parameter (NACK: Unknown PID).");

    state->clearParams();
    state->getParams("0x8003");
    runUntil([&] { return state->paramView() == "results"; });
    EXPECT_TRUE(state->paramLines().isEmpty());
    EXPECT_EQ(state->paramMessage(), "No answer: the device did not describe this parameter.");

    state->clearParams();
    // Text that is no number is turned down at once with a toast. No request starts, so the view
    // stays on the splash that clearParams brought back instead of going to loading.
    state->getParams("fan");
    EXPECT_EQ(toasts.back(), "Entered PID was not a number");
    EXPECT_EQ(state->paramView(), "splash");
}

TEST_F(RdmToolsTest, TheManualRequestTabOnScreen) {
    std::unique_ptr<RdmToolsPageState> state(tools());
    kltest::PageView view("qrc:/Pages/Devices/RdmToolsPage.qml", state.get());
    state->selectTab(1);
    state->choosePid(int(state->pidChoices().indexOf(QRegularExpression("^0x0060 .*"))));
    state->sendRequest();
    runUntil([&] { return !state->sending(); });
    view.grab("rdm_tools_manual.png");
    // Taking the node out of the registry is enough to mark the page disconnected; no virtual time
    // has to pass for it.
    nodes->removeNode(kNode);
    EXPECT_TRUE(state->disconnected());
    view.grab("rdm_tools_disconnected.png");
}

TEST_F(RdmToolsTest, IdentifyFlipsOnlyOnTheDevicesAcknowledgement) {
    DeviceListServices s;
    s.container = &container;
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    DeviceListPageState list(s);
    // Reply type 2 with a reason code: a NACK is an answer, but not the acknowledgement that would
    // flip the lamp.
    answer = [](const RDMPacket& req) {
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0002"))};
    };
    // Pages and item names carry a UID as the decimal text of its 48-bit value, not in the
    // formatted manufacturer and device form.
    const QString uid = QString::number(kDevice.value());
    list.identify(kMac.toString(), uid);
    node.run(*vc, 10s, [&] { return !toasts.empty(); });
    EXPECT_FALSE(list.identifyOn(kDevice)) << "a NACK leaves the lamp as it was";
    EXPECT_EQ(toasts.back(), "Identify was not acknowledged");

    answer = {};
    // The refused attempt left the lamp off, so this second press asks for on again. The data byte
    // checked below is therefore 1, where a state flipped too early would have sent 0.
    list.identify(kMac.toString(), uid);
    node.run(*vc, 10s, [&] { return list.identifyOn(kDevice); });
    EXPECT_TRUE(list.identifyOn(kDevice));
    ASSERT_FALSE(node.seen.empty());
    EXPECT_EQ(node.seen.back().frame.pid(), rdm_pid::IDENTIFY_DEVICE);
    EXPECT_EQ(node.seen.back().frame.pdByte(0), 1);

    // No answer at all: unchanged too.
    answer = [](const RDMPacket&) { return std::vector<RDMPacket>{}; };
    // The lamp is on now, so this press asks for off. The run has no stop condition and lasts its
    // full 60 s, long enough for the unanswered request to be given up.
    list.identify(kMac.toString(), uid);
    node.run(*vc, 60s);
    EXPECT_TRUE(list.identifyOn(kDevice));
}

TEST_F(RdmToolsTest, TheDevicePageLoadsItsCardsFromTheResponderAndClosesOnceWhenTheNodeGoes) {
    int pops = 0;
    std::vector<QString> pushedRoutes;
    RdmDevicePageState::Services s;
    s.container = &container;
    s.pop = [&] { ++pops; };
    s.push = [&](const QString& r, const QVariantMap&) { pushedRoutes.push_back(r); };
    auto* state = new RdmDevicePageState(kNode, kDevice, "Spot", s);
    kltest::PageView view("qrc:/Pages/Devices/RdmDevicePage.qml", state);
    ASSERT_TRUE(view.page);
    EXPECT_EQ(state->status(), "Loading RDM data from fixture");
    // Cards are maps with a kind. The comparison gives a bool, which adds 1 for each card that
    // matches.
    auto countKind = [&](const char* kind) {
        int n = 0;
        for (const QVariant& v : state->cards())
            n += v.toMap().value("kind") == kind;
        return n;
    };
    // Both conditions are needed: the page is ready when it has stopped loading and its status
    // line is empty again.
    runUntil([&] { return !state->loading() && state->status().isEmpty(); });
    EXPECT_GT(countKind("card"), 0) << "the responder's parameters give cards";
    EXPECT_EQ(countKind("uid"), 0);
    // The UID card belongs to the advanced view: none before the toggle, exactly one after it.
    // That count also makes sure that the loop over the cards further down really finds a card to
    // compare.
    state->toggleAdvanced();
    EXPECT_EQ(countKind("uid"), 1);
    // The UID card stands in the cards' frame: its title, the UID, and the information button
    // with the card's description as worded.
    const QString uidDescription =
        "The unique RDM identifier for this device. Format is MMMM:DDDDDDDD (ESTA manufacturer : "
        "device ID).";
    for (const QVariant& v : state->cards()) {
        if (v.toMap().value("kind") == "uid") {
            EXPECT_EQ(v.toMap().value("description").toString(), uidDescription);
        }
    }
    // The host has to be installed in the window before the information button is pressed, as the
    // dialog is looked for through it afterwards with forContext and top().
    KLDialogHost::install(&view.window, &view.engine);
    QQuickItem* uidCard = nullptr;
    // The card was added to the model a moment ago and its item is made later. The pointer is
    // looked up anew on each try, and a height above zero shows that the item has been laid out
    // and not just created.
    ASSERT_TRUE(kltest::waitFor([&] {
        uidCard = kltest::findItem(view.window.contentItem(), "rdmUidCard");
        return uidCard && uidCard->height() > 0;
    }));
    QQuickItem* uidTitle = kltest::findItem(uidCard, "cardTitle");
    ASSERT_TRUE(uidTitle);
    EXPECT_EQ(uidTitle->property("text").toString(), "RDM UID");
    QQuickItem* uidText = kltest::findItem(uidCard, "rdmUidText");
    ASSERT_TRUE(uidText);
    EXPECT_EQ(uidText->property("text").toString(), kDevice.toFormattedString());
    QQuickItem* info = kltest::findItem(uidCard, "cardInfo");
    ASSERT_TRUE(info);
    kltest::waitFor([] { return false; }, 200); // the list has laid out
    QTest::mouseClick(&view.window, Qt::LeftButton, {},
                      info->mapToScene(QPointF(info->width() / 2, info->height() / 2)).toPoint());
    auto* host = KLDialogHost::forContext(view.window.contentItem());
    ASSERT_TRUE(host);
    // The dialog must carry the very text found in the card's data, so the button and the model
    // cannot drift apart.
    ASSERT_TRUE(kltest::waitFor([&] { return host->top() != nullptr; }));
    EXPECT_EQ(host->top()->title(), "RDM UID");
    EXPECT_EQ(host->top()->message(), uidDescription);
    view.grab("rdm_device_page_uid_info.png");
    // Closed and waited for, so that the dialog is gone from the window before the width checks
    // and the screenshot of the page.
    host->top()->close();
    kltest::waitFor([&] { return host->top() == nullptr; });
    // The cards keep to the desktop width, centred in the 1280 window.
    QQuickItem* cards = kltest::findItem(view.window.contentItem(), "desktop-constrained-content");
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->width(), 1100);
    // (1280 - 1100) / 2 leaves a margin of 90 on the left.
    EXPECT_EQ(cards->mapToScene(QPointF(0, 0)).x(), (1280 - 1100) / 2);
    view.grab("rdm_device_page.png");
    // The tools entry is switched on first and only then opened; opening it pushes a single route.
    state->toggleRdmTools();
    EXPECT_TRUE(state->showRdmTools());
    state->openRdmTools();
    ASSERT_EQ(pushedRoutes.size(), 1u);
    EXPECT_EQ(pushedRoutes[0], "rdm-tools");

    nodes->removeNode(kNode);
    EXPECT_TRUE(state->disconnected());
    // The node is already gone, so this second removal must not close the page again. The 50 ms
    // give a pop that was only queued the chance to show up in the count.
    nodes->removeNode(kNode);
    kltest::waitFor([] { return false; }, 50);
    EXPECT_EQ(pops, 1);
}

// The personality card is made when DMX_PERSONALITY answers, before its descriptions; each
// description that arrives later gives its button its label.
TEST_F(RdmToolsTest, ThePersonalityCardHasAButtonPerPersonalityLabelledByItsDescription) {
    answer = [](const RDMPacket& req) {
        // Wraps data in an ACK to the request at hand. It refers to req, so it is only for use
        // within this one call.
        const auto ack = [&](const QByteArray& pd) {
            return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0, pd)};
        };
        if (req.commandClass() != rdm::GET_COMMAND) return ack({});
        switch (req.pid()) {
        case rdm_pid::DEVICE_INFO: // personality 1 of 2, no sensors
            // The 19 bytes hold, in order, protocol version, model, category, a four-byte software
            // version, footprint 0010 (16 slots), personality 01 of 02, start address 0001, no
            // sub-devices and no sensors.
            return ack(QByteArray::fromHex("01000001010000000001001001020001000000"));
        case rdm_pid::SUPPORTED_PARAMETERS:
            // Two PIDs of two bytes each: 00E0 is DMX_PERSONALITY and 00E1 its description, which
            // is what makes the page ask for both.
            return ack(QByteArray::fromHex("00E000E1"));
        case rdm_pid::DMX_PERSONALITY:
            return ack(QByteArray::fromHex("0102"));
        case rdm_pid::DMX_PERSONALITY_DESCRIPTION: {
            // The request names the personality it wants described. The answer repeats that
            // number, gives the footprint in two bytes (0010 is 16) and ends with the text, so
            // personality 1 is Basic and personality 2 is Extended.
            const QByteArray pd = req.parameterData();
            const int n = pd.isEmpty() ? 0 : quint8(pd[0]);
            return ack(QByteArray(1, char(n)) + QByteArray::fromHex("0010") +
                       (n == 1 ? QByteArray("Basic") : QByteArray("Extended")));
        }
        default:
            if (auto r = RDMTestResponder::buildRDMDummyResponse(kDevice, req.pid()))
                return ack(r->parameterData());
            return ack({});
        }
    };
    RdmDevicePageState::Services s;
    s.container = &container;
    s.pop = [] {};
    s.push = [](const QString&, const QVariantMap&) {};
    auto* state = new RdmDevicePageState(kNode, kDevice, "Spot", s);
    kltest::PageView view("qrc:/Pages/Devices/RdmDevicePage.qml", state);
    ASSERT_TRUE(view.page);
    runUntil([&] { return !state->loading() && state->status().isEmpty(); });
    QVariantList buttons;
    for (const QVariant& v : state->cards()) {
        const QVariantMap m = v.toMap();
        // The personality card is found by title and kind, as other cards share the list. If it is
        // missing, buttons stays empty and the size check below fails.
        if (m.value("title") != "DMX Personality" || m.value("kind") != "card") continue;
        // A card's map carries its own state object; the buttons are read from that object's
        // property, the same place the QML can read them from.
        auto* card = m.value("state").value<QObject*>();
        ASSERT_NE(card, nullptr);
        buttons = card->property("buttons").toList();
    }
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0].toMap().value("label"), "Basic");
    EXPECT_EQ(buttons[1].toMap().value("label"), "Extended");
    view.grab("rdm_device_page_personality.png");
}

TEST_F(RdmToolsTest, TheAuditTestsTheResponderAndAlwaysEndsWithItsSummary) {
    std::unique_ptr<RdmToolsPageState> state(tools());
    kltest::PageView view("qrc:/Pages/Devices/RdmToolsPage.qml", state.get());
    node.run(*vc, 5s); // the supported list
    // The run goes on in virtual time, so auditRunning is true straight after the call, and the
    // results are complete only once it has turned false.
    state->runAudit();
    EXPECT_TRUE(state->auditRunning());
    runUntil([&] { return !state->auditRunning(); });
    EXPECT_FALSE(state->auditResults().isEmpty());
    EXPECT_FALSE(state->auditSummary().value("line").toString().isEmpty());
    view.grab("rdm_tools_audit.png");

    // A device that answers nothing: the run still ends with its summary, and says why.
    answer = [](const RDMPacket&) { return std::vector<RDMPacket>{}; };
    // The same page state runs a second audit, so the empty results below also show that those of
    // the first run were cleared.
    state->runAudit();
    runUntil([&] { return !state->auditRunning(); });
    EXPECT_TRUE(state->auditResults().isEmpty());
    const QVariantMap summary = state->auditSummary();
    EXPECT_FALSE(summary.value("line").toString().isEmpty());
    EXPECT_EQ(summary.value("answered").toInt(), 0);
    EXPECT_FALSE(summary.value("note").toString().isEmpty());
    // A PID that got no answer is listed as skipped instead of appearing among the results.
    EXPECT_TRUE(state->auditSkipped().contains("0x0060"));
}

// A dimmer rack's controller as E1.20 allows it: no DMX footprint (address 0xFFFF), no
// DMX_START_ADDRESS (refused as an unknown PID, which it need not have), three sensors, a
// software version above 2^31. The audit finds nothing wrong, and every sensor row shows the
// sensor's fields.
TEST_F(RdmToolsTest, AZeroFootprintSensorDeviceWithoutOptionalPidsPassesTheAudit) {
    // High byte first, as RDM sends its numbers: 0x0201 becomes 02 01.
    auto be16 = [](int v) {
        QByteArray b;
        b.append(char(v >> 8)).append(char(v));
        return b;
    };
    answer = [&](const RDMPacket& req) -> std::vector<RDMPacket> {
        const QByteArray pd = req.parameterData();
        // Sensor requests carry the sensor number in their first data byte. The device has the
        // sensors 0, 1 and 2; a higher number breaks out of the switch to the NACK at the end.
        const int sensor = pd.isEmpty() ? -1 : quint8(pd[0]);
        switch (req.pid()) {
        case rdm_pid::SUPPORTED_PARAMETERS:
            return {ScriptedRdmNode::reply(req, 0, be16(0x0200) + be16(0x0201))};
        // By field: protocol 0100, model 0001, category 0101, software 80000001, footprint 0,
        // personality 1 of 1, address FFFF, no sub-devices, 3 sensors. The software version is
        // 2147483649, which would turn negative if it were read as a signed 32-bit number.
        case rdm_pid::DEVICE_INFO:
            return {ScriptedRdmNode::reply(req, 0,
                                           QByteArray::fromHex("0100"
                                                               "0001"
                                                               "0101"
                                                               "80000001"
                                                               "0000"
                                                               "01"
                                                               "01"
                                                               "ffff"
                                                               "0000"
                                                               "03"))};
        case rdm_pid::SOFTWARE_VERSION_LABEL:
            return {ScriptedRdmNode::reply(req, 0, "1.0")};
        case rdm_pid::IDENTIFY_DEVICE:
            return {ScriptedRdmNode::reply(req, 0, QByteArray(1, 0))};
        // After the sensor number come type 0, unit 1 and prefix 0, then the range from 0 to
        // 0x0064 (100), the normal band from 0 to 0x0050 (80), no recording support, and the name
        // as the rest of the data. The row of sensor 2 is compared with exactly these values
        // below.
        case rdm_pid::SENSOR_DEFINITION:
            if (sensor < 3)
                return {ScriptedRdmNode::reply(req, 0,
                                               QByteArray(1, char(sensor)) +
                                                   QByteArray::fromHex("000100"
                                                                       "0000"
                                                                       "0064"
                                                                       "0000"
                                                                       "0050"
                                                                       "00") +
                                                   "Temp")};
            break;
        // Number first, then four two-byte values: present 0x0014 (20), lowest 0x0010 (16),
        // highest 0x0020 (32) and recorded 0.
        case rdm_pid::SENSOR_VALUE:
            if (sensor < 3)
                return {ScriptedRdmNode::reply(req, 0,
                                               QByteArray(1, char(sensor)) +
                                                   QByteArray::fromHex("0014"
                                                                       "0010"
                                                                       "0020"
                                                                       "0000"))};
            break;
        }
        // Everything not handled above is refused as an unknown PID, DMX_START_ADDRESS among them.
        return {ScriptedRdmNode::reply(req, 2, be16(rdm::NR_UNKNOWN_PID))};
    };
    std::unique_ptr<RdmToolsPageState> state(tools());
    kltest::PageView view("qrc:/Pages/Devices/RdmToolsPage.qml", state.get());
    node.run(*vc, 5s); // the supported list
    state->runAudit();
    runUntil([&] { return !state->auditRunning(); });

    const QVariantMap summary = state->auditSummary();
    EXPECT_EQ(summary.value("line").toString(), "6 passed, 0 warnings, 0 failures")
        << state->auditSkipped().toStdString();
    // Severity and message are joined in one string, so a single contains() checks that the sensor
    // count was reported and that it was a pass.
    QStringList findings;
    for (const QVariant& f : summary.value("findings").toList())
        findings << f.toMap().value("severity").toString() + ": " +
                        f.toMap().value("message").toString();
    EXPECT_TRUE(findings.contains("pass: Sensor count matches (3)"))
        << findings.join("\n").toStdString();

    // Indexed by the PID's text so that the checks do not depend on the order of the results. Two
    // results for one PID would overwrite each other and leave fewer than six entries, which the
    // size check notices.
    std::map<QString, QVariantMap> byPid;
    for (const QVariant& r : state->auditResults())
        byPid[r.toMap().value("number").toString()] = r.toMap();
    ASSERT_EQ(byPid.size(), 6u);
    for (const auto& [pid, result] : byPid) {
        SCOPED_TRACE(pid.toStdString());
        EXPECT_NE(result.value("icon").toString(), "fail");
        EXPECT_NE(result.value("icon").toString(), "warning");
    }
    // The refused start address is reported for information with one note. It is neither a failure
    // nor a warning, as a device without a footprint has no address to give.
    EXPECT_EQ(byPid["0x00f0"].value("icon").toString(), "info");
    EXPECT_EQ(byPid["0x00f0"].value("notes").toStringList().size(), 1);

    const QVariantList sensors = byPid["0x0200"].value("items").toList();
    ASSERT_EQ(sensors.size(), 3);
    EXPECT_EQ(sensors[2].toMap().value("name").toString(), "Sensor 2");
    // The fields stand in alphabetical order, not in the order they were sent.
    EXPECT_EQ(sensors[2].toMap().value("value").toString(),
              "{name: Temp, normal_max: 80, normal_min: 0, prefix: 0, range_max: 100, "
              "range_min: 0, sensor_number: 2, supports_recording: 0, type: 0, unit: 1}");
    const QVariantList readings = byPid["0x0201"].value("items").toList();
    ASSERT_EQ(readings.size(), 3);
    // The comma after the 20 belongs to the text searched for; without it a reading of 200 would
    // match too.
    EXPECT_TRUE(readings[0].toMap().value("value").toString().contains("present_value: 20,"));

    // Opened by a tap, the sensor panel shows its rows.
    QQuickItem* panel = kltest::findItem(view.window.contentItem(), "auditPanel-0x0200");
    ASSERT_TRUE(panel);
    const QPoint c = panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 2)).toPoint();
    // Makes sure that the point lies inside the window, since a click on a panel that is scrolled
    // out of it would open nothing.
    ASSERT_TRUE(view.window.contentItem()->contains(c));
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
    view.grab("rdm_tools_audit_sensors.png");
}

namespace {

// The first device of the first row that lists any. Without one the map is empty, so value() on it
// gives an invalid variant and a caller can poll for a label before the scan is done.
QVariantMap deviceRow(const QVariantList& rows) {
    for (const QVariant& v : rows) {
        const QVariantMap m = v.toMap();
        const QVariantList devices = m.value("rdmDevices").toList();
        if (!devices.isEmpty()) return devices.front().toMap();
    }
    return {};
}

} // namespace

TEST_F(RdmToolsTest, ADeviceRowReadsItsSummaryAgainWhenItsPageClosesWhileTheListIsOpen) {
    // A scan asks the node for its table of devices. This answer is one block for port address
    // 0x0102 that lists the one responder.
    node.todScript = [](const QByteArray&) {
        return std::vector<QByteArray>{kltest::todData(0x0102, {kDevice})};
    };
    // The script refers to this variable, so giving it a new value later renames the device as far
    // as the next read can tell.
    QString label = "Spot";
    answer = [&](const RDMPacket& req) {
        if (req.commandClass() == rdm::GET_COMMAND && req.pid() == rdm_pid::DEVICE_LABEL)
            return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0, label.toLatin1())};
        if (req.commandClass() == rdm::GET_COMMAND)
            if (auto r = RDMTestResponder::buildRDMDummyResponse(kDevice, req.pid()))
                return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0, r->parameterData())};
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0)};
    };
    // The node says it speaks RDM (Status1 bit 1), so its tile lists its devices.
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    // The navigator is reached through a global instance, here a local object. The configuration
    // page is its first page, so an opened device page makes the depth 2.
    AppNavigator nav;
    AppNavigator::setInstance(&nav);
    nav.setFirstPage("configuration", QUrl("qrc:/Pages/Devices/DeviceListRoute.qml"));
    DeviceListServices s = defaultDeviceListServices(container);
    s.toast = [this](const QString& t) { toasts.push_back(t); };
    // Held by pointer so that the last part of the test can destroy the list while the device page
    // is still open.
    auto list = std::make_unique<DeviceListPageState>(s);
    list->scanRdm(kMac.toString());
    runUntil([&] { return deviceRow(list->rows()).value("label") == "Spot"; });
    ASSERT_EQ(deviceRow(list->rows()).value("label").toString(), "Spot");

    const QString uid = QString::number(kDevice.value());
    list->openRdmDevice(kMac.toString(), uid, "Spot");
    ASSERT_EQ(nav.depth(), 2);
    label = "Renamed";
    node.run(*vc, 5s);
    EXPECT_EQ(deviceRow(list->rows()).value("label").toString(), "Spot")
        << "nothing is read while the device page is open";
    // Closing the page is what makes the list read the summary again; until then the row keeps the
    // old label although the device already answers with the new one.
    nav.pop();
    runUntil([&] { return deviceRow(list->rows()).value("label") == "Renamed"; });
    EXPECT_EQ(deviceRow(list->rows()).value("label").toString(), "Renamed");

    // The list gone before the device page closes: nothing is asked.
    list->openRdmDevice(kMac.toString(), uid, "Renamed");
    // The list goes while the device page that it opened is still up, so the pop that follows
    // finds nobody to refresh. The unchanged count of requests shows that closing the page does
    // not by itself cause a read.
    list.reset();
    const std::size_t before = node.seen.size();
    nav.pop();
    node.run(*vc, 5s);
    EXPECT_EQ(node.seen.size(), before);
    // nav is a local, so the global pointer has to be cleared before the test ends or it would
    // point at a destroyed object.
    AppNavigator::setInstance(nullptr);
}

TEST(RdmPendingReply, TheOldestFreshAckTimerIsShownAndItsFillFollowsTheAnnouncedDelay) {
    ScopedVirtualClock vc;
    RdmDeviceState d = RdmDeviceState::fresh(kDevice);
    // Writes a PID's state as if the device had answered with an ACK_TIMER the given number of
    // seconds ago. delay is the time it announced, or nothing when it is not known.
    auto promise = [&](int pid, std::chrono::seconds ago, std::optional<Micros> delay) {
        RdmPidValue v;
        v.pid = pid;
        v.lastStatus = RdmResponseStatus::ackTimer;
        v.lastAttemptAt = kl::clock().now() - ago;
        v.ackTimerEstimate = delay;
        d.pidValues[rdmValueKey(pid, 0)] = v;
    };
    EXPECT_FALSE(rdmStoreInfoOf(d).pendingPid) << "no promise, no indicator";
    promise(rdm_pid::DEVICE_LABEL, 1s, Micros(2s));
    promise(rdm_pid::DMX_START_ADDRESS, 31s, Micros(2s)); // older than its 30 s window
    // Kept as it is now, with DEVICE_LABEL pending. The promise added next does not change this
    // copy, so the time taken from it further down is still the label's.
    RDMStoreInfo info = rdmStoreInfoOf(d);
    ASSERT_TRUE(info.pendingPid);
    EXPECT_EQ(*info.pendingPid, rdm_pid::DEVICE_LABEL);
    // No delay is known for this one, yet it counts as a promise. At 3 s it is older than the
    // label's 1 s and still inside the window, so it takes the label's place.
    promise(rdm_pid::DEVICE_INFO, 3s, std::nullopt);
    EXPECT_EQ(*rdmStoreInfoOf(d).pendingPid, rdm_pid::DEVICE_INFO) << "the oldest fresh one";

    // Half full one second into a two-second promise, spinning once it is overdue.
    DeviceListServices s;
    ProviderContainer container;
    s.container = &container;
    DeviceListPageState list(s);
    auto ms = [](WallTime t) {
        return double(
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    };
    const double since = ms(info.pendingSince.value());
    // The fill is the time waited over the time announced: 1000 of 2000 ms is 0.5. At 2000 the
    // answer is due and -1 asks for the spinner, as does a delay of 0, for which no share can be
    // worked out. A time before the promise is held at 0.
    EXPECT_DOUBLE_EQ(list.pendingProgress(since, 2000, since + 1000), 0.5);
    EXPECT_DOUBLE_EQ(list.pendingProgress(since, 2000, since + 2000), -1);
    EXPECT_DOUBLE_EQ(list.pendingProgress(since, 0, since + 100), -1);
    EXPECT_DOUBLE_EQ(list.pendingProgress(since, 2000, since - 50), 0);
    EXPECT_EQ(rdmPidFriendlyName(rdm_pid::DEVICE_LABEL), "Device label");
}

TEST(DeviceListGlyphs, SignalBatteryAndBluetoothGlyphsFollowTheirBands) {
    using namespace DeviceListPageDefines;
    struct Ble {
        std::optional<int> rssi;
        uint glyph;
        int bars;
    };
    // A missing value and 0 both mean unknown, with -1 bars, which differs from the 0 bars of a
    // very weak signal. -60 and -61 stand on either side of the edge between four bars and three;
    // each weaker band is tried with one value.
    for (const Ble& c : std::vector<Ble>{{std::nullopt, 0xF08FE, -1},
                                         {0, 0xF08FE, -1},
                                         {-60, 0xF08FA, 4},
                                         {-61, 0xF08F8, 3},
                                         {-76, 0xF08F6, 2},
                                         {-86, 0xF08F4, 1},
                                         {-96, 0xF08FD, 0}}) {
        EXPECT_EQ(bleSignal(c.rssi).glyph, c.glyph) << c.rssi.value_or(0);
        EXPECT_EQ(bleSignal(c.rssi).bars, c.bars) << c.rssi.value_or(0);
    }
    EXPECT_EQ(bleSignalTooltip(0, true), "BLE signal: unknown");
    EXPECT_EQ(bleSignalTooltip(-70, true), "BLE signal: -70 dBm (last advertisement)");
    EXPECT_EQ(bleSignalTooltip(-70, false), "BLE signal: -70 dBm");
    // 91 against 90 and 26 against 25 are neighbours on either side of a change of glyph, so a
    // limit moved by one shows up here.
    EXPECT_EQ(batteryGlyph(91, false), 0xE879u);
    EXPECT_EQ(batteryGlyph(90, false), 0xE87Du);
    EXPECT_EQ(batteryGlyph(26, false), 0xE87Bu);
    EXPECT_EQ(batteryGlyph(25, false), 0xE878u);
    EXPECT_EQ(batteryGlyph(5, true), 0xE877u) << "charging ignores the level";
    EXPECT_EQ(batteryDefaultColor(25, false), "#E53935");
    EXPECT_EQ(signalStrengthGlyph(0), 0xF092Bu);
    EXPECT_EQ(signalStrengthGlyph(3), 0xF0925u);
    EXPECT_EQ(signalStrengthGlyph(6), 0xF0928u);
    // A strength outside the scale gets the same glyph as 6 instead of one computed from the
    // number.
    EXPECT_EQ(signalStrengthGlyph(-1), 0xF0928u);
    // Each part is padded with zeros, the milliseconds to three digits, so 42 ms reads 042 and the
    // console's columns stay aligned.
    EXPECT_EQ(rdmConsoleTimestamp(QDateTime(QDate(2026, 1, 2), QTime(9, 5, 3, 42))),
              "09:05:03.042");
}

TEST_F(RdmToolsTest, ADoubleTapOnTheTitleShowsTheTrafficConsoleAndClearEmptiesIt) {
    DeviceListServices s;
    s.container = &container;
    auto* list = new DeviceListPageState(s);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", list);
    ASSERT_TRUE(view.page);
    // Read from the same container as the list, so entries added here are the ones the console
    // shows, and its Clear button empties this very log.
    auto log = container.read(rdmTransactionLogProvider);
    for (int i = 0; i < 5; ++i)
        log->add(QString("GET DEVICE_INFO #%1").arg(i), i == 3 ? RdmLogKind::fail : RdmLogKind::ok);
    QQuickItem* console = kltest::findItem(view.window.contentItem(), "rdmConsole");
    ASSERT_TRUE(console);
    EXPECT_FALSE(console->isVisible());

    // The title is looked up for each double tap, and the lambda serves both to open the console
    // and to close it.
    auto doubleTap = [&] {
        QQuickItem* title = kltest::findItem(view.window.contentItem(), "deviceListTitle");
        ASSERT_TRUE(title);
        const QPoint c =
            title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        QTest::mouseDClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
        kltest::waitFor([] { return false; }, 40);
    };
    doubleTap();
    EXPECT_TRUE(list->rdmDebugMode());
    EXPECT_TRUE(console->isVisible());
    QQuickItem* count = kltest::findItem(view.window.contentItem(), "rdmConsoleCount");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->property("text").toString(), "RDM traffic (5)");
    const QVariantList lines = list->consoleLines();
    ASSERT_EQ(lines.size(), 5);
    // The line starts with a time that the test does not fix, so only the end is compared. The
    // last line is entry 4 and the failed entry 3 is at index 3: the oldest comes first.
    EXPECT_TRUE(lines.back().toMap().value("text").toString().endsWith("  GET DEVICE_INFO #4"));
    EXPECT_EQ(lines[3].toMap().value("kind").toString(), "fail");
    view.grab("device_list_rdm_console.png");

    QQuickItem* clear = kltest::findItem(view.window.contentItem(), "rdmConsoleClear");
    ASSERT_TRUE(clear);
    const QPoint c = clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
    kltest::waitFor([] { return false; }, 40);
    EXPECT_EQ(count->property("text").toString(), "RDM traffic (0)");
    // Checked on the log itself, not just on the count on screen: clearing removes the entries and
    // does not merely hide them.
    EXPECT_TRUE(log->state()->empty());

    doubleTap();
    EXPECT_FALSE(list->rdmDebugMode());
    EXPECT_FALSE(console->isVisible());
    // The page is deleted here, while the test's own objects still exist, and the pointer is
    // cleared so that the view is not left with a dangling one.
    delete view.page;
    view.page = nullptr;
}

TEST_F(RdmToolsTest, TheToolsTabsChangeBySwipingTheBodyAndATapStillReachesItsButtons) {
    std::unique_ptr<RdmToolsPageState> state(tools());
    kltest::PageView view("qrc:/Pages/Devices/RdmToolsPage.qml", state.get());
    ASSERT_TRUE(view.page);
    // A drag in ten moves with 16 ms between events, from the middle of the window. The product dx
    // * i is taken before the division, so the last move lands exactly on dx, where the release
    // follows.
    auto swipe = [&](int dx) {
        const QPoint from(640, 420);
        QTest::mousePress(&view.window, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&view.window, from + QPoint(dx * i / 10, 0), 16);
        QTest::mouseRelease(&view.window, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0), 16);
        kltest::waitFor([] { return false; }, 40);
    };
    EXPECT_EQ(state->currentTab(), 0);
    // Dragging to the left goes to the next tab and dragging to the right goes back.
    swipe(-300);
    EXPECT_EQ(state->currentTab(), 1);
    swipe(-300);
    EXPECT_EQ(state->currentTab(), 2);
    swipe(-300);
    EXPECT_EQ(state->currentTab(), 2) << "no tab past the last";
    swipe(300);
    EXPECT_EQ(state->currentTab(), 1);
    swipe(40);
    EXPECT_EQ(state->currentTab(), 1) << "a short drag is no swipe";
    // Brings the page back to the first tab, whose button the rest of the test needs.
    swipe(300);
    EXPECT_EQ(state->currentTab(), 0);

    // The audit's button over the swipe layer still takes a tap.
    kltest::waitFor([] { return false; }, 40);
    QQuickItem* run = kltest::findItem(view.window.contentItem(), "runAudit");
    ASSERT_TRUE(run);
    const QPoint c = run->mapToScene(QPointF(run->width() / 2, run->height() / 2)).toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
    EXPECT_TRUE(state->auditStarted());
    // Lets the audit come to its end before the page state is destroyed.
    runUntil([&] { return !state->auditRunning(); });
}

TEST_F(RdmToolsTest, ARowShowsItsDevicesPromiseOfALateAnswerOnScreen) {
    node.todScript = [](const QByteArray&) {
        return std::vector<QByteArray>{kltest::todData(0x0102, {kDevice})};
    };
    // Off during the scan, so the device is first read in the normal way and its row exists; only
    // the label read that refreshSummary asks for later is put off.
    bool late = false;
    answer = [&](const RDMPacket& req) {
        // DEVICE_LABEL promised in 2 s (ACK_TIMER, in tenths of a second).
        if (late && req.pid() == rdm_pid::DEVICE_LABEL)
            return std::vector<RDMPacket>{
                ScriptedRdmNode::reply(req, 1, QByteArray::fromHex("0014"))};
        if (req.commandClass() == rdm::GET_COMMAND)
            if (auto r = RDMTestResponder::buildRDMDummyResponse(kDevice, req.pid()))
                return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0, r->parameterData())};
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0)};
    };
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    DeviceListServices s;
    s.container = &container;
    DeviceListPageState list(s);
    list.scanRdm(kMac.toString());
    runUntil([&] { return !deviceRow(list.rows()).isEmpty() && !list.rows().isEmpty(); });
    // Gives the requests that follow the scan time to finish before the device starts to put off
    // its answers.
    node.run(*vc, 2s);
    late = true;
    controller->refreshSummary(kDevice);
    runUntil([&] { return deviceRow(list.rows()).value("pending").toBool(); });
    const QVariantMap row = deviceRow(list.rows());
    ASSERT_TRUE(row.value("pending").toBool());
    EXPECT_EQ(row.value("pendingName").toString(), "Device label");
    // 0x0014 is 20 tenths of a second, so 2000 ms.
    EXPECT_DOUBLE_EQ(row.value("pendingDelayMs").toDouble(), 2000);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", &list);
    ASSERT_TRUE(view.page);
    view.grab("device_list_rdm_pending.png");
    QQuickItem* indicator =
        kltest::findItem(view.window.contentItem(), "pending-" + QString::number(kDevice.value()));
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isVisible());
    view.grab("device_list_rdm_pending.png");
    delete view.page;
    view.page = nullptr;
}

// A device row taken by the mouse: a tap on the row itself opens that device's page, its
// settings button does the same, identify opens nothing, and the node tile's own tap (its
// configuration page) is not what a tap on a device row reaches.
TEST_F(RdmToolsTest, ATapOnAnRdmDeviceRowOpensThatDevicesPageAndNothingElse) {
    node.todScript = [](const QByteArray&) {
        return std::vector<QByteArray>{kltest::todData(0x0102, {kDevice})};
    };
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    std::vector<std::pair<QString, QVariantMap>> pushed;
    DeviceListServices s;
    s.container = &container;
    // Replaces navigation by a record of route and parameters, so the test can tell which page a
    // tap would open and for which device.
    s.push = [&](const QString& r, const QVariantMap& p) { pushed.emplace_back(r, p); };
    auto* list = new DeviceListPageState(s);
    list->scanRdm(kMac.toString());
    runUntil([&] { return !deviceRow(list->rows()).isEmpty(); });
    ASSERT_FALSE(deviceRow(list->rows()).isEmpty());
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", list);
    ASSERT_TRUE(view.page);
    const QString uid = QString::number(kDevice.value());
    // A default QPointF means the middle of the item; any other point is in the item's own
    // coordinates. For that reason the corner (0, 0) cannot be asked for, as it counts as no point
    // given.
    auto clickAt = [&](const QString& name, QPointF at) {
        kltest::waitFor([] { return false; }, 40);
        QQuickItem* i = kltest::findItem(view.window.contentItem(), name);
        EXPECT_TRUE(i) << name.toStdString();
        if (!i) return;
        const QPoint c =
            i->mapToScene(at.isNull() ? QPointF(i->width() / 2, i->height() / 2) : at).toPoint();
        QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
        kltest::waitFor([] { return false; }, 40);
    };
    // Clears the record for the next block only when the count was right: a failed ASSERT leaves
    // the lambda before clear(), so later blocks may then fail because of the entry left over.
    auto onlyTheDevicePage = [&] {
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0].first, "device-configuration");
        EXPECT_EQ(pushed[0].second.value("uid").toString(), uid);
        pushed.clear();
    };
    {
        SCOPED_TRACE("the row, left of its buttons");
        clickAt("rdmRow-" + uid, QPointF(40, 20));
        onlyTheDevicePage();
    }
    {
        SCOPED_TRACE("its settings button");
        clickAt("rdmSettings-" + uid, {});
        onlyTheDevicePage();
    }
    {
        SCOPED_TRACE("identify");
        clickAt("identify-" + uid, {});
        EXPECT_TRUE(pushed.empty());
        pushed.clear();
    }
    {
        SCOPED_TRACE("the Audit button, made only in debug mode, opens the tools");
        // Outside debug mode the button is not just hidden, its item does not exist. The same is
        // checked again once debug mode is off.
        EXPECT_EQ(kltest::findItem(view.window.contentItem(), "rdmAudit-" + uid), nullptr);
        list->toggleDebugMode();
        view.grab("device_list_rdm_debug.png");
        clickAt("rdmAudit-" + uid, {});
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0].first, "rdm-tools");
        EXPECT_EQ(pushed[0].second.value("uid").toString(), uid);
        pushed.clear();
        list->toggleDebugMode();
        // The item is removed by the scene in its own time, so the event loop gets its turns
        // before the search.
        kltest::waitFor([] { return false; }, 40);
        EXPECT_EQ(kltest::findItem(view.window.contentItem(), "rdmAudit-" + uid), nullptr);
    }
    {
        SCOPED_TRACE("the node tile itself still opens the node");
        clickAt("nodeName", {});
        ASSERT_EQ(pushed.size(), 1u);
        EXPECT_EQ(pushed[0].first, "device-configuration");
        // Node and device share one route name; the uid among the parameters is what makes it a
        // device's page.
        EXPECT_FALSE(pushed[0].second.contains("uid"));
    }
    delete view.page;
    view.page = nullptr;
}

// The RDM area's rows: port headings only with devices on more than one port, proxies with
// their devices nested under a heading, at most three levels deep.
// On screen: a device that says it proxies two others shows them under it, behind the
// "PROXIED DEVICES (2)" heading, each a row of its own that opens its own page.
TEST_F(RdmToolsTest, AProxysDevicesShowUnderItOnScreen) {
    const RDMUid childA = RDMUid::fromParts(0x4D50, 0x00000201);
    const RDMUid childB = RDMUid::fromParts(0x4D50, 0x00000202);
    node.todScript = [](const QByteArray&) {
        return std::vector<QByteArray>{kltest::todData(0x0102, {kDevice})};
    };
    answer = [&](const RDMPacket& req) {
        // One script answers for three devices, told apart by the destination UID. Only kDevice
        // acts as a proxy; the children fall through to the ordinary responder answers.
        const bool proxy = req.destinationUid() == kDevice;
        if (proxy && req.pid() == rdm_pid::SUPPORTED_PARAMETERS)
            return std::vector<RDMPacket>{
                ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0011"))};
        // 0002 is the number of devices behind the proxy, and the last byte 00 says that the list
        // has not changed.
        if (proxy && req.pid() == rdm_pid::PROXIED_DEVICE_COUNT)
            return std::vector<RDMPacket>{
                ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("000200"))};
        // The UIDs follow one another at six bytes each, so two children make 12 bytes.
        if (proxy && req.pid() == rdm_pid::PROXIED_DEVICES)
            return std::vector<RDMPacket>{
                ScriptedRdmNode::reply(req, 0, childA.toBytes() + childB.toBytes())};
        return kltest::dummyResponderAnswer(req);
    };
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    std::vector<std::pair<QString, QVariantMap>> pushed;
    DeviceListServices s;
    s.container = &container;
    s.push = [&](const QString& r, const QVariantMap& p) { pushed.emplace_back(r, p); };
    auto* list = new DeviceListPageState(s);
    list->scanRdm(kMac.toString());
    // The count takes in the proxy itself, so the scan is complete at 3: kDevice and its two
    // children.
    auto devices = [&] {
        for (const QVariant& v : list->rows())
            if (v.toMap().value("kind") == "node")
                return v.toMap().value("rdmDevices").toList().size();
        return qsizetype(0);
    };
    runUntil([&] { return devices() == 3 && !list->rows().isEmpty(); });
    node.run(*vc, 5s);
    ASSERT_EQ(devices(), 3);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", list);
    ASSERT_TRUE(view.page);
    view.grab("device_list_rdm_proxy.png");
    auto summary = [&] {
        for (const QVariant& v : list->rows())
            if (v.toMap().value("kind") == "node") return v.toMap().value("rdmSummary").toString();
        return QString();
    };
    EXPECT_EQ(summary(), "3 devices");
    QQuickItem* heading = kltest::findItem(view.window.contentItem(), "rdmHeading-1");
    ASSERT_TRUE(heading);
    // value(0) gives a null pointer when the heading has no children, which the next line reports,
    // where an index would read past the end.
    QQuickItem* label = heading->childItems().value(0);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), "PROXIED DEVICES (2)");
    QQuickItem* row =
        kltest::findItem(view.window.contentItem(), "rdmRow-" + QString::number(childB.value()));
    ASSERT_TRUE(row);
    EXPECT_GT(
        row->mapToScene({}).x(),
        kltest::findItem(view.window.contentItem(), "rdmRow-" + QString::number(kDevice.value()))
            ->mapToScene({})
            .x())
        << "indented under its proxy";
    // The point lies near the left end of the row, away from its buttons. The uid checked below is
    // the child's own, so the tap is not taken by the proxy's row that it sits under.
    const QPoint c = row->mapToScene(QPointF(40, 20)).toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
    kltest::waitFor([] { return false; }, 40);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].second.value("uid").toString(), QString::number(childB.value()));
    // The folded summary has its own wording: with the rows out of sight it says RDM devices,
    // where the open area says only devices.
    list->setRdmExpanded(kMac.toString(), false);
    EXPECT_EQ(summary(), "3 RDM devices") << "folded";
    delete view.page;
    view.page = nullptr;
}

// A node whose scan found a device blinks off (gone from the registry, as when it ages out)
// and answers again: the list kept its controller with what the scan found, so its tile lists
// the device at once, without a new scan.
TEST_F(RdmToolsTest, ANodeThatBlinksOffKeepsTheDevicesItsScanFound) {
    node.todScript = [](const QByteArray&) {
        return std::vector<QByteArray>{kltest::todData(0x0102, {kDevice})};
    };
    // Made and held by the container alone, as the family's own controllers are.
    RdmController::Deps d;
    d.node = kNode;
    d.nodes = nodes;
    d.requestManager = [this] { return node.manager.get(); };
    d.controllerUid = RDMUid::fromParts(0x7FF3, 0x12345678);
    d.maxAttempts = 1;
    // Replaces the ready-made controller of the fixture with a factory that keeps its own copy of
    // d. The container makes the controller when it is first asked for.
    container.overrideWith<RdmController>(rdmControllerProvider(kNode),
                                          [d](Ref&) { return RdmController::create(d); });
    // The fixture's reference would keep its controller alive whatever the list does, and the test
    // would prove nothing. It is dropped only after the override that held the same object has
    // been replaced.
    controller.reset();
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    DeviceListServices s;
    s.container = &container;
    auto list = std::make_unique<DeviceListPageState>(s);
    // Empty when no node is listed, which is how the test sees that the node has gone from the
    // list.
    const auto nodeRow = [&] {
        for (const QVariant& v : list->rows())
            if (v.toMap().value("kind") == "node") return v.toMap();
        return QVariantMap();
    };
    list->scanRdm(kMac.toString());
    // The device can show up while the scan is still going on, so the end of the scan is waited
    // for as well.
    runUntil([&] {
        return nodeRow().value("rdmDevices").toList().size() == 1 &&
               !nodeRow().value("rdmScanning").toBool();
    });
    node.run(*vc, 5s);
    ASSERT_EQ(nodeRow().value("rdmDevices").toList().size(), 1);
    // Kept only to compare identities later. A plain pointer does not hold the controller, so
    // whether it survives is up to the list and the container.
    const RdmController* scanned = container.peek(rdmControllerProvider(kNode)).get();
    ASSERT_NE(scanned, nullptr);

    nodes->removeNode(kNode);
    node.run(*vc, 1s);
    ASSERT_TRUE(nodeRow().isEmpty());
    const std::size_t asked = node.seen.size();
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    node.run(*vc, 1s);
    const QVariantList devices = nodeRow().value("rdmDevices").toList();
    ASSERT_EQ(devices.size(), 1) << "the device the scan found shows again";
    EXPECT_EQ(devices[0].toMap().value("uid").toString(), QString::number(kDevice.value()));
    EXPECT_EQ(container.peek(rdmControllerProvider(kNode)).get(), scanned);
    // An equal count covers more than the scan: no request at all went out in the second after the
    // node's return.
    EXPECT_EQ(node.seen.size(), asked) << "no new scan";
}

TEST(RdmDeviceRow, PortsAndProxiesGroupTheRowsAsTheyAreWired) {
    auto uid = [](quint32 n) { return RDMUid::fromParts(0x4D50, n); };
    // children has three states: absent when the device reports no list of proxied devices, empty
    // when it is a proxy that reports nobody, and filled. proxy names the device that this one
    // sits behind.
    auto dev = [&](quint32 n, std::optional<quint32> proxy = std::nullopt,
                   std::optional<std::vector<quint32>> children = std::nullopt) {
        RdmDeviceState d = RdmDeviceState::fresh(uid(n), proxy ? std::optional<RDMUid>(uid(*proxy))
                                                               : std::nullopt);
        if (children) {
            // Makes the list present before anything is added, so that an empty one still differs
            // from none.
            d.proxiedChildren.emplace();
            for (quint32 c : *children)
                d.proxiedChildren->push_back(uid(c));
        }
        return d;
    };
    auto port = [](int index, int universe, std::vector<RdmDeviceState> devices) {
        RdmPortState p;
        p.port = index;
        p.universe = universe;
        p.devices = std::move(devices);
        return p;
    };
    // Turns the entries into short strings of depth and content, so whole layouts can be compared
    // at once. The pointers refer to the caller's ports, which outlive the call.
    auto lines = [](const std::vector<RdmPortState>& ports) {
        std::vector<const RdmPortState*> in;
        for (const auto& p : ports)
            in.push_back(&p);
        QStringList out;
        // The last byte of the UID sits in bits 40 to 47 of value(), so shifting by 40 gives back
        // the small number passed to dev().
        for (const RdmAreaEntry& e : rdmAreaEntries(in))
            out << (e.kind == RdmAreaEntry::Kind::device
                        ? QStringLiteral("%1 dev %2")
                              .arg(e.depth)
                              .arg((e.device->uid.value() >> 40) & 0xFF)
                        : QStringLiteral("%1 %2").arg(e.depth).arg(e.text));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<RdmPortState> ports;
        QStringList expected;
    };
    const QString noChildren =
        "1 RDM proxy — no devices reported. If wireless receivers are expected, check the "
        "transmitter's Downstream RDM setting.";
    // Two ports bring headings, which count ports from 1 but show the universe as it is. In the
    // case with two proxied devices, 2 comes before its proxy on the port and is still listed
    // under it, in the proxy's order. Device 5 names a proxy that is not there and stays at the
    // top, so it is not lost. In the chain, 2, 3 and 4 go down to depth 3; 5 would be too deep, so
    // it starts again at 0 with its own heading for 6.
    const std::vector<Case> cases{
        {"one port: no heading", {port(0, 0, {dev(1), dev(2)})}, {"0 dev 1", "0 dev 2"}},
        {"two ports",
         {port(0, 0, {dev(1), dev(2), dev(3)}), port(1, 1, {dev(4)})},
         {"0 Port 1 · Universe 0 · 3 devices", "0 dev 1", "0 dev 2", "0 dev 3",
          "0 Port 2 · Universe 1 · 1 device", "0 dev 4"}},
        {"a proxy that reports nobody",
         {port(0, 0, {dev(1, {}, std::vector<quint32>{})})},
         {"0 dev 1", noChildren}},
        {"a proxy with two devices",
         {port(0, 0, {dev(2, 1), dev(1, {}, std::vector<quint32>{2, 3}), dev(3, 1), dev(4)})},
         {"0 dev 1", "1 PROXIED DEVICES (2)", "1 dev 2", "1 dev 3", "0 dev 4"}},
        {"a proxy that is not on the port", {port(0, 0, {dev(5, 9)})}, {"0 dev 5"}},
        {"a chain five levels deep",
         {port(0, 0,
               {dev(1, {}, std::vector<quint32>{2}), dev(2, 1, std::vector<quint32>{3}),
                dev(3, 2, std::vector<quint32>{4}), dev(4, 3, std::vector<quint32>{5}),
                dev(5, 4, std::vector<quint32>{6}), dev(6, 5)})},
         {"0 dev 1", "1 PROXIED DEVICES (1)", "1 dev 2", "2 PROXIED DEVICES (1)", "2 dev 3",
          "3 PROXIED DEVICES (1)", "3 dev 4", "0 dev 5", "1 PROXIED DEVICES (1)", "1 dev 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(c.ports), c.expected);
    }
}

TEST(RdmDeviceRow, TheSubtitleNamesTheFootprintAndAddressOrANonFixtureCategory) {
    struct Case {
        std::optional<int> category, footprint, address;
        QString text;
    };
    // An address of -1 leaves out the starting point, and without a footprint there is no text
    // even when the address is known. The last case has a footprint and an address too, but its
    // category's name takes their place.
    for (const Case& c : std::vector<Case>{
             {0x0101, 12, 1, "12ch. starting at 1"},
             {0x0101, 12, -1, "12ch."},
             {std::nullopt, std::nullopt, 1, ""},
             {0x0301, 4, 10, "4ch. starting at 10"},
             {0x0501, 4, 10, ProductCategoryNames::nameFor(0x0501).value_or("?")},
         }) {
        RdmDeviceState d = RdmDeviceState::fresh(kDevice);
        RdmDeviceSummary summary;
        summary.productCategory = c.category;
        summary.footprint = c.footprint;
        summary.address = c.address;
        d.summary = summary;
        EXPECT_EQ(rdmDeviceDescription(rdmStoreInfoOf(d)), c.text) << c.text.toStdString();
    }
    // A device whose summary has not been read yet still gets a label to show.
    EXPECT_EQ(rdmStoreInfoOf(RdmDeviceState::fresh(kDevice)).label, "RDM Device");
}

// A node of 512 responders (a TOD of three blocks): the list makes only the rows in view, the
// wheel moves it, and at its end a tap on the last responder's row opens that device.
TEST_F(RdmToolsTest, FiveHundredTwelveRespondersMakeOnlyTheRowsInViewAndTheLastOpens) {
    // One ArtTodData packet carries at most 200 UIDs, so 512 are split into 200, 200 and 112.
    static constexpr int kResponders = 512;
    std::vector<RDMUid> uids;
    for (int i = 0; i < kResponders; ++i)
        uids.push_back(RDMUid::fromParts(0x4D50, quint32(0x1000 + i)));
    node.todScript = [&uids](const QByteArray&) { return kltest::todBlocks(0x0102, uids); };
    answer = kltest::dummyResponderAnswer;
    nodes->handlePollReply(kMac, kltest::rdmNodePollReply(kMac));
    // The blocks after the one that answered the request reach the controller as the network
    // layer hands on every ArtTodData of a known node.
    node.onUnmatched = [this](const QByteArray& d) {
        controller->handleTodData({kNode, {d, {}, 0}});
    };
    std::vector<std::pair<QString, QVariantMap>> pushed;
    DeviceListServices s;
    s.container = &container;
    s.push = [&](const QString& r, const QVariantMap& p) { pushed.emplace_back(r, p); };
    auto* list = new DeviceListPageState(s);
    list->scanRdm(kMac.toString());
    const auto devices = [&] {
        for (const QVariant& v : list->rows())
            if (v.toMap().value("kind") == "node")
                return v.toMap().value("rdmDevices").toList().size();
        return qsizetype(0);
    };
    // Counts the devices in the model, not the items on screen: all 512 must be known before the
    // view is made, or a low number of items would prove nothing.
    runUntil([&] { return devices() == kResponders; });
    node.run(*vc, 5s);
    ASSERT_EQ(devices(), kResponders);
    list->setRdmExpanded(kMac.toString(), true);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", list);
    ASSERT_TRUE(view.page);
    view.grab("device_list_rdm_512.png");
    QQuickItem* area = kltest::findItem(view.window.contentItem(), "deviceList");
    ASSERT_TRUE(area);
    // Looks for an item for each of the 512 UIDs. Rows that the list has not made, or has let go,
    // are not found.
    const auto rowsMade = [&] {
        int n = 0;
        for (const RDMUid& u : uids)
            n += kltest::findItem(view.window.contentItem(), "rdmRow-" + QString::number(u.value()))
                     ? 1
                     : 0;
        return n;
    };
    EXPECT_GT(rowsMade(), 0);
    EXPECT_LT(rowsMade(), 60) << "only the rows in view and a margin";

    const QString last = "rdmRow-" + QString::number(uids.back().value());
    // The wheel moves the list (its pace is the animation's, so a few notches only)...
    const QPointF over = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    // Each notch is stamped 40 ms after the one before, as events from a real wheel would be,
    // instead of all carrying the same time.
    ulong stamp = 1000;
    for (int notch = 0; notch < 5; ++notch) {
        // An angle of -120 is one notch of a common mouse wheel towards the user, which scrolls
        // down. The event goes to the window, so the list gets it only if it is what lies under
        // that point.
        QWheelEvent e(over, view.window.mapToGlobal(over.toPoint()), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(stamp += 40);
        QCoreApplication::sendEvent(&view.window, &e);
    }
    // The scrolling is animated, so the position changes some time after the events and has to be
    // waited for.
    ASSERT_TRUE(kltest::waitFor([&] { return area->property("contentY").toDouble() > 0; }));
    // ... and the list at its end holds the last responder's row.
    QMetaObject::invokeMethod(area, "positionViewAtEnd");
    ASSERT_TRUE(kltest::waitFor(
        [&] { return kltest::findItem(view.window.contentItem(), last) != nullptr; }));
    kltest::waitFor([] { return false; }, 100);
    EXPECT_LT(rowsMade(), 60) << "the rows scrolled past are gone";
    QQuickItem* row = kltest::findItem(view.window.contentItem(), last);
    // 40 from the left edge and at half height, so that the tap hits the row itself and not one of
    // its buttons.
    const QPoint c = row->mapToScene(QPointF(40, row->height() / 2)).toPoint();
    QTest::mouseClick(&view.window, Qt::LeftButton, Qt::NoModifier, c);
    kltest::waitFor([] { return false; }, 40);
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].second.value("uid").toString(), QString::number(uids.back().value()));
    delete view.page;
    view.page = nullptr;
}

// A thousand nodes: the list makes only the tiles in view; a poll round in which nothing
// changed touches nothing on screen, and a round with one renamed and one new node changes
// just those two rows, leaving the tiles in view as they were.
TEST_F(RdmToolsTest, AThousandNodesMakeOnlyTheTilesInViewAndARoundChangesOnlyWhatChanged) {
    // The number goes into the last two bytes of both the MAC and the IP, high byte first, so a
    // thousand nodes stay distinct: 1000 is 0x03E8 and gives 03 and E8.
    auto spec = [](int n, const QByteArray& name) {
        kltest::ReplySpec s;
        s.mac = Mac{0x0B, 0, 0, 0, (n >> 8) & 0xFF, n & 0xFF};
        s.ip = QByteArray::fromHex("0A000000");
        s.ip[2] = char(n >> 8);
        s.ip[3] = char(n & 0xFF);
        s.shortName = name + QByteArray::number(n);
        return s;
    };
    // One poll round as a single batch. Node 3 is always renamed in it, and a count of 1001 adds
    // node 1000, one more than the list was filled with.
    auto round = [&](int count) {
        nodes->beginBatch();
        for (int n = 0; n < count; ++n) {
            const auto s = spec(n, n == 3 ? "Renamed " : "Truss ");
            nodes->handlePollReply(s.mac, kltest::pollReply(s));
        }
        nodes->endBatch();
    };
    nodes->beginBatch();
    for (int n = 0; n < 1000; ++n) {
        const auto s = spec(n, "Truss ");
        nodes->handlePollReply(s.mac, kltest::pollReply(s));
    }
    nodes->endBatch();
    DeviceListServices s;
    s.container = &container;
    auto* list = new DeviceListPageState(s);
    kltest::PageView view("qrc:/Pages/Devices/DeviceListPage.qml", list);
    ASSERT_TRUE(view.page);
    kltest::waitFor([] { return false; }, 100);
    view.grab("device_list_1000_nodes.png");
    const auto tile = [&](int n) {
        // Tiles are named after the MAC alone, so the name handed to spec does not matter here.
        return kltest::findItem(view.window.contentItem(), "node-" + spec(n, {}).mac.toString());
    };
    int made = 0;
    for (int n = 0; n < 1000; ++n)
        made += tile(n) ? 1 : 0;
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 40) << "only the tiles in view and a margin";
    // Remembered to compare addresses at the end: the same pointer means that the tile was kept
    // and not destroyed and made again.
    QQuickItem* first = tile(0);
    ASSERT_TRUE(first);

    auto* model = qobject_cast<QAbstractItemModel*>(list->itemModel());
    ASSERT_TRUE(model);
    // Attached after the list has been filled, so the counts hold only what the later rounds
    // cause.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy rows(list, &DeviceListPageState::rowsChanged);
    // Every node answers again with what it said before.
    for (int n = 0; n < 1000; ++n) {
        const auto same = spec(n, "Truss ");
        nodes->handlePollReply(same.mac, kltest::pollReply(same));
    }
    // A rebuild of this many nodes runs a slice per turn of the loop: it is over before the
    // model is looked at.
    const auto rebuilt = [&] {
        // Virtual time is moved on so that a delayed rebuild comes due, and the event loop then
        // starts it. The wait that follows is for the slices to finish; counting signals earlier
        // could miss changes still to come.
        vc->advance(std::chrono::milliseconds(200));
        QCoreApplication::processEvents();
        EXPECT_TRUE(kltest::waitFor([&] { return !list->rebuilding(); }, 5000));
    };
    rebuilt();
    // Looks at the list's own signal as well as the model's: an unchanged round should not even
    // announce new rows.
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(resets.count() + changes.count() + inserted.count() + removed.count(), 0);

    round(1001); // node 3 renamed, node 1000 new
    rebuilt();
    EXPECT_EQ(resets.count(), 0);
    // One changed row for node 3 and one inserted for node 1000. A model reset would give the same
    // contents, but the view would then make all its tiles again.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(tile(0), first) << "a tile in view is not made again";
    // The renamed node's tile shows its new name in place.
    QQuickItem* renamed = tile(3);
    ASSERT_TRUE(renamed);
    // Read from the tile's row property, so the change has reached the item on screen and not only
    // the model.
    EXPECT_EQ(renamed->property("row").toMap().value("name").toString(), "Renamed 3");
}
