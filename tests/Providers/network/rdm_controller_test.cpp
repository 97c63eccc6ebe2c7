// The RDM controller and its transaction executor against a scripted node over loopback UDP,
// on virtual time: the executor's timing rules (silence, busy back-off and cool-down,
// ACK_TIMER polling, ACK_OVERFLOW assembly, follow-up drains, NACK reasons, malformed
// replies), the standard Art-Net 4 wire form, replies from the wrong universe, SET with its
// read-back, secrets kept out of every log line (the lock PIN masked, the rest of the frame
// readable), and discovery across changing TODs.
#include "Providers/network/rdm_controller_provider.h"

#include "Controllers/Helpers/logs.h"
#include "Controllers/Network/requests/artnet_request_matcher.h"
#include "Models/Data/artnet/artnet_rdm_packets.h"
#include "Models/Data/artnet/poll_reply_builder.h"
#include "Models/Data/rdm/pid_classes/esta/dmx_setup_pids.h"
#include "Models/Data/rdm/pid_classes/esta/parameter_pids.h"
#include "Models/Data/rdm/pid_classes/esta/sensor_pids.h"
#include "Providers/network/discovered_nodes_provider.h"
#include "Providers/network/rdm_pid_link.h"
#include "Providers/network/rdm_scripted_node.h"

#include <gtest/gtest.h>

using namespace kl;
using namespace std::chrono_literals;
using kltest::ScriptedRdmNode;

namespace {

const Mac kMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x07};
const RDMUid kDevice = RDMUid::fromParts(0x4D50, 0x00000101);
const RDMUid kOurs = RDMUid::fromParts(0x7FF3, 0x12345678);
constexpr int kUniverse = 0x0102; // net 1, sub 0, port 2

struct LogCapture {
    std::vector<LogRecord> records;
    Logs::Sink previous;
    LogLevel level;
    LogCapture() : level(Logs::minVerbosity()) {
        Logs::setMinVerbosity(LogLevel::verbose);
        previous = Logs::setSink([this](const LogRecord& r) { records.push_back(r); });
    }
    ~LogCapture() {
        Logs::setSink(previous);
        Logs::setMinVerbosity(level);
    }
    int count(const QString& needle) const {
        int n = 0;
        for (const auto& r : records)
            if (r.message.contains(needle)) ++n;
        return n;
    }
};

struct Fixture {
    ScopedVirtualClock vc;
    LogCapture logs;
    ScriptedRdmNode node;
    std::shared_ptr<DiscoveredNodesNotifier> nodes = std::make_shared<DiscoveredNodesNotifier>();
    std::shared_ptr<RdmTransactionLog> console = std::make_shared<RdmTransactionLog>();
    std::shared_ptr<RdmInboundBus> todBus = std::make_shared<RdmInboundBus>();
    std::shared_ptr<RdmInboundBus> strayBus = std::make_shared<RdmInboundBus>();
    std::shared_ptr<RdmController> controller;

    Fixture() {
        kltest::ReplySpec spec;
        spec.mac = kMac;
        spec.ip = QByteArray::fromHex("7F000002");
        spec.numPorts = 1;
        spec.net = 1;
        spec.swOut = {2};
        nodes->handlePollReply(kMac, kltest::pollReply(spec));
        nodes->dispose(); // no expiry while virtual time runs
        RdmController::Deps d;
        d.node = NodeId{kMac, TransportType::udp};
        d.nodes = nodes;
        d.requestManager = [this] { return node.manager.get(); };
        d.log = console;
        d.todBus = todBus;
        d.unsolicitedBus = strayBus;
        d.controllerUid = kOurs;
        controller = RdmController::create(std::move(d));
        node.onUnmatched = [this](const QByteArray& data) {
            strayBus->add({NodeId{kMac, TransportType::udp}, {data, QHostAddress(), 0}});
        };
    }

    // Puts the device on port 0 through a TOD scan.
    void discover(std::vector<RDMUid> uids = {kDevice}) {
        node.todScript = [uids](const QByteArray&) {
            return std::vector<QByteArray>{kltest::todData(kUniverse, uids)};
        };
        auto f = controller->discoverPort(0).future();
        node.run(*vc, 600s, [&] { return f.isFinished(); });
        ASSERT_TRUE(f.isFinished());
    }

    template <class T> T await(QFuture<T> f, Micros budget = 120s) {
        node.run(*vc, budget, [&] { return f.isFinished(); });
        EXPECT_TRUE(f.isFinished());
        return f.isFinished() ? f.result() : T{};
    }

    RdmTransactionResult transact(int pid, std::optional<QByteArray> pd = {},
                                  int commandClass = rdm::GET_COMMAND) {
        RdmTransactionRequest r;
        r.commandClass = commandClass;
        r.description = QStringLiteral("test");
        r.pd = pd;
        r.pid = pid;
        r.uid = kDevice;
        r.send = [this](const RDMPacket& frame, const QString& description, Micros timeout,
                        const RdmReplyFilter& verify) {
            ArtnetRequestConfig c;
            c.opCode = 0x8300;
            c.expectedPid = frame.pid();
            c.packet = rdmCarrier(frame, kUniverse, false);
            c.ip = QHostAddress(QStringLiteral("127.0.0.2"));
            c.resendCount = 1;
            c.resendFrequency = timeout;
            c.description = description;
            c.verifyResponse = verify;
            return node.manager->send(c).then([](const RequestResult& res) {
                if (!res) return std::optional<RDMPacket>();
                return std::optional<RDMPacket>(
                    RDMPacket::fromBytes(ArtnetRDMPacket(QByteArrayView(res->data)).rdm()));
            });
        };
        return await(controller->executor()->execute(r));
    }

