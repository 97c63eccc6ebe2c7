// The RDM configuration cards against a node link that answers from a script (ACK, NACK with a
// reason, a late ACK as a completed ACK_TIMER, silence ending in a time-out on virtual time)
// and against the offline test responder: what each card sent and what it shows after. Then
// a page of cards offscreen at 1280x720, grabbed to PNG, with a real mouse on a toggle and on
// a confirmation dialog.
#include "Pages/Devices/Rdm_Cards/rdm_card_registry.h"
#include "Pages/Devices/Rdm_Cards/rdm_composite_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_form_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_generic_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_info_cards.h"
#include "Pages/Devices/Rdm_Cards/rdm_manufacturer_card.h"
#include "Pages/Devices/Rdm_Cards/rdm_network_cards.h"

#include "Controllers/Helpers/clock.h"
#include "Controllers/Helpers/future_helpers.h"
#include "Controllers/Helpers/logs.h"
#include "Models/Data/rdm/pid_classes/esta/device_settings_pids.h"
#include "Models/Data/rdm/pid_classes/esta/dimmer_pids.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/identity_pids.h"
#include "Models/Data/rdm/pid_classes/esta/network_pids.h"
#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"
#include "Models/Data/rdm/pid_classes/esta/preset_lock_pids.h"
#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"
#include "Models/Data/rdm/pid_classes/esta/status_pids.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Views/Widgets/kl_dialogs.h"
#include "Views/Widgets/number_pad.h"
#include "Views/widgets_registration.h"
#include "support/page_view.h"
#include "support/qt_wait.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

using namespace kl;
using namespace std::chrono_literals;

namespace {

// The widgets' QML registrations live in objects nothing else here names: naming them links
// them, and the page view's registrations then run them.
struct LinkWidgetTypes {
    LinkWidgetTypes() {
        volatile bool never = false;
        if (never) {
            registerWidgetTypes();
            registerWidgetStateTypes();
        }
    }
} kLinkWidgetTypes;

const RDMUid kUid = RDMUid::fromParts(0x7A70, 0x01020304);
const Mac kMac{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v & 0xFF));
    return b;
}

RDMPacket ack(int pid, const QByteArray& pd, int commandClass = rdm::GET_COMMAND_RESPONSE) {
    RDMPacket p(RDMUid(), commandClass, pid, pd);
    p.setSourceUid(kUid);
    p.setPortId(int(rdm::ResponseType::ack));
    return p;
}

RDMPacket nack(int pid, int reason) {
    RDMPacket p = ack(pid, bytes({reason >> 8, reason}), rdm::SET_COMMAND_RESPONSE);
    p.setPortId(int(rdm::ResponseType::nackReason));
    return p;
}

// How the scripted device answers a SET.
enum class Answer { ack, nack, lateAck, silence };
const char* name(Answer a) {
    switch (a) {
    case Answer::ack:
        return "ACK";
    case Answer::nack:
        return "NACK";
    case Answer::lateAck:
        return "ACK_TIMER completed";
    default:
        return "silence";
    }
}

struct Sent {
    bool set = false;
    int pid = 0;
    QByteArray pd;
};

// A node link that answers GETs with `getData` and SETs by `answer`: at once, or on virtual
// time (a late ACK after 1 s, a time-out after 2 s).
class ScriptedLink : public RdmPidLink {
public:
    Answer answer = Answer::ack;
    std::function<QByteArray(int pid, const QByteArray& pd)> getData = [](int, const QByteArray&) {
        return QByteArray();
    };
    std::vector<Sent> sent;
    std::vector<Timer> timers;

    QFuture<std::optional<RDMPacket>> get(const Mac&, const RDMUid&, int pid,
                                          std::optional<QByteArray> pd) override {
        sent.push_back({false, pid, pd.value_or(QByteArray())});
        return readyFuture(
            std::optional<RDMPacket>(ack(pid, getData(pid, pd.value_or(QByteArray())))));
    }
    QFuture<std::optional<RDMPacket>> set(const Mac&, const RDMUid&, int pid, QByteArray pd,
                                          std::optional<QByteArray>) override {
        sent.push_back({true, pid, pd});
        switch (answer) {
        case Answer::ack:
            return readyFuture(std::optional<RDMPacket>(ack(pid, pd)));
        case Answer::nack:
            return readyFuture(std::optional<RDMPacket>(nack(pid, rdm::NR_WRITE_PROTECT)));
        case Answer::lateAck:
            return later(1s, ack(pid, pd));
        default:
            return later(2s, std::nullopt);
        }
    }
    std::vector<Sent> sets() const {
        std::vector<Sent> s;
        for (const auto& x : sent)
            if (x.set) s.push_back(x);
        return s;
    }

private:
    QFuture<std::optional<RDMPacket>> later(std::chrono::seconds d, std::optional<RDMPacket> a) {
        auto p = std::make_shared<QPromise<std::optional<RDMPacket>>>();
        p->start();
        timers.push_back(kl::clock().singleShot(d, [p, a] {
            p->addResult(a);
            p->finish();
        }));
        return p->future();
    }
};

// Lets queued continuations run.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Runs the answer to its end: virtual time for the late and the silent ones.
void finishAnswer(VirtualClock& vc) {
    settle();
    vc.advance(3s);
    settle();
}

template <class T> std::shared_ptr<T> answered(std::shared_ptr<T> o, const QByteArray& pd) {
    o->response = ack(o->pid, pd);
    o->responseReceived = true;
    return o;
}

QString expectedReason(Answer a) {
    if (a == Answer::nack) return QStringLiteral("NACK: WRITE_PROTECT");
    if (a == Answer::silence) return QStringLiteral("No response");
    return {};
}
bool succeeds(Answer a) {
    return a == Answer::ack || a == Answer::lateAck;
}

const Answer kAnswers[] = {Answer::ack, Answer::nack, Answer::lateAck, Answer::silence};

} // namespace

// Every generic card takes a new value only on an acknowledgement; a refusal or a time-out
// keeps the old value and says why.
TEST(RdmGenericCards, TakeANewValueOnlyWhenTheDeviceAcknowledges) {
    for (Answer a : kAnswers) {
        SCOPED_TRACE(name(a));
        ScopedVirtualClock vc;
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a;

        // Number: the field holds 600, Save clamps to 512 and sends it.
        RdmNumberCardState number(
            answered(std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac), bytes({0, 7})), link);
        number.applyFromPad(600);
        EXPECT_EQ(number.text(), "512");
        EXPECT_TRUE(number.editing());
        number.save();
        // Save leaves editing at once; only a refusal already in (the NACK here) brings it back.
        EXPECT_EQ(number.editing(), a == Answer::nack);
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({0x02, 0x00}));
        EXPECT_EQ(number.value(), succeeds(a) ? 512 : 7);
        EXPECT_EQ(number.message(), expectedReason(a));
        EXPECT_FALSE(number.busy());
        // The field still reads 512: unconfirmed, it shows as an edit to save again.
        EXPECT_EQ(number.text(), "512");
        EXPECT_EQ(number.editing(), !succeeds(a));

        // Toggle: identify off -> sends 1.
        link->sent.clear();
        RdmSingleButtonCardState toggle(
            answered(std::make_shared<RDM_IDENTIFY_DEVICE>(kUid, kMac), bytes({0})), link);
        toggle.press();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({1}));
        EXPECT_EQ(toggle.active(), succeeds(a));
        EXPECT_EQ(toggle.message(), expectedReason(a));

        // Button list (a class that reports nothing itself): lamp state Off -> Strike.
        link->sent.clear();
        RdmButtonListCardState choice(
            answered(std::make_shared<RDM_LAMP_STATE>(kUid, kMac), bytes({0})), link);
        choice.press(2);
        EXPECT_EQ(choice.pending(), a == Answer::lateAck || a == Answer::silence ? 2 : -1);
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({2}));
        EXPECT_EQ(choice.selected(), succeeds(a) ? 2 : 0);
        EXPECT_EQ(choice.pending(), -1);
        EXPECT_EQ(choice.message(), expectedReason(a));

        // Text: trimmed and cut to 32 characters; the field keeps what was typed.
        link->sent.clear();
        RdmTextFieldCardState text(
            answered(std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac), QByteArray("Old")), link);
        const QString typed = QStringLiteral("  ") + QString(40, u'x') + QStringLiteral("  ");
        text.edit(typed);
        text.save();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, QByteArray(32, 'x'));
        EXPECT_EQ(text.value(), succeeds(a) ? QString(32, u'x') : QStringLiteral("Old"));
        EXPECT_EQ(text.text(), typed);
        EXPECT_EQ(text.editing(), !succeeds(a));
        EXPECT_EQ(text.message(), expectedReason(a));
    }
}

