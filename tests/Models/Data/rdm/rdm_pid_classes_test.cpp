// The RDM parameter classes against a scripted node link: the request bytes they build, what
// they read from ACKs (and refuse to read from anything else), their follow-up walks, the
// factory, test mode and the answer checks of the RDM tools.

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
#include "Models/Data/rdm/pid_classes/zazezevu/maker_pids.h"
#include "Models/Data/rdm/rdm_pid_factory.h"
#include "Models/Data/rdm/rdm_test_responder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kl;

namespace {

// Every request that reaches ScriptedLink is compared with these two constants. A follow-up object
// built with another UID or MAC than its parent's therefore fails the test that walks it.
const RDMUid kUid = RDMUid::fromParts(0x7A70, 0x01020304);
const Mac kMac{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// Only the low eight bits of each value are kept, so callers can pass a 16-bit number as its two
// halves without masking. {reason >> 8, reason} with 0x0105 gives 01 05, and {0xFF, 0x38} is the
// big-endian form of -200.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v & 0xFF));
    return b;
}

// The destination UID stays empty, and the source is the device under test. In an RDM response the
// port ID slot carries the response type, which is why setPortId() marks the packet as an ACK. The
// command class defaults to a GET response, so scripts that mimic a plain SET answer have to pass
// SET_COMMAND_RESPONSE themselves.
RDMPacket ack(int pid, const QByteArray& pd, int commandClass = rdm::GET_COMMAND_RESPONSE) {
    RDMPacket p(RDMUid(), commandClass, pid, pd);
    p.setSourceUid(kUid);
    p.setPortId(int(rdm::ResponseType::ack));
    return p;
}

// Starts from ack() and overwrites the response type afterwards, so source and PID are filled the
// same way in both. The parameter data is the reason code, high byte first, and that is what a
// decoder would misread if it skipped the response type check.
RDMPacket nack(int pid, int reason, int commandClass = rdm::GET_COMMAND_RESPONSE) {
    RDMPacket p = ack(pid, bytes({reason >> 8, reason}), commandClass);
    p.setPortId(int(rdm::ResponseType::nackReason));
    return p;
}

// One request as the link saw it.
struct Sent {
    bool set = false;
    int pid = 0;
    std::optional<QByteArray> pd; // GET: none without data
    // Three states matter here: no value means that the SET is not read back, an empty array means
    // a read-back GET without data, and a filled array is the selector that the read-back GET
    // carries.
    std::optional<QByteArray> readBack;
};

// A node link that answers at once from a script (none: a time-out) and records every request.
class ScriptedLink : public RdmPidLink {
public:
    std::vector<Sent> sent;
    // Until a test installs its own script, each request times out. The script receives the
    // recorded request, so it can branch on PID, on SET or GET, and on the selector in pd.
    std::function<std::optional<RDMPacket>(const Sent&)> answer = [](const Sent&) {
        return std::nullopt;
    };

    // The request is recorded before the script runs, so link.sent also holds requests that end in
    // a time-out. The script gets a reference into the vector and must not add to it while it uses
    // that reference.
    QFuture<std::optional<RDMPacket>> get(const Mac& mac, const RDMUid& uid, int pid,
                                          std::optional<QByteArray> pd) override {
        EXPECT_EQ(mac, kMac);
        EXPECT_EQ(uid, kUid);
        sent.push_back({false, pid, pd, std::nullopt});
        return readyFuture(answer(sent.back()));
    }
    // The script's answer stands for the final outcome of the SET together with any read-back. The
    // read-back is only noted in the record and is not played as a second request, so link.sent
    // grows by one for each SET.
    QFuture<std::optional<RDMPacket>> set(const Mac& mac, const RDMUid& uid, int pid, QByteArray pd,
                                          std::optional<QByteArray> readBack) override {
        EXPECT_EQ(mac, kMac);
        EXPECT_EQ(uid, kUid);
        sent.push_back({true, pid, pd, readBack});
        return readyFuture(answer(sent.back()));
    }
};

// Works only with links that answer at once: the finished check does not stop the function, and
// result() would then block on a future that nothing completes. An exception stored in the future
// is rethrown here, so a test that expects one can wait on the future itself.
template <class T> T run(PidTask<T> task) {
    auto f = task.future();
    EXPECT_TRUE(f.isFinished()); // the scripted link answers at once
    if constexpr (!std::is_void_v<T>)
        return f.result();
    else
        f.waitForFinished();
}

// Diverts the log into a list for as long as the object lives. The old level is read by the member
// initializer, which runs before the constructor body lowers the level to verbose. The sink
// captures this, so the object has to stay where it was built.
struct CapturedLogs {
    std::vector<QString> lines;
    LogLevel previousLevel = Logs::minVerbosity();
    Logs::Sink previous;
    CapturedLogs() {
        Logs::setMinVerbosity(LogLevel::verbose);
        // Message and error text are joined into one line, so a search through lines covers both
        // parts of a record.
        previous = Logs::setSink(
            [this](const LogRecord& r) { lines.push_back(r.message + u' ' + r.error); });
    }
    ~CapturedLogs() {
        // The sink is put back before the members are destroyed, so no later record can be written
        // to a vector that is gone.
        Logs::setSink(previous);
        Logs::setMinVerbosity(previousLevel);
    }
};

} // namespace

// ---- the factory ----

TEST(RdmPidFactory, SixtyFiveClassesAndTheirNames) {
    EXPECT_EQ(RdmPidFactory::supportedPids().size(), 65u);
    for (int pid : RdmPidFactory::supportedPids()) {
        auto obj = RdmPidFactory::pidToClass(pid, kUid, kMac);
        ASSERT_TRUE(obj) << pid;
        EXPECT_EQ(obj->pid, pid);
        EXPECT_FALSE(obj->testMode);
        // A GET, except for the capture, which has no GET.
        EXPECT_EQ(obj->isSetRequest(), pid == rdm_pid::CAPTURE_PRESET) << pid;
    }
    // Classes made only by the objects that need them.
    for (int pid : {0x0032, 0x00A0, 0x0341, 0x0346, 0x0640})
        EXPECT_FALSE(RdmPidFactory::pidToClass(pid, kUid, kMac));
    // A number without a known name falls back to four hexadecimal digits with leading zeros, as
    // 0xAB becomes 0x00AB below.
    EXPECT_EQ(RdmPidFactory::pidToString(0x0032), "0x0032");
    EXPECT_EQ(RdmPidFactory::pidToString(0x0602), "Pan / Tilt Swap");
    EXPECT_EQ(RdmPidFactory::pidToString(0x9020), "DMX FAIL MODE");
    EXPECT_EQ(RdmPidFactory::pidToString(0x8123), "0x8123");
    EXPECT_EQ(RdmPidFactory::pidToString(0xAB), "0x00AB");
    // The indexed classes ask for no particular entry.
    EXPECT_EQ(RdmPidFactory::pidToClass(0x0201, kUid, kMac)->requestData(), bytes({0xFF}));
    EXPECT_EQ(RdmPidFactory::pidToClass(0x0344, kUid, kMac)->requestData(), bytes({0xFF}));
}

// ---- request bytes ----