    std::vector<Micros> timesOf(int pid) const {
        std::vector<Micros> out;
        for (const auto& s : node.seen)
            if (s.frame.pid() == pid) out.push_back(s.at);
        return out;
    }
};

std::vector<Micros> gaps(const std::vector<Micros>& t) {
    std::vector<Micros> out;
    for (size_t i = 1; i < t.size(); ++i)
        out.push_back(t[i] - t[i - 1]);
    return out;
}

} // namespace

TEST(RdmExecutor, SilentDeviceIsAskedThreeTimesWithFreshFrames) {
    Fixture f;
    const auto r = f.transact(rdm_pid::DEVICE_INFO);
    EXPECT_EQ(r.status, RdmTransactionStatus::timeout);
    ASSERT_EQ(f.node.seen.size(), 3u);
    EXPECT_EQ(gaps(f.timesOf(rdm_pid::DEVICE_INFO)), (std::vector<Micros>{1s, 1s}));
    EXPECT_NE(f.node.seen[0].frame.transactionNumber(), f.node.seen[1].frame.transactionNumber());
    EXPECT_NE(f.node.seen[1].frame.transactionNumber(), f.node.seen[2].frame.transactionNumber());
    EXPECT_EQ(f.logs.count(QStringLiteral("TXN 0x")), 0);
}

TEST(RdmExecutor, BusyNodeBacksOffThenCoolsDown) {
    Fixture f;
    f.node.script = [](const RDMPacket& req, const kltest::SeenRequest&) {
        if (req.pid() == rdm_pid::QUEUED_MESSAGE) // nothing queued
            return std::vector<RDMPacket>{
                ScriptedRdmNode::reply(req, 0, {}, 0, rdm_pid::STATUS_MESSAGES)};
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0007"))};
    };
    const auto r = f.transact(rdm_pid::DEVICE_INFO);
    EXPECT_EQ(r.status, RdmTransactionStatus::nack);
    EXPECT_EQ(r.nackReason, 7);
    EXPECT_EQ(f.controller->busyStrikes(), 1);
    // Between the five busy answers: the drain poll, then 750, 1500, 2250 and 3000 ms.
    const auto busy = f.timesOf(rdm_pid::DEVICE_INFO);
    ASSERT_EQ(busy.size(), 5u);
    EXPECT_EQ(gaps(busy), (std::vector<Micros>{750ms, 1500ms, 2250ms, 3000ms}));

    // The next transaction waits out the 2 s cool-down first.
    const Micros gaveUp = f.node.now();
    f.node.script = [](const RDMPacket& req, const kltest::SeenRequest&) {
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0001"))};
    };
    const auto next = f.transact(rdm_pid::DMX_START_ADDRESS);
    EXPECT_EQ(next.status, RdmTransactionStatus::ack);
    EXPECT_EQ(f.timesOf(rdm_pid::DMX_START_ADDRESS).front() - gaveUp, 2s);
    EXPECT_EQ(f.controller->busyStrikes(), 0); // an ACK clears the strikes
}

TEST(RdmExecutor, BusyThenSilenceGivesTheBusyNack) {
    Fixture f;
    int n = 0;
    f.node.script = [&n](const RDMPacket& req, const kltest::SeenRequest&) {
        if (req.pid() != rdm_pid::DEVICE_INFO || n++ > 0) return std::vector<RDMPacket>{};
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("000A"))};
    };
    const auto r = f.transact(rdm_pid::DEVICE_INFO);
    EXPECT_EQ(r.status, RdmTransactionStatus::nack);
    EXPECT_EQ(r.nackReason, rdm::NR_PROXY_BUFFER_FULL);
}

TEST(RdmExecutor, AckTimerPollsQueuedMessagesUntilTheAnswer) {
    Fixture f;
    std::vector<std::pair<int, Micros>> receipts;
    int polls = 0;
    f.node.script = [&](const RDMPacket& req,
                        const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        if (req.pid() == rdm_pid::DEVICE_LABEL && req.commandClass() == rdm::GET_COMMAND &&
            f.timesOf(rdm_pid::DEVICE_LABEL).size() == 1)
            return {ScriptedRdmNode::reply(req, 1, QByteArray::fromHex("0005"))};
        if (req.pid() == rdm_pid::QUEUED_MESSAGE) {
            ++polls;
            if (polls == 1) return {}; // lost: the next poll asks to repeat the last message
            RDMPacket answer = ScriptedRdmNode::reply(req, 0, "Spot", 0, rdm_pid::DEVICE_LABEL);
            return {answer};
        }
        return {};
    };
    const auto r = f.transact(rdm_pid::DEVICE_LABEL);
    ASSERT_EQ(r.status, RdmTransactionStatus::ack);
    EXPECT_EQ(r.response->getStringFromPD(), QStringLiteral("Spot"));
    const auto label = f.timesOf(rdm_pid::DEVICE_LABEL);
    const auto queued = f.timesOf(rdm_pid::QUEUED_MESSAGE);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0] - label[0], 500ms);       // the device's estimate
    EXPECT_EQ(queued[1] - queued[0], 1s + 250ms); // the lost poll's timeout, then 250 ms
    const auto& polled = f.node.seen;
    std::vector<int> statusTypes;
    for (const auto& s : polled)
        if (s.frame.pid() == rdm_pid::QUEUED_MESSAGE) statusTypes.push_back(s.frame.pdByte(0));
    EXPECT_EQ(statusTypes, (std::vector<int>{0x04, 0x01}));
    (void)receipts;
}