// The number pad of a card: as many digits as the card's maximum has, and the value brought
// into the range only when applied (a minimum of 10 does not turn the first "1" into 10).
TEST(RdmGenericCards, NumberPadIsSizedToTheCardAndClampsOnApply) {
    struct Case {
        qint64 min, max;
        std::vector<int> digits;
        QString typed;
        double applied;
    } cases[] = {
        {10, 20, {1, 5}, "15", 15},
        {1, 512, {6, 0, 0}, "600", 512},
        {0, 2147483647, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "4000000000", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        double got = -1;
        NumberPadBottomDrawer pad([&](double v) { got = v; }, "Set X", 1);
        pad.isDouble = false;
        pad.min = double(c.min);
        pad.max = double(c.max);
        pad.maxDigits = int(QString::number(c.max).size());
        pad.clampOnApply = true;
        NumberPadBottomDrawerState state(pad);
        for (int d : c.digits)
            state.appendDigit(d);
        EXPECT_EQ(state.text(), c.typed);
        state.apply();
        EXPECT_EQ(got, c.applied);
    }
}

// Test mode reaches every object a card makes: the test responder answers, the node link sees
// nothing, and the card takes the value.
TEST(RdmCards, TestModeIsCopiedIntoEveryObjectACardMakes) {
    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, true, link};
    QObject owner;
    auto address = answered(std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac), bytes({0, 1}));
    auto label = answered(std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac), QByteArray("A"));
    auto level = answered(std::make_shared<RDM_DISPLAY_LEVEL>(kUid, kMac), bytes({10}));
    auto lock = answered(std::make_shared<RDM_LOCK_STATE>(kUid, kMac), bytes({0, 1}));
    auto dns = std::make_shared<RDM_DNS_IPV4_NAME_SERVER>(kUid, kMac);
    dns->addresses[0] = bytes({10, 0, 0, 1});
    auto cards = rdmCardsFor(device, {address, label, level, lock, dns}, &owner);
    ASSERT_EQ(cards.size(), 5u);
    for (const auto& c : cards)
        EXPECT_TRUE(c.state->testMode()) << c.title.toStdString();

    auto* number = qobject_cast<RdmNumberCardState*>(cards[0].state);
    number->applyFromPad(42);
    number->save();
    auto* text = qobject_cast<RdmTextFieldCardState*>(cards[1].state);
    text->edit("Stage left");
    text->save();
    auto* display = qobject_cast<RdmDisplayLevelCardState*>(cards[2].state);
    display->changeLevel(99);
    auto* lockCard = qobject_cast<RdmLockCardState*>(cards[3].state);
    lockCard->setState(0, 1234);
    lockCard->setPin(1234, 4321, 4321);
    auto* dnsCard = qobject_cast<RdmDnsNameServerCardState*>(cards[4].state);
    dnsCard->edit(0);
    dnsCard->setOctet(3, 9);
    dnsCard->submit();
    settle();

    EXPECT_TRUE(link->sent.empty());
    EXPECT_EQ(number->value(), 42);
    EXPECT_EQ(text->value(), "Stage left");
    EXPECT_EQ(display->lastSent(), 99);
    EXPECT_FALSE(display->busy());
    EXPECT_EQ(dnsCard->servers()[0].toMap()["text"].toString(), "10:0:0:9");
}

// The display level: later moves are only shown while a SET is awaited; the busy flag clears
// however the SET ends (also a time-out), and then the latest level follows.
TEST(RdmDisplayLevelCard, ClearsBusyOnEveryEndAndSendsTheLatestLevel) {
    for (Answer a : kAnswers) {
        SCOPED_TRACE(name(a));
        ScopedVirtualClock vc;
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a == Answer::ack ? Answer::lateAck : a; // keep the first one waiting
        RdmDisplayLevelCardState card(
            answered(std::make_shared<RDM_DISPLAY_LEVEL>(kUid, kMac), bytes({40})), link);
        EXPECT_EQ(card.title(), "Display Level (40)");
        card.changeLevel(127.5);
        if (a == Answer::nack) {
            // Answered at once: idle again, the next move is sent too.
            settle();
            EXPECT_FALSE(card.busy());
            EXPECT_EQ(card.message(), "NACK: WRITE_PROTECT");
            continue;
        }
        EXPECT_TRUE(card.busy());
        card.changeLevel(150);
        card.changeLevel(200.2);
        EXPECT_EQ(card.title(), "Display Level (200)");
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({128}));
        link->answer = Answer::ack;
        vc->advance(2s); // the late answer, or the time-out
        settle();
        ASSERT_EQ(link->sets().size(), 2u);
        EXPECT_EQ(link->sets()[1].pd, bytes({200}));
        settle();
        EXPECT_FALSE(card.busy());
        EXPECT_EQ(card.lastSent(), 200);
        EXPECT_EQ(card.message(), "");
    }
}

// The lock card: one button per lock-state number, "Unlocked" for 0; a SET carries the PIN
// (high byte first) and the state number; a wrong PIN keeps the state and shows the reason;
// the PIN reaches no log.
TEST(RdmLockCard, KeysButtonsByLockStateAndKeepsTheStateOnAWrongPin) {
    auto link = std::make_shared<ScriptedLink>();
    link->getData = [](int pid, const QByteArray& pd) {
        if (pid == rdm_pid::LOCK_STATE) return bytes({2, 2}); // state 2 of 2
        if (pid == rdm_pid::LOCK_STATE_DESCRIPTION)
            return QByteArray(1, pd.isEmpty() ? 0 : pd[0]) + (!pd.isEmpty() && pd[0] == 1
                                                                  ? QByteArray("Front panel")
                                                                  : QByteArray("Full lock"));
        return QByteArray();
    };
    auto lock = std::make_shared<RDM_LOCK_STATE>(kUid, kMac);
    auto loading = lock->send(link.get());
    settle();
    link->sent.clear();

    std::vector<QString> logged;
    Logs::setMinVerbosity(LogLevel::verbose);
    auto previous =
        Logs::setSink([&](const LogRecord& r) { logged.push_back(r.message + r.error); });

    RdmLockCardState card(lock, link);
    ASSERT_EQ(card.buttons().size(), 3);
    const QStringList labels{"Unlocked", "Front panel", "Full lock"};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(card.buttons()[s].toMap()["state"].toInt(), s);
        EXPECT_EQ(card.buttons()[s].toMap()["label"].toString(), labels[s]);
    }
    EXPECT_EQ(card.lockState(), 2);

    link->answer = Answer::nack;
    card.setState(0, 1234);
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pd, bytes({0x04, 0xD2, 0}));
    EXPECT_EQ(card.lockState(), 2);
    EXPECT_EQ(card.message(), "NACK: WRITE_PROTECT");

    link->answer = Answer::ack;
    card.setState(0, 7);
    settle();
    EXPECT_EQ(link->sets()[1].pd, bytes({0, 7, 0}));
    EXPECT_EQ(card.lockState(), 0);

    card.setPin(7, 1111, 2222); // the confirmation differs: nothing sent
    settle();
    EXPECT_EQ(link->sets().size(), 2u);
    EXPECT_EQ(card.message(), "New PIN entries did not match.");

    Logs::setSink(previous);
    for (const auto& line : logged) {
        EXPECT_FALSE(line.contains("1234")) << line.toStdString();
        EXPECT_FALSE(line.contains("1111")) << line.toStdString();
    }
}

// Name servers: only what the device answered is listed; an edit is sent as index and four
// bytes and shown only once acknowledged; an unchanged address sends nothing.
TEST(RdmDnsNameServerCard, ShowsAnEditOnlyOnceAcknowledged) {
    for (Answer a : {Answer::ack, Answer::nack}) {
        SCOPED_TRACE(name(a));
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a;
        auto dns = std::make_shared<RDM_DNS_IPV4_NAME_SERVER>(kUid, kMac);
        dns->addresses[0] = bytes({10, 0, 0, 1});
        dns->addresses[1] = bytes({0, 0, 0, 0});
        RdmDnsNameServerCardState card(dns, link);
        ASSERT_EQ(card.servers().size(), 2);
        EXPECT_EQ(card.servers()[0].toMap()["text"].toString(), "10:0:0:1");
        EXPECT_EQ(card.servers()[1].toMap()["text"].toString(), "Unconfigured");

        card.edit(0);
        card.submit(); // unchanged
        EXPECT_TRUE(link->sent.empty());

        card.edit(1);
        EXPECT_EQ(card.octets(), (QVariantList{0, 0, 0, 0}));
        card.setOctet(0, 300); // above 255
        card.setOctet(3, 53);
        card.submit();
        settle();
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({1, 255, 0, 0, 53}));
        EXPECT_EQ(card.servers()[1].toMap()["text"].toString(),
                  a == Answer::ack ? QStringLiteral("255:0:0:53") : QStringLiteral("Unconfigured"));
        EXPECT_EQ(card.message(), expectedReason(a));
    }
}

namespace {
std::shared_ptr<RDM_LIST_INTERFACES> oneInterface() {
    auto list = std::make_shared<RDM_LIST_INTERFACES>(kUid, kMac);
    RDM_NETWORK_INTERFACE n;
    n.interfaceId = 3;
    n.label = "eth0";
    n.dhcpMode = 0;
    n.staticAddress = "10:0:0:5";
    n.staticAddressBytes = {10, 0, 0, 5};
    n.staticNetmask = 24;
    list->interfaces.push_back(n);
    return list;
}
} // namespace