TEST(RdmPidRequests, SetDataLayouts) {
    struct Case {
        const char* what;
        RdmPidPtr obj;
        QByteArray pd;
    };
    // Multi-byte values go out high byte first: 300 is 01 2C and 70000 is 00 01 11 70. An omitted
    // start address is sent as 1. A label character keeps only its low byte, so U+0141 becomes 41.
    // In the PIN change the last constructor argument comes first on the wire, and in the lock
    // state the PIN precedes the state although the constructor takes them the other way round.
    const Case cases[] = {
        {"start address 300", std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac, true, 300), bytes({0x01, 0x2C})},
        {"start address absent", std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac, true), bytes({0x00, 0x01})},
        {"label", std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac, true, QStringLiteral("Stage Left")),
         QByteArray("Stage Left")},
        {"label low byte", std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac, true, QString(QChar(0x0141))),
         bytes({0x41})},
        {"device hours", std::make_shared<RDM_DEVICE_HOURS>(kUid, kMac, true, 70000), bytes({0x00, 0x01, 0x11, 0x70})},
        {"clock", std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac, true, 2025, 1, 5, 9, 7, 3),
         bytes({0x07, 0xE9, 0x01, 0x05, 0x09, 0x07, 0x03})},
        {"fail mode", std::make_shared<RDM_DMX_FAIL_MODE>(kUid, kMac, true, 1, 25, 0, 255),
         bytes({0x00, 0x01, 0x00, 0x19, 0x00, 0x00, 0xFF})},
        {"static address",
         std::make_shared<RDM_IPV4_STATIC_ADDRESS>(kUid, kMac, 1, true, bytes({192, 168, 1, 20}), 24),
         bytes({0, 0, 0, 1, 0xC0, 0xA8, 0x01, 0x14, 0x18})},
        {"lock pin", std::make_shared<RDM_LOCK_PIN>(kUid, kMac, 0x1234, 0x5678), bytes({0x56, 0x78, 0x12, 0x34})},
        {"lock state", std::make_shared<RDM_LOCK_STATE>(kUid, kMac, true, 0, 0x0102), bytes({0x01, 0x02, 0x00})},
        {"preset playback all", std::make_shared<RDM_PRESET_PLAYBACK>(kUid, kMac, true, 0xFFFF, 200),
         bytes({0xFF, 0xFF, 200})},
        {"capture preset", std::make_shared<RDM_CAPTURE_PRESET>(kUid, kMac), bytes({0, 1, 0, 0, 0, 0, 0, 0})},
        {"maximum level", std::make_shared<RDM_MAXIMUM_LEVEL>(kUid, kMac, true, 0x1234), bytes({0x12, 0x34})},
        {"identify mode loud", std::make_shared<RDM_IDENTIFY_MODE>(kUid, kMac, true, 255), bytes({0xFF})},
        {"factory defaults", std::make_shared<RDM_FACTORY_DEFAULTS>(kUid, kMac, true), QByteArray()},
        {"reset cold", std::make_shared<RDM_RESET_DEVICE>(kUid, kMac, true, 255), bytes({0xFF})},
        {"fan speed", std::make_shared<RDM_ORVAN_FAN_SPEED>(kUid, kMac, true, 2), bytes({0x02})},
        {"manufacturer int16",
         [] {
             // The manufacturer class takes the width and sign of its value from the parameter
             // description, so that description needs its answer before the SET object is built.
             // With a signed word, -200 is encoded in two bytes as FF 38.
             auto d = std::make_shared<RDM_PARAMETER_DESCRIPTION>(kUid, kMac, 0x8001);
             QByteArray pd(20, '\0');
             // Byte 3 of the description answer is the data type. The remaining bytes of the
             // 20-byte fixed part can stay zero for this case.
             pd[3] = 6; // signed word
             d->response = ack(0x0051, pd);
             return std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(0x8001, kUid, kMac, true, -200, d);
         }(),
         bytes({0xFF, 0x38})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.obj->isSetRequest());
        EXPECT_EQ(c.obj->packet.commandClass(), rdm::SET_COMMAND);
        EXPECT_EQ(c.obj->requestData(), c.pd);
        // The message length counts the 24 header bytes plus the parameter data and leaves out the
        // checksum. The start address case gives 26, and factory defaults, which has no data,
        // gives 24.
        EXPECT_EQ(c.obj->packet.messageLength(), 24 + c.pd.size());
    }
    // Data type 7 makes encode() write four bytes for 70000, while type 1 writes a single byte and
    // turns true into 01.
    EXPECT_EQ(RDM_GENERIC_MANUFACTURER_PID::encode(7, 70000), bytes({0x00, 0x01, 0x11, 0x70}));
    EXPECT_EQ(RDM_GENERIC_MANUFACTURER_PID::encode(1, true), bytes({0x01}));
    // A SET whose values are missing is refused before anything is built.
    EXPECT_THROW(RDM_CURVE(kUid, kMac, true), std::exception);
    // The state comes without a PIN here, and the address on the next line has three bytes and no
    // prefix length. Both constructors throw, so no half-filled packet can reach a link.
    EXPECT_THROW(RDM_LOCK_STATE(kUid, kMac, true, 1), std::exception);
    EXPECT_THROW(RDM_IPV4_STATIC_ADDRESS(kUid, kMac, 1, true, bytes({1, 2, 3})), std::exception);
}

// A GET without data has to reach the link as no value at all, not as an empty array, and its
// packet is the bare 24-byte header. The link keeps its default script, so the same request also
// shows the state after a time-out.
TEST(RdmPidRequests, GetWithoutDataGoesOutWithoutData) {
    ScriptedLink link;
    auto info = std::make_shared<RDM_DEVICE_INFO>(kUid, kMac);
    EXPECT_EQ(info->packet.pdl(), 0);
    EXPECT_EQ(info->packet.messageLength(), 24);
    run(info->send(&link));
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_FALSE(link.sent[0].set);
    EXPECT_FALSE(link.sent[0].pd.has_value());
    EXPECT_FALSE(info->responseReceived);
    EXPECT_EQ(info->outcomeText(), "No response");
}

// ---- ACK, NACK and bounded reads ----

TEST(RdmPidAnswers, OnlyAnAckCompletesAChange) {
    ScriptedLink link;
    auto address = std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac);
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        return nack(s.pid, rdm::NR_WRITE_PROTECT, rdm::SET_COMMAND_RESPONSE);
    };
    // onChange() reports a refusal as a present false. An empty optional would be a different
    // result, so the comparison is made against optional<bool>(false).
    EXPECT_EQ(run(address->onChange(42, &link)), std::optional<bool>(false));
    // A SET reads back with the GET the class asks for (no selector here).
    EXPECT_EQ(link.sent.back().readBack, QByteArray());

    // This ACK has the command class of a GET response, the default of ack(), and onChange() still
    // counts the change as completed. The response type decides the result.
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        return ack(s.pid, bytes({0, 42}));
    };
    EXPECT_EQ(run(address->onChange(42, &link)), std::optional<bool>(true));
    // A time-out ends in the same false as a NACK, so a caller cannot tell the two apart from the
    // return value alone.
    link.answer = [](const Sent&) { return std::optional<RDMPacket>(); };
    EXPECT_EQ(run(address->onChange(42, &link)), std::optional<bool>(false));

    // A refusal is an answer, shown with its reason, and is never read as data.
    auto refused = std::make_shared<RDM_DMX_START_ADDRESS>(kUid, kMac);
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        // The reason gives two non-zero bytes, 01 05. Read as data they would be start address
        // 261, so the checks below for an invalid current value and for u16(0) being 0 prove that
        // a NACK's bytes stay out of the decoders.
        return nack(s.pid, rdm::NR_UNKNOWN_PID + 0x0105);
    };
    run(refused->send(&link));
    // responseReceived only says that something came back, whereas acknowledged() says that its
    // data may be read. After a time-out both are false, and after a NACK they differ.
    EXPECT_TRUE(refused->responseReceived);
    EXPECT_FALSE(refused->acknowledged());
    EXPECT_FALSE(refused->currentValue().isValid());
    EXPECT_EQ(refused->u16(0), 0);
    EXPECT_TRUE(refused->outcomeText().startsWith("NACK: "));
    auto writeProtected = std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac);
    writeProtected->response = nack(0x0082, rdm::NR_WRITE_PROTECT);
    EXPECT_EQ(writeProtected->outcomeText(), "NACK: " + rdm::nackReasonName(rdm::NR_WRITE_PROTECT));
    // An ACK_TIMER that reaches a class was not completed.
    auto pending = std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac);
    RDMPacket timer = ack(0x0082, bytes({0, 10}));
    timer.setPortId(int(rdm::ResponseType::ackTimer));
    pending->response = timer;
    EXPECT_FALSE(pending->acknowledged());
    EXPECT_EQ(pending->outcomeText(), "Pending");
}