TEST(RdmExecutor, AckTimerExpiresAndReasksEveryThirdIdlePoll) {
    Fixture f;
    f.node.script = [&](const RDMPacket& req,
                        const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        if (req.pid() == rdm_pid::QUEUED_MESSAGE)
            return {ScriptedRdmNode::reply(req, 0, {}, 0, rdm_pid::STATUS_MESSAGES)};
        return {ScriptedRdmNode::reply(req, 1, QByteArray::fromHex("0005"))};
    };
    const auto r = f.transact(rdm_pid::DEVICE_LABEL);
    EXPECT_EQ(r.status, RdmTransactionStatus::ackTimerExpired);
    const auto queued = f.timesOf(rdm_pid::QUEUED_MESSAGE);
    ASSERT_GE(queued.size(), 5u);
    // 250, 500, 1000 (with the re-ask before it), 2000, 2000 ms between idle polls.
    const auto g = gaps(queued);
    EXPECT_EQ(g[0], 250ms);
    EXPECT_EQ(g[1], 500ms);
    EXPECT_EQ(g[2], 1000ms);
    EXPECT_EQ(g[3], 2000ms);
    EXPECT_GE(f.timesOf(rdm_pid::DEVICE_LABEL).size(), 2u);
    EXPECT_EQ(f.logs.count(QStringLiteral("ACK_TIMER deferred response for PID 0x0082")), 1);
}

TEST(RdmExecutor, OverflowIsHandedBackAssembled) {
    struct Case {
        std::vector<int> sizes;
        int pdl;          // of the response
        int overflowSize; // 0: none
    };
    for (const Case& c : {Case{{200, 200, 50}, 50, 450}, Case{{100, 50}, 150, 0}}) {
        Fixture f;
        size_t frame = 0;
        f.node.script = [&](const RDMPacket& req, const kltest::SeenRequest&) {
            const int size = c.sizes[frame];
            const int type = frame + 1 < c.sizes.size() ? 3 : 0;
            ++frame;
            return std::vector<RDMPacket>{
                ScriptedRdmNode::reply(req, type, QByteArray(size, char('a' + frame)))};
        };
        const auto r = f.transact(rdm_pid::SUPPORTED_PARAMETERS);
        ASSERT_EQ(r.status, RdmTransactionStatus::ack);
        EXPECT_EQ(r.response->pdl(), c.pdl);
        EXPECT_EQ(r.overflowData.has_value(), c.overflowSize > 0);
        const int total = c.overflowSize ? c.overflowSize : c.pdl;
        EXPECT_EQ(r.data().size(), total);
        EXPECT_EQ(r.data().left(c.sizes[0]), QByteArray(c.sizes[0], 'b'));
        EXPECT_EQ(r.response->portIdResponseType(), 0);
    }
}

TEST(RdmExecutor, NackReasonsUnknownTypesAndFollowUpDrain) {
    Fixture f;
    int tries = 0;
    f.node.script = [&](const RDMPacket& req,
                        const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        switch (req.pid()) {
        case rdm_pid::DMX_START_ADDRESS:
            return {ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0006"))};
        case rdm_pid::DEVICE_LABEL:
            // First a response type E1.20 does not know, then a real ACK that has two queued.
            {
                const int n = tries++;
                return {ScriptedRdmNode::reply(req, n == 0 ? 7 : 0, "Wash", n == 0 ? 0 : 2)};
            }
        case rdm_pid::QUEUED_MESSAGE:
            return {ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0001"), 0,
                                           rdm_pid::DMX_START_ADDRESS)};
        default:
            return {};
        }
    };
    const auto nack =
        f.transact(rdm_pid::DMX_START_ADDRESS, QByteArray::fromHex("0200"), rdm::SET_COMMAND);
    EXPECT_EQ(nack.status, RdmTransactionStatus::nack);
    EXPECT_EQ(nack.nackReason, rdm::NR_DATA_OUT_OF_RANGE);
    EXPECT_TRUE(nack.data().isEmpty()); // a NACK carries no value

    const auto label = f.transact(rdm_pid::DEVICE_LABEL);
    ASSERT_EQ(label.status, RdmTransactionStatus::ack);
    EXPECT_EQ(f.timesOf(rdm_pid::DEVICE_LABEL).size(), 2u);
    EXPECT_EQ(f.logs.count(QStringLiteral("Unknown RDM response type 0x7")), 1);
    // The follow-up drain ran before the executor went idle.
    f.node.run(*f.vc, 5s);
    EXPECT_EQ(f.timesOf(rdm_pid::QUEUED_MESSAGE).size(), 1u);
}

TEST(RdmWireForm, StandardNodesGetArtNet4FramesWithOurUidAndChecksum) {
    Fixture f;
    f.discover();
    const auto& s = f.node.seen.back();
    EXPECT_EQ(quint8(s.datagram[12]), 1);    // RdmVer
    EXPECT_EQ(quint8(s.datagram[24]), 0x01); // sub-start code: no start code inside
    EXPECT_EQ(s.datagram.size(), 24 + s.frame.messageLength() + 1);
    EXPECT_EQ(quint8(s.datagram[21]), 1);
    EXPECT_EQ(quint8(s.datagram[23]), 2);
    EXPECT_EQ(s.frame.sourceUid(), kOurs);
    EXPECT_NE(s.frame.transactionNumber(), 0);
    EXPECT_TRUE(s.frame.checksumMatches());
    EXPECT_NE(s.frame.checksum(), 0);
}