// The form sends what changed and then APPLY at once, without a question and without checking
// the values (the device answers for what it takes); each request waits for the previous one's
// acknowledgement, and a refusal stops before APPLY and keeps what the card shows.
TEST(RdmNetworkInterfaceCard, SendsWhatChangedAtOnceAndStopsAtARefusal) {
    kltest::PageView view(QString(), {});
    KLDialogHost::install(&view.window, &view.engine);
    auto* host = KLDialogHost::forContext(view.window.contentItem());
    struct Case {
        const char* what;
        std::function<void(RdmNetworkInterfaceCardState&)> edit;
        std::vector<std::pair<int, QByteArray>> sets; // all acknowledged
    };
    const auto staticAddress = [](std::initializer_list<int> address, int prefix) {
        return std::pair<int, QByteArray>{rdm_pid::IPV4_STATIC_ADDRESS,
                                          bytes({0, 0, 0, 3}) + bytes(address) + bytes({prefix})};
    };
    const std::pair<int, QByteArray> apply{rdm_pid::INTERFACE_APPLY_CONFIGURATION,
                                           bytes({0, 0, 0, 3})};
    const std::vector<Case> cases{
        {"nothing changed", [](auto&) {}, {}},
        {"DHCP toggled twice", [](auto& c) { c.toggleDhcp(), c.toggleDhcp(); }, {}},
        {"the device's /24 kept: none of the four chosen", [](auto& c) { c.setNetmask(24); }, {}},
        {"only the netmask",
         [](auto& c) { c.setNetmask(16); },
         {staticAddress({10, 0, 0, 5}, 16), apply}},
        {"netmask 0", [](auto& c) { c.setNetmask(0); }, {staticAddress({10, 0, 0, 5}, 0), apply}},
        {"DHCP on alone",
         [](auto& c) { c.toggleDhcp(); },
         {{rdm_pid::IPV4_DHCP_MODE, bytes({0, 0, 0, 3, 1})}, apply}},
        {"the /24 broadcast address, as typed",
         [](auto& c) {
             c.setOctet(0, 192), c.setOctet(1, 168), c.setOctet(2, 1), c.setOctet(3, 300);
         },
         {staticAddress({192, 168, 1, 255}, 24), apply}},
        {"a loopback address with /32",
         [](auto& c) { c.setOctet(0, 127), c.setOctet(3, 1), c.setNetmask(32); },
         {staticAddress({127, 0, 0, 1}, 32), apply}},
        {"an address of network 0",
         [](auto& c) { c.setOctet(0, 0); },
         {staticAddress({0, 0, 0, 5}, 24), apply}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto link = std::make_shared<ScriptedLink>();
        RdmNetworkInterfaceCardState card(oneInterface(), link);
        card.edit(0);
        EXPECT_EQ(card.netmaskChoices(), (QVariantList{0, 8, 16, 32}));
        c.edit(card);
        card.submit();
        EXPECT_FALSE(host->top()); // no question
        settle();
        std::vector<std::pair<int, QByteArray>> sent;
        for (const auto& set : link->sets())
            sent.emplace_back(set.pid, set.pd);
        EXPECT_EQ(sent, c.sets);
        EXPECT_EQ(card.editingIndex(), -1); // the form closed
    }

    // A refusal stops before APPLY; the card keeps what the device holds.
    auto link = std::make_shared<ScriptedLink>();
    link->answer = Answer::nack;
    RdmNetworkInterfaceCardState card(oneInterface(), link);
    card.edit(0);
    card.setOctet(3, 9);
    card.setNetmask(16);
    card.submit();
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pid, rdm_pid::IPV4_STATIC_ADDRESS);
    EXPECT_EQ(card.records()[0].staticNetmask, 24);
    EXPECT_EQ(card.message(), "NACK: WRITE_PROTECT");
    EXPECT_EQ(card.editingIndex(), 0);
    // Acknowledged, the card shows the new values.
    link->answer = Answer::ack;
    link->sent.clear();
    card.submit();
    settle();
    ASSERT_EQ(link->sets().size(), 2u);
    EXPECT_EQ(link->sets()[1].pid, rdm_pid::INTERFACE_APPLY_CONFIGURATION);
    EXPECT_EQ(card.records()[0].staticNetmask, 16);
    EXPECT_EQ(card.records()[0].staticAddress, "10:0:0:9");

    // An empty interface list shows no panel, never a placeholder.
    RdmNetworkInterfaceCardState empty(std::make_shared<RDM_LIST_INTERFACES>(kUid, kMac),
                                       std::make_shared<ScriptedLink>());
    EXPECT_TRUE(empty.interfaces().isEmpty());
}

// The dimmer's Save sends only the level that changed; a refused or unanswered level returns
// its slider to what the device holds.
TEST(RdmDimmerInfoCard, SavesOnlyTheChangedLevelAndRevertsOnFailure) {
    for (Answer a : kAnswers) {
        SCOPED_TRACE(name(a));
        ScopedVirtualClock vc;
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a;
        auto dimmer = answered(std::make_shared<RDM_DIMMER_INFO>(kUid, kMac),
                               bytes({0, 0, 0, 100, 0, 100, 0xFF, 0xFF, 3, 16, 0}));
        dimmer->maximumLevel =
            answered(std::make_shared<RDM_MAXIMUM_LEVEL>(kUid, kMac), bytes({0xFF, 0}));
        dimmer->minimumLevel =
            answered(std::make_shared<RDM_MINIMUM_LEVEL>(kUid, kMac), bytes({0, 10, 0, 10, 1}));
        RdmDimmerInfoCardState card(dimmer, link);
        EXPECT_EQ(card.storedMaximum(), 0xFF00);
        EXPECT_TRUE(card.holdMinimum());

        card.moveMaximum(500); // not editing: ignored
        EXPECT_FALSE(card.modified());
        card.startEditing();
        card.moveMaximum(40000.7);
        card.save();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u); // the minimum did not change: not sent
        EXPECT_EQ(link->sets()[0].pid, rdm_pid::MAXIMUM_LEVEL);
        EXPECT_EQ(link->sets()[0].pd, bytes({40000 >> 8, 40000 & 0xFF}));
        EXPECT_EQ(card.storedMaximum(), succeeds(a) ? 40000 : 0xFF00);
        EXPECT_EQ(card.maximum(), succeeds(a) ? 40000.7 : double(0xFF00));
        EXPECT_EQ(card.message(), expectedReason(a));

        link->sent.clear();
        card.toggleBelowMinimum();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({0, 10, 0, 10, 0}));
        EXPECT_EQ(card.holdMinimum(), !succeeds(a));
    }
}

// The fail mode: the device's values as read (times in seconds, one decimal), an unchanged
// save sends them back exactly; the card leaves edit mode only on an acknowledgement.
TEST(RdmDmxModeCard, SendsTenthsAndLeavesEditingOnlyWhenAcknowledged) {
    for (Answer a : kAnswers) {
        SCOPED_TRACE(name(a));
        ScopedVirtualClock vc;
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a;
        RdmDmxModeCardState card(answered(std::make_shared<RDM_DMX_FAIL_MODE>(kUid, kMac),
                                          bytes({0, 3, 0, 25, 0xFF, 0xFF, 128})),
                                 link);
        const QStringList shown{"3", "2.5", "6553.5", "128"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(card.fieldText(i), shown[i]);
        card.startEditing();
        card.save();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({0, 3, 0, 25, 0xFF, 0xFF, 128}));
        EXPECT_EQ(card.editing(), !succeeds(a));
        EXPECT_EQ(card.message(), expectedReason(a));

        link->sent.clear();
        card.applyField(1, 40); // above the sheet's 32 s
        card.applyField(2, 0.7);
        EXPECT_EQ(card.fieldText(1), "32.0");
        card.save();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({0, 3, 320 >> 8, 320 & 0xFF, 0, 7, 128}));
        EXPECT_EQ(card.delay(), succeeds(a) ? 320 : 25);
    }
}

// Preset status: "Clear Preset" clears the shown scene at once and reads it again whatever
// the clear's answer; picking a scene shows it only from the device's answer.
TEST(RdmPresetStatusCard, ClearsAtOnceAndReadsTheSceneAgain) {
    kltest::PageView view(QString(), {});
    KLDialogHost::install(&view.window, &view.engine);
    auto* host = KLDialogHost::forContext(view.window.contentItem());
    for (Answer a : {Answer::ack, Answer::nack}) {
        SCOPED_TRACE(name(a));
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a;
        link->getData = [](int, const QByteArray& pd) {
            // Scene n: n tenths of up fade, not programmed.
            const int n = pd.size() >= 2 ? (quint8(pd[0]) << 8 | quint8(pd[1])) : 0;
            return bytes({n >> 8, n, 0, n, 0, 0, 0, 0, 0});
        };
        RdmPresetStatusCardState card(answered(std::make_shared<RDM_PRESET_STATUS>(kUid, kMac),
                                               bytes({0, 2, 0xFF, 0xFF, 0, 5, 0, 0, 2})),
                                      link);
        EXPECT_EQ(card.fieldText(1), "6553.5");
        EXPECT_EQ(card.fieldText(2), "0.5");
        EXPECT_EQ(card.note(), "Preset Type: PRESET_PROGRAMMED_READ_ONLY");

        card.clearPreset();
        settle();
        EXPECT_FALSE(host->top()) << "nothing asks first";
        ASSERT_EQ(link->sent.size(), 2u);
        EXPECT_TRUE(link->sent[0].set);
        EXPECT_EQ(link->sent[0].pd, bytes({0, 2, 0, 0, 0, 0, 0, 0, 1}));
        EXPECT_FALSE(link->sent[1].set);
        EXPECT_EQ(link->sent[1].pd, bytes({0, 2}));
        EXPECT_EQ(card.note(), "Preset Type: PRESET_NOT_PROGRAMMED");
        EXPECT_EQ(card.fieldText(1), "0.2");

        card.applyField(0, 7);
        settle();
        EXPECT_EQ(link->sent.back().pd, bytes({0, 7}));
        EXPECT_EQ(card.scene(), 7);
        EXPECT_EQ(card.fieldText(1), "0.7");
    }
}