// Personality data is the current number followed by the count. The reason 0x0004 has the bytes 00
// 04, which would look like four personalities and start four description requests if the walk did
// not check for an ACK first.
TEST(RdmPidAnswers, ARefusedPersonalityAsksForNoDescriptions) {
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> { return nack(s.pid, 0x0004); };
    auto personality = std::make_shared<RDM_DMX_PERSONALITY>(kUid, kMac);
    run(personality->send(&link));
    EXPECT_EQ(link.sent.size(), 1u); // the reason code is not a personality count
    EXPECT_TRUE(personality->options().empty());
    EXPECT_EQ(personality->valueCount(), 0);
}

TEST(RdmPidAnswers, ReadsStopAtTheReceivedData) {
    auto info = std::make_shared<RDM_DEVICE_INFO>(kUid, kMac);
    // Bytes 0 and 1 hold the protocol version, and 0x12 is only the high half of the model ID. A
    // value that is cut off reads as 0 as a whole, not as 0x1200, and fields beyond the end, such
    // as the sensor count, read as 0 too.
    RDMPacket shortAnswer = ack(0x0060, bytes({0x01, 0x00, 0x12}));
    info->response = shortAnswer;
    EXPECT_EQ(info->rdmVersion(), 0x0100);
    EXPECT_EQ(info->deviceModelId(), 0); // only one of its two bytes arrived
    EXPECT_EQ(info->sensorCount(), 0);
    // A frame whose PDL claims more than E1.20 allows is read only to 231 bytes.
    auto label = std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac);
    label->response = ack(0x0082, QByteArray(231, 'A'));
    EXPECT_EQ(label->pdl(), 231);

    // The accessors hide missing bytes behind a 0, but testResponse() reports them. The definition
    // lists the two version bytes as separate fields, so device_model is item 2 and is the first
    // one that the three bytes cannot fill.
    const auto def = RDMRawPidDefinition::lookup(0x0060);
    const auto result = info->testResponse(*def);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->failed());
    EXPECT_EQ(result->items.at(2).name, "device_model");
    EXPECT_EQ(result->items.at(2).warning, "Missing from the response");
}

TEST(RdmPidAnswers, TestResponseChecksFieldsAgainstTheirDefinition) {
    // The base class is used with a definition written by hand, so the checks run without any
    // decoder of a concrete class. No send() takes place, and the test therefore sets both the
    // response and responseReceived itself.
    auto bare = std::make_shared<RDM_PID_CLASS>(0x8001, QStringLiteral("Unknown"));
    // The fields are cut from the data in the order of the definition, each at the width of its
    // type: 01 2C is the uint16 300, FF is the int8 -1, and 02 is a byte that is neither of the
    // two boolean values.
    bare->response = ack(0x8001, bytes({0x01, 0x2C, 0xFF, 0x02}));
    bare->responseReceived = true;
    RDMRawPidDefinition def;
    def.getResponse = RDMRawPidDefinitionRequest{{
        {"a", "uint16", {}, {}, {}, std::vector<RdmPidRange>{{0, 400}}, {}},
        {"b", "int8", {}, {}, {}, {}, {}},
        {"c", "bool", {}, {}, {}, {}, {}},
    }};
    const auto result = bare->testResponse(def);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->items.size(), 3u);
    EXPECT_EQ(result->items[0].value, 300);
    EXPECT_TRUE(result->items[0].success);
    EXPECT_EQ(result->items[0].warning, "");
    EXPECT_EQ(result->items[1].value, -1);
    // A field without a range still delivers its decoded value. The warning tells the reader that
    // the value was not judged.
    EXPECT_EQ(result->items[1].warning, "b has no specified range. Unable to test value.");
    EXPECT_EQ(result->items[2].value, 2);
    EXPECT_FALSE(result->items[2].success);
    EXPECT_EQ(result->items[2].warning, "Unexpected value returned for boolean.");

    // Several ranges are alternatives with a gap between them. The value 15 lies between the
    // lowest and the highest limit but in neither range, so it fails, while 20 passes because the
    // limits are inclusive.
    RDMRawPidDefinitionRequestItem twoRanges{
        "x", "uint8", {}, {}, {}, std::vector<RdmPidRange>{{0, 10}, {20, 30}}, {}};
    EXPECT_FALSE(RDM_PID_CLASS::checkRange(twoRanges, 15).success);
    EXPECT_EQ(RDM_PID_CLASS::checkRange(twoRanges, 15).warning, "");
    EXPECT_TRUE(RDM_PID_CLASS::checkRange(twoRanges, 20).success);

    RDMRawPidDefinition text;
    // The fourth member is the maximum size of the string. With a limit of 16, the 20 characters
    // below are too many by four.
    text.getResponse = RDMRawPidDefinitionRequest{{{"label", "string", {}, 16, {}, {}, {}}}};
    bare->response = ack(0x8001, QByteArray(20, 'x'));
    EXPECT_EQ(bare->testResponse(text)->items[0].warning, "Data exceeds max specified size");

    // A refusal has no fields to check.
    bare->response = nack(0x8001, rdm::NR_DATA_OUT_OF_RANGE);
    const auto refused = bare->testResponse(def);
    // The definition has three fields, but a refusal yields a single failed item, so the bytes of
    // the reason code are not matched against a, b and c.
    ASSERT_EQ(refused->items.size(), 1u);
    EXPECT_FALSE(refused->items[0].success);
}

// ---- follow-up walks ----