TEST(RdmWireForm, RepliesFromAnotherUniverseAreNotAnswers) {
    const RDMPacket req(kDevice, rdm::GET_COMMAND, rdm_pid::DMX_START_ADDRESS);
    RDMPacket answer = ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0005"));
    answer.stampChecksum();
    ArtnetRequestConfig c;
    c.opCode = 0x8300;
    c.expectedPid = rdm_pid::DMX_START_ADDRESS;
    c.packet = rdmCarrier(req, kUniverse, false);
    const auto matches = [&](int universe) {
        return ArtnetRequestMatcher::matches(
            {rdmCarrier(answer, universe, false), QHostAddress(), 0}, c, std::nullopt);
    };
    EXPECT_TRUE(matches(kUniverse));
    EXPECT_FALSE(matches(kUniverse + 1));
    EXPECT_FALSE(matches(kUniverse + 0x100));

    // ArtTodData answers the TOD request of its own port-address only.
    ArtnetTodRequestPacket tod;
    tod.setNet(1);
    tod.setAddCount(1);
    tod.setAddress({2});
    ArtnetRequestConfig t;
    t.opCode = 0x8100;
    t.packet = tod.udpPacket();
    EXPECT_TRUE(ArtnetRequestMatcher::matches({kltest::todData(kUniverse, {kDevice}), {}, 0}, t,
                                              std::nullopt));
    EXPECT_FALSE(ArtnetRequestMatcher::matches({kltest::todData(0x0002, {kDevice}), {}, 0}, t,
                                               std::nullopt));
}

TEST(RdmWireForm, AStandardNodesZeroChecksumIsNotAccepted) {
    Fixture f;
    f.discover();
    f.node.stampChecksum = false;
    f.node.script = [](const RDMPacket& req, const kltest::SeenRequest&) {
        return std::vector<RDMPacket>{ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0005"))};
    };
    const auto r = f.await(f.controller->get(kDevice, rdm_pid::DMX_START_ADDRESS).future());
    EXPECT_FALSE(r.has_value());
    // The maker's nodes may send a zero checksum; a wrong one is refused from anybody.
    const RDMPacket req(kDevice, rdm::GET_COMMAND, rdm_pid::DMX_START_ADDRESS);
    RDMPacket zero = ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0005"));
    const QByteArray carrier = rdmCarrier(zero, kUniverse, true);
    EXPECT_TRUE(ArtnetRequestMatcher::isWellFormedRdmFrame(carrier, true));
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(carrier, false));
    zero.stampChecksum();
    QByteArray bad = rdmCarrier(zero, kUniverse, true);
    bad[24 + zero.messageLength() + 1] = char(bad[24 + zero.messageLength() + 1] ^ 1);
    EXPECT_FALSE(ArtnetRequestMatcher::isWellFormedRdmFrame(bad, true));
}

TEST(RdmController, SetReadsBackWithSelectorsAndKeepsSecretsOutOfLogs) {
    Fixture f;
    f.discover();
    f.node.seen.clear();
    int address = 1;
    f.node.script = [&](const RDMPacket& req,
                        const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        if (req.pid() == rdm_pid::DMX_START_ADDRESS) {
            if (req.commandClass() == rdm::SET_COMMAND) address = req.pdU16(0);
            QByteArray pd(2, 0);
            pd[0] = char(address >> 8);
            pd[1] = char(address);
            return {ScriptedRdmNode::reply(
                req, 0, req.commandClass() == rdm::SET_COMMAND ? QByteArray() : pd)};
        }
        if (req.pid() == rdm_pid::LOCK_PIN || req.pid() == rdm_pid::SENSOR_VALUE)
            return {ScriptedRdmNode::reply(req, 0,
                                           req.pid() == rdm_pid::SENSOR_VALUE
                                               ? QByteArray::fromHex("03000000000000000000")
                                               : QByteArray())};
        if (req.pid() == rdm_pid::RESET_DEVICE) return {ScriptedRdmNode::reply(req, 0)};
        return {ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0004"))};
    };
    const auto r =
        f.await(f.controller->set(kDevice, rdm_pid::DMX_START_ADDRESS, QByteArray::fromHex("0021"))
                    .future());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->commandClass(), rdm::GET_COMMAND_RESPONSE);
    EXPECT_EQ(r->pdU16(0), 0x21);
    const auto* dev = f.controller->state()->at(0).device(kDevice);
    ASSERT_TRUE(dev && dev->valueFor(rdm_pid::DMX_START_ADDRESS));
    EXPECT_EQ(dev->valueFor(rdm_pid::DMX_START_ADDRESS)->lastStatus, RdmResponseStatus::ack);

    // A sensor reset is read back for that sensor; a reset of the device is not read back.
    f.node.seen.clear();
    f.await(f.controller->set(kDevice, rdm_pid::SENSOR_VALUE, QByteArray::fromHex("03")).future());
    ASSERT_EQ(f.node.seen.size(), 2u);
    EXPECT_EQ(f.node.seen[1].frame.commandClass(), rdm::GET_COMMAND);
    EXPECT_EQ(f.node.seen[1].frame.parameterData(), QByteArray::fromHex("03"));
    f.node.seen.clear();
    f.await(f.controller->set(kDevice, rdm_pid::RESET_DEVICE, QByteArray::fromHex("01")).future());
    EXPECT_EQ(f.node.seen.size(), 1u);

    // A NACKed SET is handed back as it is, never read back.
    f.node.seen.clear();
    const auto refused =
        f.await(f.controller->set(kDevice, rdm_pid::DEVICE_LABEL, QByteArray("x")).future());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->portIdResponseType(), 2);
    EXPECT_EQ(f.node.seen.size(), 1u);

    // The lock PIN: sent, never read back, and its digits appear in no log or console line.
    f.node.seen.clear();
    f.await(
        f.controller->set(kDevice, rdm_pid::LOCK_PIN, QByteArray::fromHex("04D2162E")).future());
    EXPECT_EQ(f.node.seen.size(), 1u);
    for (const auto& rec : f.logs.records) {
        EXPECT_FALSE(rec.message.contains(QStringLiteral("0xd2"), Qt::CaseInsensitive))
            << rec.message.toStdString();
        EXPECT_FALSE(rec.message.contains(QStringLiteral("0x2e"), Qt::CaseInsensitive))
            << rec.message.toStdString();
    }
    for (const auto& e : *f.console->state())
        EXPECT_FALSE(e.text.contains(QStringLiteral("d2"), Qt::CaseInsensitive));
    const auto* lock = f.controller->state()->at(0).device(kDevice)->valueFor(rdm_pid::LOCK_PIN);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->response.has_value());
}