// Communication status: "Clear" zeroes the counters only once acknowledged; "Refresh" takes
// the new counts from an acknowledged answer.
TEST(RdmCommsStatusCard, ClearsAndRefreshesOnlyOnAcknowledgement) {
    auto link = std::make_shared<ScriptedLink>();
    link->getData = [](int, const QByteArray&) { return bytes({0, 4, 0, 5, 0, 6}); };
    RdmCommsStatusCardState card(
        answered(std::make_shared<RDM_COMMS_STATUS>(kUid, kMac), bytes({0, 1, 0, 2, 0, 3})), link);
    EXPECT_EQ(card.counts(), (QVariantList{1, 2, 3}));
    link->answer = Answer::nack;
    card.clear();
    settle();
    EXPECT_EQ(card.counts(), (QVariantList{1, 2, 3}));
    EXPECT_EQ(card.message(), "NACK: WRITE_PROTECT");
    link->answer = Answer::ack;
    card.clear();
    settle();
    EXPECT_EQ(card.counts(), (QVariantList{0, 0, 0}));
    card.refresh();
    settle();
    EXPECT_EQ(card.counts(), (QVariantList{4, 5, 6}));
}

namespace {
std::shared_ptr<RDM_PARAMETER_DESCRIPTION> description(int type, int commandClass, int unit,
                                                       quint32 min, quint32 max) {
    auto d = std::make_shared<RDM_PARAMETER_DESCRIPTION>(kUid, kMac, 0x8001);
    QByteArray pd = bytes({0x80, 0x01, 2, type, commandClass, 0, unit, 0});
    for (quint32 v : {min, max, 0u})
        pd += bytes({int(v >> 24), int(v >> 16), int(v >> 8), int(v)});
    pd += "Fan boost";
    return answered(d, pd);
}
} // namespace

// A maker's parameter: its control and range come from its description; a change is taken
// only once acknowledged.
TEST(RdmManufacturerCard, FollowsItsDescriptionAndTakesOnlyAcknowledgedValues) {
    auto link = std::make_shared<ScriptedLink>();
    RdmManufacturerCardState bare(
        answered(std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(0x8001, kUid, kMac), bytes({1})),
        link);
    EXPECT_EQ(bare.title(), "Manufacturer PID: 0x8001");
    EXPECT_EQ(bare.description(), "No description available");
    EXPECT_EQ(bare.control(), "none");

    auto word = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(
        0x8001, kUid, kMac, false, QVariant(), description(5, 3, 27, 10, 20));
    RdmManufacturerCardState number(answered(word, bytes({0, 12})), link);
    EXPECT_EQ(number.title(), "Fan boost");
    EXPECT_EQ(number.control(), "number");
    EXPECT_EQ(number.unit(), "C");
    EXPECT_EQ(number.text(), "12");
    number.applyFromPad(25);
    EXPECT_EQ(number.text(), "20");
    link->answer = Answer::nack;
    number.save();
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pd, bytes({0, 20}));
    EXPECT_EQ(number.valueText(), "12");
    EXPECT_EQ(number.message(), "NACK: WRITE_PROTECT");

    link->answer = Answer::ack;
    auto bits = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(
        0x8001, kUid, kMac, false, QVariant(), description(1, 3, 0, 0, 1));
    RdmManufacturerCardState toggle(answered(bits, bytes({0})), link);
    EXPECT_EQ(toggle.control(), "toggle");
    EXPECT_FALSE(toggle.toggleValue());
    toggle.toggle();
    settle();
    EXPECT_EQ(link->sets().back().pd, bytes({1}));
    EXPECT_TRUE(toggle.toggleValue());

    auto getOnly = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(
        0x8001, kUid, kMac, false, QVariant(), description(8, 1, 0, 0, 100));
    EXPECT_EQ(RdmManufacturerCardState(answered(getOnly, bytes({0, 0, 0, 9})), link).control(),
              "readonly");
}

// Preset playback: the chosen mode and level go out together; the card shows them as the
// device's only once acknowledged and stays in edit mode otherwise.
TEST(RdmPresetPlaybackCard, SendsModeAndLevelAndKeepsThemOnlyWhenAcknowledged) {
    for (Answer a : kAnswers) {
        SCOPED_TRACE(name(a));
        ScopedVirtualClock vc;
        auto link = std::make_shared<ScriptedLink>();
        link->answer = a;
        RdmPresetPlaybackCardState card(
            answered(std::make_shared<RDM_PRESET_PLAYBACK>(kUid, kMac), bytes({0, 0, 90})), link);
        EXPECT_FALSE(card.sceneChosen());
        card.chooseScene();
        EXPECT_TRUE(card.editing());
        card.applyField(1, 5);
        card.applyField(0, 300); // above 255
        card.save();
        finishAnswer(*vc);
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pd, bytes({0, 5, 255}));
        EXPECT_EQ(card.storedMode(), succeeds(a) ? 5 : 0);
        EXPECT_EQ(card.editing(), !succeeds(a));
        EXPECT_EQ(card.message(), expectedReason(a));
    }
}

// Block address: an unchanged address sends nothing; a new one is kept once acknowledged.
// The clock card's "Sync" sends this computer's time (the application clock), year first.
TEST(RdmFormCards, BlockAddressAndClockSync) {
    ScopedVirtualClock vc;
    auto link = std::make_shared<ScriptedLink>();
    RdmBlockAddressCardState block(
        answered(std::make_shared<RDM_BLOCK_ADDRESS>(kUid, kMac), bytes({0, 0, 0, 17})), link);
    EXPECT_EQ(block.note(), "DMX Footprint: 0");
    block.startEditing();
    block.save();
    settle();
    EXPECT_TRUE(link->sent.empty());
    EXPECT_FALSE(block.editing());
    block.applyField(0, 600);
    block.save();
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pd, bytes({2, 0}));
    EXPECT_EQ(block.startAddress(), 512);

    link->sent.clear();
    RdmRealTimeClockCardState rtc(answered(std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac),
                                           bytes({0x07, 0xE9, 3, 9, 14, 5, 7})),
                                  link);
    EXPECT_EQ(rtc.fieldText(0), "March 9, 2025");
    EXPECT_EQ(rtc.fieldText(2), "7");
    rtc.save();
    settle();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(vc->now().time_since_epoch())
            .count());
    ASSERT_EQ(link->sets().size(), 1u);
    const int y = now.date().year();
    EXPECT_EQ(link->sets()[0].pd,
              bytes({y >> 8, y & 0xFF, now.date().month(), now.date().day(), now.time().hour(),
                     now.time().minute(), now.time().second()}));
    EXPECT_EQ(rtc.fieldText(2), QString::number(now.time().second()));
}

namespace {
// The computer's local time now, to the second, as the clock card reads it.
QDateTime localNow(VirtualClock& vc) {
    const QDateTime t =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(vc.now().time_since_epoch())
                .count())
            .toLocalTime();
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()),
                     Qt::UTC);
}
QByteArray clockBytes(const QDateTime& t) {
    const int y = t.date().year();
    return bytes({y >> 8, y, t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                  t.time().second()});
}
} // namespace