TEST(RdmPidWalks, PersonalityDescriptionsAndChoice) {
    ScriptedLink link;
    // The device reports personality 3 of 3 and then treats each description request differently:
    // 1 is acknowledged, 2 times out and 3 is refused. The last return serves the SET that
    // onChange() sends at the end.
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        if (s.pid == rdm_pid::DMX_PERSONALITY && !s.set) return ack(s.pid, bytes({3, 3}));
        if (s.pid == rdm_pid::DMX_PERSONALITY_DESCRIPTION) {
            const int p = quint8(s.pd->at(0));
            if (p == 2) return std::nullopt; // unanswered
            if (p == 3) return nack(s.pid, rdm::NR_HARDWARE_FAULT);
            return ack(s.pid, bytes({p, 0, 8}) + "Mode A");
        }
        return ack(s.pid, {}, rdm::SET_COMMAND_RESPONSE);
    };
    auto personality = std::make_shared<RDM_DMX_PERSONALITY>(kUid, kMac);
    run(personality->send(&link));
    // One request for the personality and one for each of the three descriptions. The time-out on
    // 2 does not stop the walk, since 3 is still asked for.
    ASSERT_EQ(link.sent.size(), 4u);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(link.sent[p].pd, bytes({p}));
    // Values offered to the user count from 0 and the device counts from 1, so the device's 3
    // appears as 2. The option key 0 below likewise belongs to personality 1.
    EXPECT_EQ(personality->currentValue(), 2);
    EXPECT_EQ(personality->valueCount(), 3);
    // Follow-up objects are kept even if they got no usable answer. Their number is therefore 3
    // while options() holds a single entry, and code that pairs the two by position would go
    // wrong.
    ASSERT_EQ(personality->descriptions.size(), 3u);
    // Only the acknowledged description gives a choice.
    const RdmOptions expected{{0, QStringLiteral("Mode A")}};
    EXPECT_EQ(personality->options(), expected);
    EXPECT_TRUE(personality->pidDescription().endsWith("Description: Mode A\n"));

    // The choice 0 is converted back to the device's numbering, so the SET carries 1.
    run(personality->onChange(0, &link));
    EXPECT_TRUE(link.sent.back().set);
    EXPECT_EQ(link.sent.back().pd, bytes({1}));
}

// Unlike personalities, lock states are passed through without shifting: state 2 is key 2. The
// count of 2 in the answer leaves out the unlocked state, which the class adds itself, so
// valueCount() is 3. The script would call state 0 "All locked", so "Unlocked" cannot come from
// the link.
TEST(RdmPidWalks, LockStatesAreKeyedByTheirNumberWithUnlockedZero) {
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        if (s.pid == rdm_pid::LOCK_STATE) return ack(s.pid, bytes({2, 2}));
        const int state = quint8(s.pd->at(0));
        return ack(s.pid, bytes({state}) + (state == 1 ? "Menu locked" : "All locked"));
    };
    auto lock = std::make_shared<RDM_LOCK_STATE>(kUid, kMac);
    run(lock->send(&link));
    const RdmOptions expected{{0, QStringLiteral("Unlocked")},
                              {1, QStringLiteral("Menu locked")},
                              {2, QStringLiteral("All locked")}};
    EXPECT_EQ(lock->options(), expected);
    EXPECT_EQ(lock->currentValue(), 2); // the state number itself
    EXPECT_EQ(lock->valueCount(), 3);
    EXPECT_TRUE(lock->carriesSecret());
}

TEST(RdmPidWalks, ThePinIsNeverReadBackShownOrLogged) {
    // The capture has to start before any request is built or sent, and it lowers the level to
    // verbose so that the most detailed records are searched as well.
    CapturedLogs logs;
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        return ack(s.pid, {}, rdm::SET_COMMAND_RESPONSE);
    };
    auto pin = std::make_shared<RDM_LOCK_PIN>(kUid, kMac, 4321, 8765);
    run(pin->send(&link));
    ASSERT_EQ(link.sent.size(), 1u);
    // Reading back would bring the PIN into an answer, so the SET must carry no read-back at all.
    // An empty array would not do, because it still stands for a GET.
    EXPECT_FALSE(link.sent[0].readBack.has_value());
    EXPECT_EQ(pin->toString(), "LOCK PIN\n");
    auto state = std::make_shared<RDM_LOCK_STATE>(kUid, kMac, true, 1, 4321);
    run(state->send(&link));
    // The qualified calls bypass the overrides and run the base class's generic text, which must
    // hide the secret too. 4321 is 0x10E1, the bytes 16 and 225, and the lock state's data begins
    // with them. The third search therefore catches a PIN printed as a list of raw bytes.
    for (const QString& text : {pin->toString(), state->toString(), pin->RDM_PID_CLASS::toString(),
                                state->RDM_PID_CLASS::toString()}) {
        EXPECT_FALSE(text.contains("4321") || text.contains("8765") || text.contains("[16, 225"))
            << text.toStdString();
    }
    for (const auto& line : logs.lines)
        EXPECT_FALSE(line.contains("4321") || line.contains("8765"));
}

// After a SET to an indexed parameter, the read-back must ask for the same entry, or the value
// shown would belong to another one. The width of the selector depends on the class: two bytes for
// scene 300, one for name server 2 and four for interface 7.
TEST(RdmPidWalks, ReadBacksCarryTheSelector) {
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        return ack(s.pid, {}, rdm::SET_COMMAND_RESPONSE);
    };
    run(std::make_shared<RDM_PRESET_STATUS>(kUid, kMac, 300, true)->send(&link));
    EXPECT_EQ(link.sent.back().readBack, bytes({0x01, 0x2C}));
    run(std::make_shared<RDM_DNS_IPV4_NAME_SERVER>(kUid, kMac, 2, true, bytes({8, 8, 8, 8}))
            ->send(&link));
    EXPECT_EQ(link.sent.back().readBack, bytes({2}));
    run(std::make_shared<RDM_IPV4_DHCP_MODE>(kUid, kMac, 7, true, 1)->send(&link));
    EXPECT_EQ(link.sent.back().readBack, bytes({0, 0, 0, 7}));
    // Commands without a GET are not read back.
    run(std::make_shared<RDM_INTERFACE_APPLY_CONFIGURATION>(kUid, kMac, 7)->send(&link));
    EXPECT_FALSE(link.sent.back().readBack.has_value());
    run(std::make_shared<RDM_RESET_DEVICE>(kUid, kMac, true, 1)->send(&link));
    EXPECT_FALSE(link.sent.back().readBack.has_value());
}

// Of every class the factory makes, only FACTORY_DEFAULTS is confirmed before its SET, with
// its own message; a reset goes at once.
TEST(RdmPidWalks, OnlyFactoryDefaultsAsksFirst) {
    for (int pid : RdmPidFactory::supportedPids()) {
        SCOPED_TRACE(pid);
        auto object = RdmPidFactory::pidToClass(pid, kUid, kMac);
        ASSERT_TRUE(object);
        // The same comparison covers both directions: the one PID has to ask, and a class that
        // starts to ask by accident fails here under its own PID from the trace.
        EXPECT_EQ(object->needsConfirmation(), pid == rdm_pid::FACTORY_DEFAULTS);
        EXPECT_EQ(object->confirmationMessage(),
                  pid == rdm_pid::FACTORY_DEFAULTS
                      ? "This will restore the device to factory defaults. This action cannot "
                        "be undone."
                      : "Are you sure?");
    }
}

// The options are a fixed list that is there before any answer, and -1 stands for no current
// value. The factory builds the object as a GET, which this parameter does not have, so send()
// completes without touching the link.
TEST(RdmPidWalks, ResetOffersTwoResetsAndAGetObjectSendsNothing) {
    ScriptedLink link;
    auto reset = RdmPidFactory::pidToClass(rdm_pid::RESET_DEVICE, kUid, kMac);
    const RdmOptions expected{{1, QStringLiteral("Warm Reset")},
                              {255, QStringLiteral("Cold Reset")}};
    EXPECT_EQ(reset->options(), expected);
    EXPECT_EQ(reset->currentValue(), -1);
    run(reset->send(&link));
    EXPECT_TRUE(link.sent.empty());
}