// The lock PIN (its bytes 1B 39, 1D 6B and 23 C4 below) reaches no log line and no console
// line, in a request or an answer, while the rest of each frame stays readable and the data
// of every other PID is shown as it is.
TEST(RdmController, LockPinBytesAreMaskedInLogLines) {
    struct Case {
        const char* name;
        int commandClass;
        int pid;
        QByteArray pd;     // the request's data
        QByteArray answer; // the answer's data
        int answerPid;     // the answer's PID when it is not the request's (0)
        bool failVerify;   // the answer fails the slot check (logged by the matcher)
        const char* shown; // what the log must still show
    };
    using H = QByteArray;
    const std::vector<Case> cases = {
        {"SET LOCK_PIN (new PIN, current PIN)", rdm::SET_COMMAND, rdm_pid::LOCK_PIN,
         H::fromHex("1B391D6B"), H(), 0, false, "pd=[**, **, **, **]"},
        {"GET LOCK_PIN answered with the PIN", rdm::GET_COMMAND, rdm_pid::LOCK_PIN, H(),
         H::fromHex("1B39"), 0, false, "pd=**,**"},
        {"GET LOCK_PIN failing the slot check", rdm::GET_COMMAND, rdm_pid::LOCK_PIN,
         H::fromHex("00"), H::fromHex("1B39"), 0, true, "req PD [hidden] vs res PD [hidden]"},
        {"a queued LOCK_PIN answer", rdm::GET_COMMAND, rdm_pid::QUEUED_MESSAGE, H::fromHex("04"),
         H::fromHex("1B39"), rdm_pid::LOCK_PIN, false, "pd=**,**"},
        {"SET LOCK_STATE (PIN, state)", rdm::SET_COMMAND, rdm_pid::LOCK_STATE, H::fromHex("23C401"),
         H(), 0, false, "pd=[**, **, 0x01]"},
        {"GET LOCK_STATE carries no PIN", rdm::GET_COMMAND, rdm_pid::LOCK_STATE, H(),
         H::fromHex("0102"), 0, false, "pd=0x01,0x02"},
        {"SET DMX_START_ADDRESS left intact", rdm::SET_COMMAND, rdm_pid::DMX_START_ADDRESS,
         H::fromHex("0021"), H(), 0, false, "pd=[0x00, 0x21]"},
        {"GET DMX_START_ADDRESS left intact", rdm::GET_COMMAND, rdm_pid::DMX_START_ADDRESS, H(),
         H::fromHex("0021"), 0, false, "pd=0x00,0x21"},
    };
    const QStringList pinTexts = {"0x1b", "0x39", "0x1d", "0x6b", "0x23", "0xc4",
                                  "1b39", "1d6b", "23c4", "6969", "7531", "9156"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.discover();
        f.node.script = [&](const RDMPacket& req,
                            const kltest::SeenRequest&) -> std::vector<RDMPacket> {
            return {ScriptedRdmNode::reply(
                req, 0, c.answer, 0, c.answerPid ? std::optional<int>(c.answerPid) : std::nullopt)};
        };
        f.logs.records.clear();
        f.console->clear();
        if (c.commandClass == rdm::SET_COMMAND) {
            f.await(f.controller->set(kDevice, c.pid, c.pd, false).future());
        } else {
            RdmReplyFilter verify;
            if (c.failVerify) verify = [](const QByteArray&, const QByteArray&) { return false; };
            f.await(f.controller
                        ->get(kDevice, c.pid,
                              c.pd.isEmpty() ? std::nullopt : std::optional<QByteArray>(c.pd), 0,
                              verify)
                        .future());
        }
        // The frames on the wire are untouched.
        ASSERT_FALSE(f.node.seen.empty());
        EXPECT_EQ(f.node.seen.back().frame.parameterData(), c.pd);

        QStringList lines;
        for (const auto& r : f.logs.records)
            lines << r.message;
        ASSERT_FALSE(f.console->state()->empty());
        for (const auto& e : *f.console->state())
            lines << e.text;
        EXPECT_GE(f.logs.count(QString::fromLatin1(c.shown)), 1) << c.shown << "\n"
                                                                 << lines.join('\n').toStdString();
        if (!rdm_pid::carriesSecret(c.answerPid ? c.answerPid : c.pid)) continue;
        for (const QString& line : lines)
            for (const QString& pin : pinTexts)
                EXPECT_FALSE(line.contains(pin, Qt::CaseInsensitive))
                    << pin.toStdString() << " in: " << line.toStdString();
    }
}