// Each editor changes only its own part of the clock value; an edit that changes nothing
// leaves "Sync" (which sends the computer's time), any other makes every later press send
// the edited value. A second of 60 carries into the next minute, across a year if need be.
TEST(RdmRealTimeClockCard, EditorsKeepTheOtherPartsAndCarrySixtySeconds) {
    enum Kind { date, time, seconds };
    struct Op {
        Kind kind;
        QDate d = {};
        QTime t = {};
        int s = 0;
    };
    struct Case {
        const char* what;
        QByteArray answer;
        std::vector<Op> ops;
        bool edited;
        QByteArray sent; // empty: the computer's time (Sync)
        QString dateText, timeText, secondsText;
    } cases[] = {
        {"new date keeps h:m:s",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{date, QDate(2031, 6, 30)}},
         true,
         bytes({0x07, 0xEF, 6, 30, 14, 5, 7}),
         "June 30, 2031",
         hoursAndMinutes(QTime(14, 5)),
         "7"},
        {"same date off midnight still counts",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{date, QDate(2025, 3, 9)}},
         true,
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         "March 9, 2025",
         hoursAndMinutes(QTime(14, 5)),
         "7"},
        {"same date at its midnight is no change",
         bytes({0x07, 0xE9, 3, 9, 0, 0, 0}),
         {{date, QDate(2025, 3, 9)}},
         false,
         {},
         {},
         {},
         {}},
        {"a date past the range is brought to its end",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{date, QDate(2200, 5, 1)}},
         true,
         bytes({0x08, 0x35, 1, 1, 14, 5, 7}),
         "January 1, 2101",
         hoursAndMinutes(QTime(14, 5)),
         "7"},
        {"new time keeps date and second",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{time, {}, QTime(9, 41)}},
         true,
         bytes({0x07, 0xE9, 3, 9, 9, 41, 7}),
         "March 9, 2025",
         hoursAndMinutes(QTime(9, 41)),
         "7"},
        {"same hour and minute is no change",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{time, {}, QTime(14, 5, 59)}},
         false,
         {},
         {},
         {},
         {}},
        {"60 seconds carries, the fields keep 60 and the old minute",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{seconds, {}, {}, 60}},
         true,
         bytes({0x07, 0xE9, 3, 9, 14, 6, 0}),
         "March 9, 2025",
         hoursAndMinutes(QTime(14, 5)),
         "60"},
        {"60 seconds carries into the next year",
         bytes({0x07, 0xE9, 12, 31, 23, 59, 7}),
         {{seconds, {}, {}, 60}},
         true,
         bytes({0x07, 0xEA, 1, 1, 0, 0, 0}),
         "December 31, 2025",
         hoursAndMinutes(QTime(23, 59)),
         "60"},
        {"the same second is no change",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{seconds, {}, {}, 7}},
         false,
         {},
         {},
         {},
         {}},
        {"seconds are brought into 0..60",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{seconds, {}, {}, 75}},
         true,
         bytes({0x07, 0xE9, 3, 9, 14, 6, 0}),
         "March 9, 2025",
         hoursAndMinutes(QTime(14, 5)),
         "60"},
        {"all three editors together",
         bytes({0x07, 0xE9, 3, 9, 14, 5, 7}),
         {{seconds, {}, {}, 33}, {time, {}, QTime(23, 1)}, {date, QDate(2016, 2, 29)}},
         true,
         bytes({0x07, 0xE0, 2, 29, 23, 1, 33}),
         "February 29, 2016",
         hoursAndMinutes(QTime(23, 1)),
         "33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVirtualClock vc;
        auto link = std::make_shared<ScriptedLink>();
        RdmRealTimeClockCardState rtc(
            answered(std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac), c.answer), link);
        for (const Op& op : c.ops) {
            if (op.kind == date) rtc.applyDate(op.d);
            if (op.kind == time) rtc.applyTime(op.t);
            if (op.kind == seconds) rtc.applyField(2, op.s);
        }
        EXPECT_EQ(rtc.edited(), c.edited);
        if (c.edited) {
            EXPECT_EQ(rtc.fieldText(0), c.dateText);
            EXPECT_EQ(rtc.fieldText(1), c.timeText);
            EXPECT_EQ(rtc.fieldText(2), c.secondsText);
        }
        vc->advance(90s); // Sync must take the time of the press
        rtc.save();
        settle();
        const QByteArray expected = c.sent.isEmpty() ? clockBytes(localNow(*vc)) : c.sent;
        ASSERT_EQ(link->sets().size(), 1u);
        EXPECT_EQ(link->sets()[0].pid, rdm_pid::REAL_TIME_CLOCK);
        EXPECT_EQ(link->sets()[0].pd, expected);
        // Once edited, the flag stays and a second press sends the same value again.
        if (c.edited) {
            EXPECT_TRUE(rtc.edited());
            vc->advance(90s);
            rtc.save();
            settle();
            ASSERT_EQ(link->sets().size(), 2u);
            EXPECT_EQ(link->sets()[1].pd, expected);
        }
    }
}

// The time field has hours and minutes only, in the UI's 12- or 24-hour format.
TEST(RdmRealTimeClockCard, TimeShowsHoursAndMinutesInTheUiFormat) {
    const QLocale previous;
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale::c(), "14:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:05 PM"},
        {QLocale(QLocale::German, QLocale::Germany), "14:05"},
    };
    for (const auto& [locale, expected] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // Newer locale data put a narrow no-break space before the day period.
        EXPECT_EQ(hoursAndMinutes(QTime(14, 5, 59)).replace(QChar(0x202F), u' '),
                  QString::fromLatin1(expected));
    }
    QLocale::setDefault(previous);
}

// A device date that does not exist shows no date; editing the date makes it sendable again,
// while a press before that says why nothing went out.
TEST(RdmRealTimeClockCard, AnInvalidDeviceDateIsNotSent) {
    ScopedVirtualClock vc;
    auto link = std::make_shared<ScriptedLink>();
    RdmRealTimeClockCardState rtc(answered(std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac),
                                           bytes({0x07, 0xE9, 13, 40, 30, 70, 80})),
                                  link);
    EXPECT_EQ(rtc.fieldText(0), "");
    EXPECT_EQ(rtc.fieldText(1), hoursAndMinutes(QTime(23, 59)));
    rtc.applyTime(QTime(8, 0));
    rtc.save();
    settle();
    EXPECT_TRUE(link->sets().empty());
    EXPECT_FALSE(rtc.message().isEmpty());
    rtc.applyDate(QDate(2030, 1, 2));
    rtc.save();
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pd, bytes({0x07, 0xEE, 1, 2, 8, 0, 0}));
}

// The date editor starts at today brought into 2015-01-01 .. 2101-01-01, steps months and
// years only within it and ignores days outside it.
TEST(RdmRealTimeClockCard, DatePickerStaysInItsRange) {
    const QDate first = RdmRealTimeClockCardState::firstDate;
    const QDate last = RdmRealTimeClockCardState::lastDate;
    QDate picked;
    RdmDatePickerState early(QDate(2015, 1, 20), first, last, [&](QDate d) { picked = d; });
    EXPECT_FALSE(early.canStepBack());
    early.stepMonth(-1);
    early.stepYear(-1);
    EXPECT_EQ(QDate(early.year(), early.month(), 1), QDate(2015, 1, 1));
    early.select(2014, 12, 31);
    early.select(2015, 2, 30);
    EXPECT_EQ(early.selected(), QDate(2015, 1, 20));
    early.select(2015, 2, 3); // a day of the next month shown in the grid brings it on show
    EXPECT_EQ(early.month(), 2);
    EXPECT_EQ(early.monthTitle(), "February");
    early.confirm();
    EXPECT_EQ(picked, QDate(2015, 2, 3));

    RdmDatePickerState late(QDate(2300, 7, 1), first, last, {});
    EXPECT_EQ(late.selected(), last);
    EXPECT_FALSE(late.canStepForward());
    late.stepYear(-1);
    EXPECT_EQ(QDate(late.year(), late.month(), 1), QDate(2100, 1, 1));
    EXPECT_TRUE(late.canStepForward());
    late.stepMonth(13);
    EXPECT_EQ(QDate(late.year(), late.month(), 1), QDate(2101, 1, 1));
    late.select(2101, 1, 2);
    EXPECT_EQ(late.selected(), last);

    bool closed = false;
    RdmTimePickerState time(QTime(7, 30, 12), [&](QTime t) { EXPECT_EQ(t, QTime(23, 0)); });
    QObject::connect(&time, &RdmTimePickerState::closeRequested, [&] { closed = true; });
    time.setHour(40);
    time.setMinute(-5);
    time.confirm();
    EXPECT_TRUE(closed);
}