TEST(RdmPidWalks, InterfacesStartEmptyAndAreRebuiltOnEachSend) {
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        // Most follow-ups carry the interface ID as their data, and the script echoes it at the
        // start of the answer. The list request has no data, hence the fallback to an empty array.
        const QByteArray id = s.pd.value_or(QByteArray());
        switch (s.pid) {
        case rdm_pid::LIST_INTERFACES:
            // Each entry takes six bytes, a four-byte ID and a two-byte hardware type. The 13
            // bytes hold the interfaces 1 and 2, and the single 9 at the end is an incomplete
            // entry that must be ignored.
            return ack(s.pid, bytes({0, 0, 0, 1, 0, 1, 0, 0, 0, 2, 0, 1, 9}));
        case rdm_pid::INTERFACE_LABEL:
            return ack(s.pid, id + "eth");
        case rdm_pid::INTERFACE_HARDWARE_ADDRESS_TYPE1:
            return ack(s.pid, id + bytes({1, 2, 3, 4, 5, 6}));
        case rdm_pid::IPV4_DHCP_MODE:
            return ack(s.pid, id + bytes({1}));
        case rdm_pid::IPV4_ZEROCONF_MODE:
            return ack(s.pid, id + bytes({0}));
        case rdm_pid::IPV4_CURRENT_ADDRESS:
            return ack(s.pid, id + bytes({10, 0, 0, 2, 24, 2}));
        case rdm_pid::IPV4_STATIC_ADDRESS:
            return ack(s.pid, id + bytes({10, 0, 0, 9, 16}));
        case rdm_pid::IPV4_DEFAULT_ROUTE:
            return ack(s.pid, bytes({0, 0, 0, 1, 10, 0, 0, 1}));
        default:
            return std::nullopt;
        }
    };
    auto list = std::make_shared<RDM_LIST_INTERFACES>(kUid, kMac);
    EXPECT_TRUE(list->interfaces.empty());
    run(list->send(&link));
    // One list request plus seven follow-ups for each of the two interfaces makes 1 + 2 * 7 = 15.
    EXPECT_EQ(link.sent.size(), 15u);
    ASSERT_EQ(list->interfaces.size(), 2u);
    const auto& second = list->interfaces[1];
    EXPECT_EQ(second.interfaceId, 2u);
    EXPECT_EQ(second.label, "eth");
    // The current address answer is four address bytes, a prefix length of 24 and a status of 2.
    // The address is shown with colons between its parts, and the status as a name.
    EXPECT_EQ(second.currentAddress, "10:0:0:2");
    EXPECT_EQ(second.dhcpStatus, "DHCP_STATUS_UNKNOWN");
    // The script gives prefix 24 with the current address and 16 with the static one, so the two
    // cannot be mixed up unnoticed.
    EXPECT_EQ(second.staticNetmask, 16);
    EXPECT_EQ(second.hardwareAddress, (Mac{1, 2, 3, 4, 5, 6}));
    // A second send() on the same object replaces the list. If it only appended, there would be
    // four entries now.
    run(list->send(&link));
    EXPECT_EQ(list->interfaces.size(), 2u);

    // A missing answer ends the walk with an error and keeps what was gathered.
    link.answer = [inner = link.answer](const Sent& s) -> std::optional<RDMPacket> {
        if (s.pid == rdm_pid::IPV4_ZEROCONF_MODE && s.pd == bytes({0, 0, 0, 2}))
            return std::nullopt;
        return inner(s);
    };
    auto partial = std::make_shared<RDM_LIST_INTERFACES>(kUid, kMac);
    auto f = partial->send(&link).future();
    // The future is waited on directly here because waitForFinished() rethrows the walk's
    // exception, and the object has to outlive the throw for the check that follows.
    EXPECT_THROW(f.waitForFinished(), std::exception);
    // Interface 1 was complete when interface 2 failed at its zeroconf request. The half-filled
    // second entry is not added to the list.
    EXPECT_EQ(partial->interfaces.size(), 1u);
}

TEST(RdmPidWalks, NameServersHoldOnlyWhatTheDeviceAnswered) {
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        const int index = quint8(s.pd->at(0));
        return ack(s.pid, bytes({index == 1 ? 5 : index, 192, 168, 0, index}));
    };
    auto dns = std::make_shared<RDM_DNS_IPV4_NAME_SERVER>(kUid, kMac);
    EXPECT_TRUE(dns->addresses.empty());
    run(dns->send(&link));
    EXPECT_EQ(link.sent.size(), 3u);
    ASSERT_EQ(dns->addresses.size(), 3u);
    EXPECT_EQ(dns->addresses.at(5), bytes({192, 168, 0, 1})); // stored under the echoed index
    EXPECT_FALSE(dns->addresses.contains(1));
}

TEST(RdmPidWalks, StatusMessagesKeepTheLatestPerId) {
    ScriptedLink link;
    auto status = std::make_shared<RDM_STATUS_MESSAGES>(kUid, kMac);
    // Two messages of nine bytes each: sub-device, status type, message ID and two signed values.
    // Both have type 3 and ID 0x45. The first is for sub-device 0 with the values 1 and -2, the
    // second for sub-device 1 with 5 and -1.
    status->response = ack(
        0x0030, bytes({0, 0, 3, 0, 0x45, 0, 1, 0xFF, 0xFE, 0, 1, 3, 0, 0x45, 0, 5, 0xFF, 0xFF}));
    const auto built = status->buildMessages(&link);
    // The return value keeps both messages in the order received, whereas warningMessages holds
    // one entry per ID and the later message replaces the earlier. The descriptions time out here,
    // and the messages are still built.
    EXPECT_EQ(built.size(), 2u);
    ASSERT_EQ(status->warningMessages.size(), 1u);
    EXPECT_EQ(status->warningMessages[0]->subDevice, 1);
    EXPECT_EQ(built[0]->value2, -2);
    EXPECT_EQ(built[1]->toString(),
              "{ message_id: 0x45, status_type: 3, sub_device: 1, value1: 5, value2: -1 } \n");
    EXPECT_EQ(link.sent.size(), 2u); // one description request per message
}