TEST(RdmDiscovery, DevicesAcrossChangingTods) {
    Fixture f;
    const RDMUid a = RDMUid::fromParts(0x4D50, 1), b = RDMUid::fromParts(0x4D50, 2);
    f.node.script = [](const RDMPacket& req, const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        if (req.pid() == rdm_pid::DEVICE_INFO) {
            QByteArray info(19, 0);
            info[1] = 0x00; // protocol 1.0
            info[0] = 0x01;
            info[3] = 0x42; // model 0x0042
            info[11] = 12;  // footprint 12
            info[13] = 1;   // one personality
            info[15] = 33;  // address 33
            return {ScriptedRdmNode::reply(req, 0, info)};
        }
        if (req.pid() == rdm_pid::DEVICE_LABEL) return {ScriptedRdmNode::reply(req, 0, "Spot")};
        if (req.pid() == rdm_pid::SUPPORTED_PARAMETERS)
            return {ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("0082"))};
        return {};
    };
    f.discover({a, b});
    const auto ports = f.controller->state();
    ASSERT_EQ(ports->at(0).devices.size(), 2u);
    EXPECT_EQ(ports->at(0).status, RdmDiscoveryStatus::complete);
    EXPECT_EQ(ports->at(0).universe, kUniverse);
    const auto& s = *ports->at(0).device(a)->summary;
    EXPECT_EQ(s.label, QStringLiteral("Spot"));
    EXPECT_EQ(s.address, 33);
    EXPECT_EQ(s.footprint, 12);
    EXPECT_EQ(s.deviceModelId, 0x42);
    EXPECT_EQ(ports->at(0).device(a)->supportedPids, (std::vector<int>{0x0082}));
    // The TOD request asked for the port's universe.
    ASSERT_FALSE(f.node.todRequests.empty());
    EXPECT_EQ(quint8(f.node.todRequests.back()[21]), 1);
    EXPECT_EQ(quint8(f.node.todRequests.back()[24]), 2);

    // b missing twice stays with its count, a third time it goes; a stays.
    for (int scan = 1; scan <= 3; ++scan) {
        f.discover({a});
        const auto* gone = f.controller->state()->at(0).device(b);
        if (scan < 3) {
            ASSERT_TRUE(gone);
            EXPECT_EQ(gone->missedTods, scan);
        } else {
            EXPECT_EQ(gone, nullptr);
        }
    }
    EXPECT_EQ(f.logs.count(QStringLiteral("missing from 3 consecutive TODs")), 1);
    // Listed again, b is new and a keeps its summary.
    f.discover({a, b});
    EXPECT_EQ(f.controller->state()->at(0).device(b)->missedTods, 0);
    EXPECT_TRUE(f.controller->state()->at(0).device(a)->summary);

    // A TOD of another node, or of another universe, changes nothing.
    const RDMUid c = RDMUid::fromParts(0x4D50, 3);
    f.controller->handleTodData({NodeId{Mac{9, 9, 9, 9, 9, 9}, TransportType::udp},
                                 {kltest::todData(kUniverse, {c}), {}, 0}});
    f.controller->handleTodData(
        {NodeId{kMac, TransportType::udp}, {kltest::todData(kUniverse + 1, {c}), {}, 0}});
    EXPECT_EQ(f.controller->state()->at(0).device(c), nullptr);
    f.controller->handleTodData(
        {NodeId{kMac, TransportType::udp}, {kltest::todData(kUniverse, {c}), {}, 0}});
    EXPECT_NE(f.controller->state()->at(0).device(c), nullptr);
}

TEST(RdmDiscovery, TruncatedTodKeepsCountsAndAFailedTodKeepsDevices) {
    Fixture f;
    const RDMUid a = RDMUid::fromParts(0x4D50, 1), b = RDMUid::fromParts(0x4D50, 2);
    f.discover({a, b});
    f.node.todScript = [&](const QByteArray&) {
        return std::vector<QByteArray>{kltest::todData(kUniverse, {a}, 2)};
    };
    auto scan = f.controller->discoverPort(0).future();
    f.node.run(*f.vc, 600s, [&] { return scan.isFinished(); });
    EXPECT_EQ(f.controller->state()->at(0).device(b)->missedTods, 0);

    // No TOD reply: three sends 13 s apart, then failed with the old devices.
    f.node.todRequests.clear();
    f.node.todScript = {};
    auto silent = f.controller->discoverPort(0).future();
    f.node.run(*f.vc, 600s, [&] { return silent.isFinished(); });
    EXPECT_TRUE(silent.result().empty());
    EXPECT_EQ(f.node.todRequests.size(), 3u);
    EXPECT_EQ(f.controller->state()->at(0).status, RdmDiscoveryStatus::failed);
    EXPECT_EQ(f.controller->state()->at(0).devices.size(), 2u);

    // Clearing while the TOD request is pending abandons the scan and keeps the cleared state.
    auto abandoned = f.controller->discoverPort(0).future();
    f.node.run(*f.vc, 1s);
    f.controller->clearDevices();
    f.node.run(*f.vc, 600s, [&] { return abandoned.isFinished(); });
    EXPECT_TRUE(abandoned.result().empty());
    EXPECT_TRUE(f.controller->state()->empty());
    EXPECT_EQ(f.logs.count(QStringLiteral("abandoned")), 1);
}