// A sensor's values are scaled by the definition's prefix and carry its unit (a prefix the card
// does not scale stands before the unit); without a definition that was answered they are plain
// numbers.
TEST(RdmSensorCard, ScalesValuesByTheDefinition) {
    struct Case {
        int prefix, unit, raw;
        QString shown;
    } cases[] = {
        {0, 1, -5, "-5 °C"},
        {3, 2, 1234, "1.234 V"},
        {1, 8, 1234, "123.4 Hz"},
        {0, 27, 7, "7 C"},
        {0, 28, 7, "7 B"},
        {0, 29, 7, "7 "},
        // Prefixes past milli keep their symbol, so the reading is not off by powers of ten.
        {0x13, 10, 5, "5 kW"},
        {0x04, 5, 12, "12 \u00B5A"},
        {0x14, 8, 2, "2 MHz"},
        {0x11, 12, 3, "3 dam"},
        {0x13, 0, 5, "5 k"},
        {0x0B, 10, 5, "5 W"},
    };
    auto link = std::make_shared<ScriptedLink>();
    for (const auto& c : cases) {
        auto value = answered(std::make_shared<RDM_SENSOR_VALUE>(kUid, kMac, 0),
                              bytes({0, c.raw >> 8, c.raw, 0, 0, 0, 0, 0, 0}));
        value->definition = answered(std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, 0),
                                     bytes({0, 0, c.unit, c.prefix, 0, 0, 0, 0, 0, 0, 0, 0, 3}));
        RdmSensorCardState card(value, link);
        EXPECT_EQ(card.values()[0], c.shown);
        EXPECT_EQ(card.title(), "Sensor: Data");
        EXPECT_TRUE(card.description().contains("Recorded Support: true"));
        EXPECT_TRUE(card.description().contains(QStringLiteral("Present Value: %1").arg(c.raw)));
    }
    auto plain = answered(std::make_shared<RDM_SENSOR_VALUE>(kUid, kMac, 0),
                          bytes({0, 0, 42, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(RdmSensorCardState(plain, link).values()[0], "42 ");
}

// The devices behind a proxy: "REFRESH" takes the new list only once acknowledged.
TEST(RdmProxiedDevicesCard, RefreshTakesOnlyAnAcknowledgedList) {
    auto link = std::make_shared<ScriptedLink>();
    link->getData = [](int pid, const QByteArray&) {
        if (pid == rdm_pid::PROXIED_DEVICE_COUNT) return bytes({0, 5, 1});
        return bytes({0x7A, 0x70, 0, 0, 0, 9, 0x7A, 0x70, 0, 0, 0, 10, 0xFF, 0xFF}); // 14 bytes
    };
    RdmProxiedDevicesCardState card(
        answered(std::make_shared<RDM_PROXIED_DEVICES>(kUid, kMac), QByteArray()), link);
    EXPECT_EQ(card.lines().first(), "Number of Devices: 0");
    card.action();
    settle();
    const QStringList after = card.lines();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[0], "Number of Devices: 2");
    EXPECT_EQ(after[1], "UID: 7A70:00000009");
    EXPECT_EQ(after[3], "Changes Reported: true");
}

TEST(RdmPresetInfoCard, ShowsFlagsAndSecondsAsReported) {
    QByteArray pd = bytes({2, 1, 0, 0, 0, 0, 0, 32});
    for (int k = 0; k < 12; ++k)
        pd += bytes({0, k == 1 ? 25 : 10});
    RdmPresetInfoCardState card(answered(std::make_shared<RDM_PRESET_INFO>(kUid, kMac), pd),
                                std::make_shared<ScriptedLink>());
    const QStringList l = card.lines();
    ASSERT_EQ(l.size(), 19);
    EXPECT_EQ(l[0], "Level Field Supported: false");
    EXPECT_EQ(l[1], "Preset Sequence Supported: true");
    EXPECT_EQ(l[6], "Maximum Scene Number: 32");
    EXPECT_EQ(l[7], "Minimum preset fade time supported: 1.0");
    EXPECT_EQ(l[8], "Maximum preset fade time supported: 2.5");
}

// Status messages: a tab is fetched when pressed and filed by type; a message without a
// description shows its text form; the queued-message tab is selected at once.
TEST(RdmStatusMessagesCard, FetchesATabWhenPressed) {
    auto link = std::make_shared<ScriptedLink>();
    link->getData = [](int pid, const QByteArray& pd) {
        if (pid == rdm_pid::STATUS_MESSAGES)
            return bytes({0,    0,   2, 0, 1,    0, 5, 0, 6, // advisory, id 1
                          0,    0,   4, 0, 0x1A, 0, 7, 0, 8, // error, id 0x1A
                          0xEE, 0xEE});                      // two spare bytes
        if (pid == rdm_pid::STATUS_ID_DESCRIPTION && pd == bytes({0, 1}))
            return QByteArray("Lamp hot");
        return QByteArray();
    };
    RdmStatusMessagesCardState card(std::make_shared<RDM_STATUS_MESSAGES>(kUid, kMac), link);
    EXPECT_EQ(card.tab(), 2);
    EXPECT_TRUE(card.messages().isEmpty());
    card.selectTab(4);
    settle();
    EXPECT_EQ(card.tab(), 4);
    ASSERT_EQ(card.messages().size(), 1);
    EXPECT_TRUE(card.messages()[0].startsWith("{ message_id: 0x1A, status_type: 4"))
        << card.messages()[0].toStdString();
    card.selectTab(2);
    settle();
    EXPECT_EQ(card.messages(), QStringList{"Lamp hot"});
    card.selectTab(-1);
    EXPECT_EQ(card.tab(), -1);
}

TEST(RdmDeviceInfoCard, ShowsModelAndSoftwareVersion) {
    QByteArray pd = bytes({1, 0, 0x12, 0x34, 0x01, 0x18, 0, 1, 2, 3, 0, 8, 1, 2, 0, 1, 0, 0, 2});
    RdmDeviceInfoCardState card(answered(std::make_shared<RDM_DEVICE_INFO>(kUid, kMac), pd),
                                std::make_shared<ScriptedLink>());
    const QStringList l = card.lines();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0], "Model ID: 4660");
    EXPECT_EQ(l[2], "Software Version ID: 0x00010203");
    EXPECT_EQ(l[3], "Sensor Count: 2");
}

namespace {

// A page of cards as the RDM device page lays them out: one Loader per registry entry.
const char* kPageQml = R"(
import QtQuick
import QtQuick.Controls
import Kelvora 1.0
Rectangle {
    id: page
    color: KLColors.blackBackground
    property var cards: []
    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: grid.implicitHeight
        Flow {
            id: grid
            width: parent.width
            spacing: 12
            Repeater {
                model: page.cards
                delegate: Loader {
                    required property var modelData
                    width: (grid.width - 12) / 2
                    Component.onCompleted: setSource(modelData.component, { cardState: modelData.state })
                }
            }
        }
    }
}
)";

// The page above written into `dir`, as the URL a view loads; empty when it could not be written.
QString cardsPage(const QTemporaryDir& dir) {
    QFile f(dir.filePath("RdmCardsPage.qml"));
    if (!f.open(QIODevice::WriteOnly) || f.write(kPageQml) < 0) return {};
    f.close();
    return QUrl::fromLocalFile(f.fileName()).toString();
}

void click(QQuickWindow& w, QQuickItem* item) {
    ASSERT_TRUE(item);
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, c.toPoint());
}

} // namespace

TEST(RdmCardsPage, ShowsCardsAndTakesRealClicks) {
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());

    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, false, link};
    QObject owner;
    auto dns = std::make_shared<RDM_DNS_IPV4_NAME_SERVER>(kUid, kMac);
    dns->addresses[0] = bytes({192, 168, 1, 1});
    dns->addresses[1] = bytes({0, 0, 0, 0});
    auto info = std::make_shared<RDM_DEVICE_MODEL_DESCRIPTION>(kUid, kMac);
    auto cards = rdmCardsFor(
        device,
        {answered(std::make_shared<RDM_IDENTIFY_DEVICE>(kUid, kMac), bytes({0})),
         std::make_shared<RDM_FACTORY_DEFAULTS>(kUid, kMac),
         answered(std::make_shared<RDM_LAMP_STATE>(kUid, kMac), bytes({1})),
         answered(std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac), bytes({0, 17})),
         answered(std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac), QByteArray("Truss 2 left")),
         answered(std::make_shared<RDM_DISPLAY_LEVEL>(kUid, kMac), bytes({180})), dns,
         answered(info, QByteArray("Wash 19x15"))},
        &owner);
    ASSERT_EQ(cards.size(), 8u);

    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    KLDialogHost::install(&view.window, &view.engine);
    kltest::waitFor([&] { return kltest::findItem(view.page, "singleButton") != nullptr; }, 2000);

    // A refused change shows its reason under the card.
    link->answer = Answer::nack;
    auto* lamp = qobject_cast<RdmButtonListCardState*>(cards[2].state);
    lamp->press(2);
    settle();
    kltest::grabPage(view.window, "rdm_cards_page.png");
    EXPECT_EQ(lamp->message(), "NACK: WRITE_PROTECT");

    // The identify toggle with the mouse: sent, and active once acknowledged.
    link->answer = Answer::ack;
    link->sent.clear();
    QQuickItem* toggle =
        kltest::findItem(kltest::findItem(view.page, "rdmSingleButtonCard"), "singleButton");
    click(view.window, toggle);
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pid, rdm_pid::IDENTIFY_DEVICE);
    EXPECT_TRUE(qobject_cast<RdmSingleButtonCardState*>(cards[0].state)->active());

    // Factory defaults with the mouse: the confirmation opens, Confirm sends once.
    link->sent.clear();
    QQuickItem* factoryButton = nullptr;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* it) {
        if (it->objectName() == "singleButton" &&
            it->property("label").toString() == "Factory Reset")
            factoryButton = it;
        for (QQuickItem* c : it->childItems())
            walk(c);
    };
    walk(view.page);
    click(view.window, factoryButton);
    settle();
    QQuickItem* confirmButton = nullptr;
    kltest::waitFor(
        [&] {
            confirmButton = kltest::findItem(view.window.contentItem(), "dialog-action");
            return confirmButton && confirmButton->isVisible();
        },
        2000);
    EXPECT_TRUE(link->sent.empty());
    kltest::grabPage(view.window, "rdm_cards_confirm.png");
    click(view.window, confirmButton);
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pid, rdm_pid::FACTORY_DEFAULTS);

    // The DMX start address with the mouse: tap the field, type 6 0 0 on the pad (kept as
    // typed), APPLY brings it to 512, Save sends it.
    link->sent.clear();
    QQuickItem* field = kltest::findItem(view.page, "numberField");
    click(view.window, field);
    vc->advance(std::chrono::milliseconds(400)); // the safe sheet's delay
    QQuickItem* pad = nullptr;
    kltest::waitFor(
        [&] {
            pad = kltest::findItem(view.window.contentItem(), "numberPad");
            return pad && pad->isVisible() && pad->height() > 0;
        },
        2000);
    ASSERT_TRUE(pad);
    settle();
    for (const char* key : {"key-6", "key-0", "key-0"}) {
        click(view.window, kltest::findItem(pad, key));
        settle();
    }
    EXPECT_EQ(kltest::findItem(pad, "keypad-value")->property("text").toString(), "600");
    click(view.window, kltest::findItem(pad, "pad-apply"));
    settle();
    auto* number = qobject_cast<RdmNumberCardState*>(cards[3].state);
    EXPECT_EQ(number->text(), "512");
    EXPECT_TRUE(number->editing());
    QQuickItem* save = nullptr;
    std::function<void(QQuickItem*)> findSave = [&](QQuickItem* it) {
        if (it->objectName() == "rdmNumberCard") save = kltest::findItem(it, "cardSaveEdit");
        for (QQuickItem* c : it->childItems())
            findSave(c);
    };
    findSave(view.page);
    vc->advance(std::chrono::milliseconds(400));
    settle();
    click(view.window, save);
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pd, bytes({0x02, 0x00}));
    EXPECT_EQ(number->value(), 512);
}