TEST(RdmPidWalks, SupportedParametersAndQueuedMessage) {
    ScriptedLink link;
    link.answer = [](const Sent&) -> std::optional<RDMPacket> {
        // The list is read in two-byte steps: 0x0060, 0x0082, 0x0060 again and 0x8001. The
        // repeated PID is kept once and the lone 0x12 at the end is dropped. A PID without a name
        // is later printed as its number on both sides of the colon.
        return ack(0x0050, bytes({0x00, 0x60, 0x00, 0x82, 0x00, 0x60, 0x80, 0x01, 0x12}));
    };
    auto supported = std::make_shared<RDM_SUPPORTED_PARAMETERS>(kUid, kMac);
    run(supported->send(&link));
    EXPECT_EQ(supported->pids, (std::vector<int>{0x0060, 0x0082, 0x8001}));
    EXPECT_EQ(supported->toString(),
              "Supported Parameters:\n0x0060: Device Info \n0x0082: Device Label \n"
              "0x8001: 0x8001 \n");

    link.answer = [](const Sent&) -> std::optional<RDMPacket> {
        // The answer to a queued message request carries the PID of the queued message, not that
        // of the request. The class picks the decoder by this PID, so toString() starts with the
        // text of Device Info.
        return ack(0x0060,
                   bytes({1, 0, 0x12, 0x34, 1, 1, 0, 0, 0, 0x2A, 0, 16, 2, 5, 0, 1, 0, 0, 3}));
    };
    auto queued = std::make_shared<RDM_QUEUED_MESSAGE>(kUid, kMac);
    run(queued->send(&link));
    EXPECT_EQ(link.sent.back().pd, bytes({4}));
    EXPECT_TRUE(queued->toString().startsWith("Device Info: DEVICE INFO\nRDM Version: 0x0100\n"));
    EXPECT_TRUE(queued->toString().contains("Software Version ID: 0x0000002A\n"));
    link.answer = [](const Sent&) -> std::optional<RDMPacket> { return ack(0x8123, {}); };
    // The same object is sent again, and the text must now describe the new answer alone. A PID
    // without a class gives a line of its own and no exception.
    run(queued->send(&link));
    EXPECT_EQ(queued->toString(), "0x8123: Unknown Response PID in Queued Message\n");
}

// ---- test mode ----

TEST(RdmPidTestMode, AnswersWithoutADevice) {
    CapturedLogs logs;
    auto label = std::make_shared<RDM_DEVICE_LABEL>(kUid, kMac);
    // The flag has to be set before send(). The null link shows that test mode takes its answer
    // from the responder and does not go through the link.
    label->testMode = true;
    run(label->send(nullptr));
    EXPECT_TRUE(label->acknowledged());
    EXPECT_EQ(label->currentValue(), "Fred the fake fixture");
    EXPECT_EQ(label->response->sourceUid(), kUid);

    // A class without dummy data answers with its definition's fields at their widths.
    const auto address = RDMTestResponder::buildRDMDummyResponse(kUid, rdm_pid::DMX_START_ADDRESS);
    ASSERT_TRUE(address);
    // The address is one 16-bit field, so the made-up answer is two zero bytes. For the interface
    // list below, one entry of a four-byte ID and a two-byte type gives six.
    EXPECT_EQ(address->parameterData(), QByteArray(2, '\0'));
    const auto current = RDMTestResponder::buildRDMDummyResponse(kUid, rdm_pid::LIST_INTERFACES);
    EXPECT_EQ(current->parameterData(), QByteArray(6, '\0'));
    // No class: an empty answer and a warning.
    const auto unknown = RDMTestResponder::buildRDMDummyResponse(kUid, 0x8123);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->pdl(), 0);
    ASSERT_FALSE(logs.lines.empty());
    EXPECT_TRUE(logs.lines.back().startsWith("Unknown PID"));

    // Test mode passes to the follow-ups: a whole slot walk without a device.
    auto slotInfo = std::make_shared<RDM_SLOT_INFO>(kUid, kMac);
    // Only the parent is switched to test mode, and the link is null again, so a follow-up object
    // that did not inherit the flag would have nothing to send through. The dimmer case below
    // checks the inherited flag directly.
    slotInfo->testMode = true;
    run(slotInfo->send(nullptr));
    ASSERT_EQ(slotInfo->slotInfos.size(), 2u);
    EXPECT_EQ(slotInfo->slotInfos[0].toString(), "1: ST_PRIMARY, SD_PAN, , default 0");
    EXPECT_EQ(slotInfo->slotInfos[1].slotLabel, "SD_ROTO_GOBO_WHEEL");

    auto dimmer = std::make_shared<RDM_DIMMER_INFO>(kUid, kMac);
    dimmer->testMode = true;
    run(dimmer->send(nullptr));
    EXPECT_EQ(dimmer->maximumUpper(), 250);
    EXPECT_EQ(dimmer->supportedCurves(), 3);
    EXPECT_TRUE(dimmer->minimumLevel && dimmer->minimumLevel->testMode);

    auto hours = RdmPidFactory::pidToClass(rdm_pid::DEVICE_HOURS, kUid, kMac);
    hours->testMode = true;
    run(hours->send(nullptr));
    EXPECT_EQ(hours->currentValue(), 100);
    auto clock = std::make_shared<RDM_REAL_TIME_CLOCK>(kUid, kMac);
    clock->testMode = true;
    run(clock->send(nullptr));
    EXPECT_EQ(clock->toString(), "Real time clock: 23/3/2022 16:32:6\n");
}

TEST(RdmPidTestMode, EveryClassAnswersAndDecodesItsDummyAnswer) {
    // Each class's dummy or table-shaped answer must pass through its own decoders.
    for (int pid : RdmPidFactory::supportedPids()) {
        auto obj = RdmPidFactory::pidToClass(pid, kUid, kMac);
        obj->testMode = true;
        auto f = obj->send(nullptr).future();
        // This check must end the test when it fails, because waiting on an unfinished future
        // would block with nothing left to complete it.
        ASSERT_TRUE(f.isFinished()) << pid;
        // The exception is caught here and not left to run(), so the report names the PID and the
        // loop goes on to the remaining classes.
        try {
            f.waitForFinished();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "0x" << hex4(pid).toStdString() << " threw " << e.what();
        }
        EXPECT_TRUE(obj->responseReceived) << pid;
        (void)obj->toString();
        (void)obj->options();
    }
}

// ---- decoders of single answers ----