TEST(RdmDiscovery, ATodCutShortListsOnlyTheUidsThatArrived) {
    Fixture f;
    const RDMUid a = RDMUid::fromParts(0x4D50, 1), b = RDMUid::fromParts(0x4D50, 2);
    f.discover({a, b});
    // UidCount and UidTotal say three, but the datagram ends after the first UID.
    QByteArray shortTod = kltest::todData(kUniverse, {a}, 3);
    shortTod[27] = 3;
    f.node.todScript = [&](const QByteArray&) { return std::vector<QByteArray>{shortTod}; };
    auto scan = f.controller->discoverPort(0).future();
    f.node.run(*f.vc, 600s, [&] { return scan.isFinished(); });
    EXPECT_EQ(scan.result(), (std::vector<RDMUid>{a}));
    const auto& port = f.controller->state()->at(0);
    EXPECT_EQ(port.device(RDMUid()), nullptr);
    ASSERT_EQ(port.devices.size(), 2u);
    EXPECT_EQ(port.device(b)->missedTods, 0); // cut short counts as truncated
    EXPECT_EQ(f.logs.count(QStringLiteral("TOD truncated: 1/3")), 1);

    // The same on the TOD bus: no all-zero device is merged.
    const RDMUid c = RDMUid::fromParts(0x4D50, 3);
    QByteArray shortBlock = kltest::todData(kUniverse, {c}, 4);
    shortBlock[27] = 4;
    f.controller->handleTodData({NodeId{kMac, TransportType::udp}, {shortBlock, {}, 0}});
    EXPECT_NE(f.controller->state()->at(0).device(c), nullptr);
    EXPECT_EQ(f.controller->state()->at(0).device(RDMUid()), nullptr);
}

TEST(RdmController, IndexedGetsTakeOnlyAnswersForTheirIndex) {
    Fixture f;
    f.discover();
    // A device (or a late reply still on the wire) that answers every indexed GET with the
    // first index's data.
    f.node.script = [](const RDMPacket& req, const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        switch (req.pid()) {
        case rdm_pid::DMX_PERSONALITY_DESCRIPTION:
            return {ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("010010") + "Basic")};
        case rdm_pid::SENSOR_VALUE:
            return {ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("00001900100020000a"))};
        case rdm_pid::SENSOR_DEFINITION:
            return {ScriptedRdmNode::reply(
                req, 0, QByteArray::fromHex("000000ffce00c8000000640000") + "Temp")};
        case rdm_pid::PARAMETER_DESCRIPTION:
            return {ScriptedRdmNode::reply(
                req, 0, QByteArray::fromHex("800101000301000000000000000000000000000000") + "Fan")};
        default:
            return {};
        }
    };
    ControllerPidLink link([&](const Mac&) { return f.controller; });
    auto sendAll = [&](const std::vector<RdmPidPtr>& objects) {
        for (const auto& o : objects) {
            auto pending = o->send(&link).future();
            f.node.run(*f.vc, 60s, [&] { return pending.isFinished(); });
            ASSERT_TRUE(pending.isFinished());
        }
    };
    const std::vector<RdmPidPtr> first = {
        std::make_shared<RDM_DMX_PERSONALITY_DESCRIPTION>(kDevice, kMac, 1),
        std::make_shared<RDM_SENSOR_DEFINITION>(kDevice, kMac, 0),
        std::make_shared<RDM_PARAMETER_DESCRIPTION>(kDevice, kMac, 0x8001)};
    const std::vector<RdmPidPtr> other = {
        std::make_shared<RDM_DMX_PERSONALITY_DESCRIPTION>(kDevice, kMac, 2),
        std::make_shared<RDM_SENSOR_DEFINITION>(kDevice, kMac, 1),
        std::make_shared<RDM_PARAMETER_DESCRIPTION>(kDevice, kMac, 0x8002)};
    sendAll(first);
    sendAll(other);
    for (const auto& o : first)
        EXPECT_TRUE(o->acknowledged()) << o->name.toStdString();
    // The answer for index 1 (or PID 0x8001) is not taken for index 2 (or 0x8002).
    for (const auto& o : other)
        EXPECT_FALSE(o->responseReceived) << o->name.toStdString();
    EXPECT_GE(f.logs.count(QStringLiteral("failed slot verification")), 3);

    // The sensor value's own GET is checked too (its definition then is not asked for).
    auto value = std::make_shared<RDM_SENSOR_VALUE>(kDevice, kMac, 1);
    sendAll({value});
    EXPECT_FALSE(value->responseReceived);
    auto value0 = std::make_shared<RDM_SENSOR_VALUE>(kDevice, kMac, 0);
    sendAll({value0});
    EXPECT_EQ(value0->presentValue(), 0x19);
}