// The one-shot buttons that go at once, tapped with the mouse on their cards: each sends its
// SET at the tap (then what the card reads after it), and no confirmation opens.
TEST(RdmCardsPage, ResetsAndClearPresetSendAtOnceByMouse) {
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    link->getData = [](int, const QByteArray& pd) {
        return pd.left(2) + QByteArray(7, 0); // the scene asked for, cleared
    };
    RdmCardDevice device{kUid, kMac, {}, false, link};
    QObject owner;
    auto cards = rdmCardsFor(device,
                             {std::make_shared<RDM_RESET_DEVICE>(kUid, kMac),
                              answered(std::make_shared<RDM_PRESET_STATUS>(kUid, kMac),
                                       bytes({0, 3, 0, 30, 0, 5, 0, 0, 1}))},
                             &owner);
    ASSERT_EQ(cards.size(), 2u);
    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    KLDialogHost::install(&view.window, &view.engine);
    auto* host = KLDialogHost::forContext(view.window.contentItem());
    kltest::waitFor([&] { return kltest::findItem(view.page, "clearPreset") != nullptr; }, 2000);
    settle();
    kltest::grabPage(view.window, "rdm_cards_one_shots.png");

    struct Case {
        const char* card;
        const char* button;
        int pid;
        QByteArray pd;
        std::vector<QByteArray> then; // the GETs that follow, by their data
    };
    for (const Case& c :
         {Case{"rdmButtonListCard", "choice-1", rdm_pid::RESET_DEVICE, bytes({0x01}), {}},
          Case{"rdmButtonListCard", "choice-255", rdm_pid::RESET_DEVICE, bytes({0xFF}), {}},
          Case{"rdmPresetStatusCard",
               "clearPreset",
               rdm_pid::PRESET_STATUS,
               bytes({0, 3, 0, 0, 0, 0, 0, 0, 1}),
               {bytes({0, 3})}}}) {
        SCOPED_TRACE(c.button);
        link->sent.clear();
        click(view.window, kltest::findItem(kltest::findItem(view.page, c.card), c.button));
        settle();
        EXPECT_FALSE(host->top()) << "nothing asks first";
        ASSERT_FALSE(link->sent.empty());
        EXPECT_TRUE(link->sent[0].set);
        EXPECT_EQ(link->sent[0].pid, c.pid);
        EXPECT_EQ(link->sent[0].pd, c.pd);
        ASSERT_EQ(link->sent.size(), 1 + c.then.size());
        for (std::size_t i = 0; i < c.then.size(); ++i) {
            EXPECT_FALSE(link->sent[1 + i].set);
            EXPECT_EQ(link->sent[1 + i].pd, c.then[i]);
        }
    }
    auto* reset = qobject_cast<RdmButtonListCardState*>(cards[0].state);
    EXPECT_EQ(reset->selected(), 255);
    auto* preset = qobject_cast<RdmPresetStatusCardState*>(cards[1].state);
    EXPECT_EQ(preset->note(), "Preset Type: PRESET_NOT_PROGRAMMED");
}

TEST(RdmCardsPage, CompositeCardsLookFinished) {
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, true, link};
    QObject owner;
    auto list = oneInterface();
    list->interfaces[0].hardwareAddress = kMac;
    list->interfaces[0].dhcpStatus = "DHCP_STATUS_INACTIVE";
    list->interfaces[0].currentAddress = "10:0:0:5";
    list->interfaces[0].netmask = 24;
    auto dimmer = answered(std::make_shared<RDM_DIMMER_INFO>(kUid, kMac),
                           bytes({0, 0, 0, 100, 0, 100, 0xFF, 0xFF, 3, 16, 1}));
    auto lock = std::make_shared<RDM_LOCK_STATE>(kUid, kMac);
    lock->testMode = true;
    auto loading = lock->send(nullptr);
    auto cards = rdmCardsFor(device,
                             {lock, dimmer, list,
                              answered(std::make_shared<RDM_DMX_FAIL_MODE>(kUid, kMac),
                                       bytes({0, 3, 0, 25, 0xFF, 0xFF, 128})),
                              answered(std::make_shared<RDM_PRESET_STATUS>(kUid, kMac),
                                       bytes({0, 2, 0, 30, 0, 5, 0, 0, 1}))},
                             &owner);
    ASSERT_EQ(cards.size(), 5u);
    auto* network = qobject_cast<RdmNetworkInterfaceCardState*>(cards[2].state);
    ASSERT_TRUE(network);
    network->toggleOpen(0);
    network->edit(0);
    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    kltest::waitFor([&] { return kltest::findItem(view.page, "interfaceForm") != nullptr; }, 2000);
    kltest::grabPage(view.window, "rdm_cards_composite.png");
}

// The interface form with the mouse: the panel's header opens it, EDIT CONFIGURATION shows the
// form with its four netmask buttons (the device's /24 is none of them), a tap chooses one and
// SUBMIT sends at once, with no dialog in between.
TEST(RdmCardsPage, TheInterfaceFormIsTappedThroughWithoutAQuestion) {
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, false, link};
    QObject owner;
    auto list = oneInterface();
    list->interfaces[0].hardwareAddress = kMac;
    list->interfaces[0].dhcpStatus = "DHCP_STATUS_INACTIVE";
    list->interfaces[0].currentAddress = "10:0:0:5";
    list->interfaces[0].netmask = 24;
    auto cards = rdmCardsFor(device, {list}, &owner);
    ASSERT_EQ(cards.size(), 1u);
    auto* network = qobject_cast<RdmNetworkInterfaceCardState*>(cards[0].state);
    ASSERT_TRUE(network);
    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    KLDialogHost::install(&view.window, &view.engine);
    auto* host = KLDialogHost::forContext(view.window.contentItem());
    QQuickItem* header = nullptr;
    kltest::waitFor([&] { return (header = kltest::findItem(view.page, "interfaceHeader-0")); },
                    2000);
    kltest::waitFor([] { return false; }, 100); // laid out
    click(view.window, header);
    QQuickItem* edit = nullptr;
    ASSERT_TRUE(kltest::waitFor(
        [&] {
            edit = kltest::findItem(view.page, "editInterface-0");
            return edit && edit->isVisible() && edit->height() > 0;
        },
        2000));
    kltest::waitFor([] { return false; }, 100);
    click(view.window, edit);
    settle();
    ASSERT_EQ(network->editingIndex(), 0);
    kltest::waitFor([] { return false; }, 100);
    QStringList labels;
    for (int prefix : {0, 8, 16, 24, 32})
        if (QQuickItem* b = kltest::findItem(view.page, QStringLiteral("netmask-%1").arg(prefix))) {
            labels << b->property("label").toString();
            EXPECT_FALSE(b->property("active").toBool()) << prefix;
        }
    EXPECT_EQ(labels, (QStringList{"0", "8", "16", "32"}));
    QQuickItem* eight = kltest::findItem(view.page, "netmask-8");
    click(view.window, eight);
    settle();
    EXPECT_TRUE(eight->property("active").toBool());
    EXPECT_EQ(network->netmask(), 8);
    QTest::mouseMove(&view.window, QPoint(1000, 600)); // no hover tip in the picture
    kltest::grabPage(view.window, "rdm_network_interface_form.png");
    click(view.window, kltest::findItem(view.page, "submitInterface"));
    settle();
    EXPECT_FALSE(host->top());
    const auto sets = link->sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].pid, rdm_pid::IPV4_STATIC_ADDRESS);
    EXPECT_EQ(sets[0].pd, bytes({0, 0, 0, 3, 10, 0, 0, 5, 8}));
    EXPECT_EQ(sets[1].pid, rdm_pid::INTERFACE_APPLY_CONFIGURATION);
    EXPECT_EQ(network->editingIndex(), -1);
}

TEST(RdmCardsPage, PresetAndDescriptionCardsLookFinished) {
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, false, link};
    QObject owner;
    auto word = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(
        0x8001, kUid, kMac, false, QVariant(), description(5, 3, 1, 0, 90));
    auto sensor = answered(std::make_shared<RDM_SENSOR_VALUE>(kUid, kMac, 0),
                           bytes({0, 0x01, 0x2C, 0, 0xF0, 0x01, 0x90, 0, 0}));
    sensor->definition = answered(std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, 0),
                                  bytes({0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'L', 'E', 'D'}));
    auto cards = rdmCardsFor(
        device,
        {answered(std::make_shared<RDM_PRESET_PLAYBACK>(kUid, kMac), bytes({0, 4, 200})),
         std::make_shared<RDM_CAPTURE_PRESET>(kUid, kMac),
         answered(std::make_shared<RDM_BLOCK_ADDRESS>(kUid, kMac), bytes({0, 24, 0, 1})),
         answered(std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac),
                  bytes({0x07, 0xE9, 3, 9, 14, 5, 7})),
         answered(std::make_shared<RDM_COMMS_STATUS>(kUid, kMac), bytes({0, 1, 0, 0, 0, 12})),
         answered(word, bytes({0, 42})), sensor},
        &owner);
    ASSERT_EQ(cards.size(), 7u);
    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    kltest::waitFor([&] { return kltest::findItem(view.page, "rdmManufacturerCard") != nullptr; },
                    2000);
    kltest::grabPage(view.window, "rdm_cards_presets.png");
}