TEST(RdmPidDecoders, AnswersOfTheFamilies) {
    auto sensor = std::make_shared<RDM_SENSOR_VALUE>(kUid, kMac, 0);
    // After the sensor number come signed 16-bit values: FF F6 is -10 as the present value, 00 00
    // the lowest and 01 2C, which is 300, the highest.
    sensor->response = ack(0x0201, bytes({0x00, 0xFF, 0xF6, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x00}));
    EXPECT_EQ(sensor->presentValue(), -10);
    EXPECT_EQ(sensor->highestValue(), 300);
    auto definition = std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, 0);
    // The range limits 80 00 and 7F FF are the extremes of a signed word, -32768 and 32767. Byte
    // 12 is the support mask, and the description starts at byte 13 with three blanks that must be
    // trimmed away.
    definition->response = ack(0x0200, bytes({0, 0, 1, 0,   0x80, 0x00, 0x7F, 0xFF, 0,   0,
                                              0, 0, 1, ' ', ' ',  ' ',  'T',  'e',  'm', 'p'}));
    EXPECT_EQ(definition->rangeMinimum(), -32768);
    EXPECT_EQ(definition->rangeMaximum(), 32767);
    EXPECT_TRUE(definition->recordedValueSupport());
    EXPECT_EQ(definition->description(), "Temp");
    // Recorded-value support is bit 0 alone: 0x03 also supports lowest/highest, 0x02 only that.
    const std::pair<int, bool> supports[] = {{0x03, true}, {0x02, false}, {0x00, false}};
    for (const auto& [support, recorded] : supports) {
        auto d = std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, 0);
        d->response =
            ack(0x0200, bytes({0, 0, 1, 0, 0x80, 0x00, 0x7F, 0xFF, 0, 0, 0, 0, support, 'T'}));
        EXPECT_EQ(d->recordedValueSupport(), recorded) << support;
    }

    auto details = std::make_shared<RDM_PRODUCT_DETAIL_ID_LIST>(kUid, kMac);
    ScriptedLink link;
    link.answer = [](const Sent&) -> std::optional<RDMPacket> {
        // Two IDs of two bytes, 0x0004 and 0x0303. The odd byte at the end belongs to no ID and is
        // left out.
        return ack(0x0070, bytes({0x00, 0x04, 0x03, 0x03, 0x12}));
    };
    run(details->send(&link));
    EXPECT_EQ(details->detailIds, QStringList({"PRODUCT_DETAIL_LED", "PRODUCT_DETAIL_C02"}));

    auto language = std::make_shared<RDM_LANGUAGE>(kUid, kMac);
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        // The list of supported languages is a string of two-letter codes without separators, so
        // "enfrde" splits into three. The current language is returned as its position in that
        // list, and "fr" gives 1.
        return s.pid == rdm_pid::LANGUAGE ? ack(s.pid, "fr") : ack(s.pid, "enfrde");
    };
    run(language->send(&link));
    const RdmOptions languages{{0, "English"}, {1, "French"}, {2, "German"}};
    EXPECT_EQ(language->options(), languages);
    EXPECT_EQ(language->currentValue(), 1);

    auto description = std::make_shared<RDM_PARAMETER_DESCRIPTION>(kUid, kMac, 0x8001);
    QByteArray pd(20, '\0');
    pd[3] = 6;
    // The text starts right after the 20 fixed bytes. The same description then serves the
    // manufacturer class, whose FF 38 reads as -200 and not as 65336 because data type 6 is
    // signed.
    description->response = ack(0x0051, pd + "Fan RPM");
    EXPECT_EQ(description->description(), "Fan RPM");
    auto manufacturer = std::make_shared<RDM_GENERIC_MANUFACTURER_PID>(0x8001, kUid, kMac, false,
                                                                       QVariant(), description);
    manufacturer->response = ack(0x8001, bytes({0xFF, 0x38}));
    EXPECT_EQ(manufacturer->currentValue(), -200);

    auto fan = std::make_shared<RDM_ORVAN_FAN_SPEED>(kUid, kMac);
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        // The device reports speed 2 of 3, and the description of 2 is the one that times out. The
        // current value stays 2 although no option has that key, so a caller must cope with a
        // value that its options do not contain.
        if (s.pid == rdm_pid::ORVAN_FAN_SPEED) return ack(s.pid, bytes({2, 3}));
        const int n = quint8(s.pd->at(0));
        if (n == 2) return std::nullopt;
        return ack(s.pid, bytes({n}) + (n == 1 ? "Low" : "High"));
    };
    run(fan->send(&link));
    const RdmOptions speeds{{1, "Low"}, {3, "High"}};
    EXPECT_EQ(fan->options(), speeds);
    EXPECT_EQ(fan->currentValue(), 2);

    auto frequency = std::make_shared<RDM_MODULATION_FREQUENCY>(kUid, kMac);
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        if (s.pid == rdm_pid::MODULATION_FREQUENCY) return ack(s.pid, bytes({1, 2}));
        // Each answer claims number 9. The options still use the numbers that were requested,
        // because keys taken from the echo would fold both entries into one. The name server class
        // does the opposite and trusts the echo.
        return ack(s.pid, bytes({9, 0, 0, 0x03, 0xE8}) + "1 kHz"); // echoes another number
    };
    run(frequency->send(&link));
    const RdmOptions frequencies{{1, "1 kHz"}, {2, "1 kHz"}}; // keyed by the number asked for
    EXPECT_EQ(frequency->options(), frequencies);

    auto lamp = std::make_shared<RDM_LAMP_STATE>(kUid, kMac);
    lamp->response = ack(0x0403, bytes({0x7F}));
    EXPECT_EQ(lamp->currentValue(), 127);
    auto pan = std::make_shared<RDM_PAN_INVERT>(kUid, kMac);
    // A byte of 2 shows as OFF, so being non-zero is not enough for the invert state to count as
    // on.
    pan->response = ack(0x0600, bytes({2}));
    EXPECT_EQ(pan->toString(), "PAN INVERT\nInvert: OFF\n");
}

// ---- the audit's entry points ----

// The sensor audit asks every sensor DEVICE_INFO reports, past the first five, and counts the
// ones that answered; a known count saves the DEVICE_INFO request.
TEST(RdmPidAudit, TheSensorAuditAsksEverySensorTheDeviceReports) {
    ScriptedLink link;
    // The script captures this variable by reference, so later assignments change the sensor count
    // that DEVICE_INFO reports without a new script.
    int sensors = 7;
    link.answer = [&](const Sent& s) -> std::optional<RDMPacket> {
        if (s.pid == rdm_pid::DEVICE_INFO)
            return ack(s.pid, bytes({1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0xFF, 0xFF, 0, 0,
                                     sensors}));
        const int i = quint8(s.pd->at(0));
        if (i == 2) return nack(s.pid, rdm::NR_DATA_OUT_OF_RANGE); // one sensor refuses
        if (s.pid == rdm_pid::SENSOR_VALUE) return ack(s.pid, bytes({i, 0, 20, 0, 0, 0, 30, 0, 0}));
        return ack(s.pid, bytes({i, 0, 1, 0, 0x80, 0, 0x7F, 0xFF, 0, 0, 0, 100, 0}) + "Temp");
    };
    const auto definition = *RDMRawPidDefinition::lookup(rdm_pid::SENSOR_DEFINITION);
    const auto checked =
        run(std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, -1)->testGet(definition, &link));
    ASSERT_TRUE(checked);
    EXPECT_EQ(link.sent.front().pid, rdm_pid::DEVICE_INFO);
    ASSERT_EQ(checked->items.size(), 7u);
    // The refused sensor 2 keeps its place in the list, which gives seven items but only six
    // answers. Item positions therefore match sensor numbers, as the name "Sensor 6" at index 6
    // shows.
    EXPECT_EQ(checked->answered, 6);
    EXPECT_EQ(checked->items[6].name, "Sensor 6");
    EXPECT_EQ(checked->items[6].value.toMap().value("name"), "Temp");
    EXPECT_TRUE(checked->items[2].value.toMap().contains("No Data Found"));
    EXPECT_EQ(link.sent.back().pd, bytes({6}));

    link.sent.clear();
    auto values = std::make_shared<RDM_SENSOR_VALUE>(kUid, kMac, -1);
    // With the count given, the walk covers the sensors 0 to 2. Sensor 2 refuses, so two of the
    // three items count as answered.
    values->auditSensorCount = 3;
    const auto read =
        run(values->testGet(*RDMRawPidDefinition::lookup(rdm_pid::SENSOR_VALUE), &link));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->items.size(), 3u);
    EXPECT_EQ(read->answered, 2);
    EXPECT_EQ(read->items[0].value.toMap().value("present_value"), "20\n");
    for (const auto& sent : link.sent)
        EXPECT_NE(sent.pid, rdm_pid::DEVICE_INFO);

    // Without DEVICE_INFO the first five sensors are probed.
    sensors = -1;
    // The copy keeps its reference to sensors, and the wrapper below refers to this copy. The
    // plain script is put back before the last loop, which needs DEVICE_INFO to answer again.
    auto answered = link.answer;
    link.answer = [&](const Sent& s) -> std::optional<RDMPacket> {
        if (s.pid == rdm_pid::DEVICE_INFO) return std::nullopt;
        return answered(s);
    };
    link.sent.clear();
    const auto probed =
        run(std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, -1)->testGet(definition, &link));
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->items.size(), 5u);
    // Sensors 0 to 4 are tried and sensor 2 refuses, which leaves four answers.
    EXPECT_EQ(probed->answered, 4);
    link.answer = answered;

    // A device without sensors is asked about none; one with 255 about sensors 0 to 254.
    for (int count : {0, 255}) {
        sensors = count;
        link.sent.clear();
        const auto all = run(
            std::make_shared<RDM_SENSOR_DEFINITION>(kUid, kMac, -1)->testGet(definition, &link));
        ASSERT_TRUE(all);
        EXPECT_EQ(int(all->items.size()), count);
        EXPECT_EQ(int(link.sent.size()), 1 + count);
        if (count) {
            EXPECT_EQ(link.sent.back().pd, bytes({254}));
        }
    }
}