TEST(RdmController, LateAnswersAreFiledOnlyForOpenPromises) {
    Fixture f;
    f.discover();
    // A DEVICE_LABEL nobody asked for is ignored; a promised one is filed.
    const RDMPacket req(kDevice, rdm::GET_COMMAND, rdm_pid::DEVICE_LABEL);
    RDMPacket late = ScriptedRdmNode::reply(req, 0, "Late");
    late.setSourceUid(kDevice);
    late.stampChecksum();
    const InboundArtnetFrame in{NodeId{kMac, TransportType::udp},
                                {rdmCarrier(late, kUniverse, false), {}, 0}};
    f.controller->handleUnmatchedRdm(in);
    const auto* before =
        f.controller->state()->at(0).device(kDevice)->valueFor(rdm_pid::DEVICE_LABEL);
    EXPECT_TRUE(!before || before->lastStatus != RdmResponseStatus::ack);
    EXPECT_EQ(f.logs.count(QStringLiteral("Ignoring unrequested DEVICE_LABEL")), 1);

    // The device promises (ACK_TIMER) and never delivers within the budget: an open receipt.
    f.node.script = [](const RDMPacket& r, const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        if (r.pid() == rdm_pid::QUEUED_MESSAGE) return {};
        return {ScriptedRdmNode::reply(r, 1, QByteArray::fromHex("0001"))};
    };
    const auto got = f.await(f.controller->get(kDevice, rdm_pid::DEVICE_LABEL).future());
    EXPECT_FALSE(got.has_value());
    const auto* v = f.controller->state()->at(0).device(kDevice)->valueFor(rdm_pid::DEVICE_LABEL);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->lastStatus, RdmResponseStatus::ackTimer);
    f.controller->handleUnmatchedRdm(in);
    const auto* filed =
        f.controller->state()->at(0).device(kDevice)->valueFor(rdm_pid::DEVICE_LABEL);
    EXPECT_EQ(filed->lastStatus, RdmResponseStatus::ack);
    EXPECT_EQ(f.controller->state()->at(0).device(kDevice)->summary->label, QStringLiteral("Late"));
}

TEST(RdmController, ConsoleDurations) {
    EXPECT_EQ(RdmController::consoleDuration(250ms), QStringLiteral("250ms"));
    EXPECT_EQ(RdmController::consoleDuration(1000ms), QStringLiteral("1.0s"));
    EXPECT_EQ(RdmController::consoleDuration(1234ms), QStringLiteral("1.2s"));
}

TEST(RdmDiscovery, DevicesBehindAProxyComeFromItsWholeList) {
    Fixture f;
    const RDMUid proxy = RDMUid::fromParts(0x4C55, 1);
    const RDMUid c1 = RDMUid::fromParts(0x0101, 10), c2 = RDMUid::fromParts(0x0101, 11);
    int listFrame = 0;
    f.node.script = [&](const RDMPacket& req,
                        const kltest::SeenRequest&) -> std::vector<RDMPacket> {
        const RDMUid to = req.destinationUid();
        switch (req.pid()) {
        case rdm_pid::QUEUED_MESSAGE:
            return {ScriptedRdmNode::reply(req, 0, {}, 0, rdm_pid::STATUS_MESSAGES)};
        case rdm_pid::PROXIED_DEVICE_COUNT:
            if (to != proxy) return {ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0000"))};
            return {ScriptedRdmNode::reply(req, 0, QByteArray::fromHex("000200"))};
        case rdm_pid::PROXIED_DEVICES:
            // The list comes in two frames: ACK_OVERFLOW, then the final ACK.
            {
                const bool first = listFrame++ == 0;
                return {ScriptedRdmNode::reply(req, first ? 3 : 0,
                                               first ? c1.toBytes() : c2.toBytes())};
            }
        case rdm_pid::DEVICE_LABEL:
            return {ScriptedRdmNode::reply(req, 0, to == c1 ? "Child 1" : "Other")};
        default:
            return {ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0000"))};
        }
    };
    f.discover({proxy});
    const RdmPortState& port = f.controller->state()->at(0);
    ASSERT_EQ(port.devices.size(), 3u);
    EXPECT_EQ(port.device(proxy)->proxiedChildren, (std::vector<RDMUid>{c1, c2}));
    ASSERT_TRUE(port.device(c1) && port.device(c2));
    EXPECT_EQ(port.device(c1)->proxyUid, proxy);
    ASSERT_TRUE(port.device(c1)->summary);
    EXPECT_EQ(port.device(c1)->summary->label, QStringLiteral("Child 1"));
    EXPECT_EQ(listFrame, 2);
}

TEST(RdmDiscovery, APromisedSummaryIsWaitedForAtTheReceiptWindow) {
    Fixture f;
    f.node.script = [&](const RDMPacket& req,
                        const kltest::SeenRequest& seen) -> std::vector<RDMPacket> {
        switch (req.pid()) {
        case rdm_pid::DEVICE_INFO: {
            // Promised (10 s) for its first 30 s, longer than the quick scan waits; asked
            // again after that, the device answers.
            if (seen.at < 30s) return {ScriptedRdmNode::reply(req, 1, QByteArray::fromHex("0064"))};
            QByteArray info(19, 0);
            info[11] = 6;  // footprint 6
            info[15] = 10; // address 10
            return {ScriptedRdmNode::reply(req, 0, info)};
        }
        case rdm_pid::DEVICE_LABEL:
            return {ScriptedRdmNode::reply(req, 0, "Slow")};
        case rdm_pid::QUEUED_MESSAGE:
            return {ScriptedRdmNode::reply(req, 0, {}, 0, rdm_pid::STATUS_MESSAGES)};
        default:
            return {ScriptedRdmNode::reply(req, 2, QByteArray::fromHex("0000"))};
        }
    };
    f.discover();
    const auto* d = f.controller->state()->at(0).device(kDevice);
    ASSERT_TRUE(d && d->summary);
    EXPECT_EQ(d->summary->footprint, 6);
    EXPECT_EQ(d->summary->address, 10);
    EXPECT_EQ(d->summary->label, QStringLiteral("Slow"));
    EXPECT_FALSE(d->hasDiscrepancy());
    EXPECT_EQ(d->valueFor(rdm_pid::DEVICE_INFO)->lastStatus, RdmResponseStatus::ack);
    bool waited = false;
    for (const auto& e : *f.console->state())
        waited =
            waited ||
            e.text == QStringLiteral("— order window full (1 cooking): waiting at the mailbox —");
    EXPECT_TRUE(waited);
}