TEST(RdmCardsPage, ReportCardsLookFinished) {
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    link->getData = [](int pid, const QByteArray&) {
        if (pid == rdm_pid::STATUS_MESSAGES) return bytes({0, 0, 3, 0, 0x1A, 0, 7, 0, 8});
        return QByteArray();
    };
    RdmCardDevice device{kUid, kMac, {}, false, link};
    QObject owner;
    auto slotInfo = std::make_shared<RDM_SLOT_INFO>(kUid, kMac);
    slotInfo->slotInfos = {{1, "ST_PRIMARY", "SD_INTENSITY", "Dimmer", 0},
                           {2, "ST_SEC_FINE", "SD_INTENSITY", "Dimmer fine", 0},
                           {3, "ST_PRIMARY", "SD_COLOR_ADD_RED", "Red", 255}};
    auto proxied = std::make_shared<RDM_PROXIED_DEVICES>(kUid, kMac);
    proxied->uids = {RDMUid::fromParts(0x7A70, 9)};
    auto status = std::make_shared<RDM_STATUS_MESSAGES>(kUid, kMac);
    QByteArray info = bytes({1, 1, 0, 0, 0, 0, 0, 32});
    for (int k = 0; k < 12; ++k)
        info += bytes({0, 10 * k});
    auto cards = rdmCardsFor(
        device,
        {status, slotInfo, proxied, answered(std::make_shared<RDM_PRESET_INFO>(kUid, kMac), info)},
        &owner);
    ASSERT_EQ(cards.size(), 4u);
    qobject_cast<RdmStatusMessagesCardState*>(cards[0].state)->selectTab(3);
    qobject_cast<RdmSlotInfoCardState*>(cards[1].state)->toggle(2);
    settle();
    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    kltest::waitFor([&] { return kltest::findItem(view.page, "rdmSlotInfoCard") != nullptr; },
                    2000);
    kltest::grabPage(view.window, "rdm_cards_reports.png");
}

namespace {
QStringList* gQmlWarnings = nullptr;
QtMessageHandler gPreviousHandler = nullptr;
void collectWarnings(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (gQmlWarnings && type != QtDebugMsg && msg.contains("Rdm_Cards")) gQmlWarnings->append(msg);
    if (gPreviousHandler) gPreviousHandler(type, ctx, msg);
}
} // namespace

// Every parameter with a card, answered by the test responder, gets a card whose QML loads
// against its state without a warning; nothing reaches the node link.
TEST(RdmCardsPage, EveryFamilyLoadsFromTheTestResponder) {
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, true, link};
    std::vector<RdmPidPtr> objects;
    for (int pid : RdmPidFactory::supportedPids()) {
        RdmPidPtr o = RdmPidFactory::pidToClass(pid, kUid, kMac);
        if (!o || o->cardKind == RdmCardKind::none) continue;
        o->testMode = true;
        auto loading = o->send(link.get()).future();
        try {
            loading.waitForFinished();
        } catch (...) {
            // A class whose walk needs answers the responder does not give still gets its card.
        }
        objects.push_back(o);
    }
    QObject owner;
    auto cards = rdmCardsFor(device, objects, &owner);
    EXPECT_EQ(cards.size(), objects.size());
    std::set<QString> components;
    for (const auto& c : cards)
        components.insert(c.component.fileName());
    EXPECT_GE(components.size(), 15u);

    QStringList warnings;
    gQmlWarnings = &warnings;
    gPreviousHandler = qInstallMessageHandler(collectWarnings);
    {
        kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
        ASSERT_TRUE(view.page);
        settle();
        kltest::grabPage(view.window, "rdm_cards_all.png");
    }
    qInstallMessageHandler(gPreviousHandler);
    gQmlWarnings = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_TRUE(link->sent.empty());
}

namespace {
// The item of that name that is on show (the clock card lays its fields out twice, one
// layout at a time).
QQuickItem* findShown(QQuickItem* root, const QString& name) {
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* f = findShown(c, name)) return f;
    return nullptr;
}

// Waits out the safe sheet's pause and returns the sheet's content once it is laid out.
QQuickItem* openedSheet(kltest::PageView& view, VirtualClock& vc, const char* name) {
    vc.advance(std::chrono::milliseconds(400));
    QQuickItem* sheet = nullptr;
    kltest::waitFor(
        [&] {
            sheet = kltest::findItem(view.window.contentItem(), name);
            return sheet && sheet->isVisible() && sheet->height() > 0;
        },
        2000);
    settle();
    return sheet;
}
} // namespace

// The clock card with the mouse: its date field opens the date editor at today, a tapped day
// and OK change only the date, the button turns into the save icon, and pressing it sends
// the new date with the device's time. The time editor and the seconds pad are grabbed too,
// and the card in a window taller than wide.
TEST(RdmCardsPage, ClockCardPicksADateWithTheMouseAndSendsIt) {
    ScopedVirtualClock vc;
    QTemporaryDir dir;
    const QString pageUrl = cardsPage(dir);
    ASSERT_FALSE(pageUrl.isEmpty());
    auto link = std::make_shared<ScriptedLink>();
    RdmCardDevice device{kUid, kMac, {}, false, link};
    QObject owner;
    auto cards = rdmCardsFor(device,
                             {answered(std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac),
                                       bytes({0x07, 0xE9, 3, 9, 14, 5, 7}))},
                             &owner);
    ASSERT_EQ(cards.size(), 1u);
    auto* rtc = qobject_cast<RdmRealTimeClockCardState*>(cards[0].state);
    ASSERT_TRUE(rtc);
    kltest::PageView view(pageUrl, {{"cards", rdmCardModel(cards)}});
    ASSERT_TRUE(view.page);
    KLDialogHost::install(&view.window, &view.engine);
    QQuickItem* card = nullptr;
    kltest::waitFor(
        [&] { return (card = kltest::findItem(view.page, "rdmRealTimeClockCard")) != nullptr; },
        2000);
    ASSERT_TRUE(card);
    settle();
    QQuickItem* button = findShown(card, "clockSaveOrSync");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("label").toString(), "Sync");
    EXPECT_EQ(findShown(card, "clockField-0")->property("text").toString(), "March 9, 2025");
    kltest::grabPage(view.window, "rdm_clock_card.png");

    // The time editor opens at the computer's time of day; closing it changes nothing.
    click(view.window, findShown(card, "clockField-1"));
    QQuickItem* timeSheet = openedSheet(view, *vc, "timePicker");
    ASSERT_TRUE(timeSheet);
    const QDateTime now = localNow(*vc);
    EXPECT_EQ(kltest::findItem(timeSheet, "time-selected")->property("text").toString(),
              hoursAndMinutes(QTime(now.time().hour(), now.time().minute())));
    kltest::grabPage(view.window, "rdm_clock_time_picker.png");
    click(view.window, kltest::findItem(timeSheet, "picker-cancel"));
    settle();
    EXPECT_FALSE(rtc->edited());

    // The seconds pad, named as the field's editor; closed without applying.
    click(view.window, findShown(card, "clockField-2"));
    QQuickItem* pad = openedSheet(view, *vc, "numberPad");
    ASSERT_TRUE(pad);
    EXPECT_EQ(kltest::findItem(pad, "pad-title")->property("text").toString(), "Set Seconds");
    kltest::grabPage(view.window, "rdm_clock_seconds_pad.png");
    click(view.window, kltest::findItem(pad, "pad-close"));
    settle();
    EXPECT_FALSE(rtc->edited());

    // The date editor at today's month; the 20th of it, then OK.
    click(view.window, findShown(card, "clockField-0"));
    QQuickItem* dateSheet = openedSheet(view, *vc, "datePicker");
    ASSERT_TRUE(dateSheet);
    const QDate today = now.date();
    EXPECT_EQ(
        kltest::findItem(dateSheet, "month-title")->property("text").toString(),
        QLocale(QLocale::English, QLocale::UnitedStates).toString(today, QStringLiteral("MMMM")));
    QQuickItem* day = kltest::findItem(dateSheet, "day-20");
    ASSERT_TRUE(day);
    click(view.window, day);
    settle();
    kltest::grabPage(view.window, "rdm_clock_date_picker.png");
    click(view.window, kltest::findItem(dateSheet, "picker-ok"));
    settle();
    EXPECT_TRUE(rtc->edited());
    const QDate picked(today.year(), today.month(), 20);
    EXPECT_EQ(findShown(card, "clockField-0")->property("text").toString(),
              QLocale(QLocale::English, QLocale::UnitedStates)
                  .toString(picked, QStringLiteral("MMMM d, yyyy")));
    EXPECT_EQ(button->property("label").toString(), "");
    EXPECT_TRUE(findShown(button, "clockSaveIcon"));
    kltest::grabPage(view.window, "rdm_clock_card_edited.png");

    click(view.window, button);
    settle();
    ASSERT_EQ(link->sets().size(), 1u);
    EXPECT_EQ(link->sets()[0].pid, rdm_pid::REAL_TIME_CLOCK);
    const int y = picked.year();
    EXPECT_EQ(link->sets()[0].pd, bytes({y >> 8, y, picked.month(), 20, 14, 5, 7}));

    // Taller than wide: the date above the time and seconds, the button beside them.
    view.window.resize(720, 1280);
    view.page->setSize(QSizeF(720, 1280));
    settle();
    EXPECT_TRUE(findShown(card, "clockColumn"));
    EXPECT_FALSE(findShown(card, "clockRow"));
    kltest::waitFor([] { return false; }, 300);
    view.window.grabWindow().save(QDir::current().filePath("rdm_clock_card_portrait.png"));
}