// The fields the table checks take E1.20's widths and ranges: 32-bit counters reach
// 0xFFFFFFFF, a device without a footprint answers footprint 0 and address 0xFFFF, and an
// output response time may be 0; the one field outside its range is named.
TEST(RdmPidAudit, AnswersAreCheckedAgainstTheStandardsRanges) {
    // Builds a full 19-byte DEVICE_INFO answer in which only the footprint, the address and the
    // software version vary. bytes() masks each shifted part, so a version of 0xFFFFFFFF becomes
    // four FF bytes in spite of the casts to int.
    auto deviceInfo = [](int footprint, int address, quint32 software = 1) {
        return bytes({1, 0, 0, 1, 1, 0, int(software >> 24), int(software >> 16),
                      int(software >> 8), int(software), footprint >> 8, footprint, 1, 1,
                      address >> 8, address, 0, 0, 0});
    };
    const QByteArray max32 = bytes({0xFF, 0xFF, 0xFF, 0xFF});
    struct Case {
        const char* name;
        int pid;
        QByteArray pd;
        QString failing; // the one field that fails, "" for none
    };
    // The limits are tried on both sides. For the address, 0 and 513 fail, and so does 0xFFFE,
    // which shows that 0xFFFF is accepted as a single special value and not as the end of a wider
    // range. In the block base case, 02 01 is 513.
    const Case cases[] = {
        {"no footprint", rdm_pid::DEVICE_INFO, deviceInfo(0, 0xFFFF), ""},
        {"footprint 512 at 1", rdm_pid::DEVICE_INFO, deviceInfo(512, 1), ""},
        {"highest software version", rdm_pid::DEVICE_INFO, deviceInfo(1, 1, 0xFFFFFFFF), ""},
        {"footprint 513", rdm_pid::DEVICE_INFO, deviceInfo(513, 1), "dmx_footprint"},
        {"address 0", rdm_pid::DEVICE_INFO, deviceInfo(1, 0), "dmx_start_address"},
        {"address 513", rdm_pid::DEVICE_INFO, deviceInfo(1, 513), "dmx_start_address"},
        {"address 0xFFFE", rdm_pid::DEVICE_INFO, deviceInfo(0, 0xFFFE), "dmx_start_address"},
        {"no address", rdm_pid::DMX_START_ADDRESS, bytes({0xFF, 0xFF}), ""},
        {"address 0 answered", rdm_pid::DMX_START_ADDRESS, bytes({0, 0}), "dmx_address"},
        {"block without footprint", rdm_pid::DMX_BLOCK_ADDRESS, bytes({0, 0, 0xFF, 0xFF}), ""},
        {"block base 513", rdm_pid::DMX_BLOCK_ADDRESS, bytes({0, 4, 2, 1}), "base_dmx_address"},
        {"response time 0 of 0", rdm_pid::OUTPUT_RESPONSE_TIME, bytes({0, 0}), ""},
        {"boot version", rdm_pid::BOOT_SOFTWARE_VERSION_ID, max32, ""},
        {"device hours", rdm_pid::DEVICE_HOURS, max32, ""},
        {"lamp hours", rdm_pid::LAMP_HOURS, max32, ""},
        {"lamp strikes", rdm_pid::LAMP_STRIKES, max32, ""},
        {"power cycles", rdm_pid::DEVICE_POWER_CYCLES, max32, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto obj = RdmPidFactory::pidToClass(c.pid, kUid, kMac);
        ASSERT_TRUE(obj);
        obj->response = ack(c.pid, c.pd);
        obj->responseReceived = true;
        const auto result = obj->testResponse(*RDMRawPidDefinition::lookup(c.pid));
        ASSERT_TRUE(result);
        // Collecting all failed names also catches a second field that fails unexpectedly, since
        // the joined text would then be longer than the one expected name.
        QStringList failed;
        for (const auto& item : result->items)
            if (!item.success) failed << item.name;
        EXPECT_EQ(failed.join(", "), c.failing);
    }
    // A request still asks for an address inside the universe.
    const auto set = RDMRawPidDefinition::lookup(rdm_pid::DMX_START_ADDRESS)->setRequest;
    ASSERT_TRUE(set && set->items.at(0).ranges);
    // The request range is 1 to 512 alone. The 0xFFFF that is accepted in an answer must not slip
    // into what a user may set.
    EXPECT_EQ(*set->items.at(0).ranges, (std::vector<RdmPidRange>{{1, 512}}));
}

TEST(RdmPidAudit, TestGetChecksTheAnswerOrListsTheEntries) {
    ScriptedLink link;
    link.answer = [](const Sent& s) -> std::optional<RDMPacket> {
        // The two footprint bytes are 0 and the start address is 1, a combination that has to
        // pass. The PIDs with a selector get past this branch, and there the numbers above 3 time
        // out.
        if (s.pid == rdm_pid::DEVICE_INFO)
            return ack(s.pid, bytes({1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0}));
        const int n = quint8(s.pd->at(0));
        if (n > 3) return std::nullopt;
        return ack(s.pid, bytes({n, 0, 4}) + "Mode");
    };
    auto info = std::make_shared<RDM_DEVICE_INFO>(kUid, kMac);
    const auto checked =
        run(info->testGet(*RDMRawPidDefinition::lookup(rdm_pid::DEVICE_INFO), &link));
    ASSERT_TRUE(checked);
    EXPECT_FALSE(checked->informational);
    EXPECT_EQ(checked->items.size(), 11u);
    EXPECT_FALSE(checked->failed()) << "a footprint of 0 is one E1.20 allows";

    // The -1 stands for no particular personality, so testGet() walks through the first entries
    // and lists them. This listing is not judged against a definition, which is why an empty one
    // is enough.
    auto descriptions = std::make_shared<RDM_DMX_PERSONALITY_DESCRIPTION>(kUid, kMac, -1);
    const auto listed = run(descriptions->testGet({}, &link));
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->informational);
    // Ten entries are tried without asking for a count first. Those that time out stay in the list
    // as "No Data", and they do not make the result a failure.
    ASSERT_EQ(listed->items.size(), 10u);
    EXPECT_EQ(listed->items[1].value, "Mode");
    EXPECT_EQ(listed->items[9].value, "No Data");
    EXPECT_FALSE(listed->failed());

    // Without an answer there is nothing to judge.
    link.answer = [](const Sent&) { return std::optional<RDMPacket>(); };
    EXPECT_FALSE(run(std::make_shared<RDM_DEVICE_INFO>(kUid, kMac)->testGet({}, &link)));
}
